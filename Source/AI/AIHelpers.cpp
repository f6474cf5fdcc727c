/*
 * Turns routine kinds and fight move indices into names through fixed tables, and tests whether
 * points are near each other on the ground plane and directions line up.
 */
#include "AIHelpers.h"

#include <cmath>

namespace {

// Indexed by routine kind, so the order is fixed: kind 6 must stay "IDLE".
const char* const kRoutineKindNames[AIHelpers::kNumRoutineKindNames] = {
    "RECOVERY",         "PROTECT",   "REACT",           "BEING_TICKLED", "INTERESTING_OBJECT",
    "ENTER_WORLD",      "IDLE",      "PANIC",           "SLEEP",         "TRAMPOLINE",
    "MEDITATE",         "SNEEZE",    "OPEN_FLOOR_TRAINING", "PUNCHBAG",  "HIT_DYNAMIC_OBJECT",
    "DEFLECT",          "BALLTAP",   "SPARRING",        "DUMMY",         "HIGH_FIVE",
    "TAP_SCREEN",       "PRESSUPS",  "INVESTIGATE",     "BORED",         "SCRUB_FLOOR",
    "CUSTOMIZE",        "BUCKET_ON_HEAD", "OBJECT_INTERACT", "CELEBRATE", "HIGH PLACE",
    "YOGA",             "BACKFLIP",  "SKATING",         "CUSTOM_BEHAVIOUR"};

const char* const kFightMoveNames[AIHelpers::kNumFightMoveNames] = {
    "ShuffleSlide", "AttackSlide", "FramePrediction", "AttackPower", "JumpHeight", "RehitFraction"};

} // namespace

const char* AIHelpers::GetRoutineKindName(int32_t kind)
{
    // Any kind outside the table, such as the director's -1 for no routine, gives an empty string,
    // never null.
    return kind >= 0 && kind < kNumRoutineKindNames ? kRoutineKindNames[kind] : "";
}

const char* AIHelpers::GetFightMoveName(int32_t index)
{
    return index >= 0 && index < kNumFightMoveNames ? kFightMoveNames[index] : "";
}

bool AIHelpers::IsWithinDistanceXZ(const QMP::Vector3& a, const QMP::Vector3& b, float distance, float* outSquared)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float squared = dx * dx + dz * dz;
    // Written even when the test fails.
    if (outSquared)
        *outSquared = squared;
    // Comparing squares avoids a root; the limit itself is outside, so distance 0 never passes.
    return squared < distance * distance;
}

bool AIHelpers::IsWithinDistanceAndFacing(const QMP::Vector3& rootPosition, const QMP::Vector3& forward,
                                          const QMP::Vector3& point, const QMP::Vector3& direction, float distance,
                                          float degrees)
{
    if (!IsWithinDistanceXZ(rootPosition, point, distance))
        return false;
    // The angle is to either side: 60 degrees needs a dot product above 0.5, which holds only for
    // unit-length vectors.
    return forward.dot(direction) > std::cos(degrees * 3.1415927f / 180.0f);
}
