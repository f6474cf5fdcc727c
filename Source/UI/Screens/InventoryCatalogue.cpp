#include "InventoryCatalogue.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace InventoryCatalogue {

namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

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

// A decimal number written in a text, clamped to [low, high]; fallback when
// the text holds none.
int64_t Integer(const std::string& text, int64_t fallback, int64_t low, int64_t high)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || std::isnan(value))
        return fallback;
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<int64_t>(value);
}

int32_t Int32(const std::string& text, int32_t fallback, int32_t low = std::numeric_limits<int32_t>::min())
{
    return static_cast<int32_t>(Integer(text, fallback, low, kMaxInt));
}

int64_t Seconds(const std::string& text)
{
    return Integer(text, -1, -1, std::numeric_limits<int64_t>::max() / 2);
}

// A flag written as a JSON boolean, or as "true"/"1" text.
bool Flag(const TavDictionaryEntry* node, const char* name)
{
    const TavDictionaryEntry* entry = node ? TavDictionaryEntry::GetEntry(node, name, 1) : nullptr;
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryBool)
        return entry->boolValue != 0;
    const std::string text = Text(node, name);
    return text == "true" || text == "1";
}

bool FlagFrom(const TavDictionaryEntry* flags, const TavDictionaryEntry* attributes, const char* name)
{
    return Flag(flags, name) || Flag(attributes, name);
}

Price ReadPrice(const TavDictionaryEntry* node)
{
    Price price;
    const TavDictionaryEntry* attributes = Member(node, "attributes", kTavDictionaryObject);
    price.quantity = Int32(Text(attributes, "Quantity"), 1, 0);
    price.unlockLevel = Int32(Text(attributes, "UnlockLevel"), 0, 0);
    price.index = Int32(Text(attributes, "Index"), 1, 1);
    const std::string hides = Text(attributes, "Hides");
    const TavDictionaryEntry* hidesFlag = Member(attributes, "Hides", kTavDictionaryBool);
    price.hides = hidesFlag ? hidesFlag->boolValue != 0 : hides.empty() || (hides != "false" && hides != "0");
    const TavDictionaryEntry* currency = Member(node, "currency", kTavDictionaryObject);
    const TavDictionaryEntry* hard = Member(currency, "hard", kTavDictionaryObject);
    const TavDictionaryEntry* soft = Member(currency, "soft", kTavDictionaryObject);
    price.hard = Int32(Text(hard, "full"), -1, 0);
    if (price.HasHard())
        price.reducedHard = Int32(Text(hard, "reduced"), -1, 0);
    price.soft = Int32(Text(soft, "full"), -1, 0);
    return price;
}

void ReadItem(const TavDictionaryEntry* node, const std::string& category, Item* out)
{
    out->id = Text(node, "identifier");
    out->name = Localized(node, "name");
    out->description = Localized(node, "description");
    out->category = category;
    const TavDictionaryEntry* attributes = Member(node, "attributes", kTavDictionaryObject);
    const TavDictionaryEntry* flags = Member(node, "flags", kTavDictionaryObject);
    out->environment = Text(attributes, "environment");
    out->type = Text(attributes, "type");
    out->iapId = Text(attributes, "IAPID");
    out->instructionId = Text(attributes, "instructionID");
    out->cadence = Int32(Text(attributes, "cadence"), 30, 0);
    out->xpcap = Int32(Text(attributes, "xpcap"), 0, 0);
    out->coinvalue = Int32(Text(attributes, "coinvalue"), 0);
    out->reduced = FlagFrom(flags, attributes, "reduced");
    out->rare = FlagFrom(flags, attributes, "rare");
    out->isNew = FlagFrom(flags, attributes, "new");
    out->training = FlagFrom(flags, attributes, "training");
    out->iceRinkCompatible = FlagFrom(flags, attributes, "icerinkcompatible");
    out->buyableUntil = Seconds(Text(attributes, "buyableUntil"));
    out->saleUntil = Seconds(Text(attributes, "saleUntil"));
    if (const TavDictionaryEntry* prices = Member(node, "prices", kTavDictionaryArray))
        for (auto* p = TavDictionaryEntry::GetEntryByIndex(prices, 0); p; p = TavDictionaryEntry::GetNext(p))
            if (p->type == kTavDictionaryObject)
                out->prices.push_back(ReadPrice(p));
}

} // namespace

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
    if (!id)
        return nullptr;
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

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
        const std::string groupId = Text(g, "identifier");
        std::vector<const Category*>* group = groupId == "Shop"            ? &catalogue.shop
                                              : groupId == "Customisation" ? &catalogue.customisation
                                                                           : nullptr;
        const TavDictionaryEntry* categories = Member(g, "categories", kTavDictionaryArray);
        for (auto* c = categories ? TavDictionaryEntry::GetEntryByIndex(categories, 0) : nullptr; c;
             c = TavDictionaryEntry::GetNext(c)) {
            if (c->type != kTavDictionaryObject)
                continue;
            Category& category = catalogue.categories.emplace_back();
            category.id = Text(c, "identifier");
            category.name = Localized(c, "name");
            category.description = Localized(c, "description");
            const TavDictionaryEntry* attributes = Member(c, "attributes", kTavDictionaryObject);
            category.iapId = Text(attributes, "IAPID");
            category.promoText = Text(attributes, "promoText");
            category.promoIcon = Text(attributes, "promoIcon");
            category.promoTagText = Text(attributes, "promoTagText");
            category.buyableUntil = Seconds(Text(attributes, "buyableUntil"));
            category.hasInstructions = Flag(attributes, "hasInstructions");
            const TavDictionaryEntry* items = Member(c, "items", kTavDictionaryArray);
            for (auto* i = items ? TavDictionaryEntry::GetEntryByIndex(items, 0) : nullptr; i;
                 i = TavDictionaryEntry::GetNext(i)) {
                if (i->type != kTavDictionaryObject)
                    continue;
                Item& item = catalogue.items.emplace_back();
                ReadItem(i, category.id, &item);
                category.items.push_back(&item);
            }
            if (group)
                group->push_back(&category);
        }
    }
    *outCatalogue = std::move(catalogue);
    return true;
}

} // namespace InventoryCatalogue
