/*
 * Keeps a table of enter, update and exit functions indexed by state number, and moves between
 * states in two steps. RequestState just stores a number; SwitchIfRequested acts on it later, so
 * the functions of a running state are not cut short by a request they make themselves. The two
 * Deinitialise Game settings are independent values that the switch does not look at.
 */
#include "GameStates.h"

#include "TavAssert.h"

#include <atomic>

namespace GameStates {

namespace {

struct StateEntry {
    StateFunction enter = nullptr;
    StateFunction update = nullptr;
    StateFunction exit = nullptr;
};

StateEntry g_states[kStateCount];
int32_t g_current = kNone;
int32_t g_requested = kNone;
int32_t g_previous = kNone;
std::atomic<int32_t> g_deinitialiseNext{kNone};
std::atomic<bool> g_servicesStop{false};

} // namespace

void SetStateFunctions(int32_t state, StateFunction enter, StateFunction update, StateFunction exit)
{
    if (state < 0 || state >= kStateCount)
        TAV_FATAL("game state %d does not exist", state);
    g_states[state] = StateEntry{enter, update, exit};
}

void RequestState(int32_t state)
{
    if (state < 0 || state >= kStateCount)
        TAV_FATAL("game state %d does not exist", state);
    // A later request before the switch replaces this one; nothing is queued.
    g_requested = state;
}

void SwitchIfRequested()
{
    // Requesting the current state therefore neither leaves nor re-enters it.
    if (g_requested == g_current)
        return;
    const StateEntry& leaving = g_states[g_current];
    if (!leaving.exit)
        TAV_FATAL("game state %d has no exit function", g_current);
    // Runs while g_current still names the state being left. State 0 needs an exit function too,
    // since the first switch leaves it.
    leaving.exit();
    g_previous = g_current;
    // Set before enter runs, so enter sees itself as current. A request made inside enter waits
    // for the next call.
    g_current = g_requested;
    if (g_states[g_current].enter)
        g_states[g_current].enter();
}

void UpdateCurrent()
{
    const StateEntry& state = g_states[g_current];
    if (!state.update)
        TAV_FATAL("game state %d has no update function", g_current);
    state.update();
}

int32_t GetCurrentState()
{
    return g_current;
}

int32_t GetRequestedState()
{
    return g_requested;
}

int32_t GetPreviousState()
{
    return g_previous;
}

void SetDeinitialiseNextState(int32_t state)
{
    g_deinitialiseNext = state;
}

int32_t GetDeinitialiseNextState()
{
    return g_deinitialiseNext;
}

void SetServicesStopFlag(bool on)
{
    g_servicesStop = on;
}

bool GetServicesStopFlag()
{
    return g_servicesStop;
}

void Reset()
{
    for (StateEntry& entry : g_states)
        entry = StateEntry{};
    g_current = g_requested = g_previous = kNone;
    g_deinitialiseNext = kNone;
    g_servicesStop = false;
}

} // namespace GameStates
