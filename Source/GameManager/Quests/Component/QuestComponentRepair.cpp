/*
 * Turns workbench events into flags and a count, and checks them against the goals read from JSON.
 * OnGameEvent filters repair events by item id or factory type and sets the flag for the event's
 * kind; IsComplete looks at the flags alone, while the count feeds the progress value.
 * GetRequiredItemId works from the profile's repair queue instead of from events.
 */
#include "Quests/Component/QuestComponentRepair.h"

#include "Quests/Component/QuestEventArgs.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "InventoryManager.h"
#include "ProfileSource.h"

#include "TavDictionaryUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// An unset type matches nothing, so an object whose own type is empty cannot match it by accident.
// An item without a specification does not match either.
bool HasFactoryType(const TavStringT& itemId, const TavStringT& type)
{
    if (type.IsEmpty())
        return false;
    const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByItemId(itemId.CStr());
    return spec && spec->factoryType == type;
}

} // namespace

QuestComponentRepair::QuestComponentRepair(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "item_id", &m_data.itemId);
        TavDictionaryUtils::GetString(p, "item_type", &m_data.itemType);
        TavDictionaryUtils::GetInt(p, "required_num_repairs", &m_data.requiredRepairs);
        TavDictionaryUtils::GetBool(p, "require_repair_start", &m_data.requireStart);
        TavDictionaryUtils::GetBool(p, "require_repair_finish", &m_data.requireFinish);
        TavDictionaryUtils::GetBool(p, "require_speed_repair", &m_data.requireSpeedUp);
        TavDictionaryUtils::GetBool(p, "require_buy_repair_slot", &m_data.requireBuySlot);
    }
    ResetTree(false);
}

// A different id still gets a second chance by type here, unlike in QueueEntryMatches, where a
// given id decides alone. With neither id nor type set, no repair event matches.
bool QuestComponentRepair::EventItemMatches(const TavStringT& item) const
{
    if (!m_data.itemId.IsEmpty() && m_data.itemId == item)
        return true;
    return HasFactoryType(item, m_data.itemType);
}

bool QuestComponentRepair::QueueEntryMatches(const TavStringT& entry) const
{
    if (!m_data.itemId.IsEmpty())
        return m_data.itemId == entry;
    return HasFactoryType(entry, m_data.itemType);
}

void QuestComponentRepair::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    // Each event handled below carries an item id first; one without it is dropped.
    const TavStringT* item = questargs::String(args, count, 0);
    if (!item)
        return;
    switch (id) {
    case kEventItemBought:
        // Compares the first 13 characters, so a numbered id such as "workbenchslot2" counts too.
        // The quest's own item goal plays no part here.
        if (std::strncmp(item->CStr(), "workbenchslot", 13) == 0)
            m_slotBought = true;
        break;
    case kEventRepairStarted:
    case kEventRepairFinished:
    case kEventRepairSpedUp:
        if (!EventItemMatches(*item))
            break;
        // Start, finish and speed-up each add one, so a repair both started and finished adds two.
        ++m_count;
        (id == kEventRepairStarted ? m_started : id == kEventRepairFinished ? m_finished : m_spedUp) = true;
        break;
    default:
        break;
    }
}

void QuestComponentRepair::Activate(bool)
{
    m_started = m_finished = m_spedUp = m_slotBought = false;
    m_count = 0;
}

// A flag not asked for counts as met. The number of repairs is not consulted.
bool QuestComponentRepair::IsComplete() const
{
    return (!m_data.requireStart || m_started) && (!m_data.requireFinish || m_finished) &&
           (!m_data.requireSpeedUp || m_spedUp) && (!m_data.requireBuySlot || m_slotBought);
}

float QuestComponentRepair::GetTargetValue() const
{
    return m_data.requiredRepairs > 0 ? static_cast<float>(m_data.requiredRepairs) : 1.0f;
}

// A share of the target, not a count: 2 of 4 gives 0.5, and 5 of 4 is held at 1.
float QuestComponentRepair::GetCurrentValue() const
{
    if (m_data.requiredRepairs <= 0)
        return 0.0f;
    return std::min(static_cast<float>(m_count) / static_cast<float>(m_data.requiredRepairs), 1.0f);
}

// Names an item just for a finish goal, and just while a matching one waits in the queue. With a
// type goal, the first queued item of that type is named.
TavStringT QuestComponentRepair::GetRequiredItemId() const
{
    const InventoryManager* inventory = GetProfileSource().GetInventory();
    if (!m_data.requireFinish || !inventory)
        return TavStringT("");
    for (const TavStringT& entry : inventory->repairQueue)
        if (QueueEntryMatches(entry))
            return m_data.itemId.IsEmpty() ? entry : m_data.itemId;
    return TavStringT("");
}
