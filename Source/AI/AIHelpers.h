#pragma once

// Helpers shared by the AI director, the navigator, the locomotion
// controllers and the routines: routine-kind and fighting-parameter names,
// and two horizontal distance tests.

#include "QMP/Vector3.h"

#include <cstdint>

namespace AIHelpers {

inline constexpr int32_t kNumRoutineKindNames = 34;
inline constexpr int32_t kNumFightMoveNames = 6;

// The kind's name ("RECOVERY" for 0 to "CUSTOM_BEHAVIOUR" for 33; kinds 1 and
// 2, which no routine has, still have names). "" outside 0..33.
const char* GetRoutineKindName(int32_t kind);
// The per-move fighting parameter's key (0 "ShuffleSlide" to 5
// "RehitFraction"); "" outside 0..5.
const char* GetFightMoveName(int32_t index);

// True when b lies strictly closer than `distance` to a in the XZ plane (y
// never matters). `outSquared`, when given, receives the squared XZ distance.
bool IsWithinDistanceXZ(const QMP::Vector3& a, const QMP::Vector3& b, float distance, float* outSquared = nullptr);
// True when the point lies strictly closer than `distance` to the root in XZ
// and forward . direction (three components; the direction is not
// normalised) exceeds cos(degrees).
bool IsWithinDistanceAndFacing(const QMP::Vector3& rootPosition, const QMP::Vector3& forward,
                               const QMP::Vector3& point, const QMP::Vector3& direction, float distance,
                               float degrees);

} // namespace AIHelpers
