#pragma once

// The base of every full screen of the game's UI: a flash-manager listener
// bound to one screen of the canvas movie by its screen id ("scr_home"). The
// canvas's script loads the screen's movie and reports each step; this base
// turns "ScreenLoaded" and "ScreenClosed" into a shown flag and the OnShow and
// OnHide hooks, and leaves every other notification to the concrete screens.
// Main thread only, except creation and destruction (Initialise and
// Deinitialise Game workers, while no canvas is loaded).

#include "TavFlashManager.h"
#include "TavString.h"

#include <cstdint>

class TavMemoryId;

class ScreenInterface : public TavFlashManagerListener {
public:
    // The one memory id every screen and sub-screen is allocated under.
    static TavMemoryId* GetMemoryId();

    // Copies the id; not shown; not yet a listener (whoever makes the screen
    // adds it).
    explicit ScreenInterface(const char* screenId);
    // Removes the object from the flash manager's listeners (nothing when it
    // was not one); the functions it registered into movies call nothing
    // from then on.
    ~ScreenInterface() override;
    ScreenInterface(const ScreenInterface&) = delete;
    ScreenInterface& operator=(const ScreenInterface&) = delete;

    // A screen never claims a movie by its file name.
    int32_t IsMovieOfInterest(const TavStringT& movieName) override;
    // The screen id, byte for byte and whole.
    int32_t IsScreenOfInterest(const TavStringT& screenName) override;
    // Sets shown and calls OnShow when not shown; else nothing.
    void OnScreenLoaded(TavFlashManagerEvent& event) override;
    // Clears shown and calls OnHide when shown; else nothing.
    void OnScreenClosed(TavFlashManagerEvent& event) override;

    virtual void OnShow() {}
    virtual void OnHide() {}

    const TavStringT& GetScreenId() const { return m_screenId; }
    bool IsShown() const { return m_shown; }

private:
    TavStringT m_screenId;
    bool m_shown = false;
};
