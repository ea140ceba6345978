#!/usr/bin/env python3
"""Checks every quoted include of the program against include-rules.txt.

Usage: CheckIncludes.py ROOT [RULES]. Prints one line per wrong include and
exits 1 when there is one. A project header must be named by its path from
the repository root ("drawing/Stages.h"); the folder that includes it must
be allowed to (the rules' arrows); a std-only folder includes no Qt, SQL,
CAD, solid modelling or test library header.
"""
import os
import re
import sys

SOURCE = re.compile(r'\.(h|hpp|cpp|cc|c)$')
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
# Headers of the libraries a std-only part must not use.
# OpenCASCADE's headers are the only ones named *.hxx.
NOT_STD = re.compile(r'^(Q|qt|dl_|dxflib|ft2build|freetype|sqlite3|libpq|postgres|mdb|glib|gtest|gmock|benchmark)|.*\.hxx$')


def read_rules(path):
    rules = {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        head, sep, allowed = line.partition(':')
        if not sep:
            sys.exit(f'{path}:{number}: no ":" in the row')
        words = head.split()
        std = len(words) == 2 and words[1] == 'std'
        if len(words) != (2 if std else 1):
            sys.exit(f'{path}:{number}: a row names one folder, then "std" or nothing')
        rules[words[0]] = (std, allowed.split())
    return rules


def row_of(folder, rules):
    """The row of a folder: its own, else its nearest parent's."""
    while folder:
        if folder in rules:
            return folder
        folder = os.path.dirname(folder)
    return None


def allowed_of(folder, rules, seen=None):
    """Every folder or header that sources in folder may include."""
    seen = set() if seen is None else seen
    if folder in seen:
        return set()
    seen.add(folder)
    result = {folder}
    for item in rules.get(folder, (False, []))[1]:
        result.add(item)
        if item in rules:
            result |= allowed_of(item, rules, seen)
    return result


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        rel = '' if rel == '.' else rel.replace(os.sep, '/')
        # Build trees, hidden folders, fixtures and the recipes of third-party
        # Windows libraries are not the program's sources.
        dirnames[:] = sorted(
            d for d in dirnames
            if not d.startswith('.') and not d.startswith('build')
            and not os.path.exists(os.path.join(dirpath, d, 'CMakeCache.txt'))
            and f'{rel}/{d}'.lstrip('/') not in ('tests/data', 'win/deps'))
        for name in sorted(filenames):
            if SOURCE.search(name):
                yield (f'{rel}/{name}' if rel else name)


def check(root, rules):
    files = set(source_files(root))
    basenames = {os.path.basename(f) for f in files if f.endswith(('.h', '.hpp'))}
    problems = []
    for path in sorted(files):
        folder = os.path.dirname(path)
        row = row_of(folder, rules)
        if row is None:
            problems.append(f'{path}: its folder has no row in the include rules')
            continue
        std, listed = rules[row]
        allowed = allowed_of(row, rules)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            lines = f.read().split('\n')
        for number, line in enumerate(lines, 1):
            where = f'{path}:{number}'
            m = ANGLED.match(line)
            if m and std and NOT_STD.match(m.group(1)):
                problems.append(f'{where}: <{m.group(1)}> in {row}/, which is standard C++ only')
            m = QUOTED.match(line)
            if not m:
                continue
            name = m.group(1)
            if '/' not in name:
                # A row that may include anything still names the program's
                # headers from the root: a bare name of one is refused there too.
                if name.endswith('.moc') or name in allowed or (
                        '*' in listed and name not in basenames):
                    continue
                problems.append(f'{where}: "{name}" names no folder (write it from the repository root)')
                continue
            if name not in files:
                problems.append(f'{where}: "{name}" is no header of the program')
                continue
            target = os.path.dirname(name)
            if '*' in listed or name in allowed or any(
                    target == a or target.startswith(a + '/') and row_of(target, rules) == a
                    for a in allowed):
                continue
            problems.append(f'{where}: {row}/ may not include "{name}" ({target}/ is not among its dependencies)')
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[1]
    rules_path = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'include-rules.txt')
    problems = check(root, read_rules(rules_path))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
