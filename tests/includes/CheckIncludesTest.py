#!/usr/bin/env python3
"""The include check on a small tree of its own: each kind of wrong include
is found and named, and a tree that keeps the rules passes."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'CheckIncludes.py')
RULES = os.path.join(HERE, 'include-rules.txt')

GOOD = {
    'common/Utf8.h': '#include <string>\n',
    'sizing/Sizes.h': '#include "common/Utf8.h"\n',
    'drawing/SheetContract.h': '#include <array>\n',
    'drawing/Stages.cpp': '#include "drawing/SheetContract.h"\n#include "sizing/Sizes.h"\n',
    'cad/Sheet.cpp': '#include "drawing/SheetContract.h"\n#include <dl_dxf.h>\n',
    'cad/render/Frontend.cpp': '#include "cad/Sheet.h"\n#include <QPainter>\n',
    'cad/Sheet.h': '',
    'store/mdbread/JetRow.h': '',
    'store/Catalogue.cpp': '#include "store/mdbread/JetRow.h"\n#include "sizing/Sizes.h"\n',
    'app/DrawDrill.cpp': '#include "cad/render/Frontend.h"\n#include "store/Catalogue.h"\n',
    'cad/render/Frontend.h': '', 'store/Catalogue.h': '',
    'cli/main.cpp': '#include "Version.h"\n#include "app/DrawDrill.h"\n',
    'app/DrawDrill.h': '',
    'tests/shell/WindowTest.cpp': '#include "cli/Cmd.h"\n#include "WindowTest.moc"\n',
    'cli/Cmd.h': '', 'tests/support/CliRun.h': '',
    'build-x/CMakeCache.txt': '', 'build-x/Wrong.cpp': '#include "Nothing.h"\n',
}

WRONG = {
    'drawing/Stages.h': ('#include "store/Catalogue.h"\n', 'drawing/ may not include "store/Catalogue.h"'),
    'cad/Check.cpp': ('#include "drawing/Stages.h"\n', 'cad/ may not include "drawing/Stages.h"'),
    'cad/Engine.cpp': ('#include "cad/render/Frontend.h"\n', 'cad/ may not include "cad/render/Frontend.h"'),
    'sizing/Text.cpp': ('#include "Sizes.h"\n', '"Sizes.h" names no folder'),
    'records/PartTexts.h': ('#include <QString>\n', '<QString> in records/, which is standard C++ only'),
    'drawing/Solid.cpp': ('#include <TopoDS_Shape.hxx>\n', '<TopoDS_Shape.hxx> in drawing/, which is standard C++ only'),
    'app/Old.cpp': ('#include "app/Gone.h"\n', '"app/Gone.h" is no header of the program'),
    'common/Log.cpp': ('#include "tests/support/CliRun.h"\n', 'common/ may not include "tests/support/CliRun.h"'),
    'store/Mdb.cpp': ('#include "Version.h"\n', '"Version.h" names no folder'),
    'newpart/Thing.cpp': ('', 'newpart/Thing.cpp: its folder has no row'),
}


def make_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
            f.write(text)


def run(root):
    r = subprocess.run([sys.executable, CHECK, root, RULES], capture_output=True, text=True)
    return r.returncode, r.stdout


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, GOOD)
        code, out = run(root)
        if code != 0 or out:
            failures.append(f'a tree that keeps the rules was refused:\n{out}')
        make_tree(root, {path: text for path, (text, _) in WRONG.items()})
        code, out = run(root)
        if code != 1:
            failures.append(f'wrong includes gave exit status {code}, not 1')
        for path, (_, message) in WRONG.items():
            if not any(line.startswith(path) and message in line for line in out.splitlines()):
                failures.append(f'{path}: no line "{message}" in:\n{out}')
        if len(out.splitlines()) != len(WRONG):
            failures.append(f'expected {len(WRONG)} lines, got:\n{out}')
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
