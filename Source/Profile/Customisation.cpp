/*
 * Reads the customisation file into tables of colours, shop items and outfits, and answers lookups
 * on them for the uniform code. The tables are shared by the whole program, while a Customisation
 * object holds just one profile's choices, written and read by Save and Load. LoadData fills the
 * tables in a fixed order, because the belt table is worked out from the colours and shop items.
 * When required data is missing the tables are left empty, and lookups then give white, null, 0 or
 * an empty string.
 */
#include "Customisation.h"

#include "Progression.h"
#include "SuitRenderCalls.h"

#include "ShoppingInventory.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Lookups hand out pointers and references into these vectors, so those end when the tables are
// next emptied or loaded.
std::vector<UniformColour> g_colours;
std::vector<ShopColourEntry> g_shopColours;
std::vector<OutfitEntry> g_outfits;
TavStringT g_ultimateSuit;
// Per level 0..highest: an index into g_colours, or -1 for no belt.
std::vector<int32_t> g_belts;

// A static object, so that the reference stays valid after the call.
const UniformColour& White()
{
    static const UniformColour s_white;
    return s_white;
}

bool StartsWith(const TavStringT& text, const char* prefix)
{
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

// Three numbers 0-255, each truncated toward zero and scaled to [0, 1].
bool ReadRgb(const TavDictionaryEntry* array, float out[4])
{
    // The output is written only after all three numbers have been read, so on failure it keeps
    // its former content.
    if (!array || array->type != kTavDictionaryArray)
        return false;
    float rgb[3];
    for (uint32_t i = 0; i < 3; ++i) {
        const TavDictionaryEntry* value = TavDictionaryEntry::GetEntryByIndex(array, i);
        if (!value)
            return false;
        // Floats are limited before the cast, as converting one outside the range of int32_t is
        // undefined. The open bounds let -0.5 through as 0 and 255.9 as 255.
        int32_t number = 0;
        if (value->type == kTavDictionaryInt)
            number = static_cast<int32_t>(value->intValue);
        else if (value->type == kTavDictionaryFloat && value->floatValue > -1.0f && value->floatValue < 256.0f)
            number = static_cast<int32_t>(value->floatValue);
        else
            return false;
        // For example, 51 becomes 0.2 and 255 becomes 1.
        rgb[i] = static_cast<float>(number) / 255.0f;
    }
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = 1.0f;
    return true;
}

// The fallback stands both for a missing key and for one that is not a number.
int32_t ReadInt(const TavDictionaryEntry* object, const char* key, int32_t fallback)
{
    int32_t value = fallback;
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(object, key, 1);
    if (entry && (entry->type == kTavDictionaryInt || entry->type == kTavDictionaryFloat))
        TavDictionaryUtils::GetInt(object, key, &value);
    return value;
}

// The belt table holds positions in the colour table, so the two must be cleared together.
void Empty()
{
    g_colours.clear();
    g_shopColours.clear();
    g_outfits.clear();
    g_ultimateSuit = TavStringT("");
    g_belts.clear();
}

// One colour can be sold for several parts of the uniform, so the prefix picks the right item. The
// first match in file order wins, and without one the result is empty.
void ItemForColour(TavStringT& out, const TavStringT& colourId, const char* prefix)
{
    for (const ShopColourEntry& entry : g_shopColours)
        if (entry.colourId == colourId && StartsWith(entry.shopItem, prefix)) {
            out = entry.shopItem;
            return;
        }
    out = TavStringT("");
}

// The file through the file system, or, before it runs (tools, tests), from
// the resource folder directly.
bool ReadFile(TavDictionary* out)
{
    if (TavFile::IsFileSystemStarted())
        return out->Load(Customisation::kPath, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
    char path[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(path, TavFile::kPathCapacity, Customisation::kPath) || !path[0])
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return out->LoadFromString(bytes.data(), bytes.size(), out->GetRoot()) != 0;
}

} // namespace

// The root must belong to a dictionary, since the values are added through its dictionary pointer.
void Customisation::Save(TavDictionaryEntry* root) const
{
    TavDictionary* document = root->dictionary;
    document->AddString(root, "suit_colour", suitColour);
    document->AddString(root, "belt_colour", beltColour);
    document->AddString(root, "headband_colour", headbandColour);
    document->AddString(root, "tumbo_name", name);
    document->AddInt(root, "outfit", outfit);
    char key[32];
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof(key), "played_outfit_anim_%d", i);
        document->AddBool(root, key, playedOutfitAnim[i]);
    }
}

void Customisation::Load(const TavDictionaryEntry* root)
{
    TavDictionaryUtils::GetString(root, "suit_colour", &suitColour);
    TavDictionaryUtils::GetString(root, "belt_colour", &beltColour);
    TavDictionaryUtils::GetString(root, "headband_colour", &headbandColour);
    TavDictionaryUtils::GetString(root, "tumbo_name", &name);
    // Reset first, so that a document without the key gives outfit 0 and not the one held before.
    outfit = 0;
    TavDictionaryUtils::GetInt(root, "outfit", &outfit);
    char key[32];
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof(key), "played_outfit_anim_%d", i);
        TavDictionaryUtils::GetBool(root, key, &playedOutfitAnim[i]);
    }
}

void Customisation::Initialise()
{
    TavDictionary file(nullptr, kTavDictionaryObject);
    // A failed read also empties the tables, so data from an earlier load does not linger.
    if (!ReadFile(&file) || !file.GetRoot() || file.GetRoot()->type != kTavDictionaryObject) {
        TavDebug::Printf("Customisation: %s is missing or not a JSON object; no colours or outfits", kPath);
        Empty();
        return;
    }
    LoadData(file.GetRoot());
}

void Customisation::LoadData(const TavDictionaryEntry* root)
{
    // Emptied before the checks, so a rejected document leaves no mix of old and new entries.
    Empty();
    const TavDictionaryEntry* outfits = TavDictionaryEntry::GetEntry(root, "OUTFITSHOPDATA", 1);
    const TavDictionaryEntry* ultimate = TavDictionaryEntry::GetEntry(root, "ULTIMATESUIT", 1);
    // These two are required; the colour and shop sections below are each read only if present.
    if (!outfits || outfits->type != kTavDictionaryArray || !ultimate || ultimate->type != kTavDictionaryString) {
        TavDebug::Printf("Customisation: no \"OUTFITSHOPDATA\" array or \"ULTIMATESUIT\" string; the tables stay empty");
        return;
    }
    if (const TavDictionaryEntry* colours = TavDictionaryEntry::GetEntry(root, "UNIFORM_COLOURS", 1))
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(colours, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            UniformColour colour;
            colour.ID = TavStringT("");
            TavDictionaryUtils::GetString(element, "ID", &colour.ID);
            // Skipped before it is added, so every colour in the table has a full set of
            // components. Later entries move up, and the first one accepted becomes the default
            // colour.
            if (!ReadRgb(TavDictionaryEntry::GetEntry(element, "COLOUR", 1), colour.colour)) {
                TavDebug::Printf("Customisation: colour \"%s\" has no \"COLOUR\" of three numbers; skipped",
                                 colour.ID.CStr());
                continue;
            }
            // Without a usable specular colour the main one is copied, its fourth component of 1
            // included.
            if (!ReadRgb(TavDictionaryEntry::GetEntry(element, "SPECULAR", 1), colour.specular))
                std::memcpy(colour.specular, colour.colour, sizeof(colour.specular));
            // A catalogue colour without a power has none (not the record's white default).
            colour.specularPower = 0.0f;
            TavDictionaryUtils::GetFloat(element, "SPEC_POWER", &colour.specularPower);
            g_colours.push_back(colour);
        }
    if (const TavDictionaryEntry* shop = TavDictionaryEntry::GetEntry(root, "SHOPDATA", 1);
        shop && shop->type == kTavDictionaryObject)
        for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(shop, 0); member;
             member = TavDictionaryEntry::GetNext(member)) {
            // The member's name is the shop item and its string value the colour ID. File order is
            // kept because later searches take the first match.
            ShopColourEntry entry{member->name, TavStringT("")};
            TavDictionaryEntry::GetString(member, &entry.colourId);
            g_shopColours.push_back(entry);
        }
    // An element without "Index" or "Customisable" takes the previous one's.
    OutfitEntry previous;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(outfits, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        OutfitEntry outfit;
        outfit.id = TavStringT("");
        TavDictionaryUtils::GetString(element, "id", &outfit.id);
        // If one element has Index 4 and the next has none, the next gets 4 too. AnimationIndex is
        // not carried over and falls back to 0.
        outfit.Index = ReadInt(element, "Index", previous.Index);
        outfit.Customisable = previous.Customisable;
        TavDictionaryUtils::GetBool(element, "Customisable", &outfit.Customisable);
        outfit.AnimationIndex = ReadInt(element, "AnimationIndex", 0);
        outfit.Asset = TavStringT("");
        TavDictionaryUtils::GetString(element, "Asset", &outfit.Asset);
        g_outfits.push_back(outfit);
        previous = outfit;
    }
    TavDictionaryEntry::GetString(ultimate, &g_ultimateSuit);
    // Outfits alone are not enough: without a single colour everything read so far is dropped
    // again.
    if (g_colours.empty()) {
        TavDebug::Printf("Customisation: no uniform colours; the tables stay empty and uniforms are white");
        Empty();
        return;
    }
    // Comes after the colours and shop items are in place, because it searches both. The suits are
    // preloaded last, once the outfit table is complete.
    BuildBeltTable();
    SuitRender::PreloadSuits();
}

void Customisation::Deinitialise()
{
    Empty();
}

// Finds, for each level, the first belt item in shop order that unlocks there. The result reflects
// the progression and the shop inventory at the time of the call, so a change in either needs a
// new build.
void Customisation::BuildBeltTable()
{
    g_belts.clear();
    const int32_t highest = Progression::GetLevelCount();
    if (g_colours.empty())
        return;
    // The highest level is included, so the table has one entry more than GetLevelCount returns.
    for (int32_t level = 0; level <= highest; ++level) {
        int32_t belt = -1;
        for (const ShopColourEntry& entry : g_shopColours) {
            if (!StartsWith(entry.shopItem, "beltcolor"))
                continue;
            // An item that the inventory does not know has no unlock level and cannot give a belt.
            const ShoppingItem* item = ShoppingInventory::GetItem(entry.shopItem.CStr());
            if (!item || item->GetFirstIndexUnlockLevel() != level)
                continue;
            const UniformColour& colour = GetColourForShopItem(entry.shopItem);
            // The subtraction needs a reference into g_colours. The early return for an empty
            // table ensures that, because the default colour is then the table's first. A belt
            // item with an unknown colour therefore gets position 0.
            belt = static_cast<int32_t>(&colour - g_colours.data());
            break;
        }
        g_belts.push_back(belt);
    }
}

// The range is tested before the table is read, so any level may be passed, negative ones
// included.
bool Customisation::IsBeltLevel(int32_t level)
{
    return level >= 0 && static_cast<size_t>(level) < g_belts.size() && g_belts[static_cast<size_t>(level)] >= 0;
}

// Returns 1 with the colour in out, or 0 with out untouched. The ordinal, when asked for, is set
// to 0 first, so it is defined in both cases.
int32_t Customisation::GetBeltColour(int32_t level, UniformColour& out, int32_t* ordinal, int32_t fallback)
{
    if (ordinal)
        *ordinal = 0;
    if (level < 0 || static_cast<size_t>(level) >= g_belts.size())
        return 0;
    int32_t found = level;
    if (!IsBeltLevel(found)) {
        if (fallback != 1)
            return 0;
        // Walks down to the nearest lower level with a belt: with belts at levels 0 and 3, level 2
        // gives the one from level 0. Reaching -1 means that there is none.
        while (found >= 0 && !IsBeltLevel(found))
            --found;
        if (found < 0)
            return 0;
    }
    out = g_colours[static_cast<size_t>(g_belts[static_cast<size_t>(found)])];
    if (ordinal) {
        // Ordinals count from 1 and skip levels without a belt: with different colours at levels
        // 0, 2 and 4, level 4 gives 3. If two levels share a colour ID, the lower one's ordinal is
        // returned.
        int32_t count = 0;
        for (int32_t belt : g_belts) {
            if (belt < 0)
                continue;
            ++count;
            if (g_colours[static_cast<size_t>(belt)].ID == out.ID) {
                *ordinal = count;
                break;
            }
        }
    }
    return 1;
}

// Goes from an ordinal back to its level: with belts at levels 0, 2 and 4, ordinal 2 gives level
// 2. An ordinal without a belt gives 0, the same value as for a belt at level 0.
int32_t Customisation::GetBeltIndexByOrdinal(int32_t ordinal)
{
    int32_t count = 0;
    for (size_t level = 0; level < g_belts.size(); ++level)
        if (g_belts[level] >= 0 && ++count == ordinal)
            return static_cast<int32_t>(level);
    return 0;
}

const UniformColour& Customisation::GetColourForShopItem(const TavStringT& shopItem)
{
    for (const ShopColourEntry& entry : g_shopColours)
        if (entry.shopItem == shopItem) {
            if (const UniformColour* colour = FindColour(entry.colourId))
                return *colour;
            // The search ends at the first entry for the item, even when its colour is unknown,
            // and the default is returned.
            break;
        }
    return GetDefaultColour();
}

void Customisation::GetSuitColourForItem(TavStringT& out, const TavStringT& colourId)
{
    ItemForColour(out, colourId, "suitcolor");
}

void Customisation::GetBeltColourForItem(TavStringT& out, const TavStringT& colourId)
{
    ItemForColour(out, colourId, "beltcolor");
}

void Customisation::GetHeadbandColourForItem(TavStringT& out, const TavStringT& colourId)
{
    ItemForColour(out, colourId, "headbandcolor");
}

// Returns the entry's Index value, which need not be its position in the table. An unknown ID
// gives 0.
int32_t Customisation::GetOutfitIndex(const TavStringT& outfitId)
{
    for (const OutfitEntry& outfit : g_outfits)
        if (outfit.id == outfitId)
            return outfit.Index;
    return 0;
}

// Elements that inherited their Index share it with the one before, and the first of them in file
// order is returned.
const OutfitEntry* Customisation::FindOutfitByIndex(int32_t index)
{
    for (const OutfitEntry& outfit : g_outfits)
        if (outfit.Index == index)
            return &outfit;
    return nullptr;
}

const TavStringT& Customisation::GetUltimateSuitId()
{
    return g_ultimateSuit;
}

// Null tells the caller that the ID is unknown, which leaves the choice of a fallback to it. With
// repeated IDs the first entry is found.
const UniformColour* Customisation::FindColour(const TavStringT& id)
{
    for (const UniformColour& colour : g_colours)
        if (colour.ID == id)
            return &colour;
    return nullptr;
}

// Never fails: the first colour in the table, or white while the table is empty.
const UniformColour& Customisation::GetDefaultColour()
{
    return g_colours.empty() ? White() : g_colours.front();
}

const std::vector<UniformColour>& Customisation::GetColours()
{
    return g_colours;
}

const std::vector<OutfitEntry>& Customisation::GetOutfits()
{
    return g_outfits;
}
