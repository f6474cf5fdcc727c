#!/usr/bin/env bash
# Fails when two of the libraries the program links define the same global
# symbol: with static libraries the link order would decide which one the
# program runs (a stand-in could silently replace engine code). Only strong
# definitions count: weak ones (inline functions, templates, vtables of
# inline classes) are merged by the linker and are no conflict.
#
# Usage: scripts/check_symbols.sh [build folder]   (default build/test)
# The build folder must hold a built program (bin/tumbo); the libraries are
# taken from the program's link command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/test"}
build=$(cd "$build" && pwd)
program=bin/tumbo

# libcurl, SDL2, libcrypto, libvorbisfile and libtiff, and the libraries they
# need, load with their first use (a request; a window or the speakers; a
# content check; an Ogg Vorbis sound; a TIFF image), not at the program's
# start, where they would slow the start and every symbol lookup the graphics
# driver makes as it loads.
for lazy in libcurl libSDL2 libcrypto libvorbis libogg libtiff; do
  if readelf -d "$build/$program" | grep -q "NEEDED.*$lazy"; then
    echo "check_symbols: $program links $lazy; open it through Platform/Libraries instead" >&2
    exit 1
  fi
done

link=$(ninja -C "$build" -t commands "$program" | tail -n 1)
if [[ "$link" != *" -o $program "* ]]; then
  echo "check_symbols: no link command for $program in $build" >&2
  exit 1
fi
exec python3 - "$build" "$link" <<'PY'
import collections
import os
import shlex
import subprocess
import sys

build, link = sys.argv[1], sys.argv[2]
words = shlex.split(link)
# Libraries of the build tree, and the program's own object files as one unit.
units = collections.OrderedDict()
for word in words:
    path = word if os.path.isabs(word) else os.path.join(build, word)
    if word.endswith(".a") and os.path.realpath(path).startswith(build + "/"):
        units[os.path.basename(word)] = [path]
    elif word.endswith(".o") and os.path.isfile(path):
        units.setdefault("program objects", []).append(path)
if not units:
    print("check_symbols: the link command names no library of the build", file=sys.stderr)
    sys.exit(1)

STRONG = set("TDBRG")  # text, data, bss, read-only, small data: global and strong
defined = collections.defaultdict(set)
for unit, paths in units.items():
    out = subprocess.run(["nm", "--defined-only", "-g", "-C", *paths], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) != 3 or len(parts[1]) != 1:
            continue
        kind, name = parts[1], parts[2]
        if kind not in STRONG:
            continue
        # Instrumentation of the sanitizers, one per translation unit.
        if name.startswith(("__odr_asan_gen_", "__asan_", "__ubsan_", "__sancov_")):
            continue
        defined[name].add(unit)

clashes = sorted((name, sorted(owners)) for name, owners in defined.items() if len(owners) > 1)
if clashes:
    print("Symbols defined by more than one library the program links:", file=sys.stderr)
    for name, owners in clashes:
        print("  %s: %s" % (name, ", ".join(owners)), file=sys.stderr)
    sys.exit(1)
print("Symbols: %d libraries, no symbol defined twice" % len(units))
PY
