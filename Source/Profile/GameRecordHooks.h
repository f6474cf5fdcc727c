#pragma once

// Records of the profile that game systems above it keep (the sleep rewards,
// and the crumbs' removal when an item arrives): the game installs their
// operations at start-up (GameMain) and the profile calls them in its load
// and save order. A hook left null is skipped, so a profile read by a tool or
// a fuzz target neither reads nor writes those records.

struct TavDictionaryEntry;

struct GameRecordHooks {
    void (*saveSleepRewards)(TavDictionaryEntry* root) = nullptr;
    void (*loadSleepRewards)(const TavDictionaryEntry* root) = nullptr;

    // Installs a copy; empty hooks remove them.
    static void Install(const GameRecordHooks& hooks);
    static const GameRecordHooks& Get();
};
