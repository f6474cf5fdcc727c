#pragma once

// The horizontal path of one foot relative to the root over a step cycle,
// learnt from the poses seen: a closed curve of two cubic Bezier segments in
// the (x, z) plane of an up-aligned frame, split at the swing middle fraction
// s (segment 1 covers step fractions [0, s) with P0..P3, segment 2 covers
// [s, 1] with P3, P4, P5, P0). It is fitted by least squares once per step
// and scaled along its principal axes to follow the latest samples. Evaluated
// at step fraction 0 it gives the foot's offset from the root at its next
// plant. All operations work in place and allocate nothing.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

struct TerrainSwingModel
{
    static constexpr int32_t kNothingLearned = -1;
    static constexpr int32_t kPlantKnown = 0;
    static constexpr int32_t kFitted = 1;

    QMP::Quat m_frame;                // carries (0, 1, 0) onto the up axis
    int32_t m_state = kNothingLearned;
    float m_axes[4] = {};             // U.x, V.x, U.z, V.z
    float m_origin[2] = {};           // (x, z)
    float m_pointsX[6] = {};          // P0..P5
    float m_pointsZ[6] = {};
    uint32_t m_count = 0;             // samples since the last fit
    uint32_t m_histogram[4] = {};     // halves of segment 1, then of segment 2
    float m_sums1[15] = {};
    float m_sums2[15] = {};
    uint8_t m_ringUsable[4] = {};
    float m_ringPredictedX[4] = {};
    float m_ringPredictedZ[4] = {};
    float m_scaleU = 0.0f;
    float m_scaleV = 0.0f;
    uint32_t m_ringCount = 0;         // saturates at 4
    uint32_t m_ringWrite = 0;         // modulo 4
    float m_ringX[4] = {};
    float m_ringZ[4] = {};
    float m_ringFraction[4] = {};

    void reset();
    // One sample per frame: `offset` is the foot relative to the root in the
    // space of `up`; `refit` is set in the frame in which a new step starts.
    void update(const QMP::Vector3& up, bool refit, float split, float fraction, const QMP::Vector3& offset);
    void fitSegments(float fraction, float x, float z);
    void fitAxes();
    void accumulate(float split, float fraction, float x, float z);
    void updateScales();
    // The learnt offset at `fraction`, turned back by the frame rotation;
    // 0 and a zero point while nothing is learnt, else 1.
    int32_t evaluate(float split, float fraction, QMP::Vector3& outPoint) const;

    // The unscaled curve point at `fraction` (x, z).
    void curvePoint(float split, float fraction, float& outX, float& outZ) const;
};

} // namespace KR
