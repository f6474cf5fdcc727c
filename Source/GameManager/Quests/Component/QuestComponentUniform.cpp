/*
 * Tracks uniform goals from two sources: flags set by events for opening the menu and for changing
 * or buying colours, and the profile's customisation for the colours worn. IsComplete combines the
 * two on each call, so a worn colour needs no event to be noticed. GetRequiredItemId works from
 * the same settings to name the item or item group the goal needs.
 */
#include "Quests/Component/QuestComponentUniform.h"

#include "Quests/Component/QuestEventArgs.h"

#include "Customisation.h"
#include "ProfileSource.h"

#include "TavDictionaryUtils.h"

namespace {

// A colour asked for is worn; nothing asked for always passes.
bool Wears(const Customisation* worn, const TavStringT& wanted, const TavStringT Customisation::*slot)
{
    if (wanted.IsEmpty())
        return true;
    // The slot chooses which colour member to compare, so one helper serves belt, suit and
    // headband. With no customisation to read, a wanted colour counts as not worn.
    return worn && worn->*slot == wanted;
}

// Turns a lookup with an out-parameter into one with a return value, for use inside a conditional
// expression. The result stays empty if the lookup writes nothing.
TavStringT ItemFor(void (*lookup)(TavStringT&, const TavStringT&), const TavStringT& colour)
{
    TavStringT item("");
    lookup(item, colour);
    return item;
}

} // namespace

QuestComponentUniform::QuestComponentUniform(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetBool(p, "open_menu", &m_data.openMenu);
        TavDictionaryUtils::GetBool(p, "change_belt_colour", &m_data.changeBelt);
        TavDictionaryUtils::GetBool(p, "change_suit_colour", &m_data.changeSuit);
        TavDictionaryUtils::GetBool(p, "change_headband_colour", &m_data.changeHeadband);
        TavDictionaryUtils::GetBool(p, "buy_suit_colour", &m_data.buySuit);
        TavDictionaryUtils::GetBool(p, "buy_headband_colour", &m_data.buyHeadband);
        TavDictionaryUtils::GetString(p, "wear_belt_colour", &m_data.wearBelt);
        TavDictionaryUtils::GetString(p, "wear_suit_colour", &m_data.wearSuit);
        TavDictionaryUtils::GetString(p, "wear_headband_colour", &m_data.wearHeadband);
    }
}

void QuestComponentUniform::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    // Handled before the argument check, so opening the menu counts even when the event carries no
    // values.
    if (id == kEventMenuOpened) {
        m_menuOpened = true;
        return;
    }
    const TavStringT* part = questargs::String(args, count, 0);
    if (!part)
        return;
    if (id == kEventColourChanged) {
        if (*part == "Belt")
            m_beltChanged = true;
        else if (*part == "Suit")
            m_suitChanged = true;
        else if (*part == "Headband")
            m_headbandChanged = true;
    } else if (id == kEventColourBought) {
        // A bought belt sets nothing, as there is no requirement to buy one.
        if (*part == "Suit")
            m_suitBought = true;
        else if (*part == "Headband")
            m_headbandBought = true;
    }
}

// Changing and wearing are separate conditions: with changeSuit set and wearSuit "Red", switching
// to blue sets the change flag, but the goal stays open until red is worn.
bool QuestComponentUniform::IsComplete() const
{
    const Customisation* worn = GetProfileSource().GetCustomisation();
    return (!m_data.openMenu || m_menuOpened) && (!m_data.changeBelt || m_beltChanged) &&
        (!m_data.changeSuit || m_suitChanged) && (!m_data.changeHeadband || m_headbandChanged) &&
        (!m_data.buySuit || m_suitBought) && (!m_data.buyHeadband || m_headbandBought) &&
        Wears(worn, m_data.wearBelt, &Customisation::beltColour) &&
        Wears(worn, m_data.wearSuit, &Customisation::suitColour) &&
        Wears(worn, m_data.wearHeadband, &Customisation::headbandColour);
}

// Only the event flags are cleared. A goal that asks just for worn colours can be complete again
// at once.
void QuestComponentUniform::Activate(bool)
{
    m_menuOpened = m_beltChanged = m_suitChanged = m_headbandChanged = m_suitBought = m_headbandBought = false;
}

TavStringT QuestComponentUniform::GetRequiredItemId() const
{
    const Customisation* worn = GetProfileSource().GetCustomisation();
    const OutfitEntry* outfit = worn ? Customisation::FindOutfitByIndex(worn->outfit) : nullptr;
    // Checked before any colour: until a customisable outfit is worn, the answer is the outfit
    // group, whatever else is required.
    if (!outfit || !outfit->Customisable)
        return TavStringT("Outfits");
    // Headband goes before suit and suit before belt, by the settings alone: changeHeadband
    // together with a wearSuit colour gives "Headbands". A named colour gives its own item,
    // otherwise the whole group is named.
    if (m_data.buyHeadband || m_data.changeHeadband || !m_data.wearHeadband.IsEmpty())
        return m_data.wearHeadband.IsEmpty() ? TavStringT("Headbands")
                                             : ItemFor(Customisation::GetHeadbandColourForItem, m_data.wearHeadband);
    if (m_data.buySuit || m_data.changeSuit || !m_data.wearSuit.IsEmpty())
        return m_data.wearSuit.IsEmpty() ? TavStringT("Suit")
                                         : ItemFor(Customisation::GetSuitColourForItem, m_data.wearSuit);
    if (!m_data.wearBelt.IsEmpty())
        return ItemFor(Customisation::GetBeltColourForItem, m_data.wearBelt);
    return TavStringT(m_data.changeBelt ? "Belts" : "");
}
