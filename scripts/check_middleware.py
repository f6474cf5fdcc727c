#!/usr/bin/env python3
"""Fails when code of the engine, the game or the program includes the
middleware's headers outside the glue. The animation runtime (KR/), the
behaviour runtime (SR/), the physics layer (PhysicsLayer/) and the platform
physics (platform/physics/) are seen only by
  - the engine's animation glue (TavKinetra), and
  - the game's glue: GameAnimation, GamePhysics, GameCharacter, GameWorld;
every other library uses what the glue gives it in the game's own types
(ids, handles, small records), so that changing the middleware touches the
glue only.

A folder belongs to the deepest cmake/TavLevels.cmake entry above it, as in
the include check. Test code (tests/, testing/, fuzz/, bench/ folders) only
consumes and may include anything public. An include listed in
scripts/middleware_pending.txt (file, a tab, the included path) is let
through until it moves behind the glue; the check fails on an entry that no
longer matches an include, so the list only shrinks.
Usage: check_middleware.py [ROOT]"""
import os
import re
import sys

MIDDLEWARE = ("KR/", "SR/", "PhysicsLayer/", "platform/physics/")
GLUE = {"TavKinetra", "GameAnimation", "GamePhysics", "GameCharacter", "GameWorld"}
CHECKED_TOPS = ("Source", "App")
CHECKED_PREFIX = "TAV_"
TEST_DIRS = {"tests", "testing", "fuzz", "bench"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cpp", ".cc", ".inl")
PENDING = os.path.join("scripts", "middleware_pending.txt")

include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def level_folders(root):
    """(target, folder) of the level table, deepest folder first."""
    text = open(os.path.join(root, "cmake", "TavLevels.cmake")).read()
    body = re.search(r"set\(TAV_LEVEL_TABLE(.*?)\n\)", text, re.S).group(1)
    rows = []
    for row in re.findall(r'"([^"]+)"', body):
        fields = row.split()
        if len(fields) == 3:
            rows.append((fields[0], fields[2].rstrip("/")))
    return sorted(rows, key=lambda row: -len(row[1]))


def owner(folders, path):
    for target, folder in folders:
        if path == folder or path.startswith(folder + "/"):
            return target
    return None


def checked_files(root):
    for top in sorted(os.listdir(root)):
        if top not in CHECKED_TOPS and not top.startswith(CHECKED_PREFIX):
            continue
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames
                                 if not d.startswith(".") and d != "build" and d not in TEST_DIRS)
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def read_pending(root):
    """{(file, include): line number} of the pending list."""
    pending = {}
    path = os.path.join(root, PENDING)
    if not os.path.isfile(path):
        return pending
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 2:
            print("%s:%d: want a file, a tab and an included path" % (PENDING, number), file=sys.stderr)
            sys.exit(1)
        pending[(fields[0].strip(), fields[1].strip())] = number
    return pending


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = level_folders(root)
    pending = read_pending(root)
    problems = []
    seen = set()
    count = 0
    for path in checked_files(root):
        target = owner(folders, path)
        if target in GLUE:
            continue
        source = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        for match in include_re.finditer(source):
            included = match.group(1)
            if not included.startswith(MIDDLEWARE):
                continue
            count += 1
            key = (path, included)
            if key in pending:
                seen.add(key)
                continue
            line = source.count("\n", 0, match.start(1)) + 1
            problems.append("%s:%d: %s includes the middleware's %s outside the glue (%s): "
                            "ask the glue for it in the game's own types"
                            % (path, line, target or "?", included, ", ".join(sorted(GLUE))))
    for key, number in sorted(pending.items(), key=lambda item: item[1]):
        if key not in seen:
            problems.append("%s:%d: %s no longer includes %s: delete the entry"
                            % (PENDING, number, key[0], key[1]))
    if problems:
        print("Middleware behind the glue:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    print("Middleware behind the glue: %d includes outside it still listed in %s" % (count, PENDING))
    return 0


if __name__ == "__main__":
    sys.exit(main())
