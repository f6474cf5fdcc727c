#pragma once

// The chicken's top machine, "Chicken": 0 "Entrance", 1 "AnimatedBehaviour",
// 2 "PhysicalBehaviour", 3 "StaticBehaviour", 4 "PerformRodeoLeading", and
// the states the chicken fills them with.

#include "AI/AnimalBehaviourComposites.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPerformStates.h"

class AnimalBody;
class AnimalFsm;

namespace ChickenFsm {
enum TopState : int32_t {
    kEntrance = 0,
    kAnimatedBehaviour = 1,
    kPhysicalBehaviour = 2,
    kStaticBehaviour = 3,
    kRodeo = 4,
};
// Widenings of the camera's field of view for the rodeo's rules.
inline constexpr float kRodeoStartView = 1.1f;
inline constexpr float kRodeoEndView = 1.2f;
AnimalFsm* Create(AnimalBody* animal);
} // namespace ChickenFsm

class ChickenFsmStateAnimatedBehaviour final : public AnimalFsmStateAnimatedBehaviour {
public:
    static ChickenFsmStateAnimatedBehaviour* Create(AnimalFsm* machine);
    using AnimalFsmStateAnimatedBehaviour::AnimalFsmStateAnimatedBehaviour;
    AnimalFsmState* CreateConfusedState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateCasualActionsState(AnimalFsm* machine) override;
    AnimalFsmState* CreateDropItemState(AnimalFsm* machine) override;
    AnimalFsmState* CreateDropXpOrbState(AnimalFsm* machine) override;
    AnimalFsmState* CreateSleepingState(AnimalFsm* machine) override;
    AnimalFsmState* CreatePokedState(AnimalFsm* machine) override;
    AnimalFsmState* CreateScuttleState(AnimalFsm* machine, const char* name) override;
};

class ChickenFsmStatePhysicalBehaviour final : public AnimalFsmStatePhysicalBehaviour {
public:
    static ChickenFsmStatePhysicalBehaviour* Create(AnimalFsm* machine);
    using AnimalFsmStatePhysicalBehaviour::AnimalFsmStatePhysicalBehaviour;
    AnimalFsmState* CreateCurlState(AnimalFsm* machine, const char* name) override;
    AnimalFsmState* CreateUncurlState(AnimalFsm* machine, const char* name) override;
};

// The fly attempt, or the photo bomb while no minigame runs, the camera
// plays or rests and the chicken is out of the picture.
class ChickenFsmStatePerformRandomDeed final : public AnimalFsmStatePerformRandomDeed {
public:
    using AnimalFsmStatePerformRandomDeed::AnimalFsmStatePerformRandomDeed;
    bool Initialise() override;
};

class ChickenFsmStatePerformSleeping final : public AnimalFsmStatePerformSleeping {
public:
    using AnimalFsmStatePerformSleeping::AnimalFsmStatePerformSleeping;
    AnimalFsmState* CreateSleepState(AnimalFsm* machine, const char* name) override;
};

// "Sleep": the eyes close while it plays, when the model has both eyes.
class ChickenFsmStateSleepAnimation final : public AnimalFsmStateAnimation {
public:
    static constexpr const char* kEyeOpen = "TD_CHICKEN_EYEOPEN";
    static constexpr const char* kEyeClosed = "TD_CHICKEN_EYECLOSED";
    static ChickenFsmStateSleepAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    void Exit(FsmState* next) override;

    bool eyesClosed = false;
};

namespace ChickenFsmStates {
AnimalFsmState* CreatePerformCasualActions(AnimalFsm* machine);
AnimalFsmState* CreatePerformFlyAttempt(AnimalFsm* machine);
// "Stop", "PhotoBomb", then "Teleport" back to the chicken's own volume.
AnimalFsmState* CreatePerformPhotoBomb(AnimalFsm* machine);
AnimalFsmState* CreatePerformRodeo(AnimalFsm* machine);
AnimalFsmState* CreatePerformSleeping(AnimalFsm* machine);
} // namespace ChickenFsmStates
