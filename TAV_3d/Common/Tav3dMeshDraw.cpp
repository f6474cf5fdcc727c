// Drawing one mesh of an instance: per-object parameters, skinning palette,
// blend-target weights, vertex streams and the materials' renderers.

#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dDeformedVertices.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dShaderParameters.h"
#include "Tav3dShadow.h"
#include "Tav3dSkeleton.h"
#include "Tav3dVertices.h"

#include "TavGraphicsDevice.h"
#include "TavVertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Prepares and issues the draws of one mesh, for the view and for the shadow map.
// SetTransformParameters uploads the matrices of an object, while PrepareDraw uploads palette and
// weights, binds buffers and returns the flags widened by what it enabled. DrawMaterials then
// hands the draw to each material's renderer, whereas RenderToShadowMap calls PrepareDraw itself
// and picks a technique from the returned flags. The palette g_bones is shared by all meshes, so
// it holds only the one prepared last. Matrices act on row vectors, so the transform applied first
// stands on the left.
void Multiply(TavMatrix& out, const TavMatrix& a, const TavMatrix& b)
{
    // The product is built in a local because callers pass the same matrix as input and output, as
    // ComputeBoneMatrices does.
    TavMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.rows[i][j] = a.rows[i][0] * b.rows[0][j] + a.rows[i][1] * b.rows[1][j] + a.rows[i][2] * b.rows[2][j] +
                           a.rows[i][3] * b.rows[3][j];
    out = r;
}

void Set(Tav3dShaderBackend* backend, TavShaderParameter* parameter, const float* values, int32_t count)
{
    // A missing backend or parameter is skipped, so callers need not check which parameters exist.
    if (backend && parameter)
        backend->SetParameter(parameter, values, count, 0);
}

// The view-projection for the bound target: targets drawn upside down
// relative to the screen (off-screen ones, shadow maps) take the flipped one.
const TavMatrix& ViewProjection(const Tav3dCamera& camera)
{
    return TavGraphicsDevice::GetFlipFlag() ? camera.sets[0].flippedViewProjection : camera.sets[0].viewProjection;
}

// The shadow technique bound last.
TavShaderTechnique* g_shadowTechnique = nullptr;

// The shared palette of the mesh being drawn.
float g_bones[Tav3dMesh::kMaxPaletteBones * 16];

} // namespace

void Tav3dMesh::SetTransformParameters(const TavMatrix& world)
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    if (!backend || !camera)
        return;
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    TavMatrix m;
    Multiply(m, world, ViewProjection(*camera));
    Set(backend, p.worldViewProjection, &m.rows[0][0], 16);
    Set(backend, p.world, &world.rows[0][0], 16);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.rows[i][j] = world.rows[j][i];
    Set(backend, p.transposeWorld, &m.rows[0][0], 16);
    Multiply(m, world, camera->sets[0].view);
    Set(backend, p.worldView, &m.rows[0][0], 16);
    Tav3dShadow::ComputeObjectShadowMatrices(world);
    const float* eye = camera->sets[0].cameraMatrix.rows[3];
    Set(backend, p.cameraPosition, eye, 4);
    const float d[3] = {eye[0] - world.rows[3][0], eye[1] - world.rows[3][1], eye[2] - world.rows[3][2]};
    float local[4] = {0, 0, 0, 0};
    // Dotting with the rows multiplies by the transpose, which undoes the rotation of the world
    // matrix without computing an inverse. The fourth component stays 0 because this is a
    // direction, not a point.
    for (int r = 0; r < 3; ++r)
        local[r] = d[0] * world.rows[r][0] + d[1] * world.rows[r][1] + d[2] * world.rows[r][2];
    Set(backend, p.cameraToObject, local, 4);
    Tav3dLighting::ApplyForObject(world);
    Tav3dFog::Apply();
    const float screen[4] = {static_cast<float>(TavGraphicsDevice::GetScreenWidth()),
                             static_cast<float>(TavGraphicsDevice::GetScreenHeight()), 0, 0};
    Set(backend, p.screenSize, screen, 4);
}

bool Tav3dMesh::IsVisible(const TavMatrix& world, uint32_t flags) const
{
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    // Bones can carry vertices outside the mesh's own bounds, so skinned meshes are not tested.
    // Without a camera there is nothing to test against, and the mesh counts as visible.
    if (skinned || (flags & kDrawNoCull) || !camera)
        return true;
    float c[3];
    for (int j = 0; j < 3; ++j)
        c[j] = centre[0] * world.rows[0][j] + centre[1] * world.rows[1][j] + centre[2] * world.rows[2][j] +
               world.rows[3][j];
    const int32_t sphere = camera->TestSphere(c, radius);
    if (sphere == Tav3dCamera::kOutside)
        return false;
    // The box is tested only when the sphere straddles the frustum's edge; a sphere fully inside
    // or outside has already settled the answer.
    if (sphere == Tav3dCamera::kIntersecting && camera->TestBox(world, boundsMin, boundsMax) == Tav3dCamera::kOutside)
        return false;
    return true;
}

// Answers true whenever the bounds cannot be relied on, so a doubtful caster is drawn rather than
// lost from the map.
bool Tav3dMesh::ReachesShadowPicture(const TavMatrix& world, uint32_t flags) const
{
    // Skinned and blended shapes move beyond the mesh's own bounds.
    if (skinned || !blendTargets.empty() || (flags & kDrawNoCull) || !boundsValid)
        return true;
    float c[3];
    for (int j = 0; j < 3; ++j)
        c[j] = centre[0] * world.rows[0][j] + centre[1] * world.rows[1][j] + centre[2] * world.rows[2][j] +
               world.rows[3][j];
    // The sphere under the matrix's largest stretch.
    float stretch = 0.0f;
    // Squared row lengths are compared and the root is taken once at the end: rows of length 1, 2
    // and 3 give 9, and the radius is multiplied by 3.
    for (int i = 0; i < 3; ++i)
        stretch = std::max(stretch, world.rows[i][0] * world.rows[i][0] + world.rows[i][1] * world.rows[i][1] +
                                        world.rows[i][2] * world.rows[i][2]);
    return Tav3dShadow::ReachesPicture(c, radius * std::sqrt(stretch));
}

float Tav3dMesh::GetViewDepth(const TavMatrix& matrix) const
{
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    if (!camera)
        return 0.0f;
    const TavMatrix& v = camera->sets[0].view;
    float c[3];
    for (int j = 0; j < 3; ++j)
        c[j] = centre[0] * matrix.rows[0][j] + centre[1] * matrix.rows[1][j] + centre[2] * matrix.rows[2][j] +
               matrix.rows[3][j];
    // Only the third column of the view matrix is needed, since depth is the one component wanted.
    return c[0] * v.rows[0][2] + c[1] * v.rows[1][2] + c[2] * v.rows[2][2] + v.rows[3][2];
}

// Sorts indices, not the targets, because blendTargetSets is matched to blendTargets by position.
// Weights 0.2, 0.7, 0, 0.7 give the order 1, 3, 0, 2 and return 3, so the first three entries are
// the targets with positive weight. The order is stored in the mesh and is overwritten by the next
// call.
int32_t Tav3dMesh::SortBlendTargets()
{
    blendTargetOrder.resize(blendTargets.size());
    for (size_t i = 0; i < blendTargets.size(); ++i)
        blendTargetOrder[i] = static_cast<int32_t>(i);
    // Neighbour swaps: targets of equal weight keep their order.
    for (size_t pass = 1; pass < blendTargetOrder.size(); ++pass)
        for (size_t i = 0; i + pass < blendTargetOrder.size(); ++i)
            if (blendTargets[static_cast<size_t>(blendTargetOrder[i])].weight <
                blendTargets[static_cast<size_t>(blendTargetOrder[i + 1])].weight)
                std::swap(blendTargetOrder[i], blendTargetOrder[i + 1]);
    int32_t positive = 0;
    for (const Tav3dMeshBlendTarget& t : blendTargets)
        positive += t.weight > 0.0f ? 1 : 0;
    return positive;
}

// Writes 16 floats per bone to out and returns the number of bones written, at most
// kMaxPaletteBones. Vertex bone indices refer to this palette, not to the skeleton's joints.
int32_t Tav3dMesh::ComputeBoneMatrices(float* out, const Tav3dSkeletonInstance* skeleton) const
{
    if (!skeleton)
        return 0;
    const int32_t count = boneCount < kMaxPaletteBones ? boneCount : kMaxPaletteBones;
    for (int32_t i = 0; i < count; ++i) {
        // The stored value is divided by 64 to get the joint, so 192 selects palette entry 3. A
        // joint past the end of the skeleton's palette gets a default-constructed matrix.
        const size_t joint = static_cast<size_t>(bones[static_cast<size_t>(i)] / 64);
        TavMatrix m = joint < skeleton->palette.size() ? skeleton->palette[joint] : TavMatrix();
        if (ownerNode && !ownerNode->worldIsIdentity) {
            // Together these give world x joint x inverse world: a vertex goes from the owner
            // node's space to world space, is moved by the joint, and comes back. Swapping the two
            // products would apply the joint in the wrong space.
            Multiply(m, ownerNode->worldMatrix, m);
            Multiply(m, m, ownerNode->inverseWorldMatrix);
        }
        std::memcpy(out + 16 * i, &m.rows[0][0], sizeof(float) * 16);
    }
    return count;
}

// Callers must go on with the returned flags, as these tell whether the palette and the blend
// weights are in use. A non-null deformed set means that skinning and blending are already in the
// vertices, so both are left out unless kDrawPalette or kDrawWeights asks for them.
uint32_t Tav3dMesh::PrepareDraw(const Tav3dSkeletonInstance* skeleton, uint32_t flags, Tav3dDeformedVertices* deformed)
{
    const bool cpuDeformed = deformed != nullptr;
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    TavGraphicsDevice::SetIndexBuffer((flags & kDrawLines) ? lineIndexBuffer : indexBuffer);
    if (skinned && (!cpuDeformed || (flags & kDrawPalette))) {
        const int32_t count = ComputeBoneMatrices(g_bones, skeleton);
        const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
        if (backend && p.bones && count > 0)
            backend->SetParameterArray(p.bones, g_bones, count);
        flags |= kDrawSkinned;
    }
    int32_t targets = 0;
    if (!blendTargets.empty() && (!cpuDeformed || (flags & kDrawWeights))) {
        SortBlendTargets();
        // Four is the limit because the weights fill one four-component parameter and the deltas
        // have streams 4 to 7. blendTargetCount must not exceed the size of blendTargets, since it
        // bounds the reads from the sorted order.
        targets = blendTargetCount < 4 ? blendTargetCount : 4;
        float weights[4] = {};
        for (int32_t i = 0; i < targets; ++i)
            weights[i] = blendTargets[static_cast<size_t>(blendTargetOrder[static_cast<size_t>(i)])].weight;
        // All four weights are sent even with fewer targets, so unused slots are zero and not left
        // over from the previous mesh.
        Set(backend, Tav3dShaderParameters::Get().blendTargetWeights, weights, 4);
        flags |= kDrawBlended;
    }
    // Streams: the heaviest targets' deltas on streams 4 to 7.
    for (int32_t i = 0; i < targets; ++i) {
        const size_t target = static_cast<size_t>(blendTargetOrder[static_cast<size_t>(i)]);
        // Stream 4 + i must carry the same target as weight i, so both go through
        // blendTargetOrder.
        if (target < blendTargetSets.size())
            TavGraphicsDevice::SetStreamSource(4 + i, blendTargetSets[target]->buffer);
    }
    // Three layouts are possible. With deformed vertices, stream 0 is the instance's own set,
    // stream 1 the main set and stream 3 the undeformed inputs. With deformation inputs alone,
    // these take stream 0 and the main set stream 1. Otherwise the main set supplies everything on
    // stream 0. The declaration must be changed together with the streams.
    if (deformed && deformed->Current()) {
        TavGraphicsDevice::SetStreamSource(0, deformed->Current()->buffer);
        TavGraphicsDevice::SetStreamSource(1, vertexSet ? vertexSet->buffer : nullptr);
        TavGraphicsDevice::SetStreamSource(3, deformSource ? deformSource->buffer : nullptr);
        TavGraphicsDevice::SetVertexDeclaration(instanceLayout ? instanceLayout->declaration : nullptr);
    } else if (deformSource) {
        TavGraphicsDevice::SetStreamSource(0, deformSource->buffer);
        TavGraphicsDevice::SetStreamSource(1, vertexSet ? vertexSet->buffer : nullptr);
        TavGraphicsDevice::SetVertexDeclaration(deformSource->declaration);
    } else {
        TavGraphicsDevice::SetStreamSource(0, vertexSet ? vertexSet->buffer : nullptr);
        TavGraphicsDevice::SetVertexDeclaration(vertexSet ? vertexSet->declaration : nullptr);
    }
    return flags;
}

void Tav3dMesh::DrawMaterials(uint32_t flags, const Tav3dMaterialDrawSources& sources) const
{
    // Opaque materials go first so that translucent ones blend over them. Within a pass the
    // materials keep their stored order.
    for (int pass = 0; pass < 2; ++pass) {
        if (!(flags & (pass == 0 ? kDrawOpaque : kDrawTranslucent)))
            continue;
        for (const Tav3dMeshMaterial& material : materials) {
            Tav3dMaterialRendererInstance* r = material.rendererInstance;
            // The translucent flag is reduced to a bool before the comparison, so any non-zero
            // value counts and a material is drawn in one pass at most.
            if (!r || !r->enabled || (r->translucent != 0) != (pass == 1) || !r->renderer->draw)
                continue;
            r->renderer->draw(r, sources, material, flags);
        }
    }
}

void Tav3dMesh::EndShadowInstance() { g_shadowTechnique = nullptr; }

// Sets the matrix once for meshes that share the same world matrix. RenderToShadowMap is then
// called with prepared set, and skips both its own upload and the test against the shadow picture.
void Tav3dMesh::PrepareShadowInstance(const TavMatrix& world)
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    if (!backend || !camera)
        return;
    TavMatrix m;
    Multiply(m, world, ViewProjection(*camera));
    Set(backend, Tav3dShaderParameters::Get().worldViewProjection, &m.rows[0][0], 16);
}

// Describes a draw to the print instead of issuing it. Anything that can change shape without a
// change in the recorded values marks the print unstable.
void Tav3dMesh::AddShadowDrawToPrint(const TavMatrix& world, uint32_t flags, bool prepared,
                                     const Tav3dDeformedVertices* deformed) const
{
    // A matrix set for the whole instance, or vertices that move under the
    // same matrix: the print cannot tell one drawing from the next.
    if (prepared || deformed || deformSource || skinned || !blendTargets.empty()) {
        Tav3dShadow::MarkPrintUnstable();
        return;
    }
    // The struct enters the print byte by byte, so a new member that introduces padding would add
    // bytes without a defined value.
    struct Draw {
        const void* mesh;
        const void* indices;
        const void* vertices;
        uint32_t flags;
        int32_t indexCount;
        TavMatrix worldViewProjection;
    } draw{this, (flags & kDrawLines) ? lineIndexBuffer : indexBuffer, vertexSet, flags, indexCount, TavMatrix()};
    // Unflipped whatever target is bound while the print is taken: the map
    // it stands for is always drawn flipped.
    if (const Tav3dCamera* camera = Tav3dInstance::GetCamera())
        Multiply(draw.worldViewProjection, world, camera->sets[0].viewProjection);
    Tav3dShadow::AddToPrint(&draw, sizeof draw);
    for (const Tav3dMeshMaterial& m : materials) {
        const bool shown = !m.rendererInstance || m.rendererInstance->enabled;
        // One bool per material, in order, so that hiding or showing a single material changes the
        // print.
        Tav3dShadow::AddToPrint(&shown, sizeof shown);
    }
}

void Tav3dMesh::RenderToShadowMap(const Tav3dSkeletonInstance* skeleton, const TavMatrix& world, uint32_t flags,
                                  bool prepared, Tav3dDeformedVertices* deformed)
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    if (!backend)
        return;
    // Vertices deformed on the processor are not bounded by the mesh's box.
    if (!prepared && !deformed && !deformSource && !ReachesShadowPicture(world, flags))
        return;
    // This comes after the picture test, so a mesh culled there adds nothing to the print. While
    // the print is taken nothing is bound or drawn.
    if (Tav3dShadow::IsPrinting()) {
        AddShadowDrawToPrint(world, flags, prepared, deformed);
        return;
    }
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    if (!prepared && camera) {
        TavMatrix m;
        Multiply(m, world, ViewProjection(*camera));
        Set(backend, p.worldViewProjection, &m.rows[0][0], 16);
    }
    const uint32_t drawFlags = PrepareDraw(skeleton, flags, deformed);
    const bool palette = (drawFlags & kDrawSkinned) != 0;
    const bool weights = (drawFlags & kDrawBlended) != 0;
    // Chosen from the flags PrepareDraw returned, not from the mesh: a skinned mesh already
    // deformed on the processor takes the plain depth technique unless its palette was requested.
    const int32_t which = palette && weights ? Tav3dShaderParameters::kShadowDepthSkinnedBlended
                          : palette          ? Tav3dShaderParameters::kShadowDepthSkinned
                          : weights          ? Tav3dShaderParameters::kShadowDepthBlended
                                             : Tav3dShaderParameters::kShadowDepth;
    TavShaderTechnique* technique = p.shadowTechniques[which];
    g_shadowTechnique = technique;
    if (!technique)
        return;
    // If no material is hidden, a single call draws the whole index buffer, as depth does not
    // depend on the material. A material without a renderer instance counts as shown.
    bool allVisible = true;
    for (const Tav3dMeshMaterial& m : materials)
        if (m.rendererInstance && !m.rendererInstance->enabled)
            allVisible = false;
    if (allVisible) {
        if (indexCount >= 3)
            backend->DrawIndexed(technique, 4 /* GL_TRIANGLES */, 0, indexCount / 3);
        return;
    }
    // One hidden material forces a draw per material range. Fewer than three indices make no
    // triangle and are skipped; 38 indices draw 12 triangles.
    for (const Tav3dMeshMaterial& m : materials)
        if (m.indexCount >= 3 && (!m.rendererInstance || m.rendererInstance->enabled))
            backend->DrawIndexed(technique, 4 /* GL_TRIANGLES */, m.firstIndex, m.indexCount / 3);
}
