#pragma once

// The engine calls the game's boot, states and frame make, as one table. The
// program's table calls the engine (the screen's frame, the sound event
// system, the UI kit and its flash manager, the animation glue with the game's
// network loading and behaviour-character pool) and the store manager over
// the in-app purchase module. The composition holds the table the game calls
// and hands it on (GameSystemOrder::ComposeEngine); tests compose a table
// that records each call (GameMainTesting), so the game's order of engine
// calls is checked without a device; the program always runs the real engine.
//
// Main thread only (the state workers call the animation glue's slots too,
// while the main thread only draws the loading screen).

#include <cstdint>

class TavStringT;
struct TavSoundEventInit;

struct GameEngineCalls {
    // The screen's frame (TavScreen).
    void (*beginRender)();
    void (*endRender)();
    // The sound event system (TavSoundEvent): 1 when started.
    int32_t (*soundInitialise)(const TavSoundEventInit& init);
    void (*soundSetMediaPath)(const char* path);
    void (*soundShutdown)();
    // The UI kit: 1 when started.
    int32_t (*uiInitialise)(uint32_t flags);
    void (*uiInitialiseGlyphCache)(int32_t maxSlotHeight, float maxRasterScale);
    void (*uiShutdown)();
    // The UI kit's flash manager.
    int32_t (*loadMovie)(const char* path);
    void (*unloadMovie)(int32_t movie);
    void (*registerMovieCallback)(int32_t movie, const char* name, const char* path);
    void (*invokeMovieMethod)(int32_t movie, const char* method, const char* format);
    // The animation glue.
    void (*animationInitialise)(void* debugOutput);
    void (*animationShutdown)();
    void (*createPhysicsScene)();
    void (*loadNetworkDefinitions)();
    void (*unloadNetworkDefinitions)();
    // The behaviour pool.
    void (*behaviourPoolInitialise)(int32_t count);
    void (*behaviourPoolShutdown)();
    // The in-app purchase store manager.
    void (*initialiseStoreManager)(const TavStringT& bundleIdentifier, const TavStringT& storeKey);
};

namespace GameEngine {

// The program's table.
const GameEngineCalls& ProgramCalls();

} // namespace GameEngine
