#pragma once

// Records of the profile that game systems above it keep (the breadcrumbs
// and the sleep rewards, and a gem crumb's removal when its item arrives): the game installs their
// operations at start-up (GameMain) and the profile calls them in its load
// and save order. A hook left null is skipped, so a profile read by a tool or
// a fuzz target neither reads nor writes those records.

struct TavDictionaryEntry;

struct GameRecordHooks {
    void (*saveBreadcrumbs)(TavDictionaryEntry* root) = nullptr;
    void (*loadBreadcrumbs)(const TavDictionaryEntry* root) = nullptr;
    void (*removeGemCrumb)(const char* category, const char* item) = nullptr;
    void (*saveSleepRewards)(TavDictionaryEntry* root) = nullptr;
    void (*loadSleepRewards)(const TavDictionaryEntry* root) = nullptr;

    // Installs a copy; empty hooks remove them.
    static void Install(const GameRecordHooks& hooks);
    static const GameRecordHooks& Get();
};
