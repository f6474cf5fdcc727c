#include "HeldItem/HeldItem.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/HammerspaceData.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>

namespace pp = platform::physics;

namespace {

HeldItem::Hooks g_hooks;

pp::Quat Q(const float q[4])
{
    return pp::Quat(q[0], q[1], q[2], q[3]);
}

} // namespace

HeldItem::HeldItem(DynamicObjectSpecification* objectSpec) : Decor(objectSpec)
{
    const HammerspaceData data = HammerspaceData::Load(objectSpec ? objectSpec->hammerspaceData : nullptr);
    for (int i = 0; i < 3; ++i)
        m_heldOffset[i] = data.offset[i];
    for (int i = 0; i < 4; ++i)
        m_heldOrientation[i] = data.orientation[i];
}

HeldItem* HeldItem::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    auto* item = static_cast<HeldItem*>(CreateAndInitialise(
        objectSpec, transform,
        [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new HeldItem(spec); }, nullptr));
    item->SetDestroyCountdown(-1.0f);
    item->m_scale = 0.0f;
    item->m_growTimer = kGrowTime;
    item->m_shrinkTimer = 0.0f;
    // A held item does not simulate.
    item->SetPhysicsInScene(false);
    return item;
}

void HeldItem::InstallHooks(const Hooks& hooks)
{
    g_hooks = hooks;
}

void HeldItem::SetCollisionMode(int32_t characterFlag, int32_t radarValue, int32_t sharedFlag)
{
    pp::RigidActor* root = m_physics ? m_physics->GetRootActor() : nullptr;
    if (root && root->kind() == pp::ActorKind::Dynamic) {
        pp::Shape* shapes[kMaxShapes] = {};
        const uint32_t count = std::min(root->getShapes(shapes), kMaxShapes);
        const auto apply = [&](pp::FilterData data) {
            data.word1 = characterFlag == 0 ? (data.word1 | kCharacterCategory) : (data.word1 & ~kCharacterCategory);
            data.word1 = sharedFlag == 0 ? (data.word1 | kSharedCategory) : (data.word1 & ~kSharedCategory);
            return data;
        };
        for (uint32_t i = 0; i < count; ++i) {
            shapes[i]->setSimulationFilterData(apply(shapes[i]->simulationFilterData()));
            shapes[i]->setQueryFilterData(apply(shapes[i]->queryFilterData()));
        }
    }
    if (g_hooks.setRadarIgnored)
        g_hooks.setRadarIgnored(this, radarValue != 1);
}

void HeldItem::DestroyIfAllowed(HeldItem* item)
{
    if (item && Exists(item))
        item->Destroy(1);
}

void HeldItem::SetAttachTransform(const float position[3], const float rotation[4])
{
    for (int i = 0; i < 3; ++i)
        m_attachPosition[i] = position[i];
    for (int i = 0; i < 4; ++i)
        m_attachRotation[i] = rotation[i];
}

void HeldItem::GetHeldPose(float outPosition[3], float outRotation[4]) const
{
    const pp::Quat attach = Q(m_attachRotation);
    const pp::Quat q = attach * Q(m_heldOrientation);
    const pp::Vec3 offset = attach.rotate(pp::Vec3{m_heldOffset[0], m_heldOffset[1], m_heldOffset[2]});
    outPosition[0] = m_attachPosition[0] + offset.x * m_scale;
    outPosition[1] = m_attachPosition[1] + offset.y * m_scale;
    outPosition[2] = m_attachPosition[2] + offset.z * m_scale;
    outRotation[0] = q.x;
    outRotation[1] = q.y;
    outRotation[2] = q.z;
    outRotation[3] = q.w;
}

void HeldItem::Release(float countdown)
{
    m_held = 0;
    SetDestroyCountdown(countdown);
    pp::Transform pose;
    if (m_scale < 1.0f) {
        // Still growing: full size, unrotated, at the joint.
        pose = pp::Transform(pp::Vec3{m_attachPosition[0], m_attachPosition[1], m_attachPosition[2]});
        m_scale = 1.0f;
    } else {
        float p[3];
        float q[4];
        GetHeldPose(p, q);
        pose = pp::Transform(pp::Vec3{p[0], p[1], p[2]}, Q(q));
    }
    m_scale = 1.0f;
    m_growTimer = 0.0f;
    if (pp::RigidActor* root = m_physics ? m_physics->GetRootActor() : nullptr)
        root->setGlobalPose(pose, true);
    SetPhysicsInScene(true);
}

void HeldItem::Update(float dt)
{
    if (m_growTimer > 0.0f) {
        m_scale = 1.0f - m_growTimer / kGrowTime;
        m_growTimer -= dt;
        if (m_growTimer <= 0.0f) {
            m_scale = 1.0f;
            m_growTimer = 0.0f;
        }
    } else if (m_shrinkTimer > 0.0f) {
        m_scale = m_shrinkTimer / kShrinkTime;
        m_shrinkTimer -= dt;
        if (m_shrinkTimer <= 0.0f) {
            m_shrinkTimer = 0.0f;
            m_scale = 0.0f;
        }
    }
}

void HeldItem::PlayDestroyEffects()
{
    if (m_scale > 0.0f)
        DynamicObject::PlayDestroyEffects();
}
