#!/bin/sh
# Plays App/tests/scripts/first_run.txt into the program's window with real
# mouse events: an X server of its own (Xvfb), the program windowed at the
# script's screen (320 x 240 at one pixel a point, seed 1), xdotool pressing,
# moving and releasing the mouse at each line's time (its frame / 60 s after
# the main game began, which the program's first save of the walk-through
# marks). At the end it reads the saved profile: the walk-through's step
# after the script's poke, throw and stroke (the term's award), or finished.
#
# Usage: scripts/window_first_run.sh [TUMBO] [DISPLAY_NUMBER]
#   TUMBO defaults to build/release/bin/tumbo, DISPLAY_NUMBER to 73.
# Exit status 0 when the saved profile is at that step or past the
# walk-through; 1 otherwise; 2 when something needed is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tumbo=${1:-$root/build/release/bin/tumbo}
display=:${2:-73}
script=$root/App/tests/scripts/first_run.txt
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "window_first_run: $tool is missing (scripts/deps.sh)" >&2; exit 2; }
done
[ -x "$tumbo" ] || { echo "window_first_run: no program at $tumbo" >&2; exit 2; }
work=$(mktemp -d)
xvfb=
program=
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display"
unset WAYLAND_DISPLAY
"$tumbo" --windowed --size 320x240 --scale 1 --seed 1 --data-dir "$work/data" --screenshot "${WINDOW_FIRST_RUN_SHOT:-$work/shot.png}" \
    > "$work/out.txt" 2>&1 &
program=$!
profile=$work/data/data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile
python3 - "$script" "$profile" "$program" <<'PY'
import os, subprocess, sys, time

script, profile, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])

def alive():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False

def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

events = []
for number, line in enumerate(open(script), 1):
    words = line.split("#", 1)[0].split()
    if not words:
        continue
    if words[1] == "key":
        events.append((int(words[0]), "key", words[2]))
    else:
        events.append((int(words[0]), words[4], (int(float(words[2])), int(float(words[3])))))

found = subprocess.run(["timeout", "120", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tumbo$"],
                       capture_output=True, text=True).stdout.split()
if not found:
    sys.exit("window_first_run: the program's window did not show")
window = found[-1]
# The walk-through's first step saves the profile as the main game begins.
deadline = time.monotonic() + 300
while not os.path.exists(profile):
    if time.monotonic() > deadline or not alive():
        sys.exit("window_first_run: the main game did not begin")
    time.sleep(0.01)
start = time.monotonic()
for frame, kind, what in events:
    delay = start + frame / 60.0 - time.monotonic()
    if delay > 0:
        time.sleep(delay)
    if kind == "key":
        xdo("key", "--window", window, what)
        continue
    x, y = what
    xdo("mousemove", "--window", window, str(x), str(y))
    if kind == "down":
        xdo("mousedown", "1")
    elif kind == "up":
        xdo("mouseup", "1")
# A moment for the last touch's effects and the save that follows them.
time.sleep(3)
PY
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=
[ -f "$profile" ] || { echo "window_first_run: no profile was saved" >&2; exit 1; }
record=$(grep -o '"tutorial":{[^}]*}[^]]*]' "$profile" || true)
echo "window_first_run: the saved walk-through record: $record"
# The step after the poke, the throw and the stroke: the term's award.
case $record in
*'"state":"TumboWaitingForAward"'* | *'"complete":["OnBoarding1"]'*) echo "window_first_run: the script's tasks are done" ;;
*)
    echo "window_first_run: the script's tasks are not all done; the program said:" >&2
    tail -n 20 "$work/out.txt" >&2
    exit 1
    ;;
esac
