/*
 * Forwards each suit call to one process-wide renderer pointer; while that is null, calls are
 * dropped, not queued.
 */
#include "SuitRenderCalls.h"

namespace {

SuitRender::Target* g_suitTarget = nullptr;

} // namespace

void SuitRender::SetTarget(Target* target)
{
    g_suitTarget = target;
}

void SuitRender::SetSuit(const char* asset)
{
    if (g_suitTarget)
        g_suitTarget->SetSuit(asset);
}

void SuitRender::PreloadSuits()
{
    if (g_suitTarget)
        g_suitTarget->PreloadSuits();
}
