/*
 * Measures how the Tumbo moves and judges distance, destination and height limits against it.
 * Create picks the variant; an update either starts measuring through Activate, which sets the
 * starting sample, or calls Measure, which adds distance and refreshes the current position.
 * IsComplete and GetCurrentValue read that state, and IsComplete also asks for the live position.
 * The walk and throw variants share the measuring code and differ in when it runs.
 */
#include "Quests/Component/QuestComponentLocomotion.h"

#include "Routines/PlayerRoutines.h"
#include "PlayerSource.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

} // namespace

QuestComponentLocomotion::QuestComponentLocomotion(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetFloat(p, "required_metres", &m_data.requiredMetres);
        m_data.hasDestination =
            TavDictionaryEntry::GetVector4(TavDictionaryEntry::GetEntry(p, "destination", 1), m_data.destination) == 1;
        m_data.hasDestinationArea = TavDictionaryEntry::GetVector4(TavDictionaryEntry::GetEntry(p, "destination_area", 1),
                                                                   m_data.destinationArea) == 1;
        TavDictionaryUtils::GetFloat(p, "requires_height", &m_data.requiresHeight);
        TavDictionaryUtils::GetFloat(p, "requires_below_height", &m_data.requiresBelowHeight);
        TavDictionaryUtils::GetBool(p, "accumulate_distance", &m_data.accumulateDistance);
    }
    // NaN marks that no position has been measured yet; HasPosition tests for it, so a destination
    // can't be met before the first Measure.
    std::fill(std::begin(m_current), std::end(m_current), std::numeric_limits<float>::quiet_NaN());
    QuestComponentLocomotion::Activate(false);
}

QuestComponent* QuestComponentLocomotion::Create(const TavDictionaryEntry* json)
{
    // The starting value serves a requirement without parameters.
    TavStringT type("any");
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters"))
        TavDictionaryUtils::GetString(p, "locomotion_type", &type);
    if (type == "any")
        return new QuestComponentLocomotion(json);
    if (type == "walk")
        return new QuestComponentLocomotionWalk(json);
    if (type == "throw")
        return new QuestComponentLocomotionThrow(json);
    TavDebug::Printf("QuestComponentLocomotion: no locomotion type \"%s\"", type.CStr());
    return nullptr;
}

bool QuestComponentLocomotion::TumboPosition(float out[4]) const
{
    if (!GetPlayerSource().GetPosition(out))
        return false;
    out[3] = 1.0f;
    return true;
}

bool QuestComponentLocomotion::HasProgressDisplay() const
{
    return m_data.requiredMetres > 0.0f || m_data.requiresHeight > 0.0f || m_data.requiresBelowHeight > 0.0f ||
           m_data.hasDestinationArea || m_data.hasDestination;
}

void QuestComponentLocomotion::Activate(bool active)
{
    m_measuring = active;
    // An accumulating requirement keeps its distance across stops, so 4 m and then 6 m satisfy 10
    // m; otherwise each start or stop begins again at 0.
    if (!m_data.accumulateDistance)
        m_distance = 0.0f;
    float position[4];
    // Moving the sample here keeps ground covered while not measuring out of the distance.
    if (TumboPosition(position))
        std::copy(position, position + 4, m_lastSample);
}

void QuestComponentLocomotion::Measure()
{
    float position[4];
    if (!TumboPosition(position))
        return;
    std::copy(position, position + 4, m_current);
    const float dx = m_lastSample[0] - position[0];
    const float dz = m_lastSample[2] - position[2];
    const float step = std::sqrt(dx * dx + dz * dz);
    // A shorter step leaves the sample where it is, so slow movement builds up until it passes the
    // threshold instead of being lost.
    if (step > kSampleMetres) {
        m_distance += step;
        std::copy(position, position + 4, m_lastSample);
    }
}

void QuestComponentLocomotion::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    if (!m_measuring) {
        // This update only sets the start; measuring begins with the next one.
        Activate(true);
        return;
    }
    Measure();
}

bool QuestComponentLocomotion::HasPosition() const
{
    return std::none_of(std::begin(m_current), std::end(m_current), [](float v) { return std::isnan(v); });
}

float QuestComponentLocomotion::AreaValue() const
{
    // destinationArea holds full widths, hence the half. The result is 1 on the ellipse's edge and
    // less inside: in an area 10 by 4, being 3 off in x and 1 in z gives 0.36 + 0.25 = 0.61.
    const float ex = (m_current[0] - m_data.destination[0]) / (m_data.destinationArea[0] * 0.5f);
    const float ez = (m_current[2] - m_data.destination[2]) / (m_data.destinationArea[2] * 0.5f);
    return ex * ex + ez * ez;
}

bool QuestComponentLocomotion::IsComplete() const
{
    if (!m_measuring)
        return false;
    if (m_data.requiredMetres >= 0.0f && m_distance < m_data.requiredMetres)
        return false;
    if (m_data.hasDestination) {
        if (!HasPosition())
            return false;
        if (m_data.hasDestinationArea) {
            // Written as a negation so that NaN, as from a zero-sized area at its centre, counts
            // as not arrived.
            if (!(AreaValue() <= 1.0f))
                return false;
        } else {
            const float dx = m_current[0] - m_data.destination[0];
            const float dy = m_current[1] - m_data.destination[1];
            const float dz = m_current[2] - m_data.destination[2];
            if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= kArrivalMetres))
                return false;
        }
    }
    float position[4];
    if (!TumboPosition(position))
        return false;
    const float y = position[1];
    // Both limits are inclusive, and -1 means no upper limit: with 3 and 8, a height of 8 passes
    // and 8.1 fails.
    return y >= m_data.requiresHeight && (y <= m_data.requiresBelowHeight || m_data.requiresBelowHeight == -1.0f);
}

float QuestComponentLocomotion::GetCurrentValue() const
{
    if (IsComplete())
        return 1.0f;
    float position[4];
    if (m_data.requiredMetres > 0.0f)
        return Clamp01(m_distance / m_data.requiredMetres);
    if (m_data.requiresHeight > 0.0f)
        return TumboPosition(position) ? Clamp01((position[1] - m_data.requiresHeight) / m_data.requiresHeight) : 0.0f;
    if (m_data.requiresBelowHeight > 0.0f)
        return TumboPosition(position) && position[1] < m_data.requiresBelowHeight ? 1.0f : 0.0f;
    if (m_data.hasDestination) {
        if (!HasPosition())
            return 0.0f;
        // Reaches 1 at the edge and 0 at three times the radius, where AreaValue is 9; at twice
        // the radius it is (9 - 4) / 8 = 0.625.
        if (m_data.hasDestinationArea)
            return Clamp01((9.0f - AreaValue()) / 8.0f);
        const float dx = m_current[0] - m_data.destination[0];
        const float dy = m_current[1] - m_data.destination[1];
        const float dz = m_current[2] - m_data.destination[2];
        return Clamp01((20.0f - std::sqrt(dx * dx + dy * dy + dz * dz)) / 20.0f);
    }
    return 0.0f;
}

// ---- walk

bool QuestComponentLocomotionWalk::IsWalking() const
{
    switch (GetPlayerRoutines().GetCurrentRoutineKind()) {
    case kRecoveryRoutine:
        return GetPlayerSource().GetControlParameter("ControlParameters|SteppingTime") > 0.0f;
    case kIdleRoutine:
        // A moving navigator isn't enough: the active node must carry the walk flag or the Tumbo
        // must have standing support.
        return GetPlayerSource().IsNavigatorMoving() &&
               (((GetPlayerSource().GetActiveNodeFlags() >> kWalkNodeFlag) & 1u) != 0 ||
                GetPlayerSource().HasStandingSupport());
    default:
        return false;
    }
}

void QuestComponentLocomotionWalk::UpdateRequirement(float dt)
{
    // Calls past QuestComponentLocomotion's version, which would measure without asking whether
    // the Tumbo walks.
    QuestComponent::UpdateRequirement(dt);
    float position[4];
    // The director answers kind 0 without a Tumbo too: only a Tumbo walks.
    if (!TumboPosition(position) || !IsWalking())
        return;
    if (IsMeasuring())
        Measure();
    else
        Activate(true);
}

// ---- throw

void QuestComponentLocomotionThrow::Activate(bool active)
{
    // Zero means no flight direction yet; the next flight sets its own.
    std::fill(std::begin(m_direction), std::end(m_direction), 0.0f);
    QuestComponentLocomotion::Activate(active);
}

void QuestComponentLocomotionThrow::UpdateRequirement(float dt)
{
    float position[4];
    if (!TumboPosition(position))
        return;
    QuestComponent::UpdateRequirement(dt);
    const bool standing = GetPlayerSource().HasStandingSupport();
    if (!IsMeasuring()) {
        if (!standing)
            Activate(true);
        return;
    }
    if (standing) {
        // IsComplete is false once measuring stops, so the throw has to meet its goal in the air.
        Activate(false); // landed
        return;
    }
    const float dx = position[0] - m_lastSample[0];
    const float dz = position[2] - m_lastSample[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    const float nx = length > 0.0f ? dx / length : 0.0f;
    const float nz = length > 0.0f ? dz / length : 0.0f;
    // The squared length is 0 or about 1, so 0.1 tells unset from set.
    if (m_direction[0] * m_direction[0] + m_direction[2] * m_direction[2] < 0.1f) {
        m_direction[0] = nx;
        m_direction[2] = nz;
        Measure();
    } else if (m_direction[0] * nx + m_direction[2] * nz > 0.0f) {
        // A positive dot product means less than 90 degrees from the first direction: with (1, 0)
        // first, (0.6, 0.8) gives 0.6 and counts, while (-0.6, 0.8) ends the flight.
        Measure();
    } else {
        // If the Tumbo is still in the air, the next update starts measuring again with a new
        // direction.
        Activate(false); // the flight turned back or stopped
    }
}
