#pragma once

// The routine kinds the AI director runs, by number: the vocabulary shared by
// the systems that ask for, watch or frame a routine (the character, the
// camera, the animals, the input, the walk-through), most of which sit below
// the AI and cannot see its routines.

#include <cstdint>

namespace RoutineKind {
inline constexpr int32_t kRecovery = 0;
inline constexpr int32_t kBeingTickled = 3;
inline constexpr int32_t kInterestingObject = 4;
inline constexpr int32_t kEnterWorld = 5;
inline constexpr int32_t kIdle = 6;
inline constexpr int32_t kPanic = 7;
inline constexpr int32_t kSleep = 8;
inline constexpr int32_t kTrampoline = 9;
inline constexpr int32_t kMeditate = 10;
inline constexpr int32_t kSneeze = 11;
inline constexpr int32_t kOpenFloorTraining = 12;
inline constexpr int32_t kPunchBag = 13;
inline constexpr int32_t kHitDynamicObject = 14;
inline constexpr int32_t kDeflect = 15;
inline constexpr int32_t kBallTap = 16;
inline constexpr int32_t kSparring = 17;
inline constexpr int32_t kDummy = 18;
inline constexpr int32_t kHighFive = 19;
inline constexpr int32_t kTapScreen = 20;
inline constexpr int32_t kPressups = 21;
inline constexpr int32_t kInvestigate = 22;
inline constexpr int32_t kBored = 23;
inline constexpr int32_t kScrubFloor = 24;
inline constexpr int32_t kCustomize = 25;
inline constexpr int32_t kBucketOnHead = 26;
inline constexpr int32_t kObjectInteract = 27;
inline constexpr int32_t kCelebrate = 28;
inline constexpr int32_t kOnHighPlace = 29;
inline constexpr int32_t kYoga = 30;
inline constexpr int32_t kBackflip = 31;
inline constexpr int32_t kSkating = 32;
inline constexpr int32_t kCustomBehaviour = 33;
} // namespace RoutineKind
