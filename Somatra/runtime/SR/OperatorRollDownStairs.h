#pragma once

// The RollDownStairs operator node: keeps a falling character rolling down a
// slope or stairs. On steep ground (slope measure below 0.7) it pushes one
// rig part into the slope and twists it about the slope's cross axis, and
// reports a roll amount and a rolling flag; on shallow ground it reports a
// direction to roll in. Input pins: 0 slope measure (0), 1 slope direction
// (unit X when unconnected or degenerate), 2 push strength (the definition's
// default). Output pins: 0 roll amount, 1 roll direction, 2 rolling.

#include "KR/AttribData.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {
class Network;
class NodeDef;
class PhysicsRig;
} // namespace KR

namespace SR {

class Body;

inline constexpr uint16_t kAttribTypeOperatorRollDownStairsDef = 100;

// Type 100, stored. Angles in degrees; speeds for the reference character.
struct AttribDataOperatorRollDownStairsDef : KR::AttribData
{
    int32_t m_partIndex;           // 16
    float m_lowAngleForward;       // 20
    float m_highAngleForward;      // 24
    float m_lowAngleBackward;      // 28
    float m_highAngleBackward;     // 32
    float m_lowSlideSpeed;         // 36
    float m_highSlideSpeed;        // 40
    float m_lowRollSpeed;          // 44: degrees per reference second
    float m_highRollSpeed;         // 48
    float m_defaultPush;           // 52
    float m_rollingThreshold;      // 56
    float m_rollAmountGain;        // 60
    float m_twistGain;             // 64: no twist when not above 0

    static constexpr uint32_t kStoredSize = 68;
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

struct RollDownStairsOutputs
{
    float rollAmount = 0.0f;
    QMP::Vector3 rollDirection;
    bool rolling = true;
};

// One update: the outputs, and on steep ground the push (acceleration) and
// twist on the part's body. Without a rig, a body over it, or the part, the
// outputs are (0, zero, true) and nothing is pushed.
RollDownStairsOutputs rollDownStairs(const AttribDataOperatorRollDownStairsDef& def, KR::PhysicsRig* rig,
                                     const Body* body, float slopeMeasure, const QMP::Vector3& slopeDirection,
                                     float push);

KR::AttribData* nodeOperatorRollDownStairsOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net);

} // namespace SR
