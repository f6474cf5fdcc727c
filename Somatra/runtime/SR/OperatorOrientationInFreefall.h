#pragma once

// The OrientationInFreefall operator node: how long the character has been
// falling without touching anything, and optionally the predicted time to
// impact, turned into a blend value (output pin 1) and a scaled orientation
// vector (output pin 0). Input pins: 0 orientation vector, 1 time to impact
// (both optional).

#include "KR/AttribData.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KR {
class Network;
class NodeDef;
} // namespace KR

namespace SR {

class Body;

inline constexpr uint16_t kAttribTypeOperatorOrientationInFreefallDef = 105;
inline constexpr uint16_t kAttribTypeOperatorOrientationInFreefallState = 106;

// Type 105, stored. Times in seconds.
struct AttribDataOperatorOrientationInFreefallDef : KR::AttribData
{
    float m_startTime;       // 16 A
    float m_endTime;         // 20 B
    float m_startDuration;   // 24 C
    float m_endDuration;     // 28 D
    float m_startValue;      // 32 E
    float m_middleValue;     // 36 F
    float m_endValue;        // 40 H
    uint8_t m_startByImpactTime; // 44
    uint8_t m_endByImpactTime;   // 45

    static constexpr uint32_t kStoredSize = 46;
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

// Type 106: the time in freefall, 0 at creation.
struct AttribDataOperatorOrientationInFreefallState : KR::AttribData
{
    float m_timeInFreefall;

    static constexpr uint32_t kStoredSize = 20;
    static bool locate(KR::AttribData* attrib, uint32_t size);
};

struct FreefallOutputs
{
    QMP::Vector3 vector; // pin 0
    float value = 0.0f;  // pin 1
};

// The freefall time after one update of dt: 0 when some limb touched
// something in the last step, else grown by dt.
float advanceFreefallTime(float timeInFreefall, const Body& body, float dt);
// Both outputs for a freefall time; a null vector or time means the pin is
// unconnected.
FreefallOutputs computeFreefallOutputs(const AttribDataOperatorOrientationInFreefallDef& def, float timeInFreefall,
                                       const QMP::Vector3* orientation, const float* timeToImpact);

void nodeOperatorOrientationInFreefallInitInstance(KR::NodeDef* nodeDef, KR::Network* net);
// Without a physics rig, or a behaviour body over it, both outputs are 0 and
// the freefall time is kept.
KR::AttribData* nodeOperatorOrientationInFreefallOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex,
                                                                KR::Network* net);

} // namespace SR
