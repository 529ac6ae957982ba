"""heard_end.py HEARD SENT: whether HEARD (8-bit unsigned mono, from a sound server's
monitor at SENT's rate) ends with SENT's last tenth of a second. The way through the
server resamples twice, so the bytes differ: the match is a normalised correlation,
searched over the last three seconds before HEARD falls silent. Exit 0: found; 1: not."""
import array
import math
import sys

RATE = 12048
heard = array.array("d", (b - 128 for b in open(sys.argv[1], "rb").read()))
sent = array.array("d", (b - 128 for b in open(sys.argv[2], "rb").read()))
chunk = sent[-RATE // 10:]
chunk_norm = math.sqrt(sum(x * x for x in chunk))
silent_from = max((i for i, x in enumerate(heard) if abs(x) > 3), default=-1) + 1
best = 0.0
for at in range(max(0, silent_from - 3 * RATE), silent_from - len(chunk) + 1, 2):
    part = heard[at:at + len(chunk)]
    norm = math.sqrt(sum(x * x for x in part))
    if norm > 0:
        best = max(best, sum(a * b for a, b in zip(chunk, part)) / (chunk_norm * norm))
print(f"the sent end matches the heard at {best:.2f}")
# Its own end, resampled twice, matches at 0.7 or more; any other tenth of the picture
# at 0.3 or less.
sys.exit(0 if best >= 0.5 else 1)
