/*
 * Carries the game's engine calls to the real screen, sound, UI kit, animation and store modules.
 * Most methods forward directly; the state kept here is the table that turns movie handles into
 * flash manager movies, and the network types lent to the definition loader. Movie calls go
 * through MovieOf, so an unknown or released handle is ignored.
 */
#include "GameEngine.h"

#include "GameAnimNetworkTypeManager.h"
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

namespace {

// The game's movie callbacks by name.
void OnSmokeCleared(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                    const platform::flashui::Value&, const platform::flashui::Value*, uint32_t)
{
    GameStates::OnSmokeCleared();
}

} // namespace

ProgramEngine::ProgramEngine() : m_networkTypes(std::make_unique<GameAnimNetworkTypeManager>()) {}

// Defined here because the header only declares GameAnimNetworkTypeManager, and the unique_ptr
// needs the complete type to delete it.
ProgramEngine::~ProgramEngine() = default;

void ProgramEngine::BeginRender()
{
    TavScreen::BeginRender();
}

void ProgramEngine::EndRender()
{
    TavScreen::EndRender();
}

int32_t ProgramEngine::SoundInitialise(const TavSoundEventInit& init)
{
    return TavSoundEvent::Initialise(init);
}

void ProgramEngine::SoundSetMediaPath(const char* path)
{
    TavSoundEvent::SetMediaPath(path);
}

void ProgramEngine::SoundShutdown()
{
    TavSoundEvent::Shutdown();
}

// ---- the UI kit and its flash manager, behind the interface's plain types ----

int32_t ProgramEngine::UiInitialise(uint32_t flags)
{
    return TavScaleform::Initialise(static_cast<int32_t>(flags));
}

void ProgramEngine::UiInitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale)
{
    TavScaleform::InitialiseGlyphCache(static_cast<uint32_t>(maxSlotHeight), maxRasterScale);
}

TavFlashManagerMovie* ProgramEngine::MovieOf(int32_t handle) const
{
    // Handle 1 is index 0. With three slots, handles 1 to 3 read indexes 0 to 2, while 0, negative
    // values and 4 give null, as does a released slot.
    return handle >= 1 && static_cast<size_t>(handle) <= m_movies.size() ? m_movies[static_cast<size_t>(handle - 1)]
                                                                         : nullptr;
}

void ProgramEngine::UiShutdown()
{
    // The flash manager is closed while the UI kit it works on is still running. Clearing the
    // table makes old handles answer null.
    TavFlashManager::Deinitialise();
    m_movies.clear();
    TavScaleform::Shutdown();
}

int32_t ProgramEngine::LoadMovie(const char* path)
{
    TavFlashManagerMovie* movie = TavFlashManager::LoadMovie(TavStringT(path), 1);
    TavFlashManager::ActivateMovie(movie);
    // The first slot that is empty or already holds this movie is taken. After handles 1, 2 and 3
    // are given out and 2 is unloaded, the next new movie gets handle 2, so a caller must drop a
    // handle once it has unloaded it.
    for (size_t i = 0; i < m_movies.size(); ++i)
        if (m_movies[i] == movie || !m_movies[i]) {
            m_movies[i] = movie;
            return static_cast<int32_t>(i + 1);
        }
    m_movies.push_back(movie);
    return static_cast<int32_t>(m_movies.size());
}

void ProgramEngine::UnloadMovie(int32_t handle)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie)
        return;
    // The slot is emptied, not erased: erasing would shift the later movies and make their handles
    // name the wrong ones.
    m_movies[static_cast<size_t>(handle - 1)] = nullptr;
    TavFlashManager::UnloadMovie(movie);
}

void ProgramEngine::RegisterMovieCallback(int32_t handle, const char* name, const char* path)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie || !movie->GetInstance())
        return;
    if (std::strcmp(name, "SmokeCleared") == 0)
        TavScaleformMovie::RegisterFunctionAtPath(movie->GetInstance(), path, name, OnSmokeCleared);
    else
        std::fprintf(stderr, "UI: no game callback named \"%s\"\n", name);
}

void ProgramEngine::InvokeMovieMethod(int32_t handle, const char* method, const char*)
{
    TavFlashManagerMovie* movie = MovieOf(handle);
    if (!movie || !movie->GetInstance())
        return;
    // The method "Start" is invoked as "_root.Start". The format argument is ignored.
    movie->GetInstance()->GetKitMovie()->Invoke(std::string("_root.") + method);
}

// ---- the animation glue, the behaviour pool and the store manager ----

void ProgramEngine::AnimationInitialise(void* debugOutput)
{
    TavKinetra::Initialise(debugOutput);
}

void ProgramEngine::AnimationShutdown()
{
    TavKinetra::Shutdown();
}

void ProgramEngine::CreatePhysicsScene()
{
    GameNetworks::CreatePhysicsScene();
}

void ProgramEngine::LoadNetworkDefinitions()
{
    // The loader is lent the types this object owns, so the definitions have to be unloaded before
    // the engine is destroyed.
    GameNetworks::LoadGameNetworkDefinitions(*m_networkTypes);
}

void ProgramEngine::UnloadNetworkDefinitions()
{
    GameNetworks::UnloadNetworkDefinitions();
}

void ProgramEngine::BehaviourPoolInitialise(int32_t count)
{
    GameNetworks::InitialiseBehaviourPool(count);
}

void ProgramEngine::BehaviourPoolShutdown()
{
    GameNetworks::ShutdownBehaviourPool();
}

void ProgramEngine::InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey)
{
    InitialiseGameStoreManager(bundleIdentifier, storeKey);
}
