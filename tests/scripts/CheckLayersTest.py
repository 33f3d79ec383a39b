#!/usr/bin/env python3
"""scripts/check-layers.py on a small repository of its own: one table, a file per rule.

Each case is a file and the include it holds; the checker must name exactly the cases that
break a rule, at their file and line, with the rule they break.
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-layers.py")

TABLE = """# Layers
| Folder | Target | Holds | May use |
|---|---|---|---|
| `core/` | `core` | base | nothing |
| `render/` | `render` | drawing | `core/` |
| `render/gl/` | `render` (private) | GL calls | `render/` |
| `ui/` | `ui` | widgets | `render/` |
| `terrain/` | `terrain` | chunks | `render/` |
| `terrain/overlay/` | `overlay` | debug GUI | `terrain/`, `ui/` |
| `app/` | `app` | executables | `terrain/overlay/` |

| Private folder | Included only from |
|---|---|
| `render/gl/` | `render/` |

| File | May also include | Why |
|---|---|---|
| `terrain/Flyer.cpp` | `ui/` | a test of exceptions |
| `terrain/Gone.cpp` | `ui/` | names a file that is not there |

| Header | Only in |
|---|---|
| `SDL` | `app/` |
"""

HEADERS = ["core/Base.h", "render/Mesh.h", "render/gl/Gl.h", "ui/Gui.h", "terrain/Chunk.h",
           "terrain/overlay/Overlay.h", "app/Options.h", "tests/Helper.h"]

# (file, include line, expected message part or None when the include is allowed)
CASES = [
    ("core/Base.cpp", '#include "core/Base.h"', None),
    ("core/Up.cpp", '#include "render/Mesh.h"', "`core/` may not use `render/`"),
    ("render/Mesh.cpp", '#include "render/gl/Gl.h"', None),
    ("render/Down.cpp", '#include "core/Base.h"', None),
    ("ui/Transitive.cpp", '#include "core/Base.h"', None),  # ui -> render -> core
    ("ui/Private.cpp", '#include "render/gl/Gl.h"', "`render/gl/` is private"),
    ("terrain/Sideways.cpp", '#include "ui/Gui.h"', "`terrain/` may not use `ui/`"),
    ("terrain/Down.cpp", '#include "terrain/overlay/Overlay.h"',
     "`terrain/` may not use `terrain/overlay/`"),  # a subfolder's own row is not its parent's
    ("terrain/Flyer.cpp", '#include "ui/Gui.h"', None),  # the exception
    ("terrain/overlay/Overlay.cpp", '#include "ui/Gui.h"', None),
    ("terrain/overlay/Local.cpp", '#include "Overlay.h"', None),  # resolved beside the file
    ("terrain/Tests.cpp", '#include "tests/Helper.h"', "belongs to no layer"),
    ("terrain/Window.cpp", "#include <SDL.h>", "<SDL...> headers belong only in `app/`"),
    ("terrain/Std.cpp", "#include <vector>", None),
    ("app/Main.cpp", "#include <SDL.h>", None),
    ("app/Deep.cpp", '#include "core/Base.h"', None),  # app -> overlay -> terrain -> ... -> core
]


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def make_repo(self, table=TABLE, cases=CASES):
        root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        write(root, "docs/ARCHITECTURE.md", table)
        for h in HEADERS:
            write(root, h, "#pragma once\n")
        for path, line, _ in cases:
            write(root, path, "// a case\n" + line + "\n")
        return root

    def test_each_broken_rule_is_named_at_its_line(self):
        result = run_checker(self.make_repo())
        self.assertEqual(result.returncode, 1, result.stdout)
        lines = result.stdout.splitlines()
        for path, include, expected in CASES:
            reported = [l for l in lines if l.startswith(path + ":")]
            if expected is None:
                self.assertEqual(reported, [], path)
            else:
                self.assertEqual(len(reported), 1, (path, lines))
                self.assertTrue(reported[0].startswith(f"{path}:2: {include}"), reported[0])
                self.assertIn(expected, reported[0])
        stale = [l for l in lines if "terrain/Gone.cpp" in l]
        self.assertEqual(len(stale), 1, lines)
        self.assertTrue(stale[0].startswith("docs/ARCHITECTURE.md:19:"), stale[0])
        self.assertIn("no longer matches any include", stale[0])

    def test_a_repository_that_follows_its_table_passes(self):
        allowed = [c for c in CASES if c[2] is None]
        table = TABLE.replace("| `terrain/Gone.cpp` | `ui/` | names a file that is not there |\n", "")
        result = run_checker(self.make_repo(table, allowed))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"{len(allowed) + len(HEADERS) - 1} files follow the layer table", result.stdout)

    def test_a_use_of_a_folder_without_a_row_is_an_error_of_the_table(self):
        table = TABLE.replace("| `ui/` | `ui` | widgets | `render/` |",
                              "| `ui/` | `ui` | widgets | `render/`, `widgets/` |")
        result = run_checker(self.make_repo(table, []))
        self.assertEqual(result.returncode, 1)
        self.assertIn("`ui/` may use `widgets/`, which has no row", result.stdout)


if __name__ == "__main__":
    unittest.main()
