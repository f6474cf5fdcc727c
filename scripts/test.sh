#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite. Benchmarks are built (so they keep compiling) but
# not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
# Includes follow the library levels (fast; before the build).
bash "$root/scripts/check_structure.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON -DTAV_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
# No symbol is defined by two of the libraries the program links.
bash "$root/scripts/check_symbols.sh" "$build"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
