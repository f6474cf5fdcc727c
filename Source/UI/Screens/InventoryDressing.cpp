/*
 * Puts uniform colours and outfits on the character and settles whether each is kept or only
 * previewed. Use compares the piece with the worn uniform first and the saved one second, since a
 * preview can make the two differ. A change goes to the character, and for an owned piece also to
 * the profile with a save request. NoteApplied then records the piece and, while the model is
 * customising, leaves a pending pick that stays until it is replaced, cleared or reset.
 */
#include "InventoryDressing.h"

#include "GameEvents.h"
#include "InventoryCatalogueModel.h"
#include "ScreenCustomisation.h"

#include "internal/InventoryAsk.h"

using InventoryCatalogue::Item;
using inventory::Ask;
using inventory::Tell;

namespace {

// Every type other than belt and headband lands in the suit slot, even an outfit, so callers test
// IsColourType first.
inventory::UniformSlot SlotOfType(const std::string& type)
{
    if (type == "customisation_belt")
        return inventory::kSlotBelt;
    if (type == "customisation_headband")
        return inventory::kSlotHeadband;
    return inventory::kSlotSuit;
}

const char* SlotName(inventory::UniformSlot slot)
{
    switch (slot) {
    case inventory::kSlotBelt:
        return "Belt";
    case inventory::kSlotHeadband:
        return "Headband";
    default:
        return "Suit";
    }
}

void BroadcastUniformChanged(inventory::UniformSlot slot, const inventory::UniformColour& colour)
{
    GameEventString slotName(SlotName(slot));
    GameEventString id(colour.id.c_str());
    GameEvents::Broadcast2(inventory::kEventUniformChanged, &slotName, &id);
}

} // namespace

bool InventoryDressing::IsUniformType(const std::string& type)
{
    return IsColourType(type) || type == "customisation_outfit";
}

bool InventoryDressing::IsColourType(const std::string& type)
{
    return type == "customisation_suit" || type == "customisation_headband" || type == "customisation_belt";
}

// A colour piece is matched through the id of its colour, because the uniform holds colour ids and
// not shop ids; a piece whose colour is not found counts as not worn. An outfit is matched by its
// index.
bool InventoryDressing::IsWorn(const Item& item) const
{
    const inventory::Uniform worn = Ask(m_game, &Game::WornUniform, inventory::Uniform{});
    if (IsColourType(item.type)) {
        inventory::UniformColour colour;
        const bool known = Ask(m_game, &Game::ColourForShopItem, false, item.id.c_str(), &colour);
        return known && worn.colours[SlotOfType(item.type)] == colour.id;
    }
    return Ask(m_game, &Game::OutfitIndex, 0, item.id.c_str()) == worn.outfit;
}

inventory::UniformColour InventoryDressing::ColourOf(const Item& item) const
{
    inventory::UniformColour colour;
    Ask(m_game, &Game::ColourForShopItem, false, item.id.c_str(), &colour);
    return colour;
}

bool InventoryDressing::CustomisationAllowed(const InventoryCatalogue::Category* category) const
{
    if (category && category->id == "Outfits")
        return true;
    // The worn uniform decides, not the saved one, so an outfit that is only being tried on
    // counts. A null category comes here too.
    const inventory::Uniform worn = Ask(m_game, &Game::WornUniform, inventory::Uniform{});
    return Ask(m_game, &Game::OutfitCustomisable, false, worn.outfit);
}

// The piece just put on; while customising also the pick the character
// reacts to.
void InventoryDressing::NoteApplied(const Item& item, int32_t outfit)
{
    m_lastAppliedType = TavStringT(item.type.c_str());
    if (m_model.IsCustomising()) {
        m_pending.category = m_lastAppliedType;
        m_pending.index = outfit;
    }
}

void InventoryDressing::Use(const Item& item)
{
    const bool owned = m_model.Owns(item);
    const inventory::Uniform worn = Ask(m_game, &Game::WornUniform, inventory::Uniform{});
    if (IsColourType(item.type)) {
        const inventory::UniformSlot slot = SlotOfType(item.type);
        inventory::UniformColour colour;
        if (!Ask(m_game, &Game::ColourForShopItem, false, item.id.c_str(), &colour))
            return;
        if (worn.colours[slot] != colour.id) {
            // Save is passed as true even for an unowned piece; the preview flag is what keeps
            // that one out of the profile.
            Tell(m_game, &Game::SetColour, slot, colour, true, !owned);
            if (slot == inventory::kSlotBelt)
                Tell(m_game, &Game::EmitBeltBurst);
            if (owned) {
                ScreenCustomisation::StoreUniform();
                BroadcastUniformChanged(slot, colour);
                Tell(m_game, &Game::RequestSave);
            }
            NoteApplied(item, 0);
            Tell(m_game, &Game::PlayAudio, "CHANGECLOTHING");
            return;
        }
        // The colour is already on, but perhaps only as a preview. If the player has come to own
        // it since, the saved id still differs, and just the profile is brought up to date,
        // without sound or burst.
        const inventory::Uniform saved = Ask(m_game, &Game::SavedUniform, inventory::Uniform{});
        if (owned && saved.colours[slot] != colour.id) {
            Tell(m_game, &Game::AssignSavedColour, slot, colour);
            BroadcastUniformChanged(slot, colour);
            Tell(m_game, &Game::RequestSave);
        }
        return;
    }
    const int32_t outfit = Ask(m_game, &Game::OutfitIndex, 0, item.id.c_str());
    // The same rule for outfits: with outfit 3 worn as a preview and outfit 1 saved, using 3 once
    // it is owned saves 3 and requests no change of clothes.
    if (worn.outfit == outfit) {
        if (!owned)
            return;
        const inventory::Uniform saved = Ask(m_game, &Game::SavedUniform, inventory::Uniform{});
        if (saved.outfit == outfit)
            return;
        Tell(m_game, &Game::SetSavedOutfit, outfit);
        Tell(m_game, &Game::RequestSave);
        return;
    }
    ScreenCustomisation::RestoreUniform();
    if (owned) {
        Tell(m_game, &Game::RequestOutfit, outfit, false);
        ScreenCustomisation::StoreUniform();
        Tell(m_game, &Game::RequestSave);
    } else {
        // The ultimate suit cannot be tried on. Unowned, it ends here after the uniform was
        // restored, with nothing recorded and no sound.
        const char* ultimate = Ask(m_game, &Game::UltimateSuitId, static_cast<const char*>(nullptr));
        if (ultimate && item.id == ultimate)
            return;
        Tell(m_game, &Game::RequestOutfit, outfit, true);
        // An outfit that takes colours is previewed in fixed default colours. Save is false, so
        // the profile's own colours stay, and a default whose colour is not found is skipped.
        if (Ask(m_game, &Game::OutfitCustomisable, false, outfit)) {
            const struct {
                const char* shopId;
                inventory::UniformSlot slot;
            } kDefaults[] = {{"headbandcolor2", inventory::kSlotHeadband},
                             {"suitcolor1", inventory::kSlotSuit},
                             {"beltcolor1", inventory::kSlotBelt}};
            for (const auto& d : kDefaults) {
                inventory::UniformColour colour;
                if (Ask(m_game, &Game::ColourForShopItem, false, d.shopId, &colour))
                    Tell(m_game, &Game::SetColour, d.slot, colour, false, true);
            }
        }
    }
    // Only a newly requested outfit reaches this line; a colour change leaves the last applied
    // outfit as it was.
    m_lastAppliedOutfit = outfit;
    NoteApplied(item, outfit);
    Tell(m_game, &Game::PlayAudio, "CHANGECLOTHING");
}

void InventoryDressing::Reset()
{
    m_lastAppliedType = TavStringT();
    m_lastAppliedOutfit = 0;
    m_pending = Pick();
}
