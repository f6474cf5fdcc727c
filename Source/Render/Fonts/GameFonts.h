#pragma once

// The game's four font slots, shared by the whole game. The start-up worker
// loads fonts while the loading screen, on the main thread, already draws
// with whichever fonts are ready, so one mutex guards the slots: it is held
// only for storing, taking and testing a slot, never while a font is made or
// destroyed.
//
// Slots: 0 is never loaded; 1 "Media\Fonts\BlueHighway_24" always; 2
// "Media\Fonts\Cancun_16" on a small screen; 3 "Media\Fonts\Cancun_32" on a
// large one. A font file that is missing or refused leaves its slot empty
// (the engine logs the file and the reason) and readers simply do not draw
// with it.

#include <cstdint>

class TavFont;

class GameFonts {
public:
    static constexpr int32_t kSlotCount = 4;
    // The slot that stays empty for the whole run.
    static constexpr int32_t kUnusedSlot = 0;

    // How fonts are made and destroyed: TavFont::Create and TavFont::Destroy
    // unless a test installs others (null: back to the engine's).
    using CreateFunction = TavFont* (*)(const char* name);
    using DestroyFunction = void (*)(TavFont* font);
    // optional: the engine's fonts are the real ones; a test makes its own
    static void SetFontFactory(CreateFunction create, DestroyFunction destroy);

    // Creates the slot mutex; main thread, before the start-up worker runs.
    // The engine's fonts draw '?' for a missing glyph.
    static void Initialise();
    // Destroys every font still in a slot and the mutex.
    static void Deinitialise();
    static bool IsInitialised();

    // Makes the font (name without extension) outside the lock and stores it
    // in the slot under it. A font already in the slot is destroyed once the
    // new one is stored, so a slot never holds two. Slot 0, a slot outside
    // 0-3 and a call outside Initialise ... Deinitialise are refused (logged).
    static void LoadFont(int32_t slot, const char* name);
    // Empties the slot under the lock and destroys its font after it;
    // nothing for an empty slot.
    static void UnloadFont(int32_t slot);
    // The slot's font or null, read without the lock: only after
    // IsFontLoaded answered true (the slot is not written again until
    // shut-down).
    static TavFont* GetFont(int32_t slot);
    // True when the slot holds a font, read under the lock.
    static bool IsFontLoaded(int32_t slot);
};
