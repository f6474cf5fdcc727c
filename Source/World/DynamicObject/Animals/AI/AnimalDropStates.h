#pragma once

// Laying: the drop-item clip shows its (hidden) item at a point fixed to the
// animal in the frame its drop event (second user value 63) is sampled, and
// holds it there (or pushes it once) until its appear animation ends. The
// drop deed walks up to the player character, plays its tell and lays the
// animal's resource item; however it ends, the item is left in the world,
// visible and collectable.

#include "AnimalBody.h"
#include "AnimalFsmStateAnimation.h"
#include "QMP/Vector3.h"

class AnimalDroppedItem;

class AnimalFsmStateDropItemAnimation : public AnimalFsmStateAnimation {
public:
    static constexpr int32_t kDropEvent = 63;
    static AnimalFsmStateDropItemAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    // 1 once the released item's appear animation has ended.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    QMP::Vector3 releaseOffset;
    float launchStrength = 0.0f;
    uint8_t released = 0;
    AnimalDroppedItem* item = nullptr;
    QMP::Vector3 releasePosition = AnimalUnsetPoint();
};

// The experience-orb drop: the state makes its own orb (10 experience a
// player level) on entry; however it ends, the orb is left visible and
// collectable.
class AnimalFsmStateDropXpOrbAnimation : public AnimalFsmStateDropItemAnimation {
public:
    static constexpr int32_t kExperiencePerLevel = 10;
    static AnimalFsmStateDropXpOrbAnimation* CreateWithRequest(const char* name, AnimalFsm* machine,
                                                               const AnimationRequest& request);
    using AnimalFsmStateDropItemAnimation::AnimalFsmStateDropItemAnimation;
    void Enter(FsmState* previous) override;
    void Exit(FsmState* next) override;

    AnimalDroppedItem* orb = nullptr;
};

class AnimalFsmStatePerformDropItem : public AnimalFsmState {
public:
    static constexpr float kTumboPathRefresh = 2.5f;
    // "Perform Drop Item": 0 the walk to the character, 1 "Drop Item Tell",
    // 2 "Drop Item"; 0 -> 1 -> 2.
    static AnimalFsmStatePerformDropItem* Create(AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    void Deinitialise() override;
    // With a character: the resource item is made hidden at the root.
    void Enter(FsmState* previous) override;
    // A drop that never came shows the item on the navigation mesh.
    void Exit(FsmState* next) override;

    AnimalFsmStateDropItemAnimation* dropState = nullptr;
    AnimalFsmStateAnimation* tellState = nullptr;
    AnimalFsmState* goToState = nullptr;
    AnimalDroppedItem* item = nullptr;
};
