// The monitor's page: events pushed by the monitor (Server-Sent Events), drawn as they come.
'use strict';
const $ = (id) => document.getElementById(id);
const unpainted = [16, 22, 28];
let hello = null;
let letterValue = null; // char code -> 0..63
const live = $('live').getContext('2d');
const liveImage = live.createImageData(257, 257);
const pictures = new Map(); // name -> figure
window.qv8 = { latencies: [] }; // line latencies (ms) for the benchmark

function setState(text) { $('state').textContent = text; }

function onHello(h) {
  hello = h;
  letterValue = new Int16Array(128).fill(-1);
  for (let i = 0; i < h.letters.length; ++i) letterValue[h.letters.charCodeAt(i)] = i;
  $('marks').replaceChildren(...h.marks_hz.map((hz) => { // sync, black, white
    const mark = document.createElement('span');
    mark.style.left = (100 * hz / h.top_hz) + '%';
    const label = document.createElement('b');
    label.textContent = hz;
    mark.append(label);
    return mark;
  }));
}

// Rows of palette entries as letters: gray k of 64 is hello.grays[k].
function onLive(frame) {
  if (!hello) return;
  const data = liveImage.data;
  const start = frame.from * 257;
  for (let i = 0; i < frame.pixels.length; ++i) {
    const k = letterValue[frame.pixels.charCodeAt(i)];
    const o = 4 * (start + i);
    const rgb = k < 0 ? unpainted : [hello.grays[k], hello.grays[k], hello.grays[k]];
    data[o] = rgb[0]; data[o + 1] = rgb[1]; data[o + 2] = rgb[2]; data[o + 3] = 255;
  }
  live.putImageData(liveImage, 0, 0);
  window.qv8.latencies.push(Date.now() - frame.fed_ms);
}

function spectrumColor(v) { // 0..1 -> dark blue, cyan, yellow, white
  const r = Math.min(255, Math.max(0, 510 * v - 255));
  const g = Math.min(255, 400 * v);
  const b = Math.min(255, 120 + 300 * v - Math.max(0, 600 * v - 450));
  return [r, g, b];
}

function onAudio(a) {
  $('level-text').textContent = a.dbfs.toFixed(1) + ' dBFS';
  const bar = $('level-bar');
  bar.style.width = Math.max(0, Math.min(100, 100 * (a.dbfs + 60) / 60)) + '%';
  bar.className = a.clipping ? 'clipping' : a.quiet ? 'quiet' : '';
  $('level-warning').textContent = a.clipping ? 'CLIPPING' : a.quiet ? 'TOO QUIET' : '';
  if (!hello) return;
  const levels = Array.from(a.spectrum, (c) => Math.max(0, letterValue[c.charCodeAt(0)]) / 63);
  const spectrum = $('spectrum').getContext('2d');
  const w = spectrum.canvas.width, h = spectrum.canvas.height;
  spectrum.fillStyle = '#000';
  spectrum.fillRect(0, 0, w, h);
  spectrum.strokeStyle = '#7fd3ff';
  spectrum.beginPath();
  levels.forEach((v, x) => (x ? spectrum.lineTo(x, h - v * h) : spectrum.moveTo(x, h - v * h)));
  spectrum.stroke();
  const waterfall = $('waterfall').getContext('2d');
  const wh = waterfall.canvas.height;
  waterfall.drawImage(waterfall.canvas, 0, 0, w, wh - 1, 0, 1, w, wh - 1);
  const row = waterfall.createImageData(w, 1);
  levels.forEach((v, x) => {
    const [r, g, b] = spectrumColor(v);
    row.data.set([r, g, b, 255], 4 * x);
  });
  waterfall.putImageData(row, 0, 0);
}

function measured(value, unit) {
  return value === null || value === undefined ? '\u2013' : value.toFixed(1) + ' ' + unit;
}

// The caption as text nodes: a name comes from the input's name and may hold anything.
function caption(p) {
  const text = document.createElement('figcaption');
  const line = (...parts) => { text.append(...parts, document.createElement('br')); };
  line(p.name);
  const time = document.createElement('time');
  time.textContent = p.time;
  if (p.lines === null) {
    line(time);
  } else {
    const lines = document.createElement('span');
    lines.className = 'lines';
    lines.textContent = p.lines + ' lines';
    line(lines, ' \u00b7 ', time);
  }
  if (p.offset_hz !== null || p.snr_db !== null)
    line(`offset ${measured(p.offset_hz, 'Hz')} \u00b7 SNR ${measured(p.snr_db, 'dB')}`);
  return text;
}

function addPicture(p, newest) {
  if (pictures.has(p.name)) return;
  $('no-pictures')?.remove();
  const figure = document.createElement('figure');
  figure.dataset.name = p.name;
  const img = document.createElement('img');
  img.src = 'pictures/' + encodeURIComponent(p.name);
  img.alt = p.name;
  img.loading = 'lazy';
  figure.append(img, caption(p));
  figure.addEventListener('click', () => showFull(p.name));
  const gallery = $('gallery');
  if (newest) gallery.prepend(figure); else gallery.append(figure);
  pictures.set(p.name, figure);
}

function onPicture(p) {
  addPicture(p, true);
  $('offset').textContent = measured(p.offset_hz, 'Hz');
  $('snr').textContent = measured(p.snr_db, 'dB');
  const img = new Image();
  img.onload = () => live.drawImage(img, 0, 0);
  img.src = 'pictures/' + encodeURIComponent(p.name);
}

let fullImage = null;
function drawFull() {
  if (!fullImage) return;
  const scale = Number($('scale').value);
  const canvas = $('full-canvas');
  canvas.width = fullImage.naturalWidth * scale;
  canvas.height = fullImage.naturalHeight * scale;
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false; // nearest neighbour
  context.drawImage(fullImage, 0, 0, canvas.width, canvas.height);
  canvas.dataset.ready = fullImage.dataset.name + '@' + scale;
}

function showFull(name) {
  $('full-name').textContent = name;
  $('download').href = 'pictures/' + encodeURIComponent(name);
  $('download').setAttribute('download', name);
  $('full-canvas').dataset.ready = '';
  const img = new Image();
  img.dataset.name = name;
  img.onload = () => { fullImage = img; drawFull(); };
  img.src = 'pictures/' + encodeURIComponent(name);
  if (!$('full').open) $('full').showModal();
}

$('scale').addEventListener('change', drawFull);
$('close').addEventListener('click', () => $('full').close());

const events = new EventSource('events');
const on = (name, handler) => events.addEventListener(name, (e) => handler(JSON.parse(e.data)));
on('hello', onHello);
on('state', (s) => setState(s.state));
on('audio', onAudio);
on('live', onLive);
on('picture', onPicture);
events.onerror = () => setState('disconnected, retrying');
fetch('pictures').then((r) => r.json()).then((list) => list.forEach((p) => addPicture(p, false)));
