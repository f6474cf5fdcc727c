#pragma once

// The closes that systems below the flow give their popups, which take no
// context: one is kept for each popup the flow holds, and the flow answers
// a popup with its slot as the context. A ring: a slot is reused after
// kCount popups, more than the flow ever holds at once.

#include "FlowEvent.h"

#include <array>
#include <cstddef>
#include <cstdint>

class FlowPopupCloses {
public:
    using Close = void (*)(const char* data, int32_t button);
    static constexpr size_t kCount = 16;

    // The context to queue a popup with; null without a close.
    void* Keep(Close close)
    {
        if (!close)
            return nullptr;
        Close& slot = m_slots[m_next++ % kCount];
        slot = close;
        return &slot;
    }
    // The flow's answer for a popup queued with Keep's context; null without
    // a close.
    static PopupResultCallback AnswerFor(Close close) { return close ? Answer : nullptr; }

private:
    static void Answer(const char* data, int32_t button, void* context) { (*static_cast<Close*>(context))(data, button); }

    std::array<Close, kCount> m_slots{};
    size_t m_next = 0;
};
