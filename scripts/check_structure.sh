#!/usr/bin/env bash
# Checks every #include of the repository's sources against the library
# levels of cmake/TavLevels.cmake. It fails on an include that goes
#   - upward: into a library of an equal or higher level,
#   - into another library's internal/ folder,
#   - into another library's tests/ folder.
# It also fails on two game or engine headers with one file name, on a file
# outside test code that includes the tests' call log, on a stand-in file
# outside test code and on a library or program target linking a stand-in
# target.
# Each folder has the level of the deepest table entry above it. Code in
# tests/, bench/, fuzz/ and testing/ folders, and the top-level bench/, only
# consumes: it may include any library's public headers, but not another
# library's internal/ or tests/ files. An include is resolved like the
# compiler does: beside the including file first, then anywhere in the tree by
# its path's tail; an include that matches files of several libraries is taken
# from the lowest of them. Includes that match no file (system and generated
# headers) are not checked.
# It prints the folder -> library -> level map it checks against.
# Then scripts/check_folders.py checks that no two top-level folders of the
# game include each other, scripts/check_middleware.py that only the glue
# includes the middleware's headers, scripts/check_seams.py that the program fills every
# seam its libraries declare, scripts/check_fuzz.py that the test build replays
# every fuzz target, and scripts/check_game_tests.py that the whole-game
# tests start where a player can be (see there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
python3 - "$root" <<'PY' || status=$?
import os
import re
import sys

root = sys.argv[1]

# The table: target, level, folder.
table = []
text = open(os.path.join(root, "cmake/TavLevels.cmake")).read()
body = re.search(r"set\(TAV_LEVEL_TABLE(.*?)\n\)", text, re.S).group(1)
for row in re.findall(r'"([^"]+)"', body):
    fields = row.split()
    if len(fields) == 3:
        table.append((fields[0], float(fields[1]), fields[2].rstrip("/")))
folders = sorted(table, key=lambda entry: -len(entry[2]))

CONSUMER_DIRS = {"tests", "bench", "fuzz", "testing"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cpp", ".cc", ".inl")
SKIP_TOP = {"build", ".git", ".ci", "content", "scripts", "cmake"}


def owner(path):
    """(target, level, folder) of a repository path, or None."""
    for target, level, folder in folders:
        if path == folder or path.startswith(folder + "/"):
            return target, level, folder
    return None


def role(path, own):
    """'consumer', 'internal', 'tests' or 'public' for a file of a library."""
    rest = path[len(own[2]) + 1:] if own else path
    parts = rest.split("/")[:-1]
    if own is None and path.split("/")[0] == "bench":
        return "consumer"
    if "tests" in parts:
        return "tests"
    if any(p in CONSUMER_DIRS for p in parts):
        return "consumer"
    if "internal" in parts:
        return "internal"
    return "public"


files = []
for top in sorted(os.listdir(root)):
    if top in SKIP_TOP or top.startswith("."):
        continue
    base = os.path.join(root, top)
    if os.path.isfile(base):
        continue
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and d != "build"]
        for name in filenames:
            if name.endswith(SOURCE_EXT):
                files.append(os.path.relpath(os.path.join(dirpath, name), root))

# Tail index: every path suffix (by whole components) to the files ending so.
by_tail = {}
for path in files:
    parts = path.split("/")
    for i in range(len(parts)):
        by_tail.setdefault("/".join(parts[i:]), []).append(path)

include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
problems = []
for path in files:
    own = owner(path)
    if own is None and path.split("/")[0] != "bench":
        continue
    my_role = role(path, own)
    try:
        source = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
    except OSError:
        continue
    for included in include_re.findall(source):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
        if beside in by_tail.get(os.path.basename(beside), []) and os.path.isfile(os.path.join(root, beside)):
            candidates = [beside]
        else:
            candidates = by_tail.get(os.path.normpath(included), [])
        if not candidates:
            continue
        # Several libraries' files: the lowest (the least strict reading).
        candidates = sorted(candidates, key=lambda c: (owner(c) or ("", 1e9, ""))[1])
        target = candidates[0]
        their = owner(target)
        if their is None or (own is not None and their[0] == own[0]):
            continue
        their_role = role(target, their)
        what = None
        if their_role == "internal":
            what = "reaches into %s's internal/ folder" % their[0]
        elif their_role == "tests":
            what = "reaches into %s's tests/ folder" % their[0]
        elif my_role == "consumer" or my_role == "tests":
            continue
        elif their_role == "consumer":
            what = "includes %s test code" % their[0]
        elif their[1] >= own[1]:
            what = "goes upward: %s (level %g) includes from %s (level %g)" % (own[0], own[1], their[0], their[1])
        if what is None:
            continue
        problems.append("%s -> %s: %s" % (path, target, what))

# No two headers of the game or the engine share a file name: which one an
# include gets would depend on the include path's order. (Middleware and
# platform headers sit under prefixed folders; test folders are their own.)
named = {}
for path in files:
    parts = path.split("/")
    if not path.endswith(".h") or not (parts[0] in ("Source", "App") or parts[0].startswith("TAV_")):
        continue
    if any(p in ("tests", "testing", "fuzz", "bench") for p in parts[:-1]):
        continue
    named.setdefault(parts[-1], []).append(path)
for name, paths in sorted(named.items()):
    if len(paths) > 1:
        problems.append("%s: one header name for %s" % (name, ", ".join(sorted(paths))))

# Only test code includes the tests' call log and answers.
record_re = re.compile(r'^\s*#\s*include\s+"(?:[^"]*/)?(StandInRecord|StandInLog)\.h"', re.M)
TEST_DIRS = ("tests", "testing", "fuzz", "bench")
for path in files:
    parts = path.split("/")
    if parts[0] == "bench" or any(p in TEST_DIRS for p in parts[:-1]):
        continue
    try:
        source = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
    except OSError:
        continue
    if record_re.search(source):
        problems.append("%s: includes the tests' call log, which only tests may" % path)

# No stand-in is built into the program: every file of a stand-in folder or
# named after a stand-in is test code, and no library or program target links
# a stand-in target (only tests, in TEST_DEPS, may link the stand-ins' testing
# target).
for path in files:
    parts = path.split("/")
    if any(p in TEST_DIRS for p in parts[:-1]):
        continue
    if any(re.match(r"(Test)?(Fakes?|StandIns?|Stubs?)$", p) for p in parts[:-1]) or parts[-1].lower().startswith("standin"):
        problems.append("%s: a stand-in outside test code" % path)
link_re = re.compile(r'\b(tav_library|target_link_libraries)\s*\(([^)]*)\)', re.S)
for dirpath, dirnames, filenames in os.walk(root):
    dirnames[:] = [d for d in dirnames if not d.startswith(".") and d != "build"]
    rel = os.path.relpath(dirpath, root)
    rel_parts = [] if rel == "." else rel.split("/")
    if rel_parts and rel_parts[0] in ("bench",) or any(p in TEST_DIRS for p in rel_parts):
        continue
    if "CMakeLists.txt" not in filenames:
        continue
    cmake = os.path.join(dirpath, "CMakeLists.txt")
    text = re.sub(r"#[^\n]*", "", open(cmake, encoding="utf-8", errors="replace").read())
    for kind, args in link_re.findall(text):
        words = args.split()
        if not words:
            continue
        if kind == "tav_library":
            name = words[1] if len(words) > 1 and words[0] == "NAME" else "?"
            if "TEST_DEPS" in words:
                words = words[:words.index("TEST_DEPS")]
        else:
            name = words[0]
        if name.endswith("Testing") or re.search(r"Tests?$", name):
            continue
        for word in words[1:]:
            if re.search(r"stand[-_]?ins?", word, re.I):
                problems.append("%s: %s links the stand-in target %s" % (os.path.relpath(cmake, root), name, word))

if problems:
    print("Include structure (cmake/TavLevels.cmake):", file=sys.stderr)
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1)
print("Include structure: %d files checked" % len(files))

# The map the check reads: each folder's library and level, lowest first (a
# game library's design level G is its level less 300, in whole tens).
print("Levels (folder -> library -> level):")
width = max(len(folder) for _, _, folder in table) + 1
for target, level, folder in sorted(table, key=lambda entry: (entry[1], entry[2])):
    design = "  G%d" % ((level - 300) // 10) if 300 <= level < 400 and folder.startswith("Source/") else ""
    print("  %-*s  %-24s %g%s" % (width, folder + "/", target, level, design))
PY
python3 "$root/scripts/check_folders.py" "$root" || status=$?
python3 "$root/scripts/check_middleware.py" "$root" || status=$?
python3 "$root/scripts/check_seams.py" || status=$?
python3 "$root/scripts/check_fuzz.py" "$root" || status=$?
python3 "$root/scripts/check_game_tests.py" "$root" || status=$?
exit $status
