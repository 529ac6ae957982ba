"""Helpers for the tests and benchmarks of qv8-monitor --serve: the monitor started with its
page on a free port, raw event-stream clients, and headless Chromium."""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, seconds=300):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            fail("waited in vain for " + what)
        time.sleep(0.05)


def start_monitor(args, stdin=None, log="monitor.log", found="found.tsv"):
    """Runs MONITOR --serve 127.0.0.1:0 ARGS...; returns the process, host and port."""
    monitor = subprocess.Popen([args[0], "--serve", "127.0.0.1:0"] + args[1:], stdin=stdin,
                               stdout=open(found, "w"), stderr=open(log, "w"))
    text = lambda: open(log).read()
    wait_for("the page (" + log + ")", lambda: "the page is at" in text() or
             monitor.poll() is not None, 30)
    found_url = re.search(r"http://([\d.]+):(\d+)/", text())
    found_url or fail("the monitor named no page: " + text())
    return monitor, found_url.group(1), int(found_url.group(2))


def connect(host, port):
    s = socket.create_connection((host, port), timeout=30)
    s.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
    return s


class EventReader(threading.Thread):
    """An event-stream client that reads all it is sent; for each live frame it notes how
    long after its samples reached the monitor it arrived (ms)."""

    def __init__(self, host, port):
        super().__init__(daemon=True)
        self.socket = connect(host, port)
        self.data = bytearray()
        self.latencies = []

    def run(self):
        try:
            while chunk := self.socket.recv(1 << 16):
                now = time.time() * 1000
                self.latencies += [now - int(m) for m in re.findall(rb'"fed_ms":(\d+)', chunk)]
                self.data += chunk
        except OSError:
            pass

    def count(self, event):
        return self.data.count(b"event: " + event.encode() + b"\n")


def start_browser(width, height):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--hide-scrollbars",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-"),
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def cpu_seconds(pid):
    """User and system time of a process so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0
