// Hostile level hotspot files: every "HOTSPOTS" element read into a hotspot
// manager, which then answers a throw assist query over what it kept.

#include "Environment/Hotspots/HotspotManager.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    HotspotManager manager;
    TavStringT messages;
    manager.LoadDocument(document.GetRoot(), &messages);
    manager.Update();
    const float position[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float velocity[4] = {3.0f, 2.0f, 1.0f, 1.0f};
    float correction[4] = {};
    manager.QueryHotspots(position, velocity, nullptr, correction);
    return 0;
}
