/*
 * Checks the scene wrapper's ray casts, floor probes and state, and the filter shader with its
 * contact callback. The first tests use the recording backend, mostly with the ray cast
 * overridden, to pin the masks, client and outputs. The later ones run on Bullet-backed physics
 * and check that those masks and filter words give the intended hits and collisions. Each wrapper
 * holds a reference on the shared actor map for its lifetime, so the lifetime test relies on no
 * other wrapper being alive when it starts.
 */
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3ActorData.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysX3TestSupport.h"

#include "KR/CharacterController.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace physx3test {
namespace {

namespace pp = platform::physics;

// Supplies a non-null controller pointer; its presence alone changes the ray's mask.
class NoController final : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// Keeps the arguments of the wrapper's one ray cast; answers the scripted hit.
class CapturingScene final : public KR::PhysicsScenePhysX3
{
public:
    using PhysicsScenePhysX3::PhysicsScenePhysX3;
    // The wrapper's higher-level casts reach this override by virtual dispatch. It is const, which
    // is why the captured values are mutable. On a miss outHit is left untouched, so the caller
    // has to go by the return value.
    bool raycast(pp::QueryHit& outHit, const QMP::Vector3& origin, const QMP::Vector3& unitDirection,
                 float distance, uint32_t word0BlockMask, uint8_t clientID) const override
    {
        ++calls;
        lastOrigin = origin;
        lastDirection = unitDirection;
        lastDistance = distance;
        lastMask = word0BlockMask;
        lastClient = clientID;
        if (hit)
            outHit = *hit;
        return hit != nullptr;
    }

    // Not owned: the tests point it at a local hit that must outlive the casts using it. Null
    // scripts a miss.
    const pp::QueryHit* hit = nullptr;
    mutable int calls = 0;
    mutable QMP::Vector3 lastOrigin;
    mutable QMP::Vector3 lastDirection;
    // The starting length of -1 and client of 0xff differ from the expected results, so a cast
    // that never arrives cannot pass as one with length 0 or client 0.
    mutable float lastDistance = -1.0f;
    mutable uint32_t lastMask = 0;
    mutable uint8_t lastClient = 0xff;
};

struct PhysicsScenePhysX3RecordingWorld
{
    pp::RecordingPhysics physics;
    pp::Scene* scene = physics.createScene({});
};

TEST(PhysicsScenePhysX3, CastRayMasksAndClientFollowRigAndController)
{
    PhysicsScenePhysX3RecordingWorld w;
    CapturingScene wrapper(*w.scene);
    TestRig rig;
    rig.initPhysX3(1, 3, 15);
    NoController controller;
    struct Case
    {
        bool withRig;
        bool withController;
        uint32_t mask;
        uint8_t client;
    };
    // The base mask is 33. A controller adds 8 and a rig adds 16, giving 41, 49 and 57 with both.
    // The client is the rig's own, 3 here, or 0 without a rig.
    const Case cases[] = {{false, false, 33, 0}, {false, true, 41, 0}, {true, false, 49, 3}, {true, true, 57, 3}};
    for (const Case& c : cases)
    {
        float distance = -7.0f;
        QMP::Vector3 position{9, 9, 9};
        QMP::Vector3 normal{9, 9, 9};
        QMP::Vector3 velocity{9, 9, 9};
        EXPECT_FALSE(wrapper.castRayIntoCollisionWorld({1, 2, 3}, {0, -4, 0}, c.withRig ? &rig : nullptr,
                                                       c.withController ? &controller : nullptr, distance, position,
                                                       normal, velocity));
        EXPECT_EQ(wrapper.lastMask, c.mask);
        EXPECT_EQ(wrapper.lastClient, c.client);
        // The delta (0, -4, 0) is split into a unit direction (0, -1, 0) and a length of 4.
        EXPECT_EQ(wrapper.lastDistance, 4.0f);
        EXPECT_EQ(wrapper.lastDirection.y, -1.0f);
        // No hit: the outputs stay as they were.
        EXPECT_EQ(distance, -7.0f);
        EXPECT_EQ(position.x, 9.0f);
        EXPECT_EQ(normal.y, 9.0f);
        EXPECT_EQ(velocity.z, 9.0f);
    }
}

TEST(PhysicsScenePhysX3, ZeroDeltaCastsAlongXOverLengthZero)
{
    PhysicsScenePhysX3RecordingWorld w;
    CapturingScene wrapper(*w.scene);
    float distance = 0;
    QMP::Vector3 p, n, v;
    // A zero delta has no direction to normalise, so +X stands in for it. The cast is still made,
    // and it is the single call counted at the end.
    wrapper.castRayIntoCollisionWorld({1, 2, 3}, {0, 0, 0}, nullptr, nullptr, distance, p, n, v);
    EXPECT_EQ(wrapper.lastDirection.x, 1.0f);
    EXPECT_EQ(wrapper.lastDirection.y, 0.0f);
    EXPECT_EQ(wrapper.lastDirection.z, 0.0f);
    EXPECT_EQ(wrapper.lastDistance, 0.0f);
    // A ray that is not a number is never cast.
    wrapper.castRayIntoCollisionWorld({NAN, 0, 0}, {0, 1, 0}, nullptr, nullptr, distance, p, n, v);
    wrapper.castRayIntoCollisionWorld({0, 0, 0}, {0, INFINITY, 0}, nullptr, nullptr, distance, p, n, v);
    // The count stays at 1 because the NaN origin and the infinite delta are both turned away
    // before the ray cast.
    EXPECT_EQ(wrapper.calls, 1);
}

TEST(PhysicsScenePhysX3, HitGivesPositionNormalDistanceAndTheBodysPointVelocity)
{
    PhysicsScenePhysX3RecordingWorld w;
    pp::Material* material = w.physics.createMaterial(1, 1, 0);
    pp::RigidDynamic* body = w.physics.createRigidDynamic({});
    body->createShape(pp::BoxGeometry{{1, 1, 1}}, *material);
    body->setLinearVelocity({1, 0, 0});
    body->setAngularVelocity({0, 2, 0});
    pp::RigidStatic* wall = w.physics.createRigidStatic({});
    CapturingScene wrapper(*w.scene);

    struct Case
    {
        pp::RigidActor* actor;
        QMP::Vector3 velocity;
    };
    // At (0, 0, 1) the body's spin (0, 2, 0) adds (2, 0, 0).
    const Case cases[] = {{body, {3, 0, 0}}, {wall, {0, 0, 0}}, {nullptr, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        pp::QueryHit hit;
        hit.actor = c.actor;
        hit.position = {0, 0, 1};
        hit.normal = {0, 0, -1};
        hit.distance = 1.5f;
        wrapper.hit = &hit;
        float distance = 0;
        // The velocity starts at 7, so the zero cases prove that it is written on a hit and not
        // merely left alone.
        QMP::Vector3 p, n, v{7, 7, 7};
        ASSERT_TRUE(wrapper.castRayIntoCollisionWorld({0, 0, -0.5f}, {0, 0, 4}, nullptr, nullptr, distance, p, n, v));
        EXPECT_EQ(distance, 1.5f);
        EXPECT_EQ(p.z, 1.0f);
        EXPECT_EQ(n.z, -1.0f);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-6f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-6f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-6f);
    }
}

TEST(PhysicsScenePhysX3, RaycastAsksTheSceneForOneFilteredClosestHit)
{
    PhysicsScenePhysX3RecordingWorld w;
    // The plain wrapper is used here, so its own raycast runs and reaches the recorded scene.
    KR::PhysicsScenePhysX3 wrapper(*w.scene);
    w.physics.clearLog();
    pp::QueryHit hit;
    EXPECT_FALSE(wrapper.raycast(hit, {0, 1, 0}, {0, -1, 0}, 5.0f, 41, 2));
    // The mask 41 does not show up in the four filter words, which are all zero; the blocking
    // decision is left to the callback. The client 2 is passed on as the last argument.
    const std::vector<std::string> expected = {
        "Scene#1.raycastSingle((0,1,0),(0,-1,0),5,0x7,{0x0,0x0,0x0,0x0},0x7,callback,2)"};
    EXPECT_EQ(w.physics.log(), expected);
}

TEST(PhysicsScenePhysX3, FloorBelowIsTheHitOrTheRaysEnd)
{
    PhysicsScenePhysX3RecordingWorld w;
    CapturingScene wrapper(*w.scene);
    TestRig rig;
    rig.initPhysX3(1, 5, 15);
    QMP::Vector3 below = wrapper.getFloorPositionBelow({1, 3, 2}, nullptr, 10.0f);
    // The probe uses the controller bit even though no controller is passed: 33 + 8 = 41, and 57
    // with a rig.
    EXPECT_EQ(wrapper.lastMask, 41u);
    EXPECT_EQ(wrapper.lastClient, 0);
    EXPECT_EQ(wrapper.lastDirection.y, -1.0f);
    EXPECT_EQ(below.x, 1.0f);
    // On a miss the result is the end of the ray, 3 - 10 = -7, so a caller cannot tell from the
    // position alone that there was no floor.
    EXPECT_EQ(below.y, -7.0f);
    EXPECT_EQ(below.w, 0.0f);
    pp::QueryHit hit;
    hit.position = {1, 0.5f, 2};
    wrapper.hit = &hit;
    below = wrapper.getFloorPositionBelow({1, 3, 2}, &rig, 10.0f);
    EXPECT_EQ(wrapper.lastMask, 57u);
    EXPECT_EQ(wrapper.lastClient, 5);
    EXPECT_EQ(below.y, 0.5f);
}

TEST(PhysicsScenePhysX3, WrapperStateAndActorMapLife)
{
    PhysicsScenePhysX3RecordingWorld w;
    EXPECT_EQ(KR::getActorMapCapacity(), 0u);
    {
        KR::PhysicsScenePhysX3 first(*w.scene);
        EXPECT_TRUE(first.hasActorMap());
        {
            KR::PhysicsScenePhysX3 second(*w.scene);
            // The second wrapper shares the map instead of making another. Its end gives back one
            // reference, and the table stays until the first wrapper goes too.
            EXPECT_EQ(KR::getActorMapCapacity(), 53u);
        }
        EXPECT_EQ(KR::getActorMapCapacity(), 53u);
        EXPECT_EQ(first.getWorldUpDirection().y, 1.0f);
        EXPECT_EQ(first.getNextPhysicsTimeStep(), 1.0f);
        EXPECT_EQ(first.getLastPhysicsTimeStep(), 1.0f);
        first.setGravity({0, -3, 0});
        EXPECT_EQ(w.scene->gravity().y, -3.0f);
        EXPECT_EQ(first.getGravity().y, -3.0f);
        EXPECT_EQ(first.getGravity().w, 0.0f);
        // Both calls report success even for a null buffer.
        EXPECT_TRUE(first.storeSolverState(nullptr));
        EXPECT_TRUE(first.restoreSolverState(nullptr));
    }
    EXPECT_EQ(KR::getActorMapCapacity(), 0u);
}

// End to end on the Bullet-backed physics.
struct PhysicsScenePhysX3BulletWorld
{
    pp::Physics* physics = pp::createBulletPhysics();
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;

    PhysicsScenePhysX3BulletWorld()
    {
        pp::SceneDesc desc;
        // The shader is part of the scene description, so it has to be set before the scene is
        // created.
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    // The tests declare their wrappers after the world, so the wrappers are destroyed first,
    // before the physics behind their scene is released.
    ~PhysicsScenePhysX3BulletWorld() { physics->release(); }

    // Takes half extents, so the top face lies at position.y + half.y. The same word goes into the
    // query and the simulation data, so that rays and contacts see the same type.
    pp::RigidActor* box(bool dynamic, const pp::Vec3& position, const pp::Vec3& half, uint32_t word0)
    {
        pp::RigidActor* actor = dynamic ? static_cast<pp::RigidActor*>(physics->createRigidDynamic(pp::Transform{position}))
                                        : physics->createRigidStatic(pp::Transform{position});
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{half}, *material);
        shape->setQueryFilterData({word0, 0, 0, 0});
        shape->setSimulationFilterData({word0, 0, 0, 0});
        if (dynamic)
        {
            // Mass and inertia are derived from the shape's volume, so this has to follow
            // createShape.
            const float density[] = {100.0f};
            static_cast<pp::RigidDynamic*>(actor)->updateMassAndInertia(density);
        }
        scene->addActor(*actor);
        return actor;
    }
};

TEST(PhysicsScenePhysX3Bullet, RayHitsTheGroundBoxAtTheRightDistanceAndNormal)
{
    PhysicsScenePhysX3BulletWorld w;
    ASSERT_NE(w.scene, nullptr);
    w.box(false, {0, -0.5f, 0}, {10, 0.5f, 10}, 4); // top face at y = 0
    KR::PhysicsScenePhysX3 wrapper(*w.scene);
    float distance = 0;
    QMP::Vector3 p, n, v{5, 5, 5};
    ASSERT_TRUE(wrapper.castRayIntoCollisionWorld({1, 2, -1}, {0, -5, 0}, nullptr, nullptr, distance, p, n, v));
    // The ray starts at y = 2 and meets the top face after 2 of its 5 units.
    EXPECT_NEAR(distance, 2.0f, 1e-4f);
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, -1.0f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    // Too short to reach it.
    float before = -1.0f;
    // This ray ends at y = 0.5, above the ground, and the distance output must keep its old value.
    EXPECT_FALSE(wrapper.castRayIntoCollisionWorld({1, 2, -1}, {0, -1.5f, 0}, nullptr, nullptr, before, p, n, v));
    EXPECT_EQ(before, -1.0f);
    // A zero delta reaches nothing.
    EXPECT_FALSE(wrapper.castRayIntoCollisionWorld({1, 2, -1}, {0, 0, 0}, nullptr, nullptr, before, p, n, v));
    EXPECT_EQ(before, -1.0f);
    // Floor probe.
    EXPECT_NEAR(wrapper.getFloorPositionBelow({3, 1, 3}, nullptr, 5.0f).y, 0.0f, 1e-4f);
}

TEST(PhysicsScenePhysX3Bullet, RigAndControllerRaysLookThroughPartsAndCapsules)
{
    PhysicsScenePhysX3BulletWorld w;
    w.box(false, {0, -0.5f, 0}, {10, 0.5f, 10}, 4);
    w.box(true, {0, 1.0f, 0}, {0.2f, 0.2f, 0.2f}, 8);   // a character capsule's type: top at 1.2
    w.box(true, {0, 2.0f, 0}, {0.2f, 0.2f, 0.2f}, 16);  // a rig part: top at 2.2
    // The scene is never stepped, so the dynamic boxes stay at their starting heights and the ray
    // meets the part, the capsule type and the ground in that order.
    KR::PhysicsScenePhysX3 wrapper(*w.scene);
    TestRig rig;
    rig.initPhysX3(1, 0, 15);
    NoController controller;
    struct Case
    {
        bool withRig;
        bool withController;
        float hitY;
    };
    // A shape is looked through when its type bit is in the mask. With only a rig, 49 skips the
    // part (16) but not the capsule type (8), so the hit is at 1.2. With only a controller, 41
    // would skip the capsule type, but the part at 2.2 comes first. With both, 57 skips the two
    // and the ray reaches the ground.
    const Case cases[] = {{false, false, 2.2f}, {true, false, 1.2f}, {false, true, 2.2f}, {true, true, 0.0f}};
    for (const Case& c : cases)
    {
        float distance = 0;
        QMP::Vector3 p, n, v;
        ASSERT_TRUE(wrapper.castRayIntoCollisionWorld({0, 5, 0}, {0, -10, 0}, c.withRig ? &rig : nullptr,
                                                      c.withController ? &controller : nullptr, distance, p, n, v));
        EXPECT_NEAR(p.y, c.hitY, 1e-4f) << c.withRig << c.withController;
        EXPECT_NEAR(distance, 5.0f - c.hitY, 1e-4f);
    }
}

// Counts the pairs the scene hands to the engine's depenetration callback.
class CountingModify final : public pp::ContactModifyCallback
{
public:
    void onContactModify(std::span<pp::ContactModifyPair> pairs) override
    {
        // The parameter hides the member of the same name, hence this->. The pairs are then
        // forwarded, so the engine's own callback still acts on them.
        this->pairs += static_cast<int>(pairs.size());
        inner.onContactModify(pairs);
    }
    KR::KinetraPhysX3ContactModifyCallback inner;
    int pairs = 0;
};

TEST(PhysicsScenePhysX3Bullet, SameRigPartsWithACommonSetPassThroughOtherRigsCollide)
{
    struct Case
    {
        const char* name;
        pp::FilterData floor;
        pp::FilterData body;
        bool restsOnFloor;
        bool modified;
    };
    // The third word is the rig ID and the fourth its set bits. Within one rig, 0b100 & 0b110 is
    // not zero and the parts pass through each other; 0b001 & 0b110 is zero and they collide.
    // Between different rigs, equal sets do not matter. The type 8 floor shares a bit with the
    // body's second word, 41 = 32 + 8 + 1, while types 4 and 16 do not.
    const Case cases[] = {
        {"same rig, common set", {16, 41, 1, 0b100}, {16, 41, 1, 0b110}, false, false},
        {"same rig, no common set", {16, 41, 1, 0b001}, {16, 41, 1, 0b110}, true, true},
        {"different rigs", {16, 41, 1, 0b100}, {16, 41, 2, 0b100}, true, true},
        {"rig part on a capsule-type floor", {8, 0, 0, 0}, {16, 41, 1, 0}, false, false},
        {"rig part on plain ground", {4, 0, 0, 0}, {16, 41, 1, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        pp::Physics* physics = pp::createBulletPhysics();
        ASSERT_NE(physics, nullptr);
        // Declared before the scene that keeps a pointer to it, and still alive when the physics
        // is released at the end of the case.
        CountingModify modify;
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        desc.contactModifyCallback = &modify;
        pp::Scene* scene = physics->createScene(desc);
        pp::Material* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        pp::RigidDynamic* floor = physics->createRigidDynamic(pp::Transform{pp::Vec3{0, -0.5f, 0}});
        floor->createShape(pp::BoxGeometry{{5, 0.5f, 5}}, *material)->setSimulationFilterData(c.floor);
        // Kinematic, so the floor holds its place without falling or being pushed, yet still
        // carries rig part filter data.
        floor->setKinematic(true);
        scene->addActor(*floor);
        pp::RigidDynamic* body = physics->createRigidDynamic(pp::Transform{pp::Vec3{0, 0.5f, 0}});
        body->createShape(pp::BoxGeometry{{0.25f, 0.25f, 0.25f}}, *material)->setSimulationFilterData(c.body);
        const float density[] = {100.0f};
        body->updateMassAndInertia(density);
        scene->addActor(*body);
        // One simulated second: the body starts with a gap of 0.25 to the floor's top at y = 0 and
        // should come to rest at its half height, 0.25.
        for (int step = 0; step < 60; ++step)
        {
            scene->simulate(1.0f / 60.0f);
            // Waits for the step to finish, which is required before the next simulate call and
            // before the pose is read.
            scene->fetchResults(true);
        }
        const float y = body->globalPose().p.y;
        if (c.restsOnFloor)
            EXPECT_NEAR(y, 0.25f, 0.05f) << c.name;
        else
            EXPECT_LT(y, -0.5f) << c.name;
        // Collision and modification are separate outcomes: two colliding rig parts reach the
        // callback, while a part on plain ground collides without being handed to it.
        EXPECT_EQ(modify.pairs > 0, c.modified) << c.name;
        physics->release();
    }
}

} // namespace
} // namespace physx3test
