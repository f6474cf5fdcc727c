// The shipped courtyard as the bundle has it: the level table names only
// files that exist (exact case); the static collision, the play area, the
// entry position and the default view fit one another; every object file
// the manifest names loads with its physics, its locators find their actors
// and its model has a sub-scene for every actor.

#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameWorldSpec.h"
#include "LevelCollision.h"
#include "PhysicsBlueprint.h"
#include "TavModelWriter.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include "SR/ContactFeedback.h"

#include "TavFile.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::string ReadBundle(const std::string& relative)
{
    std::ifstream in(std::string(TAV_BUNDLE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CourtyardContent : public testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        GameWorldSpec::Initialise();
        ASSERT_EQ(GameWorldSpec::SelectLevel("Courtyard"), 1);
        level = GameWorldSpec::GetCurrentLevel();
    }
    void TearDown() override
    {
        GameWorldSpec::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    const LevelSpec* level = nullptr;
};

TEST_F(CourtyardContent, EveryPathTheLevelNamesIsInTheBundle)
{
    std::vector<std::string> paths = {level->environmentDbPath.CStr(), level->decorationsPath.CStr(),
                                      level->collisionPath.CStr(), level->sfxTriggerPath.CStr(),
                                      level->navConfigPath.CStr(), level->hotspotPath.CStr()};
    for (const TavStringT& path : level->rendererPaths)
        paths.push_back(path.CStr());
    for (const TavStringT& path : level->entityPaths)
        paths.push_back(path.CStr());
    for (const std::string& path : paths) {
        ASSERT_FALSE(path.empty());
        // The bundle's file system is case-sensitive, as the device's is.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TAV_BUNDLE_DIR) + "/" + path)) << path;
    }
    EXPECT_FALSE(level->particleEffects.empty());
    EXPECT_STREQ(level->gameplayMusicCue.CStr(), "Music_Courtyard");
}

TEST_F(CourtyardContent, CollisionHoldsThePlayAreaTheEntryAndTheView)
{
    const std::string text = ReadBundle(level->collisionPath.CStr());
    TavJSON document;
    ASSERT_EQ(document.Parse(text.data(), text.size()), 1) << text;
    const TavJSONValue* shapes = nullptr;
    ASSERT_TRUE(TavJSON::GetArrayByName(document.GetRoot(), &shapes, "Shapes"));
    // Each box as the world builds it: centre and half extents in metres.
    struct Box {
        float centre[3];
        float half[3];
    };
    std::map<std::string, Box> byName;
    for (size_t i = 0; i < shapes->count; ++i) {
        PhysicsShapeBlueprint shape;
        shape.Load(shapes->values[i]);
        EXPECT_EQ(shape.type, PhysicsShapeBlueprint::kBox) << shape.GetName();
        byName[shape.GetName()] = {{shape.position.x, shape.position.y, shape.position.z},
                                   {shape.dimensions[0], shape.dimensions[1], shape.dimensions[2]}};
    }
    for (const char* name : {"Floor", "BackWallBraceable", "LeftWallBraceable", "RightWallBraceable", "FourthWall",
                             "PlatformFloorAwning"})
        ASSERT_EQ(byName.count(name), 1u) << name;
    auto top = [&](const char* name) { return byName[name].centre[1] + byName[name].half[1]; };
    auto inner = [&](const char* name, int axis, float side) {
        return byName[name].centre[axis] - side * byName[name].half[axis];
    };
    // The floor's top is y = 0, the entry stands on it.
    EXPECT_NEAR(top("Floor"), 0.0f, 1e-5f);
    EXPECT_NEAR(level->entryPosition[1], 0.0f, 1e-5f);
    // The play area lies within the walls: left, right, back and the fourth
    // wall's inner face (the depth tapped walk targets are kept in front of).
    const float left = inner("LeftWallBraceable", 0, -1.0f), right = inner("RightWallBraceable", 0, 1.0f);
    const float back = inner("BackWallBraceable", 2, -1.0f), front = inner("FourthWall", 2, 1.0f);
    EXPECT_NEAR(front, 6.0f, 1e-5f);
    EXPECT_GE(level->playAreaMin[0], left);
    EXPECT_LE(level->playAreaMax[0], right);
    EXPECT_GE(level->playAreaMin[2], back);
    EXPECT_LE(level->playAreaMax[2], front);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(level->entryPosition[k], level->playAreaMin[k]) << k;
        EXPECT_LE(level->entryPosition[k], level->playAreaMax[k]) << k;
    }
    // The platform stands on the floor inside the courtyard.
    EXPECT_NEAR(byName["PlatformFloorAwning"].centre[1] - byName["PlatformFloorAwning"].half[1], 0.0f, 1e-5f);
    EXPECT_GT(top("PlatformFloorAwning"), 0.2f);
    // The far plane reaches the back wall from beyond the fourth wall.
    EXPECT_GT(level->farClip, front - back);
}

TEST_F(CourtyardContent, TheWorldTagsTheCollisionByName)
{
    namespace pp = platform::physics;
    const std::string text = ReadBundle(level->collisionPath.CStr());
    TavJSON document;
    ASSERT_EQ(document.Parse(text.data(), text.size()), 1);
    pp::RecordingPhysics physics;
    pp::Material* material = physics.createMaterial(1.0f, 1.0f, 0.0f);
    SR::createGrabbableActorSet();
    float depth = 3.4028235e38f;
    {
        std::unique_ptr<LevelCollision> collision =
            LevelCollision::Load(document.GetRoot(), physics, nullptr, *material, &depth);
        ASSERT_NE(collision, nullptr);
        pp::Shape* shapes[8] = {};
        ASSERT_EQ(collision->GetActor()->getShapes(shapes), 6u);
        // In file order: the floor, three braceable walls, the fourth wall,
        // the platform (a floor with an awning).
        const uint32_t word0[6] = {0x4030002, 0x8010002, 0x8010002, 0x8010002, 0x50002, 0x40B0002};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(shapes[i]->simulationFilterData().word0, word0[i]) << i;
            EXPECT_EQ(shapes[i]->queryFilterData().word0, word0[i]) << i;
        }
        // Everything but the fourth wall may be grabbed; its inner face is
        // the depth a walk target is kept in front of.
        EXPECT_EQ(collision->GetRegisteredShapes().size(), 5u);
        EXPECT_NEAR(depth, 6.0f, 1e-5f);
    }
    SR::destroyGrabbableActorSet();
}

// Every sub-scene name of a model description's scene tree.
void CollectSceneNames(const tavmodel::Scene& scene, std::vector<std::string>& out)
{
    out.push_back(scene.name);
    for (const tavmodel::Scene& child : scene.children)
        CollectSceneNames(child, out);
}

// An object's model description (content/objects/NAME.json).
tavmodel::Model ObjectModel(const std::string& object)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/objects/" + object + ".json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    tavmodel::Model model;
    std::string error;
    EXPECT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << object << ": " << error;
    return model;
}

std::vector<std::string> ModelSceneNames(const std::string& object)
{
    std::vector<std::string> names;
    for (const tavmodel::Scene& root : ObjectModel(object).scenes)
        if (root.name == "ENVIRONMENT")
            CollectSceneNames(root, names);
    return names;
}

// The renderable puts an object's body transform where its model's root
// scene's own transform would be, so a placement on a root is lost in the
// game: the log, laid along its lying capsule by a rotation on its root, was
// drawn standing upright over it. Every root of every object model sits at
// its origin unturned and unscaled; what a model needs turned is turned in
// its vertices or on a child.
TEST(ObjectModels, NoRootSceneCarriesAPlacementTheBodysTransformWouldReplace)
{
    int roots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAV_CONTENT_DIR) + "/objects")) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string object = entry.path().stem().string();
        for (const tavmodel::Scene& root : ObjectModel(object).scenes) {
            ++roots;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(root.translation[k], 0.0f) << object << " " << root.name;
                EXPECT_EQ(root.scale[k], 1.0f) << object << " " << root.name;
            }
            EXPECT_EQ(root.rotation[3], 1.0f) << object << " " << root.name << " is turned on its root";
        }
    }
    EXPECT_GT(roots, 30);
}

// Keeps the joints a build makes.
class JointRecorder final : public PhysicsBuildTarget {
public:
    void CreateActor(const PhysicsActorBlueprint&, const char*, platform::physics::RigidActor&,
                     std::span<platform::physics::Shape* const>, bool, const PhysicsLocatorSet*) override
    {
    }
    void CreateJoint(const PhysicsJointBlueprint&, platform::physics::D6Joint& joint) override
    {
        joints.push_back(&joint);
    }
    std::vector<platform::physics::D6Joint*> joints;
};

TEST_F(CourtyardContent, TheShippedObjectsSayWhichAngerTheTumbo)
{
    namespace pp = platform::physics;
    pp::RecordingPhysics physics;
    DynamicObjectSpecification::Initialise(&physics);
    struct Case {
        const char* name;
        bool angersOnCollision; // hittable, and a blow from it angers the Tumbo
        bool attackWhenTapped;
    };
    // A thrown crate angers the Tumbo; a tap on the punch bag sends it to
    // strike; the dummy's tap asks it to spar instead.
    for (const Case& c : {Case{"Crate", true, false}, Case{"Ball", true, false}, Case{"PunchBag", true, true},
                          Case{"Dummy", true, false}}) {
        const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(c.name);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->hittable.isHittable && spec->hittable.collisionAngersTumbo, c.angersOnCollision) << c.name;
        EXPECT_EQ(spec->attackWhenTapped, c.attackWhenTapped) << c.name;
    }
    DynamicObjectSpecification::Deinitialise();
}

// The actor of a blueprint by name, the top actor or one jointed below it.
const PhysicsActorBlueprint* FindActor(const PhysicsActorBlueprint* actor, const char* name)
{
    if (!actor || std::strcmp(actor->name.CStr(), name) == 0)
        return actor;
    for (const auto& joint : actor->joints)
        if (const PhysicsActorBlueprint* found = FindActor(joint->child.get(), name))
            return found;
    return nullptr;
}

// A hold picks only touchable bodies: every loose object a finger may take
// up has one, the punch bag its handle and bag (a hold on either takes it by
// the handle), the trampoline its frame, the roundabout its deck (a hold
// turns it); what stands fixed (the bag's stand, the roundabout's post, the
// gate) and the panic's cover barrel, which a finger must not move, have
// none.
TEST_F(CourtyardContent, TheBodiesAHoldTakesAreTouchable)
{
    platform::physics::RecordingPhysics physics;
    DynamicObjectSpecification::Initialise(&physics);
    struct Case {
        const char* spec;
        const char* actor;
        bool touchable;
    };
    for (const Case& c : {Case{"Crate", "Crate", true}, Case{"Ball", "Ball", true}, Case{"PullCart", "PullCart", true},
                          Case{"Log", "Log", true}, Case{"Dummy", "Dummy", true},
                          Case{"Trampoline", "Trampoline", true}, Case{"ClimbingBlock", "ClimbingBlock", true},
                          Case{"BallGun", "BallGun", true}, Case{"SnowMachine", "SnowMachine", true},
                          Case{"ST_Basketball", "ST_Basketball", true}, Case{"TennisBall", "TennisBall", true},
                          Case{"PunchBag", "JObject_Handle", true}, Case{"PunchBag", "JObject_Bag", true},
                          Case{"Roundabout", "JObject_Deck", true}, Case{"Roundabout", "Roundabout", false},
                          Case{"PunchBag", "PunchBag", false}, Case{"Gate", "Gate", false},
                          Case{"BarrelBambooUntouchable", "BarrelBambooUntouchable", false}}) {
        const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(c.spec);
        ASSERT_NE(spec, nullptr) << c.spec;
        ASSERT_NE(spec->physicsBlueprint, nullptr) << c.spec;
        const PhysicsActorBlueprint* actor = FindActor(spec->physicsBlueprint->GetTopActor(), c.actor);
        ASSERT_NE(actor, nullptr) << c.spec << " " << c.actor;
        EXPECT_EQ(actor->touchable, c.touchable) << c.spec << " " << c.actor;
    }
    DynamicObjectSpecification::Deinitialise();
}

TEST_F(CourtyardContent, EveryObjectSpecLoadsWithItsPhysicsLocatorsAndModel)
{
    namespace pp = platform::physics;
    pp::RecordingPhysics physics;
    DynamicObjectSpecification::Initialise(&physics);
    const std::vector<DynamicObjectSpecification*>& loaded = DynamicObjectSpecification::GetLoaded();
    ASSERT_EQ(loaded.size(), 37u);
    for (const char* name : {"Crate", "Ball", "Log", "BellPost", "Gate", "PunchBag", "Dummy", "Trampoline",
                             "ST_Balloon", "BallGun", "TennisBall", "SnowMachine", "ChickenCoop",
                             "BarrelBambooUntouchable", "Bucket", "Roundabout", "PullCart", "SquirrelHouse",
                             "BeeHive", "CoinChest", "SleepingBag", "SignPost", "ClothesChest", "CherryTree",
                             "ClimbingBlock", "Acorn", "Egg", "Coconut", "ST_Basketball", "ST_MentorPoster",
                             "ST_Polaroid", "ST_DummyDoor", "DeflectBall"}) {
        const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(name);
        ASSERT_NE(spec, nullptr) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TAV_BUNDLE_DIR) + "/" + spec->scenePath.CStr()))
            << spec->scenePath.CStr();
        ASSERT_NE(spec->physicsBlueprint, nullptr) << name;
        const PhysicsActorBlueprint* top = spec->physicsBlueprint->GetTopActor();
        ASSERT_NE(top, nullptr) << name;
        EXPECT_STREQ(top->name.CStr(), name);
        // Each jointed actor has the model's sub-scene that follows it; a
        // single-actor object may draw on the model's root, which follows
        // the object itself.
        const std::vector<std::string> scenes = ModelSceneNames(name);
        std::vector<const PhysicsActorBlueprint*> actors;
        if (!top->joints.empty() || std::find(scenes.begin(), scenes.end(), top->name.CStr()) != scenes.end())
            actors.push_back(top);
        for (const auto& joint : top->joints)
            actors.push_back(joint->child.get());
        for (const PhysicsActorBlueprint* actor : actors)
            EXPECT_NE(std::find(scenes.begin(), scenes.end(), actor->name.CStr()), scenes.end())
                << name << ": no sub-scene for actor " << actor->name.CStr();
    }
    // The scene file names only loaded specs; the bell post is the one
    // environment prop (made again on every start, never saved).
    const std::string dop = ReadBundle("Media/Environment/Courtyard/Courtyard.dop");
    TavJSON document;
    ASSERT_EQ(document.Parse(dop.data(), dop.size()), 1);
    const TavJSONValue* items = nullptr;
    ASSERT_TRUE(TavJSON::GetArrayByName(document.GetRoot(), &items, "ITEMS"));
    for (size_t i = 0; i < items->count; ++i) {
        std::string name;
        ASSERT_TRUE(TavJSON::GetStringByName(items->values[i], &name, "Name"));
        const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(name.c_str());
        ASSERT_NE(spec, nullptr) << name;
        EXPECT_EQ(std::strstr(spec->properties.CStr(), "EnvironmentProp") != nullptr, name == "BellPost") << name;
    }

    // Locators: every one found its actor; the ball's is a grab and throw
    // hotspot and a navigation point, the gate's rings are waypoints and its
    // hotspot is for throwing only.
    const uint32_t hotspot = PhysicsLocatorFlag::kGrabHotspot | PhysicsLocatorFlag::kThrowHotspot;
    const DynamicObjectSpecification* ball = DynamicObjectSpecification::FindByName("Ball");
    ASSERT_EQ(ball->locators.GetCount(), 1u);
    EXPECT_EQ(ball->locators.GetEntries()[0].locator->flags, hotspot | PhysicsLocatorFlag::kNavPoint);
    const DynamicObjectSpecification* gate = DynamicObjectSpecification::FindByName("Gate");
    ASSERT_EQ(gate->locators.GetCount(), 4u);
    for (const PhysicsLocatorSet::Entry& entry : gate->locators.GetEntries()) {
        const std::string locator = entry.locator->name.CStr();
        if (locator.rfind("Ring,", 0) == 0)
            EXPECT_EQ(entry.locator->flags, PhysicsLocatorFlag::kWaypoint) << locator;
        else
            EXPECT_EQ(entry.locator->flags, PhysicsLocatorFlag::kThrowHotspot) << locator;
    }

    // The bell swings on its pivot but does not twist.
    pp::Scene* scene = physics.createScene(pp::SceneDesc{});
    PhysicsBuildContext context;
    context.physics = &physics;
    context.scene = scene;
    context.defaultMaterial = physics.createMaterial(1.0f, 1.0f, 0.0f);
    JointRecorder built;
    DynamicObjectSpecification::FindByName("BellPost")->physicsBlueprint->Build(built, pp::Transform(), nullptr,
                                                                                context);
    ASSERT_EQ(built.joints.size(), 1u);
    EXPECT_EQ(built.joints[0]->motion(pp::D6Axis::Twist), pp::D6Motion::Locked);
    EXPECT_EQ(built.joints[0]->motion(pp::D6Axis::Swing1), pp::D6Motion::Limited);
    EXPECT_EQ(built.joints[0]->motion(pp::D6Axis::Swing2), pp::D6Motion::Limited);
    DynamicObjectSpecification::Deinitialise();
}

} // namespace
