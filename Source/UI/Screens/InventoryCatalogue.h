#pragma once

// The shop catalogue as the inventory reads it: the groups "Shop" and
// "Customisation" of the shop document ("Media/Metadata/shop.json"), their
// categories in order and each item with every field the inventory shows or
// acts on (type, environment, prices with their slots, sale, repair cadence,
// instructions). It is read by the shop catalogue's own reader
// (ShoppingCatalogue::Build), so the inventory sees exactly what the
// catalogue holds: incomplete groups and categories are skipped, a value of
// the wrong kind counts as absent, numbers are held to their fields.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct TavDictionaryEntry;

namespace InventoryCatalogue {

// One price entry of an item. A price of -1 is absent.
struct Price {
    int32_t quantity = 1;
    int32_t soft = -1;        // coins
    int32_t hard = -1;        // gems
    int32_t reducedHard = -1; // gems while discounted; -1: the full price
    int32_t index = 1;        // 1 is the first slot; the others share the second
    bool hides = true;        // hidden once the index-1 entry is unlocked
    int32_t unlockLevel = 0;

    bool HasSoft() const { return soft >= 0; }
    bool HasHard() const { return hard >= 0; }
    // The reduced gem price, or the full one when none is given.
    int32_t ReducedHard() const { return reducedHard >= 0 ? reducedHard : hard; }
};

struct Item {
    std::string id;
    std::string name;        // localized
    std::string description; // localized
    std::string category;    // the category's identifier
    std::string environment; // the level it belongs to; empty: every level
    std::string type;        // "placement", "balloon", "consumable", "customisation_suit", ...
    std::string iapId;
    std::string instructionId;
    int32_t cadence = 30;    // seconds a repair takes
    int32_t xpcap = 0;
    int32_t coinvalue = 0;
    bool reduced = false;
    bool rare = false;
    bool isNew = false;
    bool training = false;
    bool iceRinkCompatible = false;
    int64_t buyableUntil = -1; // event-timer seconds; -1: always
    int64_t saleUntil = -1;    // game-clock seconds; -1: no sale
    std::vector<Price> prices; // document order

    // The entry of that index, or null.
    const Price* FindEntryByIndex(int32_t index) const;
    // The unlock level of the index-1 entry; 0 when there is none.
    int32_t GetFirstIndexUnlockLevel() const;
    // The smallest unlock level over every entry; 0 without entries.
    int32_t GetMinUnlockLevel() const;
    bool HasMultipleQuantity() const;
};

struct Category {
    std::string id;
    std::string name;        // localized
    std::string description; // localized
    std::string iapId;
    std::string promoText;
    std::string promoIcon;
    std::string promoTagText;
    int64_t buyableUntil = -1;
    bool hasInstructions = false;
    std::vector<const Item*> items; // catalogue order; owned by the catalogue
};

struct Catalogue {
    std::deque<Item> items;
    std::deque<Category> categories;
    std::vector<const Category*> shop;          // the "Shop" group in order
    std::vector<const Category*> customisation; // the "Customisation" group in order

    const Item* FindItem(const char* id) const;
    // The category an item belongs to, or null.
    const Category* FindCategoryOfItem(const Item& item) const;
    const Category* FindCategory(const char* id) const;
    // The position of a category in a group; -1 when not there.
    int32_t GetIndexInGroup(const Category* category, bool customisation) const;
};

// Where the game's catalogue comes from when it is first asked for, on
// whichever thread that is (a start need not parse the shop's document
// before its first frame).
class Source {
public:
    virtual ~Source() = default;
    virtual Catalogue ReadCatalogue() = 0;
};

// Reads the document. False (the catalogue left empty, the reason in
// outError) for text that is not a JSON object with a "categories" array.
bool Read(const char* text, size_t size, Catalogue* outCatalogue, std::string* outError);
bool Load(const char* path, Catalogue* outCatalogue, std::string* outError);
bool ReadDocument(const TavDictionaryEntry* root, Catalogue* outCatalogue, std::string* outError);

} // namespace InventoryCatalogue
