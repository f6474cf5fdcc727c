#pragma once

// The driver without a window: each refresh moves a fixed clock on by one
// refresh period. Run's refreshes come as fast as the program can draw, or
// at the refresh rate of a pacing clock, as a display's would. Tests
// script the run through it: frames, fingers, shakes, rotations and the
// application's life-cycle events (those through the Application itself).

#include "Driver.h"
#include "Geometry.h"
#include "RefreshPace.h"
#include "Screen.h"
#include "ShellClock.h"

#include <cstdint>
#include <optional>

namespace platform::shell {

struct HeadlessConfig
{
    // The window as shown (landscape when wider than tall), in pixels.
    int pixelWidth = 1136;
    int pixelHeight = 640;
    float scale = 2.0f;
    int refreshRate = 60;
    // Refreshes that Run makes before it ends the run; 0 runs until a quit
    // is requested.
    uint64_t frames = 60;
    // The clock's start (microseconds since 1970).
    uint64_t wallStartMicroseconds = 1'400'000'000'000'000ull;
    // When set, Run holds each refresh until its time on this clock, as a
    // window's refreshes keep theirs (RefreshPace.h: late ones made up for,
    // the pace started again after a stall or when the game asks), so that
    // work going by real time (loading on another thread) gets as many
    // refreshes as on a display. Null: refreshes follow one another at once.
    // Step never waits.
    Clock* pace = nullptr;
    // False: the refreshes are not seen (Application::DisplayRefresh), so the
    // program may leave a picture nobody reads undrawn; whoever reads the
    // drawable has the program draw it first. True: every refresh is seen,
    // as on a display.
    bool refreshesShown = true;
};

class HeadlessDriver final : public Driver
{
public:
    // Installs the driver's fixed clock as the shell's clock until destroyed.
    explicit HeadlessDriver(const HeadlessConfig& config = {});
    ~HeadlessDriver() override;

    Screen& MainScreen() override { return m_screen; }
    int InitialOrientation() const override { return m_orientation; }
    int Run(Application& app) override;
    void RestartPace() override;

    FixedClock& Clock() { return m_clock; }
    const HeadlessConfig& Config() const { return m_config; }

    // Moves the clock on by `count` refresh periods, refreshing the running
    // application's display after each.
    void Step(int count = 1);

    // Fingers, in root-view points (on the running application).
    void TouchBegan(uint64_t finger, Point position);
    void TouchMoved(uint64_t finger, Point position);
    void TouchEnded(uint64_t finger);
    void TouchCancelled(uint64_t finger);
    void Shake();

private:
    HeadlessConfig m_config;
    Screen m_screen;
    int m_orientation;
    FixedClock m_clock;
    uint64_t m_stepIndex = 0;
    // Run's pace on config.pace while it runs.
    std::optional<RefreshPace> m_pace;
};

} // namespace platform::shell
