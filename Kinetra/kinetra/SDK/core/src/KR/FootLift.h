#pragma once

// Where a foot is lifted to during a step over uneven ground: a height
// profile of the ground along the step, built from up to three ground samples
// in a local frame (first axis sideways, second up, third forward), and the
// profile point that rises most steeply as seen from the step's start.

#include "QMP/Matrix34.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

struct FootLiftPrediction
{
    QMP::Matrix34 m_frame; // rows: sideways, up, forward (world); translation unused
    QMP::Vector3 m_samplePositions[3]; // world
    QMP::Vector3 m_sampleNormals[3];   // world
    QMP::Vector3 m_localPositions[3];  // work: relative to the start, local frame
    QMP::Vector3 m_localNormals[3];    // work: local, in the up-forward plane, unit
    QMP::Vector3 m_profilePoints[5];   // local, relative to the start
    QMP::Vector3 m_profileNormals[5];  // world
    uint8_t m_sampleValid[3];          // bit 0
    uint32_t m_numSamples;             // 2 or 3 for a result
    uint32_t m_numProfilePoints;
};

// Fills the work areas and answers the lift target and ground normal (world).
// False, with both outputs unwritten, for fewer than two samples, a sample
// normal without an up-forward part, samples not ahead of each other, or a
// profile without a finite height (a wall normal).
bool computeFootLiftTarget(FootLiftPrediction& record, const QMP::Vector3& start, const QMP::Vector3& end,
                           QMP::Vector3& outTarget, QMP::Vector3& outNormal);

} // namespace KR
