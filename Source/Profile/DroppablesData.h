#pragma once

// What steers the drops that world objects make by themselves, and the
// profile's record of them.
//
// DroppablesData holds the tuning from the Base metadata section's
// "DroppablesData" member (the base chance of a gem drop, the exponent
// applied to an object's chance after each drop, and the countdown after
// which the base chance applies again) and the season gift list from
// "Media/GlobalData/Droppables.json". DroppablesState is the profile's
// "DROPPABLES_DATA": the start of the current countdown and each dropped
// object's current chance.

#include "TavString.h"

#include <cstdint>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;

class DroppablesData {
public:
    static constexpr const char* kGiftsPath = "Media/GlobalData/Droppables.json";
    // Each drop squares the object's chance when the section gives none.
    static constexpr float kDefaultDeflation = 2.0f;
    static constexpr float kMinDeflation = 1.0f;
    static constexpr float kMaxDeflation = 10.0f;

    // Listens to the Base section and applies it when it exists.
    static void Initialise();
    // Reads the tuning. The base chance is clamped to 0..1 and the deflation
    // to 1..10, each with a log; a missing or non-positive deflation reads as
    // 2. A section without "DroppablesData" gives chance 0, deflation 2 and
    // countdown 0.
    static void SetMetadata(const TavDictionaryEntry* section);
    static float GetProbability();
    static float GetProbabilityDeflation();
    static float GetProbabilityResetCountdownTime();
    // Reads the season gifts (string elements in file order). A missing or
    // unreadable file leaves the list as it was.
    static void LoadData();
    // The list from a parsed file's root object: emptied, then the string
    // elements of "DROPPABLES_DATA"."SEASON_GIFTS".
    static void ReadSeasonGifts(const TavDictionaryEntry* root);
    static void Deinitialise();
    static const std::vector<TavStringT>& GetSeasonGifts();
};

class DroppablesState {
public:
    DroppablesState();
    ~DroppablesState();
    DroppablesState(const DroppablesState&) = delete;
    DroppablesState& operator=(const DroppablesState&) = delete;

    void Clear();
    // Appends a copy of "DROPPABLES_DATA" to the profile's root.
    void Save(TavDictionaryEntry* root) const;
    // A copy of the root's "DROPPABLES_DATA", or an empty one.
    void Load(const TavDictionaryEntry* root);
    // 1 with the start time (an integer, or a float truncated); 0 when none.
    int32_t GetStartTime(int32_t* out) const;
    // Nothing without drop data.
    void SetStartTime(int32_t time);
    // 1 with the object's chance; 0 when none.
    int32_t GetObjectProbability(const TavStringT& name, float* out) const;
    // 1 when stored; 0 without drop data.
    int32_t SetObjectProbability(const TavStringT& name, float probability);

private:
    TavDictionary* m_data;
    TavDictionaryEntry* m_dropData = nullptr;
    TavDictionaryEntry* m_objects = nullptr;
};
