// The scene probes on a Bullet scene of boxes.

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Environment/SceneProbes.h"

#include "BodyDefFixtures.h"
#include "FakeRig.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/ContactFeedback.h"
#include "SR/EnvironmentProbe.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using namespace QMBipedBehaviours;
namespace pp = platform::physics;

// Holds a Bullet scene, the set of registered shapes and everything runSceneProbes reads or
// writes. A test places boxes, adjusts the inputs or the context, then calls turns.startStep()
// before each probe(). The counters, the data and the records live in the fixture, so each step
// carries on from the one before.
class SceneProbesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics({}, nullptr);
        ASSERT_NE(physics, nullptr);
        scene = physics->createScene({});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        // The set has to exist before the context can take its pointer two lines below; box() also
        // registers shapes in it.
        SR::createGrabbableActorSet();
        context.scene = scene;
        context.objectMap = SR::getGrabbableActorSet();
        context.headPosition = {0, 0, -10};
        // The limit is 0.007 kg, far below the 8 kg of a default box.
        context.minDynamicMass = 70.0f * 1e-4f;
        context.massScale = 2.0f;
        // Overlap queries made with this filter report dynamic actors only, so a static wall or
        // floor never enters the list through the query.
        context.filter.flags = pp::QueryFlag::Dynamic;
        inputs.probeCentre = {0, 0, 0};
        // A radius of 5 about the origin takes in even the longest row used here, whose 17th box
        // is centred at x 3.4.
        inputs.probeRadius = 5.0f;
        inputs.probeWeight = 1.0f;
        records.fill(SceneProbeRecord{});
    }
    void TearDown() override
    {
        // The set refers to shapes that belong to the physics object, so it goes first.
        SR::destroyGrabbableActorSet();
        physics->release();
    }

    // A registered 0.2 m box of 8 kg (or the density given).
    pp::Shape* box(const pp::Vec3& position, bool registered = true, float density = 1000.0f)
    {
        pp::RigidDynamic* b = physics->createRigidDynamic(pp::Transform{position});
        // The numbers are half extents: the sides are 0.2 m, the volume is 0.008 cubic metres, and
        // a density of 1000 gives 8 kg. The shape must be attached before the mass is worked out
        // from it.
        pp::Shape* shape = b->createShape(pp::BoxGeometry{{0.1f, 0.1f, 0.1f}}, *material);
        const float d[] = {density};
        b->updateMassAndInertia(d);
        scene->addActor(*b);
        // Registration keeps the address of this integer, so each one has its own allocation that
        // stays put when the vector grows. An unregistered box gets one too, which keeps
        // listIndices.back() matched to the newest box. The -7 is a marker that tests look for
        // later.
        listIndices.push_back(std::make_unique<int32_t>(-7));
        if (registered)
            SR::registerGrabbableShape(shape, listIndices.back().get());
        return shape;
    }
    // Boxes on a line across the look direction, in order of distance.
    std::vector<pp::Shape*> row(int n)
    {
        // Box i is centred at x = 0.2 (i + 1), with y going round 0, 0.3 and 0.6; box 4, for
        // example, is at (1.0, 0.3, 0).
        std::vector<pp::Shape*> shapes;
        for (int i = 0; i < n; ++i)
            shapes.push_back(box({0.2f * float(i + 1), float(i % 3) * 0.3f, 0.0f}));
        return shapes;
    }
    // Returns the phase this step fell on: 0 when the scene was queried, 1 to 3 on the steps
    // between, and -1 when the probe weight is zero.
    int32_t probe()
    {
        // Only the record list and its count are supplied; the target's other members keep their
        // defaults.
        const SceneProbeTarget target{records.data(), &count};
        return runSceneProbes(turns, data, inputs, outputs, target, context, *scratch);
    }
    // The order the scene reports the probe sphere's overlaps in.
    std::vector<const pp::Shape*> queryOrder()
    {
        // The sphere is placed with a default transform and not at inputs.probeCentre, so the
        // order is comparable only while a test leaves the centre at zero.
        std::vector<pp::QueryHit> hits(kMaxSceneProbeHits);
        const int32_t n =
            scene->overlapMultiple(pp::SphereGeometry{inputs.probeRadius}, pp::Transform{}, hits, context.filter);
        std::vector<const pp::Shape*> order;
        for (int32_t i = 0; i < n; ++i)
            order.push_back(hits[size_t(i)].shape);
        return order;
    }
    // Works out the score a shape should have from its world bounds, independently of the records,
    // so that the order of the list can be checked. A lower score is better.
    float scoreOf(const pp::Shape* shape) const
    {
        const pp::Bounds b = shape->worldBounds();
        const QMP::Vector3 low{b.minimum.x, b.minimum.y, b.minimum.z};
        const QMP::Vector3 high{b.maximum.x, b.maximum.y, b.maximum.z};
        const QMP::Vector3 c = (low + high) * 0.5f;
        const float d = c.magnitude();
        // The distance to the shape is the centre distance less half the bounds' diagonal. For a
        // 0.2 m box that half is about 0.173, so a centre 0.2 away leaves about 0.027; closer
        // centres would go negative and are held at 0.
        const float outside = std::max(0.0f, d - ((high - low) * 0.5f).magnitude());
        return sceneProbeScore(c, outside, d, context.headPosition, {0, 0, 1});
    }
    const pp::Shape* shapeOf(const SceneProbeRecord& r) const
    {
        // A record stores its shape as an integer, so the pointer is usable only while the shape
        // still exists.
        return reinterpret_cast<const pp::Shape*>(uintptr_t(r.shape));
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    // The integers that registrations point to. As members they are destroyed after TearDown has
    // removed the set, so its pointers stay valid for as long as it exists.
    std::vector<std::unique_ptr<int32_t>> listIndices;
    SceneProbeContext context;
    SceneProbeTurns turns;
    // Setting phaseReset in here makes the next step phase 3 and the one after it phase 0, which
    // reaches a query in two steps instead of four.
    SceneProbesData data;
    SceneProbesInputs inputs;
    SceneProbesFeedbackOutputs outputs;
    std::array<SceneProbeRecord, kMaxSceneProbes> records;
    int32_t count = 0;
    std::unique_ptr<SceneProbeScratch> scratch = std::make_unique<SceneProbeScratch>();
};

TEST_F(SceneProbesTest, SixteenPassingShapesAreTakenInQueryOrder)
{
    row(16);
    // The first feedback of a fresh pair of counters falls on phase 1; the
    // fourth comes round to the query.
    std::vector<int32_t> phases;
    for (int step = 0; step < 4; ++step)
    {
        turns.startStep();
        phases.push_back(probe());
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3, 0}));
    // The count must be right before the loop indexes the records and the query order by it.
    ASSERT_EQ(count, 16);
    EXPECT_TRUE(outputs.probesUpdated);
    EXPECT_EQ(outputs.probesUpdatedImportance, 1.0f);
    // Sixteen shapes just fit the list, so nothing is dropped and no sorting takes place. Nothing
    // has moved since, so repeating the query gives the order to compare with.
    const std::vector<const pp::Shape*> order = queryOrder();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(shapeOf(records[size_t(i)]), order[size_t(i)]) << i;
}

TEST_F(SceneProbesTest, SeventeenPassingShapesAreSortedAndTheWorstDropped)
{
    const std::vector<pp::Shape*> shapes = row(17);
    data.phaseReset = true; // the step after an entry queries
    turns.startStep();
    EXPECT_EQ(probe(), 3);
    turns.startStep();
    ASSERT_EQ(probe(), 0);
    ASSERT_EQ(count, 16);
    // Starts below any score the row can have, so the first comparison always passes and the later
    // ones check that scores never fall along the list.
    float previous = -1e30f;
    std::vector<const pp::Shape*> kept;
    for (int32_t i = 0; i < 16; ++i)
    {
        const float score = scoreOf(shapeOf(records[size_t(i)]));
        EXPECT_LE(previous, score) << i;
        previous = score;
        kept.push_back(shapeOf(records[size_t(i)]));
    }
    // The worst shape is the one with the highest score; of the 17 it is the one that must be
    // missing.
    const pp::Shape* worst = *std::max_element(shapes.begin(), shapes.end(), [&](const pp::Shape* a, const pp::Shape* b) {
        return scoreOf(a) < scoreOf(b);
    });
    EXPECT_EQ(std::find(kept.begin(), kept.end(), worst), kept.end());
}

TEST_F(SceneProbesTest, RecordsCarryTheObjectAndItsListIndex)
{
    pp::Shape* shape = box({1, 2, 3});
    // The cast holds because box() makes only dynamic actors. The velocity is read back without
    // the scene being simulated.
    static_cast<pp::RigidDynamic*>(shape->actor())->setLinearVelocity({0, 0, 4});
    SceneProbeRecord record;
    ASSERT_TRUE(makeProbe(record, *shape, 5, context));
    EXPECT_EQ(shapeOf(record), shape);
    EXPECT_FLOAT_EQ(record.mass, 8.0f);
    EXPECT_FALSE(record.isStatic);
    EXPECT_FALSE(record.isFixed);
    EXPECT_EQ(record.previousProbeIndex, -7); // what the registration held
    EXPECT_EQ(*listIndices.back(), 5);        // which now holds the new index
    EXPECT_FLOAT_EQ(record.position.y, 2.0f);
    EXPECT_FLOAT_EQ(record.orientation.translation.z, 3.0f);
    EXPECT_FLOAT_EQ(record.linearVelocity.z, 4.0f);
    // The box is centred at x 1 with half extent 0.1, so its bounds start at 0.9, give or take a
    // small tolerance.
    EXPECT_NEAR(record.boundsMin.x, 0.9f, 1e-3f);

    // Too light for the character (below total mass x 1e-4), unregistered,
    // or the excluded actor: not probed.
    pp::Shape* feather = box({0, 0, 1}, true, 0.5f);
    // At density 0.5 the 0.008 cubic metre box weighs 0.004 kg, under the limit of 0.007.
    EXPECT_FALSE(makeProbe(record, *feather, 0, context));
    pp::Shape* stranger = box({0, 0, 2}, false);
    EXPECT_FALSE(makeProbe(record, *stranger, 0, context));
    context.excludedActor = shape->actor();
    // The same shape was accepted at the start of the test, so the exclusion alone accounts for
    // the refusal.
    EXPECT_FALSE(makeProbe(record, *shape, 0, context));
}

TEST_F(SceneProbesTest, StaticObjectIsHeavyAndStill)
{
    pp::RigidStatic* wall = physics->createRigidStatic(pp::Transform{pp::Vec3{0, 0, 2}});
    pp::Shape* shape = wall->createShape(pp::BoxGeometry{{1, 1, 0.1f}}, *material);
    scene->addActor(*wall);
    int32_t listIndex = 3;
    SR::registerGrabbableShape(shape, &listIndex);
    SceneProbeRecord record;
    // Filled with a wrong velocity beforehand to show that makeProbe clears it for a static object
    // and does not merely leave it alone.
    record.linearVelocity = {9, 9, 9};
    ASSERT_TRUE(makeProbe(record, *shape, 4, context));
    // The mass comes from the character's scale and not from the wall: 2 x 1e8 = 2e8.
    EXPECT_EQ(record.mass, context.massScale * 1e8f);
    EXPECT_TRUE(record.isStatic);
    EXPECT_TRUE(record.isFixed);
    EXPECT_EQ(record.linearVelocity.x, 0.0f);
    EXPECT_EQ(record.previousProbeIndex, 0);
    // The index 4 passed to makeProbe is not written back, unlike for a dynamic object, and the 3
    // held here is not handed to the record either.
    EXPECT_EQ(listIndex, 3); // a static object keeps no list index
}

TEST_F(SceneProbesTest, OtherPhasesRefreshTheHeldRecords)
{
    pp::Shape* shape = box({1, 0, 0});
    data.phaseReset = true;
    turns.startStep();
    probe();
    turns.startStep();
    ASSERT_EQ(probe(), 0);
    ASSERT_EQ(count, 1);
    // The query step has just set probesUpdated, so it is cleared here; otherwise the check below
    // would see the old flag.
    outputs = {};
    static_cast<pp::RigidDynamic*>(shape->actor())->setLinearVelocity({0, 3, 0});
    turns.startStep();
    EXPECT_EQ(probe(), 1);
    EXPECT_FLOAT_EQ(records[0].linearVelocity.y, 3.0f);
    // The marker survives because a refresh updates the motion without taking the list index
    // again. Going through makeProbe once more would have read back whatever index the query step
    // stored.
    EXPECT_EQ(records[0].previousProbeIndex, -7);
    EXPECT_FALSE(outputs.probesUpdated);
    // A stored list with a shape nobody registered and a count past the
    // list is refreshed without touching either.
    records[1].shape = 0x1234;
    // The number stored above is no real shape address, so it must be looked up among the
    // registered shapes before anything reads through it. A count of 99 would likewise run past
    // the array unless the loop is bounded by the list's own size.
    count = 99;
    turns.startStep();
    EXPECT_EQ(probe(), 2);
    EXPECT_EQ(records[1].shape, 0x1234u);
}

TEST_F(SceneProbesTest, ProbeWeightZeroQueriesNothing)
{
    row(3);
    inputs.probeWeight = 0.0f;
    for (int step = 0; step < 4; ++step)
    {
        turns.startStep();
        // Four steps would normally include one on phase 0, so getting -1 on all of them shows
        // that no phase gets through.
        EXPECT_EQ(probe(), -1);
    }
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(outputs.probesUpdated);
}

TEST(SceneProbeScore, ShapeOnTheProbeCentreScoresZero)
{
    // The head is 10 away, yet the score is zero because both distances from the probe centre are
    // zero.
    EXPECT_EQ(sceneProbeScore({0, 0, 0}, 0.0f, 0.0f, {0, 0, -10}, {0, 0, 1}), 0.0f);
    // Off the line of sight counts fully, along it a ninth.
    EXPECT_FLOAT_EQ(sceneProbeScore({3, 0, -10}, 1.0f, 1.0f, {0, 0, -10}, {0, 0, 1}), 9.0f);
    // This shape is also 3 from the head, but straight ahead instead of to the side, so the 9 of
    // the case above becomes 9 / 9 = 1.
    EXPECT_FLOAT_EQ(sceneProbeScore({0, 0, -7}, 1.0f, 1.0f, {0, 0, -10}, {0, 0, 1}), 1.0f);
}

} // namespace

namespace {

// Nothing near the probe: the rigid body a limb end touches is listed, the
// first limb with a registered contact deciding.
TEST_F(SceneProbesTest, NothingNearListsTheBodyALimbTouches)
{
    // The sphere now reaches down only to x 95, so the boxes near the origin can be listed solely
    // through a limb's contacts.
    inputs.probeCentre = {100, 0, 0};
    pp::Shape* touched = box({0, 0, 0});
    pp::Shape* stranger = box({0, 0, 3}, false);
    SR::PartContactInfo none;
    SR::PartContactInfo hand;
    ASSERT_TRUE(hand.init());
    // The unregistered box is added first, so the search has to pass over it and go on to the next
    // contact of the same limb.
    hand.addContact(stranger->actor(), stranger, {0, 0, 3}, {0, 0, 1}, 1.0f);
    hand.addContact(touched->actor(), touched, {0, 0, 0.1f}, {0, 0, 1}, 1.0f);
    // The context keeps a pointer to this local array, so the array and both contact objects must
    // last until the final probe() call. The first limb has no contacts and is passed over.
    const SR::PartContactInfo* ends[] = {&none, &hand};
    context.limbEndContacts = ends;
    data.phaseReset = true;
    turns.startStep();
    probe();
    turns.startStep();
    ASSERT_EQ(probe(), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shapeOf(records[0]), touched);
    hand.release();
}

// The actor the character's body excludes (here one of a row of boxes, as
// an object it carries would be) is passed over by the probing the module
// sets up from the body; the other boxes are still listed, and with the
// exclusion cleared the box is listed again.
TEST_F(SceneProbesTest, TheBodysExcludedActorIsNotListed)
{
    // Declaration order matters: the body comes last and is therefore destroyed first, while the
    // rig, the rig's scene and the definition bytes it was created from still exist.
    SomatraTesting::AlignedBytes bytes(SomatraTesting::writeBodyDef(SomatraTesting::bipedLayout().body));
    SomatraTesting::FakeScene rigScene;
    SomatraTesting::FakeRig rig(SomatraTesting::bipedRigDesc(), &rigScene);
    auto* def = reinterpret_cast<SR::BodyDef*>(bytes.data);
    // The definition is used in place inside the byte buffer, so it has to be located successfully
    // before the body is created from it.
    ASSERT_TRUE(def->locate(bytes.size));
    std::unique_ptr<SR::Body, void (*)(SR::Body*)> body(SR::Body::create(*def, rig, 0), &SR::Body::destroy);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getProbeExcludedActor(), nullptr);

    const std::vector<pp::Shape*> shapes = row(5);
    const pp::Shape* carried = shapes[2];
    const SR::PartContactInfo* endContacts[kMaxSceneProbeLimbs] = {};
    for (bool excluding : {true, false})
    {
        body->setProbeExcludedActor(excluding ? carried->actor() : nullptr);
        // The context receives the excluded actor from the body here, so this must be repeated
        // each time the body's setting changes. The end contacts are all null, which leaves the
        // sphere query as the only source of listed boxes.
        takeBodyIntoContext(context, *body, endContacts);
        data.phaseReset = true;
        turns.startStep();
        probe();
        turns.startStep();
        ASSERT_EQ(probe(), 0) << excluding;
        std::vector<const pp::Shape*> listed;
        for (int32_t i = 0; i < count; ++i)
            listed.push_back(shapeOf(records[size_t(i)]));
        for (const pp::Shape* shape : shapes)
        {
            // False for one case only: the carried box during the first pass. That gives 4 listed
            // boxes, then 5 once the exclusion is cleared.
            const bool expected = !(excluding && shape == carried);
            EXPECT_EQ(std::find(listed.begin(), listed.end(), shape) != listed.end(), expected)
                << "excluding " << excluding << ", box at x " << shape->worldBounds().minimum.x;
        }
        EXPECT_EQ(count, excluding ? 4 : 5);
    }
}

// --- directed probes and the limb contact ------------------------------------

// Stands in for the scene's directed probe: remembers what it was asked and
// answers with a prepared hit.
struct DirectedProbeDouble
{
    int calls = 0;
    SR::EnvironmentProbe asked;
    bool answer = true;
    SR::EnvironmentProbeHit hit;

    // A static function, since the context holds a plain function pointer; the user pointer leads
    // back to the instance. Calls are counted even when the answer is a miss, and a miss leaves
    // the output hit untouched.
    static bool run(void* user, SR::EnvironmentProbeHit& out, const SR::EnvironmentProbe& probe)
    {
        auto& self = *static_cast<DirectedProbeDouble*>(user);
        ++self.calls;
        self.asked = probe;
        if (self.answer)
        {
            out = self.hit;
            // The tag always comes from the probe that was asked, so whatever tag the prepared hit
            // carries is replaced.
            out.m_tag = probe.m_tag;
        }
        return self.answer;
    }
};

class DirectedProbesTest : public SceneProbesTest
{
protected:
    void SetUp() override
    {
        // The base setup has to run first, because it creates the physics scene and fills the
        // context that the lines below add to.
        SceneProbesTest::SetUp();
        context.directedProbe = &DirectedProbeDouble::run;
        context.directedProbeUser = &directed;
        target.records = records.data();
        target.count = &count;
        target.requests = &requests;
        target.results = &results;
        target.staticObject = &staticObject;
        target.contactObject = &contactObject;
    }
    ProbePath path(uint64_t shape, int32_t request) const
    {
        ProbePath p;
        p.start = {0.0f, 1.0f, 0.0f};
        p.segmentA = {1.0f, 0.0f, 0.0f};
        p.segmentB = {0.0f, -0.5f, 0.0f};
        p.radius = 0.25f;
        // The 64-bit shape ID is stored in parts, which joinShapeId puts together again in the
        // checks. Zero names no object, as the random probe requests do.
        splitShapeId(shape, p.objectID);
        p.requestIndex = request;
        return p;
    }
    // Does the work of startStep() and probe() in one call, but with the full member target, so
    // directed probes and contact results have somewhere to go.
    int32_t step()
    {
        turns.startStep();
        return runSceneProbes(turns, data, inputs, outputs, target, context, *scratch);
    }

    DirectedProbeDouble directed;
    SceneProbeTarget target;
    EnvironmentAwarenessOutputs requests;
    EnvironmentAwarenessFeedbackInputs results;
    SceneProbeRecord staticObject;
    SceneProbeRecord contactObject;
};

TEST_F(DirectedProbesTest, TheTrajectoryProbeSweepsItsPathAtItsObject)
{
    pp::Shape* aimed = box({0.8f, 1.0f, 0.0f});
    requests.trajectoryProbe = path(SR::toPhysicsObjectID(aimed), 0);
    requests.trajectoryProbeImportance = 1.0f;
    requests.randomProbe = path(0, 0);
    requests.randomProbeImportance = 1.0f; // the trajectory probe goes first
    directed.hit = SR::EnvironmentProbeHit({0.7f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, aimed, 0);
    directed.hit.m_type = SR::EnvironmentProbeHit::kPlane;
    // Any phase will do. The first step of fresh counters is phase 1, which makes no scene query,
    // and the directed probe runs all the same.
    ASSERT_GE(step(), 0);
    ASSERT_EQ(directed.calls, 1);
    EXPECT_EQ(directed.asked.m_shape, aimed);
    EXPECT_EQ(directed.asked.m_radius, 0.25f);
    EXPECT_EQ(directed.asked.m_start.y, 1.0f);
    EXPECT_EQ(directed.asked.m_segment0.x, 1.0f);
    EXPECT_EQ(directed.asked.m_segment1.y, -0.5f);
    EXPECT_EQ(directed.asked.m_tag, 0u);

    const ProbeResult& r = results.trajectoryProbeResult;
    EXPECT_EQ(results.trajectoryProbeResultImportance, 1.0f);
    EXPECT_EQ(r.hitKind, SR::EnvironmentProbeHit::kPlane);
    EXPECT_EQ(r.requestIndex, 0);
    EXPECT_EQ(joinShapeId(r.shapeId[0], r.shapeId[1]), uint64_t(SR::toPhysicsObjectID(aimed)));
    EXPECT_EQ(r.probePoint.x, 0.7f);
    // The random request was just as important but left no result: the single call of this step
    // went to the trajectory probe.
    EXPECT_EQ(results.randomProbeResult.hitKind, 0);

    // The next step's result is cleared before anything is probed: an
    // unregistered object is not probed and leaves no result.
    pp::Shape* stranger = box({0.0f, 3.0f, 0.0f}, false);
    requests.trajectoryProbe = path(SR::toPhysicsObjectID(stranger), 0);
    step();
    // The random request still stands at full importance, so an unchanged count also shows that it
    // is not tried in place of the refused trajectory probe.
    EXPECT_EQ(directed.calls, 1);
    EXPECT_EQ(results.trajectoryProbeResult.hitKind, 0);
    EXPECT_EQ(results.trajectoryProbeResultImportance, 0.0f);
}

TEST_F(DirectedProbesTest, ARandomProbeHitRecordsItsObjectAsTheStaticObject)
{
    pp::RigidStatic* wall = physics->createRigidStatic(pp::Transform{pp::Vec3{2, 0, 0}});
    pp::Shape* shape = wall->createShape(pp::BoxGeometry{{0.1f, 1, 1}}, *material);
    scene->addActor(*wall);
    int32_t listIndex = 3;
    SR::registerGrabbableShape(shape, &listIndex);
    requests.randomProbe = path(0, 0);
    requests.randomProbeImportance = 1.0f;
    directed.hit = SR::EnvironmentProbeHit({1.9f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, shape, 0);
    directed.hit.m_type = SR::EnvironmentProbeHit::kPlane;
    ASSERT_GE(step(), 0);
    ASSERT_EQ(directed.calls, 1);
    EXPECT_EQ(directed.asked.m_shape, nullptr); // the scene's static geometry
    EXPECT_EQ(results.randomProbeResultImportance, 1.0f);
    EXPECT_EQ(results.randomProbeResult.hitKind, SR::EnvironmentProbeHit::kPlane);
    EXPECT_EQ(results.randomProbeResult.requestIndex, 0);
    // The wall was registered above, and the record made from the hit has the same static mass
    // rule as one made by makeProbe directly.
    EXPECT_EQ(shapeOf(staticObject), shape);
    EXPECT_TRUE(staticObject.isStatic);
    EXPECT_EQ(staticObject.mass, context.massScale * 1e8f);

    // A miss leaves no result; no request, no probe.
    directed.answer = false;
    step();
    EXPECT_EQ(results.randomProbeResult.hitKind, 0);
    requests.randomProbeImportance = 0.0f;
    step();
    // One call for the hit and one for the miss; the third step had no request and added none.
    EXPECT_EQ(directed.calls, 2);
}

TEST_F(DirectedProbesTest, ATouchIsHandedBackAsTheContactResult)
{
    inputs.probeCentre = {100, 0, 0};
    pp::Shape* touched = box({0, 0, 0});
    pp::RigidStatic* floor = physics->createRigidStatic(pp::Transform{pp::Vec3{0, -1, 0}});
    pp::Shape* ground = floor->createShape(pp::BoxGeometry{{5, 0.1f, 5}}, *material);
    scene->addActor(*floor);
    int32_t groundIndex = 0;
    SR::registerGrabbableShape(ground, &groundIndex);

    SR::PartContactInfo hand;
    ASSERT_TRUE(hand.init());
    // Two contacts at y 0 and 0.2 average to 0.1, and their normals have length 2, so the checks
    // below can tell a mean point and a unit normal from values merely copied.
    hand.addContact(touched->actor(), touched, {0, 0, 0.1f}, {0, 0, 2}, 1.0f);
    hand.addContact(touched->actor(), touched, {0, 0.2f, 0.1f}, {0, 0, 2}, 1.0f);
    const SR::PartContactInfo* ends[] = {&hand};
    context.limbEndContacts = ends;
    data.phaseReset = true;
    step();
    ASSERT_EQ(step(), 0);

    // The body is listed, and the touch comes back at the contacts' mean
    // point with a unit normal.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shapeOf(records[0]), touched);
    const ProbeResult& c = results.contactProbeResult;
    EXPECT_EQ(results.contactProbeResultImportance, 1.0f);
    EXPECT_EQ(c.hitKind, SR::EnvironmentProbeHit::kContactPoint);
    // A touch answers no request, so its index is -1 where the directed probes above return 0.
    EXPECT_EQ(c.requestIndex, -1);
    EXPECT_EQ(joinShapeId(c.shapeId[0], c.shapeId[1]), uint64_t(SR::toPhysicsObjectID(touched)));
    EXPECT_NEAR(c.probePoint.y, 0.1f, 1e-5f);
    EXPECT_NEAR(c.probePoint.z, 0.1f, 1e-5f);
    // The second geometry entry holds the contact normal, reduced from length 2 to 1.
    EXPECT_NEAR(c.geometry[1].z, 1.0f, 1e-5f);
    hand.release();

    // Standing on static ground: not listed, but kept as the contact object.
    SR::PartContactInfo foot;
    ASSERT_TRUE(foot.init());
    foot.addContact(floor, ground, {0, -0.9f, 0}, {0, 3, 0}, 1.0f);
    const SR::PartContactInfo* feet[] = {&foot};
    context.limbEndContacts = feet;
    // Four steps go through every phase once, so a query step is certain to fall among them and
    // replace the list that still held the touched box.
    for (int i = 0; i < 4; ++i)
        step();
    // The far sphere finds nothing and the touched ground is static, so the list ends up empty
    // even though a contact exists.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(shapeOf(contactObject), ground);
    EXPECT_TRUE(contactObject.isStatic);
    EXPECT_EQ(results.contactProbeResult.hitKind, SR::EnvironmentProbeHit::kContactPoint);
    EXPECT_NEAR(results.contactProbeResult.geometry[1].y, 1.0f, 1e-5f);
    foot.release();
}

} // namespace
