/*
 * Keeps a private copy of the training section of the game metadata and answers number and group
 * lookups from it. Load replaces the copy and points two shared entries, one for minigames and one
 * for items, into it; the getters read through those entries. An absent entry passes down the
 * lookup chain as null, so a getter called before Load, after Deinitialise or for an unknown item
 * still returns its built-in default. Session fraction, competency and group totals combine these
 * numbers with the progress counts held by TrainingProgressionData.
 */
#include "Minigames/TrainingData.h"

#include "GameMetadata.h"
#include "TavDictionary.h"
#include "TrainingProgressionData.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Owns the tree that the two pointers below lead into, so the three must change together.
std::unique_ptr<TavDictionary> g_copy;
const TavDictionaryEntry* g_minigames = nullptr;
const TavDictionaryEntry* g_items = nullptr;

// A child of the wrong type counts as missing, and a null parent gives null. Calls can therefore
// be nested without checks between them.
const TavDictionaryEntry* Child(const TavDictionaryEntry* entry, const char* name, int32_t type)
{
    if (!entry || !name)
        return nullptr;
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(entry, name, 1);
    return child && child->type == type ? child : nullptr;
}

// Either number type is accepted, since both readers convert. A string or object under the key
// counts as missing and yields the fallback.
const TavDictionaryEntry* Value(const TavDictionaryEntry* object, const char* key)
{
    if (!object)
        return nullptr;
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(object, key, 1);
    return value && (value->type == kTavDictionaryInt || value->type == kTavDictionaryFloat) ? value : nullptr;
}

// An integer key: a float is truncated; a negative or out-of-range number
// reads as 0, which the callers' clamps already handle.
uint32_t ReadCount(const TavDictionaryEntry* object, const char* key, uint32_t fallback)
{
    const TavDictionaryEntry* value = Value(object, key);
    if (!value)
        return fallback;
    // An integer of -3 gives 0, and one above the 32-bit range is held at UINT32_MAX. The fallback
    // is for an absent key only: a stored 0 stays 0.
    if (value->type == kTavDictionaryInt)
        return value->intValue < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(value->intValue, UINT32_MAX));
    // The range test comes before the cast because converting a float outside the target range is
    // undefined. 7.9 gives 7; NaN fails the comparison and gives 0.
    const float number = value->floatValue;
    return number >= 0.0f && number < 4294967296.0f ? static_cast<uint32_t>(number) : 0u;
}

float ReadFloat(const TavDictionaryEntry* object, const char* key, float fallback)
{
    const TavDictionaryEntry* value = Value(object, key);
    if (!value)
        return fallback;
    return value->type == kTavDictionaryFloat ? value->floatValue : static_cast<float>(value->intValue);
}

const TavDictionaryEntry* Item(const char* shopName)
{
    return Child(g_items, shopName, kTavDictionaryObject);
}

// The pointers are cleared along with the tree, as they would dangle once it is freed.
void Forget()
{
    g_minigames = nullptr;
    g_items = nullptr;
    g_copy.reset();
}

} // namespace

namespace TrainingData {

void Initialise()
{
    const TavDictionaryEntry* root = GameMetadata::GetSection(kMetadataSection, &TrainingData::Load);
    if (root)
        Load(root);
}

void Deinitialise()
{
    Forget();
}

void Load(const TavDictionaryEntry* root)
{
    // Old data goes first, so a section without a TRAINING_DATA object leaves the defaults in
    // force instead of the previous numbers.
    Forget();
    const TavDictionaryEntry* data = Child(root, "TRAINING_DATA", kTavDictionaryObject);
    if (!data)
        return;
    // The data is copied because the entries are read long after this call, and they must not
    // depend on how long the caller's tree lives.
    g_copy = std::make_unique<TavDictionary>();
    TavDictionaryEntry::AddCopy(g_copy->GetRoot(), data);
    // The copied entry is looked up again under the new root so that both pointers lead into the
    // copy and not into the source.
    const TavDictionaryEntry* copy = Child(g_copy->GetRoot(), "TRAINING_DATA", kTavDictionaryObject);
    g_minigames = Child(copy, "MINIGAMES", kTavDictionaryObject);
    g_items = Child(copy, "TRAINING_ITEMS", kTavDictionaryObject);
}

uint32_t GetConsecutiveMoveIntervalSize(int32_t minigameType)
{
    // A type outside 1 to 4 reads the key without a suffix. A known type whose own key is missing
    // gives 0 and does not fall back to that general key.
    const char* key = "CONSECUTIVE_MOVE_INTERVAL_SIZE";
    switch (minigameType) {
    case 1: key = "CONSECUTIVE_MOVE_INTERVAL_SIZE_PUNCHBAG"; break;
    case 2: key = "CONSECUTIVE_MOVE_INTERVAL_SIZE_DUMMY"; break;
    case 3: key = "CONSECUTIVE_MOVE_INTERVAL_SIZE_TRAMPOLINE"; break;
    case 4: key = "CONSECUTIVE_MOVE_INTERVAL_SIZE_DEFLECT"; break;
    default: break;
    }
    return ReadCount(g_minigames, key, 0);
}

bool GetItemGroup(const char* shopName, TavStringT* out)
{
    const TavDictionaryEntry* group = Child(Item(shopName), "GROUP", kTavDictionaryString);
    // A null out gives false even when the item has a group.
    return group && out && TavDictionaryEntry::GetString(group, out);
}

// The last argument in each of these getters is the answer for an unknown item or a missing key.
// Minimum and maximum are read separately, so nothing here ensures that the minimum is the smaller
// one.
uint32_t GetNumSessions(const char* shopName) { return ReadCount(Item(shopName), "NUM_SESSIONS", 8); }
float GetMinCompetency(const char* shopName) { return ReadFloat(Item(shopName), "MIN_COMPETENCY", 0.0f); }
float GetMaxCompetency(const char* shopName) { return ReadFloat(Item(shopName), "MAX_COMPETENCY", 1.0f); }
uint32_t GetMinNumSuccessfulMoves(const char* shopName) { return ReadCount(Item(shopName), "MIN_NUM_SUCCESSFUL_MOVES", 8); }
uint32_t GetMaxNumSuccessfulMoves(const char* shopName) { return ReadCount(Item(shopName), "MAX_NUM_SUCCESSFUL_MOVES", 30); }
uint32_t GetItemPlus1NumSuccessfulMoves(const char* shopName) { return ReadCount(Item(shopName), "ITEM_PLUS_1_NUM_SUCCESSFUL_MOVES", 4); }
uint32_t GetItemPlus2NumSuccessfulMoves(const char* shopName) { return ReadCount(Item(shopName), "ITEM_PLUS_2_NUM_SUCCESSFUL_MOVES", 2); }
uint32_t GetNumSessionsStartMastery(const char* shopName) { return ReadCount(Item(shopName), "NUM_SESSIONS_START_MASTERY", 10); }
uint32_t GetNumSessionsFinishMastery(const char* shopName) { return ReadCount(Item(shopName), "NUM_SESSIONS_FINISH_MASTERY", 20); }
float GetMinLateralBounceNoise(const char* shopName) { return ReadFloat(Item(shopName), "MIN_LATERAL_BOUNCE_NOISE", 1.0f); }
float GetMaxLateralBounceNoise(const char* shopName) { return ReadFloat(Item(shopName), "MAX_LATERAL_BOUNCE_NOISE", 1.0f); }
float GetMinLateralBounceStrength(const char* shopName) { return ReadFloat(Item(shopName), "MIN_LATERAL_BOUNCE_STRENGTH", 0.0f); }
float GetMaxLateralBounceStrength(const char* shopName) { return ReadFloat(Item(shopName), "MAX_LATERAL_BOUNCE_STRENGTH", 3.0f); }

float GetSessionFraction(const char* shopName)
{
    // With 8 sessions required, 2 completed give 0.25 and 12 give 1.5, which is held at 1. The
    // casts keep the division from being a whole-number one.
    const float fraction = static_cast<float>(TrainingProgressionData::GetSessionCount(shopName)) /
                           static_cast<float>(GetNumSessions(shopName));
    // NaN (0 / 0) fails the comparison and reads as 0.
    return fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
}

float GetItemCompetency(const char* shopName)
{
    const float low = GetMinCompetency(shopName);
    // A straight line between the two limits: 0.2 and 0.8 at a fraction of 0.5 give 0.5. The clamp
    // after it is still needed because the limits come from data and may lie outside 0..1.
    const float competency = low + (GetMaxCompetency(shopName) - low) * GetSessionFraction(shopName);
    return competency >= 0.0f ? std::min(competency, 1.0f) : 0.0f;
}

uint32_t GetGroupSuccessfulMoves(const char* group)
{
    if (!g_items || !group)
        return 0;
    uint32_t total = 0;
    // Each child of the items object is one training item, and its entry name is the shop name
    // under which its progress is counted.
    for (const TavDictionaryEntry* item = TavDictionaryEntry::GetEntryByIndex(g_items, 0); item;
         item = TavDictionaryEntry::GetNext(item)) {
        const TavDictionaryEntry* itemGroup = Child(item, "GROUP", kTavDictionaryString);
        TavStringT text;
        // An item with no group, or with one that is not a string, adds nothing to the total.
        if (!itemGroup || !TavDictionaryEntry::GetString(itemGroup, &text) || !(text == group))
            continue;
        total += TrainingProgressionData::GetSuccessfulMoveCount(item->name.CStr());
    }
    return total;
}

} // namespace TrainingData
