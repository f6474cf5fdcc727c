#pragma once

// Blowing up a balloon: in balloon mode a resting finger inflates a new
// balloon where it rests, unless another finger already blows one up close
// by (it waits until that one lets go); dragging the finger 50 pixels away,
// or the balloon flying off, turns the interaction into a carry of the
// balloon (BalloonGrabInteraction). A balloon still inflating when the finger
// lifts is popped (let go).
//
// The balloon object belongs to the world's object types; the interactions
// reach it through the InteractionBalloons::World their maker hands them
// (the gesture dispatch, with the game's), and the Tumbo that reaches for it
// through the game's InteractionGame::World.

#include "GrabInteraction.h"
#include "Interaction.h"

#include "Camera/CameraFrameTarget.h"
#include "QMP/Vector3.h"
#include "TavString.h"

#include <cstdint>

class DynamicObject;
class Tumbo;
struct PhysicsActorRecord;

namespace platform::physics {
class RigidActor;
}

namespace InteractionGame {
class World;
}

namespace InteractionBalloons {

// What the balloon interactions do to balloons; the program makes one (the
// balloons sit above the touches) and hands it to the gesture dispatch,
// tests their own. Every operation here does nothing and every question
// answers false, null or 0: a world of no balloons.
class World {
public:
    virtual ~World() = default;

    // A new balloon at a world point, of the colour the world's inventory
    // has picked.
    virtual DynamicObject* Create(const Vector4&) { return nullptr; }
    // Lets go of a balloon not yet released (nothing to one already is).
    virtual void Pop(DynamicObject*) {}
    // Let go to fly away.
    virtual bool IsReleased(const DynamicObject*) const { return false; }
    // Still being blown up: growing where it is held, not yet let go.
    virtual bool IsBlowingUp(const DynamicObject*) const { return false; }
    // Where its string is pulled.
    virtual void SetHeldPosition(DynamicObject*, const Vector4&) {}
    // The balloon touch list: accepted while the inventory holds more
    // balloons than there are touches; removed; whether another touch's
    // target lies within a squared horizontal distance of 0.5.
    virtual bool RegisterTouch(Interaction*) { return false; }
    virtual void RemoveTouch(Interaction*) {}
    virtual bool IsTouchNearOther(Interaction*) const { return false; }
    // The Tumbo's "Dynamic Object" interest in the balloon (0: none), its
    // removal, and the balloon's own interest.
    virtual uintptr_t RegisterInterest(DynamicObject*) { return 0; }
    virtual void UnregisterInterest(uintptr_t) {}
    virtual void RegisterOwnInterest(DynamicObject*) {}
    // Ties: the string to an actor at a point; the balloon to a body part of
    // the Tumbo (limb or side index); to an object's actor at a point (the
    // finger's pixel); untied. The actor the string is tied to (null: none).
    virtual void AttachAtPoint(DynamicObject*, platform::physics::RigidActor*, const Vector4&) {}
    virtual void AttachToCharacter(DynamicObject*, platform::physics::RigidActor*, const Vector4&, Tumbo*, int32_t) {}
    virtual void AttachToObject(DynamicObject*, PhysicsActorRecord*, const Vector4&, DynamicObject*, const Vector4&) {}
    virtual void Detach(DynamicObject*) {}
    virtual const platform::physics::RigidActor* TiedTo(const DynamicObject*) const { return nullptr; }
    // Whether the Tumbo reaches for its "Grab Point" interest.
    virtual void SetInterestFlags(uintptr_t, bool) {}
    // A hold on an object in the world: whether it is a balloon, and whether
    // that balloon is full enough and whole, so a finger may carry it.
    virtual bool IsBalloon(const DynamicObject*) const { return false; }
    virtual bool CanBeCarried(const DynamicObject*) const { return false; }
};

} // namespace InteractionBalloons

class BalloonInteraction : public Interaction {
public:
    // Pixels the finger may move before the balloon is carried off.
    static constexpr float kCarryDistance = 50.0f;

    // `position`: the world point under the finger, where the balloon grows.
    // `world` and `game` (not owned) outlive the interaction and the carry it
    // becomes.
    BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& position, InteractionBalloons::World& world,
                       InteractionGame::World& game);
    // The framing stops, the touch leaves the list, a balloon still held is
    // popped, and the Tumbo's interest passes to the balloon itself.
    ~BalloonInteraction() override;

    void GetTargetPosition(Vector4* out) override;
    void Update(float dt) override;
    void End() override;

    bool registered = false;
    DynamicObject* balloon = nullptr;
    Vector4 targetPosition;
    CameraFrameTargetRecord frameTarget;
    uintptr_t interest = 0;

    InteractionBalloons::World& GetWorld() const { return m_world; }
    InteractionGame::World& GetGame() const { return m_game; }

private:
    void CreateBalloonIfFree();

    InteractionBalloons::World& m_world;
    InteractionGame::World& m_game;
};

// The finger carrying a balloon by its string: the string is tied to a
// kinematic drag actor that follows the finger, so the balloon floats along
// behind it. A balloon carried off while it is still being blown up goes
// along at the string's end, tied as soon as it is big enough, and keeps
// growing until it is full or the finger lifts, which lets it go as lifting
// the blowing finger does. The Tumbo watches it and reaches for it near its chest,
// switching hands as it crosses, and catches it with the reaching hand
// (which ends the carry). Lifting the finger over one of the Tumbo's limbs
// ties the balloon there; over an object that takes balloons, to it.
class BalloonGrabInteraction : public GrabInteraction {
public:
    static constexpr int32_t kEventCarried = 52;
    static constexpr int32_t kEventDropped = 54;
    static constexpr int32_t kEventThrown = 55;
    static constexpr float kThrowSpeedSquared = 16.0f;
    static constexpr float kChestHeight = 0.7f;
    static constexpr float kReachDistance = 1.5f;
    static constexpr float kGiveUpDistance = 2.0f;
    static constexpr float kCatchDistance = 0.08f;
    static constexpr float kCatchDepth = 1.0f;

    // `world` and `game` (not owned) outlive the carry.
    BalloonGrabInteraction(const ExtendedTouchEvent& touch, DynamicObject* balloon, InteractionBalloons::World& world,
                           InteractionGame::World& game);
    // Takes the balloon over from the inflation that becomes this carry, in
    // the inflation's worlds.
    explicit BalloonGrabInteraction(BalloonInteraction& parent);
    ~BalloonGrabInteraction() override;

    void OnTouchEnded() override;
    void Update(float dt) override;
    bool HoldsActor(const platform::physics::Actor* actor) override;
    // Stops the framing only: the balloon stays tied until destruction.
    void End() override;
    platform::physics::RigidActor* GetDraggedActor() override;
    void GetDraggedVelocity(Vector4* out) override;
    void GetDraggedPosition(Vector4* out) override;
    // f.z times 100, on every body of the balloon.
    void ApplyForce(const Vector4& force) override;

    // What the Tumbo does about a balloon at `p`: steps 4 to 6 of the
    // update against the Tumbo's state (flags read from `tumbo`).
    void Reach(Tumbo* tumbo, const Vector4& p);

    // The Tumbo as the reach sees it.
    struct ReachState {
        bool followAnimation = true;
        bool idle = true;
        bool grabLeft = false, grabRight = false;
        bool holdLeft = false, holdRight = false;
        float holdLeftParameter = 0.0f, holdRightParameter = 0.0f;
        QMP::Vector3 root;
        // The Hip tracker's x and z axes.
        QMP::Vector3 x{1.0f, 0.0f, 0.0f};
        QMP::Vector3 z{0.0f, 0.0f, 1.0f};
        QMP::Vector3 leftHand, rightHand;
    };
    struct ReachDecision {
        // At most two requests, in order (null: none).
        const char* requests[2] = {nullptr, nullptr};
        bool interestOn = false;
        // The reaching hand caught it: 0 left, 1 right, -1 no catch.
        int32_t caughtBy = -1;
    };
    static ReachDecision Decide(const ReachState& state, const Vector4& p);

    PhysicsActorRecord* balloonActor = nullptr;
    DynamicObject* balloon = nullptr;
    uintptr_t grabInterest = 0;
    // The Tumbo caught it: the lift neither flicks it nor reports it.
    bool caught = false;

private:
    void Attach();
    // Ties a balloon still being blown up once it is big enough to tie.
    void TieWhileBlownUp(const Vector4& p);

    InteractionBalloons::World& m_world;
    InteractionGame::World& m_game;
};
