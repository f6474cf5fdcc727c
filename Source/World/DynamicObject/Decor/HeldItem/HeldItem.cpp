/*
 * Runs a carried prop from two scale timers and a pose derived from a joint. Create leaves it at
 * scale 0 outside the physics scene; the holder then passes in the joint with SetAttachTransform
 * while Update changes the scale. Release places the body at the held pose, or at the bare joint
 * when the scale is below 1, and lets it simulate. Update does not remove an item that shrank
 * away: the holder polls HasShrunkAway and destroys it.
 */
#include "HeldItem/HeldItem.h"

#include "BodyMotion.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/HammerspaceData.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PoseMath.h"
#include "ShapeFilters.h"

namespace pp = platform::physics;

namespace {

HeldItem::Game* g_heldItemGame = nullptr;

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

void HeldItem::SetGame(Game* game)
{
    g_heldItemGame = game;
}

void HeldItem::SetCollisionMode(int32_t characterFlag, int32_t radarValue, int32_t sharedFlag)
{
    pp::RigidActor* root = m_physics ? m_physics->GetRootActor() : nullptr;
    if (BodyMotion::IsDynamic(root)) {
        // A flag of 0 lets the category collide; any other keeps it out.
        const uint32_t character = characterFlag == 0 ? kCharacterCategory : 0u;
        const uint32_t shared = sharedFlag == 0 ? kSharedCategory : 0u;
        const uint32_t both = kCharacterCategory | kSharedCategory;
        ShapeFilters::SetMaskBits(*root, kMaxShapes, ~both, character | shared);
    }
    if (g_heldItemGame)
        g_heldItemGame->SetRadarIgnored(this, radarValue != 1);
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
    float q[4];
    PoseMath::Compose(m_attachRotation, m_heldOrientation, q);
    float offset[3];
    PoseMath::Rotate(m_attachRotation, m_heldOffset, offset);
    // Only the offset scales, not the rotation: with an unturned joint, a held offset of (0, 2, 0)
    // and scale 0.5, the item sits 1 above the joint.
    outPosition[0] = m_attachPosition[0] + offset[0] * m_scale;
    outPosition[1] = m_attachPosition[1] + offset[1] * m_scale;
    outPosition[2] = m_attachPosition[2] + offset[2] * m_scale;
    for (int i = 0; i < 4; ++i)
        outRotation[i] = q[i];
}

void HeldItem::Release(float countdown)
{
    m_held = 0;
    SetDestroyCountdown(countdown);
    float position[3];
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_scale < 1.0f) {
        // Still growing: full size, unrotated, at the joint.
        for (int i = 0; i < 3; ++i)
            position[i] = m_attachPosition[i];
        m_scale = 1.0f;
    } else {
        GetHeldPose(position, rotation);
    }
    m_scale = 1.0f;
    // A grow timer left running would make the next Update pull the scale back below 1.
    m_growTimer = 0.0f;
    // The pose is set before the actors enter the scene, so simulation starts at the hand and not
    // at an older pose.
    BodyMotion::SetPose(m_physics ? m_physics->GetRootActor() : nullptr, position, rotation, true);
    SetPhysicsInScene(true);
}

void HeldItem::Update(float dt)
{
    if (m_growTimer > 0.0f) {
        // The scale comes from the timer before dt is taken off: with steps of 0.04 s it reads 0,
        // 0.4, then 1, as the third step ends the timer. Growth goes first, so a shrink started
        // meanwhile waits for it to finish.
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
