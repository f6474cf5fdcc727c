/*
 * Forwards each request to the game the profile was given and supplies a fixed answer when that
 * pointer is null. Callers can therefore run the same load and save steps with or without a game.
 * Nothing is kept here; the pointer comes in with each call.
 */
#include "GameRecordHooks.h"

namespace GameRecordHooks {

void SaveBreadcrumbs(Game* game, TavDictionaryEntry* root)
{
    if (game)
        game->SaveBreadcrumbs(root);
}

void LoadBreadcrumbs(Game* game, const TavDictionaryEntry* root)
{
    if (game)
        game->LoadBreadcrumbs(root);
}

void RemoveGemCrumb(Game* game, const char* category, const char* item)
{
    if (game)
        game->RemoveGemCrumb(category, item);
}

void SaveSleepRewards(Game* game, TavDictionaryEntry* root)
{
    if (game)
        game->SaveSleepRewards(root);
}

void LoadSleepRewards(Game* game, const TavDictionaryEntry* root)
{
    if (game)
        game->LoadSleepRewards(root);
}

void SaveVariationTimers(Game* game)
{
    if (game)
        game->SaveVariationTimers();
}

bool LoadVariationTimers(Game* game)
{
    // False reads the same as a timer file that was not read.
    return game ? game->LoadVariationTimers() : false;
}

const char* CurrentLevelName(Game* game)
{
    // An empty string rather than null, so the result can be used as text without a game.
    return game ? game->CurrentLevelName() : "";
}

int32_t CurrentLevelIndex(Game* game)
{
    return game ? game->CurrentLevelIndex() : -1;
}

bool SelectLevel(Game* game, const char* name)
{
    return game ? game->SelectLevel(name) : false;
}

void SetCurrentLevelIndex(Game* game, int32_t index)
{
    if (game)
        game->SetCurrentLevelIndex(index);
}

const char* ItemIdForName(Game* game, const char* specName)
{
    // Checks the name as well, which keeps the interface's rule that it is never asked with a null
    // one; the two lookups below do the same.
    return game && specName ? game->ItemIdForName(specName) : nullptr;
}

const char* FactoryTypeForItemId(Game* game, const char* itemId)
{
    return game && itemId ? game->FactoryTypeForItemId(itemId) : nullptr;
}

const ObjectLives* LivesForItemId(Game* game, const char* itemId)
{
    return game && itemId ? game->LivesForItemId(itemId) : nullptr;
}

void DetachInventoryUsage(Game* game)
{
    if (game)
        game->DetachInventoryUsage();
}

void ReattachInventoryUsage(Game* game)
{
    if (game)
        game->ReattachInventoryUsage();
}

void CreateObject(Game* game, const char* specPath, const float position[3], const TavDictionaryEntry* settings)
{
    if (game)
        game->CreateObject(specPath, position, settings);
}

const char* ItemSpecification(Game* game, const char* itemName)
{
    return game ? game->ItemSpecification(itemName) : nullptr;
}

void SaveWorldObjects(Game* game, TavDictionary* dictionary)
{
    if (game)
        game->SaveWorldObjects(dictionary);
}

int32_t LoadWorldObjects(Game* game, const TavJSON& document)
{
    // Without a game no object is created, so the count is 0.
    return game ? game->LoadWorldObjects(document) : 0;
}

} // namespace GameRecordHooks
