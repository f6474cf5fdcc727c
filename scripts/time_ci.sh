#!/usr/bin/env bash
# Times the README's test command as a new machine meets it: a fresh clone of
# this checkout's HEAD (uncommitted changes are not in it), pinned to two
# cores, with the compiler cache off. Prints the build and test minutes.
#   scripts/time_ci.sh [--cores LIST] [--keep]
# --cores: the processors to pin to (taskset list, default 0,1);
# --keep: keep the clone and its log (kept anyway when the run fails).
# Takes most of an hour on two cores; run it on an otherwise idle machine, as
# other work on the same cores lengthens every figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
keep=0
while (($#)); do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: scripts/time_ci.sh [--cores LIST] [--keep]" >&2; exit 2 ;;
  esac
done
command -v taskset >/dev/null || { echo "time_ci.sh: taskset (util-linux) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tav-time-ci.XXXXXX")
commit=$(git -C "$root" rev-parse HEAD)
git clone -q --no-hardlinks "$root" "$work/repo"
git -C "$work/repo" checkout -q --detach "$commit"
# Packages first, outside the timing (test.sh finds them installed).
bash "$work/repo/scripts/deps.sh"

echo "time_ci.sh: $commit on cores $cores, no compiler cache; log in $work/test.log"
start=$(date +%s)
status=0
(cd "$work/repo" && CCACHE_DISABLE=1 taskset -c "$cores" bash scripts/test.sh) >"$work/test.log" 2>&1 || status=$?
end=$(date +%s)

tail -n 30 "$work/test.log" | grep -E "tests passed|tests failed|Total Test time" || true
summary=$(grep '^test.sh: build' "$work/test.log" || true)
if [ -n "$summary" ]; then
  echo "${summary#test.sh: }"
else
  echo "time_ci.sh: test.sh stopped before the tests (status $status); end of its log:" >&2
  tail -n 40 "$work/test.log" >&2
fi
awk -v s=$((end - start)) 'BEGIN { printf "total %.1f min\n", s / 60 }'
if ((keep || status)); then
  echo "kept: $work"
else
  rm -rf "$work"
fi
exit $status
