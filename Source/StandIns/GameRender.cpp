#include "GameRender.h"

#include "RenderCatalogues.h"

#include "StandInRecord.h"

namespace {
void (*g_sceneRender)() = nullptr;
}

void GameRender::InitialiseAssets()
{
    standins::Record("GameRender::InitialiseAssets");
    // The render manager's asset catalogues, empty until something asks.
    if (!RendererCatalogue::GetInstance())
        new RendererCatalogue;
    if (!RenderAssetCatalogue::GetInstance())
        new RenderAssetCatalogue;
}

void GameRender::Initialise()
{
    standins::Record("GameRender::Initialise");
}

void GameRender::Deinitialise()
{
    standins::Record("GameRender::Deinitialise");
    RenderAssetCatalogue::Destroy();
    RendererCatalogue::Destroy();
}

void GameRender::UnloadUnusedAssets()
{
    standins::Record("GameRender::UnloadUnusedAssets");
    // Databases first: renderers they freed can go in the second pass.
    RenderAssetCatalogue::PurgeUnused();
    RendererCatalogue::PurgeUnused();
}

void GameRender::Update([[maybe_unused]] float dt)
{
    standins::RecordF("GameRender::Update", "%g", static_cast<double>(dt));
}

void GameRender::Render()
{
    standins::Record("GameRender::Render");
    if (g_sceneRender)
        g_sceneRender();
}

void GameRender::RequestCapture([[maybe_unused]] int32_t a, [[maybe_unused]] int32_t b, [[maybe_unused]] int32_t c)
{
    standins::RecordF("GameRender::RequestCapture", "%d,%d,%d", a, b, c);
}

void GameRender::SetSceneRender(void (*render)())
{
    g_sceneRender = render;
}
