#pragma once

#include "platform/physics/Cooking.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace physicstest {

using namespace platform::physics;

// A Bullet physics with one scene and one material, freed at the end.
struct TestWorld
{
    Physics* physics = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;

    explicit TestWorld(const SceneDesc& desc = {}, ErrorCallback* errors = nullptr)
    {
        physics = createBulletPhysics({}, errors);
        EXPECT_NE(physics, nullptr);
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    ~TestWorld() { physics->release(); }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // A static box whose top face is at y = 0.
    RigidStatic* ground(float halfExtent = 10.0f)
    {
        RigidStatic* g = physics->createRigidStatic(Transform{Vec3{0, -0.5f, 0}});
        g->createShape(BoxGeometry{{halfExtent, 0.5f, halfExtent}}, *material);
        scene->addActor(*g);
        return g;
    }

    RigidDynamic* dynamicBox(const Vec3& position, const Vec3& half, float density = 1000.0f, bool add = true)
    {
        RigidDynamic* b = physics->createRigidDynamic(Transform{position});
        b->createShape(BoxGeometry{half}, *material);
        const float d[] = {density};
        b->updateMassAndInertia(d);
        if (add)
            scene->addActor(*b);
        return b;
    }

    RigidStatic* staticBox(const Vec3& position, const Vec3& half)
    {
        RigidStatic* s = physics->createRigidStatic(Transform{position});
        s->createShape(BoxGeometry{half}, *material);
        scene->addActor(*s);
        return s;
    }

    void step(int count = 1, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(dt);
            scene->fetchResults(true);
        }
    }

    TriangleMesh* cookMesh(std::span<const Vec3> points, std::span<const uint16_t> indices)
    {
        Cooking* cooking = physics->createCooking({});
        MemoryOutputStream out;
        const bool ok = cooking->cookTriangleMesh(points, indices, out);
        cooking->release();
        EXPECT_TRUE(ok);
        MemoryInputStream in(out.data());
        return physics->createTriangleMesh(in);
    }

    ConvexMesh* cookHull(std::span<const Vec3> points)
    {
        Cooking* cooking = physics->createCooking({});
        MemoryOutputStream out;
        const bool ok = cooking->cookConvexMesh(points, out);
        cooking->release();
        EXPECT_TRUE(ok);
        MemoryInputStream in(out.data());
        return physics->createConvexMesh(in);
    }
};

inline std::vector<Vec3> cubePoints(float h)
{
    std::vector<Vec3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    return p;
}

// Checks that an actor's reach box holds its world bounds at several poses
// and keeps holding them while its shapes grow, move and go (any physics).
inline void expectReachHoldsBounds(Physics& physics, Material& material)
{
    RigidDynamic* body = physics.createRigidDynamic(Transform{Vec3{1, 2, 3}});
    ASSERT_NE(body, nullptr);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const Transform poses[] = {
            Transform{Vec3{1, 2, 3}},
            Transform{Vec3{-40, 0.5f, 7}, Quat::fromAxisAngle({0, 1, 0}, 0.7f)},
            Transform{Vec3{3, -2, 0}, Quat::fromAxisAngle({0.6f, 0, 0.8f}, 2.3f)},
        };
        for (const Transform& pose : poses)
        {
            body->setGlobalPose(pose, false);
            const Bounds exact = body->worldBounds();
            const Bounds reach = body->reachBounds();
            EXPECT_LE(reach.minimum.x, exact.minimum.x);
            EXPECT_LE(reach.minimum.y, exact.minimum.y);
            EXPECT_LE(reach.minimum.z, exact.minimum.z);
            EXPECT_GE(reach.maximum.x, exact.maximum.x);
            EXPECT_GE(reach.maximum.y, exact.maximum.y);
            EXPECT_GE(reach.maximum.z, exact.maximum.z);
            // Not a box around the whole world either: within the largest
            // shape's reach (about 5.5 m here) of the position.
            EXPECT_LT(reach.maximum.x - pose.p.x, 6.0f);
        }
    };
    check("no shapes");
    Shape* box = body->createShape(BoxGeometry{{0.5f, 0.25f, 1.0f}}, material, Transform{Vec3{1, 0, 0}});
    Shape* capsule = body->createShape(CapsuleGeometry{0.2f, 0.6f}, material,
                                       Transform{Vec3{0, 1, 0}, Quat::fromAxisAngle({0, 0, 1}, 1.0f)});
    ASSERT_NE(box, nullptr);
    ASSERT_NE(capsule, nullptr);
    check("two shapes");
    box->setGeometry(BoxGeometry{{2.0f, 0.25f, 1.0f}});
    check("a grown box");
    capsule->setLocalPose(Transform{Vec3{0, 0, -4}});
    check("a moved capsule");
    capsule->release();
    check("the capsule gone");
    body->release();
}

} // namespace physicstest
