#include "GameWorld.h"

#include "Audio/EntityAudio.h"
#include "Character/CharacterEntity.h"
#include "Character/PlayerLink.h"
#include "DopFile.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Environment/TriggerVolumes/TriggerVolumes.h"
#include "GameWorldSpec.h"
#include "LevelCollision.h"
#include "PhysicsContact.h"
#include "PhysicsContactListener.h"
#include "PhysicsFilter.h"
#include "Projectile/DeflectData.h"
#include "Projectile/ProjectileComponent.h"

#include "EntitiesData.h"
#include "ProfileSource.h"
#include "UserProfile.h"

#include "AnimNetworkDef.h"
#include "Character.h"
#include "CharacterController.h"
#include "JsonHelpers.h"
#include "PhysXUtils.h"
#include "TavAssert.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include "SR/ContactFeedback.h"

#include "NavHeightMap.h"
#include "Pathfinder.h"
#include "Scene/Volumes/TargetVolumeManager.h"
#include "Tav3dDatabase.h"
#include "TavString.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace {

struct World {
    int32_t level = -1;
    bool populated = false;
    Character* player = nullptr;
    // The host that made the player: it steps and destroys it, whatever is
    // installed meanwhile.
    GameWorld::PlayerHost* playerHost = nullptr;
    // The player's entity and what it and the projectiles ask of the
    // player, for the player's life.
    std::unique_ptr<PlayerLink> playerLink;
    std::unique_ptr<CharacterEntity> playerEntity;
    std::unique_ptr<LevelCollision> collision;
    // A plain ground while the level ships no collision file.
    pp::RigidActor* ground = nullptr;
    std::unique_ptr<HotspotManager> hotspots;
    HotspotsContainer* playerHotspots = nullptr;
    // The level's environment model, read here for its trigger boxes.
    Tav3dDatabase* environment = nullptr;
    std::unique_ptr<TriggerVolumes> triggers;
    std::unique_ptr<Pathfinder> pathfinder;
    std::unique_ptr<NavHeightMap> heightMap;
    uint64_t steps = 0;
};

std::unique_ptr<World> g_world;

// The character above the world that plays the player (the Tumbo);
// none installed: the world has no player.
GameWorld::PlayerHost* g_playerHost = nullptr;
// The systems above the world at the step's points; none: nothing runs.
GameWorld::StepListener* g_stepListener = nullptr;

// Word 0 (4): a level shape; word 1 bit 0 lets character capsules' sweeps
// see it.
constexpr pp::FilterData kGroundFilter{4, 1, 0, 0};

pp::RigidActor* CreateGround()
{
    pp::Scene* scene = PhysXUtils::GetScene();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    if (!scene || !material)
        return nullptr;
    pp::RigidActor* ground =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}}, 0.0f);
    if (!ground)
        return nullptr;
    if (pp::Shape* shape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material)) {
        shape->setSimulationFilterData(kGroundFilter);
        shape->setQueryFilterData(kGroundFilter);
    }
    ground->setName("Ground");
    scene->addActor(*ground);
    return ground;
}

// The level's static collision; false when the level has none.
bool LoadCollision(World& world, const LevelSpec& level)
{
    pp::Physics* physics = PhysXUtils::GetPhysics();
    pp::Material* material = PhysXUtils::GetDefaultMaterial();
    if (level.collisionPath.IsEmpty() || !physics || !material)
        return false;
    TavJSON file;
    if (!JsonHelpers::LoadFile(level.collisionPath.CStr(), &file, 0, nullptr))
        return false;
    float depth = GameWorldSpec::GetFourthWallDepth();
    world.collision = LevelCollision::Load(file.GetRoot(), *physics, PhysXUtils::GetScene(), *material, &depth);
    GameWorldSpec::SetFourthWallDepth(depth);
    return world.collision != nullptr;
}

void CreatePlayer(World& world, const LevelSpec& level)
{
    AnimNetworkDef* definition = TavKinetra::GetNetworkDefinition(0);
    if (!PhysXUtils::GetScene() || !definition || !g_playerHost)
        return;
    world.player = g_playerHost->CreatePlayer(*definition);
    if (!world.player)
        return;
    world.playerHost = g_playerHost;
    // The character's body reports its contacts to the world's list.
    SR::setContactListener(&PhysicsContacts::GetListener());
    world.player->Teleport(QMP::Vector3(level.entryPosition[0], level.entryPosition[1], level.entryPosition[2]),
                           QMP::Quat::identity());
    world.playerLink = std::make_unique<PlayerLink>(world.player, g_playerHost->GetPlayerSource());
    world.playerEntity = std::make_unique<CharacterEntity>(world.playerLink.get());
    ProjectileComponent::SetWorldTarget(world.playerLink.get());
    // Where the character's hands meet a ball in each deflection.
    if (const AnimNetworkCache* cache = definition->GetCache()) {
        DeflectData::BuildContactGrids(*cache);
        NetworkCacheContactSampler sampler(*cache);
        DeflectData::CacheContactPoints(sampler);
    }
}

// The level's own objects: all of them on a first start, only the
// environment props when the saved world brought the rest back.
void LoadEntityFiles(const LevelSpec& level, int32_t savedObjects)
{
    DopFile::LoadSettings settings;
    settings.nameFilter = savedObjects > 0 ? "EnvironmentProp" : "";
    for (const TavStringT& path : level.entityPaths) {
        settings.hasGroupId = true;
        settings.groupId = DynamicObject::AllocateGroupId();
        DopFile::LoadFile(path.CStr(), settings);
    }
}

} // namespace

namespace {

// The level's navigation: the secondary mesh now, the primary one when the
// objects are in (RebuildAll). A level whose navigation does not build runs
// without paths.
void CreateNavigation(World& world, const LevelSpec& level)
{
    world.heightMap = std::make_unique<NavHeightMap>();
    if (world.environment && !level.navConfigPath.IsEmpty()) {
        auto pathfinder = std::make_unique<Pathfinder>();
        TavStringT reason;
        if (pathfinder->Initialise(*world.environment, level.navConfigPath.CStr(), PhysXUtils::GetScene(), &reason)) {
            world.pathfinder = std::move(pathfinder);
            Pathfinder::SetCurrent(world.pathfinder.get());
        } else {
            std::printf("World: no navigation (%s)\n", reason.CStr());
        }
    }
    NavHeightMapHandle::Initialise(*world.heightMap, PhysXUtils::GetScene());
}

} // namespace

Pathfinder* GameWorld::GetPathfinder()
{
    return g_world ? g_world->pathfinder.get() : nullptr;
}

NavHeightMap* GameWorld::GetNavHeightMap()
{
    return g_world ? g_world->heightMap.get() : nullptr;
}

void GameWorld::Create(int32_t level)
{
    if (g_world)
        return;
    g_world = std::make_unique<World>();
    g_world->level = level;
    PhysicsContacts::CreateWorldList();
}

void GameWorld::SetStepListener(StepListener* listener)
{
    // One listener orders the whole step: a second one would take over the
    // first's place in it without either knowing.
    if (listener && g_stepListener && listener != g_stepListener)
        TAV_FATAL("the world step already has its listener; clear it before giving another");
    g_stepListener = listener;
}

void GameWorld::Populate(const ProfileSource& profile)
{
    if (!g_world || g_world->populated)
        return;
    World& world = *g_world;
    const LevelSpec* level = GameWorldSpec::GetLevel(world.level);
    static const LevelSpec kNoLevel;
    if (!level)
        level = &kNoLevel;
    if (!LoadCollision(world, *level) && PhysXUtils::GetScene() && TavKinetra::GetNetworkDefinition(0))
        world.ground = CreateGround();
    pp::Scene* scene = PhysXUtils::GetScene();
    world.hotspots = std::make_unique<HotspotManager>(scene ? scene->gravity().y : -9.81f);
    world.hotspots->Load(level->hotspotPath.CStr());
    CreatePlayer(world, *level);
    AudioTriggers::Load(level->sfxTriggerPath.CStr());
    world.triggers = std::make_unique<TriggerVolumes>();
    if (!level->environmentDbPath.IsEmpty()) {
        Tav3dLoadError error;
        // Read for its trigger boxes only: the renderer keeps its own copy,
        // and this one must not hold device resources past the renderer.
        world.environment =
            Tav3dDatabase::Create(nullptr, level->environmentDbPath.CStr(), Tav3dDatabase::kFlagNoDevice, &error);
        if (world.environment)
            world.triggers->Initialise(*world.environment);
        else
            std::printf("World: no trigger boxes (%s)\n", error.text);
    }
    CreateNavigation(world, *level);
    int32_t savedObjects = 0;
    if (UserProfile* saved = profile.Current()) {
        if (saved->entities && saved->entities->LoadIntoWorld())
            savedObjects = saved->entities->GetLoadedObjectCount();
    }
    LoadEntityFiles(*level, savedObjects);
    // The animals' areas (where they start, wander and play).
    if (!TargetVolumeManager::Load(kTargetVolumesPath))
        std::printf("World: not every target volume of %s was read\n", kTargetVolumesPath);
    // The objects made above placed no obstacles while the world was being
    // populated: the navigation is built once, with all of them.
    NavigationComponent::RebuildAll();
    world.populated = true;
    std::printf("World: %u waypoint sets, %u hotspots in %u containers, %d audio triggers, %u trigger boxes\n",
                EntityWaypointManager::GetSets().GetCount(), world.hotspots->GetHotspotCount(),
                world.hotspots->GetContainerCount(), AudioTriggers::GetCount(), world.triggers->GetCount());
}

namespace {

// The player character's slide sound over whatever it slides along.
void UpdatePlayerSlide()
{
    const AudioWorld* sounds = EntityAudio::GetWorld();
    const CharacterEntity* entity = CharacterEntity::GetWorldEntity();
    if (!sounds || !entity)
        return;
    QMP::Vector3 velocity;
    entity->GetLinearVelocity(&velocity);
    GameAudio::SlidingCharacter sliding;
    // The entity the contacts name for the character's body parts.
    sliding.entity = entity;
    sliding.audio = sounds->GetPlayerAudio();
    sliding.velocity[0] = velocity.x;
    sliding.velocity[1] = velocity.y;
    sliding.velocity[2] = velocity.z;
    GameAudio::UpdateCharacterAudioImpl(sliding);
}

} // namespace

void GameWorld::Update(float step)
{
    if (!g_world || !(step > 0.0f))
        return;
    World& world = *g_world;
    ++world.steps;
    // Obstacle changes are news for one step: the navigator replans on
    // them whether it runs before or after the world.
    Pathfinder::ClearNavigationChanged();
    if (world.pathfinder)
        world.pathfinder->UpdateTileCache();
    if (world.heightMap)
        NavHeightMapHandle::Update(*world.heightMap, step);
    Character* player = world.player;
    PhysXUtils::SetNextTimeStep(step);
    if (player)
        world.playerHost->BeforePhysics(*player, step);
    DynamicObject::DeleteFinished();
    if (g_stepListener)
        g_stepListener->BeforePhysicsStep(step);
    if (pp::Physics* physics = PhysXUtils::GetPhysics()) {
        PhysicsContactModifier& modifier = GetPhysicsContactModifier();
        modifier.stepLength = step;
        modifier.depenetrationSpeed = physics->tolerances().length * 0.5f;
    }
    PhysXUtils::Simulate(step);
    PhysXUtils::PostSimulate(step);
    DynamicObject::DeleteFinished();
    PhysicsContacts::DispatchContacts();
    if (player) {
        world.playerHost->AfterPhysics(*player, step);
        const QMP::Vector3& root = player->GetRootPosition();
        if (root.y < kFloorClampHeight) {
            if (CharacterController* controller = player->GetController())
                controller->SetPosition(QMP::Vector3(root.x, kFloorClampHeight, root.z));
        }
    }
    EntityWaypointManager::Update(step);
    DynamicObject::UpdateAll(step);
    if (g_stepListener)
        g_stepListener->AfterObjects(step);
    ProjectileComponent::UpdateAll(step);
    if (world.hotspots)
        world.hotspots->Update();
    // The slide reads this step's contacts beside the step before's: before
    // the list turns over.
    if (player)
        UpdatePlayerSlide();
    PhysicsContacts::BeginStep();
    AudioTriggers::Update();
    if (world.pathfinder)
        world.pathfinder->Update();
    if (world.heightMap)
        NavHeightMapHandle::Reset(*world.heightMap);
}

void GameWorld::Destroy()
{
    if (!g_world)
        return;
    World& world = *g_world;
    if (world.player) {
        ProjectileComponent::ForgetCharacter(world.playerLink.get());
        world.playerEntity.reset();
        world.playerLink.reset();
        DeflectData::Release();
        SR::setContactListener(nullptr);
        world.playerHost->DestroyPlayer(*world.player);
        world.player = nullptr;
        world.playerHost = nullptr;
    }
    PhysicsContacts::DestroyWorldList();
    world.collision.reset();
    if (world.triggers)
        world.triggers->Clear();
    world.triggers.reset();
    // The level's sound triggers came with its population: a level made
    // again would otherwise play each of them twice.
    AudioTriggers::Clear();
    if (world.heightMap)
        NavHeightMapHandle::Destroy(*world.heightMap);
    world.heightMap.reset();
    if (Pathfinder::GetCurrent() == world.pathfinder.get())
        Pathfinder::SetCurrent(nullptr);
    world.pathfinder.reset();
    Tav3dDatabase::Destroy(world.environment);
    world.environment = nullptr;
    if (world.ground)
        world.ground->release();
    world.ground = nullptr;
    // Containers still registered (the objects stay) are let go.
    world.hotspots.reset();
    world.playerHotspots = nullptr;
    g_world.reset();
}

bool GameWorld::IsPopulated()
{
    return g_world && g_world->populated;
}

HotspotManager* GameWorld::GetHotspotManager()
{
    return g_world ? g_world->hotspots.get() : nullptr;
}

TriggerVolumes* GameWorld::GetTriggerVolumes()
{
    return g_world ? g_world->triggers.get() : nullptr;
}

HotspotsContainer* GameWorld::GetPlayerHotspots()
{
    return g_world ? g_world->playerHotspots : nullptr;
}

void GameWorld::SetPlayerHotspots(HotspotsContainer* container)
{
    if (g_world)
        g_world->playerHotspots = container;
}

Character* GameWorld::GetPlayerCharacter()
{
    return g_world ? g_world->player : nullptr;
}

void GameWorld::SetPlayerHost(PlayerHost* host)
{
    g_playerHost = host;
}

GameWorld::PlayerHost* GameWorld::GetPlayerHost()
{
    return g_world && g_world->player ? g_world->playerHost : nullptr;
}

pp::RigidActor* GameWorld::GetGroundActor()
{
    if (!g_world)
        return nullptr;
    return g_world->collision ? g_world->collision->GetActor() : g_world->ground;
}

LevelCollision* GameWorld::GetLevelCollision()
{
    return g_world ? g_world->collision.get() : nullptr;
}

uint64_t GameWorld::GetStepCount()
{
    return g_world ? g_world->steps : 0;
}

void GameWorld::GetSleepingBagTransform(float outPosition[3], float outOrientation[4])
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = 0.0f;
    outOrientation[0] = outOrientation[1] = outOrientation[2] = 0.0f;
    outOrientation[3] = 1.0f;
    std::vector<DynamicObject*> items;
    DynamicObject::FindAllByFactoryType(&items, "CoreItem");
    for (DynamicObject* item : items) {
        if (!std::strstr(item->GetName(), "SleepingBag") || !item->GetPhysics())
            continue;
        float position[4];
        item->GetRootPosition(position);
        const QMP::Quat q = item->GetOrientation();
        for (int i = 0; i < 3; ++i)
            outPosition[i] = position[i];
        outOrientation[0] = q.x;
        outOrientation[1] = q.y;
        outOrientation[2] = q.z;
        outOrientation[3] = q.w;
        return;
    }
}

namespace {
bool g_hasLevelBounds = false;
float g_levelMin[3] = {};
float g_levelMax[3] = {};
} // namespace

bool GameWorld::GetLevelBounds(float outMin[3], float outMax[3])
{
    if (!g_hasLevelBounds)
        return false;
    for (int i = 0; i < 3; ++i) {
        outMin[i] = g_levelMin[i];
        outMax[i] = g_levelMax[i];
    }
    return true;
}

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
    g_hasLevelBounds = false;
}
