/*
 * Draws model instances through objects that link themselves into global lists: one of all
 * renderables, and one per pass for those with something to draw in it. AddInstance creates an
 * owned instance and RegisterInstance files it under opaque, transparent or both. Each frame
 * UpdateAll advances animations and refreshes the drawing transforms, then RenderOpaqueAll and
 * RenderTransparentAll walk the pass lists with their own device state and call RenderPass. The
 * lists are plain globals without locking, and a renderable must not be destroyed while one of
 * these walks stands on it.
 */
#include "Renderable/GameRenderable.h"

#include "Shadow/RenderShadow.h"

#include "Tav3d.h"
#include "Tav3dAnimationController.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dShadow.h"
#include "Tav3dSkeleton.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <string>

// Ties a controller to its name and to the instance it was made from. The entry owns the
// controller but only refers to the instance, which is how DestroyInstance finds the entries that
// must go with it.
struct GameRenderable::AnimationEntry {
    std::string name;
    Tav3dInstance* instance = nullptr;
    Tav3dInstanceAnimationController* controller = nullptr;
};

namespace {

// Built on the first call, so it exists whenever AddInstance needs it, whatever the order of
// static initialisation.
TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("GameRenderable");
    return s_id;
}

// The global lists. Every renderable unlinks itself when it goes, so they
// hold only live renderables.
GameRenderableList g_all;
GameRenderableList g_passes[GameRenderable::kPassCount];

// While this is null, DrawInstance calls the instance's own Render.
GameRenderable::DrawFunction g_draw = nullptr;

// Expects a link that is in no list: its old neighbours are overwritten unread, so linking it
// twice would break the chain. Joining at the tail makes the walk order the order of linking.
void LinkTail(GameRenderableList& list, GameRenderableLink& link)
{
    link.list = &list;
    link.next = nullptr;
    link.previous = list.tail;
    if (list.tail)
        list.tail->next = &link;
    else
        list.head = &link;
    list.tail = &link;
    ++list.count;
}

// A link in no list is left alone, so the destructor can pass links that never joined a pass. The
// owner stays set and the link can be joined again later.
void Unlink(GameRenderableLink& link)
{
    GameRenderableList* list = link.list;
    if (!list)
        return;
    if (link.previous)
        link.previous->next = link.next;
    else
        list->head = link.next;
    if (link.next)
        link.next->previous = link.previous;
    else
        list->tail = link.previous;
    --list->count;
    link.next = link.previous = nullptr;
    link.list = nullptr;
}

bool Contains(const std::vector<Tav3dInstance*>& list, const Tav3dInstance* instance)
{
    return std::find(list.begin(), list.end(), instance) != list.end();
}

// Takes out the first match and keeps the order of the rest. One match is enough for the pass
// lists, since RegisterInstance never adds an instance to the same list twice.
bool Erase(std::vector<Tav3dInstance*>& list, const Tav3dInstance* instance)
{
    const auto it = std::find(list.begin(), list.end(), instance);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Row-vector rotation of a quaternion (x, y, z, w).
void RotationRows(const float q[4], TavMatrix& out)
{
    // A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives row 0 = (0, 1, 0) and row 1 = (-1,
    // 0, 0), so x turns to y. The quaternion must have unit length: (0, 0, 0, 2) would put 4 on
    // the diagonal and scale the model. Row 3 is not written here; SetTransform fills it.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out.rows[0][0] = x * x + w * w - y * y - z * z;
    out.rows[0][1] = 2.0f * (x * y + z * w);
    out.rows[0][2] = 2.0f * (x * z - y * w);
    out.rows[1][0] = 2.0f * (x * y - z * w);
    out.rows[1][1] = w * w - x * x + y * y - z * z;
    out.rows[1][2] = 2.0f * (y * z + x * w);
    out.rows[2][0] = 2.0f * (x * z + y * w);
    out.rows[2][1] = 2.0f * (y * z - x * w);
    out.rows[2][2] = w * w - x * x - y * y + z * z;
    out.rows[0][3] = out.rows[1][3] = out.rows[2][3] = 0.0f;
}

void DrawInstance(Tav3dInstance* instance, uint32_t flags)
{
    if (g_draw)
        g_draw(instance, flags);
    else
        instance->Render(0, flags);
}

// Compares bits, relying on a default TavMatrix being the identity. An element of -0.0 therefore
// counts as different and takes the multiplied path.
bool IsIdentity(const TavMatrix& matrix)
{
    static const TavMatrix kIdentity;
    return std::memcmp(matrix.rows, kIdentity.rows, sizeof kIdentity.rows) == 0;
}

// The drawing transform of one instance: the offset matrix applied about the
// instance's box centre (its skeleton's box when it has one). The identity
// leaves the instance's own matrix, so it is not multiplied out.
void UpdateInstanceTransform(Tav3dInstance& instance, const TavMatrix& offset, bool identity)
{
    if (identity) {
        instance.UpdateRenderTransform();
        if (instance.hasDeformedSet)
            instance.UpdateMeshVertices(Tav3dInstance::kDeformBlend | Tav3dInstance::kDeformSkin);
        return;
    }
    const TavMatrix own = instance.worldMatrix;
    const float* centre = instance.boxCentre;
    const float* r3 = own.rows[3];
    const float p[4] = {r3[0] + centre[0], r3[1] + centre[1], r3[2] + centre[2], 0.0f};
    const float f[4] = {-centre[0], -centre[1], -centre[2], r3[3]};
    TavMatrix moved;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            const float* o = offset.rows[k];
            moved.rows[k][j] = o[0] * own.rows[0][j] + o[1] * own.rows[1][j] + o[2] * own.rows[2][j] + o[3] * f[j] +
                               (k == 3 ? p[j] : 0.0f);
        }
    // The moved matrix is in place only while the render transform is derived from it. Putting the
    // instance's own back keeps the offset from being applied again on top of itself at the next
    // UpdateAll.
    instance.worldMatrix = moved;
    instance.UpdateRenderTransform();
    instance.worldMatrix = own;
    if (instance.hasDeformedSet)
        instance.UpdateMeshVertices(Tav3dInstance::kDeformBlend | Tav3dInstance::kDeformSkin);
}

} // namespace

// The renderable is in the global list from construction on, so UpdateAll already visits it. The
// pass links only learn their owner here and join a list when RegisterInstance finds something to
// draw.
GameRenderable::GameRenderable()
{
    m_allLink.owner = this;
    for (GameRenderableLink& link : m_passLinks)
        link.owner = this;
    LinkTail(g_all, m_allLink);
}

GameRenderable::GameRenderable(const char*) : GameRenderable() {}

// Controllers go before the instances they were made from. Only instances in m_instances are
// destroyed; one that was merely registered stays with whoever created it.
GameRenderable::~GameRenderable()
{
    for (AnimationEntry* entry : m_animations) {
        Tav3dInstanceAnimationController::Destroy(entry->controller);
        delete entry;
    }
    m_animations.clear();
    for (Tav3dInstance* instance : m_instances)
        Tav3dInstance::Destroy(instance);
    m_instances.clear();
    ::Unlink(m_allLink);
    for (GameRenderableLink& link : m_passLinks)
        ::Unlink(link);
}

// The global qualifier matters: an unqualified call would find this member again and recurse
// without end.
void GameRenderable::Unlink(GameRenderableLink& link)
{
    ::Unlink(link);
}

// Works only on instances this renderable owns; null and others are ignored. Pass lists and
// animation entries let go of the pointer before the instance is destroyed, and InstancesChanged
// runs last, when no list holds it any more.
void GameRenderable::DestroyInstance(Tav3dInstance* instance)
{
    if (!instance || !Contains(m_instances, instance))
        return;
    // The renderable leaves a pass when its last instance there is erased. A later
    // RegisterInstance links it again, at the tail.
    for (int32_t pass = 0; pass < kPassCount; ++pass)
        if (Erase(m_passLists[pass], instance) && m_passLists[pass].empty())
            Unlink(m_passLinks[pass]);
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if ((*it)->instance == instance) {
            Tav3dInstanceAnimationController::Destroy((*it)->controller);
            delete *it;
            // erase returns the following entry, so the iterator advances only in the other
            // branch.
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
    Erase(m_instances, instance);
    Tav3dInstance::Destroy(instance);
    InstancesChanged();
}

const std::vector<Tav3dInstance*>& GameRenderable::GetPassList(int32_t pass) const
{
    // A pass number other than kTransparentPass gives the opaque list, which keeps the index in
    // range.
    return m_passLists[pass == kTransparentPass ? kTransparentPass : kOpaquePass];
}

Tav3dInstance* GameRenderable::GetFirstInstance(int32_t pass) const
{
    const std::vector<Tav3dInstance*>& list = GetPassList(pass);
    return list.empty() ? nullptr : list.front();
}

// The map index is set before the shadow set is asked for. The set stays active until
// ClearShadowSettings, which RenderPass calls after its last instance.
void GameRenderable::ApplyShadowSettings(int32_t)
{
    RenderShadow::SetShadowMapIndex(shadowMapIndex);
    Tav3dShadow::SetActive(RenderShadow::GetShadowSet());
}

void GameRenderable::ClearShadowSettings(int32_t)
{
    Tav3dShadow::SetActive(nullptr);
}

void GameRenderable::UpdateAnimations(float dt)
{
    for (AnimationEntry* entry : m_animations) {
        entry->controller->time += static_cast<double>(dt);
        entry->controller->Update();
    }
}

// Returns null, with nothing added, when the asset or node is missing, the scene is not found or
// creation fails. An instance with neither opaque nor translucent parts is still owned and
// returned, but sits in no pass list, so SetMatrix and UpdateAll do not reach it.
Tav3dInstance* GameRenderable::AddInstance(Tav3dDatabase* asset, const char* node)
{
    if (!asset || !node || !asset->FindScene(node))
        return nullptr;
    Tav3dInstance* instance = asset->CreateInstance(&MemoryId(), node, 0);
    if (!instance)
        return nullptr;
    // The world matrix comes first so that the box and the render transform are worked out from
    // the renderable's present place.
    instance->worldMatrix = m_world;
    instance->ComputeBoundingBox();
    instance->UpdateRenderTransform();
    m_instances.push_back(instance);
    RegisterInstance(instance);
    return instance;
}

// An instance with both kinds of parts goes into both lists, and RenderPass picks the parts by its
// flag. Registering again adds no duplicate, so this can be repeated after the instance's flags
// change; it does not take an instance out of a list.
void GameRenderable::RegisterInstance(Tav3dInstance* instance)
{
    if (!instance)
        return;
    const bool has[kPassCount] = {instance->hasOpaque != 0, instance->hasTranslucent != 0};
    for (int32_t pass = 0; pass < kPassCount; ++pass) {
        if (!has[pass])
            continue;
        if (!Contains(m_passLists[pass], instance))
            m_passLists[pass].push_back(instance);
        // Tested apart from the instance list, because RemoveInstance can empty that list and
        // leave the link joined.
        if (!m_passLinks[pass].list)
            LinkTail(g_passes[pass], m_passLinks[pass]);
    }
    InstancesChanged();
}

// Stops the drawing only. An owned instance stays in m_instances, with its animation entries,
// until DestroyInstance or the destructor, and can be registered again.
void GameRenderable::RemoveInstance(Tav3dInstance* instance)
{
    for (std::vector<Tav3dInstance*>& list : m_passLists)
        Erase(list, instance);
    InstancesChanged();
}

// Asks the pass lists, not ownership: an owned instance that RemoveInstance took out gives false.
bool GameRenderable::HasInstance(const Tav3dInstance* instance) const
{
    return Contains(m_passLists[0], instance) || Contains(m_passLists[1], instance);
}

// The position's fourth element is not read; the matrix gets 1 there.
void GameRenderable::SetTransform(const float position[4], const float rotation[4])
{
    TavMatrix matrix;
    RotationRows(rotation, matrix);
    matrix.rows[3][0] = position[0];
    matrix.rows[3][1] = position[1];
    matrix.rows[3][2] = position[2];
    matrix.rows[3][3] = 1.0f;
    SetMatrix(matrix);
}

// Writes the matrices only. The boxes follow at UpdateInstances and the drawing transforms at
// UpdateAll; m_world is kept for instances added later.
void GameRenderable::SetMatrix(const TavMatrix& matrix)
{
    m_world = matrix;
    for (const std::vector<Tav3dInstance*>& list : m_passLists)
        for (Tav3dInstance* instance : list)
            instance->worldMatrix = matrix;
}

void GameRenderable::UpdateInstances()
{
    for (const std::vector<Tav3dInstance*>& list : m_passLists)
        for (Tav3dInstance* instance : list)
            instance->ComputeBoundingBox();
}

// Merges the boxes the instances already store, so call UpdateInstances first after a move. With
// no instance, min stays above max while centre and half extent are 0.
void GameRenderable::ComputeBounds(GameRenderBounds& out) const
{
    constexpr float kMax = 3.4028235e38f;
    for (int j = 0; j < 3; ++j) {
        out.min[j] = kMax;
        out.max[j] = -kMax;
    }
    out.min[3] = out.max[3] = 1.0f;
    bool any = false;
    for (const std::vector<Tav3dInstance*>& list : m_passLists)
        for (const Tav3dInstance* instance : list) {
            any = true;
            for (int j = 0; j < 3; ++j) {
                out.min[j] = std::min(out.min[j], instance->boxMin[j]);
                out.max[j] = std::max(out.max[j], instance->boxMax[j]);
            }
        }
    for (int j = 0; j < 3; ++j) {
        // A span from 2 to 6 gives centre 4 and half extent 2.
        out.centre[j] = any ? (out.min[j] + out.max[j]) * 0.5f : 0.0f;
        out.halfExtent[j] = any ? out.max[j] - out.centre[j] : 0.0f;
    }
    out.centre[3] = 1.0f;
    out.halfExtent[3] = 0.0f;
}

// The largest radius among the drawn instances, taken from the skeleton's box when there is one; 0
// when there are none.
float GameRenderable::GetMaxInstanceValue() const
{
    float radius = 0.0f;
    for (const std::vector<Tav3dInstance*>& list : m_passLists)
        for (const Tav3dInstance* instance : list)
            radius = std::max(radius, instance->skeletonInstance ? instance->skeletonInstance->boxRadius
                                                                 : instance->boundingRadius);
    return radius;
}

// The renderable keeps ownership of the returned controller. A null name is stored as an empty
// one, and names may repeat: FindAnimationController then returns the one added first.
Tav3dInstanceAnimationController* GameRenderable::AddAnimationController(Tav3dInstance* instance, const char* name)
{
    if (!instance)
        return nullptr;
    auto* entry = new AnimationEntry;
    entry->name = name ? name : "";
    entry->instance = instance;
    entry->controller = instance->CreateAnimationController();
    m_animations.push_back(entry);
    return entry->controller;
}

Tav3dInstanceAnimationController* GameRenderable::FindAnimationController(const char* name) const
{
    if (!name)
        return nullptr;
    for (const AnimationEntry* entry : m_animations)
        if (entry->name == name)
            return entry->controller;
    return nullptr;
}

// Only the opaque list is drawn into the map, so a purely translucent instance casts nothing. One
// with both kinds of parts is drawn once with both pass bits, 1 | 2 = 3.
void GameRenderable::RenderToShadowMap()
{
    // A shape that outgrows its model's bounds (ExtraRenderFlags) is drawn
    // into the map without the test of those bounds, as on the screen.
    const uint32_t flags = ExtraRenderFlags() | 3u;
    for (Tav3dInstance* instance : m_passLists[kOpaquePass])
        instance->RenderToShadowMap(flags);
}

// Each driver works on the first instance of the pass with its own index, and is handed null when
// that pass is empty.
void GameRenderable::UpdateJointMappings()
{
    for (int32_t i = 0; i < 2; ++i)
        if (m_jointDrivers[i])
            m_jointDrivers[i]->Drive(GetFirstInstance(i));
}

void GameRenderable::UpdateAll(float dt)
{
    for (GameRenderableLink* link = g_all.head; link; link = link->next) {
        GameRenderable* renderable = link->owner;
        // Animations advance before the transforms, so that the vertices are deformed with this
        // frame's pose.
        renderable->UpdateAnimations(dt);
        const bool identity = IsIdentity(renderable->m_offset);
        for (const std::vector<Tav3dInstance*>& list : renderable->m_passLists)
            for (Tav3dInstance* instance : list)
                UpdateInstanceTransform(*instance, renderable->m_offset, identity);
    }
}

void GameRenderable::RenderPass(GameRenderable* renderable, int32_t pass)
{
    // Leaving here, before the shadow settings are applied, means a skipped renderable does not
    // touch the shadow state.
    if (!renderable || renderable->IsHidden() || !renderable->visible || !renderable->ready)
        return;
    renderable->ApplyShadowSettings(pass);
    // The pass bit is added to the renderable's own flags: extra flags of 8 in the transparent
    // pass give 8 | 2 = 10.
    const uint32_t passFlag = pass == kOpaquePass ? 1u : pass == kTransparentPass ? 2u : 3u;
    const uint32_t flags = renderable->ExtraRenderFlags() | passFlag;
    const std::vector<Tav3dInstance*>& list = renderable->m_passLists[pass == kTransparentPass ? 1 : 0];
    for (Tav3dInstance* instance : list)
        DrawInstance(instance, flags);
    renderable->ClearShadowSettings(pass);
}

namespace {

// Lights 0 and 1 take the game's shadows while renderables draw.
void SetRenderablesLightsShadowed(bool shadowed)
{
    for (int32_t light = 0; light < 2; ++light) {
        Tav3dLight4& record = Tav3dLighting::GetLight(light);
        // Lighting is marked changed only when a flag really flips.
        if ((record.shadowFlag != 0) != shadowed) {
            record.shadowFlag = shadowed ? 1 : 0;
            Tav3dLighting::MarkChanged();
        }
    }
}

} // namespace

// Opaque comes first: the transparent pass blends over the colours and tests against the depths it
// leaves.
void GameRenderable::RenderAll()
{
    RenderOpaqueAll();
    RenderTransparentAll();
}

void GameRenderable::RenderOpaqueAll()
{
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    // A renderable's shadow is black where the map says so; the environment
    // sets the level's own ambience for the ground.
    RenderShadow::SetShadowAmbient(0.0f);
    TavGraphicsDevice::SetBlend(0);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetCullMode(0);
    SetRenderablesLightsShadowed(true);
    // SkipsOpaquePass is asked here and not in RenderPass, so a direct RenderPass call still draws
    // such a renderable.
    for (GameRenderableLink* link = g_passes[kOpaquePass].head; link; link = link->next)
        if (!link->owner->SkipsOpaquePass())
            RenderPass(link->owner, kOpaquePass);
    TavGraphicsDevice::SetRenderStates(saved);
    SetRenderablesLightsShadowed(false);
}

void GameRenderable::RenderTransparentAll()
{
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    RenderShadow::SetShadowAmbient(0.0f);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetCullMode(0);
    SetRenderablesLightsShadowed(true);
    // Premultiplied-alpha over.
    TavGraphicsDevice::SetBlend(1);
    // Colour is source + destination * (1 - source alpha): a premultiplied 0.2 with alpha 0.5 over
    // 0.8 gives 0.2 + 0.4 = 0.6. The alpha equation differs, and simply stores the source's 0.5.
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD);
    // With depth writes off, a transparent surface does not hide another drawn after it. They are
    // drawn in link order, not sorted by distance.
    TavGraphicsDevice::SetDepthWrite(0);
    for (GameRenderableLink* link = g_passes[kTransparentPass].head; link; link = link->next)
        RenderPass(link->owner, kTransparentPass);
    TavGraphicsDevice::SetRenderStates(saved);
    SetRenderablesLightsShadowed(false);
}

void GameRenderable::DestroyAll()
{
    // Ends because each destructor unlinks its renderable and so moves the head on. Reading the
    // head afresh each time also allows a destructor to delete other renderables. All of them must
    // have come from new.
    while (g_all.head)
        delete g_all.head->owner;
}

// Sets the defaults to opaque black diffuse and no specular. Without a backend nothing happens,
// and a parameter the backend does not know is skipped.
void GameRenderable::InitialiseShaderParameters()
{
    Tav3dShaderBackend* backend = Tav3d::GetShaderBackend();
    if (!backend)
        return;
    static constexpr float kDiffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kSpecular = 0.0f;
    if (TavShaderParameter* diffuse = backend->FindParameter(nullptr, "g_instanceDiffuse"))
        backend->SetParameter(diffuse, kDiffuse, 4, 0);
    if (TavShaderParameter* specular = backend->FindParameter(nullptr, "g_instanceSpecular"))
        backend->SetParameter(specular, &kSpecular, 1, 0);
}

const GameRenderableList& GameRenderable::GetAllList()
{
    return g_all;
}

// Returns the whole list record, not just its head, with the same fallback to opaque as
// GetPassList.
const GameRenderableList& GameRenderable::GetPassListHead(int32_t pass)
{
    return g_passes[pass == kTransparentPass ? 1 : 0];
}

// Replaces the drawing of every later RenderPass, for all renderables; null goes back to the
// instances' own Render. Shadow map drawing does not go through it.
void GameRenderable::SetDrawFunction(DrawFunction draw)
{
    g_draw = draw;
}
