#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for a time.
#   tools/fuzz.sh [--seconds N] [--only NAME] [--jobs N]
# Corpora are kept under build/fuzz/corpus/<target> between runs, seeded from
# each target's seed writer; crashes land in build/fuzz/findings/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
only=""
jobs=1
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: tools/fuzz.sh [--seconds N] [--only NAME] [--jobs N]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/deps.sh"
if ! command -v clang++ >/dev/null; then
  echo "Installing clang"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTAV_FUZZ=ON -DTAV_BUILD_TESTS=OFF >/dev/null
targets=()
while read -r name seeds; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  targets+=("$name")
  [ "$seeds" = 1 ] && targets+=("${name}_seeds")
done < "$build/fuzz-targets.txt"
((${#targets[@]})) || { echo "no fuzz targets"; exit 0; }
cmake --build "$build" --target "${targets[@]}"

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
        "${parallel[@]}" -artifact_prefix="$findings/" -print_final_stats=1 \
        2>"$build/$name.log"); then
    echo "   FAILED: see $build/$name.log and $findings"; status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$name.log" | tail -2 | sed 's/^/   /' || true
done < "$build/fuzz-targets.txt"
exit $status
