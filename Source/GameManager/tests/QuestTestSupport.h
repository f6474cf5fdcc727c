#pragma once

// Small helpers the quest tests share: JSON text into a dictionary, and a
// listener that keeps every game event with its values as text.

#include "GameEvents.h"
#include "TavDictionary.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace questtest {

inline std::unique_ptr<TavDictionary> Parse(const std::string& json)
{
    auto document = std::make_unique<TavDictionary>();
    if (!document->LoadFromString(json.c_str(), json.size(), nullptr))
        return nullptr;
    return document;
}

struct HeardEvent {
    int32_t id;
    std::vector<std::string> values; // each value as text
};

inline std::vector<HeardEvent>& Heard()
{
    static std::vector<HeardEvent> events;
    return events;
}

inline std::string ValueText(const GameEventValue* v)
{
    if (auto* s = dynamic_cast<const GameEventString*>(v))
        return std::string("s:") + s->value.CStr();
    if (auto* i = dynamic_cast<const GameEventInt*>(v))
        return "i:" + std::to_string(i->value);
    if (auto* b = dynamic_cast<const GameEventBool*>(v))
        return b->value ? "b:true" : "b:false";
    if (auto* f = dynamic_cast<const GameEventFloat*>(v)) {
        char text[32];
        std::snprintf(text, sizeof text, "f:%g", static_cast<double>(f->value));
        return text;
    }
    return "?";
}

inline void Hear(int32_t id, GameEventValue* const* values, int32_t count)
{
    HeardEvent e{id, {}};
    for (int32_t i = 0; i < count; ++i)
        e.values.push_back(ValueText(values[i]));
    Heard().push_back(e);
}

inline size_t CountHeard(int32_t id)
{
    size_t n = 0;
    for (const HeardEvent& e : Heard())
        n += e.id == id ? 1 : 0;
    return n;
}

inline std::vector<int32_t> HeardIds()
{
    std::vector<int32_t> ids;
    for (const HeardEvent& e : Heard())
        ids.push_back(e.id);
    return ids;
}

} // namespace questtest
