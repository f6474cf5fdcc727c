/*
 * Writes each game event heard as one line of text, such as "30(bag,2)", for tests to compare. The
 * listener is a plain function, so the list is shared by the whole process: constructing a log
 * empties it and registers the listener, destroying one undoes both, and two logs must not
 * overlap.
 */
#include "GameEventLog.h"

#include "GameEvents.h"

#include <string>

namespace profiletest {

namespace {

std::vector<std::string> g_events;

// Floats get six decimals, so 0.5 reads "0.500000"; a null or a value of another type gives "?".
std::string ValueText(const GameEventValue* value)
{
    if (const auto* text = dynamic_cast<const GameEventString*>(value))
        return text->value.CStr();
    if (const auto* number = dynamic_cast<const GameEventInt*>(value))
        return std::to_string(number->value);
    if (const auto* real = dynamic_cast<const GameEventFloat*>(value))
        return std::to_string(real->value);
    if (const auto* flag = dynamic_cast<const GameEventBool*>(value))
        return flag->value ? "1" : "0";
    return "?";
}

void Hear(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string entry = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        entry += i == 0 ? '(' : ',';
        entry += ValueText(values[i]);
    }
    if (count > 0)
        entry += ")";
    g_events.push_back(entry);
}

const GameEvents::Listener kListeners[] = {{Hear, nullptr, false}};

} // namespace

GameEventLog::GameEventLog()
{
    g_events.clear();
    GameEvents::SetListeners(kListeners);
}

GameEventLog::~GameEventLog()
{
    GameEvents::SetListeners({});
    g_events.clear();
}

const std::vector<std::string>& GameEventLog::Events() const
{
    return g_events;
}

void GameEventLog::Clear()
{
    g_events.clear();
}

} // namespace profiletest
