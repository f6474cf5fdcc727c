#pragma once

// The game's entry into the engine: the start-up hook that fills the
// start-up record, the init callback that starts every service the game
// needs in a fixed order and hands over to the game-state machine, the frame
// callback, the shutdown callback, and the device tests that scale content.
//
// Everything here runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>

struct TavAppStartUp;

// The start-up hook (called by the engine at launch): the game's callbacks,
// name "BumbloTumbo", 60 frames per second (the frame timing lowers it to
// 30), RGBA8, the platform defaults, multisampling (none on low-end devices,
// else 2 samples; class mask 2), screen scale 1.5 on device class 8, and the
// start-up flags 7 (system, input, graphics; no boot flow). Returns the flags
// word's address.
uint32_t* FillApplicationDescription(TavAppStartUp* record);

namespace GameBoot {

// 1 when started; 0 when the sound system or the UI kit fails to start (the
// engine then ends the application; what started before stays).
int32_t InitCallback();
// One display frame: frame timing, the engine's system update, the
// graphics' update with the measured frame time, the restart check, the state
// switch and the current state's update, the UI movies over what the state
// drew (outside the loading states), then the debug overlay when one is set.
void FrameCallback();
// The frame split for a refresh nobody sees: the update is the frame
// callback's work with the main game's world picture left undrawn where the
// game does not need it (then nothing is drawn, and 0 says so; 1: the frame
// drew all of it); the draw draws that picture and the UI over it.
int32_t UpdateCallback();
void DrawCallback();
// Runs Deinitialise Game to its end on this thread, then releases the
// services. Also run when the application terminates.
void ShutdownCallback();
// The busy flag; never set.
int32_t IsBusyCallback();

// The device class (see TavDevice).
int32_t GetDeviceClass();
// Device class 1, 2 or 6.
bool IsLowEndDevice();
bool IsLowEndDeviceClass(int32_t deviceClass);
// A screen wider than 848.
bool IsLargeScreen();
// Exactly one of "iPad1,1", "iPod3,1", "iPod4,1", "iPhone2,1".
bool IsOldDeviceModel();
bool IsOldDeviceModelName(const char* model);

// What the device tests read; tests replace the device's facts.
struct DeviceFacts {
    int32_t deviceClass = 0;
    int32_t screenWidth = 0;
    std::string model;
};
// Null: the device's own facts.
void SetDeviceFactsOverride(const DeviceFacts* facts);

// The program's debug view (its log of gestures, its optional overlay).
class DebugOverlay {
public:
    virtual ~DebugOverlay() = default;
    // At the end of every frame, whether its picture is drawn or not (its
    // clock and frame count).
    virtual void Advance() = 0;
    // Then over the UI where the frame is drawn.
    virtual void Draw() = 0;
};
// Not owned; it outlives its installation. Null removes it.
void SetDebugOverlay(DebugOverlay* overlay);

// A repeatable run, asked for before the launch: the game's chance clock
// reads `seed` (0 to 59) for its seconds; the loading screen waits
// for the loader instead of drawing while it works; the game's wall clock
// (its event timers, the profile's time stamps), the repair modes' trusted
// time (no server asked), the onboarding's step delays and the autosave's
// timer follow the shell's clock instead of the machine's. Headless, and in
// a window given --seed (the shell reads it too), the shell's clock moves
// one refresh period a refresh from a fixed start, so two runs with the same
// input at the same refreshes make the same frames and save the same
// profile.
void MakeRunRepeatable(int32_t seed);

// The middleware's allocation hooks ("QMP Memory").
void* tav_qmp_malloc(size_t size);
void* tav_qmp_mallocAligned(size_t size, size_t alignment);
void* tav_qmp_calloc(size_t size);
void tav_qmp_free(void* block);
size_t tav_qmp_size(void* block);

// Back to the state before the init callback: states, game manager, flow
// queue, frame timing, callbacks, the particles and the 3D system (tests).
void Reset();

} // namespace GameBoot
