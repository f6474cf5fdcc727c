/*
 * Builds, updates and draws one placed copy of a scene tree. The constructor copies each
 * descendant's transform into one flat array and gives the instance its own visibility, material
 * parameter, texture and blend weight state, while meshes stay shared in the scene. Since the
 * meshes are shared, ApplyState writes this instance's values into them at the start of a draw, a
 * shadow pass or a bounds computation. Matrices act on row vectors, with translation in row 3, so
 * a node's matrix is its local matrix times its parent's. A frame calls
 * UpdateSubInstanceTransforms after node world matrices were changed, UpdateRenderTransform to fix
 * the matrix used for drawing, UpdateMeshVertices for processor deformation, then Render or
 * RenderToShadowMap.
 */
#include "Tav3dInstance.h"

#include "Tav3dAnimationController.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dDeformedVertices.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderParameters.h"
#include "Tav3dShadow.h"
#include "Tav3dSkeleton.h"
#include "TavPathUtils.h"
#include "TavQuaternion.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// One queued mesh of a sorted draw.
struct SortedMesh {
    Tav3dMesh* mesh = nullptr;
    Tav3dInstance* instance = nullptr;
    // Null for the root mesh, in which case the replay takes the instance's own deformedSet.
    Tav3dSubInstance* sub = nullptr;
    // Index of the next entry in depth order, -1 at the end. An index stays valid when the entries
    // vector reallocates, which a pointer would not.
    int32_t next = -1;
    float depth = 0.0f;
    // Held by value, because the matrix DrawNode builds on its stack is gone by the time the queue
    // is replayed.
    TavMatrix matrix;
};

// A linked list laid over an array: entries fill slots 0 to count - 1 in the order they are found,
// and head plus the next fields give the depth order without moving the entries.
struct SortQueue {
    std::vector<SortedMesh> entries; // capacity only grows
    int32_t count = 0;
    int32_t head = -1;
};

// One queue serves every instance. Render resets it at the start of a sorted draw, so a mesh
// callback must not start another sorted Render while the first is still replaying.
SortQueue g_queue;
// Borrowed, so the camera must outlive its use here. When it is null, nodes with thresholds fall
// back to child 0, unless a flag asks for the stored choice.
const Tav3dCamera* g_camera = nullptr;

// Computes a times b, which for row vectors applies a first and then b.
void Multiply(TavMatrix& out, const TavMatrix& a, const TavMatrix& b)
{
    // Built in a temporary so that out may be the same matrix as a or b.
    TavMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.rows[i][j] = a.rows[i][0] * b.rows[0][j] + a.rows[i][1] * b.rows[1][j] + a.rows[i][2] * b.rows[2][j] +
                           a.rows[i][3] * b.rows[3][j];
    out = r;
}

// Mesh records with a blend target of this name, in the subtree.
void GatherBlendTargets(Tav3dScene* node, std::vector<Tav3dInstanceBlendTarget>& groups)
{
    // Groups keep pointers into the meshes' blendTargets vectors, so those vectors must not be
    // resized while an instance exists. Two meshes that both have a target with name index 7 end
    // up as two records in one group, and one weight drives both.
    if (node->mesh) {
        for (Tav3dMeshBlendTarget& record : node->mesh->blendTargets) {
            Tav3dInstanceBlendTarget* group = nullptr;
            for (Tav3dInstanceBlendTarget& g : groups)
                if (g.nameIndex == record.nameIndex)
                    group = &g;
            if (!group) {
                groups.emplace_back();
                group = &groups.back();
                group->nameIndex = record.nameIndex;
            }
            group->records.push_back(&record);
        }
    }
    for (auto& child : node->children)
        GatherBlendTargets(child.get(), groups);
}

} // namespace

namespace {
// Declared early because DrawNode and ShadowChildren need it before its definition further down.
TavMatrix LocalMatrix(const Tav3dSubInstance& node);
}

// Takes x, y, z, w and fills rows that are the images of the axes. With q = (0, 0, s, s) and s =
// sqrt(0.5), row 0 becomes (0, 1, 0), so the x axis turns onto +y. The input must have unit
// length: nothing is normalised, and a quaternion of length 2 would scale the result by 4.
void Tav3dQuaternionToMatrix(const float q[4], float out[3][3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0][0] = w * w + x * x - y * y - z * z;
    out[0][1] = 2 * (x * y + w * z);
    out[0][2] = 2 * (x * z - w * y);
    out[1][0] = 2 * (x * y - w * z);
    out[1][1] = w * w - x * x + y * y - z * z;
    out[1][2] = 2 * (y * z + w * x);
    out[2][0] = 2 * (x * z + w * y);
    out[2][1] = 2 * (y * z - w * x);
    out[2][2] = w * w - x * x - y * y + z * z;
}

void Tav3dInstance::Initialise()
{
    // Starts from an empty queue with room for 32 entries. Render enlarges it when a tree needs
    // more, so the figure is a starting size and not a limit.
    g_queue = SortQueue();
    g_queue.entries.resize(32);
}

void Tav3dInstance::Deinitialise() { g_queue = SortQueue(); }

void Tav3dInstance::SetCamera(const Tav3dCamera* camera) { g_camera = camera; }
const Tav3dCamera* Tav3dInstance::GetCamera() { return g_camera; }

// The block comes from operator new[] with 16-byte alignment, so it has to be released by the
// delete form that is given the same alignment.
void Tav3dInstance::AlignedFree::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(16)); }

// The order of steps matters: the node array comes first because deformed sets and bounds walk it,
// and the blend groups must exist before ComputeBoundingBox applies their weights.
Tav3dInstance::Tav3dInstance(TavMemoryId* memoryIdIn, Tav3dScene* root, int32_t flags)
    : memoryId(memoryIdIn), scene(root), m_database(root->database)
{
    if (root->mesh) {
        hasOpaque = root->mesh->hasOpaque;
        hasTranslucent = root->mesh->hasTranslucent;
    }
    if (root->descendantCount > 0) {
        // Sized once and not resized afterwards, since children, parent links and the callers'
        // Tav3dSubInstance pointers all point into this storage.
        allSubInstances.resize(static_cast<size_t>(root->descendantCount));
        size_t next = 0;
        children = allSubInstances.data();
        BuildChildren(nullptr, root, next);
    }
    // Deformed vertex sets, when the model allows deformation on the
    // processor and the caller asks for it.
    if ((root->skeleton || root->subtreeBlendTargetCount > 0) && m_database &&
        (m_database->flags & Tav3dDatabase::kFlagDeformable) && (flags & kCreateDeformed)) {
        hasDeformedSet = 1;
        // Bit 4 is dynamic, bit 2 is triple and bit 1 is double. Triple wins over double, so
        // dynamic, double and triple together give 6, not 7.
        const int32_t setFlags = ((flags & kCreateDynamic) ? 4 : 0) | ((flags & kCreateTriple) ? 2 : 0) |
                                 ((flags & kCreateDouble) && !(flags & kCreateTriple) ? 1 : 0);
        // The root mesh gets a set whatever its data, whereas CreateDeformedSets passes over child
        // meshes that have neither skinning nor blend targets.
        if (root->mesh)
            deformedSet = Tav3dMaterial::Create(*root->mesh, setFlags, memoryId);
        CreateDeformedSets(children, root->children.size(), setFlags);
    }
    if (root->skeleton) {
        skeletonInstance = root->skeleton->ConstructInstance();
        skeletonInstance->UpdateWorldTransforms();
    }
    GatherBlendTargets(root, blendTargets);

    // Materials of the root mesh: visibility and parameter blocks.
    if (Tav3dMesh* mesh = root->mesh) {
        materialCount = static_cast<int32_t>(mesh->materials.size());
        materialVisible.assign(static_cast<size_t>(materialCount), 1);
        materialParameters.assign(static_cast<size_t>(materialCount), nullptr);
        size_t total = 0;
        std::vector<size_t> offsets(static_cast<size_t>(materialCount));
        // The first pass only measures. Each block is rounded up to a multiple of 16 so that the
        // next one starts aligned: sizes 20 and 40 take 32 and 48 bytes, giving offsets 0 and 32
        // and a total of 80.
        for (int32_t i = 0; i < materialCount; ++i) {
            const Tav3dMaterialRendererInstance* r = mesh->materials[static_cast<size_t>(i)].rendererInstance;
            offsets[static_cast<size_t>(i)] = total;
            if (r) {
                materialVisible[static_cast<size_t>(i)] = r->material ? r->material->enabled : 1;
                total += (static_cast<size_t>(r->renderer->attributeBlockSize) + 15) & ~size_t{15};
            }
        }
        if (total) {
            // A single allocation holds the blocks of all materials. The materialParameters
            // pointers lead into it and are not freed on their own.
            m_parameterBlock.reset(static_cast<uint8_t*>(::operator new[](total, std::align_val_t(16))));
            for (int32_t i = 0; i < materialCount; ++i) {
                const Tav3dMaterialRendererInstance* r = mesh->materials[static_cast<size_t>(i)].rendererInstance;
                if (!r || r->renderer->attributeBlockSize == 0)
                    continue;
                uint8_t* portion = m_parameterBlock.get() + offsets[static_cast<size_t>(i)];
                // The material's own values are the starting point if it has any, otherwise the
                // renderer's defaults. Later changes go to this copy and leave the shared material
                // as it was.
                const std::vector<uint8_t>& start = r->material && !r->material->attributeBlock.empty()
                                                        ? r->material->attributeBlock
                                                        : r->renderer->defaultAttributeBlock;
                const size_t size = static_cast<size_t>(r->renderer->attributeBlockSize);
                // Zeroed first because the source may be shorter than the block. A 12-byte source
                // in a 32-byte block leaves the last 20 bytes zero, and a longer source is cut to
                // the block's size.
                std::memset(portion, 0, size);
                std::memcpy(portion, start.data(), start.size() < size ? start.size() : size);
                materialParameters[static_cast<size_t>(i)] = portion;
            }
        }
    }
    // Runs parallel to the scene's placementAnimations. The second vector is indexed by the
    // database's animation number instead, and Render copies from the first into the second.
    uvPlacementMatrices.resize(root->placementAnimations.size());
    if (m_database)
        placementMatricesByAnimation.resize(m_database->placementAnimations.size());
    // Runs while drawTextures is still empty, so the texture loop inside ApplyState has nothing to
    // do here.
    ComputeBoundingBox();
    if (m_database) {
        drawTextures.assign(m_database->textures.size(), nullptr);
        textureSubstitutions.assign(m_database->textures.size(), nullptr);
        // Balanced by the decrement in the destructor.
        ++m_database->liveInstances;
    }
}

// Walks the tree through the children blocks, so BuildChildren must have run. The count for each
// block comes from the scene node, because a block does not record its own length.
void Tav3dInstance::CreateDeformedSets(Tav3dSubInstance* block, size_t count, int32_t setFlags)
{
    for (size_t c = 0; c < count; ++c) {
        Tav3dSubInstance& sub = block[c];
        const Tav3dMesh* mesh = sub.scene->mesh;
        if (mesh && (mesh->skinned || !mesh->blendTargets.empty()))
            sub.deformedSet = Tav3dMaterial::Create(*mesh, setFlags, memoryId);
        CreateDeformedSets(sub.children, sub.scene->children.size(), setFlags);
    }
}

void Tav3dInstance::UpdateMeshVertices(int32_t flags)
{
    // Weights live in the shared mesh records, so another instance of the same scene may have
    // written its own since. They are written even when there is no deformed set to update.
    for (Tav3dInstanceBlendTarget& group : blendTargets)
        for (Tav3dMeshBlendTarget* record : group.records)
            record->weight = group.weight;
    if (!hasDeformedSet)
        return;
    // The mesh's own bits: blend, skin, visible materials only.
    const int32_t meshFlags =
        flags & (Tav3dMesh::kDeformBlend | Tav3dMesh::kDeformSkin | Tav3dMesh::kDeformVisibleOnly);
    if (deformedSet && scene->mesh)
        scene->mesh->UpdateDeformedVertices(skeletonInstance, *deformedSet, meshFlags);
    UpdateNodeVertices(scene, children, lodChild, flags);
}

void Tav3dInstance::UpdateNodeVertices(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t storedLod,
                                       int32_t flags)
{
    const int32_t count = static_cast<int32_t>(node->children.size());
    if (!childBlock || count == 0)
        return;
    const bool visibleOnly = (flags & kDeformVisibleNodes) != 0;
    int32_t first = 0, last = count;
    // Thresholds mark a node whose children are alternatives, only one of which is shown. Only the
    // stored choice is deformed: with four children and storedLod 2, the loop runs over child 2
    // alone, and a storedLod of 4 or -1 deforms nothing below this node.
    if (!node->thresholds.empty()) {
        if (storedLod < 0 || storedLod >= count)
            return;
        first = storedLod;
        last = storedLod + 1;
    }
    const int32_t meshFlags =
        flags & (Tav3dMesh::kDeformBlend | Tav3dMesh::kDeformSkin | Tav3dMesh::kDeformVisibleOnly);
    for (int32_t c = first; c < last; ++c) {
        Tav3dSubInstance& sub = childBlock[c];
        // Skipping a hidden node also skips its whole subtree.
        if (visibleOnly && !sub.visible)
            continue;
        if (sub.deformedSet && sub.scene->mesh)
            sub.scene->mesh->UpdateDeformedVertices(skeletonInstance, *sub.deformedSet, meshFlags);
        UpdateNodeVertices(sub.scene, sub.children, sub.lodChild, flags);
    }
}

// Siblings must lie side by side because they are reached as children[c]. The whole block is
// therefore reserved before any grandchild is placed: a root with children A and B uses slots 0
// and 1, and A's three children then take 2 to 4.
void Tav3dInstance::BuildChildren(Tav3dSubInstance* parent, Tav3dScene* node, size_t& next)
{
    Tav3dSubInstance* block = &allSubInstances[next];
    // The pointer is set even when the node has no children, so a non-null children pointer does
    // not prove that there are some. Walkers go by scene->children.size().
    if (parent)
        parent->children = block;
    next += node->children.size();
    for (size_t c = 0; c < node->children.size(); ++c) {
        Tav3dSubInstance& sub = block[c];
        Tav3dScene* child = node->children[c].get();
        std::memcpy(sub.scale, child->scale, sizeof sub.scale);
        std::memcpy(sub.translation, child->translation, sizeof sub.translation);
        std::memcpy(sub.rotation, child->rotation, sizeof sub.rotation);
        // Null for the root's direct children, which is where DrawnMatrix stops climbing and uses
        // renderMatrix.
        sub.parent = parent;
        sub.scene = child;
        if (child->mesh) {
            hasOpaque |= child->mesh->hasOpaque;
            hasTranslucent |= child->mesh->hasTranslucent;
        }
    }
    // A second loop, so that this block is complete before next moves on into the subtrees.
    for (size_t c = 0; c < node->children.size(); ++c)
        BuildChildren(&block[c], node->children[c].get(), next);
}

Tav3dInstance::~Tav3dInstance()
{
    if (m_database)
        --m_database->liveInstances;
    // The head is read again on each pass, so the loop depends on Destroy taking the controller
    // off this list.
    while (animationControllers)
        Tav3dInstanceAnimationController::Destroy(animationControllers);
    Tav3dMaterial::Destroy(deformedSet);
    Tav3dMaterial::Destroy(secondDeformedSet);
    for (Tav3dSubInstance& sub : allSubInstances) {
        Tav3dMaterial::Destroy(sub.deformedSet);
        Tav3dMaterial::Destroy(sub.secondDeformedSet);
    }
    while (substitutionList) {
        // The link is read before the node that holds it is deleted.
        Tav3dTextureSubstitution* next = substitutionList->next;
        delete substitutionList;
        substitutionList = next;
    }
    Tav3dSkeletonInstance::Destroy(skeletonInstance);
}

void Tav3dInstance::Destroy(Tav3dInstance* instance) { delete instance; }

// Drawing uses renderMatrix, not worldMatrix, so a moved instance keeps drawing at its old place
// until this is called. Bone world transforms are refreshed before the palette update.
void Tav3dInstance::UpdateRenderTransform()
{
    if (skeletonInstance) {
        skeletonInstance->UpdateWorldTransforms();
        skeletonInstance->UpdatePalette();
    }
    renderMatrix = worldMatrix;
}

Tav3dInstanceBlendTarget* Tav3dInstance::FindBlendTarget(const char* name)
{
    if (!m_database || !name)
        return nullptr;
    const int32_t index = m_database->GetNameTable(Tav3dNameTable::kBlendTargets).Find(name);
    for (Tav3dInstanceBlendTarget& group : blendTargets)
        if (group.nameIndex == index)
            return &group;
    return nullptr;
}

// An index out of range is ignored, and a nonzero value is stored as 1.
void Tav3dInstance::SetMaterialVisible(int32_t material, uint8_t visible)
{
    if (material >= 0 && material < materialCount)
        materialVisible[static_cast<size_t>(material)] = visible ? 1 : 0;
}

// A null substitute clears the entry, since ApplyState then falls back to the database's texture.
void Tav3dInstance::SetTextureSubstitution(int32_t textureIndex, TavTexture* substitute)
{
    if (textureIndex >= 0 && static_cast<size_t>(textureIndex) < textureSubstitutions.size())
        textureSubstitutions[static_cast<size_t>(textureIndex)] = substitute;
}

// Calls set for each material of the root mesh whose name matches the pattern, and returns the sum
// of what set returned. Materials of child meshes are not looked at, and those on a default
// renderer are passed over.
template <typename Set>
int32_t Tav3dInstance::ForMatchingMaterials(const char* pattern, Set&& set)
{
    if (!pattern || !scene->mesh)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < materialCount; ++i) {
        const Tav3dMaterialRendererInstance* r = scene->mesh->materials[static_cast<size_t>(i)].rendererInstance;
        if (!r || r->renderer->defaultRenderer || !TavWildcardMatch(r->materialName.c_str(), pattern))
            continue;
        count += set(i, *r);
    }
    return count;
}

// Reports only whether something matched, as 1 or 0, unlike the parameter setters, which return a
// sum over the matches.
int32_t Tav3dInstance::SetMaterialVisible(const char* pattern, uint8_t visible)
{
    const int32_t matched = ForMatchingMaterials(pattern, [&](int32_t i, const Tav3dMaterialRendererInstance&) {
        materialVisible[static_cast<size_t>(i)] = visible ? 1 : 0;
        return 1;
    });
    return matched > 0 ? 1 : 0;
}

// Writes go to this instance's portion of the parameter block. They reach the renderer when
// ApplyState(true) hands it that portion in the next Render.
int32_t Tav3dInstance::SetMaterialParameterVector(const char* pattern, const char* parameter, const float value[4])
{
    if (!parameter || !value)
        return 0;
    return ForMatchingMaterials(pattern, [&](int32_t i, const Tav3dMaterialRendererInstance& r) {
        return Tav3dMaterialsRenderManager::SetAttributeVector(r.renderer, parameter,
                                                               materialParameters[static_cast<size_t>(i)], value);
    });
}

int32_t Tav3dInstance::SetMaterialParameterFloat(const char* pattern, const char* parameter, float value)
{
    if (!parameter)
        return 0;
    return ForMatchingMaterials(pattern, [&](int32_t i, const Tav3dMaterialRendererInstance& r) {
        return Tav3dMaterialsRenderManager::SetAttributeFloat(r.renderer, parameter,
                                                              materialParameters[static_cast<size_t>(i)], value);
    });
}

// Appends to out without clearing it. A null address adds nothing and counts as 0, so the result
// equals the number of pointers appended.
int32_t Tav3dInstance::GetMaterialParameterAddresses(const char* pattern, const char* parameter, int32_t size,
                                                    std::vector<uint8_t*>& out)
{
    if (!parameter)
        return 0;
    return ForMatchingMaterials(pattern, [&](int32_t i, const Tav3dMaterialRendererInstance& r) {
        uint8_t* address = Tav3dMaterialsRenderManager::GetAttributeAddress(
            r.renderer, parameter, materialParameters[static_cast<size_t>(i)], size);
        if (!address)
            return 0;
        out.push_back(address);
        return 1;
    });
}

bool Tav3dInstance::MeshUsesTexture(int32_t textureIndex) const
{
    if (scene->mesh && scene->mesh->UsesTexture(textureIndex))
        return true;
    for (const Tav3dSubInstance& sub : allSubInstances)
        if (sub.scene->mesh && sub.scene->mesh->UsesTexture(textureIndex))
            return true;
    return false;
}

// Several textures may share a name. The first one that a mesh of this instance really uses is
// taken, and null is returned when none is used. The node belongs to the instance's list:
// RemoveTextureSubstitution or the destructor deletes it.
Tav3dTextureSubstitution* Tav3dInstance::CreateTextureSubstitution(const char* textureName, TavTexture* substitute)
{
    if (!m_database || !textureName)
        return nullptr;
    const int32_t nameIndex = m_database->GetNameTable(Tav3dNameTable::kTextures).Find(textureName);
    if (nameIndex < 0)
        return nullptr;
    for (size_t t = 0; t < m_database->textures.size(); ++t) {
        if (m_database->textures[t].nameIndex != nameIndex || !MeshUsesTexture(static_cast<int32_t>(t)))
            continue;
        auto* node = new (std::nothrow) Tav3dTextureSubstitution();
        if (!node)
            return nullptr;
        node->textureIndex = static_cast<int32_t>(t);
        node->substitute = substitute;
        // Pushed at the front, so the list runs from newest to oldest and the head's previous link
        // stays null.
        node->next = substitutionList;
        if (substitutionList)
            substitutionList->previous = node;
        substitutionList = node;
        return node;
    }
    return nullptr;
}

// Removes one node per call. The search starts at the newest, so with two substitutions for one
// name the later one goes first. Names are compared without regard to case.
int32_t Tav3dInstance::RemoveTextureSubstitution(const char* textureName)
{
    if (!m_database || !textureName)
        return 0;
    const Tav3dNameTable& names = m_database->GetNameTable(Tav3dNameTable::kTextures);
    for (Tav3dTextureSubstitution* node = substitutionList; node; node = node->next) {
        const Tav3dTexture& texture = m_database->textures[static_cast<size_t>(node->textureIndex)];
        if (strcasecmp(names.GetName(texture.nameIndex), textureName) != 0)
            continue;
        // No previous node means this is the head, so the list's own pointer has to move.
        if (node->previous)
            node->previous->next = node->next;
        else
            substitutionList = node->next;
        if (node->next)
            node->next->previous = node->previous;
        delete node;
        return 1;
    }
    return 0;
}

int32_t Tav3dInstance::FindUVPlacement(int32_t nameIndex) const
{
    for (size_t i = 0; i < scene->uvPlacements.size(); ++i)
        if (scene->uvPlacements[i] == nameIndex)
            return static_cast<int32_t>(i);
    return -1;
}

// Loads this instance's state into the shared meshes, where it stays until another instance writes
// over it, so a path that reads those meshes must call this first. With parameters false the
// renderers keep their current attribute blocks; the bounds and shadow passes use that.
void Tav3dInstance::ApplyState(bool parameters)
{
    for (Tav3dInstanceBlendTarget& group : blendTargets)
        for (Tav3dMeshBlendTarget* record : group.records)
            record->weight = group.weight;
    if (scene->mesh) {
        for (int32_t i = 0; i < materialCount; ++i) {
            Tav3dMaterialRendererInstance* r = scene->mesh->materials[static_cast<size_t>(i)].rendererInstance;
            if (!r)
                continue;
            r->enabled = materialVisible[static_cast<size_t>(i)];
            if (parameters && materialParameters[static_cast<size_t>(i)])
                r->attributeBlock = materialParameters[static_cast<size_t>(i)];
        }
    }
    if (!m_database)
        return;
    for (size_t t = 0; t < drawTextures.size(); ++t) {
        const Tav3dTexture& texture = m_database->textures[t];
        // From weakest to strongest: the database's texture, the database's substitute, this
        // instance's entry by index, then the linked list below.
        TavTexture* own = texture.substitute ? texture.substitute : texture.texture;
        drawTextures[t] = textureSubstitutions[t] ? textureSubstitutions[t] : own;
    }
    // Newest first: what the oldest node substitutes is drawn.
    for (const Tav3dTextureSubstitution* node = substitutionList; node; node = node->next)
        drawTextures[static_cast<size_t>(node->textureIndex)] = node->substitute;
}

void Tav3dInstance::RestoreState() {}

void Tav3dInstance::Render(int32_t, uint32_t flags, MeshCallback callback, void* user)
{
    const TavMatrix m = renderMatrix;
    ApplyState(true);
    if (Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend())
        Tav3dUVTransforms::Reset(backend);
    // Line drawing needs line indices, so the request is dropped for a database that was not
    // flagged as having them.
    if (!m_database || !(m_database->flags & Tav3dDatabase::kFlagLineIndices))
        flags &= ~kLines;
    if (!uvPlacementMatrices.empty())
        flags |= kUVTransforms;
    // Layers name their placement animations by the database's index.
    for (size_t k = 0; k < uvPlacementMatrices.size(); ++k) {
        const size_t animation = static_cast<size_t>(scene->placementAnimations[k]);
        if (animation < placementMatricesByAnimation.size())
            placementMatricesByAnimation[animation] = uvPlacementMatrices[k];
    }
    // With kPrepared one matrix holds for the whole instance. It is set once here, and DrawNode
    // then leaves out local transforms and DrawMeshNow leaves out its own matrix setup.
    if (flags & kPrepared)
        Tav3dMesh::SetTransformParameters(m);
    if (flags & kDepthSort) {
        g_queue.count = 0;
        g_queue.head = -1;
        // Each node queues at most one mesh, so descendants plus the root is the upper bound. The
        // room must be there before the walk: DrawMesh does not check the size and holds a pointer
        // into the entries while it links.
        const size_t needed = static_cast<size_t>(scene->descendantCount) + 1;
        if (g_queue.entries.size() < needed)
            g_queue.entries.resize(needed);
    }
    if (scene->mesh)
        DrawMesh(scene->mesh, nullptr, true, m, flags, callback, user);
    DrawChildren(scene, children, lodChild, m, flags, callback, user);
    if (flags & kDepthSort) {
        if (flags & kPrepared)
            Tav3dMesh::SetTransformParameters(renderMatrix);
        // Goes through the list from the lowest depth value to the highest.
        for (int32_t e = g_queue.head; e >= 0; e = g_queue.entries[static_cast<size_t>(e)].next) {
            SortedMesh& entry = g_queue.entries[static_cast<size_t>(e)];
            DrawMeshNow(entry.mesh, entry.sub ? entry.sub->deformedSet : deformedSet, entry.matrix, flags, callback,
                        user);
        }
    }
    RestoreState();
}

void Tav3dInstance::DrawChildren(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t& storedLod,
                                 const TavMatrix& matrix, uint32_t flags, MeshCallback callback, void* user)
{
    const int32_t count = static_cast<int32_t>(node->children.size());
    if (!childBlock || count == 0)
        return;
    // Of alternative children one at most is drawn. kLodFirst beats kLodStored, which beats the
    // camera's choice, and without a camera child 0 is used. If the chosen child is hidden, no
    // sibling takes its place.
    if (!node->thresholds.empty()) {
        int32_t chosen = 0;
        if (flags & kLodFirst)
            chosen = 0;
        else if (flags & kLodStored)
            chosen = storedLod;
        else if (g_camera)
            chosen = node->SelectThreshold(matrix, static_cast<int32_t>(flags & kLodNoScale), *g_camera);
        // A choice past the last child draws nothing.
        if (chosen >= 0 && chosen < count && childBlock[chosen].visible)
            DrawNode(&childBlock[chosen], matrix, flags, callback, user);
        return;
    }
    for (int32_t c = 0; c < count; ++c)
        if (childBlock[c].visible)
            DrawNode(&childBlock[c], matrix, flags, callback, user);
}

void Tav3dInstance::DrawNode(Tav3dSubInstance* node, const TavMatrix& parentMatrix, uint32_t flags,
                             MeshCallback callback, void* user)
{
    TavMatrix n = parentMatrix;
    // The matrix is built from the node's scale, rotation and translation, not from its
    // worldMatrix. A changed worldMatrix therefore shows only after UpdateNode has turned it into
    // those parts.
    if (!(flags & kPrepared))
        Multiply(n, LocalMatrix(*node), parentMatrix);
    if (node->scene->mesh)
        DrawMesh(node->scene->mesh, node, false, n, flags, callback, user);
    DrawChildren(node->scene, node->children, node->lodChild, n, flags, callback, user);
}

// For the root mesh isInstance is true and owner is null; otherwise owner must be the
// Tav3dSubInstance that holds the mesh, because it is cast to that type without a check.
void Tav3dInstance::DrawMesh(Tav3dMesh* mesh, void* owner, bool isInstance, const TavMatrix& matrix, uint32_t flags,
                             MeshCallback callback, void* user)
{
    // A mesh with both kinds of material passes if either kind is requested. The flags go on to
    // PrepareDraw, so the finer choice is left to later steps.
    if (!((mesh->hasOpaque && (flags & kOpaque)) || (mesh->hasTranslucent && (flags & kTranslucent))))
        return;
    if (!(flags & kDepthSort)) {
        DrawMeshNow(mesh, isInstance ? deformedSet : static_cast<Tav3dSubInstance*>(owner)->deformedSet, matrix,
                    flags, callback, user);
        return;
    }
    const int32_t index = g_queue.count++;
    SortedMesh& entry = g_queue.entries[static_cast<size_t>(index)];
    entry.mesh = mesh;
    entry.instance = this;
    entry.sub = isInstance ? nullptr : static_cast<Tav3dSubInstance*>(owner);
    entry.matrix = matrix;
    entry.depth = mesh->GetViewDepth(matrix);
    // Before the first entry at least as deep: the newer of equal depths
    // comes first.
    int32_t* link = &g_queue.head;
    // The link pointer refers either to head or to some entry's next, so inserting at the front
    // needs no special case. Depths 5, 2, 5 arriving in that order give 2, then the newer 5, then
    // the older 5.
    while (*link >= 0 && g_queue.entries[static_cast<size_t>(*link)].depth < entry.depth)
        link = &g_queue.entries[static_cast<size_t>(*link)].next;
    entry.next = *link;
    *link = index;
}

void Tav3dInstance::DrawMeshNow(Tav3dMesh* mesh, Tav3dDeformedVertices* deformed, const TavMatrix& matrix,
                                uint32_t flags, MeshCallback callback, void* user)
{
    if (!(flags & kPrepared)) {
        // The visibility test applies only to meshes that bring their own matrix. A prepared draw
        // skips it.
        if (!mesh->IsVisible(matrix, flags))
            return;
        Tav3dMesh::SetTransformParameters(matrix);
    }
    const uint32_t drawFlags = mesh->PrepareDraw(skeletonInstance, flags, deformed);
    // The callback runs after PrepareDraw and sees the final draw flags. A result other than 1
    // keeps this mesh from being drawn; the walk goes on with the next.
    if (callback && callback(this, mesh, matrix, drawFlags, user) != 1)
        return;
    Tav3dMaterialDrawSources sources;
    // Borrowed from this instance's vectors, which must not be resized before DrawMaterials
    // returns.
    sources.textures = drawTextures.data();
    sources.textureCount = static_cast<int32_t>(drawTextures.size());
    sources.placementAnimationMatrices = placementMatricesByAnimation.data();
    sources.placementAnimationMatrixCount = static_cast<int32_t>(placementMatricesByAnimation.size());
    Tav3dShadow::ApplyShadowSamplers();
    mesh->DrawMaterials(drawFlags, sources);
}

void Tav3dInstance::RenderToShadowMap(uint32_t flags)
{
    // Visibility, weights and textures are applied, but the material parameter blocks are left
    // alone.
    ApplyState(false);
    const TavMatrix m = renderMatrix;
    const bool prepared = (flags & kPrepared) != 0;
    if (prepared)
        Tav3dMesh::PrepareShadowInstance(m);
    Tav3dMesh* mesh = scene->mesh;
    if (mesh && ((mesh->hasOpaque && (flags & kOpaque)) || (mesh->hasTranslucent && (flags & kTranslucent))))
        mesh->RenderToShadowMap(skeletonInstance, m, flags, prepared, deformedSet);
    ShadowChildren(scene, children, lodChild, m, flags);
    Tav3dMesh::EndShadowInstance();
}

void Tav3dInstance::ShadowChildren(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t storedLod,
                                   const TavMatrix& matrix, uint32_t flags)
{
    const int32_t count = static_cast<int32_t>(node->children.size());
    if (!childBlock || count == 0)
        return;
    int32_t firstChild = 0, lastChild = count;
    if (!node->thresholds.empty()) {
        // The same order of precedence as in DrawChildren, so that the shadow comes from the child
        // that is drawn when the flags, matrix and camera agree.
        int32_t chosen = (flags & kLodFirst) ? 0
                         : (flags & kLodStored) ? storedLod
                         : g_camera ? node->SelectThreshold(matrix, static_cast<int32_t>(flags & kLodNoScale), *g_camera)
                                    : 0;
        if (chosen < 0 || chosen >= count)
            return;
        firstChild = chosen;
        lastChild = chosen + 1;
    }
    for (int32_t c = firstChild; c < lastChild; ++c) {
        Tav3dSubInstance& sub = childBlock[c];
        if (!sub.visible)
            continue;
        TavMatrix n = matrix;
        if (!(flags & kPrepared))
            Multiply(n, LocalMatrix(sub), matrix);
        Tav3dMesh* mesh = sub.scene->mesh;
        if (mesh && ((mesh->hasOpaque && (flags & kOpaque)) || (mesh->hasTranslucent && (flags & kTranslucent))))
            mesh->RenderToShadowMap(skeletonInstance, n, flags, (flags & kPrepared) != 0, sub.deformedSet);
        ShadowChildren(sub.scene, sub.children, sub.lodChild, n, flags);
    }
}

// ---- The database's side.

Tav3dInstance* Tav3dDatabase::CreateInstance(TavMemoryId* memoryIdIn, const char* name, int32_t instanceFlags)
{
    Tav3dScene* root = name ? FindScene(name) : nullptr;
    if (!root)
        return nullptr;
    return new Tav3dInstance(memoryIdIn, root, instanceFlags);
}

// ---- Quaternions.

void TavQuaternion::FromMatrix(float q[4], const TavMatrix& matrix)
{
    const auto& m = matrix.rows;
    const float t = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    // For a rotation t equals 4w², and s becomes 4w. The identity gives t = 4, s = 4 and q = (0,
    // 0, 0, 1).
    if (t > 1.0f) {
        const float s = 2.0f * std::sqrt(t);
        q[0] = (m[1][2] - m[2][1]) / s;
        q[1] = (m[2][0] - m[0][2]) / s;
        q[2] = (m[0][1] - m[1][0]) / s;
        q[3] = s / 4.0f;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // Taken when w is small and x is the largest component. A half turn about x has diagonal
        // (1, -1, -1): t is 0, s is 4, and q[0] comes out as 1. The two branches below do the same
        // for y and z.
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        q[0] = s / 4.0f;
        q[1] = (m[0][1] + m[1][0]) / s;
        q[2] = (m[0][2] + m[2][0]) / s;
        q[3] = (m[1][2] - m[2][1]) / s;
    } else if (m[1][1] > m[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        q[0] = (m[0][1] + m[1][0]) / s;
        q[1] = s / 4.0f;
        q[2] = (m[1][2] + m[2][1]) / s;
        q[3] = (m[2][0] - m[0][2]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        q[0] = (m[0][2] + m[2][0]) / s;
        q[1] = (m[1][2] + m[2][1]) / s;
        q[2] = s / 4.0f;
        q[3] = (m[0][1] - m[1][0]) / s;
    }
    // Takes out rounding error, or a slight departure of the matrix from a pure rotation.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0f)
        for (int i = 0; i < 4; ++i)
            q[i] /= length;
}

// ---- Queries.

namespace {

// Scale multiplies the columns, so it acts after the rotation, along the parent's axes.
// Translation goes into row 3 unscaled.
TavMatrix LocalMatrix(const Tav3dSubInstance& node)
{
    float r[3][3];
    Tav3dQuaternionToMatrix(node.rotation, r);
    TavMatrix local;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            local.rows[i][j] = r[i][j] * node.scale[j];
        local.rows[i][3] = 0;
    }
    for (int j = 0; j < 3; ++j)
        local.rows[3][j] = node.translation[j];
    local.rows[3][3] = 1;
    return local;
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A vector of zero length stays zero instead of turning into NaN.
void Normalise(float* v)
{
    const float l = Length3(v);
    for (int i = 0; i < 3; ++i)
        v[i] = l > 0.0f ? v[i] / l : 0.0f;
}

} // namespace

// A set transformDirty means that worldMatrix is the input and the local parts are derived from
// it; otherwise the local parts are the input. Either way worldMatrix is then rebuilt, so the
// derivation has to come first.
void Tav3dInstance::UpdateNode(Tav3dSubInstance* node, const TavMatrix& parent)
{
    if (node->transformDirty) {
        // An orthonormal basis of the parent's rotation.
        float basis[3][3];
        for (int j = 0; j < 3; ++j)
            basis[0][j] = parent.rows[0][j];
        Normalise(basis[0]);
        // The third axis comes from the parent's first two rows and the second from the other two
        // axes, so they are perpendicular even if the parent is skewed. The parent's own third row
        // plays no part.
        Cross(basis[0], parent.rows[1], basis[2]);
        Normalise(basis[2]);
        Cross(basis[2], basis[0], basis[1]);
        Normalise(basis[1]);
        const TavMatrix& w = node->worldMatrix;
        TavMatrix rotation;
        for (int i = 0; i < 3; ++i) {
            const float parentLength = Length3(parent.rows[i]);
            const float length = Length3(w.rows[i]);
            // The ratio of row lengths: a world row of length 6 under a parent row of length 3
            // gives 2. A parent row of zero length gives 0, which avoids dividing by zero.
            node->scale[i] = parentLength > 0.0f ? length / parentLength : 0.0f;
            for (int j = 0; j < 3; ++j) {
                const float e = w.rows[i][0] * basis[j][0] + w.rows[i][1] * basis[j][1] + w.rows[i][2] * basis[j][2];
                rotation.rows[i][j] = length > 0.0f ? e / length : 0.0f;
            }
        }
        const float d[3] = {w.rows[3][0] - parent.rows[3][0], w.rows[3][1] - parent.rows[3][1],
                            w.rows[3][2] - parent.rows[3][2]};
        for (int j = 0; j < 3; ++j)
            node->translation[j] = d[0] * basis[j][0] + d[1] * basis[j][1] + d[2] * basis[j][2];
        TavQuaternion::FromMatrix(node->rotation, rotation);
        node->scale[3] = 1.0f;
        node->transformDirty = 0;
    }
    Multiply(node->worldMatrix, LocalMatrix(*node), parent);
    // Children come after the parent because they need its finished worldMatrix.
    for (size_t c = 0; c < node->scene->children.size(); ++c)
        UpdateNode(&node->children[c], node->worldMatrix);
}

void Tav3dInstance::UpdateSubInstanceTransforms()
{
    // Only the root's direct children are tested for visibility. A hidden one keeps its old world
    // matrices throughout its subtree, while hidden nodes further down are still updated.
    for (size_t c = 0; c < scene->children.size(); ++c)
        if (children[c].visible)
            UpdateNode(&children[c], worldMatrix);
}

namespace {

void Merge(const Tav3dMesh& mesh, const TavMatrix& m, float* boxMin, float* boxMax, bool& first)
{
    if (!mesh.boundsValid)
        return;
    // The blend weights were just applied: the box they widen.
    Tav3dBox box;
    mesh.GetBlendedBounds(&box);
    // All eight corners are transformed, because a rotation can make any of them the extreme one.
    // The bits pick the side for each axis: corner 5 is binary 101, so it takes max x, min y and
    // max z.
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                            (corner & 4) ? box.max[2] : box.min[2]};
        for (int j = 0; j < 3; ++j) {
            const float v = p[0] * m.rows[0][j] + p[1] * m.rows[1][j] + p[2] * m.rows[2][j] + m.rows[3][j];
            // The first box found is taken as it is.
            if (first || v < boxMin[j])
                boxMin[j] = v;
            if (first || v > boxMax[j])
                boxMax[j] = v;
        }
        first = false;
    }
}

} // namespace

// Climbs the parent links to the root and gives the matrix DrawNode would build without kPrepared.
// A null node stands for the root mesh.
TavMatrix Tav3dInstance::DrawnMatrix(const Tav3dSubInstance* node) const
{
    if (!node)
        return renderMatrix;
    TavMatrix m;
    Multiply(m, LocalMatrix(*node), DrawnMatrix(node->parent));
    return m;
}

// Visibility and thresholds are not consulted, so the box also covers hidden nodes and each
// alternative child.
void Tav3dInstance::BoundNode(Tav3dSubInstance* node, const TavMatrix& parent, bool& first)
{
    TavMatrix m;
    Multiply(m, LocalMatrix(*node), parent);
    if (node->scene->mesh)
        Merge(*node->scene->mesh, m, boxMin, boxMax, first);
    for (size_t c = 0; c < node->scene->children.size(); ++c)
        BoundNode(&node->children[c], m, first);
}

// The box is in the instance's own space, without worldMatrix. It reflects the blend weights at
// the time of the call, so changed weights need a new call. If no mesh has valid bounds, boxMin
// and boxMax keep their former values.
void Tav3dInstance::ComputeBoundingBox()
{
    ApplyState(false);
    bool first = true;
    const TavMatrix identity;
    if (scene->mesh)
        Merge(*scene->mesh, identity, boxMin, boxMax, first);
    for (size_t c = 0; c < scene->children.size(); ++c)
        BoundNode(&children[c], identity, first);
    float extent[3];
    for (int j = 0; j < 3; ++j) {
        // For a range of -1 to 5 the centre is 2 and the half extent 3.
        boxCentre[j] = (boxMin[j] + boxMax[j]) * 0.5f;
        boxHalfExtent[j] = boxMax[j] - boxCentre[j];
        extent[j] = boxHalfExtent[j];
    }
    // Half the box's diagonal, measured from boxCentre and not from the origin: half extents 3, 4
    // and 12 give a radius of 13.
    boundingRadius = Length3(extent);
}

// The root itself is not a candidate. When a name index occurs more than once, the first in tree
// order is returned.
Tav3dSubInstance* Tav3dInstance::FindSubSceneByIndex(int32_t nameIndex)
{
    // Depth first in tree order: each child, then its whole subtree.
    struct Walk {
        static Tav3dSubInstance* In(Tav3dSubInstance* block, size_t count, int32_t index)
        {
            for (size_t c = 0; c < count; ++c) {
                if (block[c].scene->nameIndex == index)
                    return &block[c];
                if (Tav3dSubInstance* found = In(block[c].children, block[c].scene->children.size(), index))
                    return found;
            }
            return nullptr;
        }
    };
    if (nameIndex < 0 || !children)
        return nullptr;
    return Walk::In(children, scene->children.size(), nameIndex);
}

Tav3dSubInstance* Tav3dInstance::FindSubScene(const char* name)
{
    if (!m_database || !name)
        return nullptr;
    return FindSubSceneByIndex(m_database->GetNameTable(Tav3dNameTable::kSubScenes).Find(name));
}

// ---- Triangle reader.

int32_t Tav3dMeshTriangleReader::Begin(const Tav3dSubInstance* sub)
{
    m_mesh = sub && sub->scene ? sub->scene->mesh : nullptr;
    return m_mesh ? 1 : 0;
}

// Counts whole triangles: 7 indices give 2.
int32_t Tav3dMeshTriangleReader::GetTriangleCount() const { return m_mesh ? m_mesh->indexCount / 3 : 0; }

const float* Tav3dMeshTriangleReader::GetVertices(int32_t* outStride) const
{
    // The stride is in floats, not bytes, so vertex i starts at the returned pointer plus i times
    // the stride. It is written even when there is no mesh. The positions are the mesh's own, not
    // those of a deformed set.
    if (outStride)
        *outStride = static_cast<int32_t>(sizeof(Tav3dMeshVertex) / sizeof(float));
    return m_mesh && !m_mesh->vertices.empty() ? m_mesh->vertices[0].position : nullptr;
}

void Tav3dMeshTriangleReader::GetTriangle(int32_t index, int32_t out[3]) const
{
    // Triangle 2 reads indices 6, 7 and 8. The caller keeps index from 0 to GetTriangleCount() -
    // 1.
    for (int k = 0; k < 3; ++k)
        out[k] = m_mesh->indices[static_cast<size_t>(3 * index + k)];
}

void Tav3dMeshTriangleReader::End() { m_mesh = nullptr; }
