// Waypoint sets from an object's waypoint locators, the trackers' progress,
// the completion event and reward, and an object's removal.

#include "Entity/Subcomponents/Waypoint/EntityWaypoint.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointTracker.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "GameEvents.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An entity the test moves around.
class Mover final : public Entity {
public:
    const char* GetName() const override { return "Mover"; }
    QMP::Vector3 GetPosition() const override { return at; }
    void GetPositionInto(QMP::Vector3* out) const override { *out = at; }
    QMP::Quat GetOrientation() const override { return {}; }
    void GetOrientationInto(QMP::Quat* out) const override { *out = {}; }
    void GetLinearVelocity(QMP::Vector3* out) const override { *out = {}; }
    void SetLinearVelocity(const QMP::Vector3&) override {}
    // Starts far from every waypoint, the rings being 1 to 4 along x and the hoop 5 along y, so
    // monitoring begins with the mover inside none of them.
    QMP::Vector3 at{100.0f, 100.0f, 100.0f};
};

// The time handed to the manager, in seconds. It lives at file scope because the clock lambda
// captures nothing.
int64_t g_now = 1000;
std::vector<std::string> g_events;

// Records a completion as "set name/entity name". The id and the count are tested first because
// the casts hold only for that event's two string values.
void Listen(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != EntityWaypointManager::kEventWaypointsCompleted || count != 2)
        return;
    g_events.push_back(static_cast<GameEventString*>(values[0])->value.CStr() + std::string("/") +
                       static_cast<GameEventString*>(values[1])->value.CStr());
}

const GameEvents::Listener kListeners[] = {{Listen, nullptr, false}};

class Waypoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        GameEvents::SetListeners(kListeners);
        g_events.clear();
        g_now = 1000;
        EntityWaypointManager::SetClock([] { return g_now; });
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        // Rings 1 m apart along x (radius 0: the margin alone), listed out of
        // order, an un-numbered ring and a second group.
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/rings.json", R"({"Locators": [
            {"Type": "waypoint", "Name": "Ring,2", "Associate": "box", "Position": [200, 0, 0]},
            {"Type": "waypoint", "Name": "Hoop,1", "Associate": "box", "Position": [0, 500, 0], "Radius": 10},
            {"Type": "waypoint", "Name": "Ring,1", "Associate": "box", "Position": [100, 0, 0]},
            {"Type": "waypoint", "Name": "Ring", "Associate": "box", "Position": [400, 0, 0]},
            {"Type": "hotspot", "Name": "Ring,0", "Associate": "box", "Position": [0, 0, 0]},
            {"Type": "waypoint", "Name": "Ring,3", "Associate": "box", "Position": [300, 0, 0]}]})");
        worldtest::TestSpec spec;
        spec.name = "ST_Rings";
        // Begins with a comma because it continues a JSON object that already has members.
        spec.extra = R"(, "LOCATOR_PATH": "Media/Objects/Test/rings.json")";
        ASSERT_NE(m_objects->Register(spec), nullptr);
        // Kept so that a test can add as many objects of this one registered kind as it needs,
        // each bringing its own sets.
        m_spec = spec;
    }
    void TearDown() override
    {
        // The mover is a fixture member and is destroyed only after TearDown, so the manager shuts
        // down while the entity it may be watching still exists.
        EntityWaypointManager::Shutdown();
        m_objects.reset();
        EntityWaypointManager::SetClock(nullptr);
        GameEvents::SetListeners({});
        TavFile::ShutdownFileSystem();
    }

    // Steps once with the mover at (x, 0, 0).
    void StepAt(float x)
    {
        // Locator positions are a hundred times these units: x = 2 is the centre of "Ring,2",
        // written as 200. The step length does not touch g_now, so the wait after a completion
        // passes only when a test changes the clock.
        mover.at = QMP::Vector3(x, 0.0f, 0.0f);
        EntityWaypointManager::Update(1.0f / 60.0f);
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    worldtest::TestSpec m_spec;
    Mover mover;
};

TEST(EntityWaypoint, NamesSplitIntoGroupAndNumber)
{
    // Without a comma the index is -1, and a leading comma does not split, so ",5" stays whole.
    // Text that is no number gives 0, a space before the number is skipped, and a second comma
    // ends it: "A,1,2" gives 1.
    const struct {
        const char* name;
        const char* group;
        int32_t index;
    } cases[] = {
        {"Ring,2", "Ring", 2}, {"Ring, -3", "Ring", -3}, {"Ring", "Ring", -1},   {",5", ",5", -1},
        {"Ring,x", "Ring", 0}, {"A,1,2", "A", 1},         {"", "", -1},
    };
    for (const auto& c : cases) {
        TavStringT group;
        EXPECT_EQ(EntityWaypoint::ParseName(c.name, &group), c.index) << c.name;
        EXPECT_STREQ(group.CStr(), c.group) << c.name;
    }
}

TEST_F(Waypoints, LocatorsFormOneOrderedSetPerGroupWithTheUnnumberedLast)
{
    DynamicObject* object = m_objects->Add(m_spec);
    const TavArray<EntityWaypointSet*>& sets = EntityWaypointManager::GetSets();
    // Six locators give two sets: four rings, one hoop, and a hotspot that is not a waypoint. The
    // ring set comes first, as its group does in the file.
    ASSERT_EQ(sets.GetCount(), 2u);
    const EntityWaypointSet& ring = *sets[0];
    // The set carries the object's name, while its waypoints carry the group's.
    EXPECT_STREQ(ring.name.CStr(), object->GetName());
    ASSERT_EQ(ring.waypoints.GetCount(), 4u);
    // The -1 of the un-numbered ring sorts last although it is the smallest. The hotspot "Ring,0"
    // would show up here as a 0 if its type were ignored.
    const int32_t order[] = {1, 2, 3, -1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ring.waypoints[i].GetIndex(), order[i]) << i;
        EXPECT_STREQ(ring.waypoints[i].GetName().CStr(), "Ring");
    }
    ASSERT_EQ(sets[1]->waypoints.GetCount(), 1u);
    EXPECT_STREQ(sets[1]->waypoints[0].GetName().CStr(), "Hoop");
    // A second object's sets go to a list given for them and to existing
    // trackers.
    EntityWaypointManager::StartMonitoringEntity(mover);
    TavArray<EntityWaypointSet*> created;
    DynamicObject* second = m_objects->Add(m_spec);
    EXPECT_EQ(sets.GetCount(), 4u);
    // Adding the object has already made its two sets, hence the count of 4. They are taken away
    // so that the call below builds them again without doubling them, and the tracker ends with 2
    // + 2 = 4 entries.
    EntityWaypointManager::RemoveEntity(*second); // the factory's sets of it
    EntityWaypointManager::CreateWaypointSetsFromEntity(*second, &created);
    EXPECT_EQ(created.GetCount(), 2u);
    EXPECT_EQ(EntityWaypointManager::FindTracker(mover)->GetProgress().GetCount(), 4u);
}

TEST_F(Waypoints, TheMarginWidensEachWaypoint)
{
    m_objects->Add(m_spec);
    EntityWaypoint& first = EntityWaypointManager::GetSets()[0]->waypoints[0];
    // "Ring,1" is centred at x = 1 with radius 0, so its reach is the margin alone: 0.29 away on
    // either side is inside and 0.31 away is outside.
    const struct {
        float x;
        bool inside;
    } cases[] = {{1.29f, true}, {1.31f, false}, {0.71f, true}, {0.69f, false}};
    for (const auto& c : cases) {
        const float point[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(first.TestPoint(point, EntityWaypointManager::kMargin, nullptr), c.inside) << c.x;
    }
    // The last argument receives the result of the test before this one. The loop ended outside,
    // at 0.69, so the first call reports false; that call was itself inside, so the second reports
    // true.
    bool was = false;
    const float in[3] = {1.0f, 0.0f, 0.0f};
    first.TestPoint(in, 0.3f, &was);
    EXPECT_FALSE(was);
    first.TestPoint(in, 0.3f, &was);
    EXPECT_TRUE(was);
}

TEST_F(Waypoints, OnlyTheNextWaypointCountsOnceOnEntering)
{
    DynamicObject* object = m_objects->Add(m_spec);
    EntityWaypointManager::StartMonitoringEntity(mover);
    // A repeated start must not add a second watcher, or the single event and single reward
    // expected at the end would come twice.
    EntityWaypointManager::StartMonitoringEntity(mover);
    const EntityWaypointSet* ring = EntityWaypointManager::GetSets()[0];
    // This pointer is held across all the steps below, which works as long as no object is added
    // or removed in between, since that changes the tracker's entries.
    EntityWaypointTracker::Progress* progress = EntityWaypointManager::FindTracker(mover)->Find(ring);
    ASSERT_NE(progress, nullptr);
    // Out of order: the second ring first does not advance.
    StepAt(2.0f);
    EXPECT_EQ(progress->passed, 0);
    // Staying inside the first advances once.
    for (int i = 0; i < 5; ++i)
        StepAt(1.0f);
    EXPECT_EQ(progress->passed, 1);
    // The third before the second: nothing.
    StepAt(3.0f);
    EXPECT_EQ(progress->passed, 1);
    // Now passed goes from 1 to 2 here and to 3 on the next step. The earlier visit to the third
    // ring did not use it up: the mover has left it since, so it is entered afresh.
    StepAt(2.0f);
    StepAt(3.0f);
    EXPECT_EQ(progress->passed, 3);
    EXPECT_TRUE(g_events.empty());
    // The un-numbered ring completes the set: one event with the set's and
    // the entity's names, one reward to the owner, and the count restarts.
    StepAt(4.0f);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], std::string(object->GetName()) + "/Mover");
    EXPECT_EQ(object->GetXpEffectsPlayed(), 1);
    // Back to 0 means the next lap has to begin at "Ring,1" again.
    EXPECT_EQ(progress->passed, 0);
    EXPECT_EQ(progress->lastCompletion, 1000);
}

TEST_F(Waypoints, AfterACompletionMoreThanTwoSecondsMustPass)
{
    m_objects->Add(m_spec);
    EntityWaypointManager::StartMonitoringEntity(mover);
    // One full lap. Starting at 9 takes the mover out of the last ring, where the previous lap
    // ended, and each half step lies 0.5 from its neighbours, beyond the margin, so every ring is
    // left before the next is entered.
    const auto run = [this] {
        for (float x : {9.0f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f})
            StepAt(x);
    };
    run();
    ASSERT_EQ(g_events.size(), 1u);
    g_now = 1002; // 2 s later: still ignored
    run();
    EXPECT_EQ(g_events.size(), 1u);
    // The wait runs from the completion at 1000: 1003 - 1000 = 3 is more than 2. Had the ignored
    // lap at 1002 restarted it, only 1 second would have passed and this lap would not count
    // either.
    g_now = 1003;
    run();
    EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(Waypoints, DestroyingTheObjectTakesItsSetsOutOfEveryTrackerFirst)
{
    DynamicObject* keep = m_objects->Add(m_spec);
    DynamicObject* gone = m_objects->Add(m_spec);
    Mover other;
    EntityWaypointManager::StartMonitoringEntity(mover);
    EntityWaypointManager::StartMonitoringEntity(other);
    // Two objects with a ring set and a hoop set each.
    ASSERT_EQ(EntityWaypointManager::GetSets().GetCount(), 4u);
    gone->Destroy(0);
    EXPECT_EQ(EntityWaypointManager::GetSets().GetCount(), 2u);
    for (const Entity* watched : {static_cast<Entity*>(&mover), static_cast<Entity*>(&other)}) {
        EntityWaypointTracker* tracker = EntityWaypointManager::FindTracker(*watched);
        ASSERT_NE(tracker, nullptr);
        ASSERT_EQ(tracker->GetProgress().GetCount(), 2u);
        // A progress entry points at its set, so entries must go before the set does; reading the
        // name here follows that pointer.
        for (const auto& progress : tracker->GetProgress())
            EXPECT_STREQ(progress.set->name.CStr(), keep->GetName());
    }
    // A monitored object that goes loses its tracker.
    EntityWaypointManager::StartMonitoringEntity(*keep);
    // The object is both the owner of the last two sets and a monitored entity, so both roles end
    // here, and keep must not be used afterwards.
    DynamicObject::Delete(keep);
    EXPECT_EQ(EntityWaypointManager::GetSets().GetCount(), 0u);
    // The mover's own tracker survives with no entries, because only the sets have gone, not the
    // watched entity.
    EXPECT_EQ(EntityWaypointManager::FindTracker(mover)->GetProgress().GetCount(), 0u);
    StepAt(1.0f); // nothing left to touch
    // This entity is a local and dies with the test, before Shutdown runs in TearDown, so its
    // monitoring is ended while it still exists.
    EntityWaypointManager::StopMonitoringEntity(other);
    EXPECT_FALSE(EntityWaypointManager::IsMonitored(other));
}

} // namespace
