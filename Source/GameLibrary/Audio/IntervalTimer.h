#pragma once

// The game's small stopwatch with an optional fixed or random duration, used
// by the AI, the animals, the camera states, audio fades and cooldowns.
// All fields are 0 at construction: not running, no duration (it never
// elapses until one is set).

#include <cstdint>

class IntervalTimer {
public:
    // Running; when it has a duration with a non-zero minimum and maximum,
    // draws duration = minimum + r x (maximum - minimum), r from the engine's
    // process-wide generator (0..1). Elapsed time is kept.
    void Start();
    // Not running, elapsed 0.
    void Stop();
    // Elapsed 0, then Start (a random duration is drawn again).
    void Restart();
    // Adds dt to the elapsed time while running. (Inline, with HasElapsed:
    // loops over thousands of timers a frame pay no call.)
    void Update(float dt)
    {
        if (m_running)
            m_elapsed += dt;
    }
    // True when it has a duration and the elapsed time is not below it,
    // running or not.
    bool HasElapsed() const { return m_hasDuration && !(m_elapsed < m_duration); }
    // A fixed duration; the random range (if any) stays and wins at the next
    // Start.
    void SetDuration(float seconds);
    // A duration drawn from [minimum, maximum) at each Start; until then the
    // duration is the minimum.
    void SetRandomDuration(float minimum, float maximum);
    // No duration: the timer never elapses.
    void ClearDuration();

    // The elapsed time as given, running or not (for a holder that keeps
    // its timers' times field by field and puts them back).
    void SetElapsed(float seconds) { m_elapsed = seconds; }

    bool IsRunning() const { return m_running != 0; }
    float GetElapsed() const { return m_elapsed; }
    bool HasDuration() const { return m_hasDuration != 0; }
    float GetDuration() const { return m_duration; }

private:
    uint8_t m_running = 0;
    float m_elapsed = 0.0f;
    uint8_t m_hasDuration = 0;
    float m_duration = 0.0f;
    float m_minDuration = 0.0f;
    float m_maxDuration = 0.0f;
};
