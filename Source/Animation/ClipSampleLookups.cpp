#include "ClipSampleLookups.h"

#include "AnimNetworkCache.h"

#include <algorithm>
#include <cmath>

namespace clip_sample_lookups_internal {

constexpr uint32_t kWalkToIdleLeft = 41;
constexpr uint32_t kWalkToIdleRight = 51;
constexpr uint32_t kJogToIdleLeft = 81;
constexpr uint32_t kJogToIdleRight = 91;
constexpr uint32_t kJogToHideSide0 = 101;
constexpr uint32_t kJogToHideSide1 = 105;
constexpr uint32_t kCutTurnRight = 109;
constexpr uint32_t kCutTurnLeft = 117;
constexpr uint32_t kTurnOnSpotLeft = 1;
constexpr uint32_t kTurnOnSpotRight = 6;
// Step-turn rows of five (turn L180, L90, L0, R90, R180).
constexpr uint32_t kStepL180 = 11;
constexpr uint32_t kStepL90 = 16;
constexpr uint32_t kStepL0 = 21;
constexpr uint32_t kStepR0 = 26;
constexpr uint32_t kStepR90 = 31;
constexpr uint32_t kStepR180 = 36;

float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

QMP::Vector3 Lerp(const QMP::Vector3& a, const QMP::Vector3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

void Blend(const AnimNetworkCache& cache, uint32_t first, uint32_t second, float t, QMP::Vector3& out)
{
    out = Lerp(cache.GetCachedJointPosition(first), cache.GetCachedJointPosition(second), Clamp01(t));
}

// The pair of entries (offsets from the table's start) and the blend factor
// of the eight 45-degree bins over [-180, 180], entries 4 and 5 both
// standing for 0 degrees (from the left and from the right).
void AngleBin(float a, uint32_t& low, float& t)
{
    if (a <= -135.0f) {
        low = 0;
        t = (a + 180.0f) / 45.0f;
    } else if (a <= -90.0f) {
        low = 1;
        t = (a + 135.0f) / 45.0f;
    } else if (a <= -45.0f) {
        low = 2;
        t = (a + 90.0f) / 45.0f;
    } else if (a <= 0.0f) {
        low = 3;
        t = (a + 45.0f) / 45.0f;
    } else if (a <= 45.0f) {
        low = 5;
        t = a / 45.0f;
    } else if (a <= 90.0f) {
        low = 6;
        t = (a - 45.0f) / 45.0f;
    } else if (a <= 135.0f) {
        low = 7;
        t = (a - 90.0f) / 45.0f;
    } else {
        low = 8;
        t = (a - 135.0f) / 45.0f;
    }
}

void TenEntryLookup(const AnimNetworkCache& cache, uint32_t first, float angle, QMP::Vector3& out)
{
    uint32_t low = 0;
    float t = 0.0f;
    AngleBin(angle, low, t);
    Blend(cache, first + low, first + low + 1, t, out);
}

// Four 90-degree bins over [-180, 180] for the step and turn angles; the
// middle split sits just right of 0 so that 0 itself is the left version.
void QuarterBin(float a, uint32_t& low, float& t)
{
    if (a <= -90.0f) {
        low = 0;
        t = (a + 180.0f) / 90.0f;
    } else if (a <= 0.001f) {
        low = 1;
        t = (a + 90.0f) / 90.001f;
    } else if (a <= 90.0f) {
        low = 2;
        t = (a - 0.001f) / 89.999f;
    } else {
        low = 3;
        t = (a - 90.0f) / 90.0f;
    }
    t = Clamp01(t);
}

struct RowSample {
    QMP::Vector3 position;
    float time = 0.0f;
};

RowSample SampleRow(const AnimNetworkCache& cache, uint32_t row, uint32_t column, float t)
{
    RowSample s;
    s.position = Lerp(cache.GetCachedJointPosition(row + column), cache.GetCachedJointPosition(row + column + 1), t);
    const float t0 = cache.GetCachedJointSampleTime(row + column);
    const float t1 = cache.GetCachedJointSampleTime(row + column + 1);
    s.time = t0 + (t1 - t0) * t;
    return s;
}

float Length3(const QMP::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float GroundLength(const QMP::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace clip_sample_lookups_internal

using namespace clip_sample_lookups_internal;

void ClipSampleLookups::GetWalkToIdleDisplacement(const AnimNetworkCache& cache, int32_t foot, float angle,
                                                  QMP::Vector3& out)
{
    out = QMP::Vector3(0, 0, 0, 0);
    TenEntryLookup(cache, foot != 0 ? kWalkToIdleRight : kWalkToIdleLeft, angle, out);
}

void ClipSampleLookups::GetJogToIdleDisplacement(const AnimNetworkCache& cache, int32_t foot, float angle,
                                                 QMP::Vector3& out)
{
    out = QMP::Vector3(0, 0, 0, 0);
    TenEntryLookup(cache, foot != 0 ? kJogToIdleRight : kJogToIdleLeft, angle, out);
}

void ClipSampleLookups::GetJogToHideDisplacement(const AnimNetworkCache& cache, int32_t side, float angle,
                                                 QMP::Vector3& out)
{
    out = QMP::Vector3(0, 0, 0, 0);
    const uint32_t block = side == 0 ? kJogToHideSide0 : kJogToHideSide1;
    const uint32_t pair = side == 0 ? 0u : 2u;
    const float t = angle < 0.0f ? (angle + 90.0f) / 90.0f : angle / 90.0f;
    Blend(cache, block + pair, block + pair + 1, t, out);
}

void ClipSampleLookups::GetCutTurnDisplacement(const AnimNetworkCache& cache, float angle, QMP::Vector3& out)
{
    out = QMP::Vector3(0, 0, 0, 0);
    // The table is chosen by the turn's side, and the bin must agree with
    // it: a turn in (-45, 0] is a left turn, so it takes the 45 degree left
    // entry rather than the right block's first.
    uint32_t first = 0;
    uint32_t second = 0;
    float t = 0.0f;
    if (angle > 0.0f) {
        const uint32_t table = kCutTurnRight; // 113-116: 45 to 180 degrees right
        if (angle <= 45.0f) {
            first = second = table + 4;
        } else if (angle <= 90.0f) {
            first = table + 4;
            t = (angle - 45.0f) / 45.0f;
        } else if (angle <= 135.0f) {
            first = table + 5;
            t = (angle - 90.0f) / 45.0f;
        } else {
            first = table + 6;
            t = (angle - 135.0f) / 45.0f;
        }
    } else {
        const uint32_t table = kCutTurnLeft; // 117-120: 180 to 45 degrees left
        if (angle <= -135.0f) {
            first = table;
            t = (angle + 180.0f) / 45.0f;
        } else if (angle <= -90.0f) {
            first = table + 1;
            t = (angle + 135.0f) / 45.0f;
        } else if (angle <= -45.0f) {
            first = table + 2;
            t = (angle + 90.0f) / 45.0f;
        } else {
            first = second = table + 3;
        }
    }
    if (second == 0)
        second = first + 1;
    Blend(cache, first, second, t, out);
}

void ClipSampleLookups::GetStepTurnDisplacement(const AnimNetworkCache& cache, float stepAngle, float distance,
                                                float turnAngle, float* outWeight, float& outTime, QMP::Vector3& out)
{
    out = QMP::Vector3(0, 0, 0, 0);
    static constexpr uint32_t kRows[5] = {kStepL180, kStepL90, kStepL0, kStepR90, kStepR180};
    uint32_t stepBin = 0;
    float t1 = 0.0f;
    QuarterBin(stepAngle, stepBin, t1);
    // Rows by the step angle: L180-L90, L90-L0, R0-R90, R90-R180.
    uint32_t lowRow = 0;
    uint32_t highRow = 0;
    switch (stepBin) {
    case 0:
        lowRow = kRows[0];
        highRow = kRows[1];
        break;
    case 1:
        lowRow = kRows[1];
        highRow = kRows[2];
        break;
    case 2:
        lowRow = kStepR0;
        highRow = kRows[3];
        break;
    default:
        lowRow = kRows[3];
        highRow = kRows[4];
        break;
    }
    const uint32_t onSpotRow = stepAngle <= 0.001f ? kTurnOnSpotLeft : kTurnOnSpotRight;
    uint32_t column = 0;
    float t2 = 0.0f;
    QuarterBin(turnAngle, column, t2);

    const RowSample low = SampleRow(cache, lowRow, column, t2);
    const RowSample high = SampleRow(cache, highRow, column, t2);
    const RowSample onSpot = SampleRow(cache, onSpotRow, column, t2);

    // Between the two step rows: the direction turns spherically and the
    // length changes linearly, so a step between two angles keeps its reach.
    QMP::Vector3 step;
    const float lp = Length3(low.position);
    const float lq = Length3(high.position);
    bool linear = lp < 0.00001f || lq < 0.00001f;
    float theta = 0.0f;
    float sinTheta = 0.0f;
    if (!linear) {
        const float c = std::clamp(
            (low.position.x * high.position.x + low.position.y * high.position.y + low.position.z * high.position.z) /
                (lp * lq),
            -1.0f, 1.0f);
        theta = std::acos(c);
        sinTheta = std::sin(theta);
        linear = std::fabs(sinTheta) <= 0.0001f;
    }
    if (linear) {
        step = Lerp(low.position, high.position, t1);
        step.w = 0.0f;
    } else {
        const float a = std::sin((1.0f - t1) * theta) / sinTheta;
        const float b = std::sin(t1 * theta) / sinTheta;
        const float length = lp + (lq - lp) * t1;
        const QMP::Vector3 direction = low.position * (a / lp) + high.position * (b / lq);
        step = direction * length;
        step.w = 0.0f;
    }

    const float reachOnSpot = GroundLength(onSpot.position);
    const float reachStep = GroundLength(step);
    // A step that reaches no farther than the turn on the spot has no reach
    // of its own to scale by (the ratio would run backwards, a spot nearer
    // than the turn's own reach weighted as a whole step, and a step a
    // hair's breadth longer would weigh any spot a millimetre off as a whole
    // step): within the turn's reach, or a centimetre, the turn on the spot,
    // beyond it the step.
    constexpr float kOnTheSpot = 0.01f;
    float w = 0.0f;
    if (reachStep > reachOnSpot + kOnTheSpot)
        w = Clamp01((distance - reachOnSpot) / (reachStep - reachOnSpot));
    else
        w = distance > std::max(reachOnSpot, kOnTheSpot) ? 1.0f : 0.0f;
    out = Lerp(onSpot.position, step, w);
    out.w = 0.0f;
    outTime = low.time + (high.time - low.time) * t1;
    if (outWeight)
        *outWeight = w;
}
