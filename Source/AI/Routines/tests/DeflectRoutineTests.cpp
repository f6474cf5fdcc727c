/*
 * Steps the deflect routine by hand through a scripted world and checks what it asks for. A test
 * puts numbers into world.main and world.unionOnly to say what the animation network shows, calls
 * CallUpdate, then reads the recorded requests, parameters and the routine's own getters.
 * Questions about the minigame, clearance, specials and trails go to FakeDeflectWorld, which the
 * fixture installs for the length of a test. D() fetches the routine without starting it, while
 * Deflecting() also activates it and runs the first update with the deflect number showing.
 */
#include "FakeRoutineServices.h"
#include "Routine_Deflect.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace deflect_tests {
namespace {

using routine_test::Events;
using routine_test::RoutineWorld;

// Numbers that tests place in world.main or world.unionOnly. The routine moves on by what it finds
// there, so a test changes them between updates to lead it from one state to the next.
constexpr uint32_t kIdle = 11;
constexpr uint32_t kFollowAnimation = 34;
constexpr uint32_t kDeflect = 85;
constexpr uint32_t kDeflectIdle = 88;
constexpr uint32_t kPassive = 89;
constexpr uint32_t kPassiveIdle = 90;
constexpr uint32_t kSpecial = 92;
constexpr uint32_t kSpecialLeft = 93;

// Answers from plain members that a test sets beforehand and records the calls made to it. The
// trail handles point into this object, so it has to outlive their use.
class FakeDeflectWorld final : public DeflectWorld {
public:
    bool IsMinigameActive() const override { return minigame; }
    float GetMinigameCompetency() const override { return competency; }
    void MoveTargetZone(const QMP::Vector3& centre) override { zones.push_back(centre); }
    // Looks the clearance up by x rounded to a whole number, so 2.0 finds key 2. A spot without an
    // entry returns false and leaves *distance unwritten, which stands for a failed query rather
    // than a clearance of zero.
    bool GetNearestPointDistance(const QMP::Vector3& point, float* distance) const override
    {
        // Recorded before the lookup, so failed queries count among the tries as well.
        tried.push_back(point.x);
        const auto it = clearance.find(static_cast<int32_t>(std::lround(point.x)));
        if (it == clearance.end())
            return false;
        *distance = it->second;
        return true;
    }
    int32_t GetSpecialCount() const override { return static_cast<int32_t>(specials.size()); }
    // Takes the index unchecked, so a caller has to compare it with GetSpecialCount first. The
    // test with special types 2, -1 and 40 relies on that.
    const char* GetSpecialName(int32_t i) const override { return specials[static_cast<size_t>(i)].c_str(); }
    // Gives the same two joints for whichever special is asked about; the trail test expects them
    // to come out as the left hand and right ankle trackers.
    int32_t GetSpecialJoints(int32_t, const char* out[2]) const override
    {
        out[0] = "lf_hand";
        out[1] = "rt_ball";
        return 2;
    }
    bool HasSampledEvent(int32_t value) const override { return value == sampled; }
    // Hides the tracker number in x, so that StartTrail can read back from the position which
    // tracker a trail began at.
    QMP::Vector3 GetTrackerPosition(int32_t tracker) const override
    {
        return {static_cast<float>(tracker), 1.0f, 0.0f, 1.0f};
    }
    void* StartTrail(int32_t colour, float, const QMP::Vector3& at) override
    {
        trails.push_back({colour, static_cast<int32_t>(at.x)});
        // The size is taken after the push: the first trail gets slots[1], the second slots[0].
        // Two trails running together thus have different, non-null handles; a third would reuse
        // the first one's.
        return &slots[trails.size() % 2];
    }
    // Points are counted over both trails together, so one update that extends two trails adds 2.
    void AddTrailPoint(void*, const QMP::Vector3&) override { ++points; }
    void StopTrail(void*) override { ++stops; }

    bool minigame = true;
    float competency = 0.0f;
    std::vector<QMP::Vector3> zones;
    std::map<int32_t, float> clearance;
    mutable std::vector<float> tried;
    std::vector<std::string> specials{"Spin", "Kick"};
    int32_t sampled = -1;
    std::vector<std::pair<int32_t, int32_t>> trails; // colour, tracker
    int32_t slots[2] = {};
    int32_t points = 0;
    int32_t stops = 0;
};

// The fake is a member of the derived fixture and is destroyed before the base, so the pointer to
// it is taken back in the destructor while both still exist.
class DeflectTest : public RoutineWorld {
protected:
    DeflectTest() { routines.worlds.deflect = &deflect; }
    ~DeflectTest() override { routines.worlds.deflect = nullptr; }
    Routine_Deflect& D() { return Get<Routine_Deflect>(RoutineKind::kDeflect); }
    // Activated and in the stance.
    Routine_Deflect& Deflecting()
    {
        Routine_Deflect& d = Start<Routine_Deflect>(RoutineKind::kDeflect);
        world.unionOnly = {kDeflect};
        d.CallUpdate(0.1f);
        return d;
    }
    FakeDeflectWorld deflect;
};

} // namespace

TEST_F(DeflectTest, TheSkillRateFollowsTheCompetencyAndIsLowestWithoutAMinigame)
{
    // The rates fit 0.25 + 0.5 * competency with the competency held to 0..1: 0.5 gives 0.5, and
    // 3.0 gives 0.75 just as 1.0 does. Without a minigame the competency of 1.0 is ignored and the
    // rate is 0.25.
    struct Case {
        bool minigame;
        float competency;
        float rate;
    };
    const Case cases[] = {{true, 1.0f, 0.75f}, {true, 0.0f, 0.25f}, {true, 0.5f, 0.5f}, {true, 3.0f, 0.75f},
                          {false, 1.0f, 0.25f}};
    for (const Case& c : cases) {
        deflect.minigame = c.minigame;
        deflect.competency = c.competency;
        Routine_Deflect& d = Start<Routine_Deflect>(RoutineKind::kDeflect);
        EXPECT_FLOAT_EQ(d.GetSkillRate(), c.rate) << c.competency;
        EXPECT_EQ(d.GetSkill(), 0.5f);
        d.Deactivate();
    }
}

// Two reductions of 0.8 take 0.5 to -1.1. Growing back at 0.25 a second for 2.4 s, or at 0.75 for
// 0.8 s, adds 0.6 in both cases, so DeflectActive is due when the skill reaches -0.5.
TEST_F(DeflectTest, TwoBallsTakeTheSkillToMinusOnePointOneAndDeflectActiveReturnsAsItGrowsBack)
{
    struct Case {
        float competency;
        float seconds;
    };
    for (const Case c : {Case{0.0f, 2.4f}, Case{1.0f, 0.8f}}) {
        deflect.competency = c.competency;
        Routine_Deflect& d = Deflecting();
        world.unionOnly = {kDeflect, kPassive};
        d.ReduceSkill(0.8f);
        d.ReduceSkill(0.8f);
        EXPECT_FLOAT_EQ(d.GetSkill(), -1.1f);
        world.requests.clear();
        float t = 0.0f;
        // The ten second limit ends the loop if the request does not come; the time check below
        // then fails instead of the test hanging.
        while (world.Count("DeflectActive") == 0 && t < 10.0f) {
            d.CallUpdate(0.01f);
            t += 0.01f;
        }
        EXPECT_NEAR(t, c.seconds, 0.02f) << c.competency;
        // The skill never passes its bounds.
        for (int32_t i = 0; i < 500; ++i)
            d.CallUpdate(0.1f);
        // Fifty seconds at even the lower rate would add 12.5, so exactly 0.5 shows the upper
        // bound at work. The reduction by 5.0 would give -4.5 and stops at -1.5.
        EXPECT_EQ(d.GetSkill(), 0.5f);
        d.ReduceSkill(5.0f);
        EXPECT_EQ(d.GetSkill(), -1.5f);
        d.Deactivate();
        // Every activation starts at the top.
        d.Activate();
        EXPECT_EQ(d.GetSkill(), 0.5f);
        d.Deactivate();
    }
}

TEST_F(DeflectTest, ABlockedSpotMovesAlongTheLineUntilItHasAMetreOfClearance)
{
    // The second case shows that a clearance of exactly 1.0 is enough, while 0.9 is not. In the
    // fourth, x = 1, 3 and 0 have no entry and are passed over like blocked spots until 4 is
    // reached.
    struct Case {
        std::map<int32_t, float> clearance;
        float spotX;
    };
    const Case cases[] = {
        {{{2, 1.5f}}, 2.0f},
        {{{2, 0.5f}, {1, 0.9f}, {3, 1.0f}}, 3.0f},
        {{{2, 0.5f}, {1, 0.9f}, {3, 0.2f}, {0, 1.1f}}, 0.0f},
        {{{2, 0.5f}, {4, 2.0f}}, 4.0f},
        {{}, 0.0f},
    };
    for (const Case& c : cases) {
        world.position = {2.0f, 0.3f, 4.0f, 1.0f};
        deflect.clearance = c.clearance;
        deflect.tried.clear();
        // The request alone chooses the spot; no activation or update is needed before reading it.
        director.RequestDeflect();
        EXPECT_FLOAT_EQ(D().GetSpot().x, c.spotX);
        // The position has y 0.3 and z 4, yet the spot has zero for both: just x is taken from the
        // character.
        EXPECT_EQ(D().GetSpot().y, 0.0f);
        EXPECT_EQ(D().GetSpot().z, 0.0f);
    }
    // The order of the tries: x, x - 1, x + 1, x - 2, x + 2, ...
    ASSERT_GE(deflect.tried.size(), 5u);
    EXPECT_EQ(std::vector<float>(deflect.tried.begin(), deflect.tried.begin() + 5),
              (std::vector<float>{2.0f, 1.0f, 3.0f, 0.0f, 4.0f}));
    // The list is cleared for each case, so it now holds the last one, where no query succeeds.
    // The search gives up after 16 tries and falls back to x = 0, although 0 was itself tried
    // without success.
    EXPECT_EQ(deflect.tried.size(), 16u);
}

TEST_F(DeflectTest, TheCharacterWalksToItsSpotStartsTheStanceAndLeavesWhenTheMinigameEnds)
{
    deflect.clearance = {{0, 2.0f}};
    world.position = {0.0f, 0.0f, 3.0f, 1.0f};
    director.RequestDeflect();
    Routine_Deflect& d = Start<Routine_Deflect>(RoutineKind::kDeflect);
    d.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_EQ(world.goTos[0].first.x, 0.0f);
    EXPECT_EQ(world.goToFlags[0], 0u);
    ASSERT_EQ(deflect.zones.size(), 1u);
    // Showing the idle after the walk is what lets the routine ask for its stance; the deflect
    // number then takes it to kDeflecting.
    world.main = {kIdle};
    d.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    EXPECT_EQ(world.parameters["ControlParameters|RoutineType"], 5.0f);
    world.unionOnly = {kDeflect};
    d.CallUpdate(0.1f);
    EXPECT_EQ(d.GetState(), Routine_Deflect::kDeflecting);
    deflect.minigame = false;
    world.main.clear();
    d.CallUpdate(0.1f);
    EXPECT_EQ(d.GetState(), Routine_Deflect::kLeaving);
    EXPECT_TRUE(d.IsStopRequested());
    d.CallUpdate(0.1f);
    EXPECT_GE(world.Count("Stop"), 1);
    // unionOnly still holds the deflect number here, so it is the idle in main that lets the
    // routine finish.
    world.main = {kIdle};
    d.CallUpdate(0.1f);
    d.CallUpdate(0.1f);
    EXPECT_TRUE(d.IsDone());
}

// The body facing `degrees` off the line's facing towards +x, its left,
// turns back by as much to its right (AngleIn positive, as the network's
// turns take it), and the other way round.
TEST_F(DeflectTest, ItTurnsOnlyWhenMoreThanTenDegreesOffAndShufflesOnlyOffTheLine)
{
    // Beyond ten degrees to either side the routine turns and writes no shuffle. Otherwise the
    // amounts fit (|z| - 0.1) / 0.25 held to 0..1: 0.3 gives 0.8, 0.35 gives 1 and 0.05 gives 0.
    // The direction is opposite in sign to z.
    struct Case {
        float degrees;
        float z;
        bool turns;
        float shuffle;
        float direction;
    };
    const Case cases[] = {{20.0f, 0.0f, true, 0.0f, 0.0f},
                          {-20.0f, 0.0f, true, 0.0f, 0.0f},
                          {-150.0f, 0.0f, true, 0.0f, 0.0f},
                          {5.0f, 0.05f, false, 0.0f, 0.0f},
                          {5.0f, 0.3f, false, 0.8f, -1.0f},
                          {0.0f, -0.35f, false, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        Routine_Deflect& d = Deflecting();
        // Degrees to radians. With the sine in x and the cosine in z, zero degrees faces +z and
        // positive angles lean towards +x.
        const float r = c.degrees / 57.2957795f;
        world.forward = {std::sin(r), 0.0f, std::cos(r), 0.0f};
        world.position = {0.0f, 0.0f, c.z, 1.0f};
        world.unionOnly = {kDeflect, kDeflectIdle};
        // Cleared after Deflecting(), whose own update may have left requests and parameters
        // behind, so what is checked comes from the next update alone.
        world.requests.clear();
        world.parameters.clear();
        d.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("Turn"), c.turns ? 1 : 0) << c.degrees;
        if (c.turns) {
            EXPECT_NEAR(world.parameters["ControlParameters|AngleIn"], c.degrees, 1e-3f);
            // Uses count because reading with [] would create the entry and hide whether the
            // routine had written it.
            EXPECT_EQ(world.parameters.count("ControlParameters|ShuffleAmount"), 0u);
        }
        else {
            EXPECT_NEAR(world.parameters["ControlParameters|ShuffleAmount"], c.shuffle, 1e-5f) << c.z;
            if (c.shuffle > 0.0f)
            {
                EXPECT_EQ(world.parameters["ControlParameters|ShuffleDirection"], c.direction) << c.z;
            }
        }
        d.Deactivate();
    }
    // The spot follows the root along the line while the animation leads.
    Routine_Deflect& d = Deflecting();
    world.position = {1.5f, 0.0f, 0.4f, 1.0f};
    world.unionOnly = {kDeflect, kFollowAnimation};
    d.CallUpdate(0.1f);
    EXPECT_EQ(d.GetSpot().x, 1.5f);
    // The root is 0.4 off the line, but the spot takes over x and keeps z at 0.
    EXPECT_EQ(d.GetSpot().z, 0.0f);
}

TEST_F(DeflectTest, TheNextCowerAlwaysDiffersFromTheCurrentOne)
{
    Routine_Deflect& d = Deflecting();
    world.unionOnly = {kDeflect, kPassive};
    world.main = {kPassiveIdle};
    for (int32_t current = 0; current < 6; ++current) {
        // Draws of 6 and 7 lie past the six cower types, so the test also covers a draw that has
        // to be brought back into 0..5.
        for (int32_t draw = 0; draw < 8; ++draw) {
            world.parameters["ControlParameters|DeflectCowerType"] = static_cast<float>(current);
            world.draws = {static_cast<float>(draw)};
            d.CallUpdate(0.01f);
            const float next = world.parameters["ControlParameters|DeflectCowerTypeNext"];
            EXPECT_NE(next, static_cast<float>(current)) << current << " " << draw;
            EXPECT_GE(next, 0.0f);
            EXPECT_LT(next, 6.0f);
            EXPECT_EQ(world.parameters["ControlParameters|DeflectCowerTypePrevious"], static_cast<float>(current));
        }
    }
}

TEST_F(DeflectTest, ASpecialTypeOutsideTheListDrawsNoTrailAndPostsNoEvent)
{
    struct Case {
        float type;
        bool shown;
    };
    // With two specials in the fake, 1 is the last valid type and 2 is the first one past the end.
    for (const Case c : {Case{1.0f, true}, Case{2.0f, false}, Case{-1.0f, false}, Case{40.0f, false}}) {
        Routine_Deflect& d = Deflecting();
        deflect.trails.clear();
        Events().clear();
        deflect.sampled = Routine_Deflect::kEventSpecialTrail;
        world.unionOnly = {kDeflect, kSpecial, kSpecialLeft};
        world.parameters["ControlParameters|DeflectSpecialType"] = c.type;
        d.CallUpdate(0.1f);
        int32_t specials = 0;
        for (const auto& e : Events())
            specials += e.id == Routine_Deflect::kEventSpecialMove;
        EXPECT_EQ(specials, c.shown ? 1 : 0) << c.type;
        EXPECT_EQ(deflect.trails.size(), c.shown ? 2u : 0u) << c.type;
        if (c.shown) {
            // Blue trails on the left hand and the right ankle.
            EXPECT_EQ(deflect.trails[0], (std::pair<int32_t, int32_t>{1, DeflectWorld::kLeftHand}));
            EXPECT_EQ(deflect.trails[1], (std::pair<int32_t, int32_t>{1, DeflectWorld::kRightAnkle}));
            d.CallUpdate(0.1f);
            // The update that starts the trails adds no points; the following one adds a point to
            // each.
            EXPECT_EQ(deflect.points, 2);
            // Without the event the trails stop.
            deflect.sampled = -1;
            d.CallUpdate(0.1f);
            EXPECT_EQ(deflect.stops, 2);
        }
        deflect.sampled = -1;
        d.Deactivate();
    }
}

// The routine is not started here, so the fade has to work from the background update alone. Both
// values lose 0.05 per 0.1 s, but the anticipation drops only once an update finds it unchanged
// since the last: 0.3, 0.3, 0.25.
TEST_F(DeflectTest, AnticipationAndIdleCompetencyFadeWhenTheMinigameLeavesThemAlone)
{
    world.parameters["ControlParameters|DeflectAnticipationLeft"] = 0.3f;
    world.parameters["ControlParameters|DeflectIdleCompetency"] = 0.12f;
    AIRoutine& d = D();
    d.CallBackgroundUpdate(0.1f); // first seen: remembered
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|DeflectAnticipationLeft"], 0.3f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|DeflectIdleCompetency"], 0.07f);
    d.CallBackgroundUpdate(0.1f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|DeflectAnticipationLeft"], 0.25f);
    // A value other than the remembered one counts as newly set, so the next update keeps 0.9 and
    // the fade starts after that.
    world.parameters["ControlParameters|DeflectAnticipationLeft"] = 0.9f; // raised again
    d.CallBackgroundUpdate(0.1f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|DeflectAnticipationLeft"], 0.9f);
    for (int32_t i = 0; i < 40; ++i)
        d.CallBackgroundUpdate(0.1f);
    // Forty updates could take away 2.0, more than the 0.9 left, so exactly zero shows that the
    // fade does not run below it.
    EXPECT_EQ(world.parameters["ControlParameters|DeflectAnticipationLeft"], 0.0f);
    EXPECT_EQ(world.parameters["ControlParameters|DeflectIdleCompetency"], 0.0f);
}

} // namespace deflect_tests
