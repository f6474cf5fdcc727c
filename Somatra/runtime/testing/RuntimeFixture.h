/*
 * Gives each test a recorded physics world and a fake rig whose parts are bound one to one to
 * actors in it. The constructor makes the world with the chosen gravity. SetUp then installs the
 * access, builds and binds the rig and locates the body definition, and createBody depends on all
 * of that. The access pointer is set outside the fixture, so TearDown clears it before the object
 * it points to goes.
 */
#pragma once

// A fake biped rig (15 parts, 14 joints) with its body definition, a
// recording physics for actors, shapes and the kit scene, and the fake
// physics access installed for the test's duration.

#include "BodyDefFixtures.h"
#include "FakeRig.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace somatratest {

struct KitWorld
{
    KitWorld(platform::physics::Vec3 gravity = {0.0f, -9.8f, 0.0f})
    {
        platform::physics::SceneDesc desc;
        desc.gravity = gravity;
        scene = physics.createScene(desc);
        material = physics.createMaterial(0.5f, 0.5f, 0.0f);
    }
    ~KitWorld()
    {
        // The destructor body runs before the members are destroyed, so physics still exists while
        // the actors, and then the scene they were added to, are released.
        for (platform::physics::RigidActor* a : actors)
            a->release();
        scene->release();
    }
    // A dynamic actor with one sphere shape, in the scene.
    platform::physics::RigidDynamic* dynamicActor()
    {
        platform::physics::RigidDynamic* actor = physics.createRigidDynamic({});
        actor->createShape(platform::physics::SphereGeometry{0.1f}, *material);
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    platform::physics::RigidActor* staticActor()
    {
        platform::physics::RigidActor* actor = physics.createRigidStatic({});
        actor->createShape(platform::physics::SphereGeometry{0.1f}, *material);
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    static platform::physics::Shape* shapeOf(platform::physics::RigidActor* actor)
    {
        platform::physics::Shape* shape = nullptr;
        // The span has room for one pointer, so at most one shape comes back; the result stays
        // null if none is written.
        actor->getShapes(std::span<platform::physics::Shape*>(&shape, 1));
        return shape;
    }

    platform::physics::RecordingPhysics physics;
    platform::physics::Scene* scene = nullptr;
    platform::physics::Material* material = nullptr;
    std::vector<platform::physics::RigidActor*> actors;
};

struct LocatedBodyDef
{
    explicit LocatedBodyDef(const SomatraTesting::BodyDesc& desc)
        : bytes(SomatraTesting::writeBodyDef(desc))
    {
        // ok gets its false initialiser before the constructor body runs, so the result of locate
        // stands. def() points into bytes and is valid only while this object lives.
        ok = def()->locate(bytes.size);
    }
    SR::BodyDef* def() { return reinterpret_cast<SR::BodyDef*>(bytes.data); }
    SomatraTesting::AlignedBytes bytes;
    bool ok = false;
};

class BipedFixture : public testing::Test
{
protected:
    explicit BipedFixture(platform::physics::Vec3 gravity = {0.0f, -9.8f, 0.0f})
        : world(gravity)
    {
    }

    void SetUp() override
    {
        // Read after the world is built but before the rig, part actors and body definition exist,
        // so a later difference includes what those still hold.
        startBytes = QMP::Memory::allocatedBytes();
        access.kitScene = world.scene;
        SR::setRigPhysicsAccess(&access);
        layout = SomatraTesting::bipedLayout();
        rig = std::make_unique<SomatraTesting::FakeRig>(SomatraTesting::bipedRigDesc(), &scene);
        for (uint32_t p = 0; p < rig->partCount(); ++p)
        {
            // Part p is bound in the same turn as its actor is pushed, so partActors[p] belongs to
            // rig part p.
            partActors.push_back(world.dynamicActor());
            access.bind(*rig, p, partActors.back());
        }
        bodyDef = std::make_unique<LocatedBodyDef>(layout.body);
        ASSERT_TRUE(bodyDef->ok);
    }
    void TearDown() override
    {
        SR::setRigPhysicsAccess(nullptr);
    }

    SR::Body* createBody() { return SR::Body::create(*bodyDef->def(), *rig, 0); }

    // Members are destroyed in reverse order: the rig goes before the scene whose address it was
    // given, and the world goes last.
    KitWorld world;
    SomatraTesting::FakeRigPhysicsAccess access;
    SomatraTesting::FakeScene scene;
    SomatraTesting::BipedLayout layout;
    std::unique_ptr<SomatraTesting::FakeRig> rig;
    std::unique_ptr<LocatedBodyDef> bodyDef;
    std::vector<platform::physics::RigidDynamic*> partActors;
    int64_t startBytes = 0;
};

} // namespace somatratest
