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

class RendererCatalogue : public UtilAssetCatalogue<RendererCatalogue> {
public:
    // Called with a renderer the catalogue destroyed because nothing used it,
    // before it goes: whoever still lists it forgets it (the object
    // object specs).
    using ForgetHook = void (*)(Tav3dMaterialRenderer* renderer);
    explicit RendererCatalogue(ForgetHook forget = nullptr) : m_forget(forget) {}
    ~RendererCatalogue() override = default;

    static Tav3dMaterialRenderer* Get(const char* name) { return static_cast<Tav3dMaterialRenderer*>(GetAsset(name)); }

    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;
    // Releases a renderer whose instance count is 0.
    int32_t ReleaseIfUnused(void* asset) override;

private:
    ForgetHook m_forget;
};

class RenderAssetCatalogue : public UtilAssetCatalogue<RenderAssetCatalogue> {
public:
    // Called with a database the catalogue destroyed, before it goes: whoever
    // used it refreshes (the object specs).
    using DirtyHook = void (*)(Tav3dDatabase* database);
    struct Settings {
        int32_t loadFlags; // Tav3dDatabase::Create flags
        DirtyHook dirty;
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
