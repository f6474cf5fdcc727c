#include "GameRecordHooks.h"

namespace {
GameRecordHooks g_hooks;
} // namespace

void GameRecordHooks::Install(const GameRecordHooks& hooks)
{
    g_hooks = hooks;
}

const GameRecordHooks& GameRecordHooks::Get()
{
    return g_hooks;
}

const char* GameRecordHooks::CurrentLevelName()
{
    return g_hooks.currentLevelName ? g_hooks.currentLevelName() : "";
}

int32_t GameRecordHooks::CurrentLevelIndex()
{
    return g_hooks.currentLevelIndex ? g_hooks.currentLevelIndex() : -1;
}

bool GameRecordHooks::SelectLevel(const char* name)
{
    return g_hooks.selectLevel ? g_hooks.selectLevel(name) : false;
}

void GameRecordHooks::SetCurrentLevelIndex(int32_t index)
{
    if (g_hooks.setCurrentLevelIndex)
        g_hooks.setCurrentLevelIndex(index);
}

const char* GameRecordHooks::ItemIdForName(const char* specName)
{
    return g_hooks.itemIdForName && specName ? g_hooks.itemIdForName(specName) : nullptr;
}

const char* GameRecordHooks::FactoryTypeForItemId(const char* itemId)
{
    return g_hooks.factoryTypeForItemId && itemId ? g_hooks.factoryTypeForItemId(itemId) : nullptr;
}

const ObjectLives* GameRecordHooks::LivesForItemId(const char* itemId)
{
    return g_hooks.livesForItemId && itemId ? g_hooks.livesForItemId(itemId) : nullptr;
}

void GameRecordHooks::DetachInventoryUsage()
{
    if (g_hooks.detachInventoryUsage)
        g_hooks.detachInventoryUsage();
}

void GameRecordHooks::ReattachInventoryUsage()
{
    if (g_hooks.reattachInventoryUsage)
        g_hooks.reattachInventoryUsage();
}

void GameRecordHooks::CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings)
{
    if (g_hooks.createObject)
        g_hooks.createObject(specPath, position, settings);
}

const char* GameRecordHooks::ItemSpecification(const char* itemName)
{
    return g_hooks.itemSpecification ? g_hooks.itemSpecification(itemName) : nullptr;
}

void GameRecordHooks::SaveWorldObjects(TavDictionary* dictionary)
{
    if (g_hooks.saveWorldObjects)
        g_hooks.saveWorldObjects(dictionary);
}

int32_t GameRecordHooks::LoadWorldObjects(const TavJSON& document)
{
    return g_hooks.loadWorldObjects ? g_hooks.loadWorldObjects(document) : 0;
}
