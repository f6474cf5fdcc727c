#pragma once

// A Bullet-backed physics world for the character tests: a scene with the
// runtime's collision filter and a 40 m square ground whose top face is the
// plane y = 0.

#include "PhysX3/KinetraPhysX3Filtering.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace charactertest {

struct BulletWorld
{
    platform::physics::Physics* physics = platform::physics::createBulletPhysics();
    platform::physics::Scene* scene = nullptr;
    platform::physics::Material* material = nullptr;

    BulletWorld()
    {
        namespace pp = platform::physics;
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.8f, 0.7f, 0.0f);
        pp::RigidStatic* ground = physics->createRigidStatic(pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}});
        pp::Shape* shape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material);
        shape->setSimulationFilterData({4, 0, 0, 0});
        shape->setQueryFilterData({4, 0, 0, 0});
        scene->addActor(*ground);
    }
    ~BulletWorld() { physics->release(); }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;
};

} // namespace charactertest
