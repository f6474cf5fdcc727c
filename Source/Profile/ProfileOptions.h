#pragma once

// The player's sound and download settings, saved in the profile as "music",
// "sfx" and "downloadwifi". All false when made; a key missing from a
// document leaves its flag as it was (the record is not reset by a load).

struct TavDictionaryEntry;

class ProfileOptions {
public:
    bool sfx = false;
    bool music = false;
    bool downloadwifi = false;

    // Appends "music", "sfx" and "downloadwifi" (bools) to the root.
    void Save(TavDictionaryEntry* root) const;
    // Reads the three bools; a missing or mistyped key keeps the flag.
    void Load(const TavDictionaryEntry* root, bool defaults);
};
