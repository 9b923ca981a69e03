#!/usr/bin/env python3
"""Checks every `#include "X/..."` of src/, tests/ and bench/ against the
layer table cmake/layers.txt. Link errors catch a library that uses another
it does not link, but not a header template that includes one; this does.

    check_layers.py SOURCE_ROOT

Folders named in the table that do not exist yet are simply skipped; a
folder of src/ missing from the table is an error (a new subsystem must
take its place in the table)."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".l", ".y")


def read_table(path):
    table = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, rest = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{number}: expected 'folder: folders...'")
            table[name.strip()] = rest.split()
    return table


def closure(table, name, seen=None):
    """Folders and single headers that `name` may include (itself included)."""
    seen = set() if seen is None else seen
    if name in seen:
        return set()
    seen.add(name)
    allowed = {name}
    for entry in table.get(name, []):
        allowed.add(entry)
        if "/" not in entry and entry != "*":
            allowed |= closure(table, entry, seen)
    return allowed


def permits(allowed, include):
    if "*" in allowed:
        return True
    folder = include.split("/", 1)[0]
    return folder in allowed or include in allowed


def main(root):
    table = read_table(os.path.join(root, "cmake", "layers.txt"))
    problems = []
    subsystems = sorted(d for d in os.listdir(os.path.join(root, "src"))
                        if os.path.isdir(os.path.join(root, "src", d)))
    for d in subsystems:
        if d not in table:
            problems.append(f"src/{d}: not in the layer table cmake/layers.txt")
    for top in ("src", "tests", "bench"):
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder in sorted(os.listdir(base)):
            path = os.path.join(base, folder)
            if not os.path.isdir(path):
                continue
            allowed = closure(table, folder)
            if top != "src":
                allowed |= {folder, "helpers"}
                for extra in table.get(f"{top}/{folder}", []):
                    allowed |= closure(table, extra) if "/" not in extra else {extra}
            for dirpath, _, files in os.walk(path):
                for name in sorted(files):
                    if not name.endswith(SOURCE_SUFFIXES):
                        continue
                    file = os.path.join(dirpath, name)
                    with open(file, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    for m in INCLUDE.finditer(text):
                        include = m.group(1)
                        if "/" not in include:
                            continue  # a header beside the file
                        if not permits(allowed, include):
                            line = text.count("\n", 0, m.start()) + 1
                            problems.append(f"{os.path.relpath(file, root)}:{line}: "
                                            f"{top}/{folder} may not include \"{include}\"")
    for p in problems:
        print(p)
    print(f"layers: {len(problems)} violations")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
