#pragma once

// TumboNetworkObserver: hears every request and control-parameter write the
// player character makes on its own network, so that tests can see what the
// body asked for frame by frame. The program installs none.

#include <cstdint>

// optional: only a test watches the network
class TumboNetworkObserver {
public:
    virtual ~TumboNetworkObserver() = default;
    // `request` is the network's identifier; `name` its name (never null).
    virtual void OnRequest(uint32_t request, const char* name, bool set) = 0;
    virtual void OnControlParameter(uint16_t node, const char* name, float value) = 0;
};
