#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for a time.
#   tools/fuzz.sh [--seconds N] [--only NAME] [--jobs N] [--unit-seconds N] [--rss-mb N] [--no-build]
# Corpora are kept under build/fuzz/corpus/<target> between runs, seeded from
# each target's seed writer; crashes land in build/fuzz/findings/<target>.
# Every run is limited: one input that takes longer than --unit-seconds
# (default 25) or a process above --rss-mb of memory (default 2560; also the
# largest single allocation) is a finding, so a slow or greedy reader fails
# the run instead of passing it. --no-build runs what an earlier call built
# (for several runs in parallel, one --only each).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
only=""
jobs=1
unit_seconds=25
rss_mb=2560
build_first=1
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --unit-seconds) unit_seconds="$2"; shift 2 ;;
    --rss-mb) rss_mb="$2"; shift 2 ;;
    --no-build) build_first=0; shift ;;
    *) echo "usage: tools/fuzz.sh [--seconds N] [--only NAME] [--jobs N] [--unit-seconds N] [--rss-mb N] [--no-build]" >&2
       exit 2 ;;
  esac
done
build="$root/build/fuzz"
if ((build_first)); then
  bash "$root/scripts/deps.sh"
  if ! command -v clang++ >/dev/null; then
    echo "Installing clang"
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
  fi
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTAV_FUZZ=ON -DTAV_BUILD_TESTS=OFF >/dev/null
fi
targets=()
while read -r name seeds; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  targets+=("$name")
  [ "$seeds" = 1 ] && targets+=("${name}_seeds")
done < "$build/fuzz-targets.txt"
((${#targets[@]})) || { echo "no fuzz targets"; exit 0; }
((build_first)) && cmake --build "$build" --target "${targets[@]}"

status=0
while read -r name seeds; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  corpus="$build/corpus/$name"; findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  [ "$seeds" = 1 ] && "$build/bin/${name}_seeds" "$corpus"
  echo "== $name: ${seconds}s"
  parallel=()
  # libFuzzer's -jobs runs children that log to fuzz-N.log in the current
  # folder: only ask for them when more than one is wanted, from the build.
  ((jobs > 1)) && parallel=(-jobs="$jobs" -workers="$jobs")
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "$build/bin/$name" "$corpus" -max_total_time="$seconds" \
        -timeout="$unit_seconds" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" "${parallel[@]}" \
        -artifact_prefix="$findings/" -print_final_stats=1 \
        2>"$build/$name.log"); then
    echo "   FAILED: see $build/$name.log and $findings"; status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$name.log" | tail -2 | sed 's/^/   /' || true
done < "$build/fuzz-targets.txt"
exit $status
