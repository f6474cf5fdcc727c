// The objects' navigation components: what each registers with the path
// finder, and when.

#include "DynamicObject/NavigationComponent.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "Pathfinder.h"
#include "RecordingNavObstacles.h"
#include "StandInLog.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace navigation_component_tests {

// The game state that the fixture's query hands to the navigation components. It sits at namespace
// scope because the query lambda captures nothing. Tests that need another state set it before
// adding an object, since a component acts on the state while the object is being created.
int32_t g_state = 1;

class NavigationComponentTest : public testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        // The changed flag outlives a single test, and the movement test expects it to be false
        // until an obstacle has been replaced.
        Pathfinder::ClearNavigationChanged();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        // A body 2 m wide, 1 m high and 3 m deep.
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/slab.json",
                             R"({"Name": "slab", "Joints": [], "Shapes": [{"Name": "body", "Type": "box", "Size": [200, 100, 300]}]})");
        // In state 1 a new object touches the navigation at once, so a test starts there unless it
        // picks another state itself.
        g_state = 1;
        NavigationComponent::SetGameStateQuery([] { return g_state; });
        DynamicObject::InitialiseSystem();
    }
    void TearDown() override
    {
        // The objects go first, while the state query and the file system are still in place for
        // the components that are taken down with them.
        m_objects.reset();
        NavigationComponent::SetGameStateQuery(nullptr);
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // An object with the slab body and the given extra keys.
    DynamicObject* Slab(const std::string& extra)
    {
        worldtest::TestSpec spec;
        // The keys below name a physics file of their own, so the spec's standard body is switched
        // off.
        spec.body = false;
        // The text is kept in a member because spec.extra is only a pointer to it, and the
        // characters must stay valid while Add reads them.
        m_extra = R"(, "PHYSICS_PATH": "Media/Objects/Test/slab.json", "PHYSICS_DATA": {"slab": {"Density": 10}})" + extra;
        spec.extra = m_extra.c_str();
        return m_objects->Add(spec);
    }
    // Uses the standard test body, which appears in the recorded calls as a box of 0.5 on each
    // side.
    DynamicObject* Box(const char* extra = "")
    {
        worldtest::TestSpec spec;
        spec.extra = extra;
        return m_objects->Add(spec);
    }

    tavtest::TempDir m_temp;
    worldtest::RecordingNavObstacles m_navigation;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::string m_extra;
};

// With no NAV_DATA block the defaults apply: the object takes part in the navigation and is a box.
// The recorded numbers are the position, then the three full side lengths, then a last argument
// that is 0 here.
TEST_F(NavigationComponentTest, AnObjectWithoutNavDataIsRegisteredAsABoxObstacle)
{
    DynamicObject* object = Box();
    ASSERT_NE(object->GetNavigation(), nullptr);
    EXPECT_TRUE(object->GetSpecification()->nav.useInNav);
    ASSERT_EQ(NavigationComponent::GetAll().GetCount(), 1u);
    EXPECT_EQ(NavigationComponent::GetAll()[0], object->GetNavigation());
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::AddBoxObstacle"),
              std::vector<std::string>{"Pathfinder::AddBoxObstacle(0.000,0.000,0.000,0.500,0.500,0.500,0)"});
    EXPECT_EQ(object->GetNavigation()->GetObstacleReference(), 1u);

    // Opting out yields no component at all rather than an idle one, so the pointer is null and
    // the list does not grow.
    DynamicObject* unused = Box(R"(, "NAV_DATA": {"use_in_nav": false})");
    EXPECT_EQ(unused->GetNavigation(), nullptr);
    EXPECT_EQ(NavigationComponent::GetAll().GetCount(), 1u);
}

TEST_F(NavigationComponentTest, ObstacleShapesFollowTheBoundsAndTheNavData)
{
    // The slab measures 2 by 1 by 3. A cylinder call ends with height, radius and the last
    // argument: the height is 1, and radius 0 is replaced by max(2, 3) / 2 = 1.5, while 0.7 is
    // used as given. The box cases ignore the radius, and the offset is added to the position only
    // when a shape type is named.
    const struct {
        const char* name;
        const char* navData;
        const char* call;
    } cases[] = {
        {"cylinder, radius 0: half the larger side", R"({"shape_type": "cylinder", "radius": 0})",
         "Pathfinder::AddObstacle(0.000,0.000,0.000,1.000,1.500,0)"},
        {"cylinder with its radius and offset", R"({"shape_type": "cylinder", "radius": 0.7, "offset": [1, 2, 3]})",
         "Pathfinder::AddObstacle(1.000,2.000,3.000,1.000,0.700,0)"},
        {"any other shape is a box", R"({"shape_type": "crate", "radius": 0.7, "offset": [0, 0.5, 0]})",
         "Pathfinder::AddBoxObstacle(0.000,0.500,0.000,2.000,1.000,3.000,0)"},
        {"an offset without a shape type is not read", R"({"offset": [4, 4, 4]})",
         "Pathfinder::AddBoxObstacle(0.000,0.000,0.000,2.000,1.000,3.000,0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the size check below counts just this object's obstacle.
        standins::Clear();
        DynamicObject* object = Slab(std::string(R"(, "NAV_DATA": )") + c.navData);
        ASSERT_NE(object->GetNavigation(), nullptr);
        const std::vector<std::string> placed = standins::CallsStartingWith("Pathfinder::Add");
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0], c.call);
        DynamicObject::Delete(object);
    }
}

// The component remembers where its obstacle was placed and compares that with the object's
// position during the update. A move of 0.05 leaves the obstacle alone; 0.06 takes it out and adds
// a new one, which gets a new reference.
TEST_F(NavigationComponentTest, AnObstacleIsReplacedOnlyOnceTheObjectHasMovedMoreThanAboutFiveCentimetres)
{
    DynamicObject* object = Box();
    NavigationComponent* navigation = object->GetNavigation();
    ASSERT_EQ(navigation->GetObstacleReference(), 1u);
    worldtest::TestObjects::SetPosition(object, 0.05f, 0.0f, 0.0f);
    DynamicObject::UpdateObject(object, 1.0f / 30.0f);
    EXPECT_EQ(navigation->GetObstacleReference(), 1u);
    EXPECT_TRUE(standins::CallsStartingWith("Pathfinder::RemoveObstacle").empty());
    EXPECT_FALSE(Pathfinder::IsNavigationChanged());

    worldtest::TestObjects::SetPosition(object, 0.06f, 0.0f, 0.0f);
    DynamicObject::UpdateObject(object, 1.0f / 30.0f);
    // The old obstacle is removed by its reference, 1, before reference 2 takes its place. The
    // replacement also raises the changed flag, which the smaller move left down.
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::RemoveObstacle"),
              std::vector<std::string>{"Pathfinder::RemoveObstacle(1,0)"});
    EXPECT_TRUE(Pathfinder::IsNavigationChanged());
    EXPECT_EQ(navigation->GetObstacleReference(), 2u);
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::AddBoxObstacle").back(),
              "Pathfinder::AddBoxObstacle(0.060,0.000,0.000,0.500,0.500,0.500,0)");

    // Measured from where it was replaced, not from where it began.
    Pathfinder::ClearNavigationChanged();
    // 0.1 is 0.04 from the replaced obstacle at 0.06, so nothing happens, although it is twice the
    // limit away from the starting point.
    worldtest::TestObjects::SetPosition(object, 0.1f, 0.0f, 0.0f);
    DynamicObject::UpdateObject(object, 1.0f / 30.0f);
    EXPECT_EQ(navigation->GetObstacleReference(), 2u);
    EXPECT_FALSE(Pathfinder::IsNavigationChanged());
}

// A static object builds an obstacle mesh and works out its tiles in states 1 and 4 alike, but
// asks for the tiles to be rebuilt only in state 1. A movable one places its obstacle only in
// state 1 and makes no call in states 2 and 4.
TEST_F(NavigationComponentTest, OnlyTheMainStateTouchesTheNavigationAtOnce)
{
    const struct {
        int32_t state;
        const char* navData;
        std::vector<std::string> calls;
    } cases[] = {
        {1, R"({"static": true})",
         {"Pathfinder::BuildObstacleMesh", "Pathfinder::GetTileCoordinates(-1.000,-1.500)",
          "Pathfinder::GetTileCoordinates(1.000,1.500)", "Pathfinder::RebuildTiles(-1,-1,0,0)"}},
        {4, R"({"static": true})",
         {"Pathfinder::BuildObstacleMesh", "Pathfinder::GetTileCoordinates(-1.000,-1.500)",
          "Pathfinder::GetTileCoordinates(1.000,1.500)"}},
        {1, R"({"static": false})", {"Pathfinder::AddBoxObstacle(0.000,0.000,0.000,2.000,1.000,3.000,0)"}},
        {4, R"({"static": false})", {}},
        {2, R"({"static": false})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.navData);
        // Must be set before the object is added, because the calls under test are made during its
        // creation.
        g_state = c.state;
        standins::Clear();
        DynamicObject* object = Slab(std::string(R"(, "NAV_DATA": )") + c.navData);
        // The whole list is compared, in order, so one extra Pathfinder call fails the case,
        // including where none is expected.
        EXPECT_EQ(standins::CallsStartingWith("Pathfinder::"), c.calls);
        const int32_t* range = object->GetNavigation()->GetTileRange();
        // The corners (-1, -1.5) and (1, 1.5) are half the slab's sides and fall in tiles (-1, -1)
        // and (0, 0). The component stores the range as minimum and maximum per axis: -1, 0, -1,
        // 0. RebuildTiles takes it corner by corner instead: -1, -1, 0, 0. The range is also kept
        // in state 4, where no rebuild follows.
        if (object->GetSpecification()->nav.isStatic) {
            EXPECT_EQ(range[0], -1);
            EXPECT_EQ(range[1], 0);
            EXPECT_EQ(range[2], -1);
            EXPECT_EQ(range[3], 0);
        }
        DynamicObject::Delete(object);
    }
}

// Objects made in state 4 are listed but not yet placed, which reference 0 shows. RebuildAll then
// rebuilds the navigation first and adds the movable obstacles in list order.
TEST_F(NavigationComponentTest, PopulationRebuildsTheNavigationAndPlacesEveryMovableObstacle)
{
    g_state = 4;
    DynamicObject* movable = Box();
    // The static object stands between the two movable ones, so that the references and the order
    // after a deletion show it being passed over and kept in place.
    DynamicObject* fixed = Box(R"(, "NAV_DATA": {"static": true})");
    DynamicObject* second = Box();
    ASSERT_EQ(NavigationComponent::GetAll().GetCount(), 3u);
    EXPECT_EQ(movable->GetNavigation()->GetObstacleReference(), 0u);
    standins::Clear();
    NavigationComponent::RebuildAll();
    const std::vector<std::string> calls = standins::CallsStartingWith("Pathfinder::");
    // One rebuild and two movable obstacles make three calls; the static object adds none and
    // keeps reference 0.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "Pathfinder::RebuildNavigation");
    EXPECT_EQ(movable->GetNavigation()->GetObstacleReference(), 1u);
    EXPECT_EQ(fixed->GetNavigation()->GetObstacleReference(), 0u);
    EXPECT_EQ(second->GetNavigation()->GetObstacleReference(), 2u);

    // Deleting the first keeps the others in order and lifts its obstacle;
    // a static one takes its geometry out.
    standins::Clear();
    DynamicObject::Delete(movable);
    ASSERT_EQ(NavigationComponent::GetAll().GetCount(), 2u);
    // The list closes the gap and keeps its order. Moving the last entry into the freed place
    // would give second before fixed and fail here.
    EXPECT_EQ(NavigationComponent::GetAll()[0], fixed->GetNavigation());
    EXPECT_EQ(NavigationComponent::GetAll()[1], second->GetNavigation());
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::"), std::vector<std::string>{"Pathfinder::RemoveObstacle(1,0)"});
    standins::Clear();
    DynamicObject::Delete(fixed);
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::"), std::vector<std::string>{"Pathfinder::RemoveInputMesh"});
}

// Suspension takes effect in the object's update: the first update lifts the obstacle and sets the
// reference to 0, and the next has nothing left to remove. After resuming, an update places it
// again.
TEST_F(NavigationComponentTest, ASuspendedComponentKeepsNoObstacleAndAnimalsLiftAndPlaceIt)
{
    DynamicObject* object = Box();
    NavigationComponent* navigation = object->GetNavigation();
    navigation->SetSuspended(true);
    DynamicObject::UpdateObject(object, 0.1f);
    EXPECT_EQ(navigation->GetObstacleReference(), 0u);
    DynamicObject::UpdateObject(object, 0.1f);
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::RemoveObstacle").size(), 1u);
    navigation->SetSuspended(false);
    DynamicObject::UpdateObject(object, 0.1f);
    // The obstacle comes back as a new one, so the reference is 2 and not the earlier 1.
    EXPECT_EQ(navigation->GetObstacleReference(), 2u);

    standins::Clear();
    // The argument is passed on as the last number of the Pathfinder call. In the calls made by
    // creation and updates it is 0.
    navigation->RemoveObstacle(1);
    navigation->AddObstacle(1);
    EXPECT_EQ(standins::CallsStartingWith("Pathfinder::"),
              (std::vector<std::string>{"Pathfinder::RemoveObstacle(2,1)",
                                        "Pathfinder::AddBoxObstacle(0.000,0.000,0.000,0.500,0.500,0.500,1)"}));
}

// Loads the block straight from JSON, with no object or path finder. Area names may repeat, and a
// lookup returns the last match: Top is first erode_small, then erode_none, and the latter is
// found.
TEST(NavData, ReadsTheBlockAndFindsTheLastAreaOfAName)
{
    TavJSON document;
    const char* text = R"({"use_in_nav": true, "static": true, "shape_type": "cylinder", "radius": 0.4,
        "offset": [0, 1, 0], "custom": [{"name": "Top", "area": "erode_small"}, {"name": "Leg", "area": "erode_none"},
        {"name": "Top", "area": "erode_none"}, {"name": "Seat", "area": "walkable"}]})";
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    NavData data;
    NavData::Load(document.GetRoot(), data);
    EXPECT_TRUE(data.isStatic);
    EXPECT_EQ(data.shapeType, NavData::kCylinder);
    EXPECT_FLOAT_EQ(data.radius, 0.4f);
    EXPECT_FLOAT_EQ(data.offset[1], 1.0f);
    // Four entries are given and three kept, as walkable is not an area name the loader knows;
    // Seat is therefore not found later.
    ASSERT_EQ(data.customAreas.size(), 3u) << "an unknown area is left out";
    ASSERT_NE(data.FindArea("Top"), nullptr);
    EXPECT_EQ(data.FindArea("Top")->area, NavData::kAreaErodeNone);
    EXPECT_EQ(data.FindArea("Leg")->area, NavData::kAreaErodeNone);
    EXPECT_EQ(data.FindArea("Seat"), nullptr);
    EXPECT_EQ(data.FindArea(nullptr), nullptr);

    NavData defaults;
    // Set to true beforehand to show that loading from null writes the defaults over old values
    // instead of leaving them.
    defaults.isStatic = true;
    NavData::Load(nullptr, defaults);
    EXPECT_TRUE(defaults.useInNav);
    EXPECT_FALSE(defaults.isStatic);
    EXPECT_EQ(defaults.shapeType, NavData::kBox);
}

} // namespace navigation_component_tests
