#pragma once

// The character controllers that move a Character's root (Character.h).
// KinematicCharacterController moves it by the network's trajectory (root
// motion) alone; PhysicsCharacterController moves a capsule controller of the
// physics kit by that trajectory plus gravity and reports ground contact,
// the ground-contact time and whether the movement was achieved back to the
// network. Main thread only, inside the world's or the owner's update.

#include "KR/CharacterController.h"
#include "PhysX3/CharacterControllerPhysX3.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include "platform/physics/CharacterController.h"

#include <cstdint>

namespace KR {
class Network;
class PhysicsRig;
class PhysicsScenePhysX3;
} // namespace KR

class CharacterController {
public:
    CharacterController() = default;
    virtual ~CharacterController() = default;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // One step of dt seconds; 1 when the root moved.
    virtual int32_t Update(float dt) = 0;
    // The runtime-side controller handed to the network; null: none.
    virtual KR::CharacterControllerInterface* GetControllerInterface() = 0;
    virtual void OnTeleport(const QMP::Vector3& position) { (void)position; }
    virtual void PostPhysicsUpdate(float dt) { (void)dt; }
    virtual void SetCollideWithGroup1(bool collide) { (void)collide; }
    virtual void SetPhysicsRig(KR::PhysicsRig* rig) { (void)rig; }
    virtual KR::PhysicsRig* GetPhysicsRig() const { return nullptr; }
    // Whether a moving body under the character lifted it more than it
    // asked to rise on the last step (only a physical capsule can be).
    virtual bool WasLifted() const { return false; }

    // Position and previous position, then OnTeleport.
    void SetPosition(const QMP::Vector3& position);
    // Orientation and previous orientation.
    void SetOrientation(const QMP::Quat& orientation);
    void SetPositionAndOrientation(const QMP::Vector3& position, const QMP::Quat& orientation);

    const QMP::Vector3& GetPosition() const { return m_position; }
    const QMP::Quat& GetOrientation() const { return m_orientation; }
    const QMP::Vector3& GetPreviousPosition() const { return m_previousPosition; }
    const QMP::Quat& GetPreviousOrientation() const { return m_previousOrientation; }
    // The network's trajectory delta of the step, in the character's frame.
    const QMP::Vector3& GetDeltaTranslation() const { return m_deltaTranslation; }
    const QMP::Quat& GetDeltaAttitude() const { return m_deltaAttitude; }
    KR::Network* GetNetwork() const { return m_network; }

protected:
    // The network's world root transform of the pose (keepPrevious as the
    // runtime takes it).
    void WriteNetworkRoot(bool keepPrevious);
    void ResetNetworkRoot();

    QMP::Vector3 m_worldDisplacement;
    // A new controller waits below the world until placed.
    QMP::Vector3 m_position{0.0f, -1000.0f, 0.0f};
    QMP::Quat m_orientation = QMP::Quat::identity();
    QMP::Vector3 m_previousPosition{0.0f, -1000.0f, 0.0f};
    QMP::Quat m_previousOrientation = QMP::Quat::identity();
    QMP::Vector3 m_deltaTranslation;
    QMP::Quat m_deltaAttitude = QMP::Quat::identity();
    KR::Network* m_network = nullptr;
};

class KinematicCharacterController final : public CharacterController {
public:
    // The network the controller reads its trajectory from; its world root
    // transform follows the controller's pose from now on.
    void SetNetwork(KR::Network* network);
    // Moves and turns the root by the network's trajectory delta and writes
    // the new pose into the network. 1.
    int32_t Update(float dt) override;
    KR::CharacterControllerInterface* GetControllerInterface() override { return nullptr; }
};

// The PhysX behaviour flags the capsule gets for what it touches: ride on
// shapes, slide off other controllers.
class CharacterControllerBehaviour final : public platform::physics::ControllerBehaviorCallback {
public:
    uint8_t flagsFor(const platform::physics::Shape&, const platform::physics::Actor&) override
    {
        return platform::physics::ControllerBehavior::RideOnObject;
    }
};

// What the capsule touched: the push force and step, and a set of touched
// objects with timers (53 slots, open addressing) that run down each step.
class CharacterControllerHitReport final : public platform::physics::ControllerHitReport {
public:
    static constexpr uint32_t kSlots = 53;
    static constexpr uint32_t kThreshold = 42;

    void onShapeHit(const platform::physics::ControllerShapeHit&) override {}
    void SetMaxPushForce(float force) { m_maxPushForce = force; }
    float GetMaxPushForce() const { return m_maxPushForce; }
    void SetTimeStep(float dt) { m_timeStep = dt; }
    // Lowers every stored timer by dt, not below 0.
    void Decay(float dt);
    // Stores (or refreshes) an object's timer; false when the set is full.
    bool Touch(const void* object, float seconds);
    // The object's timer; -1 when it is not in the set.
    float GetTimer(const void* object) const;

private:
    const void* m_keys[kSlots] = {};
    float m_timers[kSlots] = {};
    uint64_t m_used = 0;
    uint32_t m_count = 0;
    float m_maxPushForce = 0.0f;
    float m_timeStep = 0.0f;
};

class PhysicsCharacterController final : public CharacterController {
public:
    // The capsule when the network's controller definition gives none.
    static constexpr float kDefaultHeight = 105.0f;
    static constexpr float kDefaultRadius = 20.0f;
    static constexpr float kDefaultSkinWidth = 0.1f;
    static constexpr float kDefaultStepHeight = 25.0f;
    static constexpr float kDefaultPushForce = 500.0f;
    static constexpr float kDefaultSlopeDegrees = 45.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    // Filter word 0 of the capsule's shape (a character capsule) and its
    // word 1 (what it collides with).
    static constexpr uint32_t kShapeWord0 = 8;
    static constexpr uint32_t kShapeWord1 = 17;
    // Word 1 of the move's query: without and with the group-1 bit.
    static constexpr uint32_t kMoveWord1 = 0x39;
    static constexpr uint32_t kMoveWord1WithoutGroup1 = 0x3b;

    PhysicsCharacterController() = default;
    ~PhysicsCharacterController() override;

    // Makes the capsule for the network's controller definition at the
    // current position (scaled by `scale`). 1 when made; 0 when a capsule
    // already exists or the manager refuses the description. `scene` may be
    // null (up (0, 1, 0), no gravity).
    int32_t Initialise(KR::Network* network, KR::PhysicsScenePhysX3* scene,
                       platform::physics::ControllerManager* manager, platform::physics::Material* material,
                       float scale);
    // The desired displacement from the network's trajectory and gravity,
    // then MoveBy with it.
    int32_t Update(float dt) override;
    // The move of a step: sweeps the capsule by a world displacement (with
    // the slope stick on the ground), then reads back the position, ground
    // contact, ground-contact time and achieved movement.
    void MoveBy(const QMP::Vector3& displacement, float dt);
    KR::CharacterControllerInterface* GetControllerInterface() override { return &m_kinetraController; }
    void OnTeleport(const QMP::Vector3& position) override;
    void PostPhysicsUpdate(float dt) override;
    void SetCollideWithGroup1(bool collide) override { m_collideWithGroup1 = collide ? 1 : 0; }
    void SetPhysicsRig(KR::PhysicsRig* rig) override { m_physicsRig = rig; }
    KR::PhysicsRig* GetPhysicsRig() const override { return m_physicsRig; }

    // Switches the capsule shape's simulation and scene-query flags.
    void SetControllerShapeEnabled(bool enabled);
    // The definition's radius and skin width times radiusScale, height and
    // step height times heightScale; a changed capsule keeps its foot.
    void ResizeCapsule(float radiusScale, float heightScale);

    bool IsControllerActive() const { return m_active != 0; }
    bool IsTouchingDown() const { return m_touchingDown != 0; }
    // On the ground: the capsule's move touched down, or, while the rig
    // carries the body and the capsule stands aside, something the capsule
    // would stand on lies within a step below the body's lowest part. The
    // ground shape is then what was found there.
    bool IsSupported() const { return m_touchingDown != 0 || m_rigSupported != 0; }
    bool WasLifted() const override { return m_lifted != 0; }
    // Seconds on the ground (positive) or in the air (negative); 0 on the
    // step that changed.
    float GetGroundContactTime() const { return m_groundContactTime; }
    // 0 when the capsule, on the ground, did not move the way it was asked
    // across the ground.
    int32_t GetAchievedMovement() const { return m_achievedMovement; }
    platform::physics::CapsuleController* GetCapsule() const { return m_capsule; }
    platform::physics::Shape* GetGroundShape() const { return m_state.touchedShape; }
    const QMP::Vector3& GetCentreOffset() const { return m_centreOffset; }
    const QMP::Vector3& GetVerticalVelocity() const { return m_verticalVelocity; }
    CharacterControllerHitReport& GetHitReport() { return m_hitReport; }
    KR::CharacterControllerPhysX3& GetKinetraController() { return m_kinetraController; }

private:
    struct Dimensions {
        float height = 0.0f;
        float radius = 0.0f;
        float skinWidth = 0.0f;
        float stepHeight = 0.0f;
        float pushForce = 0.0f;
        float slopeDegrees = 0.0f;
    };
    QMP::Vector3 Gravity() const;
    QMP::Vector3 NormalisedGravity() const;
    void ComputeDesiredDisplacement(float dt);
    bool Overridden() const;
    // While the rig carries the body: a ray from a step above the rig's
    // lowest part to a step below it, passing over every rig's parts and
    // triggers, sets the ground shape and the rig-supported byte.
    void FindGroundUnderRig();

    KR::PhysicsRig* m_physicsRig = nullptr;
    KR::PhysicsScenePhysX3* m_scene = nullptr;
    QMP::Vector3 m_slopeStick;
    QMP::Vector3 m_centreOffset;
    QMP::Vector3 m_verticalVelocity;
    QMP::Vector3 m_up{0.0f, 1.0f, 0.0f};
    CharacterControllerHitReport m_hitReport;
    CharacterControllerBehaviour m_behaviour;
    platform::physics::CapsuleController* m_capsule = nullptr;
    platform::physics::ControllerState m_state;
    platform::physics::ControllerManager* m_manager = nullptr;
    Dimensions m_current;
    Dimensions m_definition;
    uint8_t m_physicalNodes = 0;
    uint8_t m_active = 1;
    uint8_t m_touchingDown = 0;
    uint8_t m_touchingDownLastStep = 0;
    uint8_t m_collideWithGroup1 = 1;
    uint8_t m_lifted = 0;
    uint8_t m_rigSupported = 0;
    float m_scale = 1.0f;
    float m_timeStep = 0.0f;
    float m_groundContactTime = 0.0f;
    int32_t m_achievedMovement = 1;
    KR::CharacterControllerPhysX3 m_kinetraController;
};
