#!/bin/sh
# Plays App/tests/scripts/first_run.txt into the program's window with real
# mouse events: an X server of its own (Xvfb), the program windowed at the
# script's screen (320 x 240 at one pixel a point, seed 1), xdotool pressing,
# moving and releasing the mouse at each line's time, matched to the game's
# own pace (see below). At the end it reads the saved profile: the
# walk-through finished, as the headless run of the script ends.
#
# Usage: scripts/window_first_run.sh [TUMBO] [DISPLAY_NUMBER]
#   TUMBO defaults to build/release/bin/tumbo, DISPLAY_NUMBER to 73.
# Exit status 0 when the saved profile lists the walk-through complete; 1
# otherwise; 2 when something needed is missing.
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
import os, re, subprocess, sys, time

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

def saved_step():
    try:
        text = open(profile, encoding="utf-8", errors="replace").read()
    except OSError:
        return ""
    match = re.search(r'"active":\{"id":"OnBoarding1","state":"([A-Za-z0-9]*)"', text)
    return match.group(1) if match else "(finished)"

def wait_for(step, seconds):
    deadline = time.monotonic() + seconds
    while saved_step() != step:
        if time.monotonic() > deadline or not alive():
            sys.exit("window_first_run: the walk-through did not reach %s (it saved %s)" % (step, saved_step() or "nothing"))
        time.sleep(0.01)
    return time.monotonic()

def strokes(events):
    """The script's events grouped as the finger plays them: each run from a
    press to its release (the mouse has one button, so one finger at a
    time), and each key alone."""
    group = []
    for event in events:
        if event[1] == "key":
            yield [event]
            continue
        group.append(event)
        if event[1] == "up":
            yield group
            group = []
    if group:
        yield group

def play(stroke, pace):
    """One stroke through one xdotool: its own sleeps keep the gaps between
    a stroke's events (a flick's last moves are a refresh or two apart), where
    a process started for each event would stretch them by its start-up."""
    if stroke[0][1] == "key":
        xdo("key", "--window", window, stroke[0][2])
        return
    args = []
    for i, (frame, kind, (x, y)) in enumerate(stroke):
        if i:
            args += ["sleep", "%.4f" % ((frame - stroke[i - 1][0]) / pace)]
        args += ["mousemove", "--window", window, str(x), str(y)]
        if kind == "down":
            args += ["mousedown", "1"]
        elif kind == "up":
            args += ["mouseup", "1"]
    xdo(*args)

# A window's refreshes come as fast as the machine draws them, not 60 a
# second, so the script's frames are matched to the game's own pace: the
# pop-ups' OKs are pressed while each pop-up shows (each step saves the
# profile), and the rest of the script is played at the pace measured over
# the quiet wait before the quests, which lasts 602 refreshes (frames 328 to
# 930 of the headless run).
QUESTS_FRAME = 930
WAIT_REFRESHES = 602
wait_for("Intro", 300)
for stroke in strokes([e for e in events if e[0] < QUESTS_FRAME]):
    play(stroke, 60.0)
    time.sleep(1.0)
waiting = wait_for("Waiting", 120)
quests = wait_for("TumboStartExecutingQuests", 300)
pace = WAIT_REFRESHES / max(quests - waiting, 0.001)
print("window_first_run: the game draws %.1f refreshes a second" % pace, flush=True)
for stroke in strokes([e for e in events if e[0] >= QUESTS_FRAME]):
    delay = quests + (stroke[0][0] - QUESTS_FRAME) / pace - time.monotonic()
    if delay > 0:
        time.sleep(delay)
    play(stroke, pace)
# A moment for the last touch's effects and the save that follows them;
# then Escape ends the program as a player does (its shutdown saves).
time.sleep(180.0 / pace)
xdo("key", "--window", window, "Escape")
PY
# A program that does not end by itself within a minute is stopped.
i=0
while kill -0 "$program" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=
[ -f "$profile" ] || { echo "window_first_run: no profile was saved" >&2; exit 1; }
record=$(grep -o '"tutorial":{[^}]*}[^]]*]' "$profile" || true)
echo "window_first_run: the saved walk-through record: $record"
# The script ends with the second term finished, and with it the
# walk-through.
case $record in
*'"complete":["OnBoarding1"]'*) echo "window_first_run: the walk-through is finished" ;;
*)
    echo "window_first_run: the script's tasks are not all done; the program said:" >&2
    tail -n 20 "$work/out.txt" >&2
    exit 1
    ;;
esac
