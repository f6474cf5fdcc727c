#pragma once

// The game's UI root: the canvas movie "Media/UI/Canvas/canvas.swf", into
// which the canvas's script loads every screen and sub-screen. Creates and
// destroys the screen objects, loads the canvas and registers the seven
// functions it calls on the game, advances the UI movies each frame and draws
// them after the 3D view, forwards screen loads and unloads, and keeps the
// full-screen flag and a timed block of the canvas's touch input.
// Free functions over module state. CreateScreens and DestroyScreens run on
// the Initialise and Deinitialise Game workers while no canvas is loaded;
// everything else on the main thread.

#include <cstdint>
#include <span>

class TavFlashManagerListener;
class TavFlashManagerMovie;

namespace UICanvas {

// How the canvas makes and deletes the objects of one screen class. The
// screen classes sit above the UI library, so the game registers each by its
// class name before the first CreateScreens.
class ScreenClass {
public:
    virtual ~ScreenClass() = default;
    // Makes the class's object and adds it as a listener.
    virtual void Create() = 0;
    // Deletes it (accepts none).
    virtual void Destroy() = 0;
    // The object, null when none.
    virtual TavFlashManagerListener* Instance() = 0;
};

// The 26 screen classes in creation order (also the order they become
// flash-manager listeners, after the movie texture manager), and the order
// DestroyScreens deletes them in.
std::span<const char* const> GetCreationOrder();
std::span<const char* const> GetDestructionOrder();

// False (nothing kept) for a name not in the creation order or no class.
// Not owned: it stays until ClearScreenClasses.
bool RegisterScreenClass(const char* className, ScreenClass* screenClass);
// Forgets every registration (tests).
void ClearScreenClasses();
// The registered class's instance, null when none or not registered.
TavFlashManagerListener* GetScreenInstance(const char* className);
// The same as the screen's own type (T::kClassName names its class); null
// when there is none or the class registered is another type.
template <typename T>
T* FindScreen()
{
    return dynamic_cast<T*>(GetScreenInstance(T::kClassName));
}

// Facts the canvas reports to its movie that belong to the game above it.
class Game {
public:
    virtual ~Game() = default;

    virtual bool IsLowEndDevice() = 0;         // "dLowPerformance"
    virtual bool IsSocialAvailable() = 0;      // Facebook or Twitter
    virtual void ResetMinigameProgress() = 0;  // "ExitUI": show the training bar again
    virtual int32_t GetCoins() = 0;            // the currency display's balances
    virtual int32_t GetGems() = 0;
};
// Not owned; it outlives its installation. Null: none, so not low-end, no
// social network, nothing to reset, no coins or gems.
void SetGame(Game* game);

// Clears the input block; the movie info and texture managers; then each
// registered class's Create, in creation order (an unregistered class is
// logged and skipped).
void CreateScreens();
// Loads the canvas once and registers its callbacks; every time: full-screen
// UI inactive, pause and touch-block flags and the backdrop cleared, the
// currency display refreshed.
void Initialise();
// Input-block timer, flash manager update, UI movie advance (all the UI's
// script runs here). timeStep in seconds.
void Update(float timeStep);
// The listeners' Render, then the backdrop and the UI movies into the screen.
void Render();
// Calls the canvas's "LoadScreen"/"UnloadScreen" with the id; false without a
// canvas or when the canvas has no such function.
bool LoadScreen(const char* screenId);
bool UnloadScreen(const char* screenId);
// Blocks the canvas's touch input for min(ms, 5000) ms; 0 or less (or no
// canvas) does nothing. A new block replaces the rest of an older one.
void DisableInputFor(int32_t milliseconds);
// 0.5 below 512 pixels wide, 1.0 up to 848, 1.5 up to 1280, else 2.0.
float GetDeviceScale();
// Hears every DisableInputFor request, before it is checked (diagnostics and
// tests of the callers; null: none).
// optional: the callers' tests watch the blocks; the program has no watcher
void SetDisableInputObserver(void (*observer)(int32_t milliseconds));
float GetDeviceScaleForWidth(float screenWidth);
// The backdrops go, the canvas is unloaded, the flash manager stops.
void Shutdown();
// Deletes the screens in destruction order, then the two movie managers.
void DestroyScreens();

TavFlashManagerMovie* GetCanvasMovie();
bool IsFullScreenUIActive();
// Remaining input block in milliseconds (0: none).
int32_t GetInputDisableTime();

} // namespace UICanvas
