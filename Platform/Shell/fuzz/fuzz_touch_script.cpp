// Hostile bytes as a touch script: either a clear refusal with no events, or
// events that keep the script's rules (frames never going down, a finger
// down before it moves or lifts, positions finite and in range, keys known).

#include "TouchScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::shell::TouchScriptEvent;
    std::vector<TouchScriptEvent> events;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!platform::shell::ParseTouchScript(text, events, error)) {
        if (!events.empty() || error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    uint64_t frame = 0;
    uint32_t line = 0;
    std::map<uint32_t, bool> down;
    for (const TouchScriptEvent& event : events) {
        if (event.frame < frame || event.line <= line || event.frame > 1'000'000'000ull)
            std::abort();
        frame = event.frame;
        line = event.line;
        if (event.kind == TouchScriptEvent::Kind::Key) {
            if (!event.key)
                std::abort();
            continue;
        }
        if (!std::isfinite(event.position.x) || !std::isfinite(event.position.y) || event.position.x < 0.0f ||
            event.position.y < 0.0f || event.position.x > 100000.0f || event.position.y > 100000.0f)
            std::abort();
        bool& isDown = down[event.finger];
        if ((event.kind == TouchScriptEvent::Kind::Down) == isDown)
            std::abort();
        if (event.kind == TouchScriptEvent::Kind::Down)
            isDown = true;
        else if (event.kind == TouchScriptEvent::Kind::Up)
            isDown = false;
    }
    return 0;
}
