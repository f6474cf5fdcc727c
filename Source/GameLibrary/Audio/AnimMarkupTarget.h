#pragma once

// Where audio registers a markup-event callback: a character's animation
// network instance (its markup-event callback list with an event filter).
// The character side implements it; audio only asks for the registration.

#include <cstdint>

using AnimMarkupCallback = void (*)(void* user);

class AnimMarkupTarget {
public:
    virtual ~AnimMarkupTarget() = default;
    // Calls callback(user) whenever the network emits a markup event that
    // passes the filter (eventType, messageId). True when registered.
    virtual bool AddMarkupEventCallback(int32_t eventType, int32_t messageId, AnimMarkupCallback callback,
                                        void* user) = 0;
};
