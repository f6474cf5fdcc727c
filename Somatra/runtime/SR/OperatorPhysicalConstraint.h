#pragma once

// The PhysicalConstraint operator node: ties one part of the character's
// physics rig to a physics object of the world (or to the world itself) with
// a six-axis joint for as long as its input says so. The joint is kept in the
// rig's map of temporary joints, so a frame in which the operator is not
// updated lets the rig's sweep release it; the operator releases a joint
// itself only after taking it out of that map again.
//
// Input pins: 0 active (bool, active), 1 rig part (int, 0), 2 and 3 the
// joint's position and rotation vector (axis times angle, radians) in the
// part's frame, 4 the object (null: the world), 5 and 6 the joint's position
// and rotation vector in the object's frame, 7 object mass factor (0).

#include "KR/AttribData.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace platform::physics {
class D6Joint;
class RigidActor;
} // namespace platform::physics

namespace KR {
class Network;
class NodeDef;
class PhysicsRig;
} // namespace KR

namespace SR {

inline constexpr uint16_t kAttribTypeOperatorPhysicalConstraintDef = 103;
inline constexpr uint16_t kAttribTypeOperatorPhysicalConstraintState = 104;

// Type 103, stored.
struct AttribDataOperatorPhysicalConstraintDef : KR::AttribData
{
    // Per axis (X, Y, Z, twist, swing 1, swing 2): set keeps it locked,
    // clear frees it.
    uint8_t m_lockedAxes[6]; // 16
    uint8_t m_pad[2];        // 22
    float m_inertiaScale;    // 24: times the part's base inertia while active

    static constexpr uint32_t kStoredSize = 28;
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

// Type 104, run time only: the joint and where it was made.
struct AttribDataOperatorPhysicalConstraintState : KR::AttribData
{
    platform::physics::D6Joint* m_joint;
    int32_t m_partIndex;
    KR::PhysicsRig* m_rig; // the rig whose joint map holds the joint
};

struct PhysicalConstraintInputs
{
    bool active = true;
    int32_t partIndex = 0;
    QMP::Vector3 partPosition;
    QMP::Vector3 partRotation;
    platform::physics::RigidActor* object = nullptr;
    QMP::Vector3 objectPosition;
    QMP::Vector3 objectRotation;
    float objectMassFactor = 0.0f;
};

// Rotation vector to quaternion: the identity below 1.1920929e-7 radians.
QMP::Quat rotationVectorToQuat(const QMP::Vector3& v);

// Forgets the joint without releasing it: after a frame without an update
// the rig's sweep has already released it.
void forgetPhysicalConstraintJoint(AttribDataOperatorPhysicalConstraintState& state);
// Takes the joint out of its rig's map, releases it and forgets it.
void releasePhysicalConstraintJoint(AttribDataOperatorPhysicalConstraintState& state);
// One update with a rig: drops a joint that is no longer wanted, then makes
// or moves the joint for a valid constraint and marks it wanted in the rig's
// joint map for this step.
void updatePhysicalConstraint(AttribDataOperatorPhysicalConstraintState& state,
                              const AttribDataOperatorPhysicalConstraintDef& def, KR::PhysicsRig& rig,
                              const PhysicalConstraintInputs& in);

KR::AttribData* nodeOperatorPhysicalConstraintOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex,
                                                             KR::Network* net);
void nodeOperatorPhysicalConstraintOutputDeleteInstance(const KR::NodeDef* nodeDef, KR::Network* net,
                                                        uint16_t requestingNodeID);

} // namespace SR
