#include "SuitRenderCalls.h"

namespace {

SuitRenderCalls g_calls;

} // namespace

void SuitRender::Install(const SuitRenderCalls& calls)
{
    g_calls = calls;
}

void SuitRender::SetSuit(const char* asset)
{
    if (g_calls.setSuit)
        g_calls.setSuit(g_calls.context, asset);
}

void SuitRender::PreloadSuits()
{
    if (g_calls.preloadSuits)
        g_calls.preloadSuits();
}
