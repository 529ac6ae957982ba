"""qv8-monitor --serve measured: the time from a line's audio reaching the monitor to its
live frame reaching a browser (headless Chromium) and raw event-stream clients (median and
95th percentile), and the monitor's CPU over a recording played at its own pace.
usage: serve_bench.py MONITOR RECORDING CLIENTS [browser]"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from serve_lib import EventReader, cpu_seconds, start_browser, start_monitor, wait_for  # noqa

monitor_path, recording, clients = sys.argv[1], sys.argv[2], int(sys.argv[3])
with_browser = len(sys.argv) > 4 and sys.argv[4] == "browser"


def spread(values):
    if not values:
        return "no frames"
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
    return f"median {statistics.median(values):.0f} ms, 95th percentile {p95:.0f} ms ({len(values)} frames)"


browser = start_browser(1280, 1000) if with_browser else None
monitor, host, port = start_monitor([monitor_path, "--realtime", "--out", "pictures", recording])
try:
    readers = [EventReader(host, port) for _ in range(clients)]
    for r in readers:
        r.start()
    if browser:
        browser.get(f"http://{host}:{port}/")
    start_cpu, start = cpu_seconds(monitor.pid), time.monotonic()
    wait_for("the end of the input", lambda: "the input has ended" in open("monitor.log").read())
    cpu = (cpu_seconds(monitor.pid) - start_cpu) / (time.monotonic() - start)
    print(f"{clients} clients{' and a browser' if browser else ''}: monitor CPU {100 * cpu:.1f}% of a core")
    if readers:
        print("  raw clients: " + spread([x for r in readers for x in r.latencies]))
    if browser:
        print("  browser:     " + spread(browser.execute_script("return window.qv8.latencies")))
finally:
    if browser:
        browser.quit()
    monitor.terminate()
    monitor.wait(20)
