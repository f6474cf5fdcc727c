#pragma once

// Playing with the player through the screen. High five: the character
// walks before the camera, holds up one hand and waits for taps on it,
// switching hands between them; after a random number it reacts happily,
// and after 15 s without one it gives up and reacts sadly. Tap screen: it
// walks right up to the camera and taps on the inside of the screen.

#include "Routine.h"
#include "RoutineSteps.h"

class Routine_HighFive final : public Routine {
public:
    explicit Routine_HighFive(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kHighFive; }
    const char* GetName() const { return "High Five"; }
    int32_t GetState() const override { return m_state; }
    void Prepare(const RoutineRequest& request) override;

    int32_t GetHighFiveCount() const { return m_highFiveCount; }
    int32_t GetHighFivesDone() const { return m_highFivesDone; }
    int32_t GetPoseMode() const { return m_poseMode; }
    bool HasSucceeded() const { return m_succeeded; }
    // The high fives the player's level asks for at most (1 to 7); a
    // negative level means no profile.
    static int32_t MaxHighFives(int32_t level, bool hasProfile);

    // The tap flags the touch interaction sets: a tap passed by the left
    // (0) or right (1) hand. Cleared by every update.
    static void SetHandHit(int32_t hand);
    static bool IsHandHit(int32_t hand);

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    // The quest hook: a quest asking for a high five gets one while Idle runs.
    void BackgroundUpdate(float dt) override;
    void OnStopRequested() override;

private:
    void UpdateWaiting(float dt);

    // 0 walk, 1 raise, 2 wait, 3 react, 4 lower, 5 done.
    int32_t m_state = 0;
    // 0 "HighFiveNext", 1 "HighFivePrevious", 2 "HighFiveSwitch".
    int32_t m_poseMode = 0;
    QMP::Vector3 m_spot;
    QMP::Vector3 m_spotFacing{0.0f, 0.0f, 1.0f, 0.0f};
    float m_waitTime = 0.0f;
    float m_attentionTimer = 0.0f;
    int32_t m_highFiveCount = 0;
    int32_t m_highFivesDone = 0;
    bool m_succeeded = false;
    bool m_pulseShown = false;
    RoutineSteps::StartWait m_startWait;
};

class Routine_TapScreen final : public Routine {
public:
    explicit Routine_TapScreen(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kTapScreen; }
    const char* GetName() const { return "TapScreen"; }
    int32_t GetState() const override { return m_state; }
    const QMP::Vector3& GetSpot() const { return m_spot; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    // 0 walk, 1 start, 2 tapping, 3 done.
    int32_t m_state = 0;
    QMP::Vector3 m_spot;
    QMP::Vector3 m_spotFacing{0.0f, 0.0f, 1.0f, 0.0f};
    RoutineSteps::StartWait m_startWait;
};
