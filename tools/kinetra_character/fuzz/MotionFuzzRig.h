#pragma once

// The rig the motion description fuzzer and its seeds share: a small biped
// with both legs and arms, so gaits, reaches and mirrors all run.

inline constexpr const char* kMotionFuzzRig = R"({"joints": [{"name": "Trajectory"},
  {"name": "Hip", "parent": "Trajectory", "offset": [0, 0.45, 0]},
  {"name": "spine", "parent": "Hip", "offset": [0, 0.2, 0]},
  {"name": "head", "parent": "spine", "offset": [0, 0.2, 0]},
  {"name": "lf_upArm", "parent": "spine", "offset": [0.1, 0.15, 0]},
  {"name": "lf_elbow", "parent": "lf_upArm", "offset": [0, -0.14, -0.005]},
  {"name": "lf_hand", "parent": "lf_elbow", "offset": [0, -0.13, 0.005]},
  {"name": "rt_upArm", "parent": "spine", "offset": [-0.1, 0.15, 0]},
  {"name": "rt_elbow", "parent": "rt_upArm", "offset": [0, -0.14, -0.005]},
  {"name": "rt_hand", "parent": "rt_elbow", "offset": [0, -0.13, 0.005]},
  {"name": "lf_upLeg", "parent": "Hip", "offset": [0.07, -0.03, 0]},
  {"name": "lf_knee", "parent": "lf_upLeg", "offset": [0, -0.18, 0.005]},
  {"name": "lf_ankle", "parent": "lf_knee", "offset": [0, -0.17, -0.005]},
  {"name": "rt_upLeg", "parent": "Hip", "offset": [-0.07, -0.03, 0]},
  {"name": "rt_knee", "parent": "rt_upLeg", "offset": [0, -0.18, 0.005]},
  {"name": "rt_ankle", "parent": "rt_knee", "offset": [0, -0.17, -0.005]}]})";

inline constexpr const char* kMotionFuzzSeed = R"({"sampleFrequency": 20,
 "strikePoses": {"guard": {"joints": {"lf_elbow": [-1.5, 0, 0]}, "rootOffset": [0, -0.02, 0]}},
 "strikeEvents": {"hit": [{"kind": "duration", "name": "Hit", "userData": 26, "runtimeID": 26,
                           "events": [{"at": "contact", "length": 0.1, "userData": 46},
                                      {"at": "windup", "offset": 0.05, "until": "recover"}]},
                          {"kind": "discrete", "name": "Marks", "userData": 0, "runtimeID": 31,
                           "events": [{"at": "start"}, {"at": "end", "offset": -0.1}]}]},
 "clips": [
  {"name": "idle", "formats": ["qsa", "asa"], "keyPoses": [{"time": 0, "joints": {"spine": [0.1, 0, 0]}},
    {"time": 1, "joints": {"head": [0, 0.2, 0]}, "rootOffset": [0, -0.01, 0]}],
   "overlays": [{"kind": "breathing", "joint": "spine", "amplitude": 0.02},
                {"kind": "noise", "joint": "head", "amplitude": 0.01, "seed": 3},
                {"kind": "headLook", "joint": "head", "amplitude": 0.3, "start": 0.2, "end": 0.8}],
   "tracks": [{"kind": "duration", "name": "Hold", "userData": 0, "runtimeID": 26,
               "events": [{"time": 0, "length": 0.2}, {"time": 0.5, "length": 0.5}]},
              {"kind": "discrete", "name": "Taps", "userData": 1, "runtimeID": 64,
               "events": [{"time": 0.25, "userData": 2}]}]},
  {"name": "walk", "formats": ["nsa"], "mirror": true, "gait": {"kind": "walk", "steps": 2}},
  {"name": "reach", "formats": ["mba"], "mirror": true,
   "reach": {"root": "lf_upArm", "mid": "lf_elbow", "end": "lf_hand", "target": [0.15, 0.7, 0.15],
             "time": 0.5, "duration": 1}},
  {"name": "hook", "formats": ["qsa"], "mirror": true,
   "strike": {"limb": "hand", "side": "left", "path": "hook", "height": "high", "windup": 0.1, "contact": 0.3,
              "hold": 0.1, "duration": 0.7, "twist": 0.4, "lunge": 0.1, "pose": "guard", "events": "hit"}},
  {"name": "kick", "formats": ["qsa"],
   "strike": {"limb": "foot", "side": "both", "path": "rising", "height": "low", "contact": 0.4, "duration": 1,
              "jump": 0.3, "spin": 6.28}}]})";
