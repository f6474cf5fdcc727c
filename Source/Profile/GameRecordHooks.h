#pragma once

// Records of the profile that game systems above it keep (the breadcrumbs
// and the sleep rewards, and a gem crumb's removal when its item arrives): the game installs their
// operations at start-up (GameMain) and the profile calls them in its load
// and save order. A hook left null is skipped, so a profile read by a tool or
// a fuzz target neither reads nor writes those records.

#include <cstdint>

class TavDictionary;
class TavJSON;
struct ObjectLives;
struct TavDictionaryEntry;

struct GameRecordHooks {
    void (*saveBreadcrumbs)(TavDictionaryEntry* root) = nullptr;
    void (*loadBreadcrumbs)(const TavDictionaryEntry* root) = nullptr;
    void (*removeGemCrumb)(const char* category, const char* item) = nullptr;
    void (*saveSleepRewards)(TavDictionaryEntry* root) = nullptr;
    void (*loadSleepRewards)(const TavDictionaryEntry* root) = nullptr;
    // The variation tracker's timers, kept in a file of their own; the load
    // answers whether that file was read. Left null: nothing is written and
    // nothing was read.
    void (*saveVariationTimers)() = nullptr;
    bool (*loadVariationTimers)() = nullptr;
    // The world's level table: the current level's name, its index (-1 while
    // none is current), selecting a level by name (false, and nothing
    // changes, when the table has none of that name) and setting the index.
    // Left null: no level is current and none can be selected.
    const char* (*currentLevelName)() = nullptr;
    int32_t (*currentLevelIndex)() = nullptr;
    bool (*selectLevel)(const char* name) = nullptr;
    void (*setCurrentLevelIndex)(int32_t index) = nullptr;
    // The world's object specs: the shop item id of the one of that
    // name, the type and the lives settings of the one of that shop item id.
    // Left null (or answering null): no such object spec.
    const char* (*itemIdForName)(const char* specName) = nullptr;
    const char* (*factoryTypeForItemId)(const char* itemId) = nullptr;
    const ObjectLives* (*livesForItemId)(const char* itemId) = nullptr;
    // The world's objects: repairable objects let go of their inventory
    // items' usage records before the inventory is rebuilt and take them
    // again after; an object made from the object spec at the path at a
    // position, with its creation settings. Left null: nothing happens.
    void (*detachInventoryUsage)() = nullptr;
    void (*reattachInventoryUsage)() = nullptr;
    void (*createObject)(const char* specPath, const float position[3], const TavDictionaryEntry* settings) = nullptr;
    // The crafting data: the object spec path of the item of that name.
    // Left null (or answering null): no such item.
    const char* (*itemSpecification)(const char* itemName) = nullptr;
    // The saved world: the world's saved objects written as "ITEMS" into the
    // dictionary's root, and the objects of a parsed saved world created
    // (the number created). Left null: nothing is written or created.
    void (*saveWorldObjects)(TavDictionary* dictionary) = nullptr;
    int32_t (*loadWorldObjects)(const TavJSON& document) = nullptr;

    // Installs a copy; empty hooks remove them.
    static void Install(const GameRecordHooks& hooks);
    static const GameRecordHooks& Get();

    // The level hooks with their defaults when left null.
    static const char* CurrentLevelName();
    static int32_t CurrentLevelIndex();
    static bool SelectLevel(const char* name);
    static void SetCurrentLevelIndex(int32_t index);
    static const char* ItemIdForName(const char* specName);
    static const char* FactoryTypeForItemId(const char* itemId);
    static const ObjectLives* LivesForItemId(const char* itemId);
    static void DetachInventoryUsage();
    static void ReattachInventoryUsage();
    static void CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings);
    static const char* ItemSpecification(const char* itemName);
    static void SaveWorldObjects(TavDictionary* dictionary);
    static int32_t LoadWorldObjects(const TavJSON& document);
};
