#pragma once

// The progress of each Game Center achievement as last recorded, saved as
// "GAME_CENTER_DATA": {"ACHIEVEMENTS": {"<id>": {"PROGRESSION": <percent>}}}.
// Between Clear and the next Load there is no achievements object: SetValue
// does nothing and GetValue answers 0.

#include "TavDictionary.h"

class TavStringT;

class GameCenterProgress {
public:
    GameCenterProgress();

    // The achievement's "PROGRESSION" (an integer read as float); 0 when
    // absent.
    float GetValue(const TavStringT& achievement) const;
    // Sets "PROGRESSION" as a float, adding the achievement when missing and
    // turning an existing entry of another type into a float in place.
    void SetValue(const TavStringT& achievement, float progress);
    void Clear();
    // Deep copies of the record's children into the root.
    void Save(TavDictionaryEntry* root) const;
    // Clear, then a copy of the document's "GAME_CENTER_DATA" (an empty one
    // when absent) with its "ACHIEVEMENTS" object (added when absent).
    void Load(const TavDictionaryEntry* root);

private:
    TavDictionary m_data;
    TavDictionaryEntry* m_achievements = nullptr;
};
