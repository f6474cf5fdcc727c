#pragma once

// The engine calls the game's boot, states and frame make, as one interface.
// The program's calls the engine (the screen's frame, the sound event
// system, the UI kit and its flash manager, the animation glue with the game's
// network loading and behaviour-character pool) and the store manager over
// the in-app purchase module. The composition holds the engine the game calls
// and hands it on (GameSystemOrder::ComposeEngine); tests compose one that
// records each call (GameMainTesting), so the game's order of engine calls is
// checked without a device; the program always runs the real engine.
//
// Main thread only (the state workers call the animation glue's slots too,
// while the main thread only draws the loading screen).

#include <cstdint>
#include <memory>
#include <vector>

class GameAnimNetworkTypeManager;
class TavFlashManagerMovie;
class TavStringT;
struct TavSoundEventInit;

class GameEngineCalls {
public:
    virtual ~GameEngineCalls() = default;
    // The screen's frame (TavScreen).
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;
    // The sound event system (TavSoundEvent): 1 when started.
    virtual int32_t SoundInitialise(const TavSoundEventInit& init) = 0;
    virtual void SoundSetMediaPath(const char* path) = 0;
    virtual void SoundShutdown() = 0;
    // The UI kit: 1 when started.
    virtual int32_t UiInitialise(uint32_t flags) = 0;
    virtual void UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale) = 0;
    virtual void UiShutdown() = 0;
    // The UI kit's flash manager: a movie is known by a handle, 0 for none.
    virtual int32_t LoadMovie(const char* path) = 0;
    virtual void UnloadMovie(int32_t movie) = 0;
    virtual void RegisterMovieCallback(int32_t movie, const char* name, const char* path) = 0;
    virtual void InvokeMovieMethod(int32_t movie, const char* method, const char* format) = 0;
    // The animation glue.
    virtual void AnimationInitialise(void* debugOutput) = 0;
    virtual void AnimationShutdown() = 0;
    virtual void CreatePhysicsScene() = 0;
    virtual void LoadNetworkDefinitions() = 0;
    virtual void UnloadNetworkDefinitions() = 0;
    // The behaviour pool.
    virtual void BehaviourPoolInitialise(int32_t count) = 0;
    virtual void BehaviourPoolShutdown() = 0;
    // The in-app purchase store manager.
    virtual void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey) = 0;
};

// The program's engine: the real screen, sound, UI kit, animation glue and
// store manager. The composition holds one.
class ProgramEngine final : public GameEngineCalls {
public:
    ProgramEngine();
    ~ProgramEngine() override;

    void BeginRender() override;
    void EndRender() override;
    int32_t SoundInitialise(const TavSoundEventInit& init) override;
    void SoundSetMediaPath(const char* path) override;
    void SoundShutdown() override;
    int32_t UiInitialise(uint32_t flags) override;
    void UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale) override;
    // Also forgets the movies handed out.
    void UiShutdown() override;
    // A top-level effect movie: loaded, advanced once and shown.
    int32_t LoadMovie(const char* path) override;
    void UnloadMovie(int32_t movie) override;
    // The game's movie callbacks by name ("SmokeCleared").
    void RegisterMovieCallback(int32_t movie, const char* name, const char* path) override;
    // Methods on the movie's root, without arguments.
    void InvokeMovieMethod(int32_t movie, const char* method, const char* format) override;
    void AnimationInitialise(void* debugOutput) override;
    void AnimationShutdown() override;
    void CreatePhysicsScene() override;
    void LoadNetworkDefinitions() override;
    void UnloadNetworkDefinitions() override;
    void BehaviourPoolInitialise(int32_t count) override;
    void BehaviourPoolShutdown() override;
    void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey) override;

private:
    TavFlashManagerMovie* MovieOf(int32_t handle) const;

    // Movies handed to the game, by handle (index + 1); a released handle's
    // slot is reused.
    std::vector<TavFlashManagerMovie*> m_movies;
    // The network types the animation loader reads the bundles and caches
    // through; the loader keeps it while the definitions live.
    std::unique_ptr<GameAnimNetworkTypeManager> m_networkTypes;
};
