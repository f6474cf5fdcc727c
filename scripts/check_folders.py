#!/usr/bin/env python3
"""Fails when two top-level folders of the game (Source/<Folder>) include each
other, so that a folder's place among the others shows its level: a reader
who sees Source/A include Source/B knows B sits lower and never the other way.

Every include of the game's code outside test code (tests/, testing/, fuzz/,
bench/ folders) is resolved to the file it names as the include check does:
beside the including file first, then anywhere in the tree by its path's
tail, from the lowest library of cmake/TavLevels.cmake when several match.
The includes are counted per direction between top-level folders; a pair
with both directions counted fails, with its counts and an include of each
direction.

A pair listed in scripts/folders_pending.txt (two folders, a tab between; no
such file, no pair let through) is let through until its folders are
settled; the check fails on an entry whose folders no longer include each
other, so the list only shrinks.
Usage: check_folders.py [ROOT]"""
import os
import re
import sys

GAME_TOP = "Source"
TEST_DIRS = {"tests", "testing", "fuzz", "bench"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cpp", ".cc", ".inl")
SKIP_TOP = {"build", ".git", ".ci", "content", "scripts", "cmake"}
PENDING = os.path.join("scripts", "folders_pending.txt")

include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def level_folders(root):
    """(level, folder) of the level table, deepest folder first."""
    text = open(os.path.join(root, "cmake", "TavLevels.cmake")).read()
    body = re.search(r"set\(TAV_LEVEL_TABLE(.*?)\n\)", text, re.S).group(1)
    rows = []
    for row in re.findall(r'"([^"]+)"', body):
        fields = row.split()
        if len(fields) == 3:
            rows.append((float(fields[1]), fields[2].rstrip("/")))
    return sorted(rows, key=lambda row: -len(row[1]))


def level_of(folders, path):
    for level, folder in folders:
        if path == folder or path.startswith(folder + "/"):
            return level
    return 1e9


def source_files(root):
    files = []
    for top in sorted(os.listdir(root)):
        base = os.path.join(root, top)
        if top in SKIP_TOP or top.startswith(".") or not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and d != "build")
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    files.append(os.path.relpath(os.path.join(dirpath, name), root))
    return files


def is_test_code(path):
    return any(part in TEST_DIRS for part in path.split("/")[:-1])


def top_folder(path):
    """Source/<Folder> of a game file, or None."""
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == GAME_TOP:
        return "/".join(parts[:2])
    return None


def read_pending(root):
    """{(folder, folder) sorted: line number} of the pending list."""
    pending = {}
    path = os.path.join(root, PENDING)
    if not os.path.isfile(path):
        return pending
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = [field.strip().rstrip("/") for field in line.split("\t")]
        if len(fields) != 2 or not all(fields) or fields[0] == fields[1]:
            print("%s:%d: want two folders with a tab between" % (PENDING, number), file=sys.stderr)
            sys.exit(1)
        pending[tuple(sorted(fields))] = number
    return pending


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = level_folders(root)
    pending = read_pending(root)
    files = source_files(root)
    by_tail = {}
    for path in files:
        parts = path.split("/")
        for i in range(len(parts)):
            by_tail.setdefault("/".join(parts[i:]), []).append(path)

    # (from folder, to folder) -> [count, first includer, first included].
    edges = {}
    for path in files:
        mine = top_folder(path)
        if mine is None or is_test_code(path):
            continue
        source = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        for included in include_re.findall(source):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
            if os.path.isfile(os.path.join(root, beside)) and beside in by_tail.get(os.path.basename(beside), []):
                candidates = [beside]
            else:
                candidates = by_tail.get(os.path.normpath(included), [])
            if not candidates:
                continue
            target = min(candidates, key=lambda c: (level_of(folders, c), c))
            theirs = top_folder(target)
            if theirs is None or theirs == mine:
                continue
            edge = edges.setdefault((mine, theirs), [0, path, target])
            edge[0] += 1

    problems = []
    pairs = []
    for (a, b), (count, path, target) in sorted(edges.items()):
        if a < b and (b, a) in edges:
            back = edges[(b, a)]
            pairs.append((a, b))
            line = "%s <-> %s: %d includes one way (%s -> %s), %d the other (%s -> %s)" % (
                a, b, count, path, target, back[0], back[1], back[2])
            if (a, b) in pending:
                print("  listed: " + line)
            else:
                problems.append(line + ": move the libraries so that each folder holds one band of levels")
    for pair, number in sorted(pending.items(), key=lambda item: item[1]):
        if pair not in pairs:
            problems.append("%s:%d: %s and %s no longer include each other: delete the entry"
                            % (PENDING, number, pair[0], pair[1]))
    if problems:
        print("Folders that include each other:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    if pairs:
        print("Folders: no two include each other but the %d pairs listed in %s" % (len(pairs), PENDING))
    else:
        print("Folders: no two top-level folders of the game include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
