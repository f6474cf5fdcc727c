#pragma once

// Records of the profile that game systems above it keep (the breadcrumbs
// and the sleep rewards, and a gem crumb's removal when its item arrives),
// and what the profile asks of the world while it loads and saves: the
// program implements the game once (GameMain) and hands it to the profile
// where the profile is made (ProfileManager::Initialise); the profile asks it
// in its load and save order. A profile made without a game (read by a tool
// or a fuzz target) neither reads nor writes those records, no level is
// current and no object spec or object is known.

#include <cstdint>

class TavDictionary;
class TavJSON;
struct ObjectLives;
struct TavDictionaryEntry;

namespace GameRecordHooks {

class Game {
public:
    virtual ~Game() = default;

    virtual void SaveBreadcrumbs(TavDictionaryEntry* root) = 0;
    virtual void LoadBreadcrumbs(const TavDictionaryEntry* root) = 0;
    virtual void RemoveGemCrumb(const char* category, const char* item) = 0;
    virtual void SaveSleepRewards(TavDictionaryEntry* root) = 0;
    virtual void LoadSleepRewards(const TavDictionaryEntry* root) = 0;
    // The variation tracker's timers, kept in a file of their own; the load
    // answers whether that file was read.
    virtual void SaveVariationTimers() = 0;
    virtual bool LoadVariationTimers() = 0;
    // The world's level table: the current level's name, its index (-1 while
    // none is current), selecting a level by name (false, and nothing
    // changes, when the table has none of that name) and setting the index.
    virtual const char* CurrentLevelName() = 0;
    virtual int32_t CurrentLevelIndex() = 0;
    virtual bool SelectLevel(const char* name) = 0;
    virtual void SetCurrentLevelIndex(int32_t index) = 0;
    // The world's object specs: the shop item id of the one of that name, the
    // type and the lives settings of the one of that shop item id (null: no
    // such object spec). Never asked with a null name.
    virtual const char* ItemIdForName(const char* specName) = 0;
    virtual const char* FactoryTypeForItemId(const char* itemId) = 0;
    virtual const ObjectLives* LivesForItemId(const char* itemId) = 0;
    // The world's objects: repairable objects let go of their inventory
    // items' usage records before the inventory is rebuilt and take them
    // again after; an object made from the object spec at the path at a
    // position, with its creation settings.
    virtual void DetachInventoryUsage() = 0;
    virtual void ReattachInventoryUsage() = 0;
    virtual void CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings) = 0;
    // The crafting data: the object spec path of the item of that name (null:
    // no such item).
    virtual const char* ItemSpecification(const char* itemName) = 0;
    // The saved world: the world's saved objects written as "ITEMS" into the
    // dictionary's root, and the objects of a parsed saved world created
    // (the number created).
    virtual void SaveWorldObjects(TavDictionary* dictionary) = 0;
    virtual int32_t LoadWorldObjects(const TavJSON& document) = 0;
};

// The game's answers, or what a profile without a game (null) answers.
void SaveBreadcrumbs(Game* game, TavDictionaryEntry* root);
void LoadBreadcrumbs(Game* game, const TavDictionaryEntry* root);
void RemoveGemCrumb(Game* game, const char* category, const char* item);
void SaveSleepRewards(Game* game, TavDictionaryEntry* root);
void LoadSleepRewards(Game* game, const TavDictionaryEntry* root);
void SaveVariationTimers(Game* game);
bool LoadVariationTimers(Game* game);
const char* CurrentLevelName(Game* game);
int32_t CurrentLevelIndex(Game* game);
bool SelectLevel(Game* game, const char* name);
void SetCurrentLevelIndex(Game* game, int32_t index);
const char* ItemIdForName(Game* game, const char* specName);
const char* FactoryTypeForItemId(Game* game, const char* itemId);
const ObjectLives* LivesForItemId(Game* game, const char* itemId);
void DetachInventoryUsage(Game* game);
void ReattachInventoryUsage(Game* game);
void CreateObject(Game* game, const char* specPath, const float position[3], const TavDictionaryEntry* settings);
const char* ItemSpecification(Game* game, const char* itemName);
void SaveWorldObjects(Game* game, TavDictionary* dictionary);
int32_t LoadWorldObjects(Game* game, const TavJSON& document);

} // namespace GameRecordHooks
