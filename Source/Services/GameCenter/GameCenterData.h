#pragma once

// The achievement table, "Media/GlobalData/GameCenter.json":
//   {"GAME_CENTER_DATA":{
//     "PROGRESSION_ACHIEVEMENTS":[{"ID":"...","LEVEL":10}],
//     "TRAINING_ACHIEVEMENTS":[{"ID":"...","GROUP":"...","NUM_SUCCESSFUL_MOVES":25}]}}
// Everything else in the file is ignored. Numbers are read as integers (a
// float is truncated toward zero). Elements are kept as they are; the checks
// skip one without a readable "ID", "LEVEL", "GROUP" or move count.
//
// Main thread only.

#include <cstddef>

struct TavDictionaryEntry;

namespace GameCenterData {

inline constexpr const char* kPath = "Media/GlobalData/GameCenter.json";

// Reads the table file; a missing or unreadable file leaves the table empty.
void Load();
// Replaces the table by a copy of the entry's "GAME_CENTER_DATA".
void LoadFromDictionary(const TavDictionaryEntry* root);
// Reads the table from a file's text (what Load does after reading it);
// false, the table emptied, when the text is not a JSON object.
bool LoadFromText(const char* text, size_t length);
void Clear();

// The two arrays of the table, or null.
const TavDictionaryEntry* GetProgressionAchievements();
const TavDictionaryEntry* GetTrainingAchievements();

} // namespace GameCenterData
