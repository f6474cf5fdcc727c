#pragma once

// The ball gun's animation character: the gun's network (type 8,
// "BallGun.qmb") with no body of its own. The gun drives it by the names of
// its network (the requests "Fire" and "Crank", the control parameters and
// the states "Default", "Bored" and "Cheeky"); each name's identifier is
// read at use, so a restart that binds another definition is followed. The
// world's renderer copies its pose onto the gun's model. Main thread.

#include "Character.h"

#include "QMP/Quat.h"

#include <cstdint>

class AnimNetworkDef;

class BallGunCharacter final : public Character {
public:
    // A character on the definition, put into its starting state. A null
    // definition (the network did not load) gives null: the gun then stands
    // in its "Default" state.
    static BallGunCharacter* Create(AnimNetworkDef* definition);
    // Null is ignored.
    static void Destroy(BallGunCharacter* character);

    // Clears the request conditions of the top state machine ("mainNetwork")
    // and sets it to that same state, then settles the network.
    void SetInitialNetworkState() override;
    // One frame of the network, no physics. It is also the character's
    // frame hook, so the engine's per-frame call lands here.
    void Update(float dt) override;

    // A float control parameter by its path; 0 for a name the gun's
    // network does not have.
    float GetParameter(const char* name) const;
    void SetParameter(const char* name, float value);
    // Sends the request; false for an unknown name or no node took it.
    bool Request(const char* name);
    bool IsNodeActive(const char* node) const;

    // The rig joint's position in the last pose turned by the root
    // orientation (relative to the gun's root); false when the rig has no
    // such joint.
    bool GetJointOffset(const char* joint, float out[3]) const;
    // The forward (+z) axis of the rig joint turned by the root orientation;
    // false without the joint.
    bool GetJointForward(const char* joint, float out[3]) const;
    // The scale the animation gives barrel 0, 1 or 2 ("Barrel_A" to
    // "Barrel_C" of the model): its scale joint's local position times 10;
    // false without the joint or for another index.
    bool GetBarrelScale(int32_t barrel, float out[3]) const;
    // The model's node that takes that scale; null for another index.
    static const char* GetBarrelNode(int32_t barrel);
    void SetGunOrientation(const QMP::Quat& orientation) { m_gunOrientation = orientation; }
    const QMP::Quat& GetGunOrientation() const { return m_gunOrientation; }

private:
    explicit BallGunCharacter(AnimNetworkDef* definition);
    ~BallGunCharacter() override = default;
    // The rig joint's index in the last pose, or -1.
    int32_t FindPoseJoint(const char* joint) const;

    QMP::Quat m_gunOrientation = QMP::Quat::identity();
};
