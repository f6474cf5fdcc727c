/*
 * Places ice rinks among other toys and checks what becomes of the toys and where the rink ends
 * up. The fixture installs a four-level table, registers the factories and writes a rink
 * specification, which the tests then create either directly or by restoring a save. A rink placed
 * directly clears the other objects and returns their items, while a restored one leaves them
 * alone. Item counts are read from the profile's inventory before and after, so the tests compare
 * differences and not absolute stock. A last test covers the tool type with the same fixture.
 */
#include "BalloonFixture.h"

#include "IceRink/IceRink.h"

#include "DopFile.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "GameWorldSpec.h"
#include "InventoryManager.h"
#include "UserProfile.h"

#include "TavJSON.h"

#include <cstring>
#include <string>

namespace {

using namespace balloontest;

// The objects' world as the program's answers it for the profile: the game's.
class ProfileObjectWorld final : public DynamicObjectWorld {
public:
    const ProfileSource& GetProfileSource() const override { return ProfileManager::Source(); }
};

class IceRinkTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        m_plainFactory.Register();
        LevelTable table;
        // Four levels, so that index 3, the first without a fixed spot, can be made current.
        table.levels.resize(4);
        GameWorldSpec::InstallTable(std::move(table));
        GameWorldSpec::SetCurrentLevelIndex(0);
        m_rinks.Register();
        worldtest::TestSpec rink;
        rink.name = "ST_IceRink";
        rink.factoryType = "IceRink";
        rink.shopId = "ice_rink";
        // The specification is written to a path and then fetched by that path, so m_rinkSpec
        // comes through the ordinary lookup. Its name is the one the saved item in the restore
        // test uses.
        m_objects->WriteSpec("Media/Objects/Test/IceRink.spec", rink);
        m_rinkSpec = DynamicObjectSpecification::GetSpecification("Media/Objects/Test/IceRink.spec");
    }
    // Undoes SetUp in reverse, with the base fixture torn down last.
    void TearDown() override
    {
        m_rinks.Unregister();
        GameWorldSpec::Deinitialise();
        m_plainFactory.Unregister();
        BalloonTest::TearDown();
    }
    static int32_t Items(const char* id)
    {
        InventoryManager* inventory = ProfileManager::GetProfile()->inventory;
        return inventory->GetItemCount(TavStringT(id), false);
    }
    DynamicObjectSpecification* m_rinkSpec = nullptr;
    // Declared before m_plainFactory, which is given a reference to it: members are destroyed in
    // reverse order, so the world outlives the factory.
    ProfileObjectWorld m_objectWorld;
    PlainObjectFactory m_plainFactory{m_objectWorld};
    IceRinkFactory m_rinks{nullptr};
};

TEST_F(IceRinkTest, APlacedRinkStandsAtItsLevelsSpotAndGivesBackEverythingPlaced)
{
    DynamicObject* used = m_objects->Add("ST_Bench", "bench_item", "Fluff");
    DynamicObject* fresh = m_objects->Add("ST_Lamp", "lamp_item", "Fluff");
    // One of them has been played with: its item comes back all the same.
    if (ObjectUsage* usage = used->GetObjectUsage())
        usage->Consume(usage->GetUsageMax() * 0.5f);
    // Counted after both objects are placed and the bench is half used, so the + 1 below measures
    // the rink's effect alone.
    const int32_t benches = Items("bench_item");
    const int32_t lamps = Items("lamp_item");
    // The asked position (5, 0, 5) differs from the level 0 spot (-0.5, 0, 1.75), so the checks
    // below can tell which of the two won.
    DynamicObject* rink = DynamicObject::CreateFromSpecification(m_rinkSpec, pp::Transform(pp::Vec3{5.0f, 0.0f, 5.0f}));
    ASSERT_NE(dynamic_cast<IceRink*>(rink), nullptr);
    EXPECT_TRUE(used->IsDestroyed());
    EXPECT_TRUE(fresh->IsDestroyed());
    EXPECT_FALSE(rink->IsDestroyed());
    EXPECT_EQ(Items("bench_item"), benches + 1);
    EXPECT_EQ(Items("lamp_item"), lamps + 1);
    const pp::Vec3 at = rink->GetPhysics()->GetRootPosition();
    EXPECT_FLOAT_EQ(at.x, -0.5f);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(at.z, 1.75f);
}

TEST_F(IceRinkTest, TheSpotFollowsTheLevelAndPastTheThirdTheAskedOneStands)
{
    struct Case {
        int32_t level;
        bool fixed;
        float x, z;
    } cases[] = {{0, true, -0.5f, 1.75f}, {1, true, -0.5f, 1.5f}, {2, true, 1.0f, 1.5f}, {3, false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // Filled with 9, which is no case's coordinate, so an output left unwritten fails the
        // comparison.
        float out[3] = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(IceRink::GetLevelPosition(c.level, out), c.fixed) << c.level;
        if (c.fixed) {
            EXPECT_FLOAT_EQ(out[0], c.x);
            EXPECT_FLOAT_EQ(out[2], c.z);
        }
    }
    // Level 3 has no fixed spot, so the rink keeps the asked x of 5.
    GameWorldSpec::SetCurrentLevelIndex(3);
    DynamicObject* rink = DynamicObject::CreateFromSpecification(m_rinkSpec, pp::Transform(pp::Vec3{5.0f, 0.0f, 5.0f}));
    EXPECT_FLOAT_EQ(rink->GetPhysics()->GetRootPosition().x, 5.0f);
}

TEST_F(IceRinkTest, ARinkRestoredFromASaveRemovesNothing)
{
    DynamicObject* bench = m_objects->Add("ST_Bench", "bench_item", "Fluff");
    const int32_t benches = Items("bench_item");
    TavJSON saved;
    // One saved item, matched by LoadEntities returning 1 below.
    const std::string text = R"({"ITEMS": [{"Name": "ST_IceRink", "Rotation": [0, 0, 0, 1], "Position": [0, 0, 0]}]})";
    ASSERT_TRUE(saved.Parse(text.c_str(), text.size()));
    EXPECT_EQ(DopFile::LoadEntities(saved), 1);
    EXPECT_EQ(DynamicObject::CountByFactoryType("IceRink"), 1);
    EXPECT_FALSE(bench->IsDestroyed());
    EXPECT_EQ(Items("bench_item"), benches);
    // The restoring state must end with the load, not linger into later placements.
    EXPECT_FALSE(DopFile::IsRestoring());
}

} // namespace

#include "Tool/Tool.h"

namespace {

// Checks that a tool is created as both Tool and Decor, and that a hold request starts a drag
// where a tap does not.
TEST_F(IceRinkTest, AToolIsDecorThatOnlyAHoldDrags)
{
    Tool::RegisterType();
    worldtest::TestSpec spec;
    spec.name = "ST_Rake";
    spec.factoryType = "Tool";
    DynamicObject* tool = DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform());
    EXPECT_NE(dynamic_cast<Tool*>(tool), nullptr);
    EXPECT_NE(dynamic_cast<Decor*>(tool), nullptr);
    EXPECT_FALSE(Tool::StartsDrag(Tool::kRequestTap));
    EXPECT_TRUE(Tool::StartsDrag(Tool::kRequestHold));
    // The creator is held per type outside the fixture, so it is cleared here to keep it from
    // reaching later tests.
    DynamicObject::SetTypeCreator(DynamicObject::Type::kTool, nullptr);
}

} // namespace
