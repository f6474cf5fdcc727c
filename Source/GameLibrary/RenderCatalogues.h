#pragma once

// The render manager's catalogues: material renderers named by their
// renderer file, and 3D databases named by their file path; and the particle
// renderer's effects, named by their template. The render manager makes the
// first two at its asset start-up and purges them (databases first, so that
// renderers they freed can go in the second pass); the particle renderer
// makes the third, which nothing looks effects up in.

#include "UtilAssetCatalogue.h"

#include <cstdint>

class Tav3dDatabase;
struct Tav3dMaterialRenderer;
class TavParticleEffect;

// Told of what a render catalogue destroys because nothing used it, before it
// goes: whoever still lists it forgets it (the object specs).
class RenderCatalogueListener {
public:
    virtual ~RenderCatalogueListener() = default;
    virtual void RendererDropped(Tav3dMaterialRenderer* renderer) = 0;
    virtual void DatabaseDropped(Tav3dDatabase* database) = 0;
};

class RendererCatalogue : public UtilAssetCatalogue<RendererCatalogue> {
public:
    // `listener` (not owned; it outlives the catalogue) may be null.
    explicit RendererCatalogue(RenderCatalogueListener* listener = nullptr) : m_listener(listener) {}
    ~RendererCatalogue() override = default;

    static Tav3dMaterialRenderer* Get(const char* name) { return static_cast<Tav3dMaterialRenderer*>(GetAsset(name)); }

    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;
    // Releases a renderer whose instance count is 0.
    int32_t ReleaseIfUnused(void* asset) override;

private:
    RenderCatalogueListener* m_listener;
};

class RenderAssetCatalogue : public UtilAssetCatalogue<RenderAssetCatalogue> {
public:
    struct Settings {
        int32_t loadFlags; // Tav3dDatabase::Create flags
        // Told of a database the catalogue destroys (not owned; it outlives
        // the catalogue; may be null).
        RenderCatalogueListener* listener;
    };
    RenderAssetCatalogue() : m_settings{0, nullptr} {}
    explicit RenderAssetCatalogue(const Settings& settings) : m_settings(settings) {}
    ~RenderAssetCatalogue() override = default;

    static Tav3dDatabase* Get(const char* path) { return static_cast<Tav3dDatabase*>(GetAsset(path)); }

    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;
    // Releases a database with no live instance.
    int32_t ReleaseIfUnused(void* asset) override;

private:
    Settings m_settings;
};

class ParticleEffectCatalogue : public UtilAssetCatalogue<ParticleEffectCatalogue> {
public:
    ParticleEffectCatalogue() = default;
    ~ParticleEffectCatalogue() override = default;

    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;
};
