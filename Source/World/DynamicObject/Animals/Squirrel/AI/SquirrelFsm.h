#pragma once

// The squirrel's top machine, "Squirrel": 0 "Entrance", 1
// "AnimatedBehaviour", 2 "PhysicalBehaviour", 3 "StaticBehaviour", 4
// "PerformRodeoSupporting" (riding the chicken while it leads its rodeo),
// and the states the squirrel fills them with.

#include "AI/AnimalBehaviourComposites.h"
#include "RoutineKind.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPerformStates.h"
#include "QMP/Vector3.h"

class AnimalBody;
class AnimalFsm;

namespace SquirrelFsm {
enum TopState : int32_t {
    kEntrance = 0,
    kAnimatedBehaviour = 1,
    kPhysicalBehaviour = 2,
    kStaticBehaviour = 3,
    kRodeoSupporting = 4,
};
// The animated behaviour's sub-states.
enum AnimatedState : int32_t {
    kStart = 0,
    kConfused = 1,
    kCasualActions = 2,
    kSleeping = 3,
    kDropItem = 4,
    kScuttle = 5,
    kPoked = 6,
    kTrainingBounce = 7,
    kTrainingPunch = 8,
    kTrainingDeflect = 9,
    kAnimatedStateCount = 10,
};
// The player's routine kinds the squirrel trains along with.
inline constexpr int32_t kRoutineTrampoline = RoutineKind::kTrampoline;
inline constexpr int32_t kRoutinePunchBag = RoutineKind::kPunchBag;
inline constexpr int32_t kRoutineDeflect = RoutineKind::kDeflect;
inline constexpr int32_t kRoutineDummy = RoutineKind::kDummy;
// Where a dropped acorn or orb appears in the squirrel's own frame, and how
// hard each is pushed out of it.
inline const QMP::Vector3 kDropOffset{0.00524f, 0.2452f, 0.34485f, 0.0f};
inline constexpr float kAcornPush = 100.0f;
inline constexpr float kOrbPush = 50.0f;
inline constexpr float kMinTellTime = 4.0f;
inline constexpr float kMaxTellTime = 6.0f;
inline constexpr float kBoxTime = 5.0f;
inline constexpr float kScuttleDistance = 2.0f;
AnimalFsm* Create(AnimalBody* animal);
} // namespace SquirrelFsm

class SquirrelFsmStateAnimatedBehaviour final : public AnimalFsmStateAnimatedBehaviour {
public:
    static SquirrelFsmStateAnimatedBehaviour* Create(AnimalFsm* machine);
    using AnimalFsmStateAnimatedBehaviour::AnimalFsmStateAnimatedBehaviour;
    // The shared seven sub-states, then the three training states.
    bool Initialise() override;
    AnimalFsmState* CreateConfusedState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateCasualActionsState(AnimalFsm* machine) override;
    AnimalFsmState* CreateDropItemState(AnimalFsm* machine) override;
    AnimalFsmState* CreateDropXpOrbState(AnimalFsm* machine) override;
    AnimalFsmState* CreateSleepingState(AnimalFsm* machine) override;
    AnimalFsmState* CreatePokedState(AnimalFsm* machine) override;
    AnimalFsmState* CreateScuttleState(AnimalFsm* machine, const char* name) override;
};

class SquirrelFsmStatePhysicalBehaviour final : public AnimalFsmStatePhysicalBehaviour {
public:
    static SquirrelFsmStatePhysicalBehaviour* Create(AnimalFsm* machine);
    using AnimalFsmStatePhysicalBehaviour::AnimalFsmStatePhysicalBehaviour;
    AnimalFsmState* CreateCurlState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateUncurlState(AnimalFsm* machine, const char* name) override;
};

// Boxing, or, while some object is labelled "OfferItem", an even chance of
// offering it an acorn instead.
class SquirrelFsmStatePerformRandomDeed final : public AnimalFsmStatePerformRandomDeed {
public:
    using AnimalFsmStatePerformRandomDeed::AnimalFsmStatePerformRandomDeed;
    bool Initialise() override;
};

class SquirrelFsmStatePerformSleeping final : public AnimalFsmStatePerformSleeping {
public:
    using AnimalFsmStatePerformSleeping::AnimalFsmStatePerformSleeping;
    AnimalFsmState* CreateSleepState(AnimalFsm* machine, const char* name) override;
};

namespace SquirrelFsmStates {
AnimalFsmState* CreatePerformCasualActions(AnimalFsm* machine);
AnimalFsmState* CreatePerformDropXpOrb(AnimalFsm* machine);
AnimalFsmState* CreatePerformBoxing(AnimalFsm* machine);
AnimalFsmState* CreatePerformSleeping(AnimalFsm* machine);
AnimalFsmState* CreateCurlAnimation(const char* name, AnimalFsm* machine);
AnimalFsmState* CreateUncurlAnimation(const char* name, AnimalFsm* machine);
} // namespace SquirrelFsmStates
