/*
 * Turns a parsed collision document into one static actor whose shapes carry filter words picked
 * from their names. Load makes the actor first, lets a blueprint create each shape on it, tags the
 * shape through TagByName, enters the grabbable ones into the shared set and adds the finished
 * actor to the scene last. Two parallel vectors remember each registered shape with its record,
 * and the destructor walks them before it releases the actor.
 */
#include "LevelCollision.h"

#include "Entity/Physics/PhysicsEntity.h"
#include "GrabbableSet.h"
#include "PhysicsBlueprint.h"

#include "TavJSON.h"

#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cstring>

namespace pp = platform::physics;

namespace {

bool Contains(const char* name, const char* word, const char* lower)
{
    return std::strstr(name, word) || std::strstr(name, lower);
}

} // namespace

LevelCollision::Tagging LevelCollision::TagByName(const char* name)
{
    Tagging tag;
    if (!name)
        name = "";
    // The order of these tests matters: a name such as "Floor_Grabbable" stops here and takes the
    // floor words. "Grabbable" alone keeps the default word 0, 0x10002.
    if (Contains(name, "Floor", "floor")) {
        tag.words.word0 = 0x4030002;
        tag.words.word3 = 0x30000;
        tag.grabbable = true;
    } else if (Contains(name, "FourthWall", "fourthwall")) {
        tag.words.word0 = 0x50002;
        tag.fourthWall = true;
    } else if (Contains(name, "Grabbable", "grabbable")) {
        tag.grabbable = true;
    } else if (Contains(name, "Braceable", "braceable")) {
        tag.words.word0 = 0x8010002;
        tag.grabbable = true;
    }
    // Stands outside the chain so that it adds to any result: "FloorAwning" gives 0x4030002 |
    // 0x80000 = 0x40B0002, a plain "Awning" 0x90002.
    if (Contains(name, "Awning", "awning"))
        tag.words.word0 |= 0x80000;
    return tag;
}

std::unique_ptr<LevelCollision> LevelCollision::Load(const TavJSONValue* root, pp::Physics& physics, pp::Scene* scene,
                                                     pp::Material& material, float* ioFourthWallDepth)
{
    const TavJSONValue* shapes = nullptr;
    const char* path[] = {"Shapes", nullptr};
    if (!root || !TavJSON::GetArray(root, &shapes, path) || !shapes || shapes->count == 0)
        return nullptr;
    std::unique_ptr<LevelCollision> collision(new LevelCollision());
    collision->m_actor = physics.createRigidStatic(pp::Transform());
    if (!collision->m_actor)
        return nullptr;
    for (size_t i = 0; i < shapes->count; ++i) {
        PhysicsShapeBlueprint blueprint;
        blueprint.Load(shapes->values[i]);
        pp::Shape* shape = blueprint.CreateShape(*collision->m_actor, material);
        if (!shape)
            continue;
        shape->userData = nullptr;
        const Tagging tag = TagByName(blueprint.GetName());
        // With z 5 and a half extent of 0.5 the depth becomes 4.5. If several shapes are tagged
        // so, the last one in file order decides.
        if (tag.fourthWall && ioFourthWallDepth) {
            pp::Vec3 halfExtents;
            PhysicsEntity::GetShapeExtents(*shape, halfExtents);
            *ioFourthWallDepth = blueprint.position.z - halfExtents.z;
        }
        shape->setSimulationFilterData(tag.words);
        shape->setQueryFilterData(tag.words);
        if (tag.grabbable && GrabbableSet::Exists()) {
            // Both vectors grow together, and only when a record comes back, so m_records[i]
            // belongs to m_registered[i] as the destructor expects.
            if (uint32_t* record = GrabbableSet::Insert(GrabbableSet::CreateRecord(), shape)) {
                collision->m_registered.push_back(shape);
                collision->m_records.push_back(record);
            }
        }
    }
    collision->m_actor->userData = nullptr;
    if (scene)
        scene->addActor(*collision->m_actor);
    return collision;
}

LevelCollision::~LevelCollision()
{
    // Every shape this level registered goes, however many there are: a
    // freed shape left as a key would be found by the next level's lookups.
    for (size_t i = 0; i < m_registered.size(); ++i)
        GrabbableSet::Remove(m_records[i], m_registered[i]);
    // Null when Load gave up because no actor could be made.
    if (m_actor)
        m_actor->release();
}
