/*
 * Answers questions about a Tumbo from three sources: the physics scene through rays and overlaps,
 * the behaviour body with its physics rig, and the animation network. The helpers in the anonymous
 * namespace fetch the body, capsule and rig and reduce any broken link to null, which the public
 * functions turn into false, -1, zero or null. No pointer is kept between calls, so each query
 * sees the body and rig the Tumbo has at that moment. Scene queries build a filter callback on the
 * stack from those pointers, and it lives just for that one query. ResetStateMachineTarget is the
 * exception among the queries: it changes the network.
 */
#include "TumboQueries.h"

#include "AnimNetworkInstance.h"
#include "CharacterController.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Entity.h"
#include "NotThisCharacter.h"
#include "PhysXUtils.h"
#include "Tumbo.h"

#include "KR/AnimRigDef.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/Limb.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

namespace pp = platform::physics;

namespace {

// Size of the hit buffer FindNearbyShapes puts on the stack, and so its upper limit even when the
// caller offers more room.
constexpr size_t kMaxNearbyShapes = 128;

const SR::Body* QueriedBody(const Tumbo& tumbo)
{
    const SR::Character* character = tumbo.GetSomatraCharacter();
    return character ? character->getBody() : nullptr;
}

// The controller's capsule while the physics controller moves the Tumbo.
const pp::RigidActor* QueriedCapsule(const Tumbo& tumbo)
{
    const CharacterController* base = tumbo.GetController();
    // The flag has to be tested before the static_cast below, which checks nothing itself: the
    // flag is what says the base pointer is really a PhysicsCharacterController.
    if (!base || !(tumbo.GetFlags() & Character::kFlagPhysicsController))
        return nullptr;
    const auto* controller = static_cast<const PhysicsCharacterController*>(base);
    return controller->GetCapsule() ? controller->GetCapsule()->actor() : nullptr;
}

// Reaches the rig through the animation network but insists on a behaviour body as well, so
// HasPhysicalBody and RigPartIndex find nothing when the network has a rig and the character has
// no body.
const KR::PhysicsRig* QueriedRig(const Tumbo& tumbo)
{
    const AnimNetworkInstance* instance = tumbo.GetNetworkInstance();
    const SR::Character* character = tumbo.GetSomatraCharacter();
    if (!instance || !character || !character->getBody())
        return nullptr;
    return KR::getPhysicsRig(instance->GetNetwork());
}

// Takes the rig the body itself holds, where QueriedRig asks the network for one. The functions
// with BodyRig in their name go by the body's rig, so a part index from one of them fits the
// others.
const KR::PhysicsRig* QueriedBodyRig(const Tumbo& tumbo)
{
    const SR::Body* body = QueriedBody(tumbo);
    return body ? body->getPhysicsRig() : nullptr;
}

// Leaves out the controller's capsule and the behaviour body's limb parts,
// and any shape not on an actor. Unlike NotThisCharacter it asks the body's
// limbs, not the rig's actor map: what the routines' rays have always seen.
class NotTheBodysLimbs final : public pp::QueryFilterCallback {
public:
    NotTheBodysLimbs(const SR::Body* body, const pp::RigidActor* capsule) : m_body(body), m_capsule(capsule) {}
    pp::HitType preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t) override
    {
        const pp::RigidActor* actor = shape.actor();
        // A shape without an actor is dropped first, so a null capsule can't match anything in the
        // second test and simply leaves nothing out.
        if (!actor || actor == m_capsule)
            return pp::HitType::None;
        int32_t limb = -1;
        int32_t part = -1;
        // The limb and part are outputs the lookup demands; the filter looks at the returned kind
        // alone. Without a body the lookup is skipped and the shape blocks.
        if (m_body && m_body->getLimbAndPartForActor(actor, limb, part) != SR::LimbDef::kTypeNone)
            return pp::HitType::None;
        // Block makes the shape a candidate for the ray's single nearest hit, while None lets the
        // ray carry on through it to whatever lies behind.
        return pp::HitType::Block;
    }

private:
    const SR::Body* m_body;
    const pp::RigidActor* m_capsule;
};

} // namespace

namespace TumboQueries {

bool StandsOnClimbable(const Tumbo& tumbo)
{
    const pp::Shape* shape = tumbo.GetGroundShape();
    const Entity* owner = shape ? Entity::FromActor(shape->actor()) : nullptr;
    // A dynamic_cast of null gives null, so standing on nothing, on a shape without an entity or
    // on an entity of another kind all end in false here.
    const auto* object = dynamic_cast<const DynamicObject*>(owner);
    return object && object->GetSpecification() && object->GetSpecification()->climbable;
}

bool CastDown(const Tumbo& tumbo, const QMP::Vector3& from, float length, uint32_t groupBit, float* outDistance)
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    NotThisCharacter callback(QueriedBody(tumbo), QueriedCapsule(tumbo), groupBit);
    pp::QueryFilter filter;
    // PreFilter is what makes the scene call the callback. Without it the ray would stop at the
    // Tumbo's own parts, since they are dynamic shapes too.
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    pp::QueryHit hit;
    if (!scene->raycastSingle(pp::Vec3(from.x, from.y, from.z), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                              pp::HitFlag::Distance, hit, filter, &callback))
        return false;
    // Written on a hit alone: after a miss the caller's variable keeps its old value.
    if (outDistance)
        *outDistance = hit.distance;
    return true;
}

bool CastRay(const Tumbo* tumbo, const QMP::Vector3& from, const QMP::Vector3& direction, float length,
             float* outDistance)
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    // With a null Tumbo the filter holds neither body nor capsule, but it still drops shapes that
    // have no actor.
    NotTheBodysLimbs callback(tumbo ? QueriedBody(*tumbo) : nullptr, tumbo ? QueriedCapsule(*tumbo) : nullptr);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    pp::QueryHit hit;
    // The direction goes to the scene as given, without being normalised here, so the caller must
    // pass a unit vector for length and distance to be in metres.
    if (!scene->raycastSingle(pp::Vec3(from.x, from.y, from.z), pp::Vec3(direction.x, direction.y, direction.z),
                              length, pp::HitFlag::Distance, hit, filter, &callback))
        return false;
    if (outDistance)
        *outDistance = hit.distance;
    return true;
}

bool CastDownOnBody(const Tumbo& tumbo, const QMP::Vector3& from, float length)
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene)
        return false;
    NotThisCharacter callback(QueriedBody(tumbo), nullptr, 0);
    pp::QueryFilter filter;
    // Leaving out QueryFlag::Static lets the ray pass through static shapes, so a floor between
    // the start and a dynamic body below doesn't hide that body.
    filter.flags = pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    pp::QueryHit hit;
    return scene->raycastSingle(pp::Vec3(from.x, from.y, from.z), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                                pp::HitFlag::Distance, hit, filter, &callback);
}

int32_t FindNearbyShapes(const Tumbo& tumbo, const QMP::Vector3& centre, float radius, std::span<NearbyBounds> out)
{
    const pp::Scene* scene = PhysXUtils::GetScene();
    // An empty span is turned away here, so the overlap is not run with a buffer of no length.
    if (!scene || out.empty())
        return 0;
    NotThisCharacter callback(QueriedBody(tumbo), QueriedCapsule(tumbo), 0);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    std::array<pp::QueryHit, kMaxNearbyShapes> hits;
    // The smaller of the two capacities bounds both the query and the writes below: a span of 200
    // gets at most 128 entries, a span of 10 at most 10.
    const size_t room = std::min(hits.size(), out.size());
    const pp::Transform pose(pp::Vec3(centre.x, centre.y, centre.z));
    int32_t found =
        scene->overlapMultiple(pp::SphereGeometry{radius}, pose, std::span(hits.data(), room), filter, &callback);
    // A full buffer reports -1: the hits it holds still count.
    if (found < 0)
        found = static_cast<int32_t>(room);
    // Counts entries written, apart from hits read, so that skipped hits leave no gaps. With three
    // hits of which the second has no shape, out[0] and out[1] are filled and 2 is returned. It
    // can't pass found, which keeps the writes inside out.
    int32_t count = 0;
    for (int32_t i = 0; i < found; ++i) {
        if (!hits[static_cast<size_t>(i)].shape)
            continue;
        // The overlap tests the shape itself, but what is reported is its world box, so the centre
        // of a large shape may lie well beyond the radius. A box from (0, 0, 0) to (2, 4, 4) gives
        // the centre (1, 2, 2), the half extents (1, 2, 2) and a half diagonal of 3.
        const pp::Bounds b = hits[static_cast<size_t>(i)].shape->worldBounds();
        const pp::Vec3 half = (b.maximum - b.minimum) * 0.5f;
        NearbyBounds& near = out[static_cast<size_t>(count)];
        near.centre = QMP::Vector3(0.5f * (b.minimum.x + b.maximum.x), 0.5f * (b.minimum.y + b.maximum.y),
                                   0.5f * (b.minimum.z + b.maximum.z), 1.0f);
        near.halfDiagonal = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
        ++count;
    }
    return count;
}

bool HasPhysicalBody(const Tumbo& tumbo)
{
    return QueriedRig(tumbo) != nullptr;
}

int32_t RigPartIndex(const Tumbo& tumbo, const char* name)
{
    const KR::PhysicsRig* rig = QueriedRig(tumbo);
    return rig ? rig->getDef()->getPartIndexFromName(name, false) : -1;
}

bool HasBodyRig(const Tumbo& tumbo)
{
    const KR::PhysicsRig* rig = QueriedBodyRig(tumbo);
    // A rig without a definition counts as none, because BodyRigPartIndex needs the definition to
    // look up names.
    return rig && rig->getDef();
}

int32_t BodyRigPartIndex(const Tumbo& tumbo, const char* name)
{
    const KR::PhysicsRig* rig = QueriedBodyRig(tumbo);
    return rig && rig->getDef() ? rig->getDef()->getPartIndexFromName(name, false) : -1;
}

int32_t BodyRigPartOrNearestTrunkIndex(const Tumbo& tumbo, const char* name)
{
    const int32_t own = name ? BodyRigPartIndex(tumbo, name) : -1;
    // A null name leaves here with -1, before strcmp could be given it.
    if (own >= 0 || !name)
        return own;
    // The trunk from the pelvis up.
    static constexpr const char* kTrunk[] = {"Hip", "spine_low", "spine_mid", "spine_hi"};
    constexpr int32_t kCount = static_cast<int32_t>(std::size(kTrunk));
    int32_t at = 0;
    while (at < kCount && std::strcmp(kTrunk[at], name) != 0)
        ++at;
    // A name outside the trunk gets no substitute: a missing hand or foot stays missing.
    if (at == kCount)
        return -1;
    // Widens the search one place at a time, the upper neighbour before the lower. For "spine_mid"
    // at 2 it tries 3, then 1, then skips 4 as out of range and tries 0. Three steps are enough to
    // get from either end of the list to the other, so the order of kTrunk decides what counts as
    // nearest.
    for (int32_t step = 1; step < kCount; ++step)
        for (const int32_t i : {at + step, at - step})
            if (i >= 0 && i < kCount)
                if (const int32_t index = BodyRigPartIndex(tumbo, kTrunk[i]); index >= 0)
                    return index;
    return -1;
}

pp::RigidActor* BodyRigPartActor(const Tumbo& tumbo, int32_t index)
{
    const SR::Body* body = QueriedBody(tumbo);
    return body && body->getPhysicsRig() ? body->getPhysicsRigPartActor(index) : nullptr;
}

bool BodyRigPartPosition(const Tumbo& tumbo, int32_t index, QMP::Vector3& out)
{
    const KR::PhysicsRig* rig = QueriedBodyRig(tumbo);
    const KR::PhysicsRig::Part* part = rig ? rig->getPart(index) : nullptr;
    if (!part)
        return false;
    out = part->getPosition();
    return true;
}

float BodyRigMass(const Tumbo& tumbo)
{
    const SR::Body* body = QueriedBody(tumbo);
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    if (!rig || !rig->getDef())
        return 0.0f;
    float mass = 0.0f;
    // Sums what the simulated actors weigh now. Parts without an actor add nothing, and
    // isRigidBody must be asked before the static_cast, since an actor that is no rigid body has
    // no mass to read.
    for (uint32_t i = 0; i < rig->getDef()->getNumParts(); ++i)
        if (pp::RigidActor* actor = body->getPhysicsRigPartActor(static_cast<int32_t>(i)))
            if (actor->isRigidBody())
                mass += static_cast<pp::RigidBody*>(actor)->mass();
    return mass;
}

QMP::Vector3 BodyRigCentreOfMassVelocity(const Tumbo& tumbo)
{
    const KR::PhysicsRig* rig = QueriedBodyRig(tumbo);
    return rig ? rig->calculateCOMVelocity() : QMP::Vector3();
}

int32_t LimbPartCount(const Tumbo& tumbo, int32_t limb)
{
    const SR::Body* body = QueriedBody(tumbo);
    const SR::Limb* l = body ? body->getLimb(limb) : nullptr;
    // The -1 stays harmless when a caller subtracts one to name a limb's last part:
    // NoteStatueContacts then passes -2, which LimbRigPartIndex answers with -1.
    return l ? static_cast<int32_t>(l->getTotalNumParts()) : -1;
}

int32_t BodyLimbPartOf(const Tumbo& tumbo, const pp::Shape& shape, int32_t& outLimb, int32_t& outPart)
{
    const SR::Body* body = QueriedBody(tumbo);
    if (!body)
        return SR::LimbDef::kTypeNone;
    const pp::RigidActor* actor = shape.actor();
    int32_t kind = body->getLimbAndPartForActor(actor, outLimb, outPart);
    // The kinematic lookup runs after the simulated one has failed, so an actor known to both is
    // reported as the simulated part.
    if (kind == SR::LimbDef::kTypeNone)
        kind = body->getLimbAndPartForKinematicActor(actor, outLimb, outPart);
    return kind;
}

int32_t LimbRigPartIndex(const Tumbo& tumbo, int32_t limb, int32_t part)
{
    const SR::Body* body = QueriedBody(tumbo);
    const SR::Limb* l = body ? body->getLimb(limb) : nullptr;
    // Negative parts are refused before the cast to unsigned, and a limb of three parts accepts 0
    // to 2.
    if (!l || part < 0 || static_cast<uint32_t>(part) >= l->getTotalNumParts())
        return -1;
    return static_cast<int32_t>(l->getPhysicsRigPartIndex(static_cast<uint32_t>(part)));
}

bool BodySpineEnds(const Tumbo& tumbo, bool& outFound, QMP::Vector3& outRoot, QMP::Vector3& outEnd)
{
    // Set before any return, so the caller can read it whatever the result.
    outFound = false;
    const SR::Body* body = QueriedBody(tumbo);
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    if (!rig)
        return false;
    const SR::Limb* limb = body->getLimb(body->getDefinitionLimbIndex());
    const KR::PhysicsRig::Part* root = limb ? rig->getPart(static_cast<int32_t>(limb->getRootIndex())) : nullptr;
    const KR::PhysicsRig::Part* end = limb ? rig->getPart(static_cast<int32_t>(limb->getEndIndex())) : nullptr;
    // Both parts must exist before either position is written, so the caller gets a matching pair
    // or nothing. The result is still true, because it speaks for the rig and outFound for the
    // spine.
    if (!root || !end)
        return true;
    outRoot = root->getPosition();
    outEnd = end->getPosition();
    outFound = true;
    return true;
}

bool BoneWorldPosition(const Tumbo& tumbo, const char* name, QMP::Vector3& out)
{
    const AnimNetworkInstance* instance = tumbo.GetNetworkInstance();
    const KR::Network* network = instance ? instance->GetNetwork() : nullptr;
    const KR::AnimRigDef* rig = network ? network->getRig(0) : nullptr;
    const QMP::DataBuffer* world = instance ? instance->GetWorldOutput() : nullptr;
    if (!rig || !world)
        return false;
    const uint32_t bone = rig->getBoneIndexFromName(name);
    // The rig's bone index is used directly as a channel of the world output, so it is also
    // checked against that buffer's length: with 60 channels the last usable index is 59.
    if (bone == QMP::IDMappedStringTable::kNotFound || bone >= world->getLength())
        return false;
    const QMP::Vector3* p = world->getPosQuatChannelPos(bone);
    if (!p)
        return false;
    out = *p;
    return true;
}

void GetControlParameterVector(const Tumbo& tumbo, const char* name, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const uint16_t node = tumbo.Node(name);
    if (node != KR::kInvalidNodeID)
        tumbo.GetNetworkInstance()->GetControlParameterVector4(node, out);
}

void ResetStateMachineTarget(Tumbo& tumbo, const char* machine, const char* state)
{
    const uint16_t m = tumbo.Node(machine);
    const uint16_t s = tumbo.Node(state);
    // Both names must resolve before the network is touched, so an unknown state leaves the
    // machine and its pending requests as they were.
    if (m == KR::kInvalidNodeID || s == KR::kInvalidNodeID)
        return;
    tumbo.GetNetworkInstance()->ResetStateMachineState(m, s);
}

} // namespace TumboQueries
