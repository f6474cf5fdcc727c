#include "DynamicObjectSpecification.h"

#include "StandInRecord.h"

void DynamicObjectSpecification::Deinitialise()
{
    standins::Record("DynamicObjectSpecification::Deinitialise");
}

const ObjectLives* DynamicObjectSpecification::FindLivesByItemId(const char* itemId)
{
    const auto& specifications = standins::GetAnswers().specifications;
    const auto found = specifications.find(itemId ? itemId : "");
    return found == specifications.end() ? nullptr : found->second.lives;
}

const char* DynamicObjectSpecification::GetFactoryTypeForItemId(const char* itemId)
{
    const auto& specifications = standins::GetAnswers().specifications;
    const auto found = specifications.find(itemId ? itemId : "");
    return found == specifications.end() ? nullptr : found->second.factoryType.c_str();
}

const char* DynamicObjectSpecification::GetItemIdForName(const char* name)
{
    for (const auto& [itemId, specification] : standins::GetAnswers().specifications) {
        if (name && specification.name == name)
            return itemId.c_str();
    }
    return nullptr;
}
