"""What qv8-monitor's page refuses: a table of raw requests (traversal in its encoded
forms, a link out of the folder, hidden and nested files, unknown paths, methods that would
change something, oversized and malformed requests), each answered with an error, the
monitor unharmed; the bound on clients (Hub::max_clients event streams at once); and the
bound on connections held at once, under a flood of connections that never end their
request.
usage: serve_requests.py HOST PORT PICTURES_DIR"""
import json
import os
import socket
import sys
import threading
import time

from serve_lib import fail, wait_for

host, port, pictures = sys.argv[1], int(sys.argv[2]), sys.argv[3]
MAX_CLIENTS = 32
# The server's threads (MAX_CLIENTS + 8) and the connections waiting for one (64), and one
# the listening thread holds while it waits for a place.
MOST_CONNECTIONS = MAX_CLIENTS + 8 + 64 + 1


def exchange(raw, timeout=10):
    """Sends raw bytes, returns (status or None, body) of the answer."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(raw)
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except socket.timeout:
            pass
    head, _, body = answer.partition(b"\r\n\r\n")
    first = head.split(b"\r\n", 1)[0].split()
    status = int(first[1]) if len(first) > 1 and first[1].isdigit() else None
    return status, body


def get(target, extra=b""):
    return b"GET " + target + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra + b"\r\n"


picture = open(os.path.join(pictures, "a.png"), "rb").read()
ok = [
    ("the page", get(b"/"), 200, b"<!doctype html>"),
    ("its script", get(b"/web/app.js"), 200, b"EventSource"),
    ("a picture", get(b"/pictures/a.png"), 200, picture),
    ("a picture with a query", get(b"/pictures/a.png?x=1"), 200, picture),
]
refused = [
    ("dot-dot", get(b"/pictures/../secret.png")),
    ("dot-dot from the page", get(b"/web/../../../../etc/passwd")),
    ("encoded dot-dot", get(b"/pictures/%2e%2e/secret.png")),
    ("encoded dot-dot and slash", get(b"/pictures/%2E%2E%2Fsecret.png")),
    ("encoded slash", get(b"/pictures/..%2fsecret.png")),
    ("double encoded", get(b"/pictures/%252e%252e%252fsecret.png")),
    ("backslash", get(b"/pictures/..%5csecret.png")),
    ("overlong UTF-8", get(b"/pictures/%c0%ae%c0%ae%c0%afsecret.png")),
    ("NUL", get(b"/pictures/a.png%00.txt")),
    ("absolute", get(b"/pictures//etc/passwd")),
    ("link out of the folder", get(b"/pictures/link.png")),
    ("link inside the folder", get(b"/pictures/inner-link.png")),
    ("hidden file", get(b"/pictures/.hidden.png")),
    ("nested folder", get(b"/pictures/sub/b.png")),
    ("not a picture", get(b"/pictures/notes.txt")),
    ("a folder named as a picture", get(b"/pictures/folder.png")),
    ("listing of the page", get(b"/web/")),
    ("listing of the pictures", get(b"/pictures/")),
    ("unknown path", get(b"/etc/passwd")),
    ("unknown file of the page", get(b"/web/nothing.js")),
    ("POST", b"POST /pictures/a.png HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"),
    ("PUT", b"PUT /pictures/a.png HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"),
    ("DELETE", b"DELETE /pictures/a.png HTTP/1.1\r\nHost: x\r\n\r\n"),
    ("a body too large", b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n" + b"x" * 4096),
    ("a body of unknown length", b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
     b"ffffffff\r\n" + b"x" * 4096),
    ("a path too long", get(b"/" + b"a" * 20000)),
    ("a header too long", get(b"/", b"X-Long: " + b"b" * 20000 + b"\r\n")),
    ("no HTTP version", b"GET /\r\n\r\n"),
    ("garbage", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(range(256)) + b"\r\n\r\n"),
    ("a bad method line", b"G E T / HTTP/1.1\r\n\r\n"),
    ("an unknown version", b"GET / HTTP/7.0\r\nHost: x\r\n\r\n"),
]

for name, raw, status, start in ok:
    got, body = exchange(raw)
    got == status and start in body or fail(f"{name}: {got} {body[:60]!r}")
for name, raw in refused:
    got, body = exchange(raw)
    if got is not None and got < 400:
        fail(f"{name}: answered {got}")
    if b"root:" in body or b"secret" in body:
        fail(f"{name}: leaked {body[:80]!r}")
    print(f"refused  {name}: {got}")

status, body = exchange(get(b"/pictures"))
names = sorted(p["name"] for p in json.loads(body))
names == ["a.png"] or fail(f"the list shows {names}")
open(os.path.join(pictures, "a.png"), "rb").read() == picture or fail("a.png changed")


def open_stream():
    s = socket.create_connection((host, port), timeout=10)
    s.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = s.recv(4096)
        if not chunk:
            break
        head += chunk
    return s, int(head.split()[1]) if head else None


# Event streams are bounded: the one past the bound is told to come back later, and a
# place is free again once a client leaves.
streams = [open_stream() for _ in range(MAX_CLIENTS)]
[status for _, status in streams] == [200] * MAX_CLIENTS or fail("streams below the bound")
extra, status = open_stream()
extra.close()
status == 503 or fail(f"the stream past the bound got {status}")
streams.pop()[0].close()
for _ in range(400):  # the server sees the close when it next writes (within 5 s)
    s, status = open_stream()
    s.close()
    if status == 200:
        break
    time.sleep(0.05)
status == 200 or fail("no place after a client left")
for s, _ in streams:
    s.close()


def server_sides():
    """The monitor's side of each connection to the page's port: its state, the client's
    port and its inode (0 until the monitor accepts it, and again once it has closed it)."""
    for line in open("/proc/net/tcp").read().splitlines()[1:]:
        fields = line.split()
        if int(fields[1].split(":")[1], 16) == port and fields[3] != "0A":  # not listening
            yield fields[3], int(fields[2].split(":")[1], 16), fields[9]


def flood_connections(clients):
    """Of the given client ports, those the monitor has accepted and those the kernel
    holds for it, not yet accepted."""
    states = [inode != "0" for state, client, inode in server_sides()
              if state == "01" and client in clients]
    return states.count(True), states.count(False)


# A flood of connections that each keep sending a header line, so that none times out:
# the monitor accepts up to its bound, the rest wait in the kernel's backlog, and once the
# flood goes it serves again. The streams above are let go first (within 5 s).
wait_for("the streams to close", lambda: all(inode == "0" for _, _, inode in server_sides()))
flood, ports = [], set()
stop_trickle = threading.Event()


def trickle():
    while not stop_trickle.wait(1):
        for s in list(flood):
            try:
                s.send(b"X-Slow: 1\r\n")
            except OSError:
                pass


threading.Thread(target=trickle, daemon=True).start()
for _ in range(MOST_CONNECTIONS + 3):
    s = socket.create_connection((host, port), timeout=30)
    s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
    ports.add(s.getsockname()[1])
    flood.append(s)
    wait_for("the connection to be accepted or to wait",
             lambda: sum(flood_connections(ports)) == len(flood))
accepted, waiting = flood_connections(ports)
accepted <= MOST_CONNECTIONS or fail(f"the monitor holds {accepted} connections of the flood")
print(f"flood: the monitor holds {accepted} connections, the kernel {waiting}")
stop_trickle.set()
for s in flood:
    s.close()
status, body = exchange(get(b"/"), timeout=60)
status == 200 or fail(f"after all that the page answers {status}")
print("ok")
