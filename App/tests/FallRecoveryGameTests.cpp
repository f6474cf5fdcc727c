// The Tumbo's falls in the running program, headless, from a returning
// player's data folder: a finger lifts it as high as the screen lets it and
// lets go, or flicks it away; it lies (a finger held on it there lifts it
// again), and the player then sees it stand again, checked by the body's
// pose (hips at their standing height, upright). Crates placed as the shop
// places them (each carried above the Tumbo's hips, then let go) are set
// down off it, and it keeps its feet.

#include "CameraManager.h"
#include "CameraUtilities.h"
#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "ShopScreen.h"
#include "TumboStanding.h"

#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "GameTumboWiring.h"
#include "Interactions/Interaction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/TouchHitRecord.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fallrecoverygame {

struct CrateDrop {
    const char* name;
    float offsets[2][2]; // where each crate is let go, from the Tumbo's hips (x, z)
};

// Places a crate and carries it to a point above the ground beside the
// Tumbo's hips, then lets it go: the crate, or null when none was placed.
DynamicObject* DropCrate(tavtest::HeadlessGame& game, Tumbo& tumbo, float dx, float dz)
{
    DynamicObject* crate = ObjectPlacementManager::PlaceNewObject("Crate");
    if (!crate)
        return nullptr;
    game.Driver().Step(10);
    float min[3];
    float max[3];
    crate->GetWorldBounds(min, max);
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float offset[3] = {hip.x + dx - 0.5f * (min[0] + max[0]), 0.0f, hip.z + dz - 0.5f * (min[2] + max[2])};
    ObjectPlacementManager::DragBy(offset);
    game.Driver().Step(20);
    ObjectPlacementManager::FinishPlacement();
    return crate;
}

// Upright with its hips lower than this, the Tumbo stands on the ground
// (upright higher up, a finger holds it or it flies).
constexpr float kHipsOnTheGround = 0.7f;

bool StandsOnTheGround(const Tumbo& tumbo)
{
    return tavtest::StandsUpright(tumbo) && tavtest::HipHeight(tumbo) < kHipsOnTheGround;
}

// Steps until the Tumbo, having gone down, stands upright on the ground
// again and stays so for a second, within `seconds`; a line for the table
// says how it went. A body that rolls through an upright pose and goes
// down again has not stood yet: the stand that counts is the one that
// lasts the second.
bool StandsAgain(tavtest::HeadlessGame& game, const Tumbo& tumbo, const char* name, float seconds, std::string& table)
{
    bool wentDown = !StandsOnTheGround(tumbo);
    int stoodAt = -1;
    int upFor = 0;
    bool held = false;
    for (int i = 0; !held && (i < int(60.0f * seconds) || upFor > 0); ++i) {
        game.Driver().Step(1);
        const bool up = StandsOnTheGround(tumbo);
        wentDown = wentDown || !up;
        upFor = wentDown && up ? upFor + 1 : 0;
        if (upFor == 1)
            stoodAt = i;
        held = upFor > 60;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%-22s went down %s, %s after %.1f s (hips %.2f m, tilt %.0f deg)\n", name,
                  wentDown ? "yes" : "no", held ? "stands again" : "still down", double(stoodAt) / 60.0,
                  double(tavtest::HipHeight(tumbo)), double(tavtest::TiltDegrees(tumbo)));
    table += line;
    return wentDown && held;
}

// A returning player's courtyard with its Tumbo standing.
Tumbo* StartStanding(tavtest::HeadlessGame& game)
{
    game.Launch();
    if (!tavtest::StepUntilMainGame(game.Driver(), 5000))
        return nullptr;
    game.Driver().Step(120);
    return GameTumboWiring::GetTumbo();
}

// Steps until the Tumbo has stood still on the ground for half a second,
// at most ten seconds; true when it did.
bool StepUntilStill(tavtest::HeadlessGame& game, const Tumbo& tumbo)
{
    QMP::Vector3 was = tumbo.GetRootPosition();
    int still = 0;
    for (int i = 0; i < 600 && still < 30; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3 at = tumbo.GetRootPosition();
        still = std::hypot(at.x - was.x, at.z - was.z) < 0.002f && StandsOnTheGround(tumbo) ? still + 1 : 0;
        was = at;
    }
    return still >= 30;
}

// A returning player's courtyard once the walk-on is over: the Tumbo has
// walked to its spot and stands still there, as a player finds it before
// touching it.
Tumbo* StartStandingStill(tavtest::HeadlessGame& game)
{
    Tumbo* tumbo = StartStanding(game);
    return tumbo && StepUntilStill(game, *tumbo) ? tumbo : nullptr;
}

// Two crates let go over the Tumbo and beside it: the placement sets each
// down off the Tumbo (slid clear of its body before it drops), and the
// Tumbo stays on its feet throughout and after. The table it prints says
// how each went.
TEST(FallRecoveryGameTest, CratesPlacedOverAndBesideItAreSetDownOffItAndItKeepsItsFeet)
{
    const CrateDrop drops[] = {
        {"crates over it", {{0.0f, 0.0f}, {0.3f, 0.0f}}},
        {"crates beside it", {{0.45f, 0.0f}, {-0.45f, 0.0f}}},
    };
    std::string table;
    for (const CrateDrop& d : drops) {
        SCOPED_TRACE(d.name);
        tavtest::HeadlessGame game;
        Tumbo* tumbo = StartStanding(game);
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo));
        int downFrames = 0;
        std::vector<DynamicObject*> crates;
        for (const auto& at : d.offsets) {
            DynamicObject* crate = DropCrate(game, *tumbo, at[0], at[1]);
            ASSERT_NE(crate, nullptr);
            crates.push_back(crate);
            for (int i = 0; i < 30; ++i) {
                game.Driver().Step(1);
                downFrames += StandsOnTheGround(*tumbo) ? 0 : 1;
            }
        }
        for (int i = 0; i < 5 * 60; ++i) {
            game.Driver().Step(1);
            downFrames += StandsOnTheGround(*tumbo) ? 0 : 1;
        }
        EXPECT_EQ(downFrames, 0);
        // Each crate rests on the ground clear of the Tumbo's hips.
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        float nearest = 1.0e9f;
        for (DynamicObject* crate : crates) {
            float min[3];
            float max[3];
            crate->GetWorldBounds(min, max);
            EXPECT_LT(min[1], 0.1f);
            const float dx = std::max({min[0] - hip.x, hip.x - max[0], 0.0f});
            const float dz = std::max({min[2] - hip.z, hip.z - max[2], 0.0f});
            nearest = std::min(nearest, std::max(dx, dz));
        }
        EXPECT_GT(nearest, 0.1f);
        char line[200];
        std::snprintf(line, sizeof line, "%-18s frames down %d, nearest crate %.2f m from the hips (hips %.2f m, tilt %.0f deg)\n",
                      d.name, downFrames, double(nearest), double(tavtest::HipHeight(*tumbo)),
                      double(tavtest::TiltDegrees(*tumbo)));
        table += line;
        game.App().Terminate();
    }
    std::printf("%s", table.c_str());
}

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// The pixel where the main camera shows a world point.
bool Pixel(const QMP::Vector3& p, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(p, kWidth, kHeight, out);
}

struct Fling {
    const char* name;
    // The finger's path after the hold, in points a refresh: a slow lift for
    // `liftRefreshes`, then a flick for `flickRefreshes`, let go flying.
    float lift[2];
    int liftRefreshes;
    float flick[2];
    int flickRefreshes;
};

// A finger holds the Tumbo's right hand half a second, moves along the
// fling's path (kept on the screen) and lets go; false when the hand is not
// on the screen to be held.
bool FlingByTheHand(tavtest::HeadlessGame& game, const Tumbo& tumbo, const Fling& f)
{
    platform::shell::Point finger;
    if (!Pixel(tumbo.GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition(), &finger))
        return false;
    game.Driver().TouchBegan(1, finger);
    game.Driver().Step(30);
    for (const auto& [by, refreshes] : {std::pair{f.lift, f.liftRefreshes}, std::pair{f.flick, f.flickRefreshes}})
        for (int i = 0; i < refreshes; ++i) {
            finger = {std::clamp(finger.x + by[0], 0.0f, float(kWidth)), std::max(0.0f, finger.y + by[1])};
            game.Driver().TouchMoved(1, finger);
            game.Driver().Step(1);
        }
    game.Driver().TouchEnded(1);
    return true;
}

// A finger holds the Tumbo's right hand, lifts it and lets go: lifted slowly
// to the top of the screen (as high as a finger takes it) and let go still;
// flicked up and away; flung sideways. Each time it falls, and within 20 s
// it stands upright again.
TEST(FallRecoveryGameTest, DroppedFromHighOrFlungAwayItStandsAgain)
{
    const Fling flings[] = {
        {"dropped from the top", {0.0f, -1.5f}, 400, {0.0f, 0.0f}, 0},
        {"flicked up", {0.0f, -5.0f}, 20, {0.0f, -15.0f}, 8},
        {"flung sideways", {0.0f, -5.0f}, 20, {20.0f, -5.0f}, 8},
    };
    std::string table;
    for (const Fling& f : flings) {
        SCOPED_TRACE(f.name);
        tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
        Tumbo* tumbo = StartStandingStill(game);
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo));
        platform::shell::Point finger;
        ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition(), &finger));
        game.Driver().TouchBegan(1, finger);
        game.Driver().Step(30);
        float highest = tavtest::HipHeight(*tumbo);
        const auto move = [&](const float (&by)[2], int refreshes) {
            for (int i = 0; i < refreshes; ++i) {
                finger = {finger.x + by[0], std::max(0.0f, finger.y + by[1])};
                game.Driver().TouchMoved(1, finger);
                game.Driver().Step(1);
                highest = std::max(highest, tavtest::HipHeight(*tumbo));
            }
        };
        move(f.lift, f.liftRefreshes);
        move(f.flick, f.flickRefreshes);
        game.Driver().TouchEnded(1);
        // Lifted off the ground by the finger.
        EXPECT_GT(highest, tavtest::kStandingHipHeight + 0.3f) << f.name;
        EXPECT_TRUE(StandsAgain(game, *tumbo, f.name, 20.0f, table)) << table;
        game.App().Terminate();
    }
    std::printf("%s", table.c_str());
}

// The chest's height over the floor, frame by frame, from the moment the
// finger lets go: standing it is about 0.64 m, lying 0.05 to 0.3 m.
constexpr float kChestLying = 0.3f;
constexpr float kChestStanding = 0.55f;
// Once up again it may sway and crouch a little, never go down again.
constexpr float kChestStaysAbove = 0.45f;

// What the player sees of the Tumbo after the let-go, frame by frame: the
// frame its flight ends (its hips down within reach of the ground, where it
// lands on its feet or falls), the frame its chest comes down to the floor,
// the frame it is on its feet again, its chest at standing height, and the
// lowest its chest goes after that.
struct Recovery {
    int touched = -1;
    int landed = -1;
    int up = -1;
    float lowest = 1.0e9f;

    // True on the frame the chest comes down to the floor.
    bool See(int frame, const Tumbo& tumbo)
    {
        const float chest = tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y;
        if (touched < 0 && tavtest::HipHeight(tumbo) < kHipsOnTheGround)
            touched = frame;
        if (landed < 0 && chest < kChestLying) {
            landed = frame;
            return true;
        }
        if (landed >= 0 && up < 0 && chest > kChestStanding && tavtest::StandsUpright(tumbo))
            up = frame;
        else if (up >= 0)
            lowest = std::min(lowest, chest);
        return false;
    }
};

// Wherever its flight ends, the recovery has it up again within this: the
// get-up's soft phase waits at most its patience (0.75 s) for the body to
// calm, the lying get-up's hard phase lifts it (2.2-2.5 s), and the landing
// itself takes a quarter of a second more to settle.
constexpr int kUpAfterTheFlight = int(60.0f * (0.75f + 2.5f + 0.25f));

// It came down to the floor and is on its feet again within six seconds of
// that (the get-up from the ground takes about three) and within
// kUpAfterTheFlight of its flight's end, and never went down again after.
void ExpectUpAgain(const Recovery& r, const Tumbo& tumbo, const std::string& table)
{
    ASSERT_GE(r.landed, 0) << "it never came down to the floor\n" << table;
    ASSERT_GE(r.up, 0) << "it never stood again (chest " << tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y
                       << " m)\n"
                       << table;
    EXPECT_LE(r.up - r.landed, 6 * 60) << table;
    EXPECT_LE(r.up - r.touched, kUpAfterTheFlight) << table;
    EXPECT_GT(r.lowest, kChestStaysAbove) << "it went down again after it stood\n" << table;
}

// Dropped from the top of the screen or flung sideways, the Tumbo lands
// and lies; from the frame its chest comes down to the floor it is on its
// feet again, its chest at standing height, within six seconds (the get-up
// from the ground takes about three) and within kUpAfterTheFlight of the
// end of its flight, and from then on, for the five seconds watched, its
// chest never goes down again: no stretch of lying after the get-up, however
// the network's states follow one another.
TEST(FallRecoveryGameTest, FromTheFloorItIsUpWithinSixSecondsAndStaysUp)
{
    const Fling flings[] = {
        {"dropped from the top", {0.0f, -1.5f}, 400, {0.0f, 0.0f}, 0},
        {"flung left", {0.0f, -5.0f}, 20, {-30.0f, -20.0f}, 8},
        {"flung right", {0.0f, -5.0f}, 20, {30.0f, 15.0f}, 8},
    };
    std::string table;
    for (const Fling& f : flings) {
        SCOPED_TRACE(f.name);
        tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
        Tumbo* tumbo = StartStandingStill(game);
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(FlingByTheHand(game, *tumbo, f));
        Recovery r;
        const int watch = 5 * 60;
        for (int i = 0; i < 20 * 60 && (r.up < 0 || i < r.up + watch); ++i) {
            game.Driver().Step(1);
            r.See(i, *tumbo);
        }
        char line[200];
        std::snprintf(line, sizeof line, "%-22s landed at %.2f s, down at %.2f s, up at %.2f s, lowest chest after %.2f m\n",
                      f.name, double(r.touched) / 60.0, double(r.landed) / 60.0, double(r.up) / 60.0, double(r.lowest));
        table += line;
        ExpectUpAgain(r, *tumbo, table);
        game.App().Terminate();
    }
    std::printf("%s", table.c_str());
}

// Steps until the objects from index `first` of the world's list lie still
// (no box centre moving a millimetre a frame for half a second), within ten
// seconds: a column of crates set down on one another may topple a while
// after the last is placed.
bool StepUntilObjectsStill(tavtest::HeadlessGame& game, size_t first)
{
    const auto centres = [first] {
        std::vector<float> out;
        for (size_t k = first; k < DynamicObject::GetAllObjects().GetCount(); ++k) {
            float min[3];
            float max[3];
            DynamicObject::GetAllObjects()[uint32_t(k)]->GetWorldBounds(min, max);
            for (int a = 0; a < 3; ++a)
                out.push_back(0.5f * (min[a] + max[a]));
        }
        return out;
    };
    std::vector<float> was = centres();
    int still = 0;
    for (int i = 0; i < 600 && still < 30; ++i) {
        game.Driver().Step(1);
        const std::vector<float> at = centres();
        bool moved = at.size() != was.size();
        for (size_t k = 0; !moved && k < at.size(); ++k)
            moved = std::fabs(at[k] - was[k]) > 0.001f;
        still = moved ? 0 : still + 1;
        was = at;
    }
    return still >= 30;
}

struct Landing {
    const char* name;
    int part; // the joint tracker the finger holds
    Fling path;
    // A crate placed first, as the shop places one, this far from the hips
    // (x, z), where the fall takes the body; none when both are 0.
    float crate[2];
};

// Plays one landing from a returning player's courtyard once the walk-on
// is over and the Tumbo stands still at its spot: the crate placed, the
// finger's hold, lift and let-go; then watches the chest's height over the
// floor: from the frame it comes down to the floor the Tumbo is on its feet
// again within six seconds (the get-up from the ground takes about three)
// and within kUpAfterTheFlight of the end of its flight, its chest at
// standing height, and stays up for the three seconds after.
// A line for the table says where it came down and when it stood.
void LandsAndStandsAgain(const Landing& l, std::string& table)
{
    SCOPED_TRACE(l.name);
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
    Tumbo* tumbo = StartStandingStill(game);
    ASSERT_NE(tumbo, nullptr) << "it never stood still after its walk-on";
    if (l.crate[0] != 0.0f || l.crate[1] != 0.0f) {
        ASSERT_NE(DropCrate(game, *tumbo, l.crate[0], l.crate[1]), nullptr);
        game.Driver().Step(60);
        // It may go to look at the new crate: it is lifted once it stands.
        StepUntilStill(game, *tumbo);
    }
    platform::shell::Point finger;
    ASSERT_TRUE(Pixel(tumbo->GetJointTracker(l.part).GetPosition(), &finger));
    game.Driver().TouchBegan(1, finger);
    game.Driver().Step(30);
    float highest = tavtest::HipHeight(*tumbo);
    for (const auto& [by, refreshes] :
         {std::pair{l.path.lift, l.path.liftRefreshes}, std::pair{l.path.flick, l.path.flickRefreshes}})
        for (int i = 0; i < refreshes; ++i) {
            finger = {std::clamp(finger.x + by[0], 0.0f, float(kWidth)), std::max(0.0f, finger.y + by[1])};
            game.Driver().TouchMoved(1, finger);
            game.Driver().Step(1);
            highest = std::max(highest, tavtest::HipHeight(*tumbo));
        }
    game.Driver().TouchEnded(1);
    ASSERT_GT(highest, tavtest::kStandingHipHeight + 0.3f) << "the finger did not lift it";
    Recovery r;
    QMP::Vector3 where;
    const int watch = 3 * 60;
    for (int i = 0; i < 20 * 60 && (r.up < 0 || i < r.up + watch); ++i) {
        game.Driver().Step(1);
        if (r.See(i, *tumbo))
            where = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    }
    char line[240];
    std::snprintf(line, sizeof line,
                  "%-24s landed at %.2f s, down at (%.2f, %.2f) at %.2f s, up at %.2f s, lowest chest after %.2f m\n",
                  l.name, double(r.touched) / 60.0, double(where.x), double(where.z), double(r.landed) / 60.0,
                  double(r.up) / 60.0, double(r.lowest));
    table += line;
    ExpectUpAgain(r, *tumbo, table);
    game.App().Terminate();
}

constexpr int kHand = Tumbo::kTrackerRightHandAttachment;
// Lying, the hips are at most this high over the floor.
constexpr float kHipsLying = 0.22f;

// The pixel nearest to the chest's own where the screen shows the Tumbo's
// trunk: no object stands in front of it there, so a finger put down on it
// lands on the Tumbo and not on what the player sees before it (a crate set
// down between the camera and the Tumbo covers its chest). False when
// nothing of the trunk shows within `reach` pixels of the chest.
bool ShownChestPixel(const Tumbo& tumbo, float reach, platform::shell::Point* out)
{
    platform::shell::Point chest;
    if (!tavtest::ScreenPixel(tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), 1024, 768, &chest))
        return false;
    constexpr int32_t kSpine = 5;
    float best = reach * reach;
    bool found = false;
    for (float dy = -reach; dy <= reach; dy += 4.0f)
        for (float dx = -reach; dx <= reach; dx += 4.0f) {
            const float d2 = dx * dx + dy * dy;
            if (d2 > best || (found && d2 == best))
                continue;
            const float x = chest.x + dx;
            const float y = chest.y + dy;
            TouchHitRecord record;
            record.gestureKind = 1;
            bool tumboHit = false;
            InteractionCamera::TouchedLimb limb;
            if (Interaction::FindTouchTarget(tavtest::GameCamera(), Vector4(x, y, 0.0f, 0.0f), &tumboHit, &record) ||
                !tumboHit || !tavtest::GameCamera().GetTouchedLimb(x, y, &limb) || limb.limbIndex != kSpine)
                continue;
            best = d2;
            found = true;
            *out = {x, y};
        }
    return found;
}

// Once the walk-on is over, a finger lifts the Tumbo and lets it fall: to
// the top of the screen and let go still (it used to land by its spot and
// lie there for good: a held pose asked for as the finger lifted took the
// place of the release, and the body hung in it on the ground), flung left,
// right and up into the yard and against the right wall, and dropped and
// flung beside and into a crate the player placed first. Each time it is up
// again within six seconds of coming down and stays up.
TEST(FallRecoveryGameTest, OnceTheWalkOnIsOverItIsUpAgainWhereverItLands)
{
    const Landing landings[] = {
        {"dropped from the top", kHand, {"", {0.0f, -1.5f}, 400, {0.0f, 0.0f}, 0}, {0.0f, 0.0f}},
        {"flung left", kHand, {"", {0.0f, -5.0f}, 20, {-30.0f, -20.0f}, 8}, {0.0f, 0.0f}},
        {"flung right", kHand, {"", {0.0f, -5.0f}, 20, {30.0f, 15.0f}, 8}, {0.0f, 0.0f}},
        {"flicked up", kHand, {"", {0.0f, -5.0f}, 20, {0.0f, -15.0f}, 8}, {0.0f, 0.0f}},
        {"flung to the right wall", kHand, {"", {0.0f, -5.0f}, 20, {40.0f, -25.0f}, 8}, {0.0f, 0.0f}},
        {"dropped by a crate", kHand, {"", {0.0f, -1.5f}, 400, {0.0f, 0.0f}, 0}, {-0.3f, 0.6f}},
        {"flung into a crate", kHand, {"", {0.0f, -5.0f}, 20, {30.0f, 15.0f}, 8}, {1.0f, 0.0f}},
    };
    std::string table;
    for (const Landing& l : landings)
        LandsAndStandsAgain(l, table);
    std::printf("%s", table.c_str());
}

// Flung far into the yard, or into a crate the player placed first, the
// Tumbo comes down and lies there; a finger held on it where the screen
// shows it lying (its trunk, or the nearest part of it the finger can reach)
// lifts it off the floor as the finger rises: its hips go more than 0.3 m
// over their standing height. Let go low, it is on its feet again within six
// seconds. The table it prints says where it lay, how high the hold took it
// and when it stood. The yard's fling is a long flat one to the left: the
// steeper, shorter fling up and to the left (20 points up a refresh, 30
// across) brings the balancing Tumbo down on its feet in a crouch, and it
// gets straight up from there, as it should (the recovery tests watch that
// landing); nothing is left lying for the hold to lift.
TEST(FallRecoveryGameTest, LyingWhereItFellAHoldOnItLiftsIt)
{
    const Landing landings[] = {
        {"flung far left", kHand, {"", {0.0f, -5.0f}, 20, {-40.0f, -10.0f}, 8}, {0.0f, 0.0f}},
        {"flung into a crate", kHand, {"", {0.0f, -5.0f}, 20, {30.0f, 15.0f}, 8}, {1.0f, 0.0f}},
    };
    std::string table;
    for (const Landing& l : landings) {
        SCOPED_TRACE(l.name);
        tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
        Tumbo* tumbo = StartStandingStill(game);
        ASSERT_NE(tumbo, nullptr) << "it never stood still after its walk-on";
        DynamicObject* crate = nullptr;
        if (l.crate[0] != 0.0f || l.crate[1] != 0.0f) {
            crate = DropCrate(game, *tumbo, l.crate[0], l.crate[1]);
            ASSERT_NE(crate, nullptr);
            game.Driver().Step(60);
            StepUntilStill(game, *tumbo);
        }
        ASSERT_TRUE(FlingByTheHand(game, *tumbo, l.path));

        // Down on the floor: the chest as low as a lying body's.
        int lying = -1;
        for (int i = 0; i < 5 * 60 && lying < 0; ++i) {
            game.Driver().Step(1);
            if (tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y < kChestLying)
                lying = i;
        }
        ASSERT_GE(lying, 0) << "it never came down to the floor";
        game.Driver().Step(10);
        const QMP::Vector3 lay = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        const float layHips = tavtest::HipHeight(*tumbo);
        // How far the hips lie from the crate's sides (0 over it).
        float fromTheCrate = -1.0f;
        if (crate) {
            float min[3];
            float max[3];
            crate->GetWorldBounds(min, max);
            fromTheCrate = std::max(std::max({min[0] - lay.x, lay.x - max[0], 0.0f}),
                                    std::max({min[2] - lay.z, lay.z - max[2], 0.0f}));
        }

        // The finger on what the screen shows of it: the chest's pixel, or
        // the nearest within 40 points that lands on one of its limbs.
        platform::shell::Point chest, finger;
        ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &chest));
        bool onIt = false;
        for (float reach = 0.0f; reach <= 40.0f && !onIt; reach += 4.0f)
            for (float dy = -reach; dy <= reach && !onIt; dy += 4.0f)
                for (float dx = -reach; dx <= reach && !onIt; dx += 4.0f) {
                    InteractionCamera::TouchedLimb limb;
                    finger = {chest.x + dx, chest.y + dy};
                    onIt = tavtest::GameCamera().GetTouchedLimb(finger.x, finger.y, &limb);
                }
        ASSERT_TRUE(onIt) << "nothing of the lying Tumbo shows near its chest";
        game.Driver().TouchBegan(2, finger);
        game.Driver().Step(40);
        float highest = tavtest::HipHeight(*tumbo);
        for (int i = 0; i < 40; ++i) {
            finger = {finger.x, std::max(0.0f, finger.y - 4.0f)};
            game.Driver().TouchMoved(2, finger);
            game.Driver().Step(1);
            highest = std::max(highest, tavtest::HipHeight(*tumbo));
        }
        game.Driver().Step(30);
        highest = std::max(highest, tavtest::HipHeight(*tumbo));
        // Let go low again: back down to the floor first.
        for (int i = 0; i < 40; ++i) {
            finger = {finger.x, finger.y + 4.0f};
            game.Driver().TouchMoved(2, finger);
            game.Driver().Step(1);
        }
        game.Driver().TouchEnded(2);
        char line[200];
        std::snprintf(line, sizeof line, "%-20s lay at (%.2f, %.2f), hips %.2f m, %.2f m from the crate; held, they rose to %.2f m\n",
                      l.name, double(lay.x), double(lay.z), double(layHips), double(fromTheCrate), double(highest));
        table += line;
        // It lies there, its hips down on the floor (crouched on its feet
        // they are 0.27 m up, standing 0.42 m).
        EXPECT_LT(layHips, kHipsLying) << "it did not lie where it came down";
        if (crate) {
            EXPECT_LT(fromTheCrate, 0.6f) << "it did not come down by the crate";
        }
        EXPECT_GT(highest, tavtest::kStandingHipHeight + 0.3f) << "the hold did not lift it";
        EXPECT_TRUE(StandsAgain(game, *tumbo, l.name, 6.0f, table)) << table;
        game.App().Terminate();
    }
    std::printf("%s", table.c_str());
}

// Flung over the pool into the back wall, the Tumbo lands on its side along
// the wall with its right hand pressed into the corner where the wall stands
// on the floor's end, where the ray under the hand finds no floor (it used
// to lie there until a roll had turned it onto its back and drawn the hand
// out, and stood 8.4 s after it came down). It is up again within six
// seconds of coming down and stays up.
TEST(FallRecoveryGameTest, FlungAgainstTheBackWallItIsUpWithinSixSeconds)
{
    std::string table;
    LandsAndStandsAgain({"flung to the back wall", kHand, {"", {0.0f, -5.0f}, 20, {12.0f, -25.0f}, 8}, {0.0f, 0.0f}},
                        table);
    std::printf("%s", table.c_str());
}

// Crates bought in the shop and placed as a player places them (three of
// them, each set down where the placement puts it, off the Tumbo in the
// middle of the view; the crates' hint put away; the crates left to come to
// rest), then the Tumbo held by the chest where the screen shows it (a crate
// may lie before it), lifted to the top of the screen and let go over the yard they
// stand in: it comes down (the line it prints says how far from the
// nearest crate) and is up again within six seconds, and within
// kUpAfterTheFlight of the end of its flight (on the walk-on scene it used
// to take 4.0 s: it landed on its feet, the steadying let it go as it
// fell, and the get-up's soft phase read no movement of its body and waited
// out its patience), and stays up. On both
// of a returning player's start scenes: the one it walks on in, and the one
// it does its press-ups in, just off the middle of the view. On the 1024 x 768 screen
// the shop's buttons are where the canvas draws them.
TEST(FallRecoveryGameTest, WithCratesBoughtAndPlacedItIsUpAgainAfterADropFromTheTop)
{
    struct StartScene {
        const char* name;
        int chanceSecond;
    };
    const StartScene scenes[] = {{"walked on", tavtest::kWalkOnStart}, {"after its press-ups", tavtest::kPressUpsStart}};
    std::string table;
    for (const StartScene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = scene.chanceSecond});
        game.Start();
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(StepUntilStill(game.Game(), *tumbo));
        ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
        for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
            game.Driver().Step(1);
        const size_t before = DynamicObject::GetAllObjects().GetCount();
        game.Tap(966, 222); // the main menu's shop button
        game.Driver().Step(4);
        ASSERT_TRUE(game.Visible("_root.inventory.panel"));
        ASSERT_TRUE(tavtest::BuyAndPlaceCrates(game));
        ASSERT_EQ(DynamicObject::GetAllObjects().GetCount(), before + 3);
        // The crates' hint ("Let Tumbo break the crates for coins"), put away.
        game.Tap(512, 494);
        game.Driver().Step(30);
        ASSERT_TRUE(StepUntilStill(game.Game(), *tumbo));
        ASSERT_TRUE(StepUntilObjectsStill(game.Game(), before)) << "the placed crates never came to rest";
        ASSERT_TRUE(StepUntilStill(game.Game(), *tumbo));

        platform::shell::Point finger;
        ASSERT_TRUE(ShownChestPixel(*tumbo, 48.0f, &finger)) << "the placed crates hide the Tumbo's chest";
        game.Driver().TouchBegan(100, finger);
        game.Driver().Step(30);
        float highest = tavtest::HipHeight(*tumbo);
        for (int i = 0; i < 400; ++i) {
            finger = {finger.x, std::max(0.0f, finger.y - 3.0f)};
            game.Driver().TouchMoved(100, finger);
            game.Driver().Step(1);
            highest = std::max(highest, tavtest::HipHeight(*tumbo));
        }
        game.Driver().TouchEnded(100);
        ASSERT_GT(highest, tavtest::kStandingHipHeight + 0.3f) << "the finger did not lift it";
        Recovery r;
        float nearest = 1.0e9f;
        // The lowest the chest goes once the flight is over, for a drop that
        // ends on its feet.
        float lowestSinceTouched = 1.0e9f;
        for (int i = 0; i < 20 * 60 && (r.up < 0 || i < r.up + 3 * 60); ++i) {
            game.Driver().Step(1);
            if (r.touched >= 0)
                lowestSinceTouched =
                    std::min(lowestSinceTouched, tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y);
            if (r.See(i, *tumbo)) {
                const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
                for (size_t k = before; k < DynamicObject::GetAllObjects().GetCount(); ++k) {
                    float min[3];
                    float max[3];
                    DynamicObject::GetAllObjects()[uint32_t(k)]->GetWorldBounds(min, max);
                    const float dx = std::max({min[0] - hip.x, hip.x - max[0], 0.0f});
                    const float dz = std::max({min[2] - hip.z, hip.z - max[2], 0.0f});
                    nearest = std::min(nearest, std::hypot(dx, dz));
                }
            }
        }
        char line[240];
        std::snprintf(line, sizeof line,
                      "%-10s with placed crates: landed at %.2f s, down at %.2f s %.2f m from the nearest, up at "
                      "%.2f s, lowest chest after %.2f m\n",
                      scene.name, double(r.touched) / 60.0, double(r.landed) / 60.0, double(nearest),
                      double(r.up) / 60.0, double(r.lowest));
        table += line;
        if (r.touched >= 0 && r.landed < 0) {
            // Down on its feet, the chest never near the floor: the body
            // caught on its feet as it lands (the recovery's perfect landing
            // is a roll the player's level gives a chance of, and where the
            // body comes down hangs on a few frames of the start), it is up
            // at once and stays up.
            EXPECT_GT(lowestSinceTouched, kChestStaysAbove) << table;
            EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << table;
            EXPECT_GT(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y, kChestStanding) << table;
        }
        else {
            ExpectUpAgain(r, *tumbo, table);
        }
    }
    std::printf("%s", table.c_str());
}

// A returning player's game opens on the walk-on start scene: seed 3 puts
// the Tumbo down beside the saved crate and ball, near the dummy (it used to
// be left behind at the old spot, hauled across and flung against the dummy,
// and it went down there). Between 20 s and 40 s in, the scene over, the
// player sees it stand on the ground, in view, for two seconds together.
TEST(FallRecoveryGameTest, TheWalkOnStartEndsWithTheTumboStandingInView)
{
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false, .seed = 3}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const auto inView = [&] {
        platform::shell::Point at;
        return Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &at) && at.x >= 0.0f &&
               at.x < float(kWidth) && at.y >= 0.0f && at.y < float(kHeight);
    };
    game.Driver().Step(20 * 60);
    int standing = 0;
    int longest = 0;
    for (int i = 0; i < 20 * 60 && longest < 120; ++i) {
        game.Driver().Step(1);
        standing = StandsOnTheGround(*tumbo) && inView() ? standing + 1 : 0;
        longest = std::max(longest, standing);
    }
    EXPECT_GE(longest, 120) << "stood in view " << double(longest) / 60.0 << " s at most (hips "
                            << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo) << " deg)";
    game.App().Terminate();
}


// The way the hips face (their forward axis, in the world): level on a body
// that stands, up from one lying on its back.
QMP::Vector3 HipsForward(const Tumbo& tumbo)
{
    return tumbo.GetJointTracker(Tumbo::kTrackerHip).GetOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
}

// Degrees about the vertical from the camera's side of the world (+z) to a
// level direction, + to the left (towards +x).
float HeadingDegrees(const QMP::Vector3& d)
{
    return std::atan2(d.x, d.z) * (180.0f / 3.1415927f);
}

// Where a lying body would face once up, rising straight: towards its feet
// from its back (it sits up over its legs), towards its head from its front
// (it pushes up onto its knees).
float LyingHeadingDegrees(const Tumbo& tumbo)
{
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 spine = tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    QMP::Vector3 along(spine.x - hip.x, 0.0f, spine.z - hip.z);
    if (HipsForward(tumbo).y > 0.0f)
        along = QMP::Vector3(-along.x, 0.0f, -along.z);
    return HeadingDegrees(along);
}

float DegreesApart(float a, float b)
{
    return std::fabs(std::remainder(a - b, 360.0f));
}

// Flung or dropped, the Tumbo comes down lying whichever way the fall left
// it, and gets up turning as it rises so that it stands facing the camera's
// side of the yard (the player), however far round it lay: straight up it
// would face where its feet pointed (on its back) or its head (on its front).
// Checked by the way the standing body's hips face a second and a half after
// it is up, against the way the lying body pointed in its first second down.
TEST(FallRecoveryGameTest, ItRisesTurnedToFaceTheCamerasSideHoweverItLay)
{
    const Fling flings[] = {
        {"dropped from the top", {0.0f, -1.5f}, 400, {0.0f, 0.0f}, 0},
        {"flung left", {0.0f, -5.0f}, 20, {-30.0f, -20.0f}, 8},
        {"flung right", {0.0f, -5.0f}, 20, {30.0f, 15.0f}, 8},
        {"flicked up", {0.0f, -5.0f}, 20, {0.0f, -15.0f}, 8},
    };
    std::string table;
    float turnedMost = 0.0f;
    for (const Fling& f : flings) {
        SCOPED_TRACE(f.name);
        tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
        Tumbo* tumbo = StartStandingStill(game);
        ASSERT_NE(tumbo, nullptr);
        ASSERT_TRUE(FlingByTheHand(game, *tumbo, f));
        const auto chest = [&] { return tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y; };
        // The way it lies over its first second on the floor, read while it
        // lies flat on its back or front (on its side it is neither). The
        // second is counted in the frames its chest is down from the first
        // one it comes down on: the get-up may begin as soon as the body lies
        // calm, and its lift of the lying pose can bring the chest up to the
        // floor limit for a frame or two before the body lies back and sits
        // up, which is not the body leaving the floor.
        float lying = 0.0f;
        int down = 0;
        int up = -1;
        for (int i = 0; i < 20 * 60 && up < 0; ++i) {
            game.Driver().Step(1);
            if (down < 60) {
                const bool onTheFloor = chest() < kChestLying;
                down += onTheFloor ? 1 : 0;
                if (onTheFloor && std::fabs(HipsForward(*tumbo).y) > 0.5f)
                    lying = LyingHeadingDegrees(*tumbo);
            }
            else if (chest() > kChestStanding && tavtest::StandsUpright(*tumbo)) {
                up = i;
            }
        }
        const bool lay = down >= 60;
        ASSERT_TRUE(lay) << "it never came down to the floor";
        ASSERT_GE(up, 0) << "it never stood again";
        game.Driver().Step(90);
        const float standing = HeadingDegrees(HipsForward(*tumbo));
        char line[200];
        std::snprintf(line, sizeof line, "%-22s lay pointing %5.0f deg, stands facing %5.0f deg (turned %4.0f)\n",
                      f.name, double(lying), double(standing), double(std::remainder(standing - lying, 360.0f)));
        table += line;
        EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << table;
        // The way to rise follows the body while it rolls and, once it lies
        // calm, is kept while it lies within some 37 degrees of it (a cosine
        // of 0.8), so the body stands within that of the camera's side and a
        // few degrees of the clips' own turn.
        EXPECT_LT(DegreesApart(standing, 0.0f), 42.0f) << table;
        turnedMost = std::max(turnedMost, DegreesApart(standing, lying));
        game.App().Terminate();
    }
    std::printf("%s", table.c_str());
    EXPECT_GT(turnedMost, 60.0f) << "no fall left it lying far round\n" << table;
}

} // namespace fallrecoverygame
