#!/usr/bin/env python3
"""Checks every #include of the library and app folders against the layer table.

The tables live in docs/ARCHITECTURE.md (their header rows say which is which):
  layers          | Folder | Target | Holds | May use |     a folder may include its own headers
                  and those of the folders in its "May use" cell, and of theirs in turn;
  private folders | Private folder | Included only from |
  exceptions      | File | May also include | Why |      one file's include beyond its folder's rule;
  system headers  | Header | Only in |                   <GL/...>, <SDL.h>, ... outside those folders fail.
A folder's row covers its subfolders unless a subfolder has a row of its own. Folders are written
in backticks with a trailing slash (`engine/core/`), files in backticks (`voxel/Chunk.h`).
Prints file:line and the broken rule for each bad include and exits 1; exits 0 when all hold.
Usage: check-layers.py [ROOT]   (the repository this script is in by default)
"""
import os
import re
import sys

if len(sys.argv) > 1:
    ROOT = os.path.abspath(sys.argv[1])
else:
    ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join("docs", "ARCHITECTURE.md")
SOURCE_EXTENSIONS = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
TICKED = re.compile(r"`([^`]+)`")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_tables(path):
    """Every markdown table of the file: (header cells, [(line number, row cells)])."""
    tables, current = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.lstrip().startswith("|"):
                current = None
                continue
            row = cells(line)
            if current is None:
                current = (row, [])
                tables.append(current)
            elif not all(re.fullmatch(r":?-+:?", c) for c in row):
                current[1].append((number, row))
    return tables


def table_with(tables, *names):
    for header, rows in tables:
        if all(n in header for n in names):
            return [(n, dict(zip(header, row))) for n, row in rows]
    sys.exit(f"check-layers: {TABLE} has no table with the columns {', '.join(names)}")


def folders_in(cell):
    return [t for t in TICKED.findall(cell) if t.endswith("/")]


class Layers:
    def __init__(self, path):
        tables = read_tables(path)
        self.errors = []
        self.uses = {}  # folder -> folders it names in "May use"
        for number, row in table_with(tables, "Folder", "May use"):
            for folder in folders_in(row["Folder"]):
                self.uses[folder] = folders_in(row["May use"])
        for folder, used in self.uses.items():
            for u in used:
                if u not in self.uses:
                    self.errors.append(f"{TABLE}: `{folder}` may use `{u}`, which has no row")
        self.private = {}  # private folder -> folders that may include it
        for number, row in table_with(tables, "Private folder", "Included only from"):
            for folder in folders_in(row["Private folder"]):
                self.private[folder] = folders_in(row["Included only from"])
        self.exceptions = {}  # (file, folder) -> line of the table
        for number, row in table_with(tables, "File", "May also include"):
            for file in TICKED.findall(row["File"]):
                for folder in folders_in(row["May also include"]):
                    self.exceptions[(file, folder)] = number
        self.system = []  # (header prefix, folders where it may appear)
        for number, row in table_with(tables, "Header", "Only in"):
            allowed = folders_in(row["Only in"])
            for prefix in TICKED.findall(row["Header"]):
                self.system.append((prefix, allowed))

    def owner(self, path):
        """The row whose folder is the longest prefix of path, or None."""
        best = None
        for folder in self.uses:
            if path.startswith(folder) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def reachable(self, folder):
        seen, todo = {folder}, [folder]
        while todo:
            for u in self.uses.get(todo.pop(), []):
                if u not in seen:
                    seen.add(u)
                    todo.append(u)
        return seen


def resolve(including, spelled):
    """The repository path an include names, or None for a header from outside the repository."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), spelled))
    if os.path.isfile(os.path.join(ROOT, local)):
        return local
    if os.path.isfile(os.path.join(ROOT, spelled)):
        return os.path.normpath(spelled)
    return None


def under(path, folders):
    return any(path.startswith(f) for f in folders)


def check_file(layers, path, used_exceptions, problems):
    own = layers.owner(path)
    reach = layers.reachable(own)
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, spelled = m.groups()
            where = f"{path}:{number}: #include {quote}{spelled}{'>' if quote == '<' else quote}"
            for prefix, allowed in layers.system:
                if quote == "<" and spelled.startswith(prefix) and not under(path, allowed):
                    problems.append(f"{where}: <{prefix}...> headers belong only in "
                                    + ", ".join(f"`{a}`" for a in allowed))
            target = resolve(path, spelled)
            if target is None:
                continue
            to = layers.owner(target)
            if to is None:
                problems.append(f"{where}: `{target}` belongs to no layer of the table")
                continue
            if to in layers.private and to != own and own not in layers.private[to]:
                problems.append(f"{where}: `{to}` is private; only "
                                + ", ".join(f"`{a}`" for a in layers.private[to]) + " may include it")
                continue
            if to == own or to in reach or to in layers.private:
                continue
            if (path, to) in layers.exceptions:
                used_exceptions.add((path, to))
                continue
            may = ", ".join(f"`{u}`" for u in layers.uses[own]) or "nothing of ours"
            problems.append(f"{where}: `{own}` may not use `{to}` (it may use {may})")


def main():
    layers = Layers(os.path.join(ROOT, TABLE))
    problems = list(layers.errors)
    used_exceptions = set()
    scanned = 0
    tops = sorted({f.split("/")[0] for f in layers.uses})
    for top in tops:
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    path = os.path.relpath(os.path.join(dirpath, name), ROOT)
                    if layers.owner(path) is not None:
                        check_file(layers, path, used_exceptions, problems)
                        scanned += 1
    for (file, folder), number in sorted(layers.exceptions.items()):
        if (file, folder) not in used_exceptions:
            problems.append(f"{TABLE}:{number}: the exception for `{file}` including `{folder}` "
                            "no longer matches any include: remove the row")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layer table in {TABLE}")
        return 1
    print(f"check-layers: {scanned} files follow the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
