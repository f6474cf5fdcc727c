#pragma once

// The state that makes the animal's animation network play one request: it
// sends the request until the network shows its active flag (once, when it
// has none) and finishes when the network raises its done flag. Requests for
// other animals (by kind) that must play in step with it are sent and
// watched the same way; a missing animal does not hold the state back. A
// request without a done flag never finishes the state by itself: builders
// give such a state a duration or leave it to a transition.

#include "AnimalFsmState.h"
#include "AnimationRequest.h"
#include "QMP/Quat.h"
#include "TavArray.h"

class AnimalFsmStateAnimation : public AnimalFsmState {
public:
    struct OtherRequest {
        TavHashId animalKey;
        AnimationRequest request;
        uint8_t active = 0;
    };

    // An empty request (counts as done at once); Initialise is called.
    static AnimalFsmStateAnimation* Create(const char* name, AnimalFsm* machine);
    static AnimalFsmStateAnimation* CreateWithRequest(const char* name, AnimalFsm* machine,
                                                      const AnimationRequest& request);

    AnimalFsmStateAnimation(const char* name, AnimalFsm* machine);

    int Update(float dt) override;
    // Clears the active marks, so the next entry sends again.
    void Exit(FsmState* next) override;
    AnimationRequest* GetAnimationRequest() override { return &request; }

    // A record after every record whose key is not greater.
    void AddOtherAnimalRequest(TavHashId animalKey, const AnimationRequest& otherRequest);
    const TavArray<OtherRequest>& GetOtherRequests() const { return m_others; }

    // Sends or watches one request on one animal; true when it is done.
    static bool Step(AnimalBody* animal, const AnimationRequest& request, uint8_t& active);

    AnimationRequest request;
    uint8_t requestActive = 0;

private:
    TavArray<OtherRequest> m_others;
};

// Picks a variant through the first setting on each entry: the nearest
// whole number to r (count - 1).
class AnimalFsmStateRandomAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStateRandomAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    // The value a draw r in [0, 1] writes for `count` variants.
    static float VariantFor(float r, int32_t count);

    int32_t variantCount = 0;
};

// "Poked": squeaks on entry.
class AnimalFsmStatePoked : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStatePoked* Create(AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
};

// Holds the facing it had on entry while its clip plays, so neither physics
// nor animation turns the animal.
class AnimalFsmStateStopTurnAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStateStopTurnAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    QMP::Quat heldOrientation;
};

// Lets the held-item manager follow the clip's item events while it runs;
// on exit whatever is held in slots 0 and 1 is let go.
class AnimalFsmStateOfferItemAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStateOfferItemAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    void Exit(FsmState* next) override;
};
