/*
 * Keeps one upgrade level per crafting resource in an array that runs parallel to a fixed table of
 * names and document keys. Calls by name are turned into a table position first, and unknown names
 * are ignored or read as level 0. Saving and loading walk the same table, so a level goes back to
 * the resource it came from.
 */
#include "CartUpgrades.h"

#include "ProfileSync.h"

#include "TavDictionaryUtils.h"
#include "TavString.h"

#include <algorithm>
#include <iterator>

namespace {

struct Resource {
    const char* name;
    const char* key;
};

// An entry's position is also its position in m_levels. The keys end up in saved profiles, so
// changing one loses the level stored under it.
constexpr Resource kResources[CartUpgrades::kResourceCount] = {
    {"cherries", "cart_upgrade_level_cherries"},     {"honey", "cart_upgrade_level_honey"},
    {"apple", "cart_upgrade_level_apple"},           {"acorn", "cart_upgrade_level_acorn"},
    {"rock", "cart_upgrade_level_rock"},             {"egg", "cart_upgrade_level_egg"},
    {"bamboo", "cart_upgrade_level_bamboo"},         {"spidersilk", "cart_upgrade_level_spidersilk"},
    {"coin", "cart_upgrade_level_coinsack"},
};

} // namespace

// The index is not checked: it must be from 0 to kResourceCount - 1.
const char* CartUpgrades::GetResourceName(int32_t index)
{
    return kResources[index].name;
}

const char* CartUpgrades::GetDocumentKey(int32_t index)
{
    return kResources[index].key;
}

int32_t CartUpgrades::IndexOf(const TavStringT& resource)
{
    for (int32_t i = 0; i < kResourceCount; ++i) {
        if (resource == kResources[i].name)
            return i;
    }
    return -1;
}

void CartUpgrades::IncrementLevel(const TavStringT& resource)
{
    const int32_t index = IndexOf(resource);
    if (index < 0)
        return;
    // At level 3 this is min(4, 3), so the level stays, yet a save is still requested.
    m_levels[index] = std::min(m_levels[index] + 1, kMaxLevel);
    ProfileSync::RequestSave();
}

int32_t CartUpgrades::GetLevel(const TavStringT& resource) const
{
    const int32_t index = IndexOf(resource);
    return index < 0 ? 0 : m_levels[index];
}

bool CartUpgrades::HasUpgrade(const TavStringT& resource) const
{
    return GetLevel(resource) > 0;
}

bool CartUpgrades::HasAnyUpgrade() const
{
    return std::any_of(std::begin(m_levels), std::end(m_levels), [](int32_t level) { return level > 0; });
}

void CartUpgrades::Save(TavDictionaryEntry* root) const
{
    for (int32_t i = 0; i < kResourceCount; ++i)
        TavDictionaryUtils::SetInt(root, kResources[i].key, m_levels[i]);
}

void CartUpgrades::Load(const TavDictionaryEntry* root, bool)
{
    for (int32_t i = 0; i < kResourceCount; ++i) {
        // Cleared first, so that a key missing from the document does not keep the level of a
        // profile loaded earlier.
        m_levels[i] = 0;
        TavDictionaryUtils::GetInt(root, kResources[i].key, &m_levels[i]);
    }
}
