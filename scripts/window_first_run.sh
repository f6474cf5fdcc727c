#!/bin/sh
# Plays App/tests/scripts/first_run.txt into the program's window with real
# mouse events: an X server of its own (Xvfb), the program windowed at the
# script's screen (320 x 240 at one pixel a point, seed 1), the X server's
# pointer pressed, moved and released (XTEST) at each line's frame, read
# from the game's own saves (see below), and Escape after the frame the
# documented headless run ends on. At the end it reads the saved profile: the
# walk-through finished, as the headless run of the script ends.
#
# Usage: scripts/window_first_run.sh [TUMBO] [DISPLAY_NUMBER]
#   TUMBO defaults to build/release/bin/tumbo, DISPLAY_NUMBER to 73.
#   WINDOW_FIRST_RUN_SHOT=FILE.png keeps the last frame, WINDOW_FIRST_RUN_PROFILE=FILE
#   the saved profile.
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
import ctypes, os, re, subprocess, sys, time

script, profile, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
RATE = 60.0

def alive():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False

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
window = int(found[-1])

# The finger is the X server's own pointer, moved and pressed through the
# XTEST extension in this process: an event reaches the server a few
# microseconds after it is due, where a program started for each event would
# add its start-up, and the window gets the same events a mouse gives.
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("window_first_run: cannot open the display")
left, top, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), 0, 0, ctypes.byref(left),
                          ctypes.byref(top), ctypes.byref(child))

def send(kind, value):
    if kind == "key":
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(value.encode()))
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    else:
        xtst.XTestFakeMotionEvent(display, -1, left.value + value[0], top.value + value[1], 0)
        if kind in ("down", "up"):
            xtst.XTestFakeButtonEvent(display, 1, 1 if kind == "down" else 0, 0)
    x11.XFlush(display)

# Where the game is: a seeded run's clocks follow its refreshes, and a window
# makes its refreshes at 60 a second by the machine's clock, catching up on
# slow frames; the main game's first frame starts that pace afresh, so the
# refreshes the loading held back are not hurried through (docs/running.md).
# Every save of the profile carries the seconds of game played (a game frame
# is two refreshes), and its file's time says when it was written: together
# they give when the main game's frame 0 was, in this process's clock. Saves
# come at each step of the walk-through and every ten seconds of play. A save
# is written after its frame, later when the program is behind, so the
# earliest of the saves in the first ten seconds of play is taken: the
# refreshes keep that pace from then on. The later saves do not move it: the
# timed ones, from ten seconds of play on, count a game frame more than the
# refreshes made (and, as the game time saved is a sum of frame times that
# drifts, later a little more again), so they put frame 0 two refreshes
# early or more, and the others only tell how far behind the program was.
# But a save more than two seconds late shows a stall that started the pace
# again: frame 0 is taken from it from then on.
TIMED_SAVES_FROM = 290
def frame_zero_of(estimates):
    zero = estimates[0][1]
    for game_frames, e in estimates:
        if game_frames < TIMED_SAVES_FROM:
            zero = min(zero, e)
        elif e > zero + 2.0 + 1 / RATE:
            zero = e
    return zero

realtime_offset = time.time() - time.monotonic()
began = time.monotonic()
estimates = []
last_seen = None

def frame_zero():
    global last_seen
    try:
        stamp = os.stat(profile).st_mtime_ns
    except OSError:
        return estimates and frame_zero_of(estimates)
    if stamp != last_seen:
        try:
            text = open(profile, encoding="utf-8", errors="replace").read()
        except OSError:
            text = ""
        match = re.search(r'"total_time_in_game":([0-9.eE+-]+)', text)
        if match:
            last_seen = stamp
            game_frames = round(float(match.group(1)) * RATE / 2)
            written = stamp / 1e9 - realtime_offset
            # The saves before the first game frame are made while the
            # loading still holds its refresh: they tell nothing of the pace.
            if game_frames > 0:
                # The n-th game frame runs at main-game frame 2n - 1 (as
                # its saved game time says it; see above for the drift).
                estimates.append((game_frames, written - (2 * game_frames - 1) / RATE))
                print("window_first_run: a save after %d game frames puts frame 0 at %.3f s"
                      % (game_frames, estimates[-1][1] - began), flush=True)
    return estimates and frame_zero_of(estimates)

# The game takes the touches of two refreshes in each of its frames: an
# event of refresh 2k + 1 (a game frame's) and one of the refresh 2k before
# it are both first seen by the game frame at 2k + 1. So an event is sent when
# the refresh before that game frame is due: a refresh early or late it still
# reaches the same game frame, whereas aimed at its own refresh's due time
# an estimate of frame 0 a few milliseconds late would push it into the next
# game frame.
def send_refresh(frame):
    game_frame = frame if frame % 2 else frame + 1
    return game_frame - 1

def wait_until_frame(frame):
    """Returns once the refresh before the game frame that takes `frame`'s
    events is due, so that what is sent next reaches that game frame."""
    while True:
        zero = frame_zero()
        if not alive():
            sys.exit("window_first_run: the program ended before frame %d" % frame)
        if zero:
            late = time.monotonic() - (zero + send_refresh(frame) / RATE)
            if late >= 0:
                return late
            time.sleep(min(-late, 0.002))
        else:
            time.sleep(0.002)

# The documented headless run makes 15,000 refreshes, 97 of them the seeded
# loading's, and its last game frame is main-game frame 15000 - 97: Escape,
# as a player ends the run, is sent for the game frame after that one, so the
# window's run ends on the same last game frame.
END_FRAME = 15000 - 97 + 2
worst = 0.0
for frame, kind, value in events:
    late = wait_until_frame(frame)
    send(kind, value)
    worst = max(worst, late)
    if kind != "move":
        print("window_first_run: frame %d %s sent %.2f refreshes after its time" % (frame, kind, late * RATE),
              flush=True)
wait_until_frame(END_FRAME)
send("key", "Escape")
print("window_first_run: %d saves seen; the latest event was sent %.2f refreshes after its time"
      % (len(estimates), worst * RATE), flush=True)
PY
# A program that does not end by itself within a minute is stopped.
i=0
while kill -0 "$program" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=
[ -f "$profile" ] || { echo "window_first_run: no profile was saved" >&2; exit 1; }
[ -n "${WINDOW_FIRST_RUN_PROFILE:-}" ] && cp "$profile" "$WINDOW_FIRST_RUN_PROFILE"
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
