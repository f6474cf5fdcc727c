#!/bin/sh
# Plays App/tests/scripts/first_run.txt into the program's window with real
# mouse events: an X server of its own (Xvfb), the program windowed at the
# script's screen (320 x 240 at one pixel a point, seed 1), the X server's
# pointer pressed, moved and released (XTEST) at each line's frame, read
# from the window's pictures and the game's own saves (see below), and
# Escape after the frame the documented headless run ends on. At the end it
# reads the saved profile: the walk-through finished, as the headless run of
# the script ends.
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
program=
. "$root/scripts/virtual_display.sh"
trap window_run_cleanup EXIT
start_virtual_display "$display" 640x480x24
export DISPLAY="$display"
unset WAYLAND_DISPLAY
"$tumbo" --windowed --size 320x240 --scale 1 --seed 1 --data-dir "$work/data" --screenshot "${WINDOW_FIRST_RUN_SHOT:-$work/shot.png}" \
    > "$work/out.txt" 2>&1 &
program=$!
profile=$work/data/data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile
python3 - "$script" "$profile" "$program" "$(dirname "$0")" <<'PY'
import ctypes, os, re, sys, time

script, profile, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
import xdamage

RATE = 60.0

events = []
for number, line in enumerate(open(script), 1):
    words = line.split("#", 1)[0].split()
    if not words:
        continue
    if words[1] == "key":
        events.append((int(words[0]), "key", words[2]))
    else:
        events.append((int(words[0]), words[4], (int(float(words[2])), int(float(words[3])))))

window = xdamage.find_window("window_first_run")

# The finger is the X server's own pointer, moved and pressed through the
# XTEST extension in this process: an event reaches the server a few
# microseconds after it is due, where a program started for each event would
# add its start-up, and the window gets the same events a mouse gives.
x11 = xdamage.x11
xtst = ctypes.CDLL("libXtst.so.6")
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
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

# Where the game is. The window shows a frame for each game frame (a game
# frame is two refreshes), and the X server tells each time the window's
# picture changes (the DAMAGE extension), stamped by its clock: the n-th game
# frame is drawn at main-game refresh 2n - 1, after its due time, as soon as
# the program got to it and drew it. A seeded run's refreshes keep a pace on
# the machine's clock from the main game's first frame (catching up on slow
# frames), so the earliest of the frames drawn, less its place in the pace,
# is when that pace began, a few milliseconds late (the drawing's own time):
# frame 0. Which picture is which game frame is read from the game's saves:
# each saved profile carries the seconds of game played, and its file's time
# says when it was written, during its game frame, before that frame's
# picture. A frame drawn two seconds behind or more shows a stall that
# started the pace again: frame 0 is taken from then on (a few milliseconds
# short of two seconds count, as the frame was drawn a little sooner after
# its refresh than the earliest before: a stall the program caught up on
# instead shows only while it catches up, as the frames after come back to
# the old pace). While the program draws nothing and is more than two
# seconds behind, its pace will start again when it goes on: nothing is sent
# until it does, as whatever were sent meanwhile would all reach its first
# refresh.
RESTARTED_AFTER = 2.0 - 0.005
# A connection of its own, so that reading its events never waits on the
# pointer's.
watch = xdamage.DamageWatch(window, "window_first_run")

began = time.monotonic()
pictures = []          # when each picture since the window showed was drawn
least_lag = None       # how the X server's clock relates to this one
saves = []             # (game frames, when written) of each save seen
first_picture = None   # which picture is game frame 0
zero = None            # frame 0 of the pace, in this process's clock
zero_from = 0          # the first picture frame 0 is taken from
last_seen = None

def read_pictures():
    global least_lag
    for stamp in watch.stamps():
        read = time.monotonic()
        # The server's stamps (milliseconds, wrapping at 32 bits) say when
        # it drew, however late this process reads them: the promptest read
        # gives how its clock relates to this one.
        lag = (int(read * 1000) - stamp) % (1 << 32)
        if least_lag is None or lag < least_lag:
            least_lag = lag
        pictures.append(read - ((lag - least_lag) % (1 << 32)) / 1000)

def read_saves():
    global last_seen
    try:
        stamp = os.stat(profile).st_mtime_ns
    except OSError:
        return
    if stamp == last_seen:
        return
    try:
        text = open(profile, encoding="utf-8", errors="replace").read()
    except OSError:
        text = ""
    match = re.search(r'"total_time_in_game":([0-9.eE+-]+)', text)
    if match:
        last_seen = stamp
        game_frames = round(float(match.group(1)) * RATE / 2)
        # The saves before the first game frame are made while the loading
        # still holds its refresh: they tell nothing of the pace.
        if game_frames > 0:
            saves.append((game_frames, stamp / 1e9 - realtime_offset))
            if zero is not None:
                print("window_first_run: a save of game frame %d written %.1f ms after its due time"
                      % (game_frames, (saves[-1][1] - (2 * game_frames - 1) / RATE - zero) * 1000), flush=True)

realtime_offset = time.time() - time.monotonic()

def frame_zero():
    global first_picture, zero, zero_from
    read_pictures()
    read_saves()
    if first_picture is None:
        # The first save of play, once its game frame's picture was drawn
        # (the first drawn after the save was written).
        if not saves:
            return None
        game_frames, written = saves[0]
        after = [i for i, t in enumerate(pictures) if t > written]
        if not after:
            return None
        first_picture = after[0] - game_frames
        zero_from = max(first_picture + 1, 0)
        print("window_first_run: picture %d is game frame %d (a save of its frame written at %.3f s)"
              % (after[0], game_frames, written - began), flush=True)
    for i in range(zero_from, len(pictures)):
        e = pictures[i] - (2 * (i - first_picture) - 1) / RATE
        if zero is None or e < zero:
            # Once the pace is well measured (ten seconds in), a picture
            # more than a game frame early is one missed, not one drawn
            # sooner: frame 0 from then on would be a frame early.
            if zero is not None and i - first_picture > 300 and e < zero - 1.5 / RATE:
                print("window_first_run: game frame %d drawn %.1f ms before its time: a picture was missed"
                      % (i - first_picture, (zero - e) * 1000), flush=True)
            zero = e
        elif e > zero + RESTARTED_AFTER:
            print("window_first_run: a stall at game frame %d started the pace again" % (i - first_picture), flush=True)
            zero = e
    zero_from = len(pictures)
    return zero

# The game takes the touches of two refreshes in each of its frames: those
# of refresh 2k + 1 (a game frame's) and of the refresh 2k before it are both
# first seen by the game frame at 2k + 1. The program hands each touch to the
# first refresh due at or after the X server's time of it, however late it
# reads it, so an event is timed for the middle of that pair: half a refresh
# before the refresh 2k is due. Then frame 0 taken up to a refresh late (the
# drawing's time) or half a refresh early, or the event sent that much late,
# still reaches the same game frame.
def send_refresh(frame):
    game_frame = frame if frame % 2 else frame + 1
    return game_frame - 1.5

def wait_until_frame(frame):
    """Returns once the time of the game frame that takes `frame`'s events
    has come (see above), so that what is sent next reaches that frame."""
    while True:
        zero = frame_zero()
        if not xdamage.alive(pid):
            sys.exit("window_first_run: the program ended before frame %d" % frame)
        if zero and first_picture is not None:
            now = time.monotonic()
            # The program stopped in one of the two refreshes after its
            # last picture; the next refresh it starts, once more than two
            # seconds after the due time of the one after those, starts
            # the pace again.
            drawn = len(pictures) - 1 - first_picture
            if now > zero + (2 * drawn + 2) / RATE + 2.0:
                time.sleep(0.002)
                continue
            late = now - (zero + send_refresh(frame) / RATE)
            if late >= 0:
                return late
            time.sleep(min(-late, 0.002))
        else:
            time.sleep(0.002)

# The documented headless run makes 15,300 refreshes, 97 of them the seeded
# loading's, and its last game frame is main-game frame 15300 - 97: Escape,
# as a player ends the run, is sent for the game frame after that one, so the
# window's run ends on the same last game frame.
END_FRAME = 15300 - 97 + 2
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
print("window_first_run: %d saves and %d pictures seen (game frame %d the last); frame 0 at %.3f s; the latest "
      "event was sent %.2f refreshes after its time"
      % (len(saves), len(pictures), len(pictures) - 1 - first_picture, zero - began, worst * RATE), flush=True)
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
