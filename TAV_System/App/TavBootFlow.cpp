/*
 * Runs a table-driven state machine whose data sits in one record, g_boot: three function tables,
 * the current and requested states, and the replaceable graphics entry points. A request only
 * stores a number; the next AppFrame performs the exit and enter, then runs the new state's update
 * in that same frame. AppInit has to run before the first frame, because an empty table slot is
 * fatal. The last state hands over by applying a new configuration, callbacks included, not by
 * requesting another state.
 */
#include "TavBootFlow.h"

#include "BootFlowStateAnalysing.h"
#include "BootFlowStateInitialising.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavInput.h"
#include "TavSystem.h"
#include "TavTimer.h"

namespace {

void Nothing() {}

int32_t ConfiguredMultisampleLevel()
{
    return TavGetAppConfig().graphics.multisampleLevel;
}

// What exists of the graphics device's rebuild: its resources released, the
// screen's targets rebuilt for the block, its resources created again, and
// the cached render target forgotten so the next bind is made. The shader
// manager, the default resources and the screen's render pass join here as
// the graphics device grows them.
void RebuildGraphics(TavBackBufferDesc* block)
{
    TavGraphics::ReleaseResources();
    TavGraphicsDevice::SetBackBuffer(*block);
    TavGraphics::CreateResources();
    TavGraphicsDevice::ForgetRenderTargets();
}

TavBootFlowGraphics DefaultGraphics()
{
    TavBootFlowGraphics graphics;
    graphics.update = TavGraphics::Update;
    graphics.screenMultisampleCount = ConfiguredMultisampleLevel;
    graphics.rebuild = RebuildGraphics;
    graphics.makeContextCurrent = [] { TavGraphicsDevice::MakeContextCurrent(); };
    return graphics;
}

struct BootFlowState {
    TavBootFlow::StateFunction enter[TavBootFlow::kStateCount] = {};
    TavBootFlow::StateFunction update[TavBootFlow::kStateCount] = {};
    TavBootFlow::StateFunction exit[TavBootFlow::kStateCount] = {};
    // Equal to next at the start, so ChangeState does nothing until a state is requested.
    int32_t current = TavBootFlow::kStateNone;
    int32_t next = TavBootFlow::kStateNone;
    TavBootFlowGraphics graphics = DefaultGraphics();
};

BootFlowState g_boot;

void CheckState(int32_t state)
{
    // Accepts 0 to 3. ChangeState and UpdateState index the tables without a check of their own,
    // so a bad number has to stop here.
    if (state < 0 || state >= TavBootFlow::kStateCount)
        TAV_FATAL("boot state %d does not exist", state);
}

} // namespace

void TavBootFlow::InitialiseStates()
{
    // State 0 needs real functions too: the first change, 0 to 1, calls its exit, and a null there
    // is fatal.
    g_boot.enter[kStateNone] = Nothing;
    g_boot.update[kStateNone] = Nothing;
    g_boot.exit[kStateNone] = Nothing;
    g_boot.enter[kStateInitialising] = BootFlowStateInitialising::Enter;
    g_boot.update[kStateInitialising] = BootFlowStateInitialising::Update;
    g_boot.exit[kStateInitialising] = BootFlowStateInitialising::Exit;
    g_boot.enter[kStateAnalysing] = BootFlowStateAnalysing::Enter;
    g_boot.update[kStateAnalysing] = BootFlowStateAnalysing::Update;
    g_boot.exit[kStateAnalysing] = Nothing;
    g_boot.enter[kStateStartUp] = Nothing;
    g_boot.update[kStateStartUp] = StartUpUpdate;
    g_boot.exit[kStateStartUp] = Nothing;
}

int32_t TavBootFlow::AppInit()
{
    InitialiseStates();
    SetNextState(kStateInitialising);
    return 1;
}

void TavBootFlow::AppFrame()
{
    ChangeState();
    UpdateState();
}

void TavBootFlow::AppShutdown() {}

void TavBootFlow::SetNextState(int32_t state)
{
    CheckState(state);
    // A later request replaces a pending one, and requesting the current state cancels it.
    g_boot.next = state;
}

void TavBootFlow::ChangeState()
{
    if (g_boot.next == g_boot.current)
        return;
    StateFunction exit = g_boot.exit[g_boot.current];
    StateFunction enter = g_boot.enter[g_boot.next];
    if (!exit)
        TAV_FATAL("boot state %d has no exit function", g_boot.current);
    if (!enter)
        TAV_FATAL("boot state %d has no enter function", g_boot.next);
    exit();
    // Set between the two calls, so exit still sees the old state and enter the new one. A request
    // made inside enter stays in next and is carried out by the following frame.
    g_boot.current = g_boot.next;
    enter();
}

void TavBootFlow::UpdateState()
{
    StateFunction update = g_boot.update[g_boot.current];
    if (!update)
        TAV_FATAL("boot state %d has no update function", g_boot.current);
    update();
}

void TavBootFlow::UpdateServices()
{
    TavSystem::Update();
    TavInput::Update();
    if (g_boot.graphics.update)
        g_boot.graphics.update(TavTimer::GetFrameTime());
}

void TavBootFlow::StartUpUpdate()
{
    UpdateServices();
    // The copy still holds the callbacks in force, so the old shutdown runs before the hook can
    // overwrite its pointer. A callback the hook leaves alone keeps its old value.
    TavAppStartUp config = TavGetAppConfig();
    if (config.shutdownCallback)
        config.shutdownCallback();
    FillApplicationDescription(&config);
    // Nothing here leaves state 3; it runs once only if the applied record carries a frame
    // callback other than AppFrame.
    TavApplyStartUpConfig(&config);
    // The game's start runs inside this frame; its result does not end the
    // process here.
    if (config.initCallback)
        config.initCallback();
}

int32_t TavBootFlow::GetCurrentState()
{
    return g_boot.current;
}

int32_t TavBootFlow::GetNextState()
{
    return g_boot.next;
}

void TavBootFlow::InstallCallbacks(TavAppStartUp* record)
{
    record->initCallback = AppInit;
    record->shutdownCallback = AppShutdown;
    record->frameCallback = AppFrame;
}

void TavBootFlow::SetGraphics(const TavBootFlowGraphics& graphics)
{
    g_boot.graphics = graphics;
}

const TavBootFlowGraphics& TavBootFlow::GetGraphics()
{
    return g_boot.graphics;
}

void TavBootFlow::Reset()
{
    // Called directly, whatever the current state, as clearing the record below runs no exit
    // function.
    BootFlowStateInitialising::Exit();
    g_boot = BootFlowState{};
}
