#pragma once

// The desktop driver: one SDL window showing the application's screen, the
// display refreshing at a steady rate from the machine's clock, and the
// window system's events turned into the application's:
// - the refreshes keep a display's pace on the machine's clock, making up
//   for a slow frame and starting again after a long stall or when the game
//   asks (RestartPace: its play begins after a loading) (RefreshPace.h);
// - the events that came by a refresh's due time reach the game in that
//   refresh, by the window system's own times for its input: a touch made
//   while the run catches up on a slow frame waits for the refresh it was
//   made in, rather than reaching the first of those that come at once
//   (InputTimes.h);
// - the left mouse button is one finger; touch-screen fingers are fingers;
// - the command keys of KeyCommands.h: the S key shakes the device (held:
//   the shake lasts while it is down); B sends the application to the
//   background and back, M raises a memory warning, P opens the URL
//   kPhotoCommandURL (the game's photo command), F3 shows or hides the debug
//   overlay, Escape or closing the window ends the run;
// - losing and regaining the keyboard focus resigns and reactivates, and
//   minimising and restoring the window goes to the background and back;
// - text or a file dropped on the window is opened as a URL;
// - the window may be resized: the screen keeps its size and is stretched
//   over the window, and the mouse maps through the stretch.
// The window is made for a GL ES context over EGL (see PlatformGLContext).

#include "Driver.h"
#include "Geometry.h"
#include "InputTimes.h"
#include "KeyCommands.h"
#include "RefreshPace.h"
#include "Screen.h"
#include "ShellClock.h"

#include <SDL_events.h>

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::shell {

struct SdlConfig
{
    int pixelWidth = 1136;
    int pixelHeight = 640;
    float scale = 2.0f;
    int refreshRate = 60;
    // Refreshes before the run ends; 0 runs until the window closes.
    uint64_t frames = 0;
    // A repeatable run: the shell's clock is a fixed clock that each refresh
    // moves on by one refresh period from `wallStartMicroseconds`, as the
    // headless driver's is, so the game's clocks follow the refreshes and the
    // same input at the same refreshes plays the same game as headless. The
    // refreshes keep their pace on the machine's clock either way.
    bool refreshClock = false;
    uint64_t wallStartMicroseconds = 1'400'000'000'000'000ull;
    std::string title = "Tumbo";
};

class SdlDriver final : public Driver
{
public:
    // Null (with a message on standard error) when no window can be opened.
    static std::unique_ptr<SdlDriver> Create(const SdlConfig& config);
    ~SdlDriver() override;

    Screen& MainScreen() override { return m_screen; }
    int InitialOrientation() const override { return m_orientation; }
    void* NativeWindow() override { return m_window; }
    int Run(Application& app) override;
    void RestartPace() override { m_pace.Restart(); }

private:
    SdlDriver(const SdlConfig& config, SDL_Window* window);
    void Handle(Application& app, const SDL_Event& event);
    // Reads the window system's queue into m_held, each event with its time.
    void ReadEvents();
    // A mouse position in the window to the screen's points.
    Point ToPoints(float windowX, float windowY) const;

    SdlConfig m_config;
    Screen m_screen;
    int m_orientation;
    SDL_Window* m_window;
    // The shell's clock while it is installed (refreshClock).
    FixedClock m_clock;
    uint64_t m_clockSteps = 0;
    RefreshPace m_pace;
    InputTimes m_inputTimes;
    // The events read from the window system and not yet due.
    HeldInput<SDL_Event> m_held;
    InputTimes::Clock::time_point m_lastHeld{};
};

} // namespace platform::shell
