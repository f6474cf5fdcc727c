#pragma once

// A tool: decor the player can only drag. A hold on it starts the input
// layer's tool drag; a tap does nothing. Made by the factory for the
// FactoryType "Tool".

#include "Decor.h"

#include <cstdint>

class Tool final : public Decor {
public:
    // The touch manager's request kinds.
    static constexpr int32_t kRequestTap = 0;
    static constexpr int32_t kRequestHold = 1;

    static DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform);
    static void RegisterType();

    using Decor::Decor;
    // Whether a request of that kind starts the tool drag.
    static bool StartsDrag(int32_t requestKind) { return requestKind == kRequestHold; }
};
