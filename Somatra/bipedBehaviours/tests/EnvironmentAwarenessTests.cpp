// Environment awareness over its blocks: the probe it asks for, the tracks,
// the interest and the patch set kept from the probe results; and the impact
// predictor's collision filter.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessLogic.h"
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/ContactFeedback.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::kDt;

namespace {

void expectNearCoarse(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Unit scales, gravity 10 down y.
std::unique_ptr<MyNetworkData> awarenessNetwork()
{
    auto n = std::make_unique<MyNetworkData>();
    n->timeScale = 1.0f;
    n->lengthScale = 1.0f;
    n->massScale = 1.0f;
    n->gravityDirection = {0.0f, -1.0f, 0.0f};
    n->upDirection = {0.0f, 1.0f, 0.0f};
    n->gravityMagnitude = 10.0f;
    n->totalMass = 60.0f;
    return n;
}

// The module's blocks, filled in by each test; the chest moves along +x.
struct Awareness
{
    std::unique_ptr<EnvironmentAwarenessData> data = std::make_unique<EnvironmentAwarenessData>();
    EnvironmentAwarenessInputs inputs;
    EnvironmentAwarenessFeedbackInputs fb;
    EnvironmentAwarenessOutputs out;
    EnvironmentAwarenessFeedbackOutputs fo;
    ProbeChoiceState choice;
    std::unique_ptr<MyNetworkData> network = awarenessNetwork();

    Awareness()
    {
        ProbeTrajectory& t = inputs.trajectoryRequests[0];
        t.position = {0.0f, 1.0f, 0.0f};
        t.velocity = {2.0f, 0.0f, 0.0f};
        t.radius = 0.2f;
        t.reachDistance = 0.6f;
        t.timeHorizon = 1.0f;
        inputs.trajectoryRequestsImportance[0] = 1.0f;
        const int32_t none[2] = {-1, -1};
        std::memcpy(&inputs.observeParameters[8], none, sizeof(none));
        fb.probesReady = true;
        fb.probesReadyImportance = 1.0f;
    }
    // A 0.4 m box object of 5 kg at `at`, listed in slot k.
    SensedObject& object(int32_t k, const Vector3& at, uint64_t shape, int32_t previous = -1)
    {
        SensedObject& o = data->objects[k];
        o = SensedObject{};
        o.boundsMin = at - Vector3{0.2f, 0.2f, 0.2f};
        o.boundsMax = at + Vector3{0.2f, 0.2f, 0.2f};
        o.position = at;
        o.orientation = QMP::Matrix34::createFromQuat(QMP::Quat::identity(), at);
        o.shape = shape;
        o.mass = 5.0f;
        o.previousProbeIndex = previous;
        data->numObjects = std::max(data->numObjects, k + 1);
        return o;
    }
    void update()
    {
        out = EnvironmentAwarenessOutputs();
        updateEnvironmentAwareness(*data, inputs, fb, *network, out, choice, kDt);
    }
    void feedback()
    {
        fo = EnvironmentAwarenessFeedbackOutputs();
        feedbackEnvironmentAwareness(*data, inputs, fb, *network, fo, kDt);
    }
};

// A plane hit at `point` facing up, made by a probe of request 0.
ProbeResult planeHit(const Vector3& point, uint64_t shape)
{
    ProbeResult r;
    r.geometry[0] = point;
    r.geometry[1] = {0.0f, 1.0f, 0.0f};
    r.probePoint = point;
    splitShapeId(shape, r.shapeId);
    r.hitKind = SR::EnvironmentProbeHit::kPlane;
    r.requestIndex = 0;
    return r;
}

// --- the probe choice --------------------------------------------------------

TEST(EnvironmentAwarenessUpdate, AsksNothingUntilTheProbesAreReadyOrWithoutARequest)
{
    Awareness a;
    a.object(0, {1.0f, 1.0f, 0.0f}, 0x1000);
    a.fb.probesReady = false;
    a.update();
    EXPECT_EQ(a.out.trajectoryProbeImportance, 0.0f);
    EXPECT_EQ(a.out.randomProbeImportance, 0.0f);
    a.fb.probesReady = true;
    a.inputs.trajectoryRequestsImportance[0] = 0.0f;
    a.update();
    EXPECT_EQ(a.out.trajectoryProbeImportance, 0.0f);
    EXPECT_EQ(a.out.randomProbeImportance, 0.0f);
}

TEST(EnvironmentAwarenessUpdate, ATrajectoryProbeGoesForTheObjectThePathReachesFirst)
{
    Awareness a;
    a.object(0, {1.6f, 1.0f, 0.0f}, 0x2000); // reached later
    a.object(1, {0.8f, 1.0f, 0.0f}, 0x3000); // reached first
    a.object(2, {0.0f, 5.0f, 0.0f}, 0x4000); // off the path
    a.update();
    ASSERT_EQ(a.out.trajectoryProbeImportance, 1.0f);
    EXPECT_EQ(a.out.randomProbeImportance, 0.0f);
    const ProbePath& p = a.out.trajectoryProbe;
    EXPECT_EQ(joinShapeId(p.objectID[0], p.objectID[1]), 0x3000u);
    EXPECT_EQ(p.requestIndex, 0);
    EXPECT_EQ(p.radius, 0.2f);
    // From three steps before the sphere enters the box to one after it
    // leaves: entry at 0.4 m (0.2 s), exit at 1.2 m (0.6 s).
    expectNearCoarse(p.start, {2.0f * (0.2f - 3.0f * kDt), 1.0f, 0.0f}, 1e-3f);
    expectNearCoarse(p.start + p.segmentA + p.segmentB, {2.0f * (0.6f + kDt), 1.0f, 0.0f}, 1e-3f);
    EXPECT_TRUE(a.data->trajectoryProbePending);

    // Asked again while the chest moves: a random probe this time, which
    // clears the pending flag.
    a.update();
    EXPECT_EQ(a.out.trajectoryProbeImportance, 0.0f);
    ASSERT_EQ(a.out.randomProbeImportance, 1.0f);
    EXPECT_FALSE(a.data->trajectoryProbePending);
    // The random sweep follows the chest's path for its horizon, pushed
    // sideways: never up or down.
    const ProbePath& r = a.out.randomProbe;
    expectNearCoarse(r.start, {0.0f, 1.0f, 0.0f});
    const Vector3 end = r.start + r.segmentA + r.segmentB;
    EXPECT_NEAR(end.y, 1.0f, 1e-4f);
    EXPECT_GT((end - Vector3{2.0f, 1.0f, 0.0f}).magnitude(), 0.1f);
}

TEST(EnvironmentAwarenessUpdate, AReprobeOfTheLastObjectWaitsItsTimeCountingOneAndAHalfTimes)
{
    Awareness a;
    a.object(0, {0.8f, 1.0f, 0.0f}, 0x3000);  // entry 0.2 s
    a.object(1, {0.9f, 1.0f, 0.3f}, 0x5000);  // entry 0.25 s, beside the first
    a.update();
    ASSERT_EQ(a.out.trajectoryProbeImportance, 1.0f);
    EXPECT_EQ(a.out.trajectoryProbe.objectID[0], 0x3000);
    a.data->trajectoryProbePending = false;
    a.update();
    ASSERT_EQ(a.out.trajectoryProbeImportance, 1.0f);
    EXPECT_EQ(a.out.trajectoryProbe.objectID[0], 0x5000); // 0.25 < 1.5 x 0.2
}

TEST(EnvironmentAwarenessUpdate, ANearlyStillChestStopsRandomProbing)
{
    Awareness a;
    a.inputs.trajectoryRequests[0].velocity = {0.01f, 0.0f, 0.0f};
    a.data->trajectoryProbePending = true;
    a.update(); // no object: straight to the random probe
    EXPECT_EQ(a.out.randomProbeImportance, 0.0f);
    EXPECT_EQ(a.out.trajectoryProbeImportance, 0.0f);
    EXPECT_FALSE(a.data->trajectoryProbePending);
}

// --- tracks and interest -----------------------------------------------------

TEST(EnvironmentAwarenessFeedback, ANewObjectHasZeroAccelerationAndItsTrackFollowsIt)
{
    Awareness a;
    a.object(0, {3.0f, 1.0f, 0.0f}, 0x2000).linearVelocity = {1.0f, 0.0f, 0.0f};
    a.feedback();
    expectNearCoarse(a.data->objects[0].spare, {});
    EXPECT_EQ(a.data->objectTracks[0].trackedSteps, 0);

    // Next step it is listed second, its old place named; it sped up by
    // 0.05 m/s: 3 m/s^2, but the step before had none, and the smaller wins.
    a.data->objects[1] = a.data->objects[0];
    a.object(0, {0.0f, 9.0f, 0.0f}, 0x9000);
    a.data->objects[1].previousProbeIndex = 0;
    a.data->objects[1].linearVelocity = {1.05f, 0.0f, 0.0f};
    a.data->numObjects = 2;
    a.feedback();
    EXPECT_EQ(a.data->objectTracks[1].trackedSteps, 1);
    EXPECT_EQ(a.data->objectTracks[0].trackedSteps, 0);
    expectNearCoarse(a.data->objects[1].spare, {3.0f, 0.0f, 0.0f}, 1e-2f); // first continuing step: taken as it is
    a.data->objects[1].previousProbeIndex = 1;
    a.data->objects[1].linearVelocity = {1.05f, 0.0f, 0.0f};
    a.feedback();
    expectNearCoarse(a.data->objects[1].spare, {}); // no change now: the smaller of 3 and 0
}

TEST(EnvironmentAwarenessFeedback, TheObservedObjectKeepsItsInterestForAWhile)
{
    Awareness a;
    float* P = a.inputs.observeParameters;
    P[11] = 1.0f; // largest size
    P[12] = 1.0f; // velocity weight
    P[15] = 2.0f; // bonus of the named object
    P[16] = 6.0f; // decay rate
    const int32_t named[2] = {0x2000, 0};
    std::memcpy(&P[8], named, sizeof(named));
    a.object(0, {1.0f, 1.0f, 0.0f}, 0x2000).linearVelocity = {1.0f, 0.0f, 0.0f};
    a.object(1, {2.0f, 1.0f, 0.0f}, 0x3000).linearVelocity = {2.0f, 0.0f, 0.0f};
    a.feedback();
    ASSERT_EQ(a.fo.interestingObjectValueImportance, 1.0f);
    // The named one scores 1 and its bonus of 2; the faster one 4, and wins.
    EXPECT_NEAR(a.fo.interestingObjectValue, 4.0f, 1e-5f);
    EXPECT_NEAR(a.data->lastInterest, 3.0f, 1e-5f);
    int32_t id[2];
    std::memcpy(id, &a.fo.interestingObjectState.words[24], sizeof(id));
    EXPECT_EQ(id[0], 0x3000);
    EXPECT_EQ(a.fo.interestingObjectState.words[27], 5.0f);

    // The named object stops: its score falls to the bonus but the carried
    // value decays only by 1 / (dt x 6 + 1) a step.
    a.data->objects[0].linearVelocity = {};
    a.data->objects[1].linearVelocity = {};
    a.data->objects[0].previousProbeIndex = 0;
    a.data->objects[1].previousProbeIndex = 1;
    a.feedback();
    EXPECT_NEAR(a.data->lastInterest, 3.0f / (kDt * 6.0f + 1.0f), 1e-5f);
    EXPECT_NEAR(a.fo.interestingObjectValue, a.data->lastInterest, 1e-6f);

    // No object named: the carried value goes, and nothing scoring above 0
    // publishes nothing.
    const int32_t none[2] = {-1, -1};
    std::memcpy(&P[8], none, sizeof(none));
    P[15] = 0.0f;
    a.feedback();
    EXPECT_EQ(a.data->lastInterest, 0.0f);
    EXPECT_EQ(a.fo.interestingObjectValueImportance, 0.0f);
    EXPECT_EQ(a.fo.interestingObjectStateImportance, 0.0f);
}

// --- the patch set -------------------------------------------------------------

TEST(EnvironmentAwarenessFeedback, AFourthResultGoesToTheCyclicSlot)
{
    Awareness a;
    a.data->staticObject.shape = 0x7000;
    a.data->staticObject.isStatic = true;
    a.data->staticObject.isFixed = true;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Floors at four heights: four pieces of the static geometry.
        a.fb.randomProbeResult = planeHit({0.0f, float(i), 0.0f}, 0x7000);
        a.feedback();
        ASSERT_EQ(a.fo.nearestPatchesImportance, 1.0f);
        EXPECT_TRUE(a.data->avoidSphereBEnabled);
        expectNearCoarse(a.data->avoidSphereB, {0.0f, float(i), 0.0f});
    }
    EXPECT_EQ(a.data->numPatches, 3);
    EXPECT_EQ(a.fo.nearestPatches.numPatches, 3);
    expectNearCoarse(a.data->patches[0].corner, {0.0f, 3.0f, 0.0f});
    expectNearCoarse(a.data->patches[1].corner, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(a.data->patchStore.writeIndex, 1);
    expectNearCoarse(a.data->patchStore.local[0].corner, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(a.data->patches[0].type, Environment::kPatchFace);
    EXPECT_TRUE(a.data->patches[0].requireGeometryMatch); // static geometry

    // The same floor again, elsewhere on it, is the same piece: nothing new.
    a.fb.randomProbeResult = planeHit({4.0f, 2.0f, 0.0f}, 0x7000);
    a.feedback();
    EXPECT_EQ(a.data->patchStore.writeIndex, 1);
}

TEST(EnvironmentAwarenessFeedback, AStrayPatchIsDroppedWhenTheEyesFocusNearIt)
{
    Awareness a;
    a.object(0, {1.0f, 1.0f, 0.0f}, 0x2000).linearVelocity = {1.0f, 0.0f, 0.0f};
    a.fb.trajectoryProbeResult = planeHit({1.0f, 1.2f, 0.0f}, 0x2000);
    a.feedback();
    ASSERT_EQ(a.data->numPatches, 1);
    EXPECT_TRUE(a.data->avoidSphereAEnabled);
    EXPECT_FALSE(a.data->patches[0].extraFlag);
    expectNearCoarse(a.data->patches[0].velocity, {1.0f, 0.0f, 0.0f});

    // The object is no longer sensed: its patch carries on and is excluded
    // while the eyes look elsewhere...
    a.fb.trajectoryProbeResult = ProbeResult();
    a.data->numObjects = 0;
    a.fb.eyesFocus = {10.0f, 0.0f, 0.0f};
    a.fb.eyesFocusRange = 1.0f;
    a.feedback();
    ASSERT_EQ(a.data->numPatches, 1);
    EXPECT_TRUE(a.data->patches[0].extraFlag);
    EXPECT_TRUE(a.fo.nearestPatches.patches[0].extraFlag);
    expectNearCoarse(a.data->patches[0].centre, {1.0f + kDt, 1.0f, 0.0f});
    EXPECT_FALSE(a.data->avoidSphereAEnabled);

    // ...and forgotten once they focus near it.
    a.fb.eyesFocus = {1.0f, 1.0f, 0.5f};
    a.feedback();
    EXPECT_EQ(a.data->numPatches, 0);
    EXPECT_EQ(a.fo.nearestPatches.numPatches, 0);
    EXPECT_EQ(a.fo.nearestPatchesImportance, 1.0f);
}

TEST(EnvironmentAwarenessFeedback, AMovingObjectsPatchFollowsItAndNothingIsKeptWithoutARequest)
{
    Awareness a;
    a.object(0, {1.0f, 1.0f, 0.0f}, 0x2000);
    a.fb.trajectoryProbeResult = planeHit({1.0f, 1.2f, 0.0f}, 0x2000);
    a.feedback();
    ASSERT_EQ(a.data->numPatches, 1);

    // The object moved 0.5 m along z: the patch's geometry moves with it.
    a.fb.trajectoryProbeResult = ProbeResult();
    SensedObject& o = a.object(0, {1.0f, 1.0f, 0.5f}, 0x2000, 0);
    o.linearVelocity = {0.0f, 0.0f, 0.5f};
    a.feedback();
    expectNearCoarse(a.data->patches[0].corner, {1.0f, 1.2f, 0.5f});
    expectNearCoarse(a.data->patches[0].centre, {1.0f, 1.0f, 0.5f});

    // No chest trajectory: no upkeep and nothing published, the tracks
    // still run.
    a.inputs.trajectoryRequestsImportance[0] = 0.0f;
    a.fb.trajectoryProbeResult = planeHit({5.0f, 1.2f, 0.0f}, 0x2000);
    a.feedback();
    EXPECT_EQ(a.fo.nearestPatchesImportance, 0.0f);
    EXPECT_EQ(a.data->numPatches, 1);
    EXPECT_EQ(a.data->objectTracks[0].trackedSteps, 2);
}

TEST(EnvironmentAwarenessFeedback, AContactChangesAMatchedPatchOnlyWhenItIsOfTypeSix)
{
    Awareness a;
    a.object(0, {1.0f, 1.0f, 0.0f}, 0x2000);
    a.fb.trajectoryProbeResult = planeHit({1.0f, 1.2f, 0.0f}, 0x2000);
    a.feedback();
    a.fb.trajectoryProbeResult = ProbeResult();
    ProbeResult contact;
    contact.geometry[0] = {1.1f, 1.2f, 0.0f};
    contact.geometry[1] = {0.0f, 1.0f, 0.0f};
    contact.probePoint = contact.geometry[0];
    splitShapeId(0x2000, contact.shapeId);
    contact.hitKind = SR::EnvironmentProbeHit::kContactPoint;
    contact.requestIndex = -1;
    a.fb.contactProbeResult = contact;
    a.data->objects[0].previousProbeIndex = 0;
    a.data->objects[0].isFixed = true; // at rest: the world geometry stays
    a.feedback();
    ASSERT_EQ(a.data->numPatches, 1);
    EXPECT_EQ(a.data->patches[0].type, Environment::kPatchFace);
    expectNearCoarse(a.data->patches[0].corner, {1.0f, 1.2f, 0.0f});

    a.data->patches[0].type = Environment::kPatchFixedFace;
    a.feedback();
    expectNearCoarse(a.data->patches[0].corner, {1.1f, 1.2f, 0.0f});
}

TEST(EnvironmentAwarenessModule, StartsUnpendingWithItsOwnSeedAndTakesTheEyesAndTheProbes)
{
    auto network = std::make_unique<MyNetwork>(7u);
    network->create(nullptr, -1);
    EnvironmentAwareness* awareness = network->environmentAwareness();
    EnvironmentAwarenessData& data = *awareness->block<kBlockData>();
    data.trajectoryProbePending = true;
    const uint32_t seed = network->getSeed();
    awareness->setStartValues();
    EXPECT_FALSE(data.trajectoryProbePending);
    EXPECT_EQ(network->getSeed(), seed + 1u);

    HeadEyesFeedbackOutputs& eyes = *network->heads(0)->eyes()->block<kBlockFeedbackOutputs>();
    eyes.focusPosition = {1.0f, 2.0f, 3.0f};
    eyes.focusPositionImportance = 1.0f;
    eyes.focusRange = 0.75f;
    eyes.focusRangeImportance = 1.0f;
    SceneProbesFeedbackOutputs& probes = *network->sceneProbes()->block<kBlockFeedbackOutputs>();
    probes.probesUpdated = true;
    probes.probesUpdatedImportance = 1.0f;
    awareness->moduleWiring()->combineFeedbackInputs(awareness);
    const EnvironmentAwarenessFeedbackInputs& fb = *awareness->block<kBlockFeedbackInputs>();
    expectNearCoarse(fb.eyesFocus, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(fb.eyesFocusImportance, 1.0f);
    EXPECT_EQ(fb.eyesFocusRange, 0.75f);
    EXPECT_TRUE(fb.probesReady);
    EXPECT_EQ(fb.probesReadyImportance, 1.0f);
}

TEST(ProbeResult, AProbeHitRoundTripsWithoutItsShapePointer)
{
    SR::EnvironmentProbeHit hit({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f},
                                reinterpret_cast<const platform::physics::Shape*>(uintptr_t(0x12345678abcdull)), 0);
    ProbeResult r;
    storeProbeHit(r, hit);
    EXPECT_EQ(r.hitKind, SR::EnvironmentProbeHit::kContactPoint);
    EXPECT_EQ(r.requestIndex, -1);
    EXPECT_EQ(joinShapeId(r.shapeId[0], r.shapeId[1]), 0x12345678abcdull);
    const SR::EnvironmentProbeHit back = probeHitOf(r);
    expectNearCoarse(back.m_a, {1.0f, 2.0f, 3.0f});
    expectNearCoarse(back.m_b, {0.0f, 0.0f, 1.0f});
    expectNearCoarse(back.m_contactPoint, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(back.m_shape, nullptr);
    EXPECT_EQ(back.m_type, SR::EnvironmentProbeHit::kContactPoint);
}

// --- the impact predictor's collision filter -----------------------------------

namespace pp = platform::physics;

// A shader that keeps a pair only when the two share a bit of word 0.
pp::FilterResult groupShader(pp::FilterAttributes, pp::FilterData a, pp::FilterAttributes, pp::FilterData b,
                             pp::PairFlags&, const void*, uint32_t)
{
    return (a.word0 & b.word0) ? pp::FilterResult::Keep : pp::FilterResult::Suppress;
}

class CollisionFilterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics({}, nullptr);
        ASSERT_NE(physics, nullptr);
        pp::SceneDesc desc;
        desc.filterShader = &groupShader;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        SR::createGrabbableActorSet();
    }
    void TearDown() override
    {
        SR::destroyGrabbableActorSet();
        physics->release();
    }
    // A box in group 2, registered or not; a patch of it.
    Environment::Patch boxPatch(bool registered)
    {
        pp::RigidDynamic* body = physics->createRigidDynamic(pp::Transform{});
        pp::Shape* shape = body->createShape(pp::BoxGeometry{{0.1f, 0.1f, 0.1f}}, *material);
        shape->setSimulationFilterData({2u, 0u, 0u, 0u});
        scene->addActor(*body);
        if (registered)
            SR::registerGrabbableShape(shape, &listIndex);
        Environment::Patch patch;
        patch.reset();
        int32_t id[2];
        splitShapeId(uint64_t(SR::toPhysicsObjectID(shape)), id);
        patch.objectIdA = id[0];
        patch.objectIdB = id[1];
        return patch;
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    int32_t listIndex = 0;
};

TEST_F(CollisionFilterTest, EveryPatchIsACandidateUnlessTheFilterRefusesItsObject)
{
    const Environment::Patch known = boxPatch(true);
    const Environment::Patch unknown = boxPatch(false);
    Environment::Patch noObject;
    noObject.reset();
    struct Case
    {
        const Environment::Patch* patch;
        uint32_t group;
        float importance;
        bool candidate;
    } cases[] = {
        {&known, 1u, 0.0f, true},     // no filter given: everything
        {&known, 2u, 1.0f, true},     // the groups meet: would collide
        {&known, 1u, 1.0f, false},    // refused by the scene's filter
        {&unknown, 1u, 1.0f, true},   // not registered: object not found
        {&noObject, 1u, 1.0f, true},  // no object at all
    };
    for (const Case& c : cases)
    {
        ImpactPredictorInputs inputs;
        inputs.collisionFilter[0] = c.group;
        inputs.collisionFilterImportance = c.importance;
        EXPECT_EQ(isImpactCandidate(*c.patch, inputs), c.candidate)
            << "group " << c.group << " importance " << c.importance;
    }
}

TEST_F(CollisionFilterTest, ARefusedObjectIsNoHazard)
{
    ImpactPredictorData data;
    startImpactPredictor(data);
    ImpactPredictorInputs inputs;
    inputs.protectParameters = {1.0f, 0.5f, 0.6f, 1.0f};
    inputs.probeSize = 0.4f;
    inputs.probeSizeImportance = 1.0f;
    ImpactPredictorFeedbackInputs fb;
    Environment::Patch face = boxPatch(true);
    face.boundsMin = {-1, -1, -1};
    face.boundsMax = {1, 1, 1};
    face.corner = {0, 1, 0};
    face.nearestPoint = {0, 1, 0};
    face.knots[0] = {0, 1, 0};
    face.type = Environment::kPatchFace;
    face.mass = 100.0f;
    fb.patches.patches[0] = face;
    fb.patches.numPatches = 1;
    fb.patchesImportance = 1.0f;
    HazardManagementFeedbackInputs hmfb;
    hmfb.bodyDynamicState = DynamicState(60.0f);
    hmfb.chestMotion.position = {0.0f, 2.0f, 0.0f};
    hmfb.chestMotion.velocity = {0.0f, -4.0f, 0.0f};
    hmfb.chestMotion.mass = 40.0f;
    const auto network = awarenessNetwork();

    for (const uint32_t group : {2u, 1u})
    {
        inputs.collisionFilter[0] = group;
        inputs.collisionFilterImportance = 1.0f;
        ImpactPredictorFeedbackOutputs fo;
        feedbackImpactPredictor(data, inputs, fb, hmfb, 1.0f, *network, fo);
        if (group == 2u)
            EXPECT_GT(fo.hazardImportance, 0.0f);
        else
            EXPECT_EQ(fo.hazardImportance, 0.0f);
    }
}

} // namespace
