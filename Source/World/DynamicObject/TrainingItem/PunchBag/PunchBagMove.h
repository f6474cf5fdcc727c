#pragma once

// The character's strikes against training items: one record a move of
// "Media/Objects/Training/PunchBag/GlobalData.json", read once at game start
// (PunchBag::LoadGlobalData). The strike samples and event values are
// filled by the main character's network cache when the network loads; the
// Unlocked flag by the fighting routines.

#include "TavString.h"

#include "QMP/Vector3.h"

#include <cstdint>

// The striking body part, by the move's joint name.
enum class StrikePart : int32_t {
    kNone = -1, // a joint name that is none of the nine
    kLeftHand = 0,
    kRightHand = 1,
    kLeftFoot = 2,
    kRightFoot = 3,
    kLeftKnee = 4,
    kRightKnee = 5,
    kLeftElbow = 6,
    kRightElbow = 7,
    kHead = 8,
};

// The joint position at the strike (root trajectory change plus the joint's
// position), the trajectory's orientation change (a quaternion) and the time
// of the joint sample.
struct StrikeSample {
    QMP::Vector3 position;
    QMP::Vector3 orientation;
    float time = 0.0f;
};

struct PunchBagMove {
    TavStringT name;
    TavStringT kinetraPath; // relative to "AnimationStates|Fighting|Fighting|Action|"
    TavStringT kinetraJoint;
    int32_t kinetraIndex = 0;
    StrikePart strikePart = StrikePart::kNone;
    bool punchbagMove = false;
    bool dummyMove = false;
    bool dynamicObject = false;
    bool qualityMove = false;
    float minSkillLevel = 0.0f;
    float maxSkillLevel = 0.0f;
    float strikeEventValue = 0.0f;
    float jumpStrikeEventValue = 0.0f;
    float slideAmount = 0.0f;
    float jumpSlideAmount = 0.0f; // read only with a jump variation
    StrikeSample strikeSample;
    bool hasJumpVariation = false;
    TavStringT jumpVariationPath;
    StrikeSample jumpStrikeSample;
    bool unlocked = false;
    TavStringT unlockableItemName;

    // "lf_hand" 0 ... "Cowl_end" 8, exact; kNone for any other name.
    static StrikePart StrikePartForJoint(const char* joint);
};

// One "Punchbags" entry.
struct PunchBagTableEntry {
    uint32_t index = 0; // its position in the array
    TavStringT spec;
    TavStringT unlockableItemName;
};
