// Dressing from the inventory with small doubles of the character's uniform
// and the player's records: what a colour or an outfit puts on, what is kept
// in the profile, and the pick left while customising.

#include "InventoryModelDouble.h"

#include "InventoryDressing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Item;

// Keeps what is worn apart from what is kept in the profile. SetColour changes only worn, even
// when told to save; saved changes through AssignSavedColour and SetSavedOutfit. Expected values
// for the kept belt have to be read with that in mind.
class UniformDouble final : public InventoryDressing::Game {
public:
    inventory::Uniform worn;
    inventory::Uniform saved;
    std::map<std::string, inventory::UniformColour> colours;
    std::map<std::string, int32_t> outfits;
    std::set<int32_t> customisable;
    std::string ultimate;
    std::vector<std::string> calls;

    // An unknown id returns false and leaves out untouched, so the caller must look at the result
    // before using the colour.
    bool ColourForShopItem(const char* id, inventory::UniformColour* out) const override
    {
        auto found = colours.find(id);
        if (found == colours.end())
            return false;
        *out = found->second;
        return true;
    }
    inventory::Uniform WornUniform() const override { return worn; }
    inventory::Uniform SavedUniform() const override { return saved; }
    // The two flags change nothing in the double. They appear as words after the colour's id, for
    // example "setColour BeltRed save preview".
    void SetColour(inventory::UniformSlot slot, const inventory::UniformColour& colour, bool save,
                   bool preview) override
    {
        worn.colours[slot] = colour.id;
        calls.push_back("setColour " + colour.id + (save ? " save" : "") + (preview ? " preview" : ""));
    }
    void AssignSavedColour(inventory::UniformSlot slot, const inventory::UniformColour& colour) override
    {
        saved.colours[slot] = colour.id;
        calls.push_back("assignSaved " + colour.id);
    }
    void SetSavedOutfit(int32_t outfit) override
    {
        saved.outfit = outfit;
        calls.push_back("savedOutfit " + std::to_string(outfit));
    }
    void RequestOutfit(int32_t outfit, bool preview) override
    {
        worn.outfit = outfit;
        calls.push_back("outfit " + std::to_string(outfit) + (preview ? " preview" : ""));
    }
    // An unknown id gives 0. The fixture's outfits are 3 and 9, so neither can be mistaken for
    // that answer.
    int32_t OutfitIndex(const char* id) const override { return outfits.count(id) ? outfits.at(id) : 0; }
    bool OutfitCustomisable(int32_t outfit) const override { return customisable.count(outfit) > 0; }
    // The pointer belongs to the ultimate string and stays good only until that string is changed.
    const char* UltimateSuitId() const override { return ultimate.c_str(); }
    void EmitBeltBurst() override { calls.push_back("burst"); }
    void RequestSave() override { calls.push_back("save"); }
    void PlayAudio(const char* name) override { calls.push_back(std::string("audio ") + name); }
};

// Sets the id alone, because the double stores and reports colours by id.
inventory::UniformColour Colour(const char* id)
{
    inventory::UniformColour colour;
    colour.id = id;
    return colour;
}

// Builds a loose item with just an id and a type. This fixture gives the model no catalogue, so
// dressing has to work from the item it is handed and the player's records.
Item Piece(const char* id, const char* type)
{
    Item item;
    item.id = id;
    item.type = type;
    return item;
}

class InventoryDressingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_model.SetGame(&m_records);
        m_dressing.SetGame(&m_game);
        // The keys are shop item ids and the values are uniform colours, with different names:
        // "belt_red" gives BeltRed. The other three entries are the ones looked up for the default
        // colours of an outfit being tried on, so without them the outfit test would lose its
        // HeadDefault, SuitDefault and BeltDefault lines.
        m_game.colours = {{"belt_red", Colour("BeltRed")},       {"headbandcolor2", Colour("HeadDefault")},
                          {"suitcolor1", Colour("SuitDefault")}, {"beltcolor1", Colour("BeltDefault")}};
        m_game.worn.colours[inventory::kSlotBelt] = "BeltWhite";
        m_game.saved.colours[inventory::kSlotBelt] = "BeltWhite";
        m_game.outfits = {{"outfit_ninja", 3}, {"outfit_ultimate", 9}};
        // Only outfit 3 takes colours; neither 0 nor 9 does.
        m_game.customisable = {3};
        m_game.ultimate = "outfit_ultimate";
    }

    RecordsDouble m_records;
    UniformDouble m_game;
    InventoryCatalogueModel m_model;
    InventoryDressing m_dressing{m_model};
};

// Trying on an unowned belt passes the preview flag and asks for no profile save, while an owned
// one drops the preview and does ask. If the owned belt is already worn but another is kept, only
// the profile is corrected, without burst or sound. A belt that is worn and kept, or worn but
// unowned, causes no calls.
TEST_F(InventoryDressingTest, AColourIsTriedOnUnlessOwnedAndAnOwnedOneIsKept)
{
    const struct {
        const char* name;
        bool owned;
        const char* worn;  // the belt worn before
        const char* saved; // the belt kept before
        std::vector<std::string> calls;
        const char* keptAfter;
    } kCases[] = {
        {"an unowned belt", false, "BeltWhite", "BeltWhite",
         {"setColour BeltRed save preview", "burst", "audio CHANGECLOTHING"}, "BeltWhite"},
        {"an owned belt", true, "BeltWhite", "BeltWhite",
         {"setColour BeltRed save", "burst", "save", "audio CHANGECLOTHING"}, "BeltWhite"},
        {"an owned belt worn but not kept", true, "BeltRed", "BeltWhite", {"assignSaved BeltRed", "save"}, "BeltRed"},
        {"an owned belt worn and kept", true, "BeltRed", "BeltRed", {}, "BeltRed"},
        {"an unowned belt worn", false, "BeltRed", "BeltWhite", {}, "BeltWhite"},
    };
    const Item belt = Piece("belt_red", "customisation_belt");
    for (const auto& c : kCases) {
        // An unowned belt is stored as a count of 0 and not left out, so HasEntry would still
        // answer true for it. It is the count that decides ownership.
        m_records.counts = {{"belt_red", c.owned ? 1 : 0}};
        m_game.worn.colours[inventory::kSlotBelt] = c.worn;
        m_game.saved.colours[inventory::kSlotBelt] = c.saved;
        m_game.calls.clear();
        m_dressing.Use(belt);
        EXPECT_EQ(m_game.calls, c.calls) << c.name;
        // The owned belt that is newly put on still expects BeltWhite here, because the double's
        // SetColour leaves the kept colour alone. The save flag in the call list is what shows it
        // was meant to be kept.
        EXPECT_EQ(m_game.saved.colours[inventory::kSlotBelt], c.keptAfter) << c.name;
        EXPECT_TRUE(m_dressing.IsWorn(belt)) << c.name;
    }
}

// The outfit goes on before its default colours, and the sound comes last. These colours carry the
// preview flag without the save flag, unlike a single belt being tried on, and no profile save is
// asked for.
TEST_F(InventoryDressingTest, AnUnownedOutfitIsTriedOnWithItsDefaultColoursButNeverTheUltimateSuit)
{
    m_dressing.Use(Piece("outfit_ninja", "customisation_outfit"));
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"outfit 3 preview", "setColour HeadDefault preview",
                                                      "setColour SuitDefault preview", "setColour BeltDefault preview",
                                                      "audio CHANGECLOTHING"}));
    EXPECT_EQ(m_dressing.LastAppliedOutfit(), 3);
    m_game.calls.clear();
    // Not owned, so nothing is called and outfit 3 from the step before stays on.
    m_dressing.Use(Piece("outfit_ultimate", "customisation_outfit"));
    EXPECT_TRUE(m_game.calls.empty());
    EXPECT_EQ(m_game.worn.outfit, 3);
    // Owned, it is worn and kept.
    m_records.counts = {{"outfit_ultimate", 1}};
    m_dressing.Use(Piece("outfit_ultimate", "customisation_outfit"));
    // An owned outfit goes on without the preview flag and without default colours, and the
    // profile is then saved.
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"outfit 9", "save", "audio CHANGECLOTHING"}));
}

TEST_F(InventoryDressingTest, APickIsLeftForTheCharacterOnlyWhileCustomising)
{
    const Item ninja = Piece("outfit_ninja", "customisation_outfit");
    m_dressing.Use(ninja);
    // Outside customising no pick is left, yet the type of the last applied item is still
    // remembered.
    EXPECT_TRUE(m_dressing.PendingPick().category.IsEmpty());
    EXPECT_STREQ(m_dressing.LastAppliedType().CStr(), "customisation_outfit");
    // Takes the outfit off again, so the second use is a real change and not a repeat of what is
    // already worn.
    m_game.worn.outfit = 0;
    m_model.SetCustomising(true);
    m_dressing.Use(ninja);
    EXPECT_STREQ(m_dressing.PendingPick().category.CStr(), "customisation_outfit");
    // The pick carries the outfit's number from the outfits map, not a position in a list.
    EXPECT_EQ(m_dressing.PendingPick().index, 3);
    m_dressing.ClearPendingPick();
    EXPECT_TRUE(m_dressing.PendingPick().category.IsEmpty());
}

// Outfit 0 is not among the customisable ones, so belts are refused while the Outfits category is
// still allowed. With outfit 3 worn, belts are allowed as well. The categories need nothing but
// their ids for this.
TEST_F(InventoryDressingTest, ColoursChangeUnderAnOutfitThatTakesThemAndOutfitsAlways)
{
    InventoryCatalogue::Category outfits;
    outfits.id = "Outfits";
    InventoryCatalogue::Category belts;
    belts.id = "Belts";
    m_game.worn.outfit = 0;
    EXPECT_TRUE(m_dressing.CustomisationAllowed(&outfits));
    EXPECT_FALSE(m_dressing.CustomisationAllowed(&belts));
    m_game.worn.outfit = 3;
    EXPECT_TRUE(m_dressing.CustomisationAllowed(&belts));
}

} // namespace
} // namespace inventorytest
