#pragma once

// Character: the engine base of every animated character. It owns an
// AnimNetworkInstance, a character controller that moves its root
// (CharacterController.h), optionally a behaviour character lent by the pool
// (SomatraPool.h) and the network's debug interface. It runs the network's
// frame in two halves around the physics step and reads back the root
// transform, velocities and facing, the active node flags and this frame's
// markup events.
//
// The frame, once per physics sub-step: UpdatePrePhysics, the physics step
// (PhysXUtils::Simulate), UpdatePostPhysics, then UpdateIfTimePassed (which
// calls the derived Update when dt > 0). Main thread only.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <span>

class AnimNetworkDef;
class AnimNetworkInstance;
class CharacterController;

namespace KR {
class InstanceDebugInterface;
}

namespace platform::physics {
class RigidActor;
}

namespace SR {
class Character;
class RootModule;
} // namespace SR

class Character {
public:
    // Flag bit 1: the root moves a physics capsule (else root motion alone).
    static constexpr uint32_t kFlagPhysicsController = 2;

    // The network instance of `definition` in `animSet` and the controller
    // the flags ask for, placed at the origin. Without the physics flag
    // nothing touches the physics kit. A network that could not be created
    // leaves GetNetworkInstance() null and every update a no-op.
    Character(AnimNetworkDef* definition, uint32_t animSet, uint32_t flags);
    // Shutdown, then delete. Accepts null.
    static void Destroy(Character* character);

    // Called by Teleport after the pose is set.
    virtual void Reset(const QMP::Vector3& position, const QMP::Quat& orientation);
    // Puts the network into its starting state; called first by Teleport.
    virtual void SetInitialNetworkState() = 0;
    // Reacts to a change of the active node flags.
    virtual void UpdatePhysicsBody();
    virtual ~Character();
    virtual void Shutdown();
    // The derived character's frame.
    virtual void Update(float dt);
    virtual void SpareHook();

    // The starting state at the pose, then a full zero-step network update.
    void Teleport(const QMP::Vector3& position, const QMP::Quat& orientation);
    void UpdatePrePhysics(float dt);
    void UpdatePostPhysics(float dt);
    // Update(dt) when dt > 0.
    void UpdateIfTimePassed(float dt);
    // The network up to the physics step, with the controller's step in the
    // middle; answers the runtime's last update state.
    int32_t UpdateNetworkPrePhysics(float dt);
    // The rest of the network's frame, then the world output.
    void UpdateNetworkPostPhysics(float dt);
    // A displacement (world space) the root takes in the next post-physics
    // update on top of the network's trajectory, once: the slide a root
    // motion gives the character's trajectory.
    void SlideTrajectory(const QMP::Vector3& offset) { m_trajectorySlide = offset; }
    // The active node flags again, then UpdatePhysicsBody.
    void RefreshNodeFlags();
    // Stores the lent behaviour character and its network (null, null: none);
    // with both, the debug interface learns the network's module names.
    void SetSomatraCharacter(SR::Character* character, SR::RootModule* behaviourNetwork);

    // Axis times angle of a rotation: for v the vector part and w the scalar,
    // 2 atan2(|v|, w) when w >= 0, -2 atan2(|v|, -w) otherwise; zero when
    // |v| < 1.1920929e-7 or |w| >= 1.
    static QMP::Vector3 AxisAngle(const QMP::Quat& rotation);

    int32_t GetType() const { return m_type; }
    uint32_t GetFlags() const { return m_flags; }
    const QMP::Vector3& GetRootPosition() const { return m_rootPosition; }
    const QMP::Quat& GetRootOrientation() const { return m_rootOrientation; }
    // World space, m/s.
    const QMP::Vector3& GetLinearVelocity() const { return m_linearVelocity; }
    // World space, axis times angle per second.
    const QMP::Vector3& GetAngularVelocity() const { return m_angularVelocity; }
    // The local z axis in the world.
    const QMP::Vector3& GetFacing() const { return m_facing; }
    AnimNetworkInstance* GetNetworkInstance() const { return m_network; }
    CharacterController* GetController() const { return m_controller; }
    SR::Character* GetSomatraCharacter() const { return m_somatraCharacter; }
    SR::RootModule* GetSomatraNetwork() const { return m_somatraNetwork; }
    KR::InstanceDebugInterface* GetDebugInterface() const { return m_debugInterface; }
    // The behaviour body's collision for code outside the glue: each limb's
    // parts' actors, limb after limb, into `actors` (null for a part that is
    // not an articulation link: only links are the body's collision), and
    // each limb's part count into `partsPerLimb`. Stops at either span's end;
    // the limbs written, -1 without a behaviour body.
    int32_t GetBodyLimbActors(std::span<platform::physics::RigidActor*> actors,
                               std::span<uint32_t> partsPerLimb) const;

    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

private:
    // A lent body in the scene moved rigidly from the controller's pose to the
    // given one.
    void CarryBodyTo(const QMP::Vector3& position, const QMP::Quat& orientation);
    int32_t m_type = 0;
    uint32_t m_flags = 0;
    QMP::Vector3 m_rootPosition{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_trajectorySlide;
    QMP::Vector3 m_linearVelocity;
    QMP::Vector3 m_angularVelocity;
    QMP::Vector3 m_facing{0.0f, 0.0f, 1.0f};
    QMP::Quat m_rootOrientation = QMP::Quat::identity();
    AnimNetworkInstance* m_network = nullptr;
    CharacterController* m_controller = nullptr;
    SR::Character* m_somatraCharacter = nullptr;
    SR::RootModule* m_somatraNetwork = nullptr;
    KR::InstanceDebugInterface* m_debugInterface = nullptr;
    bool m_debugNamesGiven = false;
};
