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
import subprocess
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

monitor_path, recording, pictures = sys.argv[1:4]
UNPAINTED = (16, 22, 28)  # the page's colour for pixels not painted yet


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def start_browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--hide-scrollbars",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-"),
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def saved_lines():
    with open("found.tsv") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def wait(driver, what, condition, seconds=60):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: condition())
    except Exception:
        fail("waited in vain for " + what)


PAINTED_ROWS = """
const c = document.getElementById('live');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let rows = 0;
for (let y = 0; y < c.height; ++y)
  for (let x = 0; x < c.width; ++x) {
    const o = 4 * (y * c.width + x);
    if (d[o] !== %d || d[o + 1] !== %d || d[o + 2] !== %d) { ++rows; break; }
  }
return rows;""" % UNPAINTED

driver = start_browser(1280, 1100)
log = open("monitor.log", "w")
monitor = subprocess.Popen([monitor_path, "--serve", "127.0.0.1:0", "--realtime", "--out",
                            pictures, recording], stdout=open("found.tsv", "w"), stderr=log)
try:
    url = None
    deadline = time.monotonic() + 30
    while not url and time.monotonic() < deadline:
        found = re.search(r"the page is at (http://\S+)", open("monitor.log").read())
        url = found and found.group(1)
        if not url:
            time.sleep(0.05)
    url or fail("the monitor named no page: " + open("monitor.log").read())
    driver.get(url)
    state = lambda: driver.find_element(By.ID, "state").text
    wait(driver, "the page to connect", lambda: state() not in ("", "connecting"))

    # Rows painted while the first picture is still arriving: more than one count seen,
    # the last at least 60 rows (30 lines), all before the monitor saved the picture.
    counts = []
    def painting():
        rows = driver.execute_script(PAINTED_ROWS)
        if saved_lines():
            fail(f"the first picture was saved before the page painted 60 rows: {counts}")
        if not counts or counts[-1] != rows:
            counts.append(rows)
        return rows >= 60 and len(counts) >= 3
    wait(driver, "rows painted as the picture arrives", painting)
    if not state().startswith("receiving line"):
        fail("state while painting: " + state())
    driver.save_screenshot("during.png")
    print("live rows seen while receiving:", counts)

    # Both pictures in the gallery, newest first, with their time and lines.
    figures = lambda: driver.find_elements(By.CSS_SELECTOR, "#gallery figure")
    wait(driver, "two pictures in the gallery", lambda: len(figures()) == 2, 60)
    saved = saved_lines()
    len(saved) == 2 or fail(f"the monitor saved {saved}")
    names = [f.get_attribute("data-name") for f in figures()]
    expected = [os.path.basename(saved[1][2]), os.path.basename(saved[0][2])]
    names == expected or fail(f"gallery {names}, saved {expected}")
    for figure, (_, lines, _) in zip(figures(), reversed(saved)):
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
    if monitor.poll() is None:
        monitor.kill()
