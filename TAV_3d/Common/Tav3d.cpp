#include "Tav3d.h"

#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dLineResources.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dPrimitives.h"
#include "Tav3dShaderManagerBackend.h"
#include "Tav3dShaderParameters.h"
#include "Tav3dShadow.h"
#include "Tav3dVertices.h"

#include <memory>

namespace {

std::unique_ptr<Tav3dShaderManagerBackend> s_ownBackend;
Tav3dShaderBackend* s_backend = nullptr;
bool s_compactVertices = false;

int32_t Start(Tav3dShaderBackend* backend, bool techniquesLater)
{
    if (s_backend)
        Tav3d::Shutdown();
    if (!backend)
        return 0;
    s_backend = backend;
    Tav3dVertices::Initialise(s_compactVertices);
    Tav3dLighting::Initialise();
    Tav3dInstance::Initialise();
    Tav3dShaderParameters::Initialise(backend, techniquesLater);
    Tav3dLineResources::Initialise(backend, techniquesLater);
    Tav3dPrimitives::Initialise(backend, techniquesLater);
    Tav3dMaterialsRenderManager::Initialise(backend);
    Tav3dShadow::Initialise();
    Tav3dLightShaftResources::Initialise(backend, techniquesLater);
    Tav3dUVTransforms::Reset(backend);
    return 1;
}

} // namespace

void Tav3d::SetCompactVertices(bool on)
{
    s_compactVertices = on;
}

int32_t Tav3d::Initialise()
{
    Shutdown();
    s_ownBackend = std::make_unique<Tav3dShaderManagerBackend>();
    return Start(s_ownBackend.get(), true);
}

int32_t Tav3d::Initialise(Tav3dShaderBackend* backend)
{
    return Start(backend, false);
}

void Tav3d::CreateLaterTechniques(const std::atomic<bool>* stop)
{
    void (*const modules[])() = {Tav3dShaderParameters::CreateTechniques, Tav3dLineResources::CreateTechnique,
                                 Tav3dPrimitives::CreateTechniques, Tav3dLightShaftResources::CreateTechniques};
    for (void (*const create)() : modules) {
        if (stop && stop->load(std::memory_order_acquire))
            return;
        create();
    }
}

void Tav3d::Shutdown()
{
    if (s_backend) {
        Tav3dLightShaftResources::Shutdown();
        Tav3dShadow::Shutdown();
        Tav3dMaterialsRenderManager::Shutdown();
        Tav3dPrimitives::Shutdown();
        Tav3dLineResources::Shutdown();
        Tav3dShaderParameters::Shutdown();
        Tav3dInstance::Deinitialise();
        Tav3dLighting::Deinitialise();
        Tav3dVertices::Shutdown();
        s_backend = nullptr;
    }
    // Unloads whatever the renderers left loaded and empties the block.
    s_ownBackend.reset();
}

Tav3dShaderBackend* Tav3d::GetShaderBackend() { return s_backend; }

Tav3dShaderManagerBackend* Tav3d::GetShaderManagerBackend() { return s_ownBackend.get(); }
