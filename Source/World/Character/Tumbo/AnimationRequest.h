#pragma once

// AnimationRequest: what it takes to start one animation on a character's
// network: a request identifier, the float control parameters set with it,
// and two animation-state flags by which its user sees the animation start
// and finish. A value type: copies take every setting into their own
// storage, so states can keep requests by value.

#include "TavArray.h"

#include <cstdint>

class AnimNetworkInstance;

struct ControlParameterSetting {
    uint16_t node = 0;
    float value = 0.0f;
};
static_assert(sizeof(ControlParameterSetting) == 8, "a setting is a 16-bit node and a float");

class AnimationRequest {
public:
    static constexpr int32_t kNone = -1;

    // No request, no settings (the engine's default allocator and memory
    // id), no flags.
    AnimationRequest() = default;
    AnimationRequest(const AnimationRequest& other);
    AnimationRequest& operator=(const AnimationRequest& other);

    bool IsValid() const { return m_request != kNone; }
    // Appends a setting; false (nothing added) when out of memory.
    bool AddControlParameter(uint16_t node, float value);
    // Broadcasts the request (set), then sets each control parameter as a
    // float, in order. An invalid request or a null instance sends nothing.
    void Send(AnimNetworkInstance* instance) const;

    int32_t GetRequest() const { return m_request; }
    void SetRequest(int32_t request) { m_request = request; }
    int32_t GetStartedFlag() const { return m_startedFlag; }
    int32_t GetFinishedFlag() const { return m_finishedFlag; }
    void SetFlags(int32_t started, int32_t finished)
    {
        m_startedFlag = started;
        m_finishedFlag = finished;
    }
    const TavArray<ControlParameterSetting>& GetSettings() const { return m_settings; }
    // Changes the value of setting `index`; nothing past the last one.
    void SetControlParameterValue(uint32_t index, float value)
    {
        if (index < m_settings.GetCount())
            m_settings[index].value = value;
    }

private:
    void CopySettings(const AnimationRequest& other);

    int32_t m_request = kNone;
    TavArray<ControlParameterSetting> m_settings;
    int32_t m_startedFlag = kNone;
    int32_t m_finishedFlag = kNone;
};
