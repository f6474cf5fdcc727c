#pragma once

// What the Tumbo can wear, and what it wears now as far as the save knows.
//
// The tables (static) come from "Media/GlobalData/Customisation.json": the
// uniform colours ("UNIFORM_COLOURS"), the shop item that sells each colour
// ("SHOPDATA", names "suitcolor<n>", "beltcolor<n>", "headbandcolor<n>"), the
// outfits in "Index" order from 0 ("OUTFITSHOPDATA") and the ultimate suit
// ("ULTIMATESUIT"). From them and the level table comes the belt table: the
// belt colour earned at each level from 0 to the highest. They are read when
// the world is created, before the player character, and emptied at shutdown
// and when the player character goes; in between only read. A file without
// colours, outfits or the ultimate suit leaves the tables empty (logged), and
// the lookups that answer a colour then answer white.
//
// The record (one per profile) is the saved choice: "suit_colour",
// "belt_colour", "headband_colour", "tumbo_name", "outfit" and
// "played_outfit_anim_0" to "_2". Names and IDs compare as exact UTF-8 bytes.

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

// One colour of the uniform (suit, belt or headband), shared by the profile,
// the renderer and the customisation screens. A default record is white with
// no identifier: every float 1.0.
struct UniformColour {
    TavStringT ID;
    // Red, green, blue, alpha in [0, 1]; alpha is 1.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularPower = 1.0f;
};

struct ShopColourEntry {
    TavStringT shopItem;
    TavStringT colourId;
};

struct OutfitEntry {
    TavStringT id;
    int32_t Index = 0;
    // Takes the three uniform colours.
    bool Customisable = false;
    TavStringT Asset;
    int32_t AnimationIndex = 0;
};

class Customisation {
public:
    static constexpr const char* kPath = "Media/GlobalData/Customisation.json";

    // The record.
    TavStringT suitColour;
    TavStringT beltColour;
    TavStringT headbandColour;
    TavStringT name;
    int32_t outfit = 0;
    bool playedOutfitAnim[3] = {false, false, false};

    void Save(TavDictionaryEntry* root) const;
    // Strings and flags present with their type replace the field; "outfit"
    // is 0 unless present.
    void Load(const TavDictionaryEntry* root);
    void SetSuitColour(const TavStringT& id) { suitColour = id; }
    void SetBeltColour(const TavStringT& id) { beltColour = id; }
    void SetHeadbandColour(const TavStringT& id) { headbandColour = id; }
    void SetTumboName(const TavStringT& text) { name = text; }

    // The tables. Initialise reads the file (a missing or broken file leaves
    // them empty, logged).
    static void Initialise();
    static void LoadData(const TavDictionaryEntry* root);
    static void Deinitialise();
    // One element per level 0..highest of the level table: the first
    // catalogued "beltcolor" item unlocking there. Called again whenever the
    // level table changes.
    static void BuildBeltTable();

    // 1 and the colour of the level's belt (fallback 1: the nearest lower belt
    // level) with its 1-based rank among the belts in ordinal; 0 with out
    // unchanged when there is none (ordinal 0). A level outside the table has
    // no belt.
    static int32_t GetBeltColour(int32_t level, UniformColour& out, int32_t* ordinal, int32_t fallback);
    // The level of the n-th belt (1-based); 0 when there is none.
    static int32_t GetBeltIndexByOrdinal(int32_t ordinal);
    // The colour the item sells; the first colour when unknown (white with no
    // colours).
    static const UniformColour& GetColourForShopItem(const TavStringT& shopItem);
    // The shop item selling the colour for the slot; "" when none.
    static void GetSuitColourForItem(TavStringT& out, const TavStringT& colourId);
    static void GetBeltColourForItem(TavStringT& out, const TavStringT& colourId);
    static void GetHeadbandColourForItem(TavStringT& out, const TavStringT& colourId);
    // The outfit number of that id; 0 when none.
    static int32_t GetOutfitIndex(const TavStringT& outfitId);
    static const OutfitEntry* FindOutfitByIndex(int32_t index);
    static const TavStringT& GetUltimateSuitId();
    // The first colour of that ID, or null.
    static const UniformColour* FindColour(const TavStringT& id);
    // The first colour of the table, or white when it is empty.
    static const UniformColour& GetDefaultColour();
    static const std::vector<UniformColour>& GetColours();
    static const std::vector<OutfitEntry>& GetOutfits();
    // Whether the level has its own belt.
    static bool IsBeltLevel(int32_t level);
};
