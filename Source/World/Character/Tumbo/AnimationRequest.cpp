/*
 * Copies a request with its flags and settings, and plays it into a network instance by
 * broadcasting the request id before writing the control parameters.
 */
#include "AnimationRequest.h"

#include "AnimNetworkInstance.h"

AnimationRequest::AnimationRequest(const AnimationRequest& other)
    : m_request(other.m_request), m_startedFlag(other.m_startedFlag), m_finishedFlag(other.m_finishedFlag)
{
    CopySettings(other);
}

AnimationRequest& AnimationRequest::operator=(const AnimationRequest& other)
{
    // Assigning to itself would clear the very settings that are about to be copied.
    if (this == &other)
        return *this;
    m_request = other.m_request;
    m_startedFlag = other.m_startedFlag;
    m_finishedFlag = other.m_finishedFlag;
    m_settings.Clear();
    CopySettings(other);
    return *this;
}

// Appends, so the list must be empty on entry; when the reserve fails, the copy has its request
// and flags but no settings.
void AnimationRequest::CopySettings(const AnimationRequest& other)
{
    // The storage stays this request's own (its allocator and memory id).
    if (!m_settings.Reserve(other.m_settings.GetCount()))
        return;
    for (const ControlParameterSetting& setting : other.m_settings)
        m_settings.PushBack(setting);
}

bool AnimationRequest::AddControlParameter(uint16_t node, float value)
{
    ControlParameterSetting setting;
    setting.node = node;
    setting.value = value;
    return m_settings.PushBack(setting);
}

void AnimationRequest::Send(AnimNetworkInstance* instance) const
{
    // Stops kNone (-1) from being cast to request id 0xFFFFFFFF below.
    if (!instance || !IsValid())
        return;
    instance->BroadcastRequest(static_cast<uint32_t>(m_request), true);
    for (const ControlParameterSetting& setting : m_settings)
        instance->SetControlParameterFloat(setting.node, setting.value);
}
