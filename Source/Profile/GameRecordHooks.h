#pragma once

// Records of the profile that game systems above it keep (the breadcrumbs
// and the sleep rewards, and a gem crumb's removal when its item arrives): the game installs their
// operations at start-up (GameMain) and the profile calls them in its load
// and save order. A hook left null is skipped, so a profile read by a tool or
// a fuzz target neither reads nor writes those records.

#include <cstdint>

struct ObjectLives;
struct TavDictionaryEntry;

struct GameRecordHooks {
    void (*saveBreadcrumbs)(TavDictionaryEntry* root) = nullptr;
    void (*loadBreadcrumbs)(const TavDictionaryEntry* root) = nullptr;
    void (*removeGemCrumb)(const char* category, const char* item) = nullptr;
    void (*saveSleepRewards)(TavDictionaryEntry* root) = nullptr;
    void (*loadSleepRewards)(const TavDictionaryEntry* root) = nullptr;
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
};
