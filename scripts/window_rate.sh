#!/usr/bin/env bash
# Counts the pictures the program shows a second in a window: the program on
# its own virtual display (Xvfb), a returning player's courtyard
# (App/tests/profiles/WalkedThrough), pinned to the given processors, for
# FRAMES refreshes. Each picture the program puts into its window is one
# damage report of the window system with its own time stamp; the steady part
# (from 5 s after the first picture to the last) gives the pictures a second
# and the gaps between them. The game draws one picture every second
# refresh, 30 a second at the display's 60.
#   scripts/window_rate.sh [--cores LIST] [--frames N] [--program PATH]
# --cores defaults to 0,1,2,3 (taskset list), --frames to 1800, --program to
# build/release/bin/tumbo. The X server runs on the processor after the
# last one listed (pick cores nothing else uses: the figures are wall-clock).
# Needs Xvfb, xdotool and libXdamage (scripts/deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1,2,3
frames=1800
tumbo=$root/build/release/bin/tumbo
while (($#)); do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --program) tumbo="$2"; shift 2 ;;
    *) echo "usage: scripts/window_rate.sh [--cores LIST] [--frames N] [--program PATH]" >&2; exit 2 ;;
  esac
done
[ -x "$tumbo" ] || { echo "window_rate.sh: $tumbo is not built" >&2; exit 2; }
for tool in Xvfb xdotool taskset python3; do
  command -v "$tool" >/dev/null || { echo "window_rate.sh: $tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tav-window-rate.XXXXXX")
program=
. "$root/scripts/virtual_display.sh"
trap window_run_cleanup EXIT
last=$(echo "$cores" | tr ',-' '\n\n' | sort -n | tail -1)
start_virtual_display "" 1280x800x24 $((last + 1))

mkdir -p "$work/data"
cp -r "$root/App/tests/profiles/WalkedThrough/." "$work/data/"
DISPLAY=$display taskset -c "$cores" "$tumbo" --windowed --size 1136x640 --scale 1 --frames "$frames" \
  --data-dir "$work/data" >"$work/program.log" 2>&1 &
program=$!
DISPLAY=$display python3 - "$program" "$root/scripts" <<'PY'
import sys, time

pid = int(sys.argv[1])
sys.path.insert(0, sys.argv[2])
import xdamage

watch = xdamage.DamageWatch(xdamage.find_window("window_rate.sh"), "window_rate.sh")
stamps = []
while xdamage.alive(pid):
    stamps += watch.stamps()
    time.sleep(0.002)
# The reports of one picture carry the same time stamp.
pictures = sorted(set(stamps))
print("pictures", len(pictures))
steady = [p for p in pictures if pictures and p >= pictures[0] + 5000]
if len(steady) < 100:
    sys.exit("window_rate.sh: too few pictures for a rate (a longer --frames?)")
span = (steady[-1] - steady[0]) / 1000.0
gaps = sorted(steady[i + 1] - steady[i] for i in range(len(steady) - 1))
print("steady pictures %d over %.2f s: %.2f a second" % (len(steady), span, (len(steady) - 1) / span))
print("gap ms: median %d, 95th percentile %d, most %d" % (gaps[len(gaps) // 2], gaps[int(len(gaps) * 0.95)], gaps[-1]))
PY
wait "$program"
program=
