"""qv8-monitor --serve under load: a band recording fed through a pipe at full speed with 20
event-stream clients reading and one stalled (it never reads). The pictures saved are those
saved without the page, and the monitor's memory stays flat through the recording.
usage: serve_load.py MONITOR BAND.raw REFERENCE.tsv REFERENCE_DIR"""
import os
import socket
import subprocess
import sys

from serve_lib import EventReader, connect, fail, rss_kib, start_monitor, wait_for

monitor_path, band, reference, reference_dir = sys.argv[1:5]
READERS = 20

monitor, host, port = start_monitor(
    [monitor_path, "--raw", "u8", "--rate", "12048", "--out", "served", "-"], stdin=subprocess.PIPE)
text = lambda: open("monitor.log").read()
try:
    readers = [EventReader(host, port) for _ in range(READERS)]
    for r in readers:
        r.start()
    stalled = connect(host, port)
    stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

    samples = []  # (fraction of the input fed, VmRSS KiB)
    size = os.path.getsize(band)
    fed = 0
    with open(band, "rb") as f:
        while chunk := f.read(1 << 16):
            monitor.stdin.write(chunk)
            fed += len(chunk)
            samples.append((fed / size, rss_kib(monitor.pid)))
    monitor.stdin.close()
    wait_for("the end of the input", lambda: "the input has ended" in text())
    samples.append((1.0, rss_kib(monitor.pid)))

    ref = [line.split("\t") for line in open(reference).read().splitlines()]
    got = [line.split("\t") for line in open("found.tsv").read().splitlines()]
    key = lambda rows: [(r[0], r[1], os.path.basename(r[2])) for r in rows]
    key(got) == key(ref) or fail(f"saved {key(got)}\nwithout the page {key(ref)}")
    for r in ref:
        name = os.path.basename(r[2])
        a = open(os.path.join(reference_dir, name), "rb").read()
        b = open(os.path.join("served", name), "rb").read()
        a == b or fail(name + " differs from the one saved without the page")

    # Flat: after the first quarter (queues and buffers filled), no more growth than the
    # sanitizers' allocator drifts by (10-15 MiB over this recording, where the release
    # build holds within 1 MiB over 30 minutes: tests/bench/serve_bench.sh), far below what
    # keeping the events or live frames sent (hundreds of MiB) would take.
    quarters = [max(k for x, k in samples if q / 4 < x <= (q + 1) / 4) for q in range(4)]
    print(f"{len(ref)} pictures; VmRSS max by quarter of the input:",
          " ".join(f"{k // 1024}" for k in quarters), "MiB")
    max(quarters[2:]) <= quarters[1] + 32 * 1024 or fail("the monitor's memory grows")

    for i, r in enumerate(readers):
        if r.count("picture") < 1 or r.count("audio") < 1:
            fail(f"reader {i} got {r.count('picture')} pictures, {r.count('audio')} audio events")
    print("events per reader:", sorted(r.count("audio") for r in readers))
    monitor.poll() is None or fail("the monitor ended")
    monitor.terminate()
    monitor.wait(20) == 0 or fail(f"the monitor ended with {monitor.returncode}")
    stalled.close()
    print("ok")
finally:
    if monitor.poll() is None:
        monitor.kill()
