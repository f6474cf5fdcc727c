/*
 * Compares the game-clock time since a start stamp with a minimum and a maximum. Activate sets or
 * clears the stamp, UpdateRequirement copies the clock into m_now, and the checks use the
 * difference of the two, so elapsed time moves on updates and not between them.
 */
#include "Quests/Component/QuestComponentTime.h"

#include "Timer/GameTime.h"

#include "TavDictionaryUtils.h"

#include <algorithm>

QuestComponentTime::QuestComponentTime(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetInt(p, "require_minTime", &m_data.minTime);
        TavDictionaryUtils::GetInt(p, "require_maxTime", &m_data.maxTime);
        TavDictionaryUtils::GetBool(p, "dont_reset_on_restart", &m_data.dontResetOnRestart);
    }
}

void QuestComponentTime::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    if (m_startTime != 0)
        m_now = GameTime::GetCurrentTime();
}

void QuestComponentTime::Activate(bool active)
{
    if (active) {
        // The keep option protects a start already set. Switching off clears it regardless, so the
        // next start is a new one.
        if (m_startTime == 0 || !m_data.dontResetOnRestart)
            m_startTime = GameTime::GetCurrentTime();
    } else {
        m_startTime = 0;
    }
    ClearReportedValue();
    m_now = 0;
}

void QuestComponentTime::OnGameEvent(int32_t id, GameEventValue* const*, int32_t)
{
    if (id == kEventQuestActivated)
        ResetTree(true);
}

bool QuestComponentTime::IsComplete() const
{
    if (m_startTime == 0)
        return false;
    // Both limits are inclusive: with 60 and 120 this holds from 60 to 120 seconds and fails again
    // at 121.
    const int64_t elapsed = m_now - m_startTime;
    if (m_data.minTime != -1 && elapsed < m_data.minTime)
        return false;
    return m_data.maxTime == -1 || elapsed <= m_data.maxTime;
}

float QuestComponentTime::GetTargetValue() const
{
    if (m_data.maxTime != -1)
        return static_cast<float>(m_data.maxTime);
    if (m_data.minTime != -1)
        return static_cast<float>(m_data.minTime);
    return 1.0f;
}

// A maximum takes precedence and counts down: 25 of 100 seconds gives 0.75. A minimum counts up:
// 25 of 100 gives 0.25.
float QuestComponentTime::GetCurrentValue() const
{
    if (m_startTime == 0)
        return 0.0f;
    const float e = static_cast<float>(m_now - m_startTime);
    if (m_data.maxTime != -1) {
        const float m = static_cast<float>(m_data.maxTime);
        if (e > m)
            return 0.0f;
        // No time allowed at all: still within it only at the start.
        return m > 0.0f ? 1.0f - std::min(e / m, 1.0f) : 1.0f;
    }
    if (m_data.minTime != -1) {
        const float k = static_cast<float>(m_data.minTime);
        if (k > 0.0f) {
            // Between a reset and the next update m_now is 0, which makes the elapsed time
            // negative; the share is then held at 0.
            const float share = e / k;
            return share < 0.0f ? 0.0f : std::min(share, 1.0f);
        }
        return e > 0.0f ? 1.0f : 0.0f;
    }
    return 0.0f;
}
