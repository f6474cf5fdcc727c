/*
 * Supplies text constants to two programs: the fuzz target hands the node list, request list and
 * assets to compileNetwork unchanged on each run, while the seed writer saves the description as a
 * starting input. The four depend on each other, since the description names nodes, requests,
 * clips and the rig by their exact spelling. Rename an entry in one and the seed may be refused
 * early, leaving the fuzzer to start from a description that no longer reaches the later stages.
 */
#pragma once

// The fixed network the description fuzzer compiles against: a one-bone
// character with a body and two clips, and a small network of machines,
// states, a blend, a grid blend, a single frame, an operator, behaviours under their
// grouper and transitions; and one description using every key.

namespace networkfuzz {

// The bodyDef entry makes names such as Animate1 compile as behaviour nodes; without it they are
// pass-throughs, and the seed's behaviourControls rule has no behaviour to feed.
inline constexpr const char* kAssets = R"({"assets": [
 {"id": 200, "rig": {"parents": [-1], "trajectoryBone": 0, "rootBone": 0, "boneNames": ["Object"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}]}},
 {"id": 202, "rigToAnimMap": {"rigChannels": 1, "table": [0]}},
 {"id": 205, "networkDef": {"animSets": 1, "queuingTables": [{}], "outputCPTables": [[]],
   "semanticLookupTables": [{"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}}],
   "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"objectRef": {"type": 21, "id": 200}}]}],
   "nodeNames": [{"id": 0, "name": "Object"}]}},
 {"id": 217, "stringTableSet": [[{"id": 1, "name": "rest.qsa"}, {"id": 2, "name": "spin.qsa"}],
                               [{"id": 1, "name": "qsa"}, {"id": 2, "name": "qsa"}]]},
 {"id": 230, "bodyDef": {}}],
 "clips": [
 {"file": "rest.qsa", "format": "qsa", "sampleFrequency": 30, "frames": 31, "channels": [{}]},
 {"file": "spin.qsa", "format": "qsa", "sampleFrequency": 30, "frames": 16, "channels": [{}]}]})";

// Numbers must run in order from 0, because an entry's number becomes its node index. Entry 3 is
// deliberately nameless: it is the top machine, which the seed addresses by the key "".
inline constexpr const char* kNodes = R"(0 - net
1 - ControlParameters|Speed
2 - ControlParameters|Count
3 -
4 - Idle|_00001_Idle
5 - Walk|_00003_Walk
6 - Walk|_00002_Amble
7 - Walk|BlendN1
8 - Idle_Walk
9 - Walk_Idle
10 - Sub
11 - Sub|A|_00004_A
12 - Sub|B|_00005_B
13 - Sub|A_B
14 - ActiveState1_Sub
15 - Mix
16 - Held|Layers|BehaviourGrouper
17 - Held|Layers|Animate1
18 - Held|Layers|Arms|Up|Writhe1
19 - Held|Layers|Arms|Down|LegsPedal1
20 - Held|Layers|Arms|Up_Down
21 - AS_Sub_Held
22 - Held|Layers|Arms
23 - Walk|Double
24 - Idle|SingleFrame1
25 - Aim|_00006_LowNear
26 - Aim|_00007_LowFar
27 - Aim|_00008_HighNear
28 - Aim|_00009_HighFar
29 - Aim|BlendNxM1
)";

// Idle_Walk finds its request by its destination's name, but no request is called Idle, so the
// seed gives Walk_Idle the request Halt.
inline constexpr const char* kRequests = "0 - Walk\n1 - Halt\n2 - Sub\n";

// Walk|Double is twice Speed, so the expectation's Speed of 1 gives 2: the far end of BlendN1's
// weights, and the HighFar corner of the grid. The grid's 2 by 2 positions need exactly four
// children, listed row by row.
inline constexpr const char* kSeed = R"({"rig": "Object", "networkID": 900, "transitionDuration": 0.3,
 "machines": {"": {"initial": "Idle"}, "Sub": {"initial": "B"}},
 "clipNodes": ["Sub|*|_*"],
 "parameters": {"int": ["ControlParameters|Count"], "float": ["ControlParameters|Speed"]},
 "clips": [{"match": "*_Idle", "clip": "rest"}, {"match": "*", "clip": "spin.qsa"}],
 "aliases": {"Walk": ["Stroll"]},
 "wiring": [{"node": "Walk|BlendN1", "children": ["Walk|_00002_Amble", "Walk|_00003_Walk"],
             "blend": {"parameter": "Walk|Double", "weights": [0, 2], "additive": true}},
            {"node": "Aim|BlendNxM1", "children": ["Aim|_00006_LowNear", "Aim|_00007_LowFar", "Aim|_00008_HighNear", "Aim|_00009_HighFar"],
             "blend": {"parameters": ["ControlParameters|Speed", "Walk|Double"], "grid": [[0, 1], [0, 2]]}},
            {"node": "Idle|SingleFrame1", "children": ["Idle|_00001_Idle"], "singleFrame": {"parameter": "Walk|Double"}}],
 "operators": [{"node": "Walk|Double", "input": "ControlParameters|Speed", "multiply": 2}],
 "behaviourControls": [{"node": "Held|Layers|Animate1", "ints": [0], "floats": [1],
                        "inputs": [{"int": 0, "parameter": "ControlParameters|Count"},
                                   {"float": 0, "parameter": "ControlParameters|Speed"}]}],
 "transitions": [{"match": "Walk_Idle", "request": "Halt", "cleared": true, "duration": 0.5},
                 {"match": "Sub|A_B", "compare": {"parameter": "ControlParameters|Speed", "less": 1}}],
 "expectations": [{"name": "Walk", "steps": [{"request": "Walk", "set": {"ControlParameters|Speed": 1},
                                             "active": "Walk|BlendN1", "frames": 20},
                                            {"event": [100, 0], "frames": 5}]}]})";

} // namespace networkfuzz
