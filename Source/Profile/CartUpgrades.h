#pragma once

// The upgrade level (0 to 3) of the cart of each of the nine crafting
// resources, saved as "cart_upgrade_level_<key>". Resource names are compared
// byte for byte; the ninth resource is "coin" while its key ends in
// "coinsack". All levels are 0 until the first read.

#include <cstdint>

class TavStringT;
struct TavDictionaryEntry;

class CartUpgrades {
public:
    static constexpr int32_t kResourceCount = 9;
    static constexpr int32_t kMaxLevel = 3;

    // The level becomes min(level + 1, 3), then a profile save is requested.
    // A name outside the nine changes nothing and requests nothing.
    void IncrementLevel(const TavStringT& resource);
    // 0 for a name outside the nine.
    int32_t GetLevel(const TavStringT& resource) const;
    bool HasUpgrade(const TavStringT& resource) const;
    bool HasAnyUpgrade() const;

    // Appends the nine keys as integers in table order.
    void Save(TavDictionaryEntry* root) const;
    // Every level 0, then the nine keys (a float is truncated; missing: 0).
    void Load(const TavDictionaryEntry* root, bool defaults);

    // Resource name and document key of entry i.
    static const char* GetResourceName(int32_t index);
    static const char* GetDocumentKey(int32_t index);

private:
    static int32_t IndexOf(const TavStringT& resource);
    int32_t m_levels[kResourceCount] = {};
};
