#include "ShoppingInventory.h"

#include "StandInRecord.h"

const ShoppingItem* ShoppingInventory::GetItem(const char* name)
{
    for (const ShoppingItem& item : standins::GetAnswers().shopItems) {
        if (item.id == name)
            return &item;
    }
    return nullptr;
}

void ShoppingInventory::FindItem(const char* name, const ShoppingItem** outItem, const char** outCategory)
{
    const ShoppingItem* item = GetItem(name);
    *outItem = item;
    *outCategory = item ? item->category.c_str() : nullptr;
}

const ShopCategory* ShoppingInventory::GetCategory(const char* name)
{
    for (const ShopCategory& category : standins::GetAnswers().shopCategories) {
        if (category.name == name)
            return &category;
    }
    return nullptr;
}

size_t ShoppingInventory::GetItemCount()
{
    return standins::GetAnswers().shopItems.size();
}

const ShoppingItem* ShoppingInventory::GetItemAt(size_t index)
{
    const auto& items = standins::GetAnswers().shopItems;
    return index < items.size() ? &items[index] : nullptr;
}

void ShoppingInventory::SetItemSpecName(const char* itemId, const char* specPath)
{
    standins::RecordF("ShoppingInventory::SetItemSpecName", "%s,%s", itemId ? itemId : "", specPath ? specPath : "");
}

namespace {
// Placed item ids and whether each is ready, in placing order.
std::vector<std::pair<std::string, bool>> g_worldItems;
} // namespace

bool ShoppingInventory::IsItemInWorld(const char* itemId)
{
    for (const auto& placed : g_worldItems)
        if (placed.first == itemId)
            return true;
    return false;
}

bool ShoppingInventory::HasReadyWorldInstance(const char* itemId)
{
    for (const auto& placed : g_worldItems)
        if (placed.first == itemId && placed.second)
            return true;
    return false;
}

const ShoppingItem* ShoppingInventory::GetWorldItemInCategory(const char* category)
{
    for (const auto& placed : g_worldItems) {
        const ShoppingItem* item = GetItem(placed.first.c_str());
        if (item && item->category == category)
            return item;
    }
    return nullptr;
}

void ShoppingInventory::PlaceWorldItem(const char* itemId, bool ready)
{
    g_worldItems.emplace_back(itemId, ready);
}

void ShoppingInventory::ResetWorldItems()
{
    g_worldItems.clear();
}
