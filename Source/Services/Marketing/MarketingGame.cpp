/*
 * Keeps one global pointer to the installed game, never null because installing null puts the
 * do-nothing game back.
 */
#include "MarketingGame.h"

#include "MarketingGameAbsent.h"

namespace {
MarketingGameAbsent g_absent;
MarketingGame* g_game = &g_absent;
} // namespace

void MarketingGameHooks::Install(MarketingGame* game)
{
    g_game = game ? game : &g_absent;
}

MarketingGame& MarketingGameHooks::Get()
{
    return *g_game;
}

void MarketingGameHooks::Trace(const char* line)
{
    g_game->trace(line);
}
