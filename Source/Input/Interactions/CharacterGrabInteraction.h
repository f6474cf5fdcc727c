#pragma once

// The player holding the Tumbo by one limb: one physics part of its
// behaviour body (a hand, the head, an ankle or the spine) is pinned to the
// grab base's kinematic drag actor by a D6 joint with a linear and an
// orientation drive, so the rest of the body hangs and swings. While held,
// the grab tells the character's network which limb is held and where the
// finger wants it, and a small reaction machine picks how the body behaves
// (falling, posing, dangling, wriggling, reaching, lying). Several fingers may
// hold the Tumbo at once, one grab each; together they limit how far each may
// stretch the body. A jerky drag by anything but a hand becomes tickling.
//
// World coordinates in metres, y up; depth is z. Seconds.

#include "GrabInteraction.h"

#include <cstdint>

class Tumbo;

namespace InteractionGame {
class World;
}

namespace platform::physics {
class RigidActor;
}

class CharacterGrabInteraction : public GrabInteraction {
public:
    enum Limb : int32_t { kLeftHand = 0, kRightHand, kHead, kLeftAnkle, kRightAnkle, kSpine };
    enum ReactionState : int32_t {
        kFreeFall = 0,
        kPose,
        kNoPose,
        kHangingByAnkle,
        kWriggle,
        kReach,
        kHeadWriggle,
        kLying,
    };
    // One finger's allowed stretch of the body (metres); with n fingers
    // kStretch / (n - 0.25), and a finger past kStretch lets go.
    static constexpr float kStretch = 0.5f;
    // Release speed (m/s) from which the last finger throws, squared.
    static constexpr float kThrowSpeedSquared = 16.0f;
    // The target's height range.
    static constexpr float kMinimumHeight = 0.2f;
    static constexpr float kMaximumHeight = 10.0f;
    // Game events.
    static constexpr int32_t kEventGrabbed = 52;
    static constexpr int32_t kEventGrabDestroyed = 53;
    static constexpr int32_t kEventDropped = 54;
    static constexpr int32_t kEventThrown = 55;

    // Grabs `character` (may be null: nothing is attached, the machine and
    // the limits still run) by `limb`; `pickedPart` is reported on a throw.
    // `game` (not owned) outlives the grab and the tickle it may become.
    CharacterGrabInteraction(const ExtendedTouchEvent& touch, Tumbo* character, int32_t limb, int32_t pickedPart,
                             InteractionGame::World& game);
    ~CharacterGrabInteraction() override;

    void Update(float dt) override;
    void OnTouchEnded() override;
    void* GetTargetActor() override { return character; }
    // Safe without an interest and when called again.
    void End() override;

    platform::physics::RigidActor* GetDraggedActor() override;
    void GetDraggedVelocity(Vector4* out) override;
    void GetDraggedPosition(Vector4* out) override;
    void ApplyForce(const Vector4& force) override;

    void AttachToLimb(float stiffness, float damping, float slerpStiffness, float slerpDamping);
    // The shake test that turns a non-hand grab into tickling.
    void CreateInteractionFromParent();

    // The stretch rule: s is the target's offset from the attach point,
    // `fingers` the live grab count, `handsHolding` what the Tumbo holds.
    // Answers the allowed offset; `outLetGo` says the finger lets go.
    static platform::physics::Vec3 LimitStretch(const platform::physics::Vec3& s, int32_t fingers,
                                                int32_t handsHolding, bool* outLetGo);

    // What the reaction machine reads each update.
    struct ReactionInputs {
        // y of the unit vector from the mean ankle to spine_hi.
        float up = 1.0f;
        bool moving = false;
        bool onGround = false;
        float groundTime = 0.0f;
        float torsoUpY = 1.0f;
        // Hip z axis y and spine_hi x axis y, for the lying pose.
        float lyingTilt = 0.0f;
    };
    // Transitions, then the current state's step (the state timer is
    // advanced by Update, not here).
    void RunReactionMachine(const ReactionInputs& in);

    // The live character-grab count.
    static int32_t GetLiveCount() { return s_liveCount; }

    Tumbo* character = nullptr;
    platform::physics::RigidActor* heldPartActor = nullptr;
    int32_t limb = 0;
    int32_t pickedPart = 0;
    Vector4 smoothedDirection;
    Vector4 grabOffset;
    float stateTimer = 0.0f;
    float jerk = 0.0f;
    uintptr_t grabInterest = 0;
    bool spineFromBehind = false;
    int32_t reactionState = kPose;
    // Frames the hotspot the held Tumbo is drawn to, with the Tumbo (the
    // record stays framed with the grab's).
    CameraFrameTargetRecord hotspotFrameTarget;
    // The random draws of the reaction machine (0 to 1).
    float (*random)() = nullptr;

private:
    void SendRequest(const char* name);
    void SendRequestUnless(const char* name, uint32_t flag);
    void SetParameter(const char* name, float value);
    void SetWriggle(float leftArm, float rightArm, float leftLeg, float rightLeg);
    void ChooseFromNoPose();
    // Once per grab, whatever ends it first: the live count, "BeingHeld",
    // and for the last grab "Released" and the drop or throw event.
    void ReleaseBookkeeping();

    // The held part's world pose; `fallback` without a held part.
    platform::physics::Transform HeldPartPose(const platform::physics::Transform& fallback) const;

    bool m_counted = false;
    InteractionGame::World& m_game;
    static int32_t s_liveCount;
};
