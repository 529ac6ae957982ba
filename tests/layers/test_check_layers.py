#!/usr/bin/env python3
"""The layer check finds each kind of broken rule, and passes a tree that keeps them."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402


def tree(files):
    root = pathlib.Path(tempfile.mkdtemp())
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    return root


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        root = tree({
            "dsp/a.cpp": '#include "dsp/a.h"\n#include <vector>\n',
            "audio/a.cpp": '#include "platform/sbkit/voc.h"\n#include "audio/a.h"\n',
            "receiver/a.cpp": '#include "dsp/a.h"\n#include "src/qv.h"\n#include "platform/dos/dos.h"\n',
            "apps/x/main.cpp": '#include "receiver/a.h"\n#include "audio/a.h"\n#include "platform/version.h"\n',
            "src/a.cpp": '#include "platform/vga/vga.h"\n',
            "platform/host/sdl/w.cpp": "#include <SDL2/SDL.h>\n",
        })
        self.assertEqual(check_layers.check(root), [])

    def test_each_broken_rule_is_found(self):
        cases = {
            "dsp/a.cpp": '#include "platform/bytes.h"\n',
            "audio/a.cpp": '#include "src/qv.h"\n',
            "receiver/a.cpp": '#include "apps/common/options.h"\n',
            "apps/x/main.cpp": '#include "src/qv.h"\n',
            "src/a.cpp": '#include "receiver/receiver.h"\n',
            "platform/dos/a.cpp": '#include "dsp/mode.h"\n',
            "platform/vga/b.cpp": "#include <SDL2/SDL.h>\n",
        }
        for name, text in cases.items():
            with self.subTest(name=name):
                problems = check_layers.check(tree({name: text}))
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(name + ":1: "), problems)


if __name__ == "__main__":
    unittest.main()
