#include "ShoppingInventory.h"

#include "StandInRecord.h"

std::map<std::string, ShoppingInventory::Item>& ShoppingInventory::Items()
{
    static std::map<std::string, Item> items;
    return items;
}

const ShoppingInventory::Item* ShoppingInventory::GetItem(const char* id)
{
    const auto found = Items().find(id ? id : "");
    return found == Items().end() ? nullptr : &found->second;
}
