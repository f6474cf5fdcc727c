/*
 * Builds a small physics world of a ground box and a player character, steps the player and tears
 * both down. Populate does the building and needs the physics scene and the network definition to
 * exist first; Create only records its call. The level bounds and the sleeping bag's place are
 * separate answers that do not depend on the world being populated.
 */
#include "GameWorld.h"

#include "PlayerCharacter.h"
#include "StandInRecord.h"

#include "PhysXUtils.h"
#include "TavKinetra.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace {

// Both are owned here, and null before Populate and after Destroy.
PlayerCharacter* g_player = nullptr;
platform::physics::RigidActor* g_ground = nullptr;

// Word 0 (4): a level shape; word 1 bit 0 lets character capsules' sweeps
// see it.
constexpr platform::physics::FilterData kGroundFilter{4, 1, 0, 0};

platform::physics::RigidActor* CreateGround()
{
    namespace pp = platform::physics;
    pp::Scene* scene = PhysXUtils::GetScene();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    if (!scene || !material)
        return nullptr;
    pp::RigidActor* ground = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0,
                                                          pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}}, 0.0f);
    if (!ground)
        return nullptr;
    // The sizes are half-extents: with its centre at y -0.5 and a half height of 0.5, the box has
    // its top at y 0 and spans -20 to 20 in x and z.
    if (pp::Shape* shape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material)) {
        // PhysX keeps separate filter data for contacts and for scene queries such as sweeps, so
        // both are set.
        shape->setSimulationFilterData(kGroundFilter);
        shape->setQueryFilterData(kGroundFilter);
    }
    ground->setName("Ground");
    // Added last, so the scene never holds the ground without its filters.
    scene->addActor(*ground);
    return ground;
}

} // namespace

void GameWorld::Create([[maybe_unused]] int32_t level)
{
    standins::RecordF("GameWorld::Create", "%d", level);
}

void GameWorld::Populate()
{
    standins::Record("GameWorld::Populate");
    // A second call must not overwrite pointers that are still owned, or the first world would
    // leak.
    if (g_player || g_ground)
        return;
    AnimNetworkDef* player = TavKinetra::GetNetworkDefinition(0);
    // Tested before anything is made, so a missing scene or definition leaves no ground without a
    // player.
    if (!PhysXUtils::GetScene() || !player)
        return;
    // Can be null, for example without a default material; the player is made all the same.
    g_ground = CreateGround();
    g_player = new PlayerCharacter(player);
}

void GameWorld::Update([[maybe_unused]] float step)
{
    standins::RecordF("GameWorld::Update", "%g", static_cast<double>(step));
    // A zero or negative step is recorded but does not move the player.
    if (g_player && step > 0.0f)
        g_player->StepWithPhysics(step);
}

void GameWorld::Destroy()
{
    standins::Record("GameWorld::Destroy");
    Character::Destroy(g_player);
    // Cleared so that the getters answer null and Populate can build again.
    g_player = nullptr;
    if (g_ground)
        g_ground->release();
    g_ground = nullptr;
}

PlayerCharacter* GameWorld::GetPlayerCharacter()
{
    return g_player;
}

platform::physics::RigidActor* GameWorld::GetGroundActor()
{
    return g_ground;
}

void GameWorld::GetSleepingBagTransform(float outPosition[3], float outOrientation[4])
{
    // Beside the courtyard's back wall, facing the middle.
    const float position[3] = {-2.0f, 0.0f, -1.5f};
    // The identity quaternion: no rotation.
    const float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        outPosition[i] = position[i];
    for (int i = 0; i < 4; ++i)
        outOrientation[i] = orientation[i];
}

namespace {
// Tells unset bounds apart from bounds that really are all zero.
bool g_hasLevelBounds = false;
float g_levelMin[3] = {};
float g_levelMax[3] = {};
} // namespace

bool GameWorld::GetLevelBounds(float outMin[3], float outMax[3])
{
    // The outputs stay unwritten when no bounds are set.
    if (!g_hasLevelBounds)
        return false;
    for (int i = 0; i < 3; ++i) {
        outMin[i] = g_levelMin[i];
        outMax[i] = g_levelMax[i];
    }
    return true;
}

// Stores the corners as given, without checking that min lies below max. They outlast Destroy and
// stay until ClearLevelBounds.
void GameWorld::SetLevelBounds(const float min[3], const float max[3])
{
    for (int i = 0; i < 3; ++i) {
        g_levelMin[i] = min[i];
        g_levelMax[i] = max[i];
    }
    g_hasLevelBounds = true;
}

void GameWorld::ClearLevelBounds()
{
    // The old corners remain stored, but GetLevelBounds no longer hands them out.
    g_hasLevelBounds = false;
}
