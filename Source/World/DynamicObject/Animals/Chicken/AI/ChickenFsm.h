#pragma once

// The chicken's top machine, "Chicken": 0 "Entrance", 1 "AnimatedBehaviour",
// 2 "PhysicalBehaviour", 3 "StaticBehaviour", 4 "PerformRodeoLeading", and
// the states the chicken fills them with.

#include "AI/AnimalSpeciesAiManager.h"
#include "AI/AnimalSpeciesBehaviours.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPerformStates.h"

class AnimalBody;
class AnimalFsm;

namespace ChickenFsm {
enum TopState : int32_t {
    kEntrance = AnimalSpeciesAiManager::kEntrance,
    kAnimatedBehaviour = AnimalSpeciesAiManager::kAnimatedBehaviour,
    kPhysicalBehaviour = AnimalSpeciesAiManager::kPhysicalBehaviour,
    kStaticBehaviour = AnimalSpeciesAiManager::kStaticBehaviour,
    kRodeo = 4,
};
// Widenings of the camera's field of view for the rodeo's rules.
inline constexpr float kRodeoStartView = 1.1f;
inline constexpr float kRodeoEndView = 1.2f;
AnimalFsm* Create(AnimalBody* animal);
} // namespace ChickenFsm

// The shared composite over the chicken's record; its own are the deeds.
class ChickenFsmStateAnimatedBehaviour final : public AnimalSpeciesAnimatedBehaviour {
public:
    static ChickenFsmStateAnimatedBehaviour* Create(AnimalFsm* machine);
    explicit ChickenFsmStateAnimatedBehaviour(AnimalFsm* machine);
    AnimalFsmState* CreateRandomDeedState(AnimalFsm* machine) override;
};

// The fly attempt, or the photo bomb while no minigame runs, the camera
// plays or rests and the chicken is out of the picture.
class ChickenFsmStatePerformRandomDeed final : public AnimalFsmStatePerformRandomDeed {
public:
    using AnimalFsmStatePerformRandomDeed::AnimalFsmStatePerformRandomDeed;
    bool Initialise() override;
};

namespace ChickenFsmStates {
AnimalFsmState* CreatePerformFlyAttempt(AnimalFsm* machine);
// "Stop", "PhotoBomb", then "Teleport" back to the chicken's own volume.
AnimalFsmState* CreatePerformPhotoBomb(AnimalFsm* machine);
AnimalFsmState* CreatePerformRodeo(AnimalFsm* machine);
} // namespace ChickenFsmStates
