/*
 * Sets the running flag, elapsed time and duration that the inline Update and HasElapsed work on.
 */
#include "IntervalTimer.h"

#include "TavRandom.h"

// With a range of 2 to 6 and a draw of 0.25, the duration becomes 2 + 0.25 x 4 = 3.
void IntervalTimer::Start()
{
    m_running = 1;
    // Either sign of zero means "no range".
    if (m_hasDuration && m_minDuration != 0.0f && m_maxDuration != 0.0f)
        m_duration = m_minDuration + TavRandom::GlobalGetFloat() * (m_maxDuration - m_minDuration);
}

void IntervalTimer::Stop()
{
    m_running = 0;
    m_elapsed = 0.0f;
}

void IntervalTimer::Restart()
{
    m_elapsed = 0.0f;
    Start();
}

void IntervalTimer::SetDuration(float seconds)
{
    m_hasDuration = 1;
    m_duration = seconds;
}

void IntervalTimer::SetRandomDuration(float minimum, float maximum)
{
    m_minDuration = minimum;
    m_maxDuration = maximum;
    m_hasDuration = 1;
    m_duration = minimum;
}

void IntervalTimer::ClearDuration()
{
    // The range goes too, so a later SetDuration stays fixed across Start.
    m_hasDuration = 0;
    m_duration = 0.0f;
    m_minDuration = 0.0f;
    m_maxDuration = 0.0f;
}
