// Walks in the program with objects a player placed in the way: from a
// returning player's data folder, the player's own trampoline taken out of
// the inventory, carried by the finger to open floor and placed there as a
// player places it, then taps on bare ground on either side of it. The Tumbo walks round the trampoline's frame, never
// over it, stays on its feet and arrives. And a tap on the floor while the
// Tumbo plays one of its idle variants sets the walk off at once.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PlacedTrampoline.h"
#include "TumboStanding.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "Interactions/Interaction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/TouchHitRecord.h"
#include "Pathfinder.h"
#include "TavScaleform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace navigation_obstacle_game_tests {

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Half the trampoline frame's side: its bars' outer edges (metres).
constexpr float kFrameHalfSide = 0.9f;

// A point's place in the trampoline's own horizontal frame: along its x and
// its z from the middle of its mat.
struct Local {
    float x = 0.0f;
    float z = 0.0f;
};

Local InFrameOf(const DynamicObject& trampoline, const QMP::Vector3& p)
{
    const QMP::Vector3 middle = trampoline.GetPosition();
    const QMP::Quat turn = trampoline.GetOrientation();
    const QMP::Vector3 ax = turn.rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    const QMP::Vector3 az = turn.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float dx = p.x - middle.x;
    const float dz = p.z - middle.z;
    return {dx * ax.x + dz * ax.z, dx * az.x + dz * az.z};
}

bool OverTheFrame(const DynamicObject& trampoline, const QMP::Vector3& p)
{
    const Local l = InFrameOf(trampoline, p);
    return std::fabs(l.x) < kFrameHalfSide && std::fabs(l.z) < kFrameHalfSide;
}

// How much of the straight way from a to b runs over the trampoline's
// frame (metres): the way clipped to the frame's square.
float OverTheFrameAlong(const DynamicObject& trampoline, const QMP::Vector3& a, const QMP::Vector3& b)
{
    const Local la = InFrameOf(trampoline, a);
    const Local lb = InFrameOf(trampoline, b);
    const float d[2] = {lb.x - la.x, lb.z - la.z};
    const float p[2] = {la.x, la.z};
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1.0e-6f) {
            if (std::fabs(p[k]) >= kFrameHalfSide)
                return 0.0f;
            continue;
        }
        float enter = (-kFrameHalfSide - p[k]) / d[k];
        float leave = (kFrameHalfSide - p[k]) / d[k];
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
    }
    return t1 > t0 ? (t1 - t0) * std::hypot(d[0], d[1]) : 0.0f;
}

struct Spot {
    float tapX = 0.0f;
    float tapY = 0.0f;
    QMP::Vector3 ground;
};

// Whether a touch at the pixel goes to the HUD (its buttons, the hint
// bubbles) rather than the world: the photo button's tap takes a photo,
// whose share screen then covers the view, and never reaches the floor.
bool UnderTheHud(float x, float y)
{
    return TavScaleform::FindTouchedMovie(std::nearbyint(x), std::nearbyint(y)) != nullptr;
}

// Whether the Tumbo can stand at the ground point: the courtyard's
// navigation has floor there, not only near it. (Beside an object the
// nearest floor it can stand on may be a good way off, and a walk there
// ends that far short of the spot.)
bool OnTheWalkableFloor(const QMP::Vector3& g)
{
    const Pathfinder* pathfinder = GameWorld::GetPathfinder();
    const float at[3] = {g.x, g.y, g.z};
    float nearest[3];
    return pathfinder && pathfinder->FindNearestPoly(at, nearest) == 1 &&
           std::hypot(nearest[0] - at[0], nearest[2] - at[2]) < 0.05f;
}

// Bare floor in the view (no object, not the Tumbo, not under the HUD,
// level with the Tumbo's feet, where it can stand) at least half a metre
// clear of the trampoline's frame, every 12 pixels.
std::vector<Spot> FloorClearOfTheFrame(const DynamicObject& trampoline, float floorY)
{
    std::vector<Spot> spots;
    for (float y = 200.0f; y < 764.0f; y += 12.0f) {
        for (float x = 40.0f; x < 984.0f; x += 12.0f) {
            if (UnderTheHud(x, y))
                continue;
            Vector4 hit;
            TouchHitRecord record;
            bool tumboHit = false;
            if (Interaction::FindTouchTarget(tavtest::GameCamera(), Vector4(x, y, 0.0f, 0.0f), &tumboHit, &record) ||
                tumboHit || !tavtest::GameCamera().RaycastFromScreen(x, y, &hit) || std::fabs(hit.y - floorY) > 0.15f)
                continue;
            const QMP::Vector3 g(hit.x, hit.y, hit.z, 1.0f);
            const Local l = InFrameOf(trampoline, g);
            if (std::max(std::fabs(l.x), std::fabs(l.z)) < kFrameHalfSide + 0.5f || !OnTheWalkableFloor(g))
                continue;
            spots.push_back({x, y, g});
        }
    }
    return spots;
}

// What a watched walk came to.
struct WalkWatch {
    bool setOff = false;
    int frames = 0;
    int overTheFrame = 0;  // frames with the hips over the frame
    int down = 0;          // frames not upright
    QMP::Vector3 end;
};

// A tap on a spot, then frames until the move it started is over and let
// go (at most 40 s), watching the hips and the body all the way.
WalkWatch TapAndWatch(tavtest::CanvasGame& game, const Spot& spot, const DynamicObject& trampoline)
{
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
    WalkWatch watch;
    // The camera may have moved since the spot was found: the spot where it
    // shows now.
    platform::shell::Point at{spot.tapX, spot.tapY};
    tavtest::ScreenPixel(spot.ground, kWidth, kHeight, &at);
    EXPECT_FALSE(UnderTheHud(at.x, at.y)) << "the spot shows under the HUD at (" << at.x << ", " << at.y << ")";
    game.Tap(at.x, at.y);
    for (; watch.frames < 40 * 60; ++watch.frames) {
        game.Driver().Step(1);
        watch.overTheFrame +=
            OverTheFrame(trampoline, tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition()) ? 1 : 0;
        watch.down += tavtest::StandsUpright(*tumbo) ? 0 : 1;
        watch.setOff = watch.setOff || navigator->GetState() != CharacterNavigator::kIdle;
        if (watch.setOff && navigator->GetState() == CharacterNavigator::kIdle)
            break;
    }
    watch.end = tumbo->GetRootPosition();
    return watch;
}

// The trampoline out to be placed carried by the finger as a player moves
// it: a still hold where it shows (clear of the HUD) takes it, then the
// finger goes up the screen, 4 pixels a refresh, until it is `back` metres
// further from the view than the placing put it, and across to keep it
// under the point `aside` metres along the courtyard's x from where it
// was (at most two and a half seconds), and lets go. Where the placing
// puts it, in front of a returning player's Tumbo, it shows at the bottom
// of the view with its near half out of it. False when the hold took
// nothing or it never got there.
bool Carry(tavtest::CanvasGame& game, const DynamicObject& carried, float back, float aside)
{
    // The trampoline's how-to comes with its first taking out: read first.
    tavtest::ReadTheTrampolinesHowTo(game);
    const QMP::Vector3 from = carried.GetPosition();
    const float toX = from.x + aside;
    const float toZ = from.z - back;
    platform::shell::Point at;
    if (!tavtest::ScreenPixel(from, kWidth, kHeight, &at))
        return false;
    // Up the screen from where its middle shows until the finger is off
    // the HUD.
    for (int i = 0; i < 40 && UnderTheHud(at.x, at.y); ++i)
        at.y -= 12.0f;
    if (UnderTheHud(at.x, at.y))
        return false;
    constexpr uint64_t kFinger = 7;
    game.Driver().TouchBegan(kFinger, at);
    game.Driver().Step(40);
    const auto there = [&carried, toX, toZ] {
        const QMP::Vector3 p = carried.GetPosition();
        return p.z <= toZ && std::fabs(p.x - toX) < 0.2f;
    };
    for (int i = 0; i < 150 && !there(); ++i) {
        const QMP::Vector3 p = carried.GetPosition();
        platform::shell::Point over;
        if (tavtest::ScreenPixel(QMP::Vector3(toX, p.y, p.z), kWidth, kHeight, &over))
            at.x = std::clamp(over.x, at.x - 8.0f, at.x + 8.0f);
        if (p.z > toZ)
            at.y -= 4.0f;
        game.Driver().TouchMoved(kFinger, at);
        game.Driver().Step(1);
    }
    game.Driver().TouchEnded(kFinger);
    game.Driver().Step(30);
    return there();
}

} // namespace

// The trampoline placed, then two taps: the first sends the Tumbo to one
// side of the trampoline, the second to the other, where the straight way
// runs a good metre over the frame. Each walk goes round: the hips are
// never over the frame, the Tumbo never falls, and it arrives at the spot
// and stands; the trampoline is not shoved.
TEST(NavigationObstacleGameTest, WalksToEitherSideOfAPlacedTrampolineGoRoundItsFrame)
{
    // The two spots were measured from the Tumbo risen from its press-ups
    // (kPressUpsStart).
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kPressUpsStart});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_NE(GameTumboWiring::GetNavigator(), nullptr);
    // Carried three and a half metres back from where the placing puts it
    // and two to the left, to the open floor behind where the Tumbo stood,
    // where there is floor in view all round it.
    DynamicObject* carried = tavtest::TakeOutOwnedTrampoline(game);
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(Carry(game, *carried, 3.5f, -2.0f)) << "the finger did not carry the trampoline there";
    DynamicObject* placed = tavtest::PutDownTrampoline(game, carried);
    ASSERT_NE(placed, nullptr);
    // Idle after the placement, wherever the placement moved it.
    game.Driver().Step(120);
    const QMP::Vector3 from = tumbo->GetRootPosition();
    const QMP::Vector3 middle = placed->GetPosition();
    ASSERT_FALSE(OverTheFrame(*placed, tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition()))
        << "the trampoline came down on the Tumbo";

    // The two spots whose straight way runs longest over the frame.
    const std::vector<Spot> floor = FloorClearOfTheFrame(*placed, from.y);
    float longest = 0.0f;
    Spot first;
    Spot second;
    for (const Spot& a : floor)
        for (const Spot& b : floor) {
            const float over = OverTheFrameAlong(*placed, a.ground, b.ground);
            if (over > longest) {
                longest = over;
                first = a;
                second = b;
            }
        }
    std::printf("Tumbo at (%.2f, %.2f), trampoline at (%.2f, %.2f); spots (%.2f, %.2f) and (%.2f, %.2f), the "
                "straight way between them %.2f m over the frame\n",
                double(from.x), double(from.z), double(middle.x), double(middle.z), double(first.ground.x),
                double(first.ground.z), double(second.ground.x), double(second.ground.z), double(longest));
    ASSERT_GT(longest, 1.0f) << "no bare floor on two sides of the trampoline in the view";

    for (const Spot* spot : {&first, &second}) {
        SCOPED_TRACE(spot == &first ? "the first tap" : "the second tap");
        // Standing a moment first, as a player would wait.
        game.Driver().Step(60);
        const WalkWatch watch = TapAndWatch(game, *spot, *placed);
        std::printf("walk to (%.2f, %.2f): %d frames, %d with the hips over the frame, %d not upright, ended at "
                    "(%.2f, %.2f)\n",
                    double(spot->ground.x), double(spot->ground.z), watch.frames, watch.overTheFrame, watch.down,
                    double(watch.end.x), double(watch.end.z));
        EXPECT_TRUE(watch.setOff) << "the tap sent the Tumbo nowhere";
        EXPECT_EQ(watch.overTheFrame, 0) << "the walk went over the trampoline's frame";
        EXPECT_EQ(watch.down, 0) << "the Tumbo fell on the way";
        EXPECT_LT(std::hypot(watch.end.x - spot->ground.x, watch.end.z - spot->ground.z),
                  CharacterNavigator::kSettleDistance)
            << "it stopped at (" << watch.end.x << ", " << watch.end.z << ")";
        EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
    }
    // The trampoline stayed where it was put: no walk shoved it.
    EXPECT_LT(std::hypot(placed->GetPosition().x - middle.x, placed->GetPosition().z - middle.z), 0.05f);
}

// A tap on the floor while the Tumbo plays one of its idle variants (a yawn,
// the shoelace, a stretch, as its idle brings them on by itself) sets the
// walk off at once: within a second its hips are on their way toward the
// spot, the variant left behind, and within a second and a half (a walk set
// off from standing gathers speed over its first two steps) they have come a
// good way. (The walk once waited for the variant's clip to
// end, seconds after the tap, the Tumbo yawning on as if it had not seen.)
TEST(NavigationObstacleGameTest, ATapOnTheFloorDuringAnIdleVariantSetsTheWalkOffWithinASecond)
{
    tavtest::CanvasGame game;
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const auto inVariant = [&] {
        return tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_VARIANT) ||
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TIRED_IDLE) ||
               tumbo->HasFlag(AnimNetworkInstance::kMainFlags, BORED_IDLE);
    };
    // Left to idle, a variant comes on by itself within half a minute.
    int waited = 0;
    for (; waited < 30 * 60 && !inVariant(); ++waited)
        game.Driver().Step(1);
    ASSERT_TRUE(inVariant()) << "no idle variant played in 30 s of idling";
    // A quarter of a second into it.
    game.Driver().Step(15);
    ASSERT_TRUE(inVariant());

    // Bare floor in view two to three metres from where the Tumbo stands.
    const QMP::Vector3 hips = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 root = tumbo->GetRootPosition();
    Spot spot;
    bool found = false;
    for (float y = 200.0f; y < 764.0f && !found; y += 12.0f)
        for (float x = 40.0f; x < 984.0f && !found; x += 12.0f) {
            if (UnderTheHud(x, y))
                continue;
            Vector4 hit;
            TouchHitRecord record;
            bool tumboHit = false;
            if (Interaction::FindTouchTarget(tavtest::GameCamera(), Vector4(x, y, 0.0f, 0.0f), &tumboHit, &record) ||
                tumboHit || !tavtest::GameCamera().RaycastFromScreen(x, y, &hit) || std::fabs(hit.y - root.y) > 0.15f)
                continue;
            const QMP::Vector3 g(hit.x, hit.y, hit.z, 1.0f);
            const float away = std::hypot(g.x - root.x, g.z - root.z);
            if (away < 2.0f || away > 3.0f || !OnTheWalkableFloor(g))
                continue;
            spot = {x, y, g};
            found = true;
        }
    ASSERT_TRUE(found) << "no bare floor in view 2 to 3 m from the Tumbo";
    const float before = std::hypot(spot.ground.x - hips.x, spot.ground.z - hips.z);
    std::printf("an idle variant after %.1f s of idling; tap at (%.0f, %.0f), the spot (%.2f, %.2f) %.2f m from "
                "the hips\n",
                double(waited) / 60.0, double(spot.tapX), double(spot.tapY), double(spot.ground.x),
                double(spot.ground.z), double(before));
    game.Tap(spot.tapX, spot.tapY);
    float nearest = before;
    float inASecond = 0.0f;
    for (int frames = 1; frames <= 90; ++frames) {
        game.Driver().Step(1);
        const QMP::Vector3 h = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        nearest = std::min(nearest, std::hypot(spot.ground.x - h.x, spot.ground.z - h.z));
        if (frames == 60) {
            inASecond = before - nearest;
            EXPECT_FALSE(inVariant()) << "the variant still plays a second after the tap";
        }
    }
    std::printf("after the tap the hips are %.2f m nearer the spot in a second, %.2f m in a second and a half\n",
                double(inASecond), double(before - nearest));
    EXPECT_GT(inASecond, 0.05f) << "the walk did not set off within a second of the tap";
    EXPECT_GT(before - nearest, 0.15f) << "the walk did not get under way within a second and a half of the tap";
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
}

} // namespace navigation_obstacle_game_tests
