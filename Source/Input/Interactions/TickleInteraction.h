#pragma once

// Tickling the Tumbo: swipes across its torso, by a finger that jerked about
// while it held the Tumbo (TickleInteraction, which the character grab hands
// the finger to) or by a dragged tool (ToolDragInteraction). Both own a
// TickleController, which tests each swipe against the torso and drives the
// network's tickle state: "Tickle" when it is made, the intensity and reach
// parameters every update, "GetUp" when it goes. While one lives and the
// network shows the tickle state, the AI director picks the BeingTickled
// routine (it reads GetLiveCount).
//
// World coordinates in metres, y up; depth is z. Seconds.

#include "GrabInteraction.h"
#include "ObjectDragInteraction.h"

#include "QMP/Vector3.h"

#include <cstdint>

class Tumbo;

class TickleController {
public:
    static constexpr float kPositionScale = 2.0f;
    static constexpr float kIntensityFloor = 0.1f;
    static constexpr float kHitIntensity = 0.2f;
    static constexpr float kRampRate = 1.0f;
    static constexpr float kDecayRate = 0.2f;
    static constexpr float kBodyRadius = 0.4f;
    // The smallest squared pixel movement that counts as a swipe.
    static constexpr float kSwipeMovement = 0.001f;

    // Where the torso is: the body centre, the unit spine axis (upwards)
    // and the side direction (across the torso, square to the spine).
    struct Torso {
        QMP::Vector3 centre;
        QMP::Vector3 spine{1.0f, 0.0f, 0.0f};
        QMP::Vector3 side;
    };

    // Starts the tickle state on `tumbo` (may be null: the numbers still
    // run): the defaults sent, a random draw, "Tickle"; the live count grows.
    // The swipes' rays come from `camera` (not owned), which outlives it.
    TickleController(Tumbo* tumbo, InteractionCamera::View& camera);
    // Intensity 0, "GetUp" while the network shows the tickle state; the
    // live count falls.
    virtual ~TickleController();
    TickleController(const TickleController&) = delete;
    TickleController& operator=(const TickleController&) = delete;

    // The swipe since the last update, from the touch's pixel position and
    // the interaction's drag actor (the finger position sent).
    virtual void Update(float dt, GrabInteraction& interaction);
    // The same with the torso given (null: no torso, nothing is hit) and the
    // touch's pixel position: the hit test, the scramble rule, the network,
    // the decay.
    void Step(float dt, const Torso* torso, const Vector4& pixel);
    // Whether swipe point `q` lies on the torso square; on a hit sets the
    // tickle position, the reach and the stagger (from the intensity before
    // the hit's ramp).
    bool TestTorsoHit(const Torso& torso, const QMP::Vector3& q);
    // Writes the values to the Tumbo's network (and keeps what was sent).
    void ApplyToNetwork();
    // The Tumbo's torso from its physics rig and behaviour body; false
    // without them.
    static bool ReadTorso(const Tumbo* tumbo, Torso* out);

    // Live controllers.
    static int32_t GetLiveCount() { return s_liveCount; }

    Tumbo* tumbo = nullptr;
    float positionScaleX = kPositionScale;
    float positionScaleY = kPositionScale;
    QMP::Vector3 ticklePosition;
    QMP::Vector3 reachTarget;
    QMP::Vector3 reachNormal;
    QMP::Vector3 fingerPosition;
    QMP::Vector3 staggerVelocity;
    float previousTouch[3] = {0.0f, 0.0f, 0.0f};
    float intensityFloor = kIntensityFloor;
    float hitIntensity = kHitIntensity;
    float rampRate = kRampRate;
    float decayRate = kDecayRate;
    float bodyRadius = kBodyRadius;
    float intensity = kIntensityFloor;
    // What the last ApplyToNetwork sent.
    float sentIntensity = 0.0f;
    QMP::Vector3 sentStagger;

private:
    static int32_t s_liveCount;
    InteractionCamera::View& m_camera;
};

// The finger itself tickling: a small kinematic sphere that follows the
// touch at the Tumbo's hip depth.
class TickleInteraction : public GrabInteraction {
public:
    static constexpr float kSphereRadius = 0.1f;

    // Takes the finger over from the character grab it replaces (made
    // through CreateFromParent), on the Tumbo of `game` (not owned), which
    // outlives it.
    TickleInteraction(Interaction& parent, InteractionGame::World& game);
    ~TickleInteraction() override;

    void* GetTargetActor() override;
    void Update(float dt) override;
    platform::physics::RigidActor* GetDraggedActor() override { return nullptr; }
    // The Tumbo's centre-of-mass velocity (w 0); zero without one.
    void GetDraggedVelocity(Vector4* out) override;
    // The Tumbo's hip position; zero without one.
    void GetDraggedPosition(Vector4* out) override;
    void ApplyForce(const Vector4&) override {}

    TickleController* tickle = nullptr;

private:
    InteractionGame::World& m_game;
};

// The drag of a tool object, which tickles as it goes. A tap on a tool makes
// nothing.
class ToolDragInteraction : public ObjectDragInteraction {
public:
    ToolDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* tool, const TouchHitRecord& record,
                        InteractionGame::World& game);
    ~ToolDragInteraction() override;

    void Update(float dt) override;

    TickleController* tickle = nullptr;
    DynamicObject* tool = nullptr;
};
