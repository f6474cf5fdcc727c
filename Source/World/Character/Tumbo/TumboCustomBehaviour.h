#pragma once

// TumboCustomBehaviour: makes the character play one of its custom
// animations in a controlled way: wait a moment, bring the character back
// to its idle routine, play the animation (the network's custom-behaviour
// state, chosen by index) and wait until it is idle again. A small stack of
// actions, the top one running first, one phase step (start, update,
// finish) per frame. A new sequence replaces the one running.
//
// One per player character, updated from its post-update; main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

// What the actions read of, and ask of, their character.
class CustomBehaviourHost {
public:
    virtual ~CustomBehaviourHost() = default;
    // The running routine's kind (-1: none).
    virtual int32_t GetCurrentRoutineKind() const = 0;
    // Asks the running routine to stop (once per activation).
    virtual void RequestStopCurrentRoutine() = 0;
    // The flag (AnimationStateFlag) is in the network's main flag set.
    virtual bool HasMainFlag(uint32_t flag) const = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    virtual void SendRequest(const char* name) = 0;
};

class TumboAction {
public:
    virtual ~TumboAction() = default;
    // Each answers 1 when its phase is complete.
    virtual int32_t Start() = 0;
    virtual int32_t Update(float dt) = 0;
    virtual int32_t Finish() = 0;
};

class TumboActionWait final : public TumboAction {
public:
    explicit TumboActionWait(float seconds) : m_timeLeft(seconds) {}
    int32_t Start() override { return 1; }
    int32_t Update(float dt) override;
    int32_t Finish() override { return 1; }

private:
    float m_timeLeft = 0.0f;
};

// Brings the character back to Idle in its idle-idle state.
class TumboActionGoToIdle final : public TumboAction {
public:
    explicit TumboActionGoToIdle(CustomBehaviourHost& host) : m_host(host) {}
    int32_t Start() override { return 1; }
    int32_t Update(float dt) override;
    int32_t Finish() override { return 1; }

private:
    CustomBehaviourHost& m_host;
};

// Asks for the custom animation until the network plays it, then waits for
// idle-idle.
class TumboActionPlayAnimation final : public TumboAction {
public:
    TumboActionPlayAnimation(CustomBehaviourHost& host, int32_t animationIndex)
        : m_host(host), m_animationIndex(animationIndex)
    {
    }
    int32_t Start() override { return 1; }
    int32_t Update(float dt) override;
    int32_t Finish() override { return 1; }

private:
    CustomBehaviourHost& m_host;
    int32_t m_state = 0;
    int32_t m_animationIndex = -1;
};

class TumboCustomBehaviour {
public:
    static constexpr const char* kAnimIndexParameter = "ControlParameters|CustomBehaviourAnimIndex";
    static constexpr const char* kStartRequest = "StartCustomBehaviour";
    static constexpr const char* kStopRequest = "StopCustomBehaviour";

    explicit TumboCustomBehaviour(CustomBehaviourHost& host);
    ~TumboCustomBehaviour();
    TumboCustomBehaviour(const TumboCustomBehaviour&) = delete;
    TumboCustomBehaviour& operator=(const TumboCustomBehaviour&) = delete;

    // The world's player Tumbo's custom behaviour, for callers that do not
    // see the character; null without a player Tumbo.
    static TumboCustomBehaviour* OfPlayer();

    // Waits `delay` seconds (none when not above 0), goes to Idle, plays the
    // animation. With check = 1 it is refused (0, the running sequence goes
    // on) while Panic, Sleep, Trampoline, PunchBag, Deflect, Dummy or
    // OnHighPlace runs. 1 when accepted.
    int32_t PlayAnimation(int32_t animationIndex, float delay, int32_t check);
    // Goes to Idle; the same refusal.
    int32_t GoToIdle(int32_t check);
    void Update(float dt);

    int32_t GetActionCount() const { return static_cast<int32_t>(m_actions.size()); }
    const TumboAction* GetAction(int32_t index) const { return m_actions[static_cast<size_t>(index)]; }
    int32_t GetPhase() const { return m_phase; }

private:
    bool Refused(int32_t check) const;
    void Clear();

    CustomBehaviourHost& m_host;
    // The last element is the top and runs first.
    std::vector<TumboAction*> m_actions;
    int32_t m_phase = 0;
};
