#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite. Benchmarks are built (so they keep compiling) but
# not run. Ends with how long the build and the tests took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
# Includes follow the library levels (fast; before the build).
bash "$root/scripts/check_structure.sh"
# The fuzzing build's own configuration (tools/fuzz.sh), configured only (a
# few seconds): a fuzz target that needs what only the test build has stops
# it here. A fuzzing build of every library does not fit CI's time; the test
# build below compiles every fuzz target and replays it over its seeds and
# their mutations (fuzz_replay.*), and the structure check above fails on a
# target without that replay.
if command -v clang++ >/dev/null; then
  fuzz_config=$(mktemp -d)
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_config" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_FUZZ=ON \
    -DTAV_BUILD_TESTS=OFF >/dev/null || { rm -rf "$fuzz_config"; exit 1; }
  rm -rf "$fuzz_config"
fi
build="$root/build/test"
# A full test build takes about 8 GB. On a full disk the linker dies with a
# crash report in the middle of the build (it writes its output through a
# mapping), which reads like a compiler fault: say so up front instead.
mkdir -p "$build"
free_gb=$(df -Pk "$build" | awk 'NR == 2 { print int($4 / 1048576) }')
if [ -n "$free_gb" ] && [ "$free_gb" -lt 10 ]; then
  echo "test.sh: only $free_gb GB free where the build goes ($build); a full test build takes about 8 GB" >&2
fi

# Sets cpu to the processor time of the finished children so far, in
# seconds. `times` is read in this shell (in a pipe or $(...) it would report
# a subshell's): its second line is the children's user and system time.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
children_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { split($0, f, /[ ms]+/); print f[1] * 60 + f[2] + f[3] * 60 + f[4] }' "$times_file")
}

start=$(date +%s)
children_cpu; cpu_start=$cpu
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON -DTAV_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
built=$(date +%s)
children_cpu; cpu_built=$cpu
# No symbol is defined by two of the libraries the program links.
bash "$root/scripts/check_symbols.sh" "$build"
# Two tests per processor: with one per processor, a quarter of the
# processors' time went idle, as a program test waits part of its run (for
# its loading thread, the GL context's hand-over, the disk); a second test
# fills it (six game suites on two processors: 148 s instead of 166 s). At
# most one test per free gigabyte of memory, as a program test under the
# sanitizers takes up to 0.7 GB.
jobs=$((2 * $(nproc)))
memory_jobs=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
if [ -n "$memory_jobs" ] && [ "$memory_jobs" -ge 1 ] && [ "$memory_jobs" -lt "$jobs" ]; then
  jobs=$memory_jobs
fi
status=0
# The timeout only catches a hung test: two at a time on a processor, the
# longest entry (a game case) takes over a minute on a slow two-processor
# machine, and a loaded one may take several times that.
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 1500) || status=$?
done_at=$(date +%s)
awk -v b=$((built - start)) -v c0="$cpu_start" -v c1="$cpu_built" -v t=$((done_at - built)) -v j="$jobs" \
  'BEGIN { printf "test.sh: build %.1f min (%.1f CPU-min), tests %.1f min, %d at a time\n", b / 60, (c1 - c0) / 60, t / 60, j }'
exit $status
