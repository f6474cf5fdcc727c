#include "GameEngine.h"

#include "GameNetworks.h"
#include "GameStateFunctions.h"
#include "GamePurchasesWiring.h"

#include "TavFlashManager.h"
#include "TavKinetra.h"
#include "TavScaleform.h"
#include "TavScreen.h"
#include "TavSoundEvent.h"
#include "TavString.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace GameEngine {

namespace {

// ---- the UI kit and its flash manager, behind the table's plain types ----

int32_t UiInitialise(uint32_t flags)
{
    return TavScaleform::Initialise(static_cast<int32_t>(flags));
}

void UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale)
{
    TavScaleform::InitialiseGlyphCache(static_cast<uint32_t>(maxSlotHeight), maxRasterScale);
}

// Movies handed to the game, by handle (index + 1); a released handle's slot
// is reused.
std::vector<TavFlashManagerMovie*>& Movies()
{
    static std::vector<TavFlashManagerMovie*> movies;
    return movies;
}

TavFlashManagerMovie* MovieOf(int32_t handle)
{
    auto& movies = Movies();
    return handle >= 1 && static_cast<size_t>(handle) <= movies.size() ? movies[static_cast<size_t>(handle - 1)]
                                                                       : nullptr;
}

void UiShutdown()
{
    TavFlashManager::Deinitialise();
    Movies().clear();
    TavScaleform::Shutdown();
}

// A top-level effect movie: loaded, advanced once and shown.
int32_t LoadMovie(const char* path)
{
    TavFlashManagerMovie* movie = TavFlashManager::LoadMovie(TavStringT(path), 1);
    TavFlashManager::ActivateMovie(movie);
    auto& movies = Movies();
    for (size_t i = 0; i < movies.size(); ++i)
        if (movies[i] == movie || !movies[i]) {
            movies[i] = movie;
            return static_cast<int32_t>(i + 1);
        }
    movies.push_back(movie);
    return static_cast<int32_t>(movies.size());
}

void UnloadMovie(int32_t handle)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie)
        return;
    Movies()[static_cast<size_t>(handle - 1)] = nullptr;
    TavFlashManager::UnloadMovie(movie);
}

// The game's movie callbacks by name.
void OnSmokeCleared(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                    const platform::flashui::Value&, const platform::flashui::Value*, uint32_t)
{
    GameStates::OnSmokeCleared();
}

void RegisterMovieCallback(int32_t handle, const char* name, const char* path)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie || !movie->GetInstance())
        return;
    if (std::strcmp(name, "SmokeCleared") == 0)
        TavScaleformMovie::RegisterFunctionAtPath(movie->GetInstance(), path, name, OnSmokeCleared);
    else
        std::fprintf(stderr, "UI: no game callback named \"%s\"\n", name);
}

// Methods on the movie's root, without arguments.
void InvokeMovieMethod(int32_t handle, const char* method, const char*)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie || !movie->GetInstance())
        return;
    movie->GetInstance()->GetKitMovie()->Invoke(std::string("_root.") + method);
}

const GameEngineCalls kProgram = {
    TavScreen::BeginRender,
    TavScreen::EndRender,
    TavSoundEvent::Initialise,
    TavSoundEvent::SetMediaPath,
    TavSoundEvent::Shutdown,
    UiInitialise,
    UiInitialiseGlyphCache,
    UiShutdown,
    LoadMovie,
    UnloadMovie,
    RegisterMovieCallback,
    InvokeMovieMethod,
    TavKinetra::Initialise,
    TavKinetra::Shutdown,
    GameNetworks::CreatePhysicsScene,
    GameNetworks::LoadNetworkDefinitions,
    GameNetworks::UnloadNetworkDefinitions,
    GameNetworks::InitialiseBehaviourPool,
    GameNetworks::ShutdownBehaviourPool,
    InitialiseGameStoreManager,
};

} // namespace

const GameEngineCalls& ProgramCalls()
{
    return kProgram;
}

} // namespace GameEngine
