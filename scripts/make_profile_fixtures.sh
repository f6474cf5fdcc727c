#!/bin/sh
# Regenerates the saved-game folders the game tests start from, by playing
# the program as a player does (run it after a change of the profile format):
#
#   App/tests/profiles/WalkedThrough   the data folder the program saved at
#                                      the end of App/tests/scripts/first_run.txt:
#                                      a player who finished the walk-through.
#   App/tests/profiles/FirstRunHighFiveStep
#                                      the data folder the same run saved just
#                                      before its tap on the raised hand (finger
#                                      41): the walk-through at its high five.
#
# Usage: scripts/make_profile_fixtures.sh [TUMBO]   (default build/release/bin/tumbo)
# A folder is replaced only when its run ended as the fixture says; otherwise
# the old folder stays and the script fails naming what the run saved.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tumbo=${1:-$root/build/release/bin/tumbo}
[ -x "$tumbo" ] || { echo "make_profile_fixtures: no program at $tumbo (build the tumbo target)" >&2; exit 2; }
script=$root/App/tests/scripts/first_run.txt
# The script's last frame and a few seconds to spare (the walk-through ends
# with the high five that last tap gives); the high five's tap.
last=$(awk '!/^[ \t]*(#|$)/ { f = $1 } END { print f + 0 }' "$script")
frames=$((last + 900))
highfive=$(awk '!/^[ \t]*(#|$)/ && $2 == 41 { print $1; exit }' "$script")
[ -n "$highfive" ] || { echo "make_profile_fixtures: the script has no tap on the raised hand (finger 41)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The high five's step: the same run stopped just before the tap on the
# raised hand, when the walk-through has asked for the high five and saved it.
"$tumbo" --headless --size 320x240 --scale 1 --seed 1 --frames $((highfive - 10)) --touch-script "$script" \
    --data-dir "$work/FirstRunHighFiveStep" > "$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; exit 1; }
step=$work/FirstRunHighFiveStep/data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile
if ! grep -q '"active":{"id":"OnBoarding1","state":"HighFive"}' "$step"; then
    echo "make_profile_fixtures: the run did not stop at the high five; it saved:" >&2
    grep -o '"tutorial":{[^}]*}[^}]*}' "$step" >&2 || true
    exit 1
fi
rm -rf "$root/App/tests/profiles/FirstRunHighFiveStep"
mkdir -p "$root/App/tests/profiles/FirstRunHighFiveStep"
cp -R "$work/FirstRunHighFiveStep/data" "$root/App/tests/profiles/FirstRunHighFiveStep/data"
echo "make_profile_fixtures: App/tests/profiles/FirstRunHighFiveStep regenerated"
"$tumbo" --headless --size 320x240 --scale 1 --seed 1 --frames "$frames" --touch-script "$script" \
    --data-dir "$work/WalkedThrough" > "$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; exit 1; }
profile=$work/WalkedThrough/data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile
[ -f "$profile" ] || { echo "make_profile_fixtures: the run saved no profile" >&2; exit 1; }
if ! grep -q '"tutorial":{"complete":\["OnBoarding1"\]\|"complete":\["OnBoarding1"\]' "$profile"; then
    echo "make_profile_fixtures: the run did not finish the walk-through; it saved:" >&2
    grep -o '"tutorial":{[^}]*}[^}]*}' "$profile" >&2 || true
    exit 1
fi
# The user data only: the cache folder holds this machine's compiled
# shaders, which any run makes again.
rm -rf "$root/App/tests/profiles/WalkedThrough"
mkdir -p "$root/App/tests/profiles/WalkedThrough"
cp -R "$work/WalkedThrough/data" "$root/App/tests/profiles/WalkedThrough/data"
echo "make_profile_fixtures: App/tests/profiles/WalkedThrough regenerated"
