#include "GameEngine.h"

#include "SomatraPoolStandIn.h"
#include "TavFlashManagerStandIn.h"
#include "TavIAPStandIn.h"
#include "TavKinetraStandIn.h"
#include "TavScaleformStandIn.h"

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
    TavKinetraStandIn::Initialise,
    TavKinetraStandIn::Shutdown,
    TavKinetraStandIn::CreatePhysicsScene,
    TavKinetraStandIn::LoadNetworkDefinitions,
    TavKinetraStandIn::UnloadNetworkDefinitions,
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
