#pragma once

// The squirrel's top machine, "Squirrel": 0 "Entrance", 1
// "AnimatedBehaviour", 2 "PhysicalBehaviour", 3 "StaticBehaviour", 4
// "PerformRodeoSupporting" (riding the chicken while it leads its rodeo),
// and the states the squirrel fills them with.

#include "AI/AnimalSpeciesAiManager.h"
#include "AI/AnimalSpeciesBehaviours.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPerformStates.h"

class AnimalBody;
class AnimalFsm;

namespace SquirrelFsm {
enum TopState : int32_t {
    kEntrance = AnimalSpeciesAiManager::kEntrance,
    kAnimatedBehaviour = AnimalSpeciesAiManager::kAnimatedBehaviour,
    kPhysicalBehaviour = AnimalSpeciesAiManager::kPhysicalBehaviour,
    kStaticBehaviour = AnimalSpeciesAiManager::kStaticBehaviour,
    kRodeoSupporting = 4,
};
// The animated behaviour's sub-states.
enum AnimatedState : int32_t {
    kStart = 0,
    kConfused = 1,
    kCasualActions = 2,
    kSleeping = 3,
    kDropItem = AnimalSpeciesAiManager::kDropItemState,
    kScuttle = 5,
    kPoked = 6,
    kTrainingBounce = 7,
    kTrainingPunch = 8,
    kTrainingDeflect = 9,
    kAnimatedStateCount = 10,
};
inline constexpr float kBoxTime = 5.0f;
AnimalFsm* Create(AnimalBody* animal);
} // namespace SquirrelFsm

// The shared composite over the squirrel's record; its own are the three
// training states and the deeds.
class SquirrelFsmStateAnimatedBehaviour final : public AnimalSpeciesAnimatedBehaviour {
public:
    static SquirrelFsmStateAnimatedBehaviour* Create(AnimalFsm* machine);
    explicit SquirrelFsmStateAnimatedBehaviour(AnimalFsm* machine);
    // The shared seven sub-states, then the three training states.
    bool Initialise() override;
    AnimalFsmState* CreateRandomDeedState(AnimalFsm* machine) override;
};

// Boxing, or, while some object is labelled "OfferItem", an even chance of
// offering it an acorn instead.
class SquirrelFsmStatePerformRandomDeed final : public AnimalFsmStatePerformRandomDeed {
public:
    using AnimalFsmStatePerformRandomDeed::AnimalFsmStatePerformRandomDeed;
    bool Initialise() override;
};

namespace SquirrelFsmStates {
AnimalFsmState* CreatePerformBoxing(AnimalFsm* machine);
} // namespace SquirrelFsmStates
