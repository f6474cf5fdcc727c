#pragma once

// Writes an image file the game has saved (its photos under
// "DOCUMENTS:Screens/") into the device's saved-photos album; the game polls
// the state each frame, shows its success or error message and resets.
//
// State: 0 idle, 1 saving, 2 saved, 3 failed. Only the last save is
// tracked.
//
// Main thread only.

#include <cstdint>

class TavStringT;

class TavPhotoLibrary {
public:
    enum : int32_t {
        kIdle = 0,
        kSaving = 1,
        kSaved = 2,
        kFailed = 3,
    };

    TavPhotoLibrary();
    virtual ~TavPhotoLibrary();

    // Starts saving the file at the engine path; always true. The state
    // becomes 1, then 2 or 3 when the album reports back.
    bool SaveImage(const TavStringT& path);
    int32_t GetState() const { return m_state; }
    // State 0.
    virtual void Reset();

private:
    int32_t m_state = kIdle;
};
