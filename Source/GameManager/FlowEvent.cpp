/*
 * Implements the life cycle of a queued presentation event and its pop-up variant by running
 * stored callbacks around state changes. The same user data goes to each callback and is released
 * by the base destructor. The pop-up variant adds showing and hiding through HudLink, with one
 * shown flag that decides whether it is finished and whether a hide is due.
 */
#include "FlowEvent.h"

#include "FlowManager.h"
#include "HudLink.h"

#include "TavDictionary.h"

#include <cstring>

FlowEvent::FlowEvent(const char* name, int32_t priority)
    : m_name(name ? name : "")
    , m_priority(priority)
{
}

FlowEvent::~FlowEvent()
{
    // One destruction, one release: the derived destructors only free their
    // own parts.
    if (m_release && m_userData)
        m_release(m_userData);
    m_userData = nullptr;
    m_release = nullptr;
}

bool FlowEvent::HasName(const char* name) const
{
    return name && std::strcmp(m_name.CStr(), name) == 0;
}

int32_t FlowEvent::Start()
{
    // Runs before the state changes, so the callback still sees the previous state.
    if (m_start)
        m_start(this, m_userData);
    m_state = kStateRunning;
    return 1;
}

void FlowEvent::Finish()
{
    if (m_finish)
        m_finish(this, m_userData);
}

int32_t FlowEvent::Resume()
{
    if (m_resume)
        m_resume(this, m_userData);
    m_state = kStateRunning;
    return 1;
}

int32_t FlowEvent::InterruptBase()
{
    // Set ahead of the new-state test, so an event interrupted before its start waits this delay
    // instead of the rest of its start delay.
    m_remainingDelay = HasFlag(kFlagNoDelayAfterInterrupt) ? 0.0f : m_interruptionDelay;
    if (m_state == kStateNew)
        return 0;
    if (m_interrupt)
        m_interrupt(this, m_userData);
    m_state = kStateInterrupted;
    return 2;
}

int32_t FlowEvent::Interrupt()
{
    return InterruptBase();
}

bool FlowEvent::IsFinished()
{
    return m_isFinished ? m_isFinished(this, m_userData) : true;
}

bool FlowEvent::TickDelay(float dt)
{
    if (m_remainingDelay > 0.0f)
        m_remainingDelay -= dt;
    // With 0.5 left and ticks of 0.2, the third tick leaves about -0.1 and answers true.
    return !(m_remainingDelay > 0.0f);
}

PopupFlowEvent::PopupFlowEvent(const char* name, int32_t priority, TavDictionary* description,
                               PopupResultCallback result)
    : FlowEvent(name, priority)
    , m_description(description)
    , m_result(result)
{
}

PopupFlowEvent::~PopupFlowEvent()
{
    TavDictionary::Destroy(m_description);
    m_description = nullptr;
}

void PopupFlowEvent::Show()
{
    HudLink::ShowPopup(m_description, FlowManager::OnPopupButton, GetUserData());
    m_shown = true;
}

int32_t PopupFlowEvent::Start()
{
    if (m_start)
        m_start(this, GetUserData());
    SetState(kStateRunning);
    Show();
    return 1;
}

int32_t PopupFlowEvent::Resume()
{
    // Coming back runs the start callback again, not the resume callback; the pop-up is then shown
    // anew.
    if (m_start)
        m_start(this, GetUserData());
    SetState(kStateRunning);
    Show();
    return 1;
}

void PopupFlowEvent::Finish()
{
    if (m_finish)
        m_finish(this, GetUserData());
    if (m_shown)
        HudLink::HidePopup();
    m_shown = false;
}

int32_t PopupFlowEvent::Interrupt()
{
    const int32_t result = InterruptBase();
    if (m_shown) {
        // An interruption reports no result: the callback is set aside while
        // the screen hides (hiding may answer with a button).
        PopupResultCallback saved = m_result;
        m_result = nullptr;
        HudLink::HidePopup();
        m_result = saved;
    }
    m_shown = false;
    return result;
}

bool PopupFlowEvent::OnButton(const char* buttonData, int32_t value)
{
    if (m_result) {
        // Forgotten before the call, so a button answer that arrives from inside the callback
        // cannot report a second result.
        PopupResultCallback result = m_result;
        m_result = nullptr;
        result(buttonData, value, GetUserData());
    }
    const bool wasShown = m_shown;
    if (m_shown)
        HudLink::HidePopup();
    m_shown = false;
    return wasShown;
}
