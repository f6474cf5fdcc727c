#include "GameRecordHooks.h"

namespace GameRecordHooks {

namespace {
Game* g_game = nullptr;
} // namespace

void Install(Game* game)
{
    g_game = game;
}

Game* Get()
{
    return g_game;
}

void SaveBreadcrumbs(TavDictionaryEntry* root)
{
    if (g_game)
        g_game->SaveBreadcrumbs(root);
}

void LoadBreadcrumbs(const TavDictionaryEntry* root)
{
    if (g_game)
        g_game->LoadBreadcrumbs(root);
}

void RemoveGemCrumb(const char* category, const char* item)
{
    if (g_game)
        g_game->RemoveGemCrumb(category, item);
}

void SaveSleepRewards(TavDictionaryEntry* root)
{
    if (g_game)
        g_game->SaveSleepRewards(root);
}

void LoadSleepRewards(const TavDictionaryEntry* root)
{
    if (g_game)
        g_game->LoadSleepRewards(root);
}

void SaveVariationTimers()
{
    if (g_game)
        g_game->SaveVariationTimers();
}

bool LoadVariationTimers()
{
    return g_game ? g_game->LoadVariationTimers() : false;
}

const char* CurrentLevelName()
{
    return g_game ? g_game->CurrentLevelName() : "";
}

int32_t CurrentLevelIndex()
{
    return g_game ? g_game->CurrentLevelIndex() : -1;
}

bool SelectLevel(const char* name)
{
    return g_game ? g_game->SelectLevel(name) : false;
}

void SetCurrentLevelIndex(int32_t index)
{
    if (g_game)
        g_game->SetCurrentLevelIndex(index);
}

const char* ItemIdForName(const char* specName)
{
    return g_game && specName ? g_game->ItemIdForName(specName) : nullptr;
}

const char* FactoryTypeForItemId(const char* itemId)
{
    return g_game && itemId ? g_game->FactoryTypeForItemId(itemId) : nullptr;
}

const ObjectLives* LivesForItemId(const char* itemId)
{
    return g_game && itemId ? g_game->LivesForItemId(itemId) : nullptr;
}

void DetachInventoryUsage()
{
    if (g_game)
        g_game->DetachInventoryUsage();
}

void ReattachInventoryUsage()
{
    if (g_game)
        g_game->ReattachInventoryUsage();
}

void CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings)
{
    if (g_game)
        g_game->CreateObject(specPath, position, settings);
}

const char* ItemSpecification(const char* itemName)
{
    return g_game ? g_game->ItemSpecification(itemName) : nullptr;
}

void SaveWorldObjects(TavDictionary* dictionary)
{
    if (g_game)
        g_game->SaveWorldObjects(dictionary);
}

int32_t LoadWorldObjects(const TavJSON& document)
{
    return g_game ? g_game->LoadWorldObjects(document) : 0;
}

} // namespace GameRecordHooks
