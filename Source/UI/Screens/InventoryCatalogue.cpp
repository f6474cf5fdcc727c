/*
 * Turns a parsed shop document into plain structs the inventory can keep. Read takes text and Load
 * a file; both fill a short-lived TavDictionary and pass its root to ReadDocument, which lets
 * ShoppingCatalogue interpret it and then copies the result into std::string and integer fields.
 * Two deques own the items and categories, and the category and group lists point into them, so
 * element addresses must stay fixed once taken. The lookups are linear scans that return pointers
 * into the same storage.
 */
#include "InventoryCatalogue.h"

#include "CatalogueDocumentFile.h"
#include "ShoppingInventory.h"
#include "TavDictionary.h"
#include "TavString.h"

#include <algorithm>
#include <limits>

namespace InventoryCatalogue {

namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Caps the value at 2147483647. A plain cast would turn 4294967295 into -1, which as a price means
// absent.
int32_t Held(uint32_t value)
{
    return value > static_cast<uint32_t>(kMaxInt) ? kMaxInt : static_cast<int32_t>(value);
}

Price ViewOf(const ShoppingItemPrice& entry)
{
    Price price;
    price.quantity = entry.quantity;
    price.unlockLevel = entry.unlockLevel;
    price.index = entry.index;
    price.hides = entry.hides;
    // An entry fills one currency at most; with another kind both prices stay at -1, so HasSoft
    // and HasHard are both false.
    if (entry.currencyKind == ShoppingItemPrice::kHard) {
        price.hard = Held(entry.fullHardPrice);
        // Without the flag reducedHard keeps its -1, and Price::ReducedHard then falls back to the
        // full price.
        if (entry.hasReducedHardPrice)
            price.reducedHard = Held(entry.reducedHardPrice);
    } else if (entry.currencyKind == ShoppingItemPrice::kSoft) {
        price.soft = Held(entry.softPrice);
    }
    return price;
}

// Appends to out->prices without clearing them, so out has to be a fresh item.
void ViewOf(const ShoppingItem& item, const ShoppingCategory& category, Item* out)
{
    out->id = item.identifier.CStr();
    out->name = item.name.CStr();
    out->description = item.description.CStr();
    out->category = category.identifier.CStr();
    out->environment = item.environment.CStr();
    out->type = item.type.CStr();
    out->iapId = item.iapId.CStr();
    out->instructionId = item.instructionId.CStr();
    out->cadence = Held(item.cadence);
    out->xpcap = Held(item.xpcap);
    out->coinvalue = item.coinvalue;
    out->reduced = item.reduced;
    out->rare = item.rare;
    out->isNew = item.isNew;
    out->training = item.training;
    out->iceRinkCompatible = item.iceRinkCompatible;
    out->buyableUntil = item.buyableUntil;
    out->saleUntil = item.saleUntil;
    for (const auto& entry : item.prices)
        out->prices.push_back(ViewOf(*entry));
}

} // namespace

// With a repeated index the earliest entry in document order wins. The pointer leads into prices,
// so changing that vector can invalidate it.
const Price* Item::FindEntryByIndex(int32_t index) const
{
    for (const Price& price : prices)
        if (price.index == index)
            return &price;
    return nullptr;
}

int32_t Item::GetFirstIndexUnlockLevel() const
{
    const Price* first = FindEntryByIndex(1);
    return first ? first->unlockLevel : 0;
}

int32_t Item::GetMinUnlockLevel() const
{
    // Without this return an item with no entries would answer the kMaxInt starting value.
    if (prices.empty())
        return 0;
    int32_t level = kMaxInt;
    for (const Price& price : prices)
        level = std::min(level, price.unlockLevel);
    return level;
}

bool Item::HasMultipleQuantity() const
{
    return std::any_of(prices.begin(), prices.end(), [](const Price& p) { return p.quantity > 1; });
}

const Item* Catalogue::FindItem(const char* id) const
{
    // Comparing a std::string with a null pointer is undefined, so null is answered before the
    // scan.
    if (!id)
        return nullptr;
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Compares addresses, not ids: the item must be the catalogue's own element, and an equal copy
// finds nothing.
const Category* Catalogue::FindCategoryOfItem(const Item& item) const
{
    for (const Category& category : categories)
        for (const Item* member : category.items)
            if (member == &item)
                return &category;
    return nullptr;
}

const Category* Catalogue::FindCategory(const char* id) const
{
    if (!id)
        return nullptr;
    for (const Category& category : categories)
        if (category.id == id)
            return &category;
    return nullptr;
}

int32_t Catalogue::GetIndexInGroup(const Category* category, bool inCustomisation) const
{
    const std::vector<const Category*>& group = inCustomisation ? customisation : shop;
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i] == category)
            return static_cast<int32_t>(i);
    return -1;
}

// The output is emptied before parsing, and the && skips ReadDocument when parsing fails, so old
// contents never survive a failed read.
bool Read(const char* text, size_t size, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    TavDictionary document;
    return CatalogueDocumentFile::Parse(document, text, size, outError) &&
           ReadDocument(document.GetRoot(), outCatalogue, outError);
}

bool Load(const char* path, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    TavDictionary document;
    return CatalogueDocumentFile::Load(document, path, outError) &&
           ReadDocument(document.GetRoot(), outCatalogue, outError);
}

bool ReadDocument(const TavDictionaryEntry* root, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    if (!CatalogueDocumentFile::HasCategories(root, outError))
        return false;
    // The shop catalogue's own reader; this is its view for the inventory.
    ShoppingCatalogue built;
    built.Build(root);
    // Filled locally and moved out at the end. Moving a deque hands over its storage, so the
    // pointers in the lists still fit; a member-wise copy would go on pointing into its source.
    Catalogue catalogue;
    for (const auto& group : built.GetGroups()) {
        // A category of another group gets no list, yet it and its items still enter the deques,
        // where FindItem and FindCategory reach them.
        std::vector<const Category*>* members = group->identifier == "Shop"            ? &catalogue.shop
                                                : group->identifier == "Customisation" ? &catalogue.customisation
                                                                                       : nullptr;
        for (const auto& source : group->categories) {
            // emplace_back on a deque leaves references to existing elements valid, which the
            // pointers stored below rely on; a growing vector would move its elements.
            Category& category = catalogue.categories.emplace_back();
            category.id = source->identifier.CStr();
            category.name = source->name.CStr();
            category.description = source->description.CStr();
            category.iapId = source->iapId.CStr();
            category.promoText = source->promoText.CStr();
            category.promoIcon = source->promoIcon.CStr();
            category.promoTagText = source->promoTagText.CStr();
            category.buyableUntil = source->buyableUntil;
            category.hasInstructions = source->hasInstructions;
            for (const auto& sourceItem : source->items) {
                Item& item = catalogue.items.emplace_back();
                ViewOf(*sourceItem, *source, &item);
                category.items.push_back(&item);
            }
            if (members)
                members->push_back(&category);
        }
    }
    *outCatalogue = std::move(catalogue);
    return true;
}

} // namespace InventoryCatalogue
