/*
 * Keeps a list of the shapes near the probe centre and runs directed probes whose hits go back as
 * feedback. In each step update opens the shared turns, then feedback gathers scene, body and
 * network values into a context and hands it to runSceneProbes. Phase 0 rebuilds the list with an
 * overlap query, a later phase only refreshes the records in place, and a negative phase does
 * neither. Records name shapes by integer handle, so a stored handle must be found in the object
 * map before it is used as a pointer. For rigid bodies the map entry also holds the shape's latest
 * list index, which links one list to the next.
 */
#include "QMBipedBehaviours/Environment/SceneProbes.h"
#include "PhysX3/KitConversions.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Environment/EnvironmentAwarenessLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "SR/EnvironmentProbe.h"
#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"

#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/PhysicsRig.h"

#include "platform/physics/Actor.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {


namespace pp = platform::physics;

// The address as a plain number: a record neither owns the shape nor keeps it alive.
uint64_t handleOf(const pp::Shape* shape)
{
    return uint64_t(reinterpret_cast<uintptr_t>(shape));
}

// The record the map holds for the shape; null when it is not registered
// (or registered without one).
void* registration(const SR::GrabbableActorMap* map, const pp::Shape* shape)
{
    if (!map)
        return nullptr;
    void* const* entry = map->find(shape);
    return entry ? *entry : nullptr;
}

// Guards the casts to RigidBody, so velocity and mass are read only from dynamic actors and links.
bool isRigidBody(const pp::RigidActor& actor)
{
    return actor.kind() == pp::ActorKind::Dynamic || actor.kind() == pp::ActorKind::Link;
}

} // namespace

// Writes only what can change from step to step. Velocities are left as they were for an actor
// that is not a rigid body, and a shape without an actor gets just its bounds and index.
void fillProbe(SceneProbeRecord& record, const pp::Shape& shape, int32_t index)
{
    const pp::Bounds bounds = shape.worldBounds();
    record.boundsMin = KR::fromKit(bounds.minimum);
    record.boundsMax = KR::fromKit(bounds.maximum);
    if (const pp::RigidActor* actor = shape.actor())
    {
        const pp::Transform pose = actor->globalPose();
        record.position = KR::fromKit(pose.p);
        record.orientation = KR::fromKit(pose);
        if (isRigidBody(*actor))
        {
            const auto& body = static_cast<const pp::RigidBody&>(*actor);
            record.linearVelocity = KR::fromKit(body.linearVelocity());
            record.angularVelocity = KR::fromKit(body.angularVelocity());
        }
    }
    record.previousProbeIndex = index;
}

// All refusals come before the first write to the record, so after false the caller can offer the
// same slot to the next shape. For a rigid body, success also changes the map entry, so index must
// be the slot the record really takes.
bool makeProbe(SceneProbeRecord& record, const pp::Shape& shape, int32_t index, const SceneProbeContext& context)
{
    const pp::RigidActor* actor = shape.actor();
    if (!actor || actor == context.excludedActor)
        return false;
    const bool rigidBody = isRigidBody(*actor);
    float mass = 0.0f;
    if (rigidBody)
    {
        mass = static_cast<const pp::RigidBody&>(*actor).mass();
        // The limit comes from the character's total mass: a total of 80 gives 0.008, and lighter
        // bodies are left out.
        if (mass < context.minDynamicMass)
            return false;
    }
    void* registered = registration(context.objectMap, &shape);
    if (!registered)
        return false;
    fillProbe(record, shape, index);
    record.spare.setToZero();
    record.shape = handleOf(&shape);
    // Clears the index fillProbe has just stored; a shape that is not a rigid body keeps this 0.
    record.previousProbeIndex = 0;
    if (rigidBody)
    {
        // The kind is tested first because only a Dynamic actor may be cast to RigidDynamic. A
        // link is therefore never marked as fixed.
        record.isFixed = actor->kind() == pp::ActorKind::Dynamic
                         && static_cast<const pp::RigidDynamic&>(*actor).isKinematic();
        auto* listIndex = static_cast<int32_t*>(registered);
        // The old index must be read before the new one replaces it. A shape that was in slot 3
        // and now goes to slot 0 gets 3 in its record and leaves 0 in the map, so a reader can
        // match it with its entry in the earlier list.
        record.previousProbeIndex = *listIndex;
        *listIndex = index;
        record.mass = mass;
        record.isStatic = false;
    }
    else
    {
        record.isFixed = true;
        record.linearVelocity.setToZero();
        record.angularVelocity.setToZero();
        // A huge mass makes the shape behave as immovable in mass comparisons: 1e8 at a mass scale
        // of 1.
        record.mass = context.massScale * 1e8f;
        record.isStatic = true;
    }
    return true;
}

// Lower scores are listed first. The weight is the squared distance from the look line plus a
// ninth of the squared distance along it, so a centre 3 ahead of the head weighs 1 and one 3 to
// the side weighs 9. It is then scaled by the share of the distance outside the shape, so a shape
// that encloses the probe centre scores 0.
float sceneProbeScore(const QMP::Vector3& shapeCentre, float outside, float distance, const QMP::Vector3& head,
                      const QMP::Vector3& lookDirection)
{
    // A shape centred on the probe centre is inside it: nothing to weigh.
    if (!(distance > 0.0f))
        return 0.0f;
    const QMP::Vector3 e = shapeCentre - head;
    const float a = e.dot(lookDirection);
    return ((a / 3.0f) * (a / 3.0f) + e.magnitudeSquared() - a * a) * outside / distance;
}

namespace {

// Looks only at the first *target.count records; those beyond hold leftovers of earlier lists.
bool listsShape(const SceneProbeTarget& target, uint64_t shape)
{
    for (int32_t i = 0; i < *target.count; ++i)
        if (target.records[i].shape == shape)
            return true;
    return false;
}

// With nothing near the probe: the first limb (in body order) whose end
// touches a registered shape. The touch is handed back as the contact result;
// a rigid body joins the list, anything else becomes the contact object.
void listTouchedBody(const SceneProbeTarget& target, const SceneProbeContext& context)
{
    for (const SR::PartContactInfo* contact : context.limbEndContacts)
    {
        // Limbs without a chain or contact data have a null entry here.
        if (!contact || !contact->inContact || !contact->otherShapes)
            continue;
        for (uint16_t k = 0; k < contact->otherShapeCount; ++k)
        {
            const pp::Shape* shape = contact->otherShapes[k];
            // Unregistered shapes are passed over, so the search goes on to the limb's next
            // touched shape.
            if (!shape || !registration(context.objectMap, shape))
                continue;
            if (target.results)
            {
                // The sums are weighted by impulse; their total is never 0.
                const QMP::Vector3 point = contact->positionSum * (1.0f / contact->totalImpulse);
                // Normals from opposite sides can cancel out in the sum; the x axis then stands in
                // for a direction that cannot be normalised.
                const float length = contact->normalSum.magnitude();
                const QMP::Vector3 normal =
                    length >= kSmallestNormal ? contact->normalSum * (1.0f / length) : QMP::Vector3{1.0f, 0.0f, 0.0f};
                storeProbeHit(target.results->contactProbeResult, SR::EnvironmentProbeHit(point, normal, shape, 0));
                target.results->contactProbeResultImportance = 1.0f;
            }
            const pp::RigidActor* actor = shape->actor();
            if (actor && isRigidBody(*actor))
            {
                // Room in the list is checked before the slot is handed out, and the count rises
                // only if makeProbe filled it.
                if (*target.count < int32_t(kMaxSceneProbes) && !listsShape(target, handleOf(shape))
                    && makeProbe(target.records[*target.count], *shape, *target.count, context))
                    ++*target.count;
            }
            else if (target.contactObject)
                makeProbe(*target.contactObject, *shape, 1, context);
            // Ends the search over all limbs at the first registered shape, even when no record
            // could be made for it.
            return;
        }
    }
}

void queryScene(const SceneProbesInputs& inputs, const SceneProbeTarget& target, const SceneProbeContext& context,
                SceneProbeScratch& scratch)
{
    *target.count = 0;
    // The count is already 0 here, so without a scene the list ends up empty rather than stale.
    if (!context.scene)
        return;
    const pp::Transform pose{pp::Vec3{inputs.probeCentre.x, inputs.probeCentre.y, inputs.probeCentre.z}};
    int32_t found = context.scene->overlapMultiple(pp::SphereGeometry{inputs.probeRadius}, pose, scratch.hits,
                                                   context.filter, context.preFilter, context.client);
    // An overflowing buffer is as full as it gets.
    const uint32_t hitCount = found < 0 ? kMaxSceneProbeHits : std::min(uint32_t(found), kMaxSceneProbeHits);

    // The look direction runs from the head to the probe centre, not along the head's own facing.
    // When the two coincide, the x axis is used.
    QMP::Vector3 look = inputs.probeCentre - context.headPosition;
    const float lookLength = look.magnitude();
    look = lookLength >= kSmallestNormal ? look * (1.0f / lookLength) : QMP::Vector3{1.0f, 0.0f, 0.0f};

    uint32_t passing = 0;
    for (uint32_t i = 0; i < hitCount; ++i)
    {
        const pp::Shape* shape = scratch.hits[i].shape;
        if (!shape)
            continue;
        const pp::Bounds bounds = shape->worldBounds();
        const QMP::Vector3 low = KR::fromKit(bounds.minimum);
        const QMP::Vector3 high = KR::fromKit(bounds.maximum);
        const QMP::Vector3 centre = (low + high) * 0.5f;
        // Half the diagonal of the box, which is the radius of the ball around it. A cube of side
        // 2 has about 1.73, so with its centre 3 away it counts as 1.27 outside. The ball is
        // larger than the box, so a shape may pass although its box is beyond the probe radius.
        const float halfSize = ((high - low) * 0.5f).magnitude();
        const float distance = (centre - inputs.probeCentre).magnitude();
        const float outside = std::max(0.0f, distance - halfSize);
        if (!(outside < inputs.probeRadius))
            continue;
        // passing never gets ahead of i, and both arrays have the same size, so this write stays
        // in range. The hit index is kept because sorting moves the candidates.
        scratch.candidates[passing++] = {sceneProbeScore(centre, outside, distance, context.headPosition, look), i};
    }
    // Sorting is only worth it when there are more candidates than records;
    // query order breaks ties so that the choice does not depend on the sort.
    if (passing > kMaxSceneProbes)
        std::sort(scratch.candidates, scratch.candidates + passing,
                  [](const SceneProbeScratch::Candidate& a, const SceneProbeScratch::Candidate& b) {
                      return a.score < b.score || (a.score == b.score && a.hit < b.hit);
                  });
    int32_t count = 0;
    // Limb contacts are used only when no shape passed the distance test. If shapes passed but
    // makeProbe refuses them all, the list is simply empty.
    if (passing == 0)
    {
        listTouchedBody(target, context);
        return;
    }
    // A refused candidate takes no slot, so the loop goes on down the ranking until the list is
    // full or the candidates run out. The index passed on equals the slot, as the map entry
    // requires.
    for (uint32_t c = 0; c < passing && count < int32_t(kMaxSceneProbes); ++c)
    {
        const pp::Shape& shape = *scratch.hits[scratch.candidates[c].hit].shape;
        if (makeProbe(target.records[count], shape, count, context))
            ++count;
    }
    *target.count = count;
}

void refreshRecords(const SceneProbeTarget& target, const SceneProbeContext& context)
{
    // A stored count is trusted only within the list.
    const int32_t count = std::clamp(*target.count, 0, int32_t(kMaxSceneProbes));
    // Follows the moving shapes between two queries without changing the list's order or
    // membership. A record whose shape is no longer registered keeps its last values.
    for (int32_t i = 0; i < count; ++i)
    {
        SceneProbeRecord& record = target.records[i];
        // Only a key for the lookup until the map confirms it; reading through it earlier could
        // touch a shape that has been destroyed.
        const auto* shape = reinterpret_cast<const pp::Shape*>(uintptr_t(record.shape));
        if (registration(context.objectMap, shape))
            fillProbe(record, *shape, record.previousProbeIndex);
    }
}

SR::EnvironmentProbe probeAlong(const ProbePath& path)
{
    SR::EnvironmentProbe probe;
    probe.m_start = path.start;
    probe.m_segment0 = path.segmentA;
    probe.m_segment1 = path.segmentB;
    probe.m_radius = path.radius;
    // The request index travels as the probe's tag. The shape is left at its default, and the
    // trajectory probe sets it afterwards.
    probe.m_tag = uint32_t(path.requestIndex);
    return probe;
}

} // namespace

// The context keeps a span over endContacts rather than a copy, so the caller's array must live as
// long as the context is used. Limbs beyond kMaxSceneProbeLimbs are ignored.
void takeBodyIntoContext(SceneProbeContext& context, const SR::Body& body,
                         const SR::PartContactInfo* (&endContacts)[kMaxSceneProbeLimbs])
{
    context.excludedActor = body.getProbeExcludedActor();
    uint32_t limbs = 0;
    for (; limbs < body.getNumLimbs() && limbs < kMaxSceneProbeLimbs; ++limbs)
    {
        endContacts[limbs] = nullptr;
        if (const SR::Limb* limb = body.getLimb(int32_t(limbs)))
        {
            // The last part of the chain is the limb's end. An empty chain yields null, which also
            // keeps n - 1 from wrapping around.
            const uint32_t n = limb->getNumPartsInChain();
            const KR::PhysicsRig::Part* end = n > 0 ? limb->getPart(n - 1) : nullptr;
            endContacts[limbs] = end ? body.getPartContactInfo(end) : nullptr;
        }
    }
    context.limbEndContacts = std::span<const SR::PartContactInfo* const>(endContacts, limbs);
}

// Runs at most one directed probe per call. The trajectory probe goes first, and a random probe
// requested in the same step is not run, even if the trajectory's shape turns out to be gone.
void runDirectedProbes(const SceneProbeTarget& target, const SceneProbeContext& context)
{
    if (!target.requests || !target.results || !context.directedProbe)
        return;
    const EnvironmentAwarenessOutputs& requests = *target.requests;
    EnvironmentAwarenessFeedbackInputs& results = *target.results;
    SR::EnvironmentProbeHit hit;
    if (requests.trajectoryProbeImportance != 0.0f)
    {
        // Aimed at one object: only a shape the runtime still has registered
        // is probed, so a stale or stored handle never reaches the scene.
        const ProbePath& path = requests.trajectoryProbe;
        const SR::PhysicsObjectID id = SR::PhysicsObjectID(joinShapeId(path.objectID[0], path.objectID[1]));
        const pp::Shape* shape = SR::getRegisteredActor(id);
        if (!shape)
            return;
        SR::EnvironmentProbe probe = probeAlong(path);
        probe.m_shape = shape;
        if (context.directedProbe(context.directedProbeUser, hit, probe))
        {
            storeProbeHit(results.trajectoryProbeResult, hit);
            results.trajectoryProbeResultImportance = 1.0f;
        }
    }
    else if (requests.randomProbeImportance != 0.0f)
    {
        if (!context.directedProbe(context.directedProbeUser, hit, probeAlong(requests.randomProbe)))
            return;
        storeProbeHit(results.randomProbeResult, hit);
        results.randomProbeResultImportance = 1.0f;
        // This is how fixed geometry gets a record, since the overlap query asks for dynamic
        // shapes only. The -1 is no list slot; for a static shape makeProbe ignores it and stores
        // 0.
        if (hit.m_shape && target.staticObject)
            makeProbe(*target.staticObject, *hit.m_shape, -1, context);
    }
}

// Runs one step of probing and returns the phase it was given. The order matters: old results are
// cleared, the phase is taken, the directed probes run, and then the list is rebuilt or refreshed.
int32_t runSceneProbes(SceneProbeTurns& turns, SceneProbesData& data, const SceneProbesInputs& inputs,
                       SceneProbesFeedbackOutputs& feedbackOutputs, const SceneProbeTarget& target,
                       const SceneProbeContext& context, SceneProbeScratch& scratch)
{
    if (target.results)
    {
        EnvironmentAwarenessFeedbackInputs& results = *target.results;
        // Cleared even in steps that do no probing, so that a hit from an earlier step is not read
        // as a new one.
        for (ProbeResult* result :
             {&results.trajectoryProbeResult, &results.randomProbeResult, &results.contactProbeResult})
            result->hitKind = 0;
        results.trajectoryProbeResultImportance = 0.0f;
        results.randomProbeResultImportance = 0.0f;
        results.contactProbeResultImportance = 0.0f;
    }
    const int32_t phase = turns.takePhase(data.phaseReset, inputs.probeWeight != 0.0f);
    // The phase has been taken by now, so a missing record list does not hold up the turns.
    if (phase < 0 || !target.records || !target.count)
        return phase;
    runDirectedProbes(target, context);
    if (phase == 0)
    {
        queryScene(inputs, target, context, scratch);
        // Raised only after a fresh query; a refresh leaves both outputs as they are.
        feedbackOutputs.probesUpdated = true;
        feedbackOutputs.probesUpdatedImportance = 1.0f;
    }
    else
        refreshRecords(target, context);
    return phase;
}

} // namespace QMBipedBehaviours

// --- the module ------------------------------------------------------------

namespace QMBipedBehaviours {

namespace {

// The head's position: the translation of its end transform, which the
// root's feedback step measures into the head's limb state.
template <class T>
QMP::Vector3 headPositionFrom(const T& state)
{
    // The choice is made at compile time from the fields the state type has. This has to stay in a
    // template, because only there is the branch that names a missing field left uncompiled.
    if constexpr (requires { state.endTM; })
        return state.endTM.translation;
    else
        return {state.m2[12], state.m2[13], state.m2[14], 0.0f};
}

// The scene's directed probe: single-shape mode when the probe names a
// shape, else the registered static geometry.
struct DirectedProbeScene
{
    KR::PhysicsScenePhysX3* scene = nullptr;
    uint8_t client = 0;
    float lengthScale = 1.0f;
};

// user must point to a DirectedProbeScene. feedback passes its own local one, which is valid
// because the probes run before it returns.
bool probeScene(void* user, SR::EnvironmentProbeHit& hit, const SR::EnvironmentProbe& probe)
{
    const auto& scene = *static_cast<const DirectedProbeScene*>(user);
    return SR::probeEnvironment(hit, probe, scene.scene, scene.client, 0u, probe.m_shape ? 1u : 0u,
                                scene.lengthScale);
}

} // namespace

void SceneProbes::setStartValues()
{
    // Makes the first takePhase see a reset request.
    block<kBlockData>()->phaseReset = true;
}

void SceneProbes::update(float, KR::InstanceDebugInterface*)
{
    // The turns belong to the network, so this must come before feedback takes a phase from the
    // same object.
    static_cast<MyNetwork*>(m_owner)->sceneProbeTurns().startStep();
}

// The context points at the filter, the probe scene and the contact array on this stack frame, so
// it must not be kept after the call. Without a rig or a matching scene the scene pointers stay at
// their defaults, and runSceneProbes is still called so that old results are cleared and the turns
// move on.
void SceneProbes::feedback(float, KR::InstanceDebugInterface*)
{
    auto* root = static_cast<MyNetwork*>(m_owner);
    const MyNetworkData* network = root->data();
    EnvironmentAwarenessData* environment = root->environmentAwareness()->block<kBlockData>();
    SceneProbeContext context;
    context.objectMap = SR::getGrabbableActorSet();
    if (network)
    {
        context.minDynamicMass = network->totalMass * 1e-4f;
        context.massScale = network->massScale;
    }
    // Only the first head is used; without one the context keeps its default head position.
    if (network && network->numHeads > 0)
        if (const auto* head = root->heads(0)->block<kBlockFeedbackInputs>())
            context.headPosition = headPositionFrom(*head);
    SR::SomatraPhysX3QueryFilterCallback preFilter;
    const SR::Character* character = root->getCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    DirectedProbeScene directed;
    if (network)
        directed.lengthScale = network->lengthScale;
    if (rig)
        if (auto* scene = dynamic_cast<KR::PhysicsScenePhysX3*>(rig->getScene()))
        {
            // Reached only when the cast succeeds; a scene of another type leaves directed probes
            // and the overlap query switched off.
            directed.scene = scene;
            context.directedProbe = &probeScene;
            context.directedProbeUser = &directed;
            context.scene = &scene->getPhysXScene();
            preFilter.m_ignoredID = uint32_t(rig->getRigID());
            context.preFilter = &preFilter;
            // Asks for dynamic shapes only. Static ones reach the records through staticObject and
            // contactObject instead.
            context.filter.flags = platform::physics::QueryFlag::Dynamic | platform::physics::QueryFlag::PreFilter;
        }
    const SR::PartContactInfo* endContacts[kMaxSceneProbeLimbs] = {};
    if (body)
        takeBodyIntoContext(context, *body, endContacts);
    SceneProbeTarget target{environment->objects, &environment->numObjects};
    target.requests = root->environmentAwareness()->block<kBlockOutputs>();
    target.results = root->environmentAwareness()->block<kBlockFeedbackInputs>();
    target.staticObject = &environment->staticObject;
    target.contactObject = &environment->contactObject;
    // The scratch buffers are a member because hundreds of hits and candidates would be a heavy
    // load for the stack.
    runSceneProbes(root->sceneProbeTurns(), *block<kBlockData>(), *block<kBlockInputs>(),
                   *block<kBlockFeedbackOutputs>(), target, context, m_scratch);
}

} // namespace QMBipedBehaviours
