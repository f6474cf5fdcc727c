#pragma once

// The process-wide record of the device the engine runs on.
//
// Minimal so far: the screen (native size, render size and scale), the
// interface orientation and the orientations the application supports, and
// the application-state report. The device properties, identifiers, session
// tracker, clock offsets and rotation callbacks are added with the device
// services; their entry points below are marked where they do nothing yet.
//
// Orientation index: 0 portrait, 1 portrait upside down, 2 landscape left,
// 3 landscape right (also the order of the supported flags). Interface
// orientation values: 1 portrait, 2 upside down, 3 landscape right,
// 4 landscape left; 0, 5 and 6 are the unknown, face-up and face-down device
// orientations.
//
// Main thread only.

#include <cstdint>

class TavDevice {
public:
    // Application states reported by NotifyApplicationState.
    enum : int32_t {
        kStatePaused = 1,
        kStateBackground = 2,
        kStateForeground = 3,
        kStateResumed = 4,
        kStateTerminating = 5,
    };

    // At the very start of launch: reads the main screen (its mode, stored
    // portrait, and scale) and the supported orientations, and sets the
    // current orientation (0, or the first supported one when portrait is not).
    static void Initialise();
    // Engine system start. (Clock offsets, file-system folders and
    // reachability come with the device services.)
    static void InitialiseSystem();
    // Once per launch when the system services start. (The session counts
    // come with the device services.)
    static void InitialiseSessionTracker();

    // Passes the state to the application-state hook and returns its answer,
    // or the state itself when no hook is installed.
    static int32_t NotifyApplicationState(int32_t state);
    static void SetApplicationStateHook(int32_t (*hook)(int32_t state));

    // 1 gives 0, 2 gives 1, 3 gives 3, 4 gives 2; 0, 5 and 6 give the current
    // index (0 when that is not 0-3); anything else gives 0.
    static int32_t ToEngineOrientation(int32_t interfaceOrientation, int32_t currentIndex);
    // The supported flag of an index 0-3 (false outside).
    static bool IsOrientationSupported(int32_t index);
    // The application's supported orientations, in index order. At launch:
    // the two landscape orientations (the application's own list).
    static void SetSupportedOrientations(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight);

    // Will-rotate: the pending orientation becomes the value's index.
    static void SetInterfaceOrientation(int32_t interfaceOrientation, float duration);
    // Did-rotate: a pending orientation becomes current and the screen size
    // follows.
    static void OnOrientationChanged();
    static int32_t GetCurrentOrientation();
    static int32_t GetPendingOrientation();

    // Render size from the main screen's mode and a render scale: on a screen
    // of scale 2 a render scale of 2 keeps the native pixels and 1 halves
    // them; on a screen of scale 1 the render scale multiplies the size.
    static void UpdateScreenSize(float scale);
    // The render size in the current orientation (landscape swaps the stored
    // portrait width and height).
    static int32_t GetScreenWidth();
    static int32_t GetScreenHeight();
    static float GetScreenScale();
    static int32_t GetNativeWidth();
    static int32_t GetNativeHeight();

    // Back to the state before Initialise (tests).
    static void Reset();
};
