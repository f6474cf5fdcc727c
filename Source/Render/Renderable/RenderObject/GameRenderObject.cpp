/*
 * Draws a world object and keeps its model pieces in step with its physics entity.
 * CreateSubInstanceTransforms binds each named piece to a physics matrix once, and FrameUpdate
 * then refreshes those matrices, copies them into the instances, advances the object's animation
 * and updates its effects. Physics, model and world object may each be absent, and the methods
 * that need one of the first two do nothing or return false without it. Bindings and borrowed
 * animations are pointers to data owned elsewhere.
 */
#include "Renderable/RenderObject/GameRenderObject.h"

#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "GameRender.h"

#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns an animation name into an animation record. While it is null, every start by name reports
// kAnimationUnknown.
GameRenderObject::AnimationMaker g_maker = nullptr;

// Row-vector matrix of a pose (rotation x, y, z, w; position).
void PoseMatrix(const float q[4], const float p[3], TavMatrix& out)
{
    // Expects a unit quaternion; another length would scale the axes by its square. A quarter turn
    // about z (z and w about 0.7071) gives row 0 as (0, 1, 0) and row 1 as (-1, 0, 0).
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out.rows[0][0] = x * x + w * w - y * y - z * z;
    out.rows[0][1] = 2.0f * (x * y + z * w);
    out.rows[0][2] = 2.0f * (x * z - y * w);
    out.rows[0][3] = 0.0f;
    out.rows[1][0] = 2.0f * (x * y - z * w);
    out.rows[1][1] = y * y + w * w - x * x - z * z;
    out.rows[1][2] = 2.0f * (y * z + x * w);
    out.rows[1][3] = 0.0f;
    out.rows[2][0] = 2.0f * (x * z + y * w);
    out.rows[2][1] = 2.0f * (y * z - x * w);
    out.rows[2][2] = z * z + w * w - x * x - y * y;
    out.rows[2][3] = 0.0f;
    out.rows[3][0] = p[0];
    out.rows[3][1] = p[1];
    out.rows[3][2] = p[2];
    out.rows[3][3] = 1.0f;
}

} // namespace

GameRenderObject* GameRenderObject::Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                           const char* name)
{
    if (!objectSpec)
        return nullptr;
    // The asset may be null: the object is still created, with no instances to draw.
    Tav3dDatabase* asset = DynamicObjectSpecification::GetRenderAsset(objectSpec, false);
    const auto* effects = static_cast<const RenderObjectEffectsRecord*>(objectSpec->renderable.effects.get());
    auto* renderer = new GameRenderObject(asset, physicsEntity, objectSpec->renderable.visible, name, effects);
    // Every world object shows its wear.
    renderer->SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
    return renderer;
}

void GameRenderObject::Release(GameRenderObject*& slot)
{
    // Takes the caller's pointer by reference so that it cannot be left dangling; an empty slot is
    // harmless.
    delete slot;
    slot = nullptr;
}

GameRenderObject::GameRenderObject(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visibleFlag,
                                   const char* name, const RenderObjectEffectsRecord* effects)
    : GameRenderable(name), m_asset(asset), m_physics(physicsEntity),
      m_effects(std::in_place, this, effects)
{
    // Stays 0 until the first FrameUpdate has finished, when the object has been through one full
    // update.
    ready = 0;
    visible = visibleFlag ? 1 : 0;
    SetMatrix(TavMatrix());
    OffsetMatrix() = TavMatrix();
    CreatePassInstances();
}

GameRenderObject::~GameRenderObject()
{
    // The bindings point at matrices in the physics entity, so clearing them frees nothing there.
    m_bindings.clear();
    GetJointDriver(0) = nullptr;
    GetJointDriver(1) = nullptr;
    // The effects' animation records are only borrowed: let go first.
    DropAnimation();
    m_effects.reset();
}

void GameRenderObject::DropAnimation()
{
    // The record itself says who frees it, so it must still be alive at this point. That is why
    // the destructor calls this before it resets the effects.
    if (m_animation && m_animation->owned)
        delete m_animation;
    m_animation = nullptr;
}

void GameRenderObject::CreatePassInstances()
{
    if (!m_asset)
        return;
    AddInstance(m_asset, "ENVIRONMENT");
    // ANIMATIONS stands in when ENVIRONMENT produced no opaque instance. TRANSPARENCY is tried in
    // either case.
    if (!GetFirstInstance(kOpaquePass))
        AddInstance(m_asset, "ANIMATIONS");
    AddInstance(m_asset, "TRANSPARENCY");
}

// Returns no actor: it runs the physics entity's own transform update, ahead of the copy in
// UpdateSubInstanceTransforms that reads the entity's matrices. There is nothing to refresh before
// the bindings are built.
void GameRenderObject::GetOwnerActor()
{
    if (m_bindingsBuilt && m_physics)
        m_physics->UpdateSubInstanceTransforms();
}

void GameRenderObject::UpdateAnimatedTransform()
{
    // Without an animation the object's own matrix is left alone here, and bound pieces get their
    // placement through their bindings.
    if (m_animation)
        UpdateTransformFromActor();
}

void GameRenderObject::UpdateTransformFromActor()
{
    if (!m_physics)
        return;
    const platform::physics::Quat q = m_physics->GetRootOrientation();
    const platform::physics::Vec3 p = m_physics->GetRootPosition();
    const float rotation[4] = {q.x, q.y, q.z, q.w};
    const float position[3] = {p.x, p.y, p.z};
    TavMatrix matrix;
    PoseMatrix(rotation, position, matrix);
    SetMatrix(matrix);
}

void GameRenderObject::CreateSubInstanceTransforms()
{
    if (m_bindingsBuilt || !m_physics)
        return;
    // Set once physics is known to exist, so a call made without it can be repeated later. It must
    // also be set before the two calls at the end, which return early while it is false.
    m_bindingsBuilt = true;
    const int32_t count =
        m_asset ? static_cast<int32_t>(m_asset->GetNameTable(Tav3dNameTable::kSubScenes).names.size()) : 0;
    // Slot i stands for sub-scene i of the model's name table; UpdateSubInstanceTransforms uses
    // the same number to find the piece.
    m_bindings.assign(static_cast<size_t>(count), Binding{});
    for (int32_t i = 0; i < count; ++i) {
        const char* name = m_asset->GetNameTable(Tav3dNameTable::kSubScenes).GetName(i);
        Binding& binding = m_bindings[static_cast<size_t>(i)];
        // An actor of the piece's name is preferred, and a shape is looked up when there is none.
        // A piece with neither keeps a null matrix and is skipped when copying.
        if (const PhysicsMatrix* matrix = m_physics->BindSubInstanceToActor(name)) {
            binding.matrix = matrix;
            for (const auto& actor : m_physics->GetActorRecords())
                if (&actor->worldMatrix == matrix)
                    binding.isStatic = PhysicsEntity::IsActorStatic(actor->actor);
        } else if (const PhysicsMatrix* shape = m_physics->BindSubInstanceToShape(name)) {
            binding.matrix = shape;
            for (const auto& actor : m_physics->GetActorRecords())
                for (const auto& record : actor->shapes)
                    if (&record->worldMatrix == shape)
                        binding.isStatic = PhysicsEntity::IsActorStatic(actor->actor);
        }
    }
    GetOwnerActor();
    // Forced, because static pieces are left out of unforced updates and would otherwise never get
    // their first placement.
    UpdateSubInstanceTransforms(1);
}

void GameRenderObject::UpdateSubInstanceTransforms(int32_t force)
{
    if (!m_bindingsBuilt || !m_physics || m_bindings.empty())
        return;
    bool copied = false;
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& binding = m_bindings[i];
        // Exactly 1 includes the static pieces; any other value leaves them where they were last
        // put.
        if (!binding.matrix || (force != 1 && binding.isStatic))
            continue;
        Tav3dSubInstance* sub = nullptr;
        // Stops at the first instance that has the piece, with passes in order, so one
        // sub-instance is written per binding.
        for (int32_t pass = 0; pass < kPassCount && !sub; ++pass)
            for (Tav3dInstance* instance : GetPassList(pass))
                if ((sub = instance->FindSubSceneByIndex(static_cast<int32_t>(i))) != nullptr)
                    break;
        // A bound piece the instances lack is skipped.
        if (!sub)
            continue;
        // A raw copy of the whole matrix, which relies on the physics and render matrices having
        // the same size and row layout.
        std::memcpy(sub->worldMatrix.rows, binding.matrix->m, sizeof sub->worldMatrix.rows);
        sub->transformDirty = 1;
        copied = true;
    }
    if (!copied)
        return;
    // Done once after all the copies instead of per piece, and skipped entirely when nothing was
    // written.
    for (int32_t pass = 0; pass < kPassCount; ++pass)
        for (Tav3dInstance* instance : GetPassList(pass))
            instance->UpdateSubInstanceTransforms();
}

void GameRenderObject::SetAnimationMaker(AnimationMaker maker)
{
    g_maker = maker;
}

int32_t GameRenderObject::SetObjectAnimation(const char* name, int32_t replace)
{
    if (m_animation) {
        // Replacing takes exactly 1. The running animation is then dropped before the name is
        // looked up, so an unknown name still ends it.
        if (replace != 1)
            return kAnimationBusy;
        DropAnimation();
    }
    m_animation = g_maker && name ? g_maker(name) : nullptr;
    return m_animation ? kAnimationStarted : kAnimationUnknown;
}

int32_t GameRenderObject::SetObjectAnimation(GameRenderObjectAnimation* animation, int32_t replace)
{
    if (m_animation) {
        if (replace != 1)
            return kAnimationBusy;
        // Passing the running record again restarts it. Dropping it first would delete an owned
        // record that is about to be used.
        if (m_animation != animation)
            DropAnimation();
    }
    m_animation = animation;
    // Null together with replace 1 is a way to stop the current animation, though it reports
    // kAnimationUnknown.
    if (!animation)
        return kAnimationUnknown;
    animation->time = 0.0f;
    return kAnimationStarted;
}

void GameRenderObject::UpdateObjectAnimation(float dt)
{
    if (!m_animation)
        return;
    // Held in a local because DropAnimation may delete the record before the offset is written.
    TavMatrix sample;
    m_animation->Advance(dt, sample);
    if (m_animation->time >= m_animation->duration)
        DropAnimation();
    // The last sample stays once the animation is over.
    OffsetMatrix() = sample;
}

// Physics matrices are refreshed before they are copied, and the copies are made before the joint
// mappings. The animation advances after that, so the frame in which it ends has still moved its
// static pieces.
void GameRenderObject::FrameUpdate(float dt)
{
    UpdateAnimatedTransform();
    GetOwnerActor();
    UpdateSubInstanceTransforms(m_animation ? 1 : 0);
    UpdateJointMappings();
    UpdateObjectAnimation(dt);
    m_effects->Update(dt);
    ready = 1;
}

void GameRenderObject::SetMaterialVector(const char* pattern, const char* parameter, const float value[4])
{
    for (int32_t pass = 0; pass < kPassCount; ++pass)
        for (Tav3dInstance* instance : GetPassList(pass))
            instance->SetMaterialParameterVector(pattern, parameter, value);
}

void GameRenderObject::SetMaterialFloat(const char* pattern, const char* parameter, float value)
{
    for (int32_t pass = 0; pass < kPassCount; ++pass)
        for (Tav3dInstance* instance : GetPassList(pass))
            instance->SetMaterialParameterFloat(pattern, parameter, value);
}

bool GameRenderObject::GetMaterialSlots(const char* pattern, const char* parameter, int32_t size,
                                        std::vector<uint8_t*>& out)
{
    for (int32_t pass = 0; pass < kPassCount; ++pass)
        for (Tav3dInstance* instance : GetPassList(pass))
            instance->GetMaterialParameterAddresses(pattern, parameter, size, out);
    // True even when no instance has the parameter, so callers should look at `out`. The addresses
    // point into the instances and are good only while those exist.
    return true;
}

const ObjectUsage* GameRenderObject::GetUsage() const
{
    return m_worldObject ? m_worldObject->GetObjectUsage() : nullptr;
}

const ObjectUsage* const* GameRenderObject::GetUsageSlot() const
{
    // Static, so that an object without a world object still yields a lasting address whose
    // content reads as null.
    static const ObjectUsage* const s_none = nullptr;
    return m_worldObject ? m_worldObject->GetUsageSlot() : &s_none;
}

bool GameRenderObject::GetShapeWorldPosition(const char* shapeName, float out[3]) const
{
    const PhysicsShapeRecord* shape = m_physics && shapeName ? m_physics->FindShapeByActorName(shapeName) : nullptr;
    if (!shape)
        return false;
    // Asks physics for the position at the time of the call. `out` is not written when the shape
    // is not found.
    const platform::physics::Vec3 p = m_physics->GetWorldPosition(*shape);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return true;
}

bool GameRenderObject::GetViewerPosition(float out[3]) const
{
    const Tav3dCamera& camera = GameRender::GetWorldCamera();
    // Without a valid camera the position is refused instead of being read from a stale matrix.
    if (!camera.valid)
        return false;
    // The camera matrix's row 3 is its position.
    for (int i = 0; i < 3; ++i)
        out[i] = camera.sets[0].cameraMatrix.rows[3][i];
    return true;
}

bool GameRenderObject::GetEntityBounds(float outCentre[3], float outSize[3]) const
{
    if (!m_physics)
        return false;
    platform::physics::Vec3 centre, size;
    m_physics->GetWorldBounds(centre, size);
    outCentre[0] = centre.x;
    outCentre[1] = centre.y;
    outCentre[2] = centre.z;
    outSize[0] = size.x;
    outSize[1] = size.y;
    outSize[2] = size.z;
    return true;
}

bool GameRenderObject::GetActorWorldMatrix(const char* actorName, float out[16]) const
{
    PhysicsActorRecord* actor = m_physics && actorName ? m_physics->FindActorRecord(actorName) : nullptr;
    // A record can exist without a live actor, and there is no pose to read in that case.
    if (!actor || !actor->actor)
        return false;
    // Built from the actor's current pose, not from the matrix stored in the record, and copied
    // out as 16 floats row by row.
    const PhysicsMatrix m = PhysicsMatrix::FromTransform(PhysicsEntity::GetActorPose(*actor));
    std::memcpy(out, &m.m[0][0], 16 * sizeof(float));
    return true;
}

bool GameRenderObject::GetGrabPoint(float outGrab[3], float outActor[3]) const
{
    return CustomGrabPointManager::GetObjectGrabPoint(m_worldObject, outGrab, outActor);
}

bool GameRenderObject::GetEntityPosition(float out[3]) const
{
    if (!m_physics)
        return false;
    const platform::physics::Vec3 p = m_physics->GetRootPosition();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return true;
}

// Moves the object's box to its world position by translation alone; no rotation is applied to it
// here.
void GameRenderObject::GetWorldCentre(GameRenderBounds& out) const
{
    ComputeBounds(out);
    float origin[3];
    // The physics position is preferred, since FrameUpdate refreshes the object's matrix from
    // physics only while an animation plays.
    if (m_physics) {
        const platform::physics::Vec3 p = m_physics->GetRootPosition();
        origin[0] = p.x;
        origin[1] = p.y;
        origin[2] = p.z;
    } else {
        const TavMatrix& world = GetMatrix();
        for (int j = 0; j < 3; ++j)
            origin[j] = world.rows[3][j];
    }
    for (int j = 0; j < 3; ++j) {
        // Sorting the two ends keeps min below max even if the box came in reversed. Ends -1 and 3
        // at origin 10 become 9 and 13, with centre 11 and half extent 2.
        const float a = out.min[j] + origin[j], b = out.max[j] + origin[j];
        out.min[j] = std::min(a, b);
        out.max[j] = std::max(a, b);
        out.centre[j] = (out.min[j] + out.max[j]) * 0.5f;
        out.halfExtent[j] = out.max[j] - out.centre[j];
    }
    // The fourth component is 1 for the positions and 0 for the extent, which is a size and must
    // not pick up a translation.
    out.min[3] = out.max[3] = out.centre[3] = 1.0f;
    out.halfExtent[3] = 0.0f;
}
