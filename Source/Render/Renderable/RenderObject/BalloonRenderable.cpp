/*
 * Draws a balloon by turning its owner's state into blend weights, tint, specular and a ring
 * placement. The constructor caches the model instance and its blend targets, adds the ring and
 * poses the first shape. Each UpdateAnimations reads the owner again, writes the weights into the
 * cached targets, refreshes the instances and then places or hides the ring. Tint and specular
 * reach the shader separately, through the shadow-settings calls around each pass's draws. The
 * owner is held by reference and read every frame, so it must outlive the renderer.
 */
#include "Renderable/RenderObject/BalloonRenderable.h"

#include "Balloon/Balloon.h"
#include "BodyMotion.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "Tav3d.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dShaderBackend.h"

#include <algorithm>

namespace pp = platform::physics;

namespace {

// Does nothing when there is no shader backend or it does not know the name. `value` must point at
// `count` floats: four for the diffuse tint, one for the specular.
void SetShaderParameter(const char* name, const float* value, int32_t count)
{
    Tav3dShaderBackend* backend = Tav3d::GetShaderBackend();
    if (!backend)
        return;
    if (TavShaderParameter* parameter = backend->FindParameter(nullptr, name))
        backend->SetParameter(parameter, value, count, 0);
}

} // namespace

BalloonRenderable* BalloonRenderable::Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                             const char* name, const Balloon& owner)
{
    if (!objectSpec)
        return nullptr;
    Tav3dDatabase* asset = DynamicObjectSpecification::GetRenderAsset(objectSpec, false);
    const auto* effects = static_cast<const RenderObjectEffectsRecord*>(objectSpec->renderable.effects.get());
    return new BalloonRenderable(asset, physicsEntity, objectSpec->renderable.visible, name, effects, owner);
}

BalloonRenderable::BalloonRenderable(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible,
                                     const char* name, const RenderObjectEffectsRecord* effects, const Balloon& owner)
    : GameRenderObject(asset, physicsEntity, visible, name, effects), m_owner(owner)
{
    m_colourIndex = owner.GetColourIndex();
    // Only the first three components are copied, so the fourth stays 1. An index such as 7
    // becomes -1 and leaves m_colour at 0, 0, 0, 1, the same values as kUntinted.
    if (m_colourIndex >= 0 && m_colourIndex < 4)
        for (int32_t k = 0; k < 3; ++k)
            m_colour[k] = BalloonShape::kColours[m_colourIndex][k];
    else
        m_colourIndex = -1;
    // Picked before the ring is added, so the ring can never be taken for the model. The pointer
    // and its targets are kept, so this instance must not be destroyed while the renderer is in
    // use.
    m_model = GetFirstInstance(kOpaquePass) ? GetFirstInstance(kOpaquePass) : GetFirstInstance(kTransparentPass);
    if (m_model)
        for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
            m_targets[t] = m_model->FindBlendTarget(BalloonShape::kTargetNames[t]);
    // m_ring stays null when the name is empty or the asset has no such root scene; UpdateRing
    // then returns at once.
    if (!owner.GetRingName().IsEmpty())
        m_ring = AddInstance(asset, owner.GetRingName().CStr());
    // The shape of the balloon's inflation from the start: its bounds are
    // the balloon's collision sphere before the first frame draws it.
    BalloonShape::ComputeWeights(owner.GetInflation(), owner.GetRenderState(), 0.0f, &m_flapPhase, m_weights);
    ApplyWeights();
    UpdateInstances();
}

void BalloonRenderable::ApplyWeights()
{
    // A shape the model lacks has a null target and is skipped; its weight is still kept in
    // m_weights.
    for (int32_t t = 0; t < BalloonShape::kTargetCount; ++t)
        if (m_targets[t])
            m_targets[t]->weight = m_weights[t];
}

uint32_t BalloonRenderable::ExtraRenderFlags() const
{
    return Tav3dMesh::kDrawNoCull;
}

float BalloonRenderable::GetCollisionRadius() const
{
    // The balloon's own model only: the ring's box is kept about its own
    // node, and a box over both would measure the way between them.
    if (!m_model)
        return 0.0f;
    const float* half = m_model->boxHalfExtent;
    // Half extents of 0.10, 0.14 and 0.12 give 0.14.
    return std::max({half[0], half[1], half[2]});
}

float BalloonRenderable::GetInstanceWeight(int32_t target) const
{
    return m_targets[target] ? m_targets[target]->weight : -1.0f;
}

bool BalloonRenderable::IsRingShown() const
{
    return m_ring && HasInstance(m_ring);
}

void BalloonRenderable::UpdateAnimations(float dt)
{
    const float f = m_owner.GetInflation();
    BalloonShape::ComputeWeights(f, m_owner.GetRenderState(), dt, &m_flapPhase, m_weights);
    // The weights go in before UpdateInstances, so that the instances are refreshed with this
    // frame's shape.
    ApplyWeights();
    m_specular = BalloonShape::Specular(f);
    GameRenderObject::UpdateAnimations(dt);
    UpdateInstances();
    UpdateRing();
}

void BalloonRenderable::UpdateRing()
{
    if (!m_ring)
        return;
    const Balloon::AttachKind kind = m_owner.GetAttachKind();
    const pp::RigidDynamic* body = m_owner.GetBody();
    if (!body || !BalloonShape::RingVisible(m_owner.GetRenderState(), kind)) {
        // RemoveInstance only takes the ring out of the pass lists; it stays owned, so the same
        // instance can be registered again later.
        if (HasInstance(m_ring))
            RemoveInstance(m_ring);
        return;
    }
    // The ring hangs at the string's loose end: on the finger's point, or
    // trailing a free balloon's knot.
    float bodyPosition[3];
    float bodyRotation[4];
    BodyMotion::GetPose(body, bodyPosition, bodyRotation);
    const pp::Vec3 knot{bodyPosition[0], bodyPosition[1], bodyPosition[2]};
    const pp::Vec3 followed{m_stringEnd[0], m_stringEnd[1], m_stringEnd[2]};
    pp::Vec3 end;
    pp::Quat turn;
    if (kind == Balloon::kAttachPoint) {
        end = m_owner.GetAnchor();
    } else {
        // With no earlier end the knot itself is the starting point. After a frame on a finger,
        // m_stringEnd holds the anchor, so a released string is followed from there.
        end = BalloonShape::FollowFreeEnd(knot, m_stringEndSet ? followed : knot);
        turn = pp::Quat{bodyRotation[0], bodyRotation[1], bodyRotation[2], bodyRotation[3]};
    }
    m_stringEnd[0] = end.x;
    m_stringEnd[1] = end.y;
    m_stringEnd[2] = end.z;
    m_stringEndSet = true;
    const float position[4] = {end.x, end.y, end.z, 1.0f};
    const float rotation[4] = {turn.x, turn.y, turn.z, turn.w};
    TavMatrix matrix;
    const float x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
    // Rotation for row vectors, from a quaternion taken to be of unit length. A quarter turn about
    // z (z = w = 0.7071) gives row 0 = (0, 1, 0) and row 1 = (-1, 0, 0).
    matrix.rows[0][0] = 1.0f - 2.0f * (y * y + z * z);
    matrix.rows[0][1] = 2.0f * (x * y + z * w);
    matrix.rows[0][2] = 2.0f * (x * z - y * w);
    matrix.rows[1][0] = 2.0f * (x * y - z * w);
    matrix.rows[1][1] = 1.0f - 2.0f * (x * x + z * z);
    matrix.rows[1][2] = 2.0f * (y * z + x * w);
    matrix.rows[2][0] = 2.0f * (x * z + y * w);
    matrix.rows[2][1] = 2.0f * (y * z - x * w);
    matrix.rows[2][2] = 1.0f - 2.0f * (x * x + y * y);
    matrix.rows[0][3] = matrix.rows[1][3] = matrix.rows[2][3] = 0.0f;
    for (int32_t k = 0; k < 4; ++k)
        matrix.rows[3][k] = position[k];
    // Set on the ring alone, since SetMatrix would move the model too. SetTransform copies the
    // balloon's matrix into every listed instance, so the ring's own is written again each frame
    // it is shown.
    m_ring->worldMatrix = matrix;
    if (!HasInstance(m_ring))
        RegisterInstance(m_ring);
}

void BalloonRenderable::ApplyShadowSettings(int32_t pass)
{
    GameRenderObject::ApplyShadowSettings(pass);
    SetShaderParameter("g_instanceDiffuse", m_colour, 4);
    SetShaderParameter("g_instanceSpecular", &m_specular, 1);
}

void BalloonRenderable::ClearShadowSettings(int32_t pass)
{
    static constexpr float kNoSpecular = 0.0f;
    SetShaderParameter("g_instanceDiffuse", kUntinted, 4);
    SetShaderParameter("g_instanceSpecular", &kNoSpecular, 1);
    GameRenderObject::ClearShadowSettings(pass);
}
