#pragma once

// The desktop driver: one SDL window showing the application's screen, the
// display refreshing at a steady rate from the machine's clock, and the
// window system's events turned into the application's:
// - the left mouse button is one finger; touch-screen fingers are fingers;
// - the S key shakes the device (held: the shake lasts while it is down);
// - B sends the application to the background and back, M raises a memory
//   warning, P opens the URL kPhotoCommandURL (the game's photo command),
//   Escape or closing the window ends the run;
// - losing and regaining the keyboard focus resigns and reactivates, and
//   minimising and restoring the window goes to the background and back;
// - text or a file dropped on the window is opened as a URL;
// - the window may be resized: the screen keeps its size and is stretched
//   over the window, and the mouse maps through the stretch.
// The window is made for a GL ES context over EGL (see PlatformGLContext).

#include "Driver.h"
#include "Geometry.h"
#include "Screen.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace platform::shell {

// The URL the P key opens: the application's command to take a photo.
inline constexpr const char* kPhotoCommandURL = "tumbo://photo";
// The G key opens this address: the program buys its sample gem pack.
inline constexpr const char* kBuyGemsCommandURL = "tumbo://buy-gems";
// The C key drops coins beside the Tumbo (a debug command).
inline constexpr const char* kDropCoinsCommandURL = "tumbo://drop-coins";
// The K key takes a new crate into placement, the L key confirms it.
inline constexpr const char* kPlaceCrateCommandURL = "tumbo://place-crate";
inline constexpr const char* kConfirmPlacementCommandURL = "tumbo://confirm-placement";
// The T key shows one of the Tumbo's thoughts at once (they are off as shipped).
inline constexpr const char* kThinkCommandURL = "tumbo://think";
// The H key puts a balloon in each of the Tumbo's hands, the J key sends a
// crate up on three balloons.
inline constexpr const char* kBalloonsToHandsCommandURL = "tumbo://balloons-to-hands";
inline constexpr const char* kBalloonCrateCommandURL = "tumbo://balloon-crate";
// The I key blows a balloon up where the last tap landed.
inline constexpr const char* kBalloonAtTapCommandURL = "tumbo://balloon-at-tap";
// The N key sets a ball gun down beside the Tumbo, facing it.
inline constexpr const char* kBallGunCommandURL = "tumbo://ball-gun";
// The X key sets a snow machine down behind the Tumbo (a tap on it makes it
// snow).
inline constexpr const char* kSnowMachineCommandURL = "tumbo://snow-machine";
// The E key has the chicken announce its egg (a debug command).
inline constexpr const char* kAnnounceEggCommandURL = "tumbo://announce-egg";
// The V key shows or hides the navigation mesh and the Tumbo's path as lines.
inline constexpr const char* kNavigationLinesCommandURL = "tumbo://navigation-lines";

struct SdlConfig
{
    int pixelWidth = 1136;
    int pixelHeight = 640;
    float scale = 2.0f;
    int refreshRate = 60;
    // Refreshes before the run ends; 0 runs until the window closes.
    uint64_t frames = 0;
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

private:
    SdlDriver(const SdlConfig& config, SDL_Window* window);
    void Handle(Application& app, const SDL_Event& event);
    // A mouse position in the window to the screen's points.
    Point ToPoints(float windowX, float windowY) const;

    SdlConfig m_config;
    Screen m_screen;
    int m_orientation;
    SDL_Window* m_window;
};

} // namespace platform::shell
