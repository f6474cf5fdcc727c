#include "MarketingGame.h"

namespace {
MarketingGame g_game;
}

void MarketingGameHooks::Install(const MarketingGame& game)
{
    g_game = game;
}

const MarketingGame& MarketingGameHooks::Get()
{
    return g_game;
}

void MarketingGameHooks::Trace(const char* line)
{
    if (g_game.trace)
        g_game.trace(line);
}
