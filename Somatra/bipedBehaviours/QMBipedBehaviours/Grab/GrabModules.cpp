// The grab modules' entry points and the physics world they see: the
// registered (grabbable) shapes, keyed by the shape's full address, and the
// character's own scene for the floor probe.

#include "QMBipedBehaviours/Grab/GrabLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/ContactFeedback.h"

#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysX3/KitConversions.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/PhysicsRig.h"

#include "platform/physics/Actor.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace QMBipedBehaviours {

namespace {

namespace pp = platform::physics;

// The cast reads nothing from the shape, so an id whose shape is gone can still serve as a lookup
// key. Follow the pointer only after isRegistered has accepted the id.
const pp::Shape* shapeKey(uint64_t shapeId)
{
    return reinterpret_cast<const pp::Shape*>(uintptr_t(shapeId));
}

// Holds just the root pointer, so the entry points below build one on the stack for a single call.
// The methods differ in what they need: the shape queries go through the registry, while the floor
// probe needs the character's scene.
class NetworkGrabWorld final : public GrabWorld
{
public:
    explicit NetworkGrabWorld(const MyNetwork* root) : m_root(root) {}

    // Only the registry's keys are compared with the id: a shape is touched
    // only once the registry holds it.
    bool isRegistered(uint64_t shapeId) const override
    {
        const SR::GrabbableActorMap* map = SR::getGrabbableActorSet();
        // Zero and kNoShape both mean no object and are turned away before the lookup.
        if (!map || shapeId == 0 || shapeId == Edge::kNoShape)
            return false;
        // The lookup yields the address of the stored record, so two things can be missing: the
        // key itself, or the record behind it. Either way the shape counts as not registered.
        void* const* record = map->find(shapeKey(shapeId));
        return record && *record;
    }
    bool isLive(uint64_t shapeId) const override
    {
        return SR::getRegisteredActor(SR::PhysicsObjectID(shapeId)) != nullptr;
    }
    bool collidesWith(uint64_t shapeId, const uint32_t (&filterData)[4]) const override
    {
        // Despite its name, the lookup returns a shape; the actor is fetched from it below.
        const pp::Shape* shape = SR::getRegisteredActor(SR::PhysicsObjectID(shapeId));
        if (!shape)
            return false;
        const pp::RigidActor* actor = shape->actor();
        const pp::Scene* scene = actor ? actor->scene() : nullptr;
        const pp::FilterShader shader = scene ? scene->filterShader() : nullptr;
        // With no actor, scene or filter shader there is nothing to refuse the pair, so it counts
        // as colliding. Past this test the actor is known to be non-null, which the kind() call
        // below relies on.
        if (!shader)
            return true;
        // The shader sees attribute bits and filter words, never the actor, so the trigger,
        // dynamic and kinematic states have to be folded into the bits here.
        pp::FilterAttributes attributes = (shape->flags() & pp::ShapeFlag::Trigger) ? pp::FilterObject::Trigger : 0;
        if (actor->kind() == pp::ActorKind::Dynamic)
        {
            attributes |= pp::FilterObject::Dynamic;
            if (static_cast<const pp::RigidDynamic*>(actor)->isKinematic())
                attributes |= pp::FilterObject::Kinematic;
        }
        const pp::FilterData character{filterData[0], filterData[1], filterData[2], filterData[3]};
        pp::PairFlags flags = 0;
        // The character stands first in the pair and the shape second. The pair flags the shader
        // writes are dropped, and any result other than Keep counts as no collision.
        return shader(15, character, attributes, shape->simulationFilterData(), flags, nullptr, 32)
               == pp::FilterResult::Keep;
    }
    bool movingFrame(uint64_t shapeId, QMP::Matrix34& outFrame) const override
    {
        // This check must come first, since the next step follows the pointer made from the id. On
        // every false return outFrame is left as the caller had it. Kinematic bodies pass too,
        // because they are of the Dynamic kind.
        if (!isRegistered(shapeId))
            return false;
        const pp::RigidActor* actor = shapeKey(shapeId)->actor();
        if (!actor || actor->kind() != pp::ActorKind::Dynamic)
            return false;
        const pp::Transform pose = actor->globalPose();
        outFrame = KR::fromKit(pose);
        return true;
    }
    bool probeFloor(const QMP::Vector3& origin, const QMP::Vector3& unitDirection, float length,
                    QMP::Vector3& outNormal) const override
    {
        // Written as a negated comparison so that a NaN length is turned away along with zero and
        // negative ones.
        if (!(length > 0.0f))
            return false;
        const pp::Scene* scene = characterScene();
        if (!scene)
            return false;
        // Stops at the first shape that is not a rig part nor of the kinds
        // the ignore mask names.
        KR::KinetraPhysX3QueryFilterCallback callback(0, 0x39, -1);
        pp::QueryFilter filter;
        // PreFilter is what has the query consult the callback about a candidate shape; without it
        // the callback's ignore mask would not be applied before the hit test.
        filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
        pp::QueryHit hit;
        if (!scene->raycastSingle(pp::Vec3{origin.x, origin.y, origin.z},
                                  pp::Vec3{unitDirection.x, unitDirection.y, unitDirection.z}, length,
                                  pp::HitFlag::Position | pp::HitFlag::Normal | pp::HitFlag::Distance, hit, filter,
                                  &callback))
            return false;
        outNormal = QMP::Vector3(hit.normal.x, hit.normal.y, hit.normal.z);
        return true;
    }

private:
    // Any link of the chain may be missing, and the dynamic_cast gives null for a scene of another
    // kind. The result is then null and probeFloor reports no hit.
    const pp::Scene* characterScene() const
    {
        const SR::Character* character = m_root ? m_root->getCharacter() : nullptr;
        const SR::Body* body = character ? character->getBody() : nullptr;
        const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
        const auto* scene = rig ? dynamic_cast<const KR::PhysicsScenePhysX3*>(rig->getScene()) : nullptr;
        return scene ? &scene->getPhysXScene() : nullptr;
    }

    // Not owned, and may be null: the registry lookups do not use it, and the floor probe then
    // misses.
    const MyNetwork* m_root;
};

// The cast is unchecked, so the argument has to be a module owned directly by the network root.
const MyNetwork* rootOf(const SR::Module* hazardManagement)
{
    return hazardManagement ? static_cast<const MyNetwork*>(hazardManagement->getOwner()) : nullptr;
}

const HazardManagementFeedbackInputs* hazardInputsOf(SR::Module* owner)
{
    return owner ? static_cast<HazardManagement*>(owner)->block<kBlockFeedbackInputs>() : nullptr;
}

} // namespace

void GrabDetection::setStartValues()
{
    const MyNetwork* root = rootOf(m_owner);
    if (const MyNetworkData* network = root ? root->data() : nullptr)
        startGrabDetection(*block<kBlockData>(), *network);
}

// Without network data or hazard inputs it returns before touching a block, so the outputs keep
// their previous values.
void GrabDetection::update(float dt, KR::InstanceDebugInterface*)
{
    const MyNetwork* root = rootOf(m_owner);
    const MyNetworkData* network = root ? root->data() : nullptr;
    const HazardManagementFeedbackInputs* hmfb = hazardInputsOf(m_owner);
    if (!network || !hmfb)
        return;
    const NetworkGrabWorld world(root);
    updateGrabDetection(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *hmfb,
                        *network, world, *block<kBlockOutputs>(), dt);
}

void Grab::setStartValues()
{
    const MyNetwork* root = rootOf(m_owner);
    if (const MyNetworkData* network = root ? root->data() : nullptr)
        startGrab(*block<kBlockData>(), *network);
}

// The detected edge arrives through the input block that GrabWiring fills from the detection's
// outputs; the two modules do not call each other.
void Grab::update(float dt, KR::InstanceDebugInterface*)
{
    const MyNetwork* root = rootOf(m_owner);
    const MyNetworkData* network = root ? root->data() : nullptr;
    const HazardManagementFeedbackInputs* hmfb = hazardInputsOf(m_owner);
    if (!network || !hmfb)
        return;
    const NetworkGrabWorld world(root);
    updateGrab(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *hmfb, *network, world,
               *block<kBlockOutputs>(), dt);
}

// Needs no network data, unlike update. What it writes returns to the detection as the requested
// edge through GrabDetectionWiring.
void Grab::feedback(float, KR::InstanceDebugInterface*)
{
    const NetworkGrabWorld world(rootOf(m_owner));
    feedbackGrab(*block<kBlockData>(), *block<kBlockInputs>(), world, *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
