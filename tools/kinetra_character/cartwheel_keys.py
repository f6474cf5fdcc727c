#!/usr/bin/env python3
"""Writes the key poses of the cartwheel entrance ("cartwheelentrance" in
content/characters/biped_motions.json): two wheels to the Tumbo's left (+x),
each a whole turn of the hips about the facing, keyed every 360/64 degrees
and reached linearly so the wheel turns steadily.

The wheel is worked out on the biped's measures (content/characters/
biped.json) seen from ahead, in the plane across the body: the arms held
out sideways by ARMS radians, the legs spread by LEGS. At each key the
lowest of the palms, the balls and ankles of the feet and the top of the
head sets the hips' height, each kept its clearance over the floor (a palm
on it, a ball 5 mm and an ankle 40 mm over it as the stand has them, the
head 60 mm); the body rolls over the point it rests on, which stays put
until it lifts more than KEEP clear or a palm comes down on the floor and
takes the weight. Into the first wheel the left foot steps out to the
left over the right, planted where it stood; out of the last the right one
steps in beside the left, and the Tumbo stands in the idle.

Usage: cartwheel_keys.py            print the clip's entry as one line
       cartwheel_keys.py --check F  fail unless F's entry is this one"""
import json
import math
import sys

ARMS = 1.12   # the arms out sideways (the shoulders allow 1.2)
LEGS = 0.55   # the legs spread over the wheel (the hips allow 0.6)
LANDED = 0.5  # and as the feet come down at each wheel's end
KEYS = 64     # keys a wheel
KEEP = 0.06   # a resting point stays put until it lifts this clear (m)
WHEELS = 2
WHEEL_TIME = 1.0
STEP_TIME = 0.45  # the step into the first wheel
OUT_TIME = 1.05   # the step out of the last and up into the idle
HIPS = 0.42       # the hips over the floor in the stand
STAND = {"lf_elbow": [-0.2, 0, 0], "rt_elbow": [-0.2, 0, 0], "spine_mid": [0.03, 0, 0]}


def turned(p, a):
    """A point across the body (x the left, y up, from the hips) with the
    body turned over to its left by a."""
    x, y = p
    return (x * math.cos(a) + y * math.sin(a), -x * math.sin(a) + y * math.cos(a))


def points(legs):
    """The wheel's points from the hips and their clearance over the floor."""
    shoulder, arm = (0.135, 0.27), 0.30
    hip, ankle, ball = (0.07, -0.03), 0.35, 0.385
    out = {}
    for side, s in (("lf", 1), ("rt", -1)):
        out[side + "_palm"] = ((s * (shoulder[0] + arm * math.sin(ARMS)), shoulder[1] - arm * math.cos(ARMS)), 0.0)
        out[side + "_ball"] = ((s * (hip[0] + ball * math.sin(legs)), hip[1] - ball * math.cos(legs)), 0.005)
        out[side + "_ankle"] = ((s * (hip[0] + ankle * math.sin(legs)), hip[1] - ankle * math.cos(legs)), 0.04)
    out["head_top"] = ((0.0, 0.48), 0.06)
    return out


def wheel():
    """Per key of one wheel: the turn (degrees), the hips' height, their way
    along from the wheel's start and the legs' spread."""
    keys, along, resting = [], 0.0, None
    for i in range(KEYS + 1):
        alpha = 360.0 * i / KEYS
        legs = LANDED if i in (0, KEYS) else LEGS
        at = {n: (turned(p, math.radians(alpha)), c) for n, (p, c) in points(legs).items()}
        hips = max(c - w[1] for w, c in at.values())
        clear = {n: hips + w[1] - c for n, (w, c) in at.items()}
        low = min(clear, key=clear.get)
        if resting is None or clear[resting[0]] > KEEP or (low != resting[0] and low.endswith("palm") and clear[low] < 0.002):
            resting = (low, along + at[low][0][0])
        along = resting[1] - at[resting[0]][0][0]
        keys.append((alpha, hips, along, legs))
    return keys


def entry():
    keys = wheel()

    def wheeling(alpha, legs):
        h = math.atan2(math.sin(-math.radians(alpha)), math.cos(-math.radians(alpha)))
        if abs(abs(h) - math.pi) < 1e-9:
            h = math.pi
        return {"Hip": [0, 0, round(h, 5)], "lf_upLeg": [0, 0, legs], "rt_upLeg": [0, 0, -legs],
                "lf_upArm": [0, 0, ARMS], "rt_upArm": [0, 0, -ARMS]}

    spread = round(0.35 * math.sin(keys[0][3]), 4)  # an ankle out from its hip joint with the legs spread
    half = spread / 2
    planted = math.asin(half / 0.35)                 # the planted leg's spread with the hips half way over
    stepping = round(0.04 + 0.03 + 0.35 * math.cos(planted) - HIPS, 4)  # its ankle on the floor
    poses = [{"time": 0, "joints": STAND},
             {"time": 0.25, "joints": {"rt_upLeg": [0, 0, round(-planted, 4)], "lf_upLeg": [-0.25, 0, 0.35], "lf_knee": [0.5, 0, 0],
                                       "lf_upArm": [0, 0, 0.6], "rt_upArm": [0, 0, -0.6]},
              "rootOffset": [0, stepping, 0], "trajectory": [round(half, 4), 0, 0]},
             {"time": STEP_TIME, "joints": wheeling(0, keys[0][3]), "rootOffset": [0, round(keys[0][1] - HIPS, 4), 0],
              "trajectory": [spread, 0, 0]}]
    advance = keys[-1][2]
    for w in range(WHEELS):
        for i, (alpha, hips, along, legs) in enumerate(keys[1:], 1):
            poses.append({"time": round(STEP_TIME + WHEEL_TIME * (w + i / KEYS), 5), "joints": wheeling(alpha, legs),
                          "rootOffset": [0, round(hips - HIPS, 4), 0],
                          "trajectory": [round(spread + advance * w + along, 4), 0, 0], "ease": "linear"})
    end = STEP_TIME + WHEELS * WHEEL_TIME
    last = spread + WHEELS * advance
    poses.append({"time": round(end + 0.45, 4),
                  "joints": {"lf_upLeg": [0, 0, round(planted, 4)], "rt_upLeg": [-0.25, 0, -0.2], "rt_knee": [0.5, 0, 0],
                             "lf_upArm": [0, 0, 0.45], "rt_upArm": [0, 0, -0.45], "lf_elbow": [-0.15, 0, 0],
                             "rt_elbow": [-0.15, 0, 0], "spine_mid": [0.03, 0, 0]},
                  "rootOffset": [0, stepping, 0], "trajectory": [round(last + half, 4), 0, 0]})
    poses.append({"time": round(end + OUT_TIME, 4), "joints": STAND, "trajectory": [round(last + spread, 4), 0, 0]})
    return {"name": "cartwheelentrance", "formats": ["qsa"], "keyPoses": poses}


def main(argv):
    made = entry()
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2]) as f:
            shipped = [c for c in json.load(f)["clips"] if c["name"] == made["name"]]
        if shipped != [made]:
            print("%s: the %s entry is not what %s writes" % (argv[2], made["name"], argv[0]))
            return 1
        return 0
    if len(argv) != 1:
        print(__doc__)
        return 2
    print("    " + json.dumps(made, separators=(", ", ": ")) + ",")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
