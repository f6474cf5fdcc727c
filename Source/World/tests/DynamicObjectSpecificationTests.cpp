/*
 * Exercises the loading of object spec files: a test writes JSON files and models into a temporary
 * resource directory, starts the spec system on a manifest and reads back what was registered.
 * Files have to be written before the start, because the manifest pass reads them then; a spec
 * asked for later by path is read at that moment. The registries behind the static calls outlive a
 * single test, so the fixture builds and empties them around each one. The later tests follow a
 * spec into the ball list, the render catalogue and the physics actors built from it.
 */
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/BallSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysicsBlueprintCatalogue.h"
#include "RenderCatalogues.h"
#include "WorldFixtures.h"

#include "TavModelWriter.h"

#include "ShoppingInventory.h"
#include "StandInLog.h"
#include "TavHashId.h"

#include "TavFile.h"
#include "TempDir.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

// Each test gets its own resource directory, an empty render catalogue and a recording physics,
// but no specs: the test body decides when the spec system starts, usually through Start.
class SpecificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loaders resolve relative paths against this directory, which is also the one Write
        // uses, so "Media/Objects/ball.spec" names the same file on both sides.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        // The render manager's model catalogue the specs load through.
        new RenderAssetCatalogue();
    }
    void TearDown() override
    {
        // The specs go before the catalogue, since a spec can hold a render asset that came from
        // it. Some tests have already called Deinitialise by now, so it has to bear being called
        // twice.
        DynamicObjectSpecification::Deinitialise();
        RenderAssetCatalogue::Destroy();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    void Write(const char* path, const std::string& text) { worldtest::WriteFile(m_temp.Path(), path, text); }
    // A one-box model at the path, in the packed form the loader reads.
    void WriteModel(const char* path)
    {
        // The smallest model the tests need: one generated unit box, placed by a single scene
        // named "ENVIRONMENT".
        const std::string description = R"({"version": "t", "meshes": [{"name": "m", "generate": "box",
            "size": [1, 1, 1]}], "scenes": [{"name": "ENVIRONMENT", "mesh": "m"}]})";
        tavmodel::Model model;
        std::string error;
        std::vector<uint8_t> plain, packed;
        // The JSON becomes a model, the model plain bytes, and the bytes the deflated form that is
        // written out. A failed ASSERT returns from this helper only; the calling test runs on and
        // then fails for want of the file.
        ASSERT_TRUE(tavmodel::ModelFromJSON(description.data(), description.size(), &model, &error)) << error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &plain, &error)) << error;
        ASSERT_TRUE(tavmodel::Deflate(plain, &packed));
        Write(path, std::string(packed.begin(), packed.end()));
    }
    // The catalogue's entries: name and keep flag, "name,1" when kept.
    static std::vector<std::string> CatalogueEntries()
    {
        std::vector<std::string> entries;
        // Without a catalogue the list is simply empty, which a test cannot tell from a catalogue
        // that holds no entries.
        if (RenderAssetCatalogue* catalogue = RenderAssetCatalogue::GetInstance())
            catalogue->ForEachEntry([&](const UtilAssetCatalogueBase::Entry& entry) {
                entries.push_back(std::string(entry.name.CStr()) + (entry.keep ? ",1" : ",0"));
            });
        // Sorted so that the expected lists do not depend on the order in which the catalogue
        // walks its entries.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // Writes the manifest naming the specs and starts the object specs.
    void Start(const std::string& specs, const std::string& preload = "[]")
    {
        // Both arguments are pasted in as they stand, so each must be a complete JSON array. The
        // manifest has to be on disk before Initialise looks for it.
        Write(DynamicObjectSpecification::kManifestPath, R"({"Specs": )" + specs + R"(, "PreLoad": )" + preload + "}");
        DynamicObjectSpecification::Initialise(&m_physics);
    }

    tavtest::TempDir m_temp;
    // A member rather than a local of Start, so that the physics handed to Initialise is still
    // there when TearDown calls Deinitialise.
    pp::RecordingPhysics m_physics;
};

TEST_F(SpecificationTest, DefaultsAndTheKeysOfAFile)
{
    // Two values here are deliberately off: the group 5 is no string and is passed over, leaving
    // the labels "a" and "b", and "light" is not taken as a weight class, so the weight stays
    // kWeightNone.
    Write("Media/Objects/plain.spec", R"({"GROUPS": ["a", 5, "b"], "WeightClass": "light"})");
    Write("Media/Objects/ball.spec", R"({"SCENE_PATH": "Media/Models/Toys/Ball.bof", "FactoryType": "Balloon",
        "WeightClass": "Heavy", "Properties": "Animal", "Interesting": false, "ProdForce": 20,
        "USAGE_DATA": {"NUM_LIVES": 3}, "ObjectCappingGroup": "Heavy",
        "SHOPPING_DATA": {"category": "toys", "id": "item_ball", "repairable": true},
        "RENDERABLE_DATA": {"Visible": false, "Effects": ["Glow", {"Name": "Trail"}]}})");
    // The shop item must exist before the specs load, because loading ball.spec writes the spec's
    // path into the item with the same id.
    standins::AddShopItem("toys", "item_ball", 0, 0);
    // Four entries give three specs: the 7 is skipped as it is no path, while the missing file
    // still gets a spec made of defaults.
    Start(R"(["Media/Objects/plain.spec", 7, "Media/Objects/ball.spec", "Media/Objects/missing.spec"])");
    ASSERT_EQ(DynamicObjectSpecification::GetLoaded().size(), 3u);

    const DynamicObjectSpecification& plain = *DynamicObjectSpecification::GetSpecification("Media/Objects/plain.spec");
    EXPECT_STREQ(plain.factoryType.CStr(), "Fluff");
    EXPECT_TRUE(plain.name.IsEmpty());
    EXPECT_EQ(plain.weightClass, DynamicObjectSpecification::kWeightNone);
    EXPECT_EQ(plain.labels, (std::vector<uint32_t>{TavHashId("a").GetId(), TavHashId("b").GetId()}));
    // The values from here on are the defaults a file gets for keys it leaves out; ball.spec below
    // overrides several of them, such as 500 by 20 for the force and 10 by 3 for the lives.
    EXPECT_EQ(plain.cappingGroup, TavHashId("SuperLight").GetId());
    EXPECT_TRUE(plain.interesting);
    EXPECT_TRUE(plain.isSerialised);
    EXPECT_FALSE(plain.waypointMonitoring);
    EXPECT_EQ(plain.prodForce, 500.0f);
    EXPECT_EQ(plain.lives.numLives, 10);
    EXPECT_TRUE(plain.renderable.visible);
    EXPECT_FALSE(plain.shop.valid);

    const DynamicObjectSpecification& ball = *DynamicObjectSpecification::GetSpecification("Media/Objects/ball.spec");
    // The name comes from SCENE_PATH without folder and extension, "Media/Models/Toys/Ball.bof"
    // giving "Ball". A spec without that key, like the plain one above, has no name.
    EXPECT_STREQ(ball.name.CStr(), "Ball");
    EXPECT_STREQ(ball.factoryType.CStr(), "Balloon");
    EXPECT_EQ(ball.weightClass, DynamicObjectSpecification::kWeightHeavy);
    EXPECT_TRUE(ball.waypointMonitoring); // "Properties" "Animal"
    EXPECT_FALSE(ball.interesting);
    EXPECT_EQ(ball.prodForce, 20.0f);
    EXPECT_EQ(ball.lives.numLives, 3);
    EXPECT_EQ(ball.cappingGroup, TavHashId("Heavy").GetId());
    EXPECT_TRUE(ball.shop.valid);
    EXPECT_FALSE(ball.renderable.visible);
    // An effect may be a bare string or an object with a "Name"; both forms count.
    EXPECT_EQ(ball.renderable.effectNames.size(), 2u);
    // The catalogue's item learns the object spec tied to it.
    EXPECT_EQ(ShoppingInventory::GetItem("item_ball")->specName, "Media/Objects/ball.spec");
    // The "Specs" pass loads no model.
    EXPECT_EQ(ball.renderAsset, nullptr);
    EXPECT_TRUE(CatalogueEntries().empty());

    const DynamicObjectSpecification& missing =
        *DynamicObjectSpecification::GetSpecification("Media/Objects/missing.spec");
    // An unreadable path yields a usable spec rather than null, so callers cannot take a non-null
    // result as proof that the file exists.
    EXPECT_STREQ(missing.factoryType.CStr(), "Fluff");
    EXPECT_EQ(missing.physicsBlueprint, nullptr);

    EXPECT_EQ(DynamicObjectSpecification::FindByName("Ball"), &ball);
    EXPECT_EQ(DynamicObjectSpecification::FindByName(""), nullptr); // the nameless never match
    // The lookups run both ways between the spec name and the shop id, and from the id on to the
    // spec's other data.
    EXPECT_STREQ(DynamicObjectSpecification::GetItemIdForName("Ball"), "item_ball");
    EXPECT_STREQ(DynamicObjectSpecification::GetFactoryTypeForItemId("item_ball"), "Balloon");
    EXPECT_EQ(DynamicObjectSpecification::FindLivesByItemId("item_ball")->numLives, 3);
}

// The balls the deflect minigame throws: every object spec of factory type
// "Ball", with its "PROJECTILE_DATA" (missing values 0), gone with the specs.
TEST_F(SpecificationTest, BallSpecsCarryTheirProjectileDataUntilTheSpecsGo)
{
    Write("Media/Objects/red.spec", R"({"SCENE_PATH": "Media/Models/Toys/RedBall.bof", "FactoryType": "Ball",
        "SHOPPING_DATA": {"category": "balls", "id": "item_red", "repairable": false},
        "PROJECTILE_DATA": {"Angle": 12.5, "Spin": 3, "HeightOffset": 0.25, "BonusBall": "GoldBall",
                            "TumboOffset": 1.5}})");
    // An "Angle" that is text instead of a number reads as 0, just like a value left out.
    Write("Media/Objects/plain.spec", R"({"SCENE_PATH": "Media/Models/Toys/PlainBall.bof", "FactoryType": "Ball",
        "PROJECTILE_DATA": {"Angle": "steep"}})");
    // This one has projectile data but no "FactoryType", so it falls back to the default type and
    // never enters the ball list: three specs, two balls.
    Write("Media/Objects/crate.spec", R"({"SCENE_PATH": "Media/Models/Crate.bof", "PROJECTILE_DATA": {"Angle": 9}})");
    Start(R"(["Media/Objects/red.spec", "Media/Objects/plain.spec", "Media/Objects/crate.spec"])");
    ASSERT_EQ(BallSpecification::GetLoaded().size(), 2u);
    const BallSpecification* red = BallSpecification::FindByName("RedBall");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->shopId, "item_red");
    EXPECT_FLOAT_EQ(red->angle, 12.5f);
    EXPECT_FLOAT_EQ(red->spin, 3.0f);
    EXPECT_FLOAT_EQ(red->heightOffset, 0.25f);
    EXPECT_EQ(red->bonusBall, "GoldBall");
    EXPECT_FLOAT_EQ(red->tumboOffset, 1.5f);
    const BallSpecification* plain = BallSpecification::FindByName("PlainBall");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->angle, 0.0f);
    EXPECT_TRUE(plain->bonusBall.empty());
    EXPECT_EQ(BallSpecification::FindByName("Crate"), nullptr);
    // The ball list has no shutdown of its own here; ending the object specs empties it too.
    DynamicObjectSpecification::Deinitialise();
    EXPECT_TRUE(BallSpecification::GetLoaded().empty());
}

TEST_F(SpecificationTest, FindByItemIdSendsAnyBalloonToTheBalloonSpecification)
{
    // The shop id "item_red" does not contain the word balloon, so finding this spec by it below
    // proves the ordinary lookup by exact id.
    Write("Media/Objects/balloon.spec", R"({"SCENE_PATH": "M/ST_Balloon.bof",
        "SHOPPING_DATA": {"category": "toys", "id": "item_red", "repairable": false}})");
    Write("Media/Objects/kite.spec", R"({"SCENE_PATH": "M/Kite.bof",
        "SHOPPING_DATA": {"category": "toys", "id": "item_kite", "repairable": false}})");
    // The kite comes first in the manifest, so a lookup that merely returned the first spec would
    // fail the balloon checks.
    Start(R"(["Media/Objects/kite.spec", "Media/Objects/balloon.spec"])");
    const DynamicObjectSpecification* balloon = DynamicObjectSpecification::FindByName("ST_Balloon");
    ASSERT_NE(balloon, nullptr);
    // None of these ids belongs to a spec. What sends them to ST_Balloon is the word "balloon"
    // anywhere in the id, in whatever letter case.
    for (const char* id : {"item_BaLLoOn_blue", "balloon", "xBALLOONx"})
        EXPECT_EQ(DynamicObjectSpecification::FindByItemId(id), balloon) << id;
    EXPECT_EQ(DynamicObjectSpecification::FindByItemId("item_kite"), DynamicObjectSpecification::FindByName("Kite"));
    EXPECT_EQ(DynamicObjectSpecification::FindByItemId("item_red"), balloon);
    // "ball" alone is not enough for the balloon rule, and no spec has this id, so the result is
    // null.
    EXPECT_EQ(DynamicObjectSpecification::FindByItemId("item_ball"), nullptr);
}

TEST_F(SpecificationTest, PreLoadLoadsOnlyWhatTheSpecsPassRegistered)
{
    Write("Media/Objects/kite.spec", R"({"SCENE_PATH": "Media/Models/Kite.bof"})");
    WriteModel("Media/Models/Kite.bof");
    WriteModel("Media/Models/Later.bof");
    // "PreLoad" lists spec names, not paths, and is matched against the specs registered by the
    // "Specs" pass. "Absent" matches none. Later.bof lies on disk as well but stays out of the
    // catalogue, as no spec asks for it yet.
    Start(R"(["Media/Objects/kite.spec"])", R"(["Absent", "Kite"])");
    // The kite's model was loaded, persistent; the absent name asked nothing.
    EXPECT_EQ(CatalogueEntries(), std::vector<std::string>{"Media/Models/Kite.bof,1"});
    // A later request outside the pass loads its model at once, not kept.
    Write("Media/Objects/later.spec", R"({"SCENE_PATH": "Media/Models/Later.bof"})");
    ASSERT_NE(DynamicObjectSpecification::GetSpecification("Media/Objects/later.spec"), nullptr);
    EXPECT_EQ(CatalogueEntries(), (std::vector<std::string>{"Media/Models/Kite.bof,1", "Media/Models/Later.bof,0"}));
}

TEST_F(SpecificationTest, TwoSpecificationsShareTheFirstsPhysicsDataButKeepTheirOwnLocators)
{
    // The locators below attach by name: "lid" finds the shape COL_lid without its prefix, and
    // "crate" finds the actor itself.
    Write("Media/Physics/crate.json", R"({"Name": "crate", "Joints": [],
        "Shapes": [{"Name": "COL_lid", "Type": "box", "Size": [10, 10, 10]}]})");
    Write("Media/Physics/crate_a.json", R"({"Locators": [{"Name": "grip", "Type": "hotspot", "Associate": "lid"}]})");
    Write("Media/Physics/crate_b.json", R"({"Locators": [{"Name": "rope", "Type": "attach", "Associate": "crate"}]})");
    Write("Media/Objects/a.spec", R"({"PHYSICS_PATH": "Media/Physics/crate.json", "LOCATOR_PATH": "Media/Physics/crate_a.json",
        "PHYSICS_DATA": {"crate": {"Density": 7}}, "HOTSPOTS_DATA": {"hotspots": [{"name": "grip", "type": "throw"}]}})");
    // Same physics file as a.spec but another density. The blueprint is shared by path and already
    // exists when this spec loads, so the 99 has no effect and the 7 stands.
    Write("Media/Objects/b.spec", R"({"PHYSICS_PATH": "Media/Physics/crate.json", "LOCATOR_PATH": "Media/Physics/crate_b.json",
        "PHYSICS_DATA": {"crate": {"Density": 99}}})");
    Start(R"(["Media/Objects/a.spec", "Media/Objects/b.spec"])");
    DynamicObjectSpecification* a = DynamicObjectSpecification::GetSpecification("Media/Objects/a.spec");
    DynamicObjectSpecification* b = DynamicObjectSpecification::GetSpecification("Media/Objects/b.spec");
    ASSERT_NE(a->physicsBlueprint, nullptr);
    EXPECT_EQ(a->physicsBlueprint, b->physicsBlueprint);
    EXPECT_EQ(b->physicsBlueprint->rootActor->density, 7.0f); // the first one's
    ASSERT_EQ(a->locators.GetCount(), 1u);
    ASSERT_EQ(b->locators.GetCount(), 1u);
    EXPECT_EQ(a->locators.GetEntries()[0].locator->flags, PhysicsLocatorFlag::kThrowHotspot); // "throw" clears 8

    PhysicsBuildContext context;
    context.physics = &m_physics;
    context.scene = m_physics.createScene(pp::SceneDesc{});
    context.defaultMaterial = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
    PhysicsEntity objectA(nullptr);
    // The blueprint is the same object in both builds; the locator set passed beside it makes the
    // difference. With a's set the grip lands on the shape, with b's set the rope lands on the
    // actor.
    a->physicsBlueprint->Build(objectA, pp::Transform(), &a->locators, context);
    PhysicsEntity objectB(nullptr);
    b->physicsBlueprint->Build(objectB, pp::Transform(), &b->locators, context);
    const PhysicsActorRecord& actorA = *objectA.GetActorRecords()[0];
    const PhysicsActorRecord& actorB = *objectB.GetActorRecords()[0];
    EXPECT_TRUE(actorA.locators.empty());
    ASSERT_EQ(actorA.shapes[0]->locators.size(), 1u);
    EXPECT_STREQ(actorA.shapes[0]->locators[0]->name.CStr(), "grip");
    ASSERT_EQ(actorB.locators.size(), 1u);
    EXPECT_STREQ(actorB.locators[0]->name.CStr(), "rope");
    EXPECT_TRUE(actorB.shapes[0]->locators.empty());
}

TEST_F(SpecificationTest, WithoutAManifestOrDefaultAudioNothingIsRegistered)
{
    // Starting without any file on disk is allowed and leaves both registries empty.
    DynamicObjectSpecification::Initialise(&m_physics);
    EXPECT_TRUE(DynamicObjectSpecification::GetLoaded().empty());
    EXPECT_TRUE(DynamicObjectSpecification::GetDefaultObjectAudio().GetEntries().empty());
    DynamicObjectSpecification::Deinitialise();
    // Written between two runs: the second Initialise picks the file up, so the audio list follows
    // what is on disk at each start.
    Write(DynamicObjectSpecification::kDefaultAudioPath, R"({"AUDIO_EVENTS": [{"EVENT": "Bump", "TAG": "Thud"}]})");
    DynamicObjectSpecification::Initialise(&m_physics);
    EXPECT_EQ(DynamicObjectSpecification::GetDefaultObjectAudio().GetEntries().size(), 1u);
    DynamicObjectSpecification::Deinitialise();
    EXPECT_TRUE(DynamicObjectSpecification::GetDefaultObjectAudio().GetEntries().empty());
    // Once the system is shut down, asking for a path gives null, unlike the defaults a missing
    // file gets while it is running.
    EXPECT_EQ(DynamicObjectSpecification::GetSpecification("Media/Objects/x.spec"), nullptr);
}

} // namespace
