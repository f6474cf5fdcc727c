/*
 * Maps event names to callback lists; a null callback is dropped on entry, so Run calls without
 * checking.
 */
#include "AnimEventCallbackSet.h"

void AnimEventCallbackSet::Add(std::string_view eventName, Callback callback, void* user)
{
    if (!callback)
        return;
    auto it = m_callbacks.find(eventName);
    if (it == m_callbacks.end())
        it = m_callbacks.emplace(std::string(eventName), std::vector<Entry>()).first;
    it->second.push_back({callback, user});
}

int32_t AnimEventCallbackSet::Run(std::string_view eventName) const
{
    const auto it = m_callbacks.find(eventName);
    if (it == m_callbacks.end())
        return 0;
    // A callback must not add to this same event: growing the vector would invalidate the loop.
    for (const Entry& entry : it->second)
        entry.callback(entry.user);
    return static_cast<int32_t>(it->second.size());
}
