"""qv8-monitor --serve seen in headless Chromium: the monitor plays a recording of two
pictures at its own pace; the live picture gains rows while the first is still arriving, the
gallery gains both with time and lines, and the full picture (scale 3, nearest neighbour)
is the saved PNG. Screenshots during and after reception go to the current folder.
usage: serve_browser.py MONITOR RECORDING PICTURES_DIR"""
import base64
import io
import os
import re
import signal
import sys

from PIL import Image
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from serve_lib import fail, start_browser, start_monitor

monitor_path, recording, pictures = sys.argv[1:4]
UNPAINTED = (16, 22, 28)  # the page's colour for pixels not painted yet


def saved_lines():
    with open("found.tsv") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def wait(driver, what, condition, seconds=60):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: condition())
    except Exception:
        fail("waited in vain for " + what)


# Samples the page every 50 ms in the browser itself (so a slow test driver on a loaded
# machine misses nothing): the rows of the live picture painted so far, and how many
# pictures the gallery holds. The gallery gains a picture only after its last live frame.
SAMPLER = """
window.samples = [];
setInterval(() => {
  const c = document.getElementById('live');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let rows = 0;
  for (let y = 0; y < c.height; ++y)
    for (let x = 0; x < c.width; ++x) {
      const o = 4 * (y * c.width + x);
      if (d[o] !== %d || d[o + 1] !== %d || d[o + 2] !== %d) { ++rows; break; }
    }
  const pictures = document.querySelectorAll('#gallery figure').length;
  const last = window.samples[window.samples.length - 1];
  if (!last || last[0] !== rows || last[1] !== pictures) window.samples.push([rows, pictures]);
}, 50);""" % UNPAINTED

driver = start_browser(1280, 1100)
monitor = None
try:
    monitor, host, port = start_monitor([monitor_path, "--realtime", "--out", pictures, recording])
    driver.get(f"http://{host}:{port}/")
    state = lambda: driver.find_element(By.ID, "state").text
    wait(driver, "the page to connect", lambda: state() not in ("", "connecting"))

    driver.execute_script(SAMPLER)

    # Rows painted while the first picture is still arriving: the live picture gains rows
    # (more than one count, up to at least 40 rows: a sixth of it) before the gallery has
    # it. On a loaded machine the sanitized build paints a frame a second or two apart.
    def painted_before_saved():
        return sorted({rows for rows, pictures in driver.execute_script("return window.samples")
                       if pictures == 0 and rows > 0})
    def painting():
        counts = painted_before_saved()
        if len(counts) >= 2 and counts[-1] >= 40:
            return True
        if saved_lines() and driver.find_elements(By.CSS_SELECTOR, "#gallery figure"):
            fail(f"the first picture was saved before the page painted 40 rows: {counts}")
        return False
    wait(driver, "rows painted as the picture arrives", painting)
    driver.save_screenshot("during.png")
    print("live rows seen before the picture was saved:", painted_before_saved())

    # Both pictures in the gallery, newest first, with their time and lines.
    figures = lambda: driver.find_elements(By.CSS_SELECTOR, "#gallery figure")
    wait(driver, "two pictures in the gallery", lambda: len(figures()) == 2, 60)
    saved = saved_lines()
    len(saved) == 2 or fail(f"the monitor saved {saved}")
    names = [f.get_attribute("data-name") for f in figures()]
    expected = [os.path.basename(saved[1][2]), os.path.basename(saved[0][2])]
    names == expected or fail(f"gallery {names}, saved {expected}")
    for figure, (_, lines, *_) in zip(figures(), reversed(saved)):
        text = figure.find_element(By.TAG_NAME, "figcaption").text
        re.search(r"\b%s lines\b" % lines, text) or fail("no lines in " + text)
        re.search(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\dZ", text) or fail("no time in " + text)
    wait(driver, "the state after the last picture", lambda: "saved" in state())
    driver.save_screenshot("after.png")

    # The full picture at scale 3 is the saved PNG, each pixel a 3 x 3 block.
    figures()[1].click()
    Select(driver.find_element(By.ID, "scale")).select_by_value("3")
    first = expected[1]
    canvas = driver.find_element(By.ID, "full-canvas")
    wait(driver, "the full picture", lambda: canvas.get_attribute("data-ready") == first + "@3")
    shown_url = driver.execute_script("return arguments[0].toDataURL('image/png')", canvas)
    shown = Image.open(io.BytesIO(base64.b64decode(shown_url.split(",", 1)[1]))).convert("RGB")
    saved_png = Image.open(os.path.join(pictures, first)).convert("RGB")
    scaled = saved_png.resize((saved_png.width * 3, saved_png.height * 3), Image.NEAREST)
    shown.size == scaled.size or fail(f"full picture {shown.size}, expected {scaled.size}")
    shown.tobytes() == scaled.tobytes() or fail("the full picture differs from the saved PNG")
    link = driver.find_element(By.ID, "download")
    link.get_attribute("download") == first or fail("download names " + link.get_attribute("download"))
    link.get_attribute("href").endswith("/pictures/" + first) or fail("download link")
    driver.save_screenshot("full.png")

    # At phone width nothing runs off the side.
    driver.set_window_size(390, 844)
    driver.find_element(By.ID, "close").click()
    overflow = driver.execute_script(
        "return document.documentElement.scrollWidth - window.innerWidth")
    overflow <= 0 or fail(f"at phone width the page is {overflow} px too wide")
    driver.save_screenshot("phone.png")

    # The page stays up after the input ended, until SIGTERM.
    monitor.poll() is None or fail("the monitor ended with the input")
    monitor.send_signal(signal.SIGTERM)
    status = monitor.wait(20)
    status == 0 or fail(f"the monitor ended with {status}")
    print("ok")
finally:
    driver.quit()
    if monitor and monitor.poll() is None:
        monitor.kill()
