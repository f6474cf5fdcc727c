/*
 * Calls the scene's filter shader directly for one pair, the character first and the shape second,
 * and reduces its answer to a yes or no.
 */
#include "QMBipedBehaviours/Hazard/ShapeCollisionFilter.h"

#include "platform/physics/Actor.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace QMBipedBehaviours {

bool passesCollisionFilter(const platform::physics::Shape& shape, const uint32_t (&filter)[4])
{
    namespace pp = platform::physics;
    const pp::RigidActor* actor = shape.actor();
    const pp::Scene* scene = actor ? actor->scene() : nullptr;
    // A scene without a filter shader lets the shape pass as well. Past this test the actor is
    // known to be non-null.
    if (!scene || !scene->filterShader())
        return true;
    pp::FilterAttributes attributes = 0;
    if (shape.flags() & pp::ShapeFlag::Trigger)
        attributes |= pp::FilterObject::Trigger;
    if (actor->kind() == pp::ActorKind::Dynamic)
    {
        attributes |= pp::FilterObject::Dynamic;
        if (static_cast<const pp::RigidDynamic*>(actor)->isKinematic())
            attributes |= pp::FilterObject::Kinematic;
    }
    const pp::FilterData character{filter[0], filter[1], filter[2], filter[3]};
    // The shader call needs pair flags to work on, but they are dropped afterwards: the result
    // alone decides.
    pp::PairFlags flags = pp::PairFlag::Default;
    // The shader's constant block is not the character's to give.
    const pp::FilterResult result =
        scene->filterShader()(15u, character, attributes, shape.simulationFilterData(), flags, nullptr, 32u);
    return result == pp::FilterResult::Keep;
}

} // namespace QMBipedBehaviours
