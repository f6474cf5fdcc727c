// Drawing a mesh material with its renderer instance: method choice,
// textures, settings, attributes, UV transforms and passes. Allocates
// nothing.

#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dShaderBackend.h"
#include "TavGraphicsDevice.h"
#include "TavRenderStates.h"
#include "TavTexture.h"
#include "internal/Tav3dRendererState.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct DrawParameters {
    Tav3dShaderBackend* backend = nullptr;
    TavShaderParameter* materialConstants = nullptr;
    TavShaderParameter* uvTransforms[4] = {};
    // Set while a transform parameter holds the identity a draw left there.
    uint8_t uvAtIdentity[4] = {};
};

DrawParameters s_parameters;

// The 3D block's parameters the draw writes, looked up once per start.
DrawParameters& Parameters(Tav3dShaderBackend* backend)
{
    if (s_parameters.backend != backend) {
        s_parameters = DrawParameters();
        s_parameters.backend = backend;
        s_parameters.materialConstants = backend->FindParameter(nullptr, "g_materialConstants");
        for (int32_t i = 0; i < 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "g_matUVTransform%d", i);
            s_parameters.uvTransforms[i] = backend->FindParameter(nullptr, name);
        }
    }
    return s_parameters;
}

const Tav3dMeshMaterialLayer* MaterialLayer(const Tav3dMeshMaterial& material, int32_t index)
{
    if (!material.layers || index < 0 || index >= material.layerCount)
        return nullptr;
    return &material.layers[index];
}

TavTexture* LayerTexture(const Tav3dMeshMaterialLayer* layer, const Tav3dMaterialDrawSources& sources)
{
    if (!layer || layer->textureIndex < 0 || layer->textureIndex >= sources.textureCount || !sources.textures)
        return nullptr;
    return sources.textures[layer->textureIndex];
}

// Filters and addresses a material layer's flag bits ask for.
void StateFromLayerFlags(const Tav3dMeshMaterialLayer* layer, Tav3dSamplerState& state, bool filters, bool addresses)
{
    const uint8_t bits = layer ? layer->flags : 0;
    if (filters) {
        state.minFilter = state.magFilter = (bits & Tav3dMeshMaterialLayer::kLinearFilter) ? 2 : 1;
        state.mipFilter = (bits & Tav3dMeshMaterialLayer::kMipmaps) ? 2 : 0;
    }
    if (addresses) {
        state.addressU = (bits & Tav3dMeshMaterialLayer::kMirrorU)   ? GL_MIRRORED_REPEAT
                         : (bits & Tav3dMeshMaterialLayer::kRepeatU) ? GL_REPEAT
                                                                     : GL_CLAMP_TO_EDGE;
        state.addressV = (bits & Tav3dMeshMaterialLayer::kMirrorV)   ? GL_MIRRORED_REPEAT
                         : (bits & Tav3dMeshMaterialLayer::kRepeatV) ? GL_REPEAT
                                                                     : GL_CLAMP_TO_EDGE;
    }
}

float TextureAnisotropy(const TavTexture* texture) { return texture ? texture->maxAnisotropy : 1.0f; }

class MaterialDraw {
public:
    MaterialDraw(Tav3dShaderBackend& backend, const Tav3dMaterialRendererInstance& instance,
                 const Tav3dMaterialDrawSources& sources, const Tav3dMeshMaterial& material)
        : m_backend(backend), m_instance(instance), m_renderer(*instance.renderer), m_sources(sources),
          m_material(material)
    {
    }

    void Samplers(const std::vector<Tav3dSamplerSetting>& settings)
    {
        for (const Tav3dSamplerSetting& s : settings)
            Sampler(s);
    }
    void ParameterSettings(const std::vector<Tav3dParameterSetting>& settings)
    {
        for (const Tav3dParameterSetting& s : settings)
            Parameter(s);
    }
    void Layers();
    void EnvironmentMap();
    void Attributes();
    void UVTransforms();

private:
    void Sampler(const Tav3dSamplerSetting& s);
    void Parameter(const Tav3dParameterSetting& s);
    void AttributeValue(const Tav3dExposedAttribute& a, uint8_t onlyWhenChanged);

    Tav3dShaderBackend& m_backend;
    const Tav3dMaterialRendererInstance& m_instance;
    const Tav3dMaterialRenderer& m_renderer;
    const Tav3dMaterialDrawSources& m_sources;
    const Tav3dMeshMaterial& m_material;
};

void MaterialDraw::Layers()
{
    for (size_t i = 0; i < m_renderer.layers.size() && i < m_instance.usedLayers.size(); ++i) {
        if (!m_instance.usedLayers[i])
            continue;
        const Tav3dRendererLayer& layer = m_renderer.layers[i];
        if (!layer.sampler)
            continue;
        const Tav3dMeshMaterialLayer* ml = MaterialLayer(m_material, layer.index);
        TavTexture* texture = LayerTexture(ml, m_sources);
        Tav3dSamplerState state;
        StateFromLayerFlags(ml, state, !layer.filtersGiven, !layer.addressesGiven);
        if (layer.filtersGiven) {
            state.magFilter = layer.magFilter;
            state.minFilter = layer.minFilter;
            state.mipFilter = layer.mipFilter;
        }
        if (layer.addressesGiven) {
            state.addressU = layer.addressU;
            state.addressV = layer.addressV;
        }
        state.anisotropy = layer.anisotropyGiven ? layer.maxAnisotropy : TextureAnisotropy(texture);
        m_backend.SetSampler(layer.sampler, kTav3dSamplerTexture, texture, state);
    }
}

void MaterialDraw::EnvironmentMap()
{
    if (!m_renderer.environmentMap || !m_renderer.environmentSampler)
        return;
    Tav3dSamplerState state;
    state.addressR = GL_CLAMP_TO_EDGE;
    m_backend.SetSampler(m_renderer.environmentSampler, kTav3dSamplerCubeTexture, m_sources.environmentCube, state);
}

void MaterialDraw::Sampler(const Tav3dSamplerSetting& s)
{
    if (!s.sampler)
        return;
    Tav3dSamplerState state;
    state.magFilter = s.magFilter;
    state.minFilter = s.minFilter;
    state.mipFilter = s.mipFilter;
    state.addressU = s.addressU;
    state.addressV = s.addressV;
    switch (s.sourceType) {
    case Tav3dSamplerSetting::kLayer: {
        const Tav3dRendererLayer* layer =
            s.layerIndex >= 0 && static_cast<size_t>(s.layerIndex) < m_renderer.layers.size()
                ? &m_renderer.layers[static_cast<size_t>(s.layerIndex)]
                : nullptr;
        const Tav3dMeshMaterialLayer* ml = layer ? MaterialLayer(m_material, layer->index) : nullptr;
        TavTexture* texture = LayerTexture(ml, m_sources);
        StateFromLayerFlags(ml, state, !s.filtersGiven, !s.addressesGiven);
        state.anisotropy = s.anisotropyGiven ? s.maxAnisotropy : TextureAnisotropy(texture);
        m_backend.SetSampler(s.sampler, kTav3dSamplerTexture, texture, state);
        break;
    }
    case Tav3dSamplerSetting::kEffect:
        if (s.effect == 1) {
            state.anisotropy = s.anisotropyGiven ? s.maxAnisotropy : 1.0f;
            m_backend.SetSampler(s.sampler, kTav3dSamplerCubeTexture, m_sources.environmentCube, state);
        }
        break;
    case Tav3dSamplerSetting::kUtility: {
        TavTexture* texture = s.utility == Tav3dSamplerSetting::kBlack   ? TavGraphicsDevice::GetBlackTexture()
                              : s.utility == Tav3dSamplerSetting::kWhite ? TavGraphicsDevice::GetWhiteTexture()
                              : s.utility == Tav3dSamplerSetting::kTranslucent
                                  ? TavGraphicsDevice::GetTransparentTexture()
                                  : nullptr;
        state.anisotropy = s.anisotropyGiven ? s.maxAnisotropy : TextureAnisotropy(texture);
        m_backend.SetSampler(s.sampler, kTav3dSamplerTexture, texture, state);
        break;
    }
    default:
        break;
    }
}

void MaterialDraw::AttributeValue(const Tav3dExposedAttribute& a, uint8_t onlyWhenChanged)
{
    // A mesh without values of its own (a sub-scene's) draws the renderer's
    // defaults, so no value another material set stays behind in the shader.
    const uint8_t* block = m_instance.attributeBlock;
    if (!block && static_cast<int32_t>(m_renderer.defaultAttributeBlock.size()) >= m_renderer.attributeBlockSize)
        block = m_renderer.defaultAttributeBlock.data();
    if (!block || a.offset + 4 > m_renderer.attributeBlockSize)
        return;
    const uint8_t* at = block + a.offset;
    float values[16];
    switch (a.type) {
    case Tav3dExposedAttribute::kFloat:
        std::memcpy(values, at, 4);
        if (a.parameter)
            m_backend.SetParameter(a.parameter, values, 1, onlyWhenChanged);
        break;
    case Tav3dExposedAttribute::kVector4:
        std::memcpy(values, at, 16);
        if (a.parameter)
            m_backend.SetParameter(a.parameter, values, 4, onlyWhenChanged);
        break;
    case Tav3dExposedAttribute::kMatrix4:
        std::memcpy(values, at, 64);
        if (a.parameter)
            m_backend.SetParameter(a.parameter, values, 16, 0);
        break;
    case Tav3dExposedAttribute::kSampler: {
        if (!a.sampler)
            break;
        Tav3dSamplerAttributeValue v;
        std::memcpy(&v, at, sizeof(v));
        Tav3dSamplerState state;
        state.magFilter = v.magFilter;
        state.minFilter = v.minFilter;
        state.mipFilter = v.mipFilter;
        state.addressU = v.addressU;
        state.addressV = v.addressV;
        if (v.kind == kTav3dSamplerTexture)
            state.anisotropy = TextureAnisotropy(static_cast<const TavTexture*>(v.source));
        if (v.kind >= kTav3dSamplerTexture && v.kind <= kTav3dSamplerRenderTarget)
            m_backend.SetSampler(a.sampler, static_cast<Tav3dSamplerSourceKind>(v.kind), v.source, state);
        break;
    }
    default:
        break;
    }
}

void MaterialDraw::Attributes()
{
    for (const Tav3dExposedAttribute& a : m_renderer.exposedAttributes)
        AttributeValue(a, 1);
}

void MaterialDraw::Parameter(const Tav3dParameterSetting& s)
{
    if (!s.parameter)
        return;
    switch (s.type) {
    case Tav3dParameterSetting::kFloat:
        m_backend.SetParameter(s.parameter, &s.floatValue, 1, 1);
        break;
    case Tav3dParameterSetting::kVector4:
        m_backend.SetParameter(s.parameter, s.vector, 4, 1);
        break;
    case Tav3dParameterSetting::kMaterial:
        m_backend.SetParameter(s.parameter,
                               s.material == Tav3dParameterSetting::kDiffuseColour ? m_material.diffuseColour
                                                                                   : m_material.specularReflection,
                               4, 1);
        break;
    case Tav3dParameterSetting::kAttribute:
        if (s.attribute >= 0 && static_cast<size_t>(s.attribute) < m_renderer.exposedAttributes.size()) {
            Tav3dExposedAttribute a = m_renderer.exposedAttributes[static_cast<size_t>(s.attribute)];
            if (a.type != Tav3dExposedAttribute::kSampler) {
                a.parameter = s.parameter;
                AttributeValue(a, 1);
            }
        }
        break;
    default:
        break;
    }
}

void MaterialDraw::UVTransforms()
{
    DrawParameters& p = Parameters(&m_backend);
    uint8_t written[4] = {};
    for (size_t i = 0; i < m_renderer.layers.size() && i < m_instance.usedLayers.size(); ++i) {
        const Tav3dRendererLayer& layer = m_renderer.layers[i];
        if (!m_instance.usedLayers[i] || layer.uvIndex < 0 || layer.uvIndex > 3)
            continue;
        const Tav3dMeshMaterialLayer* ml = MaterialLayer(m_material, layer.index);
        if (!ml)
            continue;
        const TavMatrix* matrix = nullptr;
        if (ml->placementAnimationCount > 0 && ml->placementAnimations) {
            const int32_t slot = ml->currentPlacementAnimation;
            const int32_t animation =
                slot >= 0 && slot < ml->placementAnimationCount ? ml->placementAnimations[slot] : -1;
            if (animation >= 0 && animation < m_sources.placementAnimationMatrixCount &&
                m_sources.placementAnimationMatrices)
                matrix = &m_sources.placementAnimationMatrices[animation];
        } else if (ml->uvPlacementIndex >= 0 && ml->uvPlacementIndex < m_sources.uvPlacementMatrixCount &&
                   m_sources.uvPlacementMatrices) {
            matrix = &m_sources.uvPlacementMatrices[ml->uvPlacementIndex];
        }
        if (!matrix || !p.uvTransforms[layer.uvIndex])
            continue;
        m_backend.SetParameter(p.uvTransforms[layer.uvIndex], &matrix->rows[0][0], 16, 0);
        written[layer.uvIndex] = 1;
        p.uvAtIdentity[layer.uvIndex] = 0;
    }
    for (int32_t i = 0; i < 4; ++i)
        if (!written[i] && !p.uvAtIdentity[i] && p.uvTransforms[i]) {
            m_backend.SetParameter(p.uvTransforms[i], kIdentity, 16, 0);
            p.uvAtIdentity[i] = 1;
        }
}

void ApplyStateChange(const Tav3dStateChange& change)
{
    switch (change.kind) {
    case Tav3dStateChange::kZEnable:
        TavGraphicsDevice::SetDepthTest(static_cast<uint8_t>(change.value));
        break;
    case Tav3dStateChange::kZWriteEnable:
        TavGraphicsDevice::SetDepthWrite(static_cast<uint8_t>(change.value));
        break;
    case Tav3dStateChange::kBlendEnable:
        TavGraphicsDevice::SetBlend(static_cast<uint8_t>(change.value));
        break;
    case Tav3dStateChange::kBlendFunction:
        if (change.value >= 0 && change.value < kTav3dBlendFunctionCount) {
            const Tav3dBlendFunction& f = kTav3dBlendFunctions[change.value];
            TavGraphicsDevice::SetBlendFunction(f.colourSource, f.colourDestination, f.colourEquation, f.alphaSource,
                                                f.alphaDestination, f.alphaEquation);
        }
        break;
    case Tav3dStateChange::kCullMode:
        TavGraphicsDevice::SetCullMode(change.value);
        break;
    default:
        break;
    }
}

TavShaderTechnique* TechniqueAt(const std::vector<Tav3dRendererProductConfiguration>& list, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(index)].technique;
}

// True when every parameter of the method's resting form holds its value
// as the draw has left it (bit for bit: the variant leaves out a multiply
// by one or an add of zero, which changes no bit only for those values).
bool AtRest(Tav3dShaderBackend& backend, const Tav3dRendererMethod& method)
{
    for (const Tav3dParameterSetting& c : method.restingWhile) {
        const int32_t count = c.type == Tav3dParameterSetting::kFloat ? 1 : 4;
        const float* wanted = c.type == Tav3dParameterSetting::kFloat ? &c.floatValue : c.vector;
        float value[4];
        if (!c.parameter || !backend.ReadParameter(c.parameter, value, count) ||
            std::memcmp(value, wanted, sizeof(float) * static_cast<size_t>(count)) != 0)
            return false;
    }
    return true;
}

} // namespace

void Tav3dForgetDrawParameters() { s_parameters = DrawParameters(); }

void Tav3dMaterialsRenderManager::Draw(Tav3dMaterialRendererInstance* instance, const Tav3dMaterialDrawSources& sources,
                                       const Tav3dMeshMaterial& material, uint32_t drawFlags)
{
    Tav3dShaderBackend* backend = GetBackend();
    if (!instance || !backend)
        return;
    const Tav3dMaterialRenderer& renderer = *instance->renderer;
    const bool skinned = (drawFlags & kDrawSkinned) != 0;
    const bool blended = (drawFlags & kDrawBlended) != 0;
    const int32_t kind = skinned && blended ? kTav3dBlendedSkinned
                         : skinned          ? kTav3dSkinned
                         : blended          ? kTav3dBlended
                                            : kTav3dRigid;
    const Tav3dRendererMethod* method = renderer.currentMethod[kind];
    int32_t configuration = instance->configurationIndex;
    const bool ownMethod = method != nullptr;
    if (!method) {
        const Tav3dMaterialRenderer* fallback = GetBuiltInDefault();
        if (!fallback)
            return;
        method = fallback->currentMethod[kTav3dRigid];
        if (fallback != &renderer)
            configuration = instance->defaultConfigurationIndex;
    }
    if (!method || !method->enabled)
        return;

    MaterialDraw draw(*backend, *instance, sources, material);
    draw.Layers();
    draw.EnvironmentMap();
    draw.Samplers(renderer.samplers);
    draw.ParameterSettings(renderer.parameters);
    if (instance->material) {
        draw.Samplers(instance->material->samplers);
        draw.ParameterSettings(instance->material->parameters);
    }
    draw.Attributes();
    DrawParameters& p = Parameters(backend);
    static constexpr float kMaterialConstants[4] = {1.0f, 1.0f, 0.0f, 3.0f};
    if (p.materialConstants)
        backend->SetParameter(p.materialConstants, kMaterialConstants, 4, 1);

    const bool lines = (drawFlags & kDrawWireframe) != 0;
    const uint32_t primitive = lines ? GL_LINES : GL_TRIANGLES;
    const int32_t start = lines ? material.firstLineIndex : material.firstIndex;
    const int32_t count = lines ? material.lineIndexCount / 2 : material.indexCount / 3;

    draw.Samplers(method->samplers);
    draw.ParameterSettings(method->parameters);
    if (drawFlags & kDrawUVTransforms)
        draw.UVTransforms();

    if (!method->passes.empty()) {
        TavRenderStates saved;
        TavGraphicsDevice::GetRenderStates(saved);
        for (const Tav3dRendererPass& pass : method->passes) {
            for (const Tav3dStateChange& change : pass.stateChanges)
                ApplyStateChange(change);
            draw.ParameterSettings(pass.parameters);
            draw.Samplers(pass.samplers);
            if (!pass.renderPrimitives)
                continue;
            if (TavShaderTechnique* technique = TechniqueAt(pass.configurations, configuration))
                backend->DrawIndexed(technique, primitive, start, count);
        }
        TavGraphicsDevice::SetRenderStates(saved);
        return;
    }
    TavShaderTechnique* technique = TechniqueAt(method->configurations, configuration);
    if (technique && ownMethod && !method->restingWhile.empty() && AtRest(*backend, *method))
        if (TavShaderTechnique* resting = TechniqueAt(method->restingConfigurations, instance->restingConfigurationIndex))
            technique = resting;
    if (technique)
        backend->DrawIndexed(technique, primitive, start, count);
}
