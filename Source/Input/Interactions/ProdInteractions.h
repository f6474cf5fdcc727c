#pragma once

// A tap that pokes: the finger's ray pushes the touched body of an object,
// or the Tumbo plays a touch reaction or takes an impulse on the touched
// body part. A prod does all of its work when it is made (sound, push,
// requests, game event 50); afterwards it only waits for its finger, which a
// tap lifts at once.

#include "Interaction.h"
#include "TouchHitRecord.h"

#include <cstdint>

class DynamicObject;

namespace platform::physics {
class RigidActor;
}
namespace InteractionGame {
class World;
}

// A finger's world ray: origin and unit direction.
struct InteractionRay {
    Vector4 origin;
    Vector4 direction;
};

class RayInteraction : public Interaction {
public:
    RayInteraction(const ExtendedTouchEvent& touch, const InteractionRay& ray);
    void Update(float) override {}

    // The body a prod pushed; null until then.
    platform::physics::RigidActor* targetBody = nullptr;
    InteractionRay ray;
};

class ObjectProdInteraction : public RayInteraction {
public:
    // Prod strength: the object's total mass times its "ProdForce" (N per
    // kg), along the ray at the touched point; a grabbable object is offered
    // to the player's routines of `game`.
    ObjectProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record, const InteractionRay& ray,
                          DynamicObject* object, InteractionGame::World& game);
    // Allocated under "Interactions"; the caller installs it.
    static ObjectProdInteraction* Construct(const ExtendedTouchEvent& touch, const TouchHitRecord& record,
                                            const InteractionRay& ray, DynamicObject* object,
                                            InteractionGame::World& game);
    void* GetTargetObject() override;

    DynamicObject* object = nullptr;
    // Whether the constructor reached its end (a static hit actor stops it
    // before the push and the event).
    bool prodded = false;
};

class AnimalProdInteraction : public ObjectProdInteraction {
public:
    // The object prod, then the animal's AI (in `game`) reacts and event 50
    // follows again with two arguments.
    AnimalProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record, const InteractionRay& ray,
                          DynamicObject* animal, InteractionGame::World& game);
    static AnimalProdInteraction* Construct(const ExtendedTouchEvent& touch, const TouchHitRecord& record,
                                            const InteractionRay& ray, DynamicObject* animal,
                                            InteractionGame::World& game);
};

class PunchBagProdInteraction : public ObjectProdInteraction {
public:
    // Balloons on the bag needed before a prod asks the Tumbo to punch it.
    static constexpr int32_t kBalloonsForRoutine = 3;
    PunchBagProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record, const InteractionRay& ray,
                            DynamicObject* bag, InteractionGame::World& game);
};

class TumboProdInteraction : public RayInteraction {
public:
    // Emotion stimulus of a poke (emotion 0).
    static constexpr float kStimulus = 0.35f;
    // Limb 0 left arm, 1 right arm, 2 head, 3 left leg, 4 right leg, 5 spine;
    // the part within the limb; the head spot (-1, or 6, 7, 8). The Tumbo
    // and its mind are `game`'s.
    TumboProdInteraction(const ExtendedTouchEvent& touch, const InteractionRay& ray, int32_t limb, int32_t part,
                         int32_t headSpot, InteractionGame::World& game);
    // The reaction index a touch picks (-1: none): the head spot for the
    // head and anything unlisted; the hand (an arm's last part) 4 or 5, the
    // foot (a leg's last part) 2 or 3, the chest (the spine's last part) 0
    // and the belly below it 1. `lastPart` is the touched limb's last part
    // index: the body's limbs need not have as many parts as the five-part
    // arm of the reaction table (this body's arms have four).
    static int32_t ReactionIndex(int32_t limb, int32_t part, int32_t lastPart, int32_t headSpot);

    // What the prod did: a reaction played (its index), or impulses.
    int32_t reaction = -1;
};
