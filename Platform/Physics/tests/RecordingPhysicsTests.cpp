/*
 * Tests RecordingPhysics, a fake of the physics interface that writes calls to a text log, keeps
 * the state that setters give it and answers queries from scripts. Tests drive it through the
 * ordinary interface, then compare the log with exact strings or read state back. Scripted query
 * results are used up one per call, while a scripted contact report waits for simulate and then
 * fetchResults. One test builds the same bodies in the fake and in the Bullet layer and compares
 * them, so that code tested on the fake meets the same defaults.
 */
#include "platform/physics/RecordingPhysics.h"

#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace physicstest {
namespace {

using namespace platform::physics;

// Compares the whole log, so a missing, extra or reordered entry fails as surely as a wrong
// argument.
TEST(RecordingPhysicsTest, LogsCallsWithArgumentsInOrder)
{
    RecordingPhysics physics;
    Scene* scene = physics.createScene({});
    Material* material = physics.createMaterial(1, 1, 0);
    RigidDynamic* body = physics.createRigidDynamic(Transform{Vec3{0, 1.5f, 0}});
    Shape* shape = body->createShape(CapsuleGeometry{0.1f, 0.25f}, *material);
    shape->setSimulationFilterData({8, 17, 0, 0});
    body->addForce({0, 0.1f, 0}, ForceMode::Acceleration, true);
    scene->addActor(*body);
    scene->simulate(1.0f / 60.0f);
    // Objects are named by kind and a number that starts at 1 for each kind. Floats are printed
    // with nine significant digits, enough to tell any two apart, hence 0.100000001 for 0.1f.
    // Poses show rotation before position, filter words are in hex (17 is 0x11), and arguments
    // left to their defaults, such as the shape's pose and flags, are written out.
    const std::vector<std::string> expected = {
        "Physics.createScene((0,-9.81000042,0),shader,0,null,1) -> Scene#1",
        "Physics.createMaterial(1,1,0) -> Material#1",
        "Physics.createRigidDynamic([(0,0,0,1),(0,1.5,0)]) -> RigidDynamic#1",
        "RigidDynamic#1.createShape(Capsule(0.100000001,0.25),Material#1,[(0,0,0,1),(0,0,0)],0xb) -> Shape#1",
        "Shape#1.setSimulationFilterData({0x8,0x11,0x0,0x0})",
        "RigidDynamic#1.addForce((0,0.100000001,0),Acceleration,true)",
        "Scene#1.addActor(RigidDynamic#1)",
        "Scene#1.simulate(0.0166666675)",
    };
    EXPECT_EQ(physics.log(), expected);
    EXPECT_EQ(physics.nameOf(shape), "Shape#1");
}

TEST(RecordingPhysicsTest, GettersReturnWhatSettersSet)
{
    RecordingPhysics physics;
    Material* material = physics.createMaterial(1, 1, 0);
    RigidDynamic* body = physics.createRigidDynamic(Transform{});
    // Half extents of 1, 2 and 3 make a 2 × 4 × 6 box of volume 48; at density 2 the mass is 96.
    body->createShape(BoxGeometry{{1, 2, 3}}, *material);
    const float density[] = {2.0f};
    ASSERT_TRUE(body->updateMassAndInertia(density));
    EXPECT_NEAR(body->mass(), 96.0f, 1e-3f);
    body->setLinearVelocity({1, 2, 3});
    EXPECT_EQ(body->linearVelocity(), (Vec3{1, 2, 3}));
    // Comes before the target, since a target is for kinematic bodies.
    body->setKinematic(true);
    EXPECT_TRUE(body->setKinematicTarget(Transform{Vec3{4, 0, 0}}));
    Transform target;
    // Until a step uses it, the target can be read back while the body's pose stays as it was.
    EXPECT_TRUE(body->kinematicTarget(target));
    EXPECT_EQ(target.p, (Vec3{4, 0, 0}));
    material->setFrictionCombineMode(CombineMode::Max);
    EXPECT_EQ(material->frictionCombineMode(), CombineMode::Max);
    // The target is reached at the step.
    Scene* scene = physics.createScene({});
    scene->addActor(*body);
    // simulate alone applies the target; the pose is read without a call to fetchResults.
    scene->simulate(0.1f);
    EXPECT_EQ(body->globalPose().p, (Vec3{4, 0, 0}));
}

// Serves as both callbacks of one scene: contact reports are noted down for the test to read, and
// modifiable contacts are changed in place.
struct Catcher final : SimulationEventCallback, ContactModifyCallback
{
    // Grows together with pointCounts, one entry for each pair, so the same index in both means
    // the same pair.
    std::vector<PairFlags> events;
    std::vector<uint32_t> pointCounts;
    void onContact(const ContactPairHeader&, std::span<const ContactPair> pairs) override
    {
        for (const ContactPair& p : pairs)
        {
            events.push_back(p.events);
            // Room for more points than the two the test scripts.
            ContactPoint pts[16];
            pointCounts.push_back(p.extractContacts(pts));
        }
    }
    // A limit of 0 leaves a contact unable to push. The contacts are edited through the span, so
    // the change can be seen afterwards in deliveredModifies.
    void onContactModify(std::span<ContactModifyPair> pairs) override
    {
        for (ContactModifyPair& p : pairs)
            for (uint32_t i = 0; i < p.contacts.size(); ++i)
                p.contacts.setMaxImpulse(i, 0.0f);
    }
};

TEST(RecordingPhysicsTest, ScriptedQueriesContactsAndModifyPairs)
{
    RecordingPhysics physics;
    Catcher catcher;
    SceneDesc desc;
    // Both callbacks go into the description before the scene is made from it. The catcher is
    // declared first and has to outlive the steps that call it.
    desc.simulationEventCallback = &catcher;
    desc.contactModifyCallback = &catcher;
    Scene* scene = physics.createScene(desc);

    QueryHit scripted;
    scripted.distance = 2.5f;
    // Results queue up by kind of query. The first raycast takes this single hit, the second takes
    // the three below, and a third finds the queue empty.
    physics.scriptQuery(RecordingPhysics::Query::Raycast, {{scripted}, true});
    physics.scriptQuery(RecordingPhysics::Query::Raycast, {{scripted, scripted, scripted}, false});
    QueryHit hit;
    EXPECT_TRUE(scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));
    EXPECT_EQ(hit.distance, 2.5f);
    // Two places for the three scripted hits, so the call returns −1 as a real overflow does.
    QueryHit hits[2];
    bool blocking = true;
    EXPECT_EQ(scene->raycastMultiple({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hits, blocking), -1);
    // With nothing left in the queue a query misses; it does not repeat the last result.
    EXPECT_FALSE(scene->raycastSingle({0, 0, 0}, {1, 0, 0}, 10.0f, HitFlag::Default, hit));

    RecordingPhysics::ScriptedReport report;
    report.pairs.resize(1);
    report.pairs[0].events = PairFlag::TouchFound;
    // Points are matched to pairs by index: this entry gives pair 0 two contact points, the count
    // the catcher should see.
    report.points.push_back({ContactPoint{}, ContactPoint{}});
    physics.scriptReport(report);
    RecordingPhysics::ScriptedModify modify;
    modify.pairs.resize(1);
    // Contacts are matched to pairs by index here as well.
    modify.contacts.push_back({ModifiableContact{}});
    physics.scriptModify(modify);

    scene->simulate(1.0f / 60.0f);
    // Contact reports are held back during simulate; the catcher hears of them in fetchResults.
    EXPECT_TRUE(catcher.events.empty());
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_EQ(catcher.events, std::vector<PairFlags>{PairFlag::TouchFound});
    EXPECT_EQ(catcher.pointCounts, std::vector<uint32_t>{2});
    // Stops the test if nothing was delivered, as the next line indexes into the list.
    ASSERT_EQ(physics.deliveredModifies().size(), 1u);
    // The indices pick the delivery, then the pair, then the contact. A 0 shows that the catcher's
    // edit was kept.
    EXPECT_EQ(physics.deliveredModifies()[0].contacts[0][0].maxImpulse, 0.0f);
    // Two single raycasts and one multiple: the overflow and the miss are logged like the
    // successful call.
    EXPECT_EQ(physics.logMatching("raycast").size(), 3u);
}

// Builds a two-link articulation, puts it in a scene by way of an aggregate and hangs a joint on
// it, then checks the log and the state read back.
TEST(RecordingPhysicsTest, RecordsArticulationsJointsAndAggregates)
{
    RecordingPhysics physics;
    Scene* scene = physics.createScene({});
    Articulation* a = physics.createArticulation();
    // A null parent makes this the root; later links name a link they hang from.
    ArticulationLink* root = a->createLink(nullptr, Transform{});
    ArticulationLink* arm = a->createLink(root, Transform{Vec3{1, 0, 0}});
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parent(), root);
    // The joint is reached through its child link. It is logged as ArticulationJoint#1 although
    // the arm is link 2, so the root has taken no joint number.
    arm->inboundJoint()->setSwingLimit(0.5f, 0.25f);
    a->setDriveIterations(0x80000001u, 4);
    Aggregate* g = physics.createAggregate(2, false);
    EXPECT_TRUE(g->addArticulation(*a));
    EXPECT_TRUE(scene->addAggregate(*g));
    D6Joint* j = physics.createD6Joint(nullptr, Transform{}, arm, Transform{});
    j->setMotion(D6Axis::Twist, D6Motion::Free);
    j->setDrive(D6Drive::Slerp, {10.0f, 1.0f, 100.0f, true});
    // parent() and inboundJoint() were called above but do not appear: these getters leave no
    // trace in the log.
    const std::vector<std::string> expected = {
        "Physics.createScene((0,-9.81000042,0),shader,0,null,1) -> Scene#1",
        "Physics.createArticulation() -> Articulation#1",
        "Articulation#1.createLink(null,[(0,0,0,1),(0,0,0)]) -> ArticulationLink#1",
        "Articulation#1.createLink(ArticulationLink#1,[(0,0,0,1),(1,0,0)]) -> ArticulationLink#2",
        "ArticulationJoint#1.setSwingLimit(0.5,0.25)",
        "Articulation#1.setDriveIterations(0x80000001,0x4)",
        "Physics.createAggregate(2,false) -> Aggregate#1",
        "Aggregate#1.addArticulation(Articulation#1)",
        "Scene#1.addAggregate(Aggregate#1)",
        "Physics.createD6Joint(null,[(0,0,0,1),(0,0,0)],ArticulationLink#2,[(0,0,0,1),(0,0,0)]) -> D6Joint#1",
        "D6Joint#1.setMotion(Twist,Free)",
        "D6Joint#1.setDrive(Slerp,10,1,100,true)",
    };
    EXPECT_EQ(physics.log(), expected);
    float y = 0, z = 0;
    arm->inboundJoint()->swingLimit(y, z);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(j->motion(D6Axis::Twist), D6Motion::Free);
    // An axis that was not set keeps its default, Locked.
    EXPECT_EQ(j->motion(D6Axis::X), D6Motion::Locked);
}

// Members of an aggregate are in its scene while it is: links, articulations
// and actors alike, added before or after the aggregate entered.
TEST(RecordingPhysicsTest, AggregateMembersFollowItsScene)
{
    RecordingPhysics physics;
    Scene* scene = physics.createScene({});
    Material* material = physics.createMaterial(1, 1, 0);
    Articulation* a = physics.createArticulation();
    ArticulationLink* root = a->createLink(nullptr, Transform{});
    // This body joins before the aggregate enters the scene and the next one after; both paths
    // must end with the body in the scene.
    RigidDynamic* before = physics.createRigidDynamic(Transform{});
    RigidDynamic* after = physics.createRigidDynamic(Transform{});
    before->createShape(SphereGeometry{0.1f}, *material);
    Aggregate* g = physics.createAggregate(3, true);
    ASSERT_TRUE(g->addArticulation(*a));
    ASSERT_TRUE(g->addActor(*before));
    ASSERT_TRUE(scene->addAggregate(*g));
    ASSERT_TRUE(g->addActor(*after));
    EXPECT_EQ(a->scene(), scene);
    EXPECT_EQ(root->scene(), scene);
    EXPECT_EQ(before->scene(), scene);
    EXPECT_EQ(after->scene(), scene);
    // The two bodies alone make up the 2: the articulation's link is in the scene but does not
    // count as dynamic.
    EXPECT_EQ(scene->actorCount(ActorTypeFlag::Dynamic), 2u);
    // One call has to take out all the members, including the body that was added late.
    scene->removeAggregate(*g);
    // The casts give the list a single element type, without which the loop could not deduce one
    // from links and bodies.
    for (const Actor* actor : {static_cast<const Actor*>(root), static_cast<const Actor*>(before),
                               static_cast<const Actor*>(after)})
        EXPECT_EQ(actor->scene(), nullptr);
    EXPECT_EQ(a->scene(), nullptr);
    EXPECT_EQ(scene->actorCount(ActorTypeFlag::Dynamic), 0u);
}

TEST(RecordingPhysicsTest, LogsControllerCreationMovesAndChanges)
{
    RecordingPhysics physics;
    Scene* scene = physics.createScene({});
    Material* material = physics.createMaterial(0, 0, 0);
    ControllerManager* manager = physics.createControllerManager(*scene);
    // Fields not set below keep their defaults, which appear as numbers in the expected creation
    // entry.
    CapsuleControllerDesc desc;
    desc.position = {0, 1, 0};
    desc.radius = 0.3f;
    desc.height = 1.2f;
    desc.material = material;
    CapsuleController* c = manager->createController(desc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(manager->controller(0), c);
    const FilterData data{8, 0x39, 0, 0};
    ControllerFilters filters;
    // The filters hold a pointer to data, so it has to stay alive until move returns.
    filters.filterData = &data;
    c->move({0.1f, -0.05f, 0}, 1e-8f, 1.0f / 60.0f, filters);
    c->setHeight(0.9f);
    c->release();
    manager->release();
    // Keeps the entries that contain the word, which drops the creation of the scene and the
    // material.
    const std::vector<std::string> calls = physics.logMatching("Controller");
    const std::vector<std::string> expected = {
        "Physics.createControllerManager(Scene#1) -> ControllerManager#1",
        "ControllerManager#1.createController((0,1,0),(0,1,0),0.707000017,0.100000001,0.5,10,0.800000012,1.5,0.300000012,"
        "1.20000005,Material#1) -> CapsuleController#1",
        "CapsuleController#1.move((0.100000001,-0.0500000007,0),9.99999994e-09,0.0166666675,{0x8,0x39,0x0,0x0},null,"
        "0x7) -> 0x0",  // nothing scripted under it
        "CapsuleController#1.setHeight(0.899999976)",
        "CapsuleController#1.release()",
        "ControllerManager#1.release()",
    };
    EXPECT_EQ(calls, expected);
}

// A body and a link as a physics makes them and gives them mass from a box
// off their origin.
struct MadeBodies
{
    RigidDynamic* body;
    ArticulationLink* link;
};

// Takes the interface, so one sequence of calls runs on the fake and on the real layer and a
// difference can come only from them.
MadeBodies makeBodies(Physics& physics)
{
    Material* material = physics.createMaterial(0.5f, 0.5f, 0.0f);
    // Moves the centre of mass off the origin; with a centred box the comparison of mass poses
    // would match at zero and prove little.
    const Transform offset{Vec3{0.1f, 0.0f, -0.2f}};
    // The box measures 0.6 × 0.2 × 0.4, or 0.048 m³, so the mass comes to 24 kg. Three different
    // sides also give three different inertias, which would show swapped axes.
    const float density[] = {500.0f};
    RigidDynamic* body = physics.createRigidDynamic(Transform{Vec3{0, 1, 0}});
    body->createShape(BoxGeometry{{0.3f, 0.1f, 0.2f}}, *material, offset);
    Articulation* articulation = physics.createArticulation();
    ArticulationLink* link = articulation->createLink(nullptr, Transform{Vec3{2, 1, 0}});
    link->createShape(BoxGeometry{{0.3f, 0.1f, 0.2f}}, *material, offset);
    EXPECT_TRUE(body->updateMassAndInertia(density));
    EXPECT_TRUE(link->updateMassAndInertia(density));
    return {body, link};
}

// The fake keeps bodies and links in the same state as the real layer:
// code tested against it reads the same defaults and masses.
TEST(RecordingPhysicsTest, BodiesStartAndTakeMassAsTheRealLayer)
{
    RecordingPhysics recording;
    // One Bullet physics can live at a time, so this one must be released at the end or later
    // tests could not make theirs.
    Physics* bullet = createBulletPhysics();
    const MadeBodies fake = makeBodies(recording), real = makeBodies(*bullet);
    const std::pair<const RigidBody*, const RigidBody*> pairs[] = {{fake.body, real.body}, {fake.link, real.link}};
    for (const auto& [f, r] : pairs)
    {
        SCOPED_TRACE(r->kind() == ActorKind::Link ? "link" : "dynamic body");
        EXPECT_FLOAT_EQ(f->mass(), r->mass());
        // Vectors are compared by the length of their difference, which puts one tolerance on all
        // three axes.
        EXPECT_NEAR((f->massSpaceInertia() - r->massSpaceInertia()).length(), 0.0f, 1e-6f);
        EXPECT_NEAR((f->cMassLocalPose().p - r->cMassLocalPose().p).length(), 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(f->linearDamping(), r->linearDamping());
        EXPECT_FLOAT_EQ(f->angularDamping(), r->angularDamping());
        EXPECT_FLOAT_EQ(f->maxAngularVelocity(), r->maxAngularVelocity());
    }
    // Links are damped from the start, free bodies are not.
    EXPECT_GT(real.link->linearDamping(), 0.0f);
    EXPECT_EQ(real.body->linearDamping(), 0.0f);
    bullet->release();
}

TEST(RecordingPhysicsTest, TheMovedHookHearsOfPosesTargetsAndShapes)
{
    // Static so that the lambda below can use it without a capture. It outlives the test, which is
    // why it is cleared first.
    static std::vector<RigidActor*> heard;
    heard.clear();
    setActorMovedHook([](RigidActor& actor) { heard.push_back(&actor); });
    {
        RecordingPhysics physics;
        Scene* scene = physics.createScene({});
        Material* material = physics.createMaterial(1, 1, 0);
        RigidDynamic* body = physics.createRigidDynamic(Transform{});
        Shape* shape = body->createShape(SphereGeometry{0.5f}, *material);
        scene->addActor(*body);
        // Making the body, giving it a shape and adding it to the scene come to one notice in all.
        EXPECT_EQ(heard, std::vector<RigidActor*>{body});
        heard.clear();
        scene->simulate(1.0f / 60.0f);
        // The scene has its default gravity, yet the body is not reported: the fake does not make
        // bodies fall.
        EXPECT_TRUE(heard.empty());
        body->setKinematic(true);
        body->setKinematicTarget(Transform{Vec3{0, 1, 0}});
        EXPECT_TRUE(heard.empty());  // reached at the step
        scene->simulate(1.0f / 60.0f);
        EXPECT_EQ(heard.size(), 1u);
        body->setGlobalPose(Transform{Vec3{2, 0, 0}});
        shape->setGeometry(SphereGeometry{1.0f});
        shape->setLocalPose(Transform{Vec3{0, 1, 0}});
        shape->release();
        // Five notices since the last clear: the target reached in the step, the new pose, the new
        // geometry, the new local pose and the shape's release.
        EXPECT_EQ(heard, std::vector<RigidActor*>(5, body));
    }
    // The hook is global and would go on adding to the list in later tests. It is taken off after
    // the inner scope, when the physics is gone.
    setActorMovedHook(nullptr);
}

TEST(RecordingPhysicsTest, ReachBoxHoldsTheWorldBoundsAsShapesChange)
{
    RecordingPhysics physics;
    Material* material = physics.createMaterial(1, 1, 0);
    // The checks are in a shared helper, which RigidBodyTests runs on its own world, so both
    // layers meet the same rule.
    expectReachHoldsBounds(physics, *material);
}

} // namespace
} // namespace physicstest
