"""Measures qv8-monitor on a synthetic band recording (band_recording): pictures found,
missed and false per SNR, start errors, the saved pictures against the decoder's own
decode of the same audio cut 50 ms before the true first sync, speed and memory.

usage: python3 tests/bench/detection.py BUILD_DIR [MINUTES] [SEED]
(a release build: cmake --preset release && cmake --build --preset release)
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

from png_index import read_indices

RATE = 12048


def run_monitor(build, raw, out):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = time.monotonic()
    with open(raw, "rb") as stdin:
        found = subprocess.run(
            [f"{build}/apps/qv8-monitor", "--quiet", "--raw", "u8", "--rate", str(RATE),
             "--out", out, "-"], stdin=stdin, capture_output=True, text=True, check=True).stdout
    wall = time.monotonic() - wall
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    rows = [line.split("\t") for line in found.splitlines()]
    return [(float(s), int(n), p) for s, n, p, *_ in rows], cpu, wall, after.ru_maxrss


def match(truth, found):
    """Each true picture takes the found one nearest its start within a line period."""
    taken, pairs = set(), []
    for t in truth:
        best = None
        for i, f in enumerate(found):
            error = abs(f[0] - t["start"])
            if i not in taken and error <= t["period"] and (best is None or error < best[1]):
                best = (i, error)
        if best:
            taken.add(best[0])
        pairs.append((t, found[best[0]] if best else None))
    false = [f for i, f in enumerate(found) if i not in taken]
    return pairs, false


def first_line_on_top(rows, lines):
    """The decoder paints the first line sync's line one position down: turned as the
    monitor turns its window, the lead-in's position (now the last) cleared."""
    turned = rows[2:256] + rows[:2] + rows[256:]
    if lines < 128:
        turned[254] = turned[255] = bytes(257)
    return turned


def share_within_two_levels(a, b):
    return sum(1 for ra, rb in zip(a, b) for x, y in zip(ra, rb) if abs(x - y) <= 2) / (257 * 257)


def agreement(build, raw, t, saved, work):
    """Share of pixels within two levels of the decoder's own decode of the audio cut
    50 ms before the true first sync, to the end of the last line; first the cut at that
    sample, then the best of the cuts up to one sync cycle later. Which half-cycles the
    decoder pairs into full cycles follows from the sample its input starts on, so these
    cuts give one of two pictures."""
    first = int((t["start"] - 0.05) * RATE)
    last = int((t["start"] + t["lines"] * t["period"]) * RATE) + 1
    with open(raw, "rb") as f:
        f.seek(first)
        audio = f.read(last - first)
    mine = read_indices(saved)
    ref = os.path.join(work, "ref.png")
    shares = []
    for cut in range(0, RATE // 1200 + 1):
        subprocess.run([f"{build}/apps/qv8-decode", "--raw", "u8", "--rate", str(RATE), "-", ref],
                       input=audio[cut:], check=True)
        shares.append(share_within_two_levels(first_line_on_top(read_indices(ref), t["lines"]), mine))
    return shares[0], max(shares)


def main():
    build = sys.argv[1]
    minutes = sys.argv[2] if len(sys.argv) > 2 else "60"
    seed = sys.argv[3] if len(sys.argv) > 3 else "1"
    work = tempfile.mkdtemp(prefix="qv8-detection-")
    raw, truth_path = os.path.join(work, "band.raw"), os.path.join(work, "truth.tsv")
    subprocess.run([f"{build}/tests/band_recording", raw, truth_path, minutes, seed], check=True)
    truth = []
    for line in open(truth_path):
        start, lines, snr, period, what = line.rstrip("\n").split("\t")
        truth.append({"start": float(start), "lines": int(lines), "snr": float(snr),
                      "period": float(period), "what": what})
    found, cpu, wall, rss = run_monitor(build, raw, os.path.join(work, "pics"))
    seconds = os.path.getsize(raw) / RATE
    pairs, false = match(truth, found)

    print(f"recording: {seconds / 60:.1f} min, {len(truth)} pictures, seed {seed}")
    print("| SNR dB | sent | found | missed | lines right | start error max (ms) | mean (ms) "
          "| >= 98% within 2 levels of the cut at the sample (worst) | of the decoder's other pairing too (worst) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for snr in sorted({t["snr"] for t in truth}, reverse=True):
        rows = [(t, f) for t, f in pairs if t["snr"] == snr]
        hits = [(t, f) for t, f in rows if f]
        errors = [abs(f[0] - t["start"]) * 1000 for t, f in hits]
        right = sum(1 for t, f in hits if f[1] == t["lines"])
        literal = paired = "-"
        if snr >= 20 and hits:
            shares = [agreement(build, raw, t, f[2], work) for t, f in hits]
            literal, paired = (f"{sum(1 for s in column if s >= 0.98)} of {len(column)} "
                               f"({min(column) * 100:.1f}%)" for column in zip(*shares))
        print(f"| {snr:g} | {len(rows)} | {len(hits)} | {len(rows) - len(hits)} | {right} | "
              f"{max(errors, default=0):.1f} | {sum(errors) / max(len(errors), 1):.1f} | {literal} | {paired} |")
    print(f"false pictures: {len(false)}")
    for f in false:
        print(f"  false: {f[0]:.3f} s, {f[1]} lines")
    for t, f in pairs:
        if not f:
            print(f"  missed: {t['start']:.3f} s {t['snr']:g} dB {t['what']}")
        elif f[1] != t["lines"]:
            print(f"  lines: {t['start']:.3f} s {t['snr']:g} dB {t['what']}: {f[1]} of {t['lines']}")
    print(f"speed: {seconds / cpu:.0f}x real time on one core ({cpu:.1f} s CPU, {wall:.1f} s wall), "
          f"max RSS {rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
