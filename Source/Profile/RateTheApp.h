#pragma once

// The settings of the rate-the-app prompt and the player's record of it.
//
// RateTheApp reads "Media/GlobalData/RateTheApp.json": the quest term whose
// completion brings the first prompt, the repairs that bring it back, and the
// most ask-me-later answers for which it comes back. RateTheAppRecord is the
// profile's "RATE_THE_APP_DATA": repairs and ask-me-later answers counted and
// the app version last rated. (JsonGetStringByKey, the dictionary accessor
// the record reads its version with, is the engine's: TavDictionary.h.)

#include "TavString.h"

#include <cstdint>

struct TavDictionaryEntry;
class GameEventValue;

class RateTheApp {
public:
    static constexpr const char* kSettingsPath = "Media/GlobalData/RateTheApp.json";

    // The prompt's start and end: the settings read and emptied.
    static void Initialise();
    static void Deinitialise();
    // The prompt rule's listener; the prompt itself comes with the online
    // features, so the events are only noted for now.
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

    // A missing or unreadable file leaves the settings as they were; a file
    // without "RATE_THE_APP_DATA" leaves them empty and 0.
    static void LoadData();
    // The settings from a parsed file's root object: emptied, then what
    // "RATE_THE_APP_DATA" holds.
    static void ReadSettings(const TavDictionaryEntry* root);
    static void Reset();
    static const TavStringT& GetQuestId();
    static int32_t GetRepairsBeforeAsking();
    static int32_t GetAskMeLaterLimit();
};

class RateTheAppRecord {
public:
    RateTheAppRecord() = default;
    ~RateTheAppRecord() = default;

    void Clear();
    // Adds "RATE_THE_APP_DATA" with all three keys.
    void Save(TavDictionaryEntry* root) const;
    // 0, 0 and empty, then what "RATE_THE_APP_DATA" holds (a float count is
    // truncated).
    void Load(const TavDictionaryEntry* root);

    int32_t numRepairs = 0;
    int32_t numAskMeLaters = 0;
    TavStringT lastVersionRated;
};
