#pragma once

// One placed object of a scene file (".dop"): the JSON object "ITEMS" holds
// one per object, as the level's own object files, the player's saved world
// and screens' scene files write them:
//   "Name"      the object spec's name (required)
//   "Position"  [x, y, z] in centimetres (required)
//   "Rotation"  [x, y, z, w] (required)
//   "Physics"   [{"Actor", "Position" (metres), "Rotation", "LinearVel",
//                 "AngularVel"}, ...] (optional; the two poses required)
//   "GroupID"   integer (optional)
// and whatever keys the object saves for itself. A saved world comes back
// from a server copy of the profile, so every element is checked before an
// object is made from it: a missing key, a non-finite number or a zero
// rotation skips the element with a message.

#include "Entity/Physics/PhysicsEntity.h"

#include "TavString.h"

#include <cstdint>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;
struct TavJSONValue;

// The saved pose and velocities of one actor of an object.
struct DopFileActorState {
    TavStringT actor;  // the actor record's name; empty: none named
    float position[3] = {};       // metres, world
    float rotation[4] = {0, 0, 0, 1};
    float linearVelocity[3] = {}; // m/s
    float angularVelocity[3] = {}; // rad/s
};

struct DopFileItem {
    TavStringT name;
    float position[3] = {}; // metres (the file's centimetres x 0.01)
    float rotation[4] = {0, 0, 0, 1};
    bool hasGroupId = false;
    int32_t groupId = 0;
    std::vector<DopFileActorState> physics;

    // Reads one element. False, with the reason in `outMessage`, when the
    // element cannot make an object; `out` is then unspecified.
    static bool Read(const TavJSONValue* element, DopFileItem& out, TavStringT* outMessage);

    // The object's placement: its rotation and position, composed with
    // `transform` when one is given (the object's matrix first).
    PhysicsMatrix GetMatrix(const PhysicsMatrix* transform) const;

    // Appends an element to the "ITEMS" array with "Name", "Position" (in
    // centimetres), "Rotation" and, with `withPhysics`, "Physics"; the
    // object's own keys go into the returned element next, then WriteGroupId
    // ends it.
    TavDictionaryEntry* WriteHead(TavDictionary& dictionary, TavDictionaryEntry* items, bool withPhysics) const;
    void WriteGroupId(TavDictionary& dictionary, TavDictionaryEntry* element) const;
};
