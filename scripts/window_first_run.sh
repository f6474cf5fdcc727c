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
import ctypes, os, re, statistics, subprocess, sys, time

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
# slow frames (docs/running.md). Every save of the profile carries the
# seconds of game played (a game frame is two refreshes), and its file's
# time says when it was written: together they give when the main game's
# frame 0 was, in this process's clock. Saves come at each step of the
# walk-through and every ten seconds of play. A save made while the program
# was catching up on slow frames (the first ones after the loading) puts
# frame 0 later than it was, one made in a step that restarts the game's
# frame timing two refreshes earlier: the earliest of the last five that is
# not two refreshes before their median is taken; a run that fell behind for
# good (a stall of more than two seconds) moves it a few saves later.
def frame_zero_of(estimates):
    recent = estimates[-5:]
    if len(recent) < 3:
        return min(recent)
    middle = statistics.median(recent)
    return min(e for e in recent if e >= middle - 1.5 / RATE)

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
                # The n-th game frame runs at main-game frame 2n - 1 (after
                # some steps 2n - 3).
                estimates.append(written - (2 * game_frames - 1) / RATE)
                print("window_first_run: a save after %d game frames puts frame 0 at %.3f s"
                      % (game_frames, estimates[-1] - began), flush=True)
    return estimates and frame_zero_of(estimates)

def wait_until_frame(frame):
    """Returns once the game is half a refresh before `frame`, so that what is
    sent next reaches the program by that refresh."""
    while True:
        zero = frame_zero()
        if not alive():
            sys.exit("window_first_run: the program ended before frame %d" % frame)
        if zero:
            late = time.monotonic() - (zero + (frame - 0.5) / RATE)
            if late >= 0:
                return late
            time.sleep(min(-late, 0.002))
        else:
            time.sleep(0.002)

# The documented headless run makes 15,000 refreshes, 97 of them the seeded
# loading's: Escape ends the window's run after the same last frame, as a
# player ends it.
END_FRAME = 15000 - 97 + 1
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
