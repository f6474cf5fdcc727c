#!/usr/bin/env bash
# Times the program's start: from exec to its first frame drawn, headless,
# with a warm data folder (one run before fills its caches), against a minimal
# EGL program (tools/first_frame/MinimalEglFrame.cpp) that only makes a
# context, clears a framebuffer of the same size and waits for it. Prints the medians of N runs
# of each and their difference.
#   scripts/first_frame.sh [BUILD_DIR] [RUNS]
# BUILD_DIR defaults to build/release, the optimised build scripts/run.sh
# makes (targets tumbo and MinimalEglFrame built; a sanitizer build works too,
# but its start is mostly the sanitizers' own); RUNS to 20. The figures are
# wall-clock times: run it on an otherwise idle machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-20}
for f in "$build/bin/tumbo" "$build/bin/MinimalEglFrame"; do
  [ -x "$f" ] || { echo "first_frame.sh: $f is not built" >&2; exit 2; }
done
data=$(mktemp -d "${TMPDIR:-/tmp}/tav-first-frame.XXXXXX")
trap 'rm -rf "$data"' EXIT
program=("$build/bin/tumbo" --headless --frames 1 --data-dir "$data" --bundle "$build/bundle" --print-first-frame)
# The warm-up run fills the data folder (shader caches, defaults).
"${program[@]}" >/dev/null
python3 - "$runs" "$build/bin/MinimalEglFrame" -- "${program[@]}" <<'PY'
import statistics
import subprocess
import sys
import time

runs = int(sys.argv[1])
split = sys.argv.index("--")
minimal = sys.argv[2:split]
program = sys.argv[split + 1:]


def first_frame(command):
    """Milliseconds from exec to the first frame, and of processor time the
    main thread used until then (which other work on the machine barely
    changes)."""
    start = time.monotonic_ns()
    out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("First frame: "):
            fields = line.split()
            return (int(fields[2]) - start) / 1e6, int(fields[3]) / 1e6
    sys.exit(f"first_frame.sh: {command[0]} printed no first frame")


times = {"minimal": [], "program": []}
for _ in range(runs):  # interleaved, so that both meet the same load
    times["minimal"].append(first_frame(minimal))
    times["program"].append(first_frame(program))
wall = {k: statistics.median(t[0] for t in v) for k, v in times.items()}
cpu = {k: statistics.median(t[1] for t in v) for k, v in times.items()}
print(f"first frame after exec (medians of {runs}): minimal EGL {wall['minimal']:.1f} ms, "
      f"program {wall['program']:.1f} ms, difference {wall['program'] - wall['minimal']:.1f} ms")
print(f"main thread's processor time until then: minimal EGL {cpu['minimal']:.1f} ms, "
      f"program {cpu['program']:.1f} ms, difference {cpu['program'] - cpu['minimal']:.1f} ms")
PY
