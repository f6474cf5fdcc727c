/*
 * Connects the asset catalogues to the engine calls that create and destroy renderers, render
 * databases and particle effects. Assets travel as void pointers and are cast back without a
 * check, so each must return to the kind of catalogue that loaded it. UnloadAsset destroys at
 * once, while ReleaseIfUnused first looks at the instance count and tells the listener.
 */
#include "RenderCatalogues.h"

#include "Tav3dDatabase.h"
#include "Tav3dMaterialRenderer.h"
#include "Tav3dMaterialsRenderManager.h"
#include "TavParticleEffect.h"

namespace {

// Built on the first call and kept afterwards, so each database is created with the same id
// pointer.
TavMemoryId* DatabaseMemoryId()
{
    static TavMemoryId s_id("RenderAssetCatalogue");
    return &s_id;
}

} // namespace

void* RendererCatalogue::LoadAsset(const char* name)
{
    return Tav3dMaterialsRenderManager::CreateRendererFromFile(name);
}

void RendererCatalogue::UnloadAsset(void* asset)
{
    Tav3dMaterialsRenderManager::DestroyRenderer(static_cast<Tav3dMaterialRenderer*>(asset));
}

int32_t RendererCatalogue::ReleaseIfUnused(void* asset)
{
    auto* renderer = static_cast<Tav3dMaterialRenderer*>(asset);
    if (renderer->instanceCount != 0)
        return 0;
    // The listener is told before the renderer is destroyed, while the pointer is still valid.
    if (m_listener)
        m_listener->RendererDropped(renderer);
    Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
    return 1;
}

void* RenderAssetCatalogue::LoadAsset(const char* name)
{
    return Tav3dDatabase::Create(DatabaseMemoryId(), name, m_settings.loadFlags);
}

void RenderAssetCatalogue::UnloadAsset(void* asset)
{
    Tav3dDatabase::Destroy(static_cast<Tav3dDatabase*>(asset));
}

int32_t RenderAssetCatalogue::ReleaseIfUnused(void* asset)
{
    auto* database = static_cast<Tav3dDatabase*>(asset);
    // After an answer of 0 the database lives on; after 1 the caller's pointer is dead.
    if (database->liveInstances != 0)
        return 0;
    if (m_settings.listener)
        m_settings.listener->DatabaseDropped(database);
    Tav3dDatabase::Destroy(database);
    return 1;
}

void* ParticleEffectCatalogue::LoadAsset(const char* name)
{
    return TavParticleEffect::Create(name);
}

void ParticleEffectCatalogue::UnloadAsset(void* asset)
{
    TavParticleEffect::Destroy(static_cast<TavParticleEffect*>(asset));
}
