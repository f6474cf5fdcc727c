/*
 * Makes, purges and destroys the two render catalogues, and lets an installed callback do the
 * drawing. SetCatalogueHooks has to come before InitialiseAssets, because the hooks are handed
 * over only when a catalogue is made. GetAsset and SetAssetPersistent then work through the asset
 * catalogue.
 */
#include "GameRender.h"

#include "RenderCatalogues.h"

#include "StandInRecord.h"

namespace {
void (*g_sceneRender)() = nullptr;
void (*g_dirty)(Tav3dDatabase*) = nullptr;
void (*g_forget)(Tav3dMaterialRenderer*) = nullptr;
} // namespace

// Only stores the pointers; catalogues that already exist are not told of new hooks.
void GameRender::SetCatalogueHooks(void (*dirty)(Tav3dDatabase*), void (*forget)(Tav3dMaterialRenderer*))
{
    g_dirty = dirty;
    g_forget = forget;
}

void GameRender::InitialiseAssets()
{
    standins::Record("GameRender::InitialiseAssets");
    // The render manager's asset catalogues, empty until something asks.
    if (!RendererCatalogue::GetInstance())
        new RendererCatalogue(g_forget);
    // The instance check lets a repeated call keep the existing catalogue. The pointer is not kept
    // here, as later calls go through the class's static functions.
    if (!RenderAssetCatalogue::GetInstance())
        new RenderAssetCatalogue(RenderAssetCatalogue::Settings{0, g_dirty});
}

void GameRender::Initialise()
{
    standins::Record("GameRender::Initialise");
}

void GameRender::Deinitialise()
{
    standins::Record("GameRender::Deinitialise");
    // Databases go before renderers, the same order as in UnloadUnusedAssets.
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
    // Without a callback the call is only recorded.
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

Tav3dDatabase* GameRender::GetAsset(const char* path, bool persistent)
{
    standins::RecordF("GameRender::GetAsset", "%s,%d", path ? path : "", persistent ? 1 : 0);
    Tav3dDatabase* database = RenderAssetCatalogue::Get(path);
    // A failed load is not marked. Passing false does not lift an earlier mark; SetAssetPersistent
    // does that.
    if (database && persistent)
        RenderAssetCatalogue::SetKeep(path, true);
    return database;
}

void GameRender::SetAssetPersistent(const char* path, bool persistent)
{
    RenderAssetCatalogue::SetKeep(path, persistent);
}
