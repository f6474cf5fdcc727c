#include "Nodes/ClosestAnimMatching.h"

#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/FastTrig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

constexpr float kEaseEpsilon = 0.0001f;
constexpr float kFitEpsilon = 1e-7f;
constexpr float kPi = 3.14159265f;

float ease(float x, float span)
{
    const float t = std::min(std::max(x / span, 0.0f), 1.0f);
    return (QMP::fastSin(kPi * (t - 0.5f)) + 1.0f) * 0.5f;
}

// Shorter-arc fast interpolation from a to b by t, not normalised.
QMP::Quat interpolate(const QMP::Quat& a, QMP::Quat b, float t)
{
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
        b = -b;
    return QMP::Quat::fastInterpolate(a, b, t);
}

} // namespace

float scoreClosestAnimFrame(const QMP::Vector3* currentPos, const QMP::Quat* currentAtt,
                            const QMP::Vector3* candidatePos, const QMP::Quat* candidateAtt, const float* jointWeights,
                            uint32_t count, const ClosestAnimWeights& weights)
{
    const float b = weights.attitudeShare;
    float score = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        const float wp = jointWeights[j] * (1.0f - b) * weights.positionScale;
        const float wq = jointWeights[j] * b * weights.attitudeScale;
        const float dx = currentPos[j].x - candidatePos[j].x;
        const float dy = currentPos[j].y - candidatePos[j].y;
        const float dz = currentPos[j].z - candidatePos[j].z;
        const QMP::Quat& qa = currentAtt[j];
        const QMP::Quat& qb = candidateAtt[j];
        const float e = 1.0f - std::fabs(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w);
        score += wp * (dx * dx + dy * dy + dz * dz) + wq * e * e;
    }
    return score;
}

uint32_t pickClosestAnimCandidate(const float* scores, uint32_t count)
{
    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i)
        if (scores[i] < scores[best])
            best = i;
    return best;
}

void ClosestAnimHeadingSums::add(const QMP::Vector3* currentPos, const QMP::Vector3* candidatePos,
                                 const float* jointWeights, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
    {
        const QMP::Vector3& a = currentPos[j];
        const QMP::Vector3& b = candidatePos[j];
        const float w = jointWeights[j];
        cross += w * (b.x * a.z - b.z * a.x);
        dot += w * (b.x * a.x + b.z * a.z);
        norm += w * (b.x * b.x + b.z * b.z);
    }
}

QMP::Quat fitClosestAnimHeading(const ClosestAnimHeadingSums& sums, float threshold)
{
    float s = 0.0f;
    float c = 0.0f;
    if (sums.norm > kFitEpsilon)
    {
        s = sums.cross / sums.norm;
        c = sums.dot / sums.norm;
    }
    const float length = std::sqrt(s * s + c * c);
    if (length <= kFitEpsilon)
        return QMP::Quat::identity();
    s /= length;
    c /= length;
    // Half-angle form of the rotation with cosine c and sine -s about Y, from
    // whichever of w and y is the larger so neither division is small.
    QMP::Quat q{0.0f, 0.0f, 0.0f, 1.0f};
    if (1.0f + 2.0f * c > 0.0f)
    {
        q.w = std::sqrt(2.0f + 2.0f * c) * 0.5f;
        q.y = s / (-2.0f * q.w);
    }
    else
    {
        q.y = std::sqrt(2.0f - 2.0f * c) * 0.5f;
        q.w = s / (-2.0f * q.y);
    }
    if (std::fabs(q.w) < threshold)
        return QMP::Quat::identity();
    return q;
}

ClosestAnimEase closestAnimEase(float currentReal, float previousReal, float offsetFraction, float trackDuration)
{
    const float span = offsetFraction * trackDuration;
    if (span < kEaseEpsilon || currentReal < previousReal)
        return {1.0f, 0.0f};
    return {ease(currentReal, span), ease(previousReal, span)};
}

QMP::Quat closestAnimRemainingOffset(const QMP::Quat& offset, float e)
{
    return interpolate(offset, QMP::Quat::identity(), e);
}

QMP::Quat closestAnimAppliedOffset(const QMP::Quat& offset, float e0, float e1)
{
    return interpolate(QMP::Quat::identity(), offset, e1 - e0);
}

void applyClosestAnimTrajectoryOffset(QMP::Vector3* outPosition, QMP::Quat* outAttitude, bool* outFilteredOut,
                                      const QMP::Vector3& inPosition, const QMP::Quat& inAttitude,
                                      bool inFilteredOut, float trackDuration, float currentReal,
                                      float previousReal, const ClosestAnimOffsetState& state)
{
    *outPosition = inPosition;
    *outAttitude = inAttitude;
    *outFilteredOut = inFilteredOut;
    if (state.done)
        return;
    const ClosestAnimEase e = closestAnimEase(currentReal, previousReal, state.offsetFraction, trackDuration);
    *outAttitude = inAttitude * closestAnimAppliedOffset(state.heading, e.previous, e.current);
    *outPosition = rotateByQuat(closestAnimRemainingOffset(state.heading, e.current), inPosition);
}

bool closestAnimOffsetFinished(float currentReal, float previousReal, float offsetFraction, float trackDuration)
{
    const float span = offsetFraction * trackDuration;
    return span <= kEaseEpsilon || currentReal < previousReal || previousReal / span >= 1.0f;
}

ClosestAnimOffsetState readClosestAnimState(const AttribDataClosestAnimState& state)
{
    ClosestAnimOffsetState out;
    float values[5];
    std::memcpy(values, state.m_values, sizeof(values));
    out.heading = {values[0], values[1], values[2], values[3]};
    out.offsetFraction = values[4];
    out.done = (state.m_flags[0] & 1) != 0;
    return out;
}

void TaskClosestAnimTrajectoryDelta(Dispatcher::TaskParameters* p)
{
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 1, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const auto* input = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 0);
    const auto* track = inputAttrib<AttribDataSyncEventTrack>(p, 2);
    const auto* time = inputAttrib<AttribDataPlaybackPos>(p, 3);
    const auto* state = inputAttrib<AttribDataClosestAnimState>(p, 4);
    if (!input)
    {
        out->m_deltaAtt = QMP::Quat::identity();
        out->m_deltaPos = {0.0f, 0.0f, 0.0f, 0.0f};
        out->m_filteredOut = 1;
        return;
    }
    // Without its state the node has nothing to ease out: the child's own.
    ClosestAnimOffsetState offset;
    if (state)
        offset = readClosestAnimState(*state);
    bool filtered = false;
    applyClosestAnimTrajectoryOffset(&out->m_deltaPos, &out->m_deltaAtt, &filtered, input->m_deltaPos,
                                     input->m_deltaAtt, input->m_filteredOut != 0,
                                     track ? track->m_syncEventTrack.m_duration : 0.0f,
                                     time ? time->m_currentPosReal : 0.0f, time ? time->m_previousPosReal : 0.0f,
                                     offset);
    out->m_filteredOut = filtered ? 1 : 0;
}

} // namespace KR
