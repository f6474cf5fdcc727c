#pragma once

// One purchasable thing of the shop catalogue: its texts, its gameplay
// attributes and its price entries (a main one, Index 1, and alternatives,
// each in the soft or the hard currency, with the player level it unlocks at
// and a quantity). Items are made and filled by the catalogue when it is
// built (ShoppingInventory) and afterwards change only their object spec's
// name. Other parts of the game read the fields directly.
//
// Filled on the worker thread that builds the catalogue, read on the main
// thread; no locks.

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TavSvcsShopHandle;

// One price entry of an item.
struct ShoppingItemPrice {
    enum Kind : int32_t { kNone = 0, kHard = 1, kSoft = 2 };

    int32_t quantity = 1;
    // kHard when a hard price exists (then the soft price is kept too), else
    // kSoft when a soft price exists, else kNone.
    int32_t currencyKind = kNone;
    uint32_t fullHardPrice = 0;
    uint32_t reducedHardPrice = 0;
    uint32_t softPrice = 0;
    int32_t index = 1; // 1: the main entry
    bool hides = true; // an alternative that is offered only below the main entry's unlock level
    int32_t unlockLevel = 0;
    // Whether the document gave the reduced hard price (a sale without one
    // charges the full price).
    bool hasReducedHardPrice = false;

    // Reads one price object of the catalogue document; every field starts
    // at its default and a value of the wrong kind counts as missing.
    void FillData(TavSvcsShopHandle price);
};

struct ShoppingItem {
    TavStringT name;        // localized
    TavStringT description; // localized
    TavStringT identifier;
    TavStringT specName;    // the object spec tied to the item ("" before one loads)
    TavStringT environment; // the level it belongs to; "" for every level
    TavStringT type;        // "placement", "egg", "customisation_belt", ...
    TavStringT specialText;
    bool offerWall = false;
    TavStringT purchasedType;
    TavStringT iapId;       // the in-app product id; "" for none
    TavStringT instructionId;
    uint32_t cadence = 30;  // seconds a repair takes
    uint32_t xpcap = 0;     // experience cap; ranks items by value
    int32_t coinvalue = 0;  // coins a completed training throws (may be negative)
    bool reduced = false;
    bool rare = false;
    bool isNew = false;
    bool training = false;
    float beltProgressionScale = 0.0f; // above 0: pictured by the belt-progression screen at this scale
    bool iceRinkCompatible = false;
    int32_t buyableUntil = -1; // timer-clock seconds; -1: no limit
    int32_t saleUntil = -1;    // timer-clock seconds; -1: no sale
    float highlight = 0.0f;    // promotion weight; 0: never promoted
    std::vector<std::unique_ptr<ShoppingItemPrice>> prices; // document order

    // Reads one item object of the catalogue document (missing keys keep
    // their defaults; price entries that are not objects are skipped).
    void FillData(TavSvcsShopHandle item);
    void SetSpecName(const TavStringT& spec);

    // The getters take an entry position below prices.size() (asserted).
    int32_t GetQuantity(size_t entry) const;
    int32_t GetUnlockLevel(size_t entry) const;
    int32_t GetIndex(size_t entry) const;
    bool GetHides(size_t entry) const;
    // Each writes its price whatever the kind and answers whether the entry
    // is of that kind (hard: kind 1, soft: kind 2).
    bool GetHardPrice(size_t entry, uint32_t* out) const;
    bool GetReducedHardPrice(size_t entry, uint32_t* out) const;
    bool GetSoftPrice(size_t entry, uint32_t* out) const;

    // The position of the first entry with that Index; -1 when none.
    int32_t FindEntryByIndex(int32_t index) const;
    // The UnlockLevel of the first entry whose Index is 1; 0 when none.
    int32_t GetFirstIndexUnlockLevel() const;
    // The smallest UnlockLevel of all entries; INT32_MAX without entries.
    int32_t GetMinUnlockLevel() const;
    bool HasMultipleQuantity() const;
    // The entries a player of that level is offered: an alternative that
    // hides is skipped once the player reaches the main entry's level.
    bool IsEntryConsidered(size_t entry, int32_t playerLevel) const;
    // Over the considered entries at the player's level (the profile's,
    // through ShoppingInventory's hooks): whether a soft and a hard price
    // exist and whether the player's level unlocks them.
    void GetPriceAvailability(bool* outSoftExists, bool* outSoftUnlocked, bool* outHardExists,
                              bool* outHardUnlocked) const;
    void GetPriceAvailabilityAt(int32_t playerLevel, bool* outSoftExists, bool* outSoftUnlocked,
                                bool* outHardExists, bool* outHardUnlocked) const;
    // Whether a considered entry costs nothing (soft 0 of kind 2, full hard 0 of kind 1).
    bool HasFreePrice() const;
    bool HasFreePriceAt(int32_t playerLevel) const;
    // Whether the sale runs at the timer clock's current time (the sale ends
    // at its sale-until time).
    bool IsOnSale() const;
    bool IsOnSaleAt(int64_t now) const;
};
