#include "ShopCatalogueDocument.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ShopCatalogueDocument {

namespace {

const TavDictionaryEntry* Member(const TavDictionaryEntry* node, const char* name, int32_t type)
{
    const TavDictionaryEntry* entry = node ? TavDictionaryEntry::GetEntry(node, name, 1) : nullptr;
    return entry && entry->type == type ? entry : nullptr;
}

std::string Text(const TavDictionaryEntry* node, const char* name)
{
    TavStringT text;
    if (const TavDictionaryEntry* entry = Member(node, name, kTavDictionaryString))
        TavDictionaryEntry::GetString(entry, &text);
    return text.CStr();
}

// A localized text: the "en-us" member of the object, or a plain string.
std::string Localized(const TavDictionaryEntry* node, const char* name)
{
    if (const TavDictionaryEntry* object = Member(node, name, kTavDictionaryObject))
        return Text(object, "en-us");
    return Text(node, name);
}

// A number written in an attribute's text; fallback when there is none.
double Number(const std::string& text, double fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(value))
        return fallback;
    return value;
}

int32_t Clamped(double value, int32_t low, int32_t high)
{
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    return static_cast<int32_t>(value);
}

// A decimal integer at the text's start ("+", "-", digits; the rest ignored).
int64_t Integer(const std::string& text, int64_t fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return fallback;
    if (errno == ERANGE)
        return value < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

ShopView::Price ReadPrice(const TavDictionaryEntry* node)
{
    ShopView::Price price;
    const TavDictionaryEntry* attributes = Member(node, "attributes", kTavDictionaryObject);
    price.quantity = Clamped(Number(Text(attributes, "Quantity"), 1), 0, std::numeric_limits<int32_t>::max());
    price.unlockLevel = Clamped(Number(Text(attributes, "UnlockLevel"), 0), 0, std::numeric_limits<int32_t>::max());
    const TavDictionaryEntry* currency = Member(node, "currency", kTavDictionaryObject);
    const TavDictionaryEntry* hard = Member(currency, "hard", kTavDictionaryObject);
    const TavDictionaryEntry* soft = Member(currency, "soft", kTavDictionaryObject);
    const std::string hardFull = Text(hard, "full");
    const std::string softFull = Text(soft, "full");
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    if (!hardFull.empty()) {
        price.kind = ShopView::kPriceGems;
        price.amount = Clamped(Number(hardFull, 0), 0, kMax);
        const std::string reduced = Text(hard, "reduced");
        if (!reduced.empty())
            price.reducedGems = Clamped(Number(reduced, 0), 0, kMax);
    } else if (!softFull.empty()) {
        price.kind = ShopView::kPriceCoins;
        price.amount = Clamped(Number(softFull, 0), 0, kMax);
    }
    return price;
}

void ReadItem(const TavDictionaryEntry* node, const std::string& category, ShopView::Item* out)
{
    out->id = Text(node, "identifier");
    out->name = Localized(node, "name");
    out->category = category;
    const TavDictionaryEntry* attributes = Member(node, "attributes", kTavDictionaryObject);
    out->type = Text(attributes, "type");
    out->specialText = Text(attributes, "specialtext");
    out->purchasedType = Text(attributes, "purchasedtype");
    out->iapId = Text(attributes, "IAPID");
    out->offerWall = Integer(Text(attributes, "isOfferWall"), 0) != 0;
    out->buyableUntil = Integer(Text(attributes, "buyableUntil"), -1);
    const float scale = static_cast<float>(Number(Text(attributes, "onBeltProg"), 0));
    out->onBeltProg = std::isfinite(scale) ? std::clamp(scale, 0.0f, 100.0f) : 0.0f;
    out->xpcap = Clamped(Number(Text(attributes, "xpcap"), 0), 0, std::numeric_limits<int32_t>::max());
    out->coinvalue = Clamped(Number(Text(attributes, "coinvalue"), 0), std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
    if (const TavDictionaryEntry* prices = Member(node, "prices", kTavDictionaryArray))
        for (auto* p = TavDictionaryEntry::GetEntryByIndex(prices, 0); p; p = TavDictionaryEntry::GetNext(p))
            if (p->type == kTavDictionaryObject)
                out->prices.push_back(ReadPrice(p));
}

} // namespace

bool Read(const char* text, size_t size, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    TavDictionary document;
    if (!text || document.LoadFromString(text, size, nullptr) != 1) {
        if (outError)
            *outError = "not a JSON document";
        return false;
    }
    return ReadDocument(document.GetRoot(), outCatalogue, outError);
}

bool Load(const char* path, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    TavDictionary document;
    if (!path || document.Load(path, document.GetRoot(), nullptr, nullptr, nullptr, nullptr) != 1) {
        if (outError)
            *outError = std::string("cannot read ") + (path ? path : "(no path)");
        return false;
    }
    return ReadDocument(document.GetRoot(), outCatalogue, outError);
}

bool ReadDocument(const TavDictionaryEntry* root, Catalogue* outCatalogue, std::string* outError)
{
    *outCatalogue = Catalogue();
    const TavDictionaryEntry* groups = Member(root, "categories", kTavDictionaryArray);
    if (!groups) {
        if (outError)
            *outError = "no \"categories\" array at the root";
        return false;
    }
    Catalogue catalogue;
    for (auto* g = TavDictionaryEntry::GetEntryByIndex(groups, 0); g; g = TavDictionaryEntry::GetNext(g)) {
        if (g->type != kTavDictionaryObject)
            continue;
        const bool shopGroup = Text(g, "identifier") == "Shop";
        int32_t position = 0;
        const TavDictionaryEntry* categories = Member(g, "categories", kTavDictionaryArray);
        for (auto* c = categories ? TavDictionaryEntry::GetEntryByIndex(categories, 0) : nullptr; c;
             c = TavDictionaryEntry::GetNext(c)) {
            if (c->type != kTavDictionaryObject)
                continue;
            ShopView::Category& category = catalogue.categories.emplace_back();
            category.name = Text(c, "identifier");
            const TavDictionaryEntry* attributes = Member(c, "attributes", kTavDictionaryObject);
            category.iapId = Text(attributes, "IAPID");
            category.buyableUntil = Integer(Text(attributes, "buyableUntil"), -1);
            category.shopPosition = shopGroup ? position++ : -1;
            const TavDictionaryEntry* items = Member(c, "items", kTavDictionaryArray);
            for (auto* i = items ? TavDictionaryEntry::GetEntryByIndex(items, 0) : nullptr; i;
                 i = TavDictionaryEntry::GetNext(i)) {
                if (i->type != kTavDictionaryObject)
                    continue;
                ShopView::Item& item = catalogue.items.emplace_back();
                ReadItem(i, category.name, &item);
                category.items.push_back(&item);
            }
        }
    }
    *outCatalogue = std::move(catalogue);
    return true;
}

const ShopView::Item* FindItem(const Catalogue& catalogue, const char* id)
{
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
