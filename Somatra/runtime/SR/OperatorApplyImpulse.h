#pragma once

// The ApplyImpulse operator node: an impulse on one part of the physics rig,
// and on the whole body, from its input control parameters, applied when its
// single output pin (an int holding 0) is pulled.
//
// Input pins: 0 part index (int, -1), 1 part magnitude (0), 2 part torque
// multiplier, 3 part mass exponent, 4 body magnitude (0), 5 body linear
// multiplier, 6 body angular multiplier, 7 body mass exponent (floats; the
// definition's defaults when unconnected), 8 direction, 9 position
// (Vector3, zero).

#include "KR/AttribData.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KR {
class Network;
class NodeDef;
class PhysicsRig;
} // namespace KR

namespace SR {

inline constexpr uint16_t kAttribTypeOperatorApplyImpulseDef = 102;

// Type 102, stored in the network definition.
struct AttribDataOperatorApplyImpulseDef : KR::AttribData
{
    int32_t m_impulseMode;        // 16: 1 applies the impulse as a velocity change
    uint8_t m_scaleByTimeStep;    // 20: both magnitudes times the update time step
    uint8_t m_positionInWorld;    // 21
    uint8_t m_directionInWorld;   // 22
    uint8_t m_pad;                // 23
    float m_partTorqueMultiplier; // 24: defaults of pins 2, 5, 6, 3, 7
    float m_bodyLinearMultiplier; // 28
    float m_bodyAngularMultiplier; // 32
    float m_partMassExponent;     // 36
    float m_bodyMassExponent;     // 40

    static constexpr uint32_t kStoredSize = 44;
    // The record must hold every field; then the header step.
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

struct ApplyImpulseInputs
{
    int32_t part = -1;
    float partMagnitude = 0.0f;
    float partTorqueMultiplier = 0.0f;
    float partMassExponent = 0.0f;
    float bodyMagnitude = 0.0f;
    float bodyLinearMultiplier = 0.0f;
    float bodyAngularMultiplier = 0.0f;
    float bodyMassExponent = 0.0f;
    QMP::Vector3 direction;
    QMP::Vector3 position;
};

// The magnitudes after the time-step scaling; false when both are 0 or the
// rig is missing or referenced by nobody (nothing is then applied).
bool isImpulseWanted(const AttribDataOperatorApplyImpulseDef& def, const KR::PhysicsRig* rig, float dt,
                     float& ioPartMagnitude, float& ioBodyMagnitude);
// Hands the impulse to the rig with a unit direction (zero when shorter than
// the smallest normal float).
void deliverImpulse(KR::PhysicsRig& rig, const AttribDataOperatorApplyImpulseDef& def, const ApplyImpulseInputs& in);

// The output pin's int (0), after applying the impulse.
KR::AttribData* nodeOperatorApplyImpulseOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net);

} // namespace SR
