#!/usr/bin/env python3
"""Checks that every fuzz target is replayed by the test build.

The test build turns each tav_fuzz_target (cmake/TavFuzz.cmake) into a CTest
entry, fuzz_replay.<name>, that runs the target over its seed writer's inputs
and their truncations and mutations: that is how CI keeps every target
building and its reader meeting hostile bytes without a fuzzing build of its
own. A fuzz target made any other way, or declared without seeds, would have
no such entry (or one that replays nothing). This fails on
  - a source defining LLVMFuzzerTestOneInput that no tav_fuzz_target of its
    folder or a folder above names in SOURCES,
  - a tav_fuzz_target without SEED_SOURCES,
  - -fsanitize=fuzzer anywhere but cmake/TavFuzz.cmake.
Usage: check_fuzz.py [ROOT]"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SKIP_TOP = {"build", ".git"}
SOURCE_EXT = (".c", ".cc", ".cpp")
entry_re = re.compile(r"\bLLVMFuzzerTestOneInput\s*\(")
call_re = re.compile(r"\btav_fuzz_target\s*\(")
# The fuzzer's own runtime (not the instrumentation alone, fuzzer-no-link).
fuzzer_re = re.compile(r"-fsanitize=(?:[\w-]+,)*fuzzer(?![\w-])")


def calls(text):
    """The argument text of each tav_fuzz_target call."""
    for match in call_re.finditer(text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[match.end():i - 1]


def section(args, keyword):
    """The words after KEYWORD up to the next upper-case keyword."""
    words = re.sub(r"#[^\n]*", " ", args).split()
    out, inside = [], False
    for word in words:
        if re.fullmatch(r"[A-Z_]+", word):
            inside = word == keyword
            continue
        if inside:
            out.append(word)
    return out


problems = []
named = {}  # folder -> file names its CMakeLists' targets list
sources = []
for folder, dirs, files in os.walk(root):
    rel = os.path.relpath(folder, root)
    if rel == ".":
        dirs[:] = [d for d in dirs if d not in SKIP_TOP]
    dirs.sort()
    for name in sorted(files):
        path = os.path.join(folder, name)
        rel_path = os.path.relpath(path, root)
        if name == "CMakeLists.txt" or name.endswith(".cmake"):
            text = open(path, encoding="utf-8", errors="replace").read()
            if fuzzer_re.search(text) and rel_path != os.path.join("cmake", "TavFuzz.cmake"):
                problems.append("%s: -fsanitize=fuzzer outside cmake/TavFuzz.cmake (use tav_fuzz_target)" % rel_path)
            if name != "CMakeLists.txt":
                continue
            for args in calls(text):
                target = (section(args, "NAME") or ["?"])[0]
                if not section(args, "SEED_SOURCES"):
                    problems.append("%s: fuzz target %s has no SEED_SOURCES, so its replay test meets no input"
                                    % (rel_path, target))
            if call_re.search(text):
                # Sources may reach the call through a function or a loop of
                # this file: a name the file mentions counts.
                named.setdefault(folder, set()).update(re.findall(r"[\w.+-]+\.(?:cpp|cc|c)\b", text))
        elif name.endswith(SOURCE_EXT):
            text = open(path, encoding="utf-8", errors="replace").read()
            if entry_re.search(text) and "TavFuzzInput_" not in text:
                sources.append(path)

for path in sources:
    folder = os.path.dirname(path)
    listed = False
    while True:
        if os.path.basename(path) in named.get(folder, set()):
            listed = True
            break
        if folder == root:
            break
        folder = os.path.dirname(folder)
    if not listed:
        problems.append("%s: defines a fuzz entry point that no tav_fuzz_target names, so no test replays it"
                        % os.path.relpath(path, root))

if problems:
    print("Fuzz targets (cmake/TavFuzz.cmake):", file=sys.stderr)
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1)
print("Fuzz targets: %d entry points, each replayed by a test" % len(sources))
