/*
 * Builds the shop catalogue from the services' shop document and answers lookups and world
 * questions about it. The document is a tree of groups, categories and items; the catalogue owns a
 * copy of that tree and an index from identifier to item that points into it. One catalogue and
 * one hooks pointer serve the whole process, and the ShoppingInventory functions forward to them.
 * Questions about time, ownership, placed objects and prices go to the hooks, and each has a fixed
 * answer when no hooks are set. Hooks belong in place before the build, because cart upgrades are
 * handed over during it.
 */
#include "ShoppingInventory.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavSvcsGameShop.h"
#include "TavTranslator.h"
#include "internal/ShopText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Storage {
    ShoppingCatalogue catalogue;
    ShoppingHooks* hooks = nullptr; // the game; null: none
    std::vector<ShoppingPlacedObject> placed; // scratch of the world queries, reused
};

// Built on first use, so code running during static initialisation can call in safely of order.
// Only the construction is guarded by the language; later use of the members is not synchronised.
Storage& S()
{
    static Storage s;
    return s;
}

// Exact, case-sensitive comparison. A null b matches nothing, not even an empty string, which is
// how the lookups below cope with a null identifier.
bool Same(const TavStringT& a, const char* b)
{
    return b && std::strcmp(a.CStr(), b) == 0;
}

const TavStringT* CategoryAttribute(TavSvcsShopHandle category, const char* key)
{
    return TavSvcsGameShop::GetCategoryAttribute(category, TavStringT(key));
}

void LogSkipped(const char* what, const TavStringT* identifier, const char* reason)
{
    TavDebug::Printf("Shop catalogue: %s \"%s\" skipped: %s\n", what, identifier ? identifier->CStr() : "", reason);
}

} // namespace

// ----------------------------------------------------------------------------
// Categories and groups

bool ShoppingCategory::FillData(TavSvcsShopHandle category)
{
    // The required values are all read and checked before any member is written, so a rejected
    // node leaves the category as it was.
    const TavStringT* localizedName = TavSvcsGameShop::GetLocalizedName(category);
    const TavStringT* localizedDescription = TavSvcsGameShop::GetCategoryDescription(category);
    const TavStringT* id = TavSvcsGameShop::GetCategoryIdentifier(category);
    if (!localizedName || !localizedDescription || !id) {
        LogSkipped("category", id, "no name, description or identifier");
        return false;
    }
    // Display order 0 keeps a category out of the shop. Negative orders are accepted and sort to
    // the front.
    const int32_t order = TavSvcsGameShop::GetDisplayOrder(category);
    if (order == 0) {
        LogSkipped("category", id, "display order 0");
        return false;
    }
    name = *localizedName;
    description = *localizedDescription;
    identifier = *id;
    displayOrder = order;

    // Optional attributes start from their defaults, so one that is absent cannot keep a value
    // from an earlier fill.
    iapId = promoText = promoIcon = promoTagText = TavStringT();
    // -1 means the category has no end date.
    buyableUntil = -1;
    hasInstructions = true;
    if (const TavStringT* t = CategoryAttribute(category, "IAPID"))
        iapId = *t;
    if (const TavStringT* t = CategoryAttribute(category, "buyableUntil"))
        buyableUntil = shoptext::Integer(t->CStr());
    if (const TavStringT* t = CategoryAttribute(category, "promoText"))
        promoText = *t;
    if (const TavStringT* t = CategoryAttribute(category, "promoIcon"))
        promoIcon = *t;
    // Only the exact text "false" switches the instructions off; "False" or "0" leaves them on.
    if (const TavStringT* t = CategoryAttribute(category, "hasInstructions"))
        hasInstructions = std::strcmp(t->CStr(), "false") != 0;
    if (const TavStringT* t = CategoryAttribute(category, "promoTagText"))
        promoTagText = *t;
    return true;
}

bool ShoppingCategory::IsAvailable() const
{
    const ShoppingHooks* hooks = ShoppingInventory::GetHooks();
    // Without a game the time is 0, so a category with any end date from 0 up counts as available.
    return IsAvailableAt(hooks ? hooks->GetTimerTime() : 0);
}

bool ShoppingCategory::IsAvailableAt(int64_t now) const
{
    // The end time itself still counts: with buyableUntil 100 the category is available at 100,
    // and at 101 only if the player owns something from it.
    if (buyableUntil == -1 || buyableUntil >= now)
        return true;
    const ShoppingHooks* hooks = ShoppingInventory::GetHooks();
    if (!hooks)
        return false;
    // After the end date, one owned item keeps the whole category visible. Without hooks nothing
    // is owned, hence the early return above.
    for (const auto& item : items)
        if (hooks->GetOwnedCount(item->identifier.CStr()) != 0)
            return true;
    return false;
}

bool ShoppingGroup::FillData(TavSvcsShopHandle group)
{
    const TavStringT* localizedName = TavSvcsGameShop::GetLocalizedName(group);
    const TavStringT* id = TavSvcsGameShop::GetCategoryIdentifier(group);
    if (!localizedName || !id) {
        LogSkipped("group", id, "no name or identifier");
        return false;
    }
    // Same rule as for categories, but a rejected group takes all its categories and items with
    // it.
    const int32_t order = TavSvcsGameShop::GetDisplayOrder(group);
    if (order == 0) {
        LogSkipped("group", id, "display order 0");
        return false;
    }
    name = *localizedName;
    identifier = *id;
    displayOrder = order;
    return true;
}

// ----------------------------------------------------------------------------
// One catalogue

ShoppingCatalogue::ShoppingCatalogue() = default;

ShoppingCatalogue::~ShoppingCatalogue()
{
    Clear();
}

// Adds to whatever the catalogue already holds, so a rebuild needs Clear first. Groups stay in
// document order; unlike categories, they are not sorted by display order.
void ShoppingCatalogue::Build(const TavDictionaryEntry* root, bool cartUpgrades)
{
    const TavSvcsShopHandle rootHandle{root};
    if (!TavSvcsGameShop::IsValid(rootHandle))
        return;
    const int32_t count = TavSvcsGameShop::GetCategoryCount(rootHandle);
    for (int32_t i = 0; i < count; ++i) {
        const TavSvcsShopHandle node = TavSvcsGameShop::GetCategory(rootHandle, i);
        // Children that are not objects are passed over without being counted; m_skipped counts
        // only groups and categories that FillData turned down.
        if (!TavSvcsGameShop::IsValid(node) || node.entry->type != kTavDictionaryObject)
            continue;
        auto group = std::make_unique<ShoppingGroup>();
        if (!group->FillData(node)) {
            ++m_skipped;
            continue;
        }
        // A group is kept even when none of its categories could be filled, so finding a group
        // does not mean it has content.
        FillGroup(node, *group, cartUpgrades);
        m_groups.push_back(std::move(group));
    }
}

void ShoppingCatalogue::FillGroup(TavSvcsShopHandle node, ShoppingGroup& group, bool cartUpgrades)
{
    const int32_t count = TavSvcsGameShop::GetCategoryCount(node);
    for (int32_t i = 0; i < count; ++i) {
        const TavSvcsShopHandle categoryNode = TavSvcsGameShop::GetCategory(node, i);
        if (!TavSvcsGameShop::IsValid(categoryNode) || categoryNode.entry->type != kTavDictionaryObject)
            continue;
        auto category = std::make_unique<ShoppingCategory>();
        if (!category->FillData(categoryNode)) {
            ++m_skipped;
            continue;
        }
        FillCategory(categoryNode, *category, cartUpgrades);
        group.categories.push_back(std::move(category));
    }
    // Equal display orders keep document order.
    std::stable_sort(group.categories.begin(), group.categories.end(),
                     [](const auto& a, const auto& b) { return a->displayOrder < b->displayOrder; });
}

void ShoppingCatalogue::FillCategory(TavSvcsShopHandle node, ShoppingCategory& category, bool cartUpgrades)
{
    const int32_t count = TavSvcsGameShop::GetCategoryItemCount(node);
    for (int32_t i = 0; i < count; ++i) {
        // An entry that is not an item object would only add an empty item.
        const TavSvcsShopHandle itemNode = TavSvcsGameShop::GetCategoryItem(node, i);
        if (!TavSvcsGameShop::IsValid(itemNode) || itemNode.entry->type != kTavDictionaryObject)
            continue;
        auto item = std::make_unique<ShoppingItem>();
        item->FillData(itemNode);
        // Taken before the move. Moving the unique_ptr leaves the item at its address, and so does
        // growth of the vector, which is why the index can hold plain pointers.
        ShoppingItem& added = *item;
        category.items.push_back(std::move(item));
        Index(added);
    }
    // Only a build with cartUpgrades set reaches the crafting manager, so a separate catalogue can
    // be built without disturbing the game's upgrades. The hook receives the document node itself,
    // not the category built from it.
    if (cartUpgrades && Same(category.identifier, "CartUpgrades")) {
        if (ShoppingHooks* hooks = ShoppingInventory::GetHooks())
            hooks->LoadCartUpgrades(node.entry);
    }
}

void ShoppingCatalogue::Index(ShoppingItem& item)
{
    // The first item of an identifier stays in the index; a later one lives
    // only in its category.
    m_index.Insert(item.identifier.CStr(), &item);
    // Counts distinct identifiers rather than items: two items sharing one identifier add 1.
    m_itemCount = m_index.GetCount();
}

void ShoppingCatalogue::Clear()
{
    // The index goes first because it points at items the groups own; after the next line those
    // pointers would dangle.
    m_index.Clear();
    m_groups.clear();
    m_groups.shrink_to_fit();
    m_itemCount = 0;
    m_skipped = 0;
}

// Finds or creates the group and category, then appends the item. The item must not be null. The
// returned reference stays valid until the catalogue is cleared.
ShoppingItem& ShoppingCatalogue::AddItem(const char* groupId, const char* categoryId, std::unique_ptr<ShoppingItem> item)
{
    ShoppingGroup* group = nullptr;
    for (auto& g : m_groups)
        if (Same(g->identifier, groupId))
            group = g.get();
    if (!group) {
        auto made = std::make_unique<ShoppingGroup>();
        made->identifier = TavStringT(groupId);
        made->name = made->identifier;
        // Orders start at 1, since 0 marks an entry to skip: the third group gets 3.
        made->displayOrder = static_cast<int32_t>(m_groups.size()) + 1;
        group = made.get();
        m_groups.push_back(std::move(made));
    }
    ShoppingCategory* category = nullptr;
    for (auto& c : group->categories)
        if (Same(c->identifier, categoryId))
            category = c.get();
    if (!category) {
        auto made = std::make_unique<ShoppingCategory>();
        made->identifier = TavStringT(categoryId);
        made->name = made->identifier;
        // One more than the last category's order, so the list stays sorted without another sort:
        // after 40 comes 41.
        made->displayOrder = group->categories.empty() ? 1 : group->categories.back()->displayOrder + 1;
        category = made.get();
        group->categories.push_back(std::move(made));
    }
    ShoppingItem& added = *item;
    category->items.push_back(std::move(item));
    Index(added);
    return added;
}

const ShoppingGroup* ShoppingCatalogue::FindGroup(const char* identifier) const
{
    for (const auto& group : m_groups)
        if (Same(group->identifier, identifier))
            return group.get();
    return nullptr;
}

const ShoppingCategory* ShoppingCatalogue::GetGroupCategory(const char* groupId, int32_t position) const
{
    const ShoppingGroup* group = FindGroup(groupId);
    // The sign is tested before the cast, because a negative position would turn into a huge
    // size_t.
    if (!group || position < 0 || static_cast<size_t>(position) >= group->categories.size())
        return nullptr;
    return group->categories[static_cast<size_t>(position)].get();
}

int32_t ShoppingCatalogue::GetGroupCategoryCount(const char* groupId) const
{
    const ShoppingGroup* group = FindGroup(groupId);
    return group ? static_cast<int32_t>(group->categories.size()) : 0;
}

// The result is a position GetGroupCategory accepts. An unknown group and an unknown category both
// give -1.
int32_t ShoppingCatalogue::GetGroupCategoryIndex(const char* groupId, const char* categoryId) const
{
    const ShoppingGroup* group = FindGroup(groupId);
    if (!group)
        return -1;
    for (size_t i = 0; i < group->categories.size(); ++i)
        if (Same(group->categories[i]->identifier, categoryId))
            return static_cast<int32_t>(i);
    return -1;
}

// Walks the groups in order and returns the first match, so a category identifier used in two
// groups finds the earlier group's.
const ShoppingCategory* ShoppingCatalogue::GetCategory(const char* identifier) const
{
    for (const auto& group : m_groups)
        for (const auto& category : group->categories)
            if (Same(category->identifier, identifier))
                return category.get();
    return nullptr;
}

// Uses the index, not a walk through the tree. The item comes back writable from a const method
// because the catalogue holds it by pointer; SetItemSpecName relies on that.
ShoppingItem* ShoppingCatalogue::GetItem(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    ShoppingItem* const* found = m_index.Find(identifier);
    return found ? *found : nullptr;
}

// Searches the tree instead of the index, since the index does not record which category an item
// sits in. The cost grows with the number of items.
const ShoppingCategory* ShoppingCatalogue::GetCategoryForItem(const char* identifier) const
{
    for (const auto& group : m_groups)
        for (const auto& category : group->categories)
            for (const auto& item : category->items)
                if (Same(item->identifier, identifier))
                    return category.get();
    return nullptr;
}

// Either output may be null if it is not wanted. With no match the outputs are left alone, so
// callers must set them beforehand. The walk does not stop at a match: for a repeated identifier
// the last one is reported, while GetItem gives the first.
void ShoppingCatalogue::FindItem(const char* identifier, const ShoppingItem** outItem,
                                 const ShoppingCategory** outCategory) const
{
    for (const auto& group : m_groups)
        for (const auto& category : group->categories)
            for (const auto& item : category->items)
                if (Same(item->identifier, identifier)) {
                    if (outItem)
                        *outItem = item.get();
                    if (outCategory)
                        *outCategory = category.get();
                }
}

// ----------------------------------------------------------------------------
// The process's catalogue

void ShoppingInventory::SetHooks(ShoppingHooks* hooks)
{
    S().hooks = hooks;
}

ShoppingHooks* ShoppingInventory::GetHooks()
{
    return S().hooks;
}

ShoppingCatalogue& ShoppingInventory::GetCatalogue()
{
    return S().catalogue;
}

void ShoppingInventory::CreateFromShopData()
{
    CreateFromDocument(TavSvcsGameShop::GetCatalogue());
}

void ShoppingInventory::CreateFromDocument(const TavDictionaryEntry* root)
{
    ShoppingCatalogue& catalogue = S().catalogue;
    // True because this is the game's own catalogue, the one that feeds the cart upgrades.
    catalogue.Build(root, true);
    // Without a document the missing groups are expected, so they are not logged.
    if (!root)
        return;
    // The two groups that the positional lookups below read from; without them those lookups
    // return null or -1.
    for (const char* group : {"Shop", "Customisation"})
        if (!catalogue.FindGroup(group))
            TavDebug::Printf("Shop catalogue: no group \"%s\"\n", group);
}

void ShoppingInventory::Clear()
{
    // Cart upgrades are released before the catalogue. ShopMetadata::Unload resets the services'
    // shop only after this call, so the release happens while that data is still loaded. The hooks
    // stay installed.
    if (S().hooks)
        S().hooks->ClearCartUpgrades();
    S().catalogue.Clear();
}

const ShoppingGroup* ShoppingInventory::FindGroup(const char* identifier)
{
    return S().catalogue.FindGroup(identifier);
}

const ShoppingCategory* ShoppingInventory::GetShopCategory(int32_t position)
{
    return S().catalogue.GetGroupCategory("Shop", position);
}

const ShoppingCategory* ShoppingInventory::GetCustomisationCategory(int32_t position)
{
    return S().catalogue.GetGroupCategory("Customisation", position);
}

int32_t ShoppingInventory::GetShopCategoryIndex(const char* categoryId)
{
    return S().catalogue.GetGroupCategoryIndex("Shop", categoryId);
}

int32_t ShoppingInventory::GetCustomisationCategoryIndex(const char* categoryId)
{
    return S().catalogue.GetGroupCategoryIndex("Customisation", categoryId);
}

const ShoppingCategory* ShoppingInventory::GetCategory(const char* identifier)
{
    return S().catalogue.GetCategory(identifier);
}

const ShoppingItem* ShoppingInventory::GetItem(const char* identifier)
{
    return S().catalogue.GetItem(identifier);
}

bool ShoppingInventory::HasItemOrCategory(const char* identifier)
{
    // The indexed item lookup comes first, and the walk over the categories runs only when it
    // fails.
    return GetItem(identifier) || GetCategory(identifier);
}

const ShoppingCategory* ShoppingInventory::GetCategoryForItem(const char* identifier)
{
    return S().catalogue.GetCategoryForItem(identifier);
}

void ShoppingInventory::FindItem(const char* identifier, const ShoppingItem** outItem,
                                 const ShoppingCategory** outCategory)
{
    S().catalogue.FindItem(identifier, outItem, outCategory);
}

void ShoppingInventory::SetItemSpecName(const char* specName, const char* itemId)
{
    // An unknown item is ignored, and a null name is stored as an empty one.
    if (ShoppingItem* item = S().catalogue.GetItem(itemId))
        item->SetSpecName(TavStringT(specName ? specName : ""));
}

void ShoppingInventory::GetPurchasePriceText(const char* productId, TavStringT* outText)
{
    // Without a product the output keeps what the caller put there; it is not cleared.
    if (!productId || !productId[0])
        return;
    // A missing game and a store without a price end the same way, with the translated "buy now"
    // text.
    const ShoppingHooks* hooks = S().hooks;
    TavStringT price;
    if (hooks && hooks->GetLocalizedPrice(productId, &price)) {
        *outText = price;
        return;
    }
    *outText = TavTranslator::Translate(TavStringT("TXT_BUYNOW"));
}

size_t ShoppingInventory::GetItemCount()
{
    return S().catalogue.GetItemCount();
}

// ----------------------------------------------------------------------------
// World and progression queries

bool ShoppingInventory::HasWorldInstanceOnScreen(const char* itemId)
{
    Storage& s = S();
    if (!itemId || !itemId[0] || !s.hooks)
        return false;
    // The hook appends to the shared scratch list, so it is emptied first; otherwise objects of
    // the previous query would count for this item.
    s.placed.clear();
    if (!s.hooks->GetPlacedObjects(itemId, &s.placed))
        return false;
    for (const ShoppingPlacedObject& object : s.placed)
        if (object.onScreen)
            return true;
    return false;
}

bool ShoppingInventory::IsItemInWorld(const char* itemId)
{
    const ShoppingHooks* hooks = S().hooks;
    return itemId && itemId[0] && hooks && hooks->HasPlacedObject(itemId);
}

// The share of capacity already used, from 0 to 1: capacity 10 with 2.5 remaining gives 0.75. The
// negated test also catches a capacity that is not a number.
float ShoppingInventory::UsedFraction(float capacity, float remaining)
{
    // No capacity means nothing can be used up (the division is undefined).
    if (!(capacity > 0.0f))
        return 0.0f;
    const float quotient = remaining / capacity;
    // Checked before the clamp, because std::clamp would pass NaN through and it would spoil the
    // result.
    if (std::isnan(quotient))
        return 0.0f;
    // More left than the capacity counts as unused and a negative rest as fully used: 12 of 10
    // gives 0, -1 of 10 gives 1.
    return 1.0f - std::clamp(quotient, 0.0f, 1.0f);
}

// The wear of the most worn object, not an average: with capacity 10 each and 10 and 4 remaining,
// the result is 0.6. No objects, or none with a usage record, gives 0.
float ShoppingInventory::GetWorldInstanceMaxWear(const char* itemId)
{
    Storage& s = S();
    if (!itemId || !itemId[0] || !s.hooks)
        return 0.0f;
    s.placed.clear();
    if (!s.hooks->GetPlacedObjects(itemId, &s.placed))
        return 0.0f;
    float most = 0.0f;
    for (const ShoppingPlacedObject& object : s.placed) {
        // An object that keeps no usage record cannot wear.
        if (!object.hasUsage)
            continue;
        most = std::max(most, UsedFraction(object.capacity, object.remaining));
    }
    return most;
}

std::string ShoppingInventory::GetWorldItemInCategory(const char* categoryId)
{
    const ShoppingCategory* category = GetCategory(categoryId);
    const ShoppingHooks* hooks = S().hooks;
    if (!category || !hooks)
        return std::string();
    // The first placed item in the category's own order wins, even if several are placed.
    for (const auto& item : category->items)
        if (item && !item->identifier.IsEmpty() && hooks->HasPlacedObject(item->identifier.CStr()))
            return item->identifier.CStr();
    return std::string();
}

std::string ShoppingInventory::GetShopNameForObjectType(const char* objectType)
{
    // Fixed names for object types, tried before any catalogue search. Tumbo is listed with an
    // empty name so that the search ends here instead of going on to the item types.
    static const struct {
        const char* type;
        const char* name;
    } kNames[] = {{"PunchBag", "PunchingBags"}, {"Trampoline", "Trampolines"}, {"BallGun", "BallGuns"},
                  {"Dummy", "PunchDummies"},    {"Deflect", "DeflectionBalls"}, {"Tumbo", ""}};
    if (!objectType)
        return std::string();
    for (const auto& entry : kNames)
        if (std::strcmp(entry.type, objectType) == 0)
            return entry.name;
    // These two objects are found under another item type than their own name; every other type is
    // searched as it stands.
    if (std::strcmp(objectType, "Chicken") == 0)
        return FindItemIdByType("egg");
    if (std::strcmp(objectType, "Squirrel") == 0)
        return FindItemIdByType("acorn");
    return FindItemIdByType(objectType);
}

std::string ShoppingInventory::FindItemIdByType(const char* type)
{
    std::string found;
    if (!type)
        return found;
    // The iteration cannot be stopped from the callback, so the flag makes later items fall
    // through. A separate flag is needed because the first match could have an empty identifier.
    // "First" follows the order of the index.
    bool done = false;
    S().catalogue.ForEachIndexedItem([&](const ShoppingItem& item) {
        if (!done && Same(item.type, type)) {
            found = item.identifier.CStr();
            done = true;
        }
    });
    return found;
}

const ShoppingItem* ShoppingInventory::FindBeltProgressionItemForLevel(int32_t level)
{
    const ShoppingItem* found = nullptr;
    S().catalogue.ForEachIndexedItem([&](const ShoppingItem& item) {
        // Suits, headbands and belts are passed over even when they have a scale. The negated
        // comparison drops zero, negative and NaN scales alike.
        if (found || Same(item.type, "customisation_suit") || Same(item.type, "customisation_headband") ||
            Same(item.type, "customisation_belt") || !(item.beltProgressionScale > 0.0f))
            return;
        if (item.GetFirstIndexUnlockLevel() == level)
            found = &item;
    });
    return found;
}

// Adds up the sessions of all items in the category of the given item, not just its own: items
// with 3, 0 and 5 sessions give 8 for each of the three. An unknown item gives 0.
uint32_t ShoppingInventory::GetCategorySessionCount(const char* itemId)
{
    const ShoppingCategory* category = GetCategoryForItem(itemId);
    const ShoppingHooks* hooks = S().hooks;
    if (!category || !hooks)
        return 0;
    uint32_t total = 0;
    for (const auto& item : category->items)
        total += hooks->GetSessionCount(item->identifier.CStr());
    return total;
}
