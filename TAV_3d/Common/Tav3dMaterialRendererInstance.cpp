// Renderer instances: binding a material to a renderer, building the
// product configurations (define set and technique) per method and pass,
// method variants, and drawing a mesh material.

#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dShaderBackend.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavTexture.h"
#include "internal/Tav3dRendererState.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Scene-flag test against a node path in which entry 0 is the node itself and entry count - 1 the
// root. For the path "wheel", "car", "world", kThis tests "wheel", kParent "car" and kRoot
// "world". A missing or empty path matches no flag, and a null name counts as no match.
bool NodeMatches(const Tav3dRendererSceneFlag& flag, const Tav3dNodePath* node)
{
    if (!node || node->count <= 0)
        return false;
    auto matches = [&](int32_t i) {
        return node->names[i] && Tav3dMaterialsRenderManager::MatchesPattern(flag.pattern.c_str(), node->names[i]);
    };
    switch (flag.comparison) {
    case Tav3dRendererSceneFlag::kThis:
        return matches(0);
    case Tav3dRendererSceneFlag::kParent:
        // A path of one name has no parent, so the count is checked before entry 1 is read. For
        // such a path kRoot tests the node's own name.
        return node->count > 1 && matches(1);
    case Tav3dRendererSceneFlag::kRoot:
        return matches(node->count - 1);
    // kHierarchy, and any value outside the enum, accepts a match on the node or on any of its
    // ancestors.
    default:
        for (int32_t i = 0; i < node->count; ++i)
            if (matches(i))
                return true;
        return false;
    }
}

// The material layer a renderer layer draws from, or null when its "Index"
// lies outside the material's layers.
const Tav3dMeshMaterialLayer* MaterialLayer(const Tav3dMeshMaterial* material, int32_t index)
{
    if (!material || !material->layers || index < 0 || index >= material->layerCount)
        return nullptr;
    return &material->layers[index];
}

// The define set of one method for an instance. usedLayers and entry are
// those of the renderer the method belongs to (none for "DEFAULT" serving
// another renderer's instance).
void BuildDefines(TavShaderKeyValueArray& set, const Tav3dMaterialRenderer& renderer,
                  const Tav3dRendererMethod& method, const std::vector<uint32_t>* usedLayers,
                  const Tav3dRendererMaterial* entry, const Tav3dNodePath* node, const Tav3dMeshMaterial* material,
                  uint8_t vertexColours)
{
    // The callers pass one set from method to method, and it may still hold the previous method's
    // defines, resting ones included. Building therefore starts from a copy of this method's
    // defines and not by appending.
    set.Copy(method.defines);
    set.Append(RenderManagerState().globalDefines);
    if (!method.variantName.empty())
        set.AddKeyValuePair(method.variantName.c_str(), "1");
    if (method.kind == kTav3dSkinned || method.kind == kTav3dBlendedSkinned)
        set.AddKeyValuePair("TAV_SKIN_VERTICES", "1");
    if (method.kind == kTav3dBlended || method.kind == kTav3dBlendedSkinned)
        set.AddKeyValuePair("TAV_BLEND_VERTICES", "1");
    if (vertexColours)
        set.AddKeyValuePair("TAV_VERTEX_COLOURS", "1");
    // Two numberings meet here: usedLayers is addressed by the layer's position in the renderer's
    // list, the mesh material by layer.index. A renderer layer at position 0 with index 2 is
    // switched on by usedLayers[0] but takes its placement from the material's layers[2].
    if (usedLayers)
        for (size_t i = 0; i < renderer.layers.size() && i < usedLayers->size(); ++i) {
            if (!(*usedLayers)[i])
                continue;
            const Tav3dRendererLayer& layer = renderer.layers[i];
            set.AddKeyValuePair(layer.name.c_str(), "1");
            const Tav3dMeshMaterialLayer* ml = MaterialLayer(material, layer.index);
            // The transform define is added only for a used layer that has a UV set and whose
            // material layer is moved by a UV placement or a placement animation. A moved layer
            // with uvIndex 1 gives TAV_UV_TRANSFORM1; unmoved layers do without the define.
            if (layer.uvIndex >= 0 && ml && (ml->uvPlacementIndex != -1 || ml->placementAnimationCount > 0)) {
                char name[32];
                // The prefix has 16 characters and a non-negative int32_t at most 10 digits, so
                // with the terminator 27 of the 32 bytes are used at most.
                std::snprintf(name, sizeof(name), "TAV_UV_TRANSFORM%d", layer.uvIndex);
                set.AddKeyValuePair(name, "1");
            }
        }
    if (entry)
        set.Append(entry->defines);
    for (const Tav3dRendererSceneFlag& flag : renderer.sceneFlags)
        if (NodeMatches(flag, node))
            set.Append(flag.defines);
}

// Linear search by define set. Entries whose reference count fell to zero are found as well, so an
// instance that needs the same set again gets the old index back and the list doesn't grow.
int32_t FindConfiguration(const std::vector<Tav3dRendererProductConfiguration>& list, const TavShaderKeyValueArray& set)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].defines.Equals(&set))
            return static_cast<int32_t>(i);
    return -1;
}

// Leaves the technique null when the renderer has no shader file, the technique name is empty or
// the backend gives none. Only the last case is reported. The entry and its index stay usable, and
// a later reference asks again.
void AskForTechnique(const Tav3dMaterialRenderer& renderer, Tav3dRendererProductConfiguration& c,
                     const std::string& techniqueName)
{
    TavShaderFile* file = renderer.shader ? renderer.shader->file : nullptr;
    if (!file || techniqueName.empty())
        return;
    c.technique = RenderManagerState().backend->GetTechnique(file, techniqueName.c_str(), c.defines);
    if (!c.technique)
        Tav3dMaterialsRenderManager::Report("Renderer '%s', trying to create technique called '%s', but technique is invalid",
                                            renderer.name.c_str(), techniqueName.c_str());
}

// Finds or appends the configuration of a define set in a list and takes a
// reference to it, asking for its technique when it has none; answers the
// index.
int32_t ReferenceIn(const Tav3dMaterialRenderer& renderer, std::vector<Tav3dRendererProductConfiguration>& list,
                    const TavShaderKeyValueArray& set, const std::string& techniqueName)
{
    int32_t index = FindConfiguration(list, set);
    if (index < 0) {
        index = static_cast<int32_t>(list.size());
        list.emplace_back();
        list.back().defines.Copy(set);
    }
    // Taken only after the append, because emplace_back may move the vector's elements.
    // Referencing sets A, B, A in turn gives indices 0, 1, 0, with two references on entry 0 and
    // one on entry 1.
    Tav3dRendererProductConfiguration& c = list[static_cast<size_t>(index)];
    // The increment stands on the left of the || so that it runs on each call. A technique is
    // asked for on the first reference, on the first one after a full release, and again whenever
    // an earlier request gave none.
    if (c.referenceCount++ == 0 || !c.technique)
        AskForTechnique(renderer, c, techniqueName);
    return index;
}

// Finds or appends the configuration of a define set in a method and, at the
// same index, in each of its passes; answers the index.
int32_t ReferenceConfiguration(const Tav3dMaterialRenderer& renderer, Tav3dRendererMethod& method,
                               const TavShaderKeyValueArray& set)
{
    const int32_t index = ReferenceIn(renderer, method.configurations, set, method.techniqueName);
    // Passes aren't searched by define set: the method's index is imposed on them, since drawing
    // addresses the method and its passes with one number. The loop below extends a pass list
    // until that index exists.
    for (Tav3dRendererPass& pass : method.passes) {
        while (pass.configurations.size() <= static_cast<size_t>(index)) {
            pass.configurations.emplace_back();
            pass.configurations.back().defines.Copy(set);
        }
        Tav3dRendererProductConfiguration& c = pass.configurations[static_cast<size_t>(index)];
        if (c.referenceCount++ == 0 || !c.technique)
            AskForTechnique(renderer, c, pass.techniqueName);
    }
    return index;
}

// The resting form's configuration of a method for the define set the
// method itself draws with: the same set with the resting defines added.
int32_t ReferenceRestingConfiguration(const Tav3dMaterialRenderer& renderer, Tav3dRendererMethod& method,
                                      TavShaderKeyValueArray& set)
{
    // Extends the caller's set in place, so the method's own configuration has to be referenced
    // before this call; afterwards the set describes the resting form.
    set.Append(method.restingDefines);
    return ReferenceIn(renderer, method.restingConfigurations, set, method.techniqueName);
}

// On the last reference the technique goes back to the backend, but the entry and its defines stay
// in the list. Erasing it would shift the later entries and make the indices held by other
// instances address the wrong technique.
void DropReference(Tav3dRendererProductConfiguration& c)
{
    if (c.referenceCount <= 0)
        return;
    if (--c.referenceCount == 0 && c.technique) {
        RenderManagerState().backend->ReleaseTechnique(c.technique);
        c.technique = nullptr;
    }
}

// Finds the entry by its define set and not by the index stored in the instance. The set must
// equal the one used when the reference was taken; if no entry equals it, no reference is dropped.
void ReleaseConfiguration(Tav3dRendererMethod& method, const TavShaderKeyValueArray& set)
{
    const int32_t index = FindConfiguration(method.configurations, set);
    if (index < 0)
        return;
    DropReference(method.configurations[static_cast<size_t>(index)]);
    for (Tav3dRendererPass& pass : method.passes)
        if (static_cast<size_t>(index) < pass.configurations.size())
            DropReference(pass.configurations[static_cast<size_t>(index)]);
}

void ReleaseRestingConfiguration(Tav3dRendererMethod& method, TavShaderKeyValueArray& set)
{
    set.Append(method.restingDefines);
    const int32_t index = FindConfiguration(method.restingConfigurations, set);
    if (index >= 0)
        DropReference(method.restingConfigurations[static_cast<size_t>(index)]);
}

// True when some deformation kind has no method to fall back on but
// "DEFAULT"'s.
bool NeedsDefaultFallback(const Tav3dMaterialRenderer& renderer)
{
    const Tav3dMaterialRenderer* builtIn = RenderManagerState().builtInDefault;
    if (!builtIn || &renderer == builtIn)
        return false;
    // The test looks at the default, unnamed method of each kind. A renderer with only a rigid
    // method needs the fallback because skinned, blended and blended-skinned are missing, and so
    // does one that has nothing but named variants for some kind.
    for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
        if (!renderer.defaultMethod[k])
            return true;
    return false;
}

} // namespace

Tav3dMaterialRendererInstance* Tav3dMaterialsRenderManager::CreateRendererInstance(const void* context,
                                                                                  const Tav3dMeshMaterial* material,
                                                                                  const char* materialName,
                                                                                  uint8_t creatorByte)
{
    if (!materialName)
        return nullptr;
    Tav3dMaterialRenderer* renderer = FindMaterialRenderer(materialName);
    const Tav3dRendererMaterial* entry = nullptr;
    if (renderer) {
        const uint32_t hash = NameHash(materialName);
        // Exact names go before patterns, wherever they stand in the list. The hash spares most
        // string comparisons and strcasecmp settles the match. The loop doesn't stop at a hit, so
        // among duplicate names the last one counts, while among patterns below it is the first.
        for (const Tav3dRendererMaterial& m : renderer->materials)
            if (!m.pattern && m.nameHash == hash && strcasecmp(m.name.c_str(), materialName) == 0)
                entry = &m;
        if (!entry)
            for (const Tav3dRendererMaterial& m : renderer->materials)
                if (m.pattern && MatchesPattern(m.name.c_str(), materialName)) {
                    entry = &m;
                    break;
                }
    } else {
        renderer = GetDefaultRenderer();
    }
    if (!renderer)
        return nullptr;
    auto* instance = TAV_NEW(GetMemoryId()) Tav3dMaterialRendererInstance();
    instance->renderer = renderer;
    // Points into the renderer's materials vector, so that vector must not grow or be rebuilt
    // while instances exist. It stays null when the default renderer was chosen.
    instance->material = entry;
    instance->creatorByte = creatorByte;
    instance->materialName = materialName;
    instance->usedLayers.assign(renderer->layers.size(), 0);
    // Runs after the fields above are set because the test receives the instance and may read
    // them; IsTranslucent, which has this signature, reads the material entry.
    instance->translucent = renderer->translucencyTest ? renderer->translucencyTest(instance, context, material) : 0;
    instance->enabled = entry ? entry->enabled : 1;
    ++renderer->instanceCount;
    return instance;
}

// node, material and vertexColours must be those given to BuildProductConfigurations, as the
// define sets are rebuilt from them to find the references. Releasing comes first because it needs
// the instance's renderer, material entry and used layers.
void Tav3dMaterialsRenderManager::DestroyRendererInstance(Tav3dMaterialRendererInstance* instance,
                                                          const Tav3dNodePath* node, const Tav3dMeshMaterial* material,
                                                          uint8_t vertexColours)
{
    if (!instance)
        return;
    ReleaseProductConfigurations(instance, node, material, vertexColours);
    --instance->renderer->instanceCount;
    TAV_DELETE(instance);
}

// Used layers enter the define sets, so layers are enabled before BuildProductConfigurations and
// left unchanged until the release. The result is the layer's index in the mesh material, not its
// position in the renderer; -1 is reported as an unknown name.
int32_t Tav3dMaterialsRenderManager::EnableLayer(Tav3dMaterialRendererInstance* instance, const char* layerName)
{
    const Tav3dMaterialRenderer& r = *instance->renderer;
    for (size_t i = 0; i < r.layers.size(); ++i)
        if (strcasecmp(r.layers[i].name.c_str(), layerName) == 0) {
            instance->usedLayers[i] = 1;
            return r.layers[i].index;
        }
    Report("Renderer '%s', material '%s' unable to find layer called '%s'", r.name.c_str(),
           instance->materialName.c_str(), layerName);
    return -1;
}

// Answers for layers that aren't enabled too. A result of -1 means either an unknown name, which
// is reported, or a layer without a UV set, which is not.
int32_t Tav3dMaterialsRenderManager::GetLayerUVIndex(const Tav3dMaterialRendererInstance* instance,
                                                     const char* layerName, const char*)
{
    const Tav3dMaterialRenderer& r = *instance->renderer;
    for (const Tav3dRendererLayer& layer : r.layers)
        if (strcasecmp(layer.name.c_str(), layerName) == 0)
            return layer.uvIndex;
    Report("Renderer '%s', material '%s' unable to find layer called '%s'", r.name.c_str(),
           instance->materialName.c_str(), layerName);
    return -1;
}

// With used layers on UV sets 0 and 2 the answer is 2, even if an unused layer has set 3. It is -1
// when no used layer has a UV set.
int32_t Tav3dMaterialsRenderManager::GetHighestUsedUVIndex(const Tav3dMaterialRendererInstance* instance)
{
    int32_t highest = -1;
    const Tav3dMaterialRenderer& r = *instance->renderer;
    for (size_t i = 0; i < r.layers.size(); ++i)
        if (instance->usedLayers[i] && r.layers[i].uvIndex > highest)
            highest = r.layers[i].uvIndex;
    return highest;
}

// Takes one reference per method, for all kinds and variants, so that SelectMethodVariant can
// switch methods later without building anything. Each call has to be matched by one
// ReleaseProductConfigurations, since a second build would take further references.
void Tav3dMaterialsRenderManager::BuildProductConfigurations(Tav3dMaterialRendererInstance* instance,
                                                             const Tav3dNodePath* node,
                                                             const Tav3dMeshMaterial* material, uint8_t vertexColours)
{
    Tav3dMaterialRenderer& r = *instance->renderer;
    TavShaderKeyValueArray set;
    for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
        for (Tav3dRendererMethod* m = r.methods[k]; m; m = m->next) {
            BuildDefines(set, r, *m, &instance->usedLayers, instance->material, node, material, vertexColours);
            // Each method overwrites the index and the last one stays. This relies on the methods'
            // lists growing in step, so that the same instance gets the same index in each of
            // them.
            instance->configurationIndex = ReferenceConfiguration(r, *m, set);
            if (!m->restingWhile.empty())
                instance->restingConfigurationIndex = ReferenceRestingConfiguration(r, *m, set);
        }
    // A deformation this renderer cannot draw is drawn by "DEFAULT"'s rigid
    // method, with a configuration of "DEFAULT" made for this instance (an
    // index of this renderer would address another material's technique).
    if (NeedsDefaultFallback(r)) {
        Tav3dMaterialRenderer& fallback = *RenderManagerState().builtInDefault;
        for (Tav3dRendererMethod* m = fallback.methods[kTav3dRigid]; m; m = m->next) {
            // No used layers or material entry are passed, because both belong to the instance's
            // own renderer. Vertex colours, global defines and the scene flags of "DEFAULT" still
            // shape the set.
            BuildDefines(set, fallback, *m, nullptr, nullptr, node, material, vertexColours);
            instance->defaultConfigurationIndex = ReferenceConfiguration(fallback, *m, set);
        }
    }
}

// Repeats the walk of BuildProductConfigurations and rebuilds each define set to find its entry.
// Used layers, global defines and the arguments must therefore be as they were at build time.
void Tav3dMaterialsRenderManager::ReleaseProductConfigurations(Tav3dMaterialRendererInstance* instance,
                                                               const Tav3dNodePath* node,
                                                               const Tav3dMeshMaterial* material,
                                                               uint8_t vertexColours)
{
    Tav3dMaterialRenderer& r = *instance->renderer;
    if (instance->configurationIndex < 0 && instance->defaultConfigurationIndex < 0)
        return;
    TavShaderKeyValueArray set;
    if (instance->configurationIndex >= 0)
        for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
            for (Tav3dRendererMethod* m = r.methods[k]; m; m = m->next) {
                BuildDefines(set, r, *m, &instance->usedLayers, instance->material, node, material, vertexColours);
                ReleaseConfiguration(*m, set);
                // Must follow ReleaseConfiguration, because it adds the resting defines to the set
                // and the method's own entry would no longer be found with it.
                if (!m->restingWhile.empty() && instance->restingConfigurationIndex >= 0)
                    ReleaseRestingConfiguration(*m, set);
            }
    Tav3dMaterialRenderer* fallback = RenderManagerState().builtInDefault;
    if (instance->defaultConfigurationIndex >= 0 && fallback)
        for (Tav3dRendererMethod* m = fallback->methods[kTav3dRigid]; m; m = m->next) {
            BuildDefines(set, *fallback, *m, nullptr, nullptr, node, material, vertexColours);
            ReleaseConfiguration(*m, set);
        }
    // With the indices back at -1 a second release returns early, so DestroyRendererInstance can
    // follow an explicit release without dropping references twice.
    instance->configurationIndex = -1;
    instance->defaultConfigurationIndex = -1;
    instance->restingConfigurationIndex = -1;
}

// Switches the current methods of all renderers at once, and so affects all their instances. A
// null name restores the defaults and returns -1, the same value as for an unknown variant.
int32_t Tav3dMaterialsRenderManager::SelectMethodVariant(const char* variantName, uint8_t revert)
{
    if (!variantName) {
        for (Tav3dMaterialRenderer* r = GetFirstRenderer(); r; r = r->next)
            for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
                r->currentMethod[k] = r->defaultMethod[k];
        return -1;
    }
    const int32_t id = GetMethodVariantNameIndex(variantName, 0);
    if (id < 0)
        return -1;
    // Kinds without this variant keep their current method. If a kind has variant A but not B,
    // selecting A and then B leaves it on A, so a caller wanting only B selects null in between.
    for (Tav3dMaterialRenderer* r = GetFirstRenderer(); r; r = r->next)
        for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
            for (Tav3dRendererMethod* m = r->methods[k]; m; m = m->next)
                if (m->variantId == id) {
                    // revert puts back the default method for the kinds that have this variant,
                    // whichever variant is current there.
                    r->currentMethod[k] = revert ? r->defaultMethod[k] : m;
                    break;
                }
    return id;
}

// The renderer's material entry can only add translucency: a set flag gives 1, while a clear flag
// or no entry leaves the decision to the mesh material. Without a mesh material the answer is then
// 0.
uint8_t Tav3dMaterialsRenderManager::IsTranslucent(const Tav3dMaterialRendererInstance* instance, const void*,
                                                   const Tav3dMeshMaterial* material)
{
    if (instance->material && instance->material->translucent)
        return 1;
    return material ? material->translucent : 0;
}
