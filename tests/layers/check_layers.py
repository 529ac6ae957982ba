#!/usr/bin/env python3
"""Checks that each layer of the tree includes only the layers below it.

    check_layers.py ROOT   checks the tree at ROOT; prints each broken rule, exits 1 if any.

The rules are the architecture's (docs/architecture.md): dsp/ includes nothing of ours;
audio/ only the voice file format and, for live capture, the SDL host's capture device;
receiver/ uses dsp/, src/ and platform/ (and the one VOC writer, to hand the
decoder its sound); apps/ use receiver/, audio/, dsp/ and the program's
version; src/ and platform/ include nothing from the tools; only platform/host/sdl/ includes
SDL.
"""
import pathlib
import re
import sys

OURS = ("dsp/", "audio/", "receiver/", "apps/", "src/", "platform/", "generators/", "tests/")

# folder: the include prefixes (of our own folders) it may use; its own folder always.
ALLOWED = {
    "dsp/": (),
    "audio/": ("platform/sbkit/voc.h", "platform/bytes.h", "platform/host/sdl/sdl_capture.h"),
    "receiver/": ("dsp/", "src/", "platform/", "audio/voc_writer.h"),
    "apps/": ("receiver/", "audio/", "dsp/", "platform/version.h"),
    "src/": ("platform/",),
    "platform/": (),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1), match.group(2)


def broken_rules(root, relative):
    """The includes of one file that break its folder's rule, as messages."""
    layer = next((folder for folder in ALLOWED if relative.startswith(folder)), None)
    if layer is None:
        return []
    allowed = ALLOWED[layer] + (layer,)
    found = []
    for number, bracket, name in includes(root / relative):
        where = f"{relative}:{number}: "
        if name.startswith("SDL") and not relative.startswith("platform/host/sdl/"):
            found.append(where + f"includes SDL ({name}); only platform/host/sdl/ may")
        elif bracket == '"' and name.startswith(OURS) and not name.startswith(allowed):
            found.append(where + f"{layer} may not include {name}")
    return found


def check(root):
    root = pathlib.Path(root)
    problems = []
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).as_posix()
        if path.suffix in (".h", ".cpp", ".c") and not relative.startswith("build/"):
            problems += broken_rules(root, relative)
    return problems


if __name__ == "__main__":
    problems = check(sys.argv[1] if len(sys.argv) > 1 else ".")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
