#pragma once

// Dressing the character from the inventory: a suit, belt or headband
// colour or a whole outfit is put on; an owned piece is kept in the profile,
// an unowned one only tried on until the details close. While customising,
// the latest piece is left for the character to react to.

#include "InventoryCatalogue.h"
#include "InventoryRecords.h"
#include "TavString.h"

#include <cstdint>
#include <string>

class InventoryCatalogueModel;

class InventoryDressing {
public:
    // What dressing asks of the game: the character's uniform and the
    // uniform kept in the profile. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual bool ColourForShopItem(const char* itemId, inventory::UniformColour* out) const = 0;
        virtual inventory::Uniform WornUniform() const = 0;
        virtual inventory::Uniform SavedUniform() const = 0;
        // Puts a colour on (save: into the profile as well, unless preview).
        virtual void SetColour(inventory::UniformSlot slot, const inventory::UniformColour& colour, bool save,
                               bool preview) = 0;
        virtual void AssignSavedColour(inventory::UniformSlot slot, const inventory::UniformColour& colour) = 0;
        virtual void SetSavedOutfit(int32_t outfit) = 0;
        virtual void RequestOutfit(int32_t outfit, bool preview) = 0;
        virtual int32_t OutfitIndex(const char* itemId) const = 0;
        virtual bool OutfitCustomisable(int32_t outfit) const = 0;
        virtual const char* UltimateSuitId() const = 0;
        virtual void EmitBeltBurst() = 0;
        virtual void RequestSave() = 0;
        virtual void PlayAudio(const char* name) = 0;
    };

    // The player's latest pick while customising: the piece's item type
    // and, for an outfit, its outfit index. An empty category is no pick.
    struct Pick {
        TavStringT category;
        int32_t index = 0;
    };

    explicit InventoryDressing(InventoryCatalogueModel& model) : m_model(model) {}
    void SetGame(Game* game) { m_game = game; }

    static bool IsUniformType(const std::string& type); // a colour or an outfit
    static bool IsColourType(const std::string& type);

    // Puts the piece on (a preview when not owned).
    void Use(const InventoryCatalogue::Item& item);
    // Whether the character wears the piece now.
    bool IsWorn(const InventoryCatalogue::Item& item) const;
    // The colour a colour piece puts on; black and unknown for others.
    inventory::UniformColour ColourOf(const InventoryCatalogue::Item& item) const;
    // Colours may be changed: always for outfits, else under an outfit
    // that takes colours.
    bool CustomisationAllowed(const InventoryCatalogue::Category* category) const;

    const TavStringT& LastAppliedType() const { return m_lastAppliedType; }
    int32_t LastAppliedOutfit() const { return m_lastAppliedOutfit; }
    const Pick& PendingPick() const { return m_pending; }
    void ClearPendingPick() { m_pending = Pick(); }
    void Reset();

private:
    void NoteApplied(const InventoryCatalogue::Item& item, int32_t outfit);

    InventoryCatalogueModel& m_model;
    Game* m_game = nullptr;
    TavStringT m_lastAppliedType;
    int32_t m_lastAppliedOutfit = 0;
    Pick m_pending;
};
