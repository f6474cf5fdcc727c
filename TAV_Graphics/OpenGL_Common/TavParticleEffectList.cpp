#include "TavDebug.h"
#include "TavMemory.h"
#include "TavParticleEffect.h"
#include "TavParticleAtmosphere.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleRender.h"
#include "TavTexture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct CachedTexture {
    std::string path;
    TavTexture* texture = nullptr;
    int32_t references = 0;
};

std::vector<TavParticleEffect*>& Effects()
{
    static std::vector<TavParticleEffect*> list;
    return list;
}

std::vector<CachedTexture>& Textures()
{
    static std::vector<CachedTexture> cache;
    return cache;
}

TavMemoryId& EffectId()
{
    static TavMemoryId id("ParticleEffect");
    return id;
}

} // namespace

void TavParticleEffect::Initialise(TavShaderParameterBlock* block, int32_t budget, bool techniquesLater)
{
    TavParticleRender::Initialise(block, budget, techniquesLater);
}

void TavParticleEffect::Shutdown()
{
    while (!Effects().empty())
        Destroy(Effects().back());
    // Instances made straight from a definition go too.
    TavParticleEffectInstance::DestroyAll();
    for (CachedTexture& entry : Textures())
        TavTexture::Destroy(entry.texture);
    Textures().clear();
    TavParticleRender::Shutdown();
}

TavParticleEffect* TavParticleEffect::Create(const char* path)
{
    auto* effect = new TavParticleEffect;
    if (!effect->def.Load(path)) {
        delete effect;
        return nullptr;
    }
    for (TavParticleKindDef& kind : effect->def.kinds)
        if (!kind.textureFilePath.empty())
            kind.texture = ReferenceTexture(kind.textureFilePath.c_str());
    Effects().push_back(effect);
    return effect;
}

void TavParticleEffect::Destroy(TavParticleEffect* effect)
{
    if (!effect)
        return;
    for (int32_t n = TavParticleEffectInstance::GetInstanceCount() - 1; n >= 0; --n) {
        TavParticleEffectInstance* instance = TavParticleEffectInstance::GetInstance(n);
        if (instance && instance->def == &effect->def)
            TavParticleEffectInstance::Destroy(instance);
    }
    for (TavParticleKindDef& kind : effect->def.kinds)
        if (!kind.textureFilePath.empty())
            ReleaseTexture(kind.textureFilePath.c_str());
    auto& list = Effects();
    list.erase(std::remove(list.begin(), list.end(), effect), list.end());
    delete effect;
}

TavParticleEffectInstance* TavParticleEffect::CreateInstance(TavParticleEffect* effect, uint8_t keep)
{
    return effect ? TavParticleEffectInstance::Create(effect->def, keep) : nullptr;
}

int32_t TavParticleEffect::GetEffectCount()
{
    return static_cast<int32_t>(Effects().size());
}

TavTexture* TavParticleEffect::ReferenceTexture(const char* path)
{
    const std::string key = path ? path : "";
    for (CachedTexture& entry : Textures()) {
        if (entry.path == key) {
            ++entry.references;
            return entry.texture;
        }
    }
    CachedTexture entry;
    entry.path = key;
    entry.texture = TavTexture::CreateFromFile(&EffectId(), key.c_str(), 0, 80, nullptr, 0, 0);
    entry.references = 1;
    Textures().push_back(entry);
    return Textures().back().texture;
}

int32_t TavParticleEffect::ReleaseTexture(const char* path)
{
    const std::string key = path ? path : "";
    auto& cache = Textures();
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].path != key)
            continue;
        if (--cache[i].references <= 0) {
            TavTexture::Destroy(cache[i].texture);
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return 1;
    }
    TavDebug::Printf("particle texture \"%s\" released but not cached", key.c_str());
    return 0;
}

int32_t TavParticleEffect::GetTextureReferences(const char* path)
{
    const std::string key = path ? path : "";
    for (const CachedTexture& entry : Textures())
        if (entry.path == key)
            return entry.references;
    return 0;
}

void TavParticleEffect::UpdateAll(float dt)
{
    TavParticleEffectInstance::UpdateAll(dt);
    TavParticleAtmosphere::UpdateAll(dt);
}

void TavParticleEffect::RenderAll(const float view[16], const float projection[16], float fieldOfView)
{
    TavParticleRender::RenderAll(view, projection, fieldOfView);
}
