/*
 * Copies the game's listener table and appends a logging row that runs after the game's own.
 */
#include "BroadcastWatch.h"

#include "GameEvents.h"
#include "GameListeners.h"
#include "StandInRecord.h"

#include <span>
#include <vector>

namespace broadcastwatch {

namespace {

std::vector<GameEvents::Listener> g_watched;

void LogBroadcast(int32_t id, GameEventValue* const*, int32_t count)
{
    standins::RecordF("Broadcast", "%d,%d", id, count);
}

} // namespace

void Install()
{
    const std::span<const GameEvents::Listener> table = GameListeners::Table();
    // assign drops any earlier logging row, so a second Install still logs each broadcast once.
    g_watched.assign(table.begin(), table.end());
    g_watched.push_back({LogBroadcast, nullptr, false});
    GameEvents::SetListeners(g_watched);
}

} // namespace broadcastwatch
