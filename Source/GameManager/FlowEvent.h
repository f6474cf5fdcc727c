#pragma once

// A presentation event of the flow queue (pop-up, screen, cut-scene,
// transition): a name, a priority (larger is more important), the callbacks
// of the system that shows it, a payload (user data) and two delays.
//
// State: new (0) -> after its start delay running (1) -> finished and
// destroyed; new or running -> interrupted (2) by a pre-empting event ->
// after its interruption delay (none with flag 4) running again.
//
// The event owns its user data: the release callback frees it exactly once,
// when the event is destroyed, whether the event ran, was dropped as a
// duplicate or was cleared from the queue. Main thread only.

#include "TavString.h"

#include <cstdint>

class TavDictionary;

class FlowEvent {
public:
    using Callback = void (*)(FlowEvent* event, void* userData);
    using IsFinishedCallback = bool (*)(FlowEvent* event, void* userData);
    using ReleaseCallback = void (*)(void* userData);

    enum Flag : uint8_t {
        kFlagNotPreemptible = 1,
        kFlagUnique = 2,             // a second event of the same name is dropped
        kFlagNoDelayAfterInterrupt = 4,
        kFlagPausesWorld = 8,        // pauses the world and blocks touches while running
    };
    enum State : int32_t { kStateNew = 0, kStateRunning = 1, kStateInterrupted = 2 };

    // A new event; destroy with delete (the flow manager does, once it holds
    // the event).
    FlowEvent(const char* name, int32_t priority);
    // The release callback with the user data when both are set, then the name.
    virtual ~FlowEvent();
    FlowEvent(const FlowEvent&) = delete;
    FlowEvent& operator=(const FlowEvent&) = delete;

    // The start callback; running. Answers 1.
    virtual int32_t Start();
    // The finish callback.
    virtual void Finish();
    // The resume callback; running. Answers 1.
    virtual int32_t Resume();
    // Remaining delay = 0 with flag 4, else the interruption delay. A new
    // event answers 0 and stays new; otherwise the interrupt callback runs,
    // the state becomes interrupted and 2 is answered.
    virtual int32_t Interrupt();
    // The is-finished callback's answer; true without one.
    virtual bool IsFinished();
    // Counts the remaining delay down by dt while it is above 0; true when it
    // is not above 0.
    virtual bool TickDelay(float dt);
    virtual bool IsPopup() const { return false; }

    const TavStringT& GetName() const { return m_name; }
    bool HasName(const char* name) const;
    int32_t GetPriority() const { return m_priority; }
    int32_t GetState() const { return m_state; }
    uint8_t GetFlags() const { return m_flags; }
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    void* GetUserData() const { return m_userData; }
    float GetRemainingDelay() const { return m_remainingDelay; }
    float GetInterruptionDelay() const { return m_interruptionDelay; }

    void SetFlags(uint8_t flags) { m_flags = flags; }
    // The interruption delay and the delay before the first start, seconds.
    void SetDelays(float interruptionDelay, float startDelay)
    {
        m_interruptionDelay = interruptionDelay;
        m_remainingDelay = startDelay;
    }
    void SetCallbacks(Callback start, Callback finish, Callback interrupt, Callback resume,
                      IsFinishedCallback isFinished)
    {
        m_start = start;
        m_finish = finish;
        m_interrupt = interrupt;
        m_resume = resume;
        m_isFinished = isFinished;
    }
    void SetUserData(void* userData, ReleaseCallback release)
    {
        m_userData = userData;
        m_release = release;
    }

protected:
    void SetState(int32_t state) { m_state = state; }
    // The base's delay rule and state change of Interrupt.
    int32_t InterruptBase();
    Callback m_start = nullptr;
    Callback m_finish = nullptr;
    Callback m_interrupt = nullptr;
    Callback m_resume = nullptr;
    IsFinishedCallback m_isFinished = nullptr;

private:
    TavStringT m_name;
    int32_t m_priority = 0;
    void* m_userData = nullptr;
    ReleaseCallback m_release = nullptr;
    float m_interruptionDelay = 0.0f;
    float m_remainingDelay = 0.0f;
    int32_t m_state = kStateNew;
    uint8_t m_flags = 0;
};

// The answer of a pop-up: the pressed button's data and a value, with the
// context the pop-up was made with (its event's user data).
using PopupResultCallback = void (*)(const char* buttonData, int32_t value, void* context);

// A pop-up shown by the pop-up screen while it runs. It owns its description.
class PopupFlowEvent : public FlowEvent {
public:
    // Takes ownership of description (a record from ScreenPopup::CreatePopupData).
    PopupFlowEvent(const char* name, int32_t priority, TavDictionary* description, PopupResultCallback result);
    ~PopupFlowEvent() override;

    // The start callback if any; running; the pop-up is shown.
    int32_t Start() override;
    int32_t Resume() override;
    // The finish callback if any; a shown pop-up is hidden.
    void Finish() override;
    // As the base; a shown pop-up is hidden without reporting a result.
    int32_t Interrupt() override;
    // True when the pop-up is not shown.
    bool IsFinished() override { return !m_shown; }
    bool IsPopup() const override { return true; }

    // The button answer: the result callback once (then forgotten); a shown
    // pop-up is hidden. Answers whether the pop-up was shown.
    bool OnButton(const char* buttonData, int32_t value);
    bool IsShown() const { return m_shown; }
    const TavDictionary* GetDescription() const { return m_description; }

private:
    void Show();
    TavDictionary* m_description = nullptr;
    PopupResultCallback m_result = nullptr;
    bool m_shown = false;
};
