#!/usr/bin/env bash
# Builds the optimised program and runs it. Arguments go to the program
# (for example: --headless --frames 120 --screenshot out.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tumbo
exec "$build/bin/tumbo" "$@"
