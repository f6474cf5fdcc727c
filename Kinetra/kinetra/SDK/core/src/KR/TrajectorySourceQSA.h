#pragma once

// KR::TrajectorySourceQSA: the root-motion channel of a "qsa" clip, one
// position and one attitude per frame for the whole clip, stored apart from
// the sections. Position and attitude are each either one constant value or
// quantised keys.
//
// Layout (offsets from its start): 0-19 the trajectory header (sampler slot
// at 4, copied word at 8, keys per second at 16); 20 key count (u16); 22
// position method, 23 attitude method (0 constant, 1 quantised keys); 24 the
// constant position, or the key scale (x, y, z); 36 the key offset; 48 the
// constant attitude quaternion (x, y, z, w, its w overlapping the first float
// of the attitude offset), or the attitude key scale (x, y, z); 60 the
// attitude key offset; 72 offset (from the trajectory) of the position keys,
// one u32 each (x in bits 31-21, y in 20-10, z in 9-0); 76 offset of the
// attitude keys, 3 x u16 each (a rotation vector).
// A key component is key x scale + offset.

#include "KR/AnimSource.h"

namespace KR {

struct TrajectorySourceQSA : TrajectorySourceBase
{
    uint16_t m_numKeys;
    uint8_t m_positionMethod;
    uint8_t m_attitudeMethod;
    float m_positionValue[3]; // method 0: the position; method 1: the scale
    float m_positionOffset[3];
    float m_attitudeValue[3]; // method 0: x, y, z (w is m_attitudeOffset[0]); method 1: the scale
    float m_attitudeOffset[3];
    QMP::OffsetPtr<uint32_t> m_positionKeys;
    QMP::OffsetPtr<uint16_t> m_attitudeKeys;

    static constexpr uint8_t kMethodConstant = 0;
    static constexpr uint8_t kMethodQuantised = 1;

    // Checks the methods (0 or 1), the key count (at least 2 for quantised
    // keys) and the keys against `available` bytes from the trajectory's
    // start, then locates. False, with the trajectory untouched, on a fault.
    bool locate(uint32_t available);
    void dislocate();

    // The trajectory at `time` (seconds). The frame is time x keys per second;
    // the last key and any later time give the last key exactly.
    static void sampleTrajectory(const TrajectorySourceBase* source, float time, QMP::Quat* outAttitude,
                                 QMP::Vector3* outPosition);

    // The method functions, given the key index and the fraction towards the
    // next key.
    static void sampleConstantPosition(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                       QMP::Vector3* outPosition, uint32_t key, float fraction);
    static void sampleQuantisedPosition(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                        QMP::Vector3* outPosition, uint32_t key, float fraction);
    static void sampleConstantAttitude(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                       QMP::Vector3* outPosition, uint32_t key, float fraction);
    static void sampleQuantisedAttitude(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                        QMP::Vector3* outPosition, uint32_t key, float fraction);
};
static_assert(sizeof(TrajectorySourceQSA) == 0x50);

} // namespace KR
