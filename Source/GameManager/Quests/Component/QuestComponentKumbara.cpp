/*
 * Turns posted game events into progress for two quest requirements. The constructors read the
 * "parameters" object once, OnGameEvent then sets flags or counts, and the completion and progress
 * queries derive their answers from those fields on each call. A parameter left at its default
 * asks for nothing, so its part of the test passes without an event. The breadcrumb lookup keeps
 * no state and asks the shop and world again each time.
 */
#include "Quests/Component/QuestComponentKumbara.h"

#include "Kumbara/KumbaraManager.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cmath>
#include <cstring>

namespace {

// A number member truncated toward zero (held within the int range); the
// default for a missing or non-number member.
void ReadCount(const TavDictionaryEntry* parameters, const char* key, int32_t& out)
{
    // Leaves out untouched on every early return, so the caller's initial value is the default:
    // 2.9 gives 2, a string or NaN changes nothing.
    const TavDictionaryEntry* e = TavDictionaryEntry::GetEntry(parameters, key, 1);
    if (!e)
        return;
    double v = 0.0;
    if (e->type == kTavDictionaryInt)
        v = static_cast<double>(e->intValue);
    else if (e->type == kTavDictionaryFloat && std::isfinite(e->floatValue))
        v = std::trunc(static_cast<double>(e->floatValue));
    else
        return;
    // The bounds come before the cast because converting an out-of-range double to int is
    // undefined; 3e9 becomes 2147483647.
    out = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int32_t>(v);
}

const char* FirstString(GameEventValue* const* args, int32_t count)
{
    const auto* s = count > 0 && args ? dynamic_cast<const GameEventString*>(args[0]) : nullptr;
    // Borrowed from the event's string: compare it during the call, don't store it.
    return s ? s->value.CStr() : nullptr;
}

bool FirstIsKumbara(GameEventValue* const* args, int32_t count)
{
    const auto* i = count > 0 && args ? dynamic_cast<const GameEventInt*>(args[0]) : nullptr;
    return i && i->value == QuestComponentKumbara::kKumbaraMinigame;
}

} // namespace

QuestComponentKumbara::QuestComponentKumbara(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "feat_id", &m_data.featId);
        ReadCount(p, "require_start_sessions", m_data.requireStartSessions);
        ReadCount(p, "require_end_sessions", m_data.requireEndSessions);
    }
}

void QuestComponentKumbara::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    switch (id) {
    case kFeatCompleted: {
        const char* name = FirstString(args, count);
        if (name && std::strcmp(name, m_data.featId.CStr()) == 0)
            m_featDone = true;
        break;
    }
    case kSessionStarted:
        if (FirstIsKumbara(args, count))
            ++m_startedSessions;
        break;
    case kSessionStopped:
        if (FirstIsKumbara(args, count))
            ++m_endedSessions;
        break;
    default:
        break;
    }
}

bool QuestComponentKumbara::IsComplete() const
{
    // With 2 starts and 1 end required and no feat, two starts and one stop complete it, in
    // whatever order they arrive.
    return (m_data.featId.IsEmpty() || m_featDone) && m_startedSessions >= m_data.requireStartSessions &&
           m_endedSessions >= m_data.requireEndSessions;
}

void QuestComponentKumbara::Activate([[maybe_unused]] bool active)
{
    // Clears on both activation and deactivation, so progress counts only from the latest call.
    m_featDone = false;
    m_startedSessions = 0;
    m_endedSessions = 0;
}

// Session counts show progress only against a count the requirement asks
// for: a session started for a feat-only requirement must not divide by 0.
float QuestComponentKumbara::GetTargetValue() const
{
    if (m_startedSessions != 0 && m_data.requireStartSessions > 0)
        return static_cast<float>(m_data.requireStartSessions);
    if (m_endedSessions != 0 && m_data.requireEndSessions > 0)
        return static_cast<float>(m_data.requireEndSessions);
    return 1.0f;
}

float QuestComponentKumbara::GetCurrentValue() const
{
    // Tests the counters in the same order as GetTargetValue, so both speak of the same one:
    // starts win over ends once a session has started.
    if (m_startedSessions != 0 && m_data.requireStartSessions > 0)
        return static_cast<float>(m_startedSessions) / static_cast<float>(m_data.requireStartSessions);
    if (m_endedSessions != 0 && m_data.requireEndSessions > 0)
        return static_cast<float>(m_endedSessions) / static_cast<float>(m_data.requireEndSessions);
    return IsComplete() ? 1.0f : 0.0f;
}

TavStringT QuestComponentKumbara::GetRequiredItemId() const
{
    if (m_data.featId.IsEmpty())
        return TavStringT("");
    const TavStringT shopId = KumbaraManager::GetFeatBreadcrumbShopId(m_data.featId.CStr());
    const ShoppingItem* item = ShoppingInventory::GetItem(shopId.CStr());
    // An unknown id gives null and, like an item of another type, is handled as a category below.
    if (item && item->type == "placement") {
        // Being placed isn't enough: an item in the world with no instance on screen is still
        // returned.
        if (ShoppingInventory::IsItemInWorld(shopId.CStr()) && ShoppingInventory::HasWorldInstanceOnScreen(shopId.CStr()))
            return TavStringT("");
        return shopId;
    }
    // Otherwise the id names a category: point at it until one of its items
    // is placed.
    const std::string placed = ShoppingInventory::GetWorldItemInCategory(shopId.CStr());
    return placed.empty() ? shopId : TavStringT("");
}

QuestComponentPhysicsEvent::QuestComponentPhysicsEvent(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters"))
        TavDictionaryUtils::GetString(p, "required_event", &m_data.requiredEvent);
    ResetTree(false);
}

void QuestComponentPhysicsEvent::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != kPhysicsEvent)
        return;
    const char* name = FirstString(args, count);
    // The match is exact and case-sensitive, and a repeated event changes nothing.
    if (name && std::strcmp(name, m_data.requiredEvent.CStr()) == 0)
        m_eventSeen = true;
}
