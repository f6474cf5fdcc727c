/*
 * Follows one kind of Tumbo routine through its start, success, failure and result events, with an
 * optional check on the name the event carries. OnGameEvent turns these into flags, which
 * IsComplete and GetCurrentValue weigh against the outcomes asked for. A new start or a failure
 * first resets the component, so flags of an earlier run do not count for the next. SetEnabled
 * covers a routine that is already running when the requirement begins.
 */
#include "Quests/Component/QuestComponentRoutines.h"

#include "Quests/Component/QuestEventArgs.h"

#include "Routines/PlayerRoutines.h"
#include "ShoppingInventory.h"

#include "TavDictionaryUtils.h"

QuestComponentRoutines::QuestComponentRoutines(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetInt(p, "routine_type", &m_data.routineType);
        TavDictionaryUtils::GetBool(p, "require_succeed_routine", &m_data.requireSucceed);
        TavDictionaryUtils::GetBool(p, "require_fail_routine", &m_data.requireFail);
        TavDictionaryUtils::GetBool(p, "require_result1_routine", &m_data.requireResult);
        TavDictionaryUtils::GetString(p, "require_user_data", &m_data.requireUserData);
    }
    ResetTree(false);
}

// A requirement on kind 0 thus moves forward through events alone.
bool QuestComponentRoutines::RunsNow() const
{
    // The director answers 0 without a Tumbo.
    return m_data.routineType != -1 && m_data.routineType != 0 &&
           GetPlayerRoutines().GetCurrentRoutineKind() == m_data.routineType;
}

// If the wanted text is a shop category, the event's name is looked up as a shop item and that
// item's category must match; an unknown item fails. Otherwise the two names must be equal.
bool QuestComponentRoutines::NameMatches(const TavStringT& name) const
{
    if (ShoppingInventory::GetCategory(m_data.requireUserData.CStr())) {
        const ShoppingItem* item = nullptr;
        const ShoppingCategory* category = nullptr;
        ShoppingInventory::FindItem(name.CStr(), &item, &category);
        return item && category && m_data.requireUserData == category->identifier;
    }
    return name == m_data.requireUserData;
}

void QuestComponentRoutines::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    // Relies on the four event ids being consecutive, 106 to 109.
    if (id < kEventStarted || id > kEventResult)
        return;
    if (questargs::Int(args, count, 0, -1) != m_data.routineType)
        return;
    // Some events carry just the kind. The cases below test count to tell a missing name from an
    // empty one.
    const TavStringT* name = count >= 2 ? questargs::String(args, count, 1) : nullptr;
    static const TavStringT kNoName("");
    const TavStringT& n = name ? *name : kNoName;
    switch (id) {
    case kEventStarted:
        // A start without a name is refused when one is wanted, while an unnamed success or result
        // is accepted.
        if (m_data.requireUserData.IsEmpty() || (count >= 2 && NameMatches(n))) {
            ResetTree(true);
            m_started = true;
        }
        break;
    case kEventSucceeded:
        if (count < 2 || NameMatches(n))
            m_succeeded = m_started = true;
        break;
    case kEventFailed:
        // The flags are set after the reset because Activate(false) clears them. The name is not
        // checked: any failure of this kind counts.
        ResetTree(false);
        m_failed = m_started = true;
        break;
    case kEventResult:
        if (count < 2 || NameMatches(n))
            m_result = m_started = true;
        break;
    default:
        break;
    }
}

void QuestComponentRoutines::SetEnabled(bool enabled)
{
    // The start event of a running routine has already gone by, so its start is recorded here.
    if (enabled && RunsNow()) {
        m_started = true;
        if (!m_data.requireSucceed)
            m_succeeded = true;
    }
    QuestComponent::SetEnabled(enabled);
}

void QuestComponentRoutines::Activate(bool active)
{
    // Switching on keeps the start, so a routine under way still counts; the outcomes are cleared
    // either way.
    if (!active)
        m_started = false;
    m_succeeded = m_failed = m_result = false;
}

// An outcome not asked for counts as met. A named kind must also have started.
bool QuestComponentRoutines::IsComplete() const
{
    return (!m_data.requireSucceed || m_succeeded) && (!m_data.requireFail || m_failed) &&
           (!m_data.requireResult || m_result) && (m_data.routineType == -1 || m_started);
}

// With success required, the value is 0.5 while the routine runs, 1 once it succeeds and 0 after a
// failure. The outcome tests come first so that a required failure gives 1 and not 0.
float QuestComponentRoutines::GetCurrentValue() const
{
    if ((m_succeeded && m_data.requireSucceed) || (m_failed && m_data.requireFail) ||
        (m_result && m_data.requireResult))
        return 1.0f;
    if (m_failed)
        return 0.0f;
    if (!m_data.requireSucceed && !m_data.requireFail && !m_data.requireResult)
        return m_started ? 1.0f : 0.0f;
    return RunsNow() ? 0.5f : 0.0f;
}

TavStringT QuestComponentRoutines::GetRequiredItemId() const
{
    const TavStringT& wanted = m_data.requireUserData;
    if (wanted.IsEmpty())
        return TavStringT("");
    // A placement item is needed until it is in the world with an instance on screen. Any other
    // text is treated as a category, which one item in the world satisfies.
    if (const ShoppingItem* item = ShoppingInventory::GetItem(wanted.CStr()); item && item->type == "placement") {
        const bool ready =
            ShoppingInventory::IsItemInWorld(wanted.CStr()) && ShoppingInventory::HasWorldInstanceOnScreen(wanted.CStr());
        return ready ? TavStringT("") : wanted;
    }
    return ShoppingInventory::GetWorldItemInCategory(wanted.CStr()).empty() ? wanted : TavStringT("");
}
