/*
 * Gives the calls of GameRecordHooks::Game an empty or "nothing there" body, so that a test class
 * overrides only the ones it wants to watch or answer.
 */
#pragma once

// The profile's game as a game without those systems answers: nothing kept,
// no level, no object spec, no object. A test overrides what it asks about.

#include "GameRecordHooks.h"

// Savers leave the dictionary they are given untouched and loaders read nothing, so these systems
// add no member to a saved document.
class QuietRecordGame : public GameRecordHooks::Game {
public:
    void SaveBreadcrumbs(TavDictionaryEntry*) override {}
    void LoadBreadcrumbs(const TavDictionaryEntry*) override {}
    void RemoveGemCrumb(const char*, const char*) override {}
    void SaveSleepRewards(TavDictionaryEntry*) override {}
    void LoadSleepRewards(const TavDictionaryEntry*) override {}
    void SaveVariationTimers() override {}
    bool LoadVariationTimers() override { return false; }
    const char* CurrentLevelName() override { return ""; }
    // Goes with the empty level name above: 0 would be a valid position in a level table, so -1
    // stands for no level.
    int32_t CurrentLevelIndex() override { return -1; }
    bool SelectLevel(const char*) override { return false; }
    void SetCurrentLevelIndex(int32_t) override {}
    // Null is the "not found" answer of the four lookups that return an item id, factory type,
    // lives or specification.
    const char* ItemIdForName(const char*) override { return nullptr; }
    const char* FactoryTypeForItemId(const char*) override { return nullptr; }
    const ObjectLives* LivesForItemId(const char*) override { return nullptr; }
    void DetachInventoryUsage() override {}
    void ReattachInventoryUsage() override {}
    void CreateObject(const char*, const float[3], const TavDictionaryEntry*) override {}
    const char* ItemSpecification(const char*) override { return nullptr; }
    void SaveWorldObjects(TavDictionary*) override {}
    int32_t LoadWorldObjects(const TavJSON&) override { return 0; }
};
