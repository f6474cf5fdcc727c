#pragma once

// The command keys of the desktop program: what each does to the
// application, under the name a touch script gives it. The window's keys and
// a script's key lines go through the same table, so a scripted key press
// does what the key does in the window.

#include <cstdint>
#include <string_view>

namespace platform::shell {

class Application;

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
// The F3 key shows or hides the debug overlay.
inline constexpr const char* kDebugOverlayCommandURL = "tumbo://debug-overlay";

enum class KeyCommand : uint8_t
{
    Shake,         // S: the device shakes while the key is down
    Background,    // B: to the background, or back when there
    MemoryWarning, // M
    Quit,          // Escape: the run ends
    OpenURL,       // every other key: opens its command URL
};

struct KeyBinding
{
    // The key's name in a touch script ("S", "Escape", "F3"); matched
    // without regard to case.
    const char* name;
    KeyCommand command;
    // The URL an OpenURL key opens; null for the others.
    const char* url;
};

// The binding of a key name; null for a name that is no command key.
const KeyBinding* FindKeyBinding(std::string_view name);
// Every key's name, comma separated, for a message.
const char* KeyBindingNames();

// The key goes down and comes up as in the window: a shake begins on the
// press and ends on the release; every other command acts on the press.
void PressKey(Application& app, const KeyBinding& key);
void ReleaseKey(Application& app, const KeyBinding& key);

} // namespace platform::shell
