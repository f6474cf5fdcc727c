#pragma once

// The boot flow: an optional start-up sequence that runs before the game's
// own start-up record is taken (start-up flag 8). The launch puts the boot
// flow's init, shutdown and frame callbacks into the record; the first
// activation then calls AppInit, and each frame changes state when one was
// requested and updates the current state:
//
//   0 none -> 1 "BootFlowStateInitialising" (a worker thread makes the GL
//   context its own once; left when the worker has run) -> 2
//   "BootFlowStateAnalysing" (the performance benchmark runs to its end; the
//   graphics are rebuilt when the screen's anti-aliasing must change; the
//   configuration is applied) -> 3 start-up (exactly one frame: the game's
//   start-up hook fills a copy of the configuration, it is applied and the
//   game's init callback runs; from the next frame on the game's own frame
//   callback is called).
//
// The game's init callback thus runs inside a frame and its result is
// ignored.
//
// The graphics device's parts that the flow calls (its per-frame step, its
// screen multisample count, the rebuild of the screen's resources and the
// worker's context) are reached through TavBootFlowGraphics, which tests
// replace.
//
// Main thread only (apart from the worker's one function).

#include <cstdint>

struct TavAppStartUp;
struct TavBackBufferDesc;

// The graphics device as the boot flow sees it. An entry left null is skipped.
struct TavBootFlowGraphics {
    // One frame of the graphics device, with the frame time in seconds.
    void (*update)(float frameTime) = nullptr;
    // The multisample level the screen currently renders with.
    int32_t (*screenMultisampleCount)() = nullptr;
    // Releases and re-creates the screen's graphics for the block.
    void (*rebuild)(TavBackBufferDesc* block) = nullptr;
    // Makes the engine's GL context current on the calling (worker) thread.
    void (*makeContextCurrent)() = nullptr;
};

class TavBootFlow {
public:
    enum : int32_t {
        kStateNone = 0,
        kStateInitialising = 1,
        kStateAnalysing = 2,
        kStateStartUp = 3,
        kStateCount = 4,
    };
    using StateFunction = void (*)();

    // The boot flow's init callback: fills the state tables and requests
    // state 1. Returns 1.
    static int32_t AppInit();
    // The boot flow's frame callback: ChangeState, then UpdateState.
    static void AppFrame();
    // The boot flow's shutdown callback: nothing.
    static void AppShutdown();

    // Fills the enter, update and exit tables of the four states.
    static void InitialiseStates();
    static void SetNextState(int32_t state);
    // Nothing when the next state is the current one; otherwise the current
    // state's exit, then the next state's enter. A missing function is a
    // programming error (fatal).
    static void ChangeState();
    // The current state's update (fatal when missing).
    static void UpdateState();
    // State 3: system, input and graphics frame; a copy of the configuration
    // through its shutdown callback, the game's start-up hook, apply, init.
    static void StartUpUpdate();

    static int32_t GetCurrentState();
    static int32_t GetNextState();

    // Puts the boot flow's callbacks into the record (at launch).
    static void InstallCallbacks(TavAppStartUp* record);

    // The graphics entry points (copied); defaults: TavGraphics::Update, the
    // configuration's own multisample level as the screen's (so nothing is
    // rebuilt), the graphics device's release/reset/create sequence, and the
    // graphics device's MakeContextCurrent.
    static void SetGraphics(const TavBootFlowGraphics& graphics);
    static const TavBootFlowGraphics& GetGraphics();
    // The graphics step of every boot-flow frame: system, input, graphics.
    static void UpdateServices();

    // Back to the start (tests): tables empty, states 0, default graphics.
    static void Reset();
};
