/*
 * Resolves a hint's shape once, at construction, and works out its world position anew at each
 * request, so the target follows a moving object.
 */
#include "DynamicObject/HintsComponent.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "platform/physics/RigidActor.h"

namespace pp = platform::physics;

HintsComponent::HintsComponent(const HintSpec& spec, DynamicObject& owner) : m_spec(spec), m_owner(owner)
{
    // Needs the owner's physics to exist already; the lookup is not repeated, and without a shape
    // the owner's position serves instead.
    if (!m_spec.shapeName.IsEmpty() && owner.GetPhysics())
        m_shape = owner.GetPhysics()->FindShapeByActorName(m_spec.shapeName.CStr());
}

void HintsComponent::GetTargetPosition(Target* out) const
{
    out->type = m_spec.type;
    // Other types leave the caller's position and asset name as they were.
    if (m_spec.type != HintSpec::kSource)
        return;
    if (m_shape && m_shape->actor && m_shape->actor->actor) {
        const pp::Vec3 p = m_shape->actor->actor->globalPose().transform(m_shape->localPose.p);
        out->position[0] = p.x;
        out->position[1] = p.y;
        out->position[2] = p.z;
    } else {
        const QMP::Vector3 p = m_owner.GetPosition();
        out->position[0] = p.x;
        out->position[1] = p.y;
        out->position[2] = p.z;
    }
    out->assetName = m_spec.assetName.CStr();
}
