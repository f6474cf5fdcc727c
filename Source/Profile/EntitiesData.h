#pragma once

// The profile record of the objects the player has placed and the level they
// stand in: "world" (a level name of the level table) and "ITEMS" (the level
// file's array of placed objects).
//
// The record keeps the objects as JSON text ({"ITEMS": [...]}) refreshed from
// the live world every main-game frame and before each save request, and
// hands it to the level-file loader when the world is populated. A refresh
// only marks the live world's dictionary out of date: the world's objects
// are taken into it when a save or the text next reads it, so that a read
// sees the world as it is then. Most frames no one reads it (a local save
// refreshes just before it reads), and taking every object each frame was
// work whose result was thrown away at the next frame. A copy of
// the profile from the server cannot rebuild a running world at once: its
// level and objects stay pending and the next save writes them instead of the
// live world; the saves after that write the live world again.

#include "TavString.h"

#include <cstdint>

struct TavDictionaryEntry;
namespace GameRecordHooks {
class Game;
} // namespace GameRecordHooks

// While set, the next placed-objects read takes the document's level even
// when a level is already current; the read clears it.
extern bool ReloadWorldFromProfile;

class EntitiesData {
public:
    // game: the profile's game, which keeps the world's level table and
    // objects (not owned; null: no level and no object).
    explicit EntitiesData(GameRecordHooks::Game* game = nullptr) : m_game(game) {}

    // Marks the live world's dictionary, and the profile's record text, out
    // of date: the next Save or GetText takes them from the world's saved
    // objects (those of the record's game). Main thread.
    static void UpdateFromWorld();
    // Appends "world" and "ITEMS" to the root (the pending server copy when
    // there is one, else the live world; an empty world gives "ITEMS": []).
    void Save(TavDictionaryEntry* root);
    // Reads "world" and "ITEMS" when no level is current or
    // ReloadWorldFromProfile is set; a missing "world" or an unknown level
    // changes nothing. serverCopy: the copy becomes pending for the next
    // save.
    void Load(const TavDictionaryEntry* root, bool defaults, bool serverCopy);
    // Creates the record's objects in the world; false when the text is
    // empty or not an object holding an "ITEMS" array.
    bool LoadIntoWorld();

    // The record's text: the profile's objects as last loaded, or, when a
    // refresh came after that load, the live world as the first read since
    // that refresh found it. Main thread.
    const TavStringT& GetText() const;
    int32_t GetLoadedObjectCount() const { return m_loadedObjectCount; }
    void SetLoadedObjectCount(int32_t count) { m_loadedObjectCount = count; }
    // Whether a server copy waits for the next save.
    static bool HasPendingSave();
    // Forgets the live world and the pending copy (shutdown; tests).
    static void ResetWorld();

private:
    // Written by GetText from the live world's dictionary while stale.
    mutable TavStringT m_text;
    mutable bool m_textStale = false;
    int32_t m_loadedObjectCount = 0;
    GameRecordHooks::Game* m_game = nullptr;
};
