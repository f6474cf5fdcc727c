#include "GameRecordHooks.h"

namespace {
GameRecordHooks g_hooks;
} // namespace

void GameRecordHooks::Install(const GameRecordHooks& hooks)
{
    g_hooks = hooks;
}

const GameRecordHooks& GameRecordHooks::Get()
{
    return g_hooks;
}
