#include "GameEngine.h"

#include "GameNetworks.h"

#include "SomatraPoolStandIn.h"
#include "TavFlashManagerStandIn.h"
#include "TavIAPStandIn.h"
#include "TavScaleformStandIn.h"

#include "TavKinetra.h"
#include "TavScreen.h"
#include "TavSoundEvent.h"

namespace GameEngine {

namespace {

const GameEngineCalls kProgram = {
    TavScreen::BeginRender,
    TavScreen::EndRender,
    TavSoundEvent::Initialise,
    TavSoundEvent::SetMediaPath,
    TavSoundEvent::Shutdown,
    TavScaleformStandIn::Initialise,
    TavScaleformStandIn::InitialiseGlyphCache,
    TavScaleformStandIn::Shutdown,
    TavFlashManagerStandIn::LoadMovie,
    TavFlashManagerStandIn::UnloadMovie,
    TavFlashManagerStandIn::RegisterCallback,
    TavFlashManagerStandIn::InvokeMovieMethod,
    TavKinetra::Initialise,
    TavKinetra::Shutdown,
    GameNetworks::CreatePhysicsScene,
    GameNetworks::LoadNetworkDefinitions,
    GameNetworks::UnloadNetworkDefinitions,
    SomatraPoolStandIn::Initialise,
    SomatraPoolStandIn::Shutdown,
    TavIAPStandIn::InitialiseStoreManager,
};

const GameEngineCalls* g_calls = &kProgram;

} // namespace

const GameEngineCalls& Get()
{
    return *g_calls;
}

const GameEngineCalls& ProgramCalls()
{
    return kProgram;
}

void Install(const GameEngineCalls* calls)
{
    g_calls = calls ? calls : &kProgram;
}

} // namespace GameEngine
