/*
 * Answers object spec questions from the settable objectSpecs map, whose key is the shop item id.
 */
#include "DynamicObjectSpecification.h"

#include "StandInRecord.h"

void DynamicObjectSpecification::Deinitialise()
{
    standins::Record("DynamicObjectSpecification::Deinitialise");
}

const ObjectLives* DynamicObjectSpecification::FindLivesByItemId(const char* itemId)
{
    const auto& objectSpecs = standins::GetAnswers().objectSpecs;
    // A null id is looked up as the empty id.
    const auto found = objectSpecs.find(itemId ? itemId : "");
    return found == objectSpecs.end() ? nullptr : found->second.lives;
}

const char* DynamicObjectSpecification::GetFactoryTypeForItemId(const char* itemId)
{
    const auto& objectSpecs = standins::GetAnswers().objectSpecs;
    const auto found = objectSpecs.find(itemId ? itemId : "");
    // Points into the map's own string, so it lasts only while that entry is unchanged.
    return found == objectSpecs.end() ? nullptr : found->second.factoryType.c_str();
}

const char* DynamicObjectSpecification::GetItemIdForName(const char* name)
{
    // Walks by reference, so the returned id belongs to the map. The first match wins.
    for (const auto& [itemId, spec] : standins::GetAnswers().objectSpecs) {
        if (name && spec.name == name)
            return itemId.c_str();
    }
    return nullptr;
}
