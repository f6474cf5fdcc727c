/*
 * Turns the catalogue JSON into flat item and category records. Read and Load differ only in where
 * the text comes from; both end in ReadDocument, which lets ShoppingCatalogue build its own
 * objects and then copies them field by field. The copies own their strings, but categories refer
 * to items by pointer, so the items must never change address once a category lists them.
 */
#include "ShopCatalogueDocument.h"

#include "CatalogueDocumentFile.h"
#include "ShoppingInventory.h"
#include "TavDictionary.h"
#include "TavString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ShopCatalogueDocument {

namespace {

// Caps instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn it
// negative.
int32_t Held(uint32_t value)
{
    constexpr uint32_t kMax = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    return value > kMax ? static_cast<int32_t>(kMax) : static_cast<int32_t>(value);
}

// An entry paid in neither hard nor soft currency keeps the defaults, kPriceStore with amount 0.
ShopView::Price ViewOf(const ShoppingItemPrice& entry)
{
    ShopView::Price price;
    price.quantity = entry.quantity;
    price.unlockLevel = entry.unlockLevel;
    if (entry.currencyKind == ShoppingItemPrice::kHard) {
        price.kind = ShopView::kPriceGems;
        price.amount = Held(entry.fullHardPrice);
        // Without a reduction the field stays -1, so a price reduced to 0 gems can still be told
        // from no reduction.
        if (entry.hasReducedHardPrice)
            price.reducedGems = Held(entry.reducedHardPrice);
    } else if (entry.currencyKind == ShoppingItemPrice::kSoft) {
        price.kind = ShopView::kPriceCoins;
        price.amount = Held(entry.softPrice);
    }
    return price;
}

void ViewOf(const ShoppingItem& item, const ShoppingCategory& category, ShopView::Item* out)
{
    out->id = item.identifier.CStr();
    out->name = item.name.CStr();
    out->category = category.identifier.CStr();
    out->type = item.type.CStr();
    out->specialText = item.specialText.CStr();
    out->purchasedType = item.purchasedType.CStr();
    out->iapId = item.iapId.CStr();
    out->offerWall = item.offerWall;
    out->buyableUntil = item.buyableUntil;
    // The belt screen draws at this scale: a sane range only.
    const float scale = item.beltProgressionScale;
    // std::clamp lets NaN through, so finiteness is tested first. NaN and the infinities become 0,
    // 250 becomes 100.
    out->onBeltProg = std::isfinite(scale) ? std::clamp(scale, 0.0f, 100.0f) : 0.0f;
    out->xpcap = Held(item.xpcap);
    out->coinvalue = item.coinvalue;
    for (const auto& entry : item.prices)
        out->prices.push_back(ViewOf(*entry));
}

} // namespace

bool Read(const char* text, size_t size, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    TavDictionary document;
    // A failed parse ends the expression here, leaving the catalogue empty from the reset above.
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
    // The shop catalogue's own reader; this is its view for the shop screens.
    ShoppingCatalogue built;
    built.Build(root);
    // Filled locally and moved out at the end. Moving a deque keeps its elements where they are,
    // so the item pointers stay valid; a copied Catalogue would still point into the items of its
    // source.
    Catalogue catalogue;
    for (const auto& group : built.GetGroups()) {
        const bool shopGroup = group->identifier == "Shop";
        int32_t position = 0;
        for (const auto& source : group->categories) {
            ShopView::Category& category = catalogue.categories.emplace_back();
            category.name = source->identifier.CStr();
            category.iapId = source->iapId.CStr();
            category.buyableUntil = source->buyableUntil;
            // Counts only within a "Shop" group: its categories get 0, 1, 2 and so on, those of
            // other groups -1.
            category.shopPosition = shopGroup ? position++ : -1;
            for (const auto& sourceItem : source->items) {
                // Appending to a deque leaves existing elements in place, which the pointer stored
                // below relies on; a vector could reallocate and leave it dangling.
                ShopView::Item& item = catalogue.items.emplace_back();
                ViewOf(*sourceItem, *source, &item);
                category.items.push_back(&item);
            }
        }
    }
    *outCatalogue = std::move(catalogue);
    return true;
}

const ShopView::Item* FindItem(const Catalogue& catalogue, const char* id)
{
    // Comparing a std::string with a null pointer is undefined, so null is answered before the
    // search.
    if (!id)
        return nullptr;
    for (const ShopView::Item& item : catalogue.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

const ShopView::Category* FindCategory(const Catalogue& catalogue, const char* name)
{
    if (!name)
        return nullptr;
    for (const ShopView::Category& category : catalogue.categories)
        if (category.name == name)
            return &category;
    return nullptr;
}

} // namespace ShopCatalogueDocument
