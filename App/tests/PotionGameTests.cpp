// Potions in the whole program, headless, from a returning player's data
// folder: bought in the shop's Potions tab with the player's own gems, each
// is drunk at once and the Tumbo shows it, watched by its body.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "ShopScreen.h"
#include "TumboStanding.h"

#include "Character/Tumbo/Tumbo.h"
#include "Currency/CurrencyManager.h"
#include "GameTumboWiring.h"
#include "Interactions/InteractionCamera.h"
#include "TumboBody.h"
#include "TumboNetworkWatch.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace potiongame {

using tavtest::BuyPotion;

// The walk-on start: no potion of the start scene's runs. A repeatable run
// (the game's clocks follow the refreshes): with the machine's clocks a
// potion's half minute was read off a clock the refreshes did not keep,
// and where its last seconds fell among the test's frames went with the
// machine's load.
const tavtest::HeadlessGameSettings kWalkOn{.pixelWidth = 1024, .pixelHeight = 768, .seed = 0};

// Starts the game and steps until its Tumbo stands in the yard (20 s at
// most); null when it does not.
Tumbo* StartStanding(tavtest::CanvasGame& game)
{
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    for (int i = 0; tumbo && i < 20 * 60 && !tavtest::StandsUpright(*tumbo); ++i)
        game.Driver().Step(1);
    return tumbo && tavtest::StandsUpright(*tumbo) ? tumbo : nullptr;
}

// The lower ankle's height over the courtyard's floor (its top is y = 0).
float LowerAnkle(const Tumbo& tumbo)
{
    return std::min(tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y,
                    tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
}

// What a stretch of frames shows of the Tumbo's body while it stands upright:
// how far its hips get off the middle of its feet (sideways or back and
// forth, across the floor), how far its feet travel over the floor, and how
// many frames it stands so.
struct BodyWatch {
    float hipsOffFeet = 0.0f;
    float feetTravel = 0.0f;
    int upright = 0;
    int frames = 0;
};

BodyWatch WatchBody(tavtest::CanvasGame& game, const Tumbo& tumbo, int frames)
{
    BodyWatch watch;
    QMP::Vector3 left = tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
    QMP::Vector3 right = tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
    for (int i = 0; i < frames; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3& hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        const QMP::Vector3& l = tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
        const QMP::Vector3& r = tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
        // Only on its feet: a body that falls and lies has its hips off its
        // feet too, and its feet are dragged over the floor as it gets up.
        if (tavtest::StandsUpright(tumbo)) {
            watch.hipsOffFeet =
                std::max(watch.hipsOffFeet, std::hypot(hip.x - 0.5f * (l.x + r.x), hip.z - 0.5f * (l.z + r.z)));
            watch.feetTravel += std::hypot(l.x - left.x, l.z - left.z) + std::hypot(r.x - right.x, r.z - right.z);
            ++watch.upright;
        }
        left = l;
        right = r;
        ++watch.frames;
    }
    return watch;
}

// Steps until the Tumbo's feet have kept still for half a second (each
// ankle under a centimetre across the floor), at most ten seconds: true
// once they have. A Tumbo that gets up nearer the camera than the idle lets
// it stay first walks back into the yard, turning to walk there.
bool UntilTheFeetKeepStill(tavtest::CanvasGame& game, const Tumbo& tumbo)
{
    for (int i = 0; i < 20; ++i) {
        const QMP::Vector3 l = tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
        const QMP::Vector3 r = tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
        game.Driver().Step(30);
        const QMP::Vector3& l2 = tumbo.GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
        const QMP::Vector3& r2 = tumbo.GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
        if (std::hypot(l2.x - l.x, l2.z - l.z) < 0.01f && std::hypot(r2.x - r.x, r2.z - r.z) < 0.01f)
            return true;
    }
    return false;
}

// The float potion: bought for three of the returning player's gems, the
// Tumbo rises off the ground within a few seconds, floats with both feet
// well over the floor, and once its half minute is up it comes down and
// stands again.
TEST(PotionGameTest, AFloatPotionBoughtInTheShopLiftsTheTumboOffTheGroundUntilItWearsOff)
{
    tavtest::CanvasGame game(kWalkOn);
    Tumbo* tumbo = StartStanding(game);
    ASSERT_NE(tumbo, nullptr) << "no Tumbo standing in the yard";
    const int32_t gems = CurrencyManager::GetGems();
    ASSERT_GE(gems, 3);
    ASSERT_TRUE(BuyPotion(game, 1, "Float potion"));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 3);
    EXPECT_FALSE(game.Visible("_root.inventory.panel")) << "the shop stays open over the floating Tumbo";

    // Up within five seconds, then floating: the feet half a metre or more
    // over the floor for most of the potion's time.
    int up = -1;
    for (int i = 0; i < 5 * 60 && up < 0; ++i) {
        game.Driver().Step(1);
        if (LowerAnkle(*tumbo) > 0.5f)
            up = i;
    }
    ASSERT_GE(up, 0) << "the Tumbo never left the ground: the lower ankle at " << LowerAnkle(*tumbo) << " m";
    float lowest = 1.0e9f;
    for (int i = 0; i < 15 * 60; ++i) {
        game.Driver().Step(1);
        lowest = std::min(lowest, LowerAnkle(*tumbo));
    }
    std::printf("up %.2f s after the purchase; the lower ankle no lower than %.2f m for 15 s\n",
                double(up) / 60.0, double(lowest));
    EXPECT_GT(lowest, 0.4f) << "the floating Tumbo came down";

    // Down again and on its feet within 25 s (the rest of the half minute
    // and the landing), standing for a second on end.
    int standing = 0;
    int frames = 0;
    for (; frames < 25 * 60 && standing < 60; ++frames) {
        game.Driver().Step(1);
        standing = tavtest::StandsUpright(*tumbo) && tavtest::HipHeight(*tumbo) < 0.6f ? standing + 1 : 0;
    }
    EXPECT_GE(standing, 60) << "it never stood again: hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                            << tavtest::TiltDegrees(*tumbo) << " deg";
    EXPECT_LT(LowerAnkle(*tumbo), 0.2f);
}

// The Bumblo potion: bought for three gems, the Tumbo staggers while its
// half minute runs, its hips lurching well off its feet and its feet
// stepping after them far more than a Tumbo standing in the yard, and once
// it has worn off it stands steadily again.
TEST(PotionGameTest, ABumbloPotionBoughtInTheShopMakesTheTumboStaggerUntilItWearsOff)
{
    tavtest::CanvasGame game(kWalkOn);
    Tumbo* tumbo = StartStanding(game);
    ASSERT_NE(tumbo, nullptr) << "no Tumbo standing in the yard";
    // The sober Tumbo, as the player finds it in the yard.
    const BodyWatch sober = WatchBody(game, *tumbo, 4 * 60);
    const int32_t gems = CurrencyManager::GetGems();
    ASSERT_GE(gems, 3);
    ASSERT_TRUE(BuyPotion(game, 2, "Bumblo potion"));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 3);
    EXPECT_FALSE(game.Visible("_root.inventory.panel")) << "the shop stays open over the staggering Tumbo";

    // Twenty seconds of the potion's thirty, from two after the purchase.
    game.Driver().Step(2 * 60);
    const BodyWatch drunk = WatchBody(game, *tumbo, 20 * 60);
    std::printf("sober: hips up to %.2f m off the feet, the feet %.2f m over 4 s, upright %d of %d frames\n"
                "drunk: hips up to %.2f m off the feet, the feet %.2f m over 20 s on its feet %d of %d frames\n",
                double(sober.hipsOffFeet), double(sober.feetTravel), sober.upright, sober.frames,
                double(drunk.hipsOffFeet), double(drunk.feetTravel), drunk.upright, drunk.frames);
    // A stagger, not a fall: on its feet for a good part of the time (a
    // lurch too far topples it, and it gets up and staggers on).
    EXPECT_GT(drunk.upright, drunk.frames / 4) << "the drunken Tumbo hardly stood";
    EXPECT_GT(drunk.hipsOffFeet, 0.15f) << "the hips never lurched off the feet";
    EXPECT_GT(drunk.hipsOffFeet, 3.0f * sober.hipsOffFeet);
    // Per second on its feet, the feet step after the lurching body several
    // times as far as the standing Tumbo's shift.
    const float drunkSteps = drunk.feetTravel / (float(std::max(drunk.upright, 1)) / 60.0f);
    const float soberSteps = sober.feetTravel / (float(std::max(sober.upright, 1)) / 60.0f);
    EXPECT_GT(drunkSteps, 0.15f) << "the feet never stepped";
    EXPECT_GT(drunkSteps, 3.0f * soberSteps);

    // The potion's last eight seconds, then on its feet within 20 s, standing
    // two seconds on end with its hips back over its feet.
    game.Driver().Step(8 * 60);
    int standing = 0;
    for (int frames = 0; frames < 20 * 60 && standing < 120; ++frames) {
        game.Driver().Step(1);
        standing = tavtest::StandsUpright(*tumbo) ? standing + 1 : 0;
    }
    EXPECT_GE(standing, 120) << "it never stood again: hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                             << tavtest::TiltDegrees(*tumbo) << " deg";
    // Steady again, it may first walk back to where the idle keeps it before
    // the camera (the stagger carried it about), its hips leading its feet as
    // in any walk: it is watched standing, as the sober Tumbo was, once its
    // feet have kept still for half a second.
    EXPECT_TRUE(UntilTheFeetKeepStill(game, *tumbo)) << "its feet never kept still after the potion";
    const BodyWatch after = WatchBody(game, *tumbo, 3 * 60);
    std::printf("after: hips up to %.2f m off the feet, the feet %.2f m over 3 s, upright %d of %d frames\n",
                double(after.hipsOffFeet), double(after.feetTravel), after.upright, after.frames);
    EXPECT_EQ(after.upright, after.frames) << "it staggers on once the potion has worn off";
    EXPECT_LT(after.hipsOffFeet, 0.5f * drunk.hipsOffFeet);
}


// How far the hips turn about the body's own long axis (the line from the
// hips to the top of the spine) from one frame to the next, in radians,
// signed: the step of the hip bone's orientation, taken as the rotation
// vector it makes, along that axis.
float HipTurnStep(const QMP::Quat& before, const QMP::Quat& after, const QMP::Vector3& axis)
{
    // after * conjugate(before), the turn made in the world's frame.
    const float bx = -before.x, by = -before.y, bz = -before.z, bw = before.w;
    float dx = after.w * bx + after.x * bw + after.y * bz - after.z * by;
    float dy = after.w * by - after.x * bz + after.y * bw + after.z * bx;
    float dz = after.w * bz + after.x * by - after.y * bx + after.z * bw;
    float dw = after.w * bw - after.x * bx - after.y * by - after.z * bz;
    if (dw < 0.0f) {
        dx = -dx, dy = -dy, dz = -dz, dw = -dw;
    }
    const float sine = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(sine > 1.0e-7f))
        return 0.0f;
    const float angle = 2.0f * std::atan2(sine, dw);
    return angle * (dx * axis.x + dy * axis.y + dz * axis.z) / sine;
}

// The hips' unit long axis, from the hip to the top of the spine.
QMP::Vector3 SpineAxis(const Tumbo& tumbo)
{
    const QMP::Vector3& hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3& spine = tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    const float x = spine.x - hip.x, y = spine.y - hip.y, z = spine.z - hip.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0.0f ? QMP::Vector3(x / length, y / length, z / length) : QMP::Vector3(0.0f, 1.0f, 0.0f);
}

// What a stretch of frames shows of a spinning Tumbo: how far its hips turn
// about its long axis (whole turns, the signs of the steps kept), how many
// frames it stands upright, and how far towards the camera its hips get.
struct SpinWatch {
    float turns = 0.0f;
    int upright = 0;
    int frames = 0;
    float nearestHipsZ = -1.0e9f;
};

SpinWatch WatchSpin(tavtest::CanvasGame& game, const Tumbo& tumbo, int frames)
{
    SpinWatch watch;
    QMP::Quat last = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
    float radians = 0.0f;
    for (int i = 0; i < frames; ++i) {
        game.Driver().Step(1);
        const QMP::Quat& now = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
        radians += HipTurnStep(last, now, SpineAxis(tumbo));
        last = now;
        if (tavtest::StandsUpright(tumbo))
            ++watch.upright;
        watch.nearestHipsZ = std::max(watch.nearestHipsZ, tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition().z);
        ++watch.frames;
    }
    watch.turns = std::fabs(radians) / (2.0f * 3.1415927f);
    return watch;
}

// The dizzy potion: bought for three of the returning player's gems, the
// Tumbo spins about its own long axis, a whole turn within its first
// second and a half, and is off its feet within two; it goes on turning,
// lying and rolling, for the potion's half minute, kept from rolling far
// towards the camera; once the potion wears off it gets up and stands still
// again, no longer turning.
TEST(PotionGameTest, ADizzyPotionBoughtInTheShopSpinsTheTumboOffItsFeetUntilItWearsOff)
{
    tavtest::CanvasGame game(kWalkOn);
    Tumbo* tumbo = StartStanding(game);
    ASSERT_NE(tumbo, nullptr) << "no Tumbo standing in the yard";
    // The steady Tumbo, as the player finds it in the yard.
    const SpinWatch steady = WatchSpin(game, *tumbo, 2 * 60);
    const int32_t gems = CurrencyManager::GetGems();
    ASSERT_GE(gems, 3);
    ASSERT_TRUE(BuyPotion(game, 5, "Dizzy potion"));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 3);
    EXPECT_FALSE(game.Visible("_root.inventory.panel")) << "the shop stays open over the spinning Tumbo";

    // The first two seconds: a whole turn and more, and down.
    const SpinWatch first = WatchSpin(game, *tumbo, 90);
    const float hipsAfterTurn = tavtest::HipHeight(*tumbo);
    const SpinWatch down = WatchSpin(game, *tumbo, 30);
    // Twenty seconds more of the potion's thirty.
    const SpinWatch dizzy = WatchSpin(game, *tumbo, 20 * 60);
    std::printf("steady: %.2f turns in 2 s, upright %d of %d frames\n"
                "dizzy: %.2f turns in the first 1.5 s (the hips then %.2f m up), upright %d of the next %d frames;\n"
                "       %.2f turns in the next 20 s, upright %d of %d frames, the hips no nearer than z %.2f\n",
                double(steady.turns), steady.upright, steady.frames, double(first.turns),
                double(hipsAfterTurn), down.upright, down.frames, double(dizzy.turns), dizzy.upright, dizzy.frames,
                double(dizzy.nearestHipsZ));
    EXPECT_LT(steady.turns, 0.1f) << "the standing Tumbo turns already";
    EXPECT_GE(first.turns, 1.0f) << "the hips did not turn a whole turn";
    EXPECT_EQ(down.upright, 0) << "the spinning Tumbo stays on its feet";
    // Turning all through the potion's time (about a turn a second), and off
    // its feet: the spin rolls a lying body.
    EXPECT_GT(dizzy.turns, 10.0f);
    EXPECT_LT(dizzy.upright, dizzy.frames / 10) << "the dizzy Tumbo stood";
    // Beyond z 3 the spin pulls the body back into the yard.
    EXPECT_LT(dizzy.nearestHipsZ, 4.0f) << "it rolled out of the yard towards the camera";

    // The potion's last eight seconds, then on its feet within 20 s,
    // standing two seconds on end, and no longer turning.
    game.Driver().Step(8 * 60);
    int standing = 0;
    for (int frames = 0; frames < 20 * 60 && standing < 120; ++frames) {
        game.Driver().Step(1);
        standing = tavtest::StandsUpright(*tumbo) ? standing + 1 : 0;
    }
    EXPECT_GE(standing, 120) << "it never stood again: hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                             << tavtest::TiltDegrees(*tumbo) << " deg";
    // The roll may leave it nearer the camera than the idle lets it stay:
    // it walks back into the yard first, turning round to go there (half a
    // turn, which is a walk, not the spin). It is watched once its feet
    // have kept still.
    EXPECT_TRUE(UntilTheFeetKeepStill(game, *tumbo)) << "its feet never kept still after the potion";
    const SpinWatch after = WatchSpin(game, *tumbo, 2 * 60);
    std::printf("after: %.2f turns in 2 s, upright %d of %d frames\n", double(after.turns), after.upright,
                after.frames);
    EXPECT_EQ(after.upright, after.frames) << "it falls again once the potion has worn off";
    EXPECT_LT(after.turns, 0.25f) << "it goes on turning once the potion has worn off";
}

// The frozen Tumbo's shape, whichever way it lies: the distances between
// the joints a player watches and its hips, two by two.
std::vector<float> BodyShape(const Tumbo& tumbo)
{
    constexpr int kJoints[] = {Tumbo::kTrackerHip,       Tumbo::kTrackerLeftHandAttachment,
                               Tumbo::kTrackerRightHandAttachment, Tumbo::kTrackerLeftKnee,
                               Tumbo::kTrackerRightKnee,  Tumbo::kTrackerHeadTop};
    std::vector<float> out;
    for (size_t a = 0; a < std::size(kJoints); ++a)
        for (size_t b = a + 1; b < std::size(kJoints); ++b)
            out.push_back((tumbo.GetJointTracker(kJoints[a]).GetPosition() -
                           tumbo.GetJointTracker(kJoints[b]).GetPosition())
                              .magnitude());
    return out;
}

float ShapeChange(const std::vector<float>& from, const std::vector<float>& to)
{
    float most = 0.0f;
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        most = std::max(most, std::fabs(to[i] - from[i]));
    return most;
}

constexpr const char* kFrozen = "PhysicsStates|Physics|Freeze";

// A poke on the frozen Tumbo: where the finger lands (a limb of the body)
// and whether a statue of its body poked so topples.
struct FrozenPoke {
    const char* name;
    int32_t limb;
    bool topples;
};

class FrozenPokeGameTest : public ::testing::TestWithParam<FrozenPoke> {
};

// The freeze potion bought in the shop: the Tumbo stands frozen in its pose.
// A hard poke on its chest knocks the statue over: within three seconds its
// hips are down by the floor and its body lies far from upright, its joints
// keeping the frozen pose's distances to within a few centimetres all the
// way down; it stays down and frozen until the potion's half minute is up,
// and then it thaws and gets up. A light touch (a poke on a hand) rocks it
// and leaves it standing frozen.
TEST_P(FrozenPokeGameTest, APokeOnTheFrozenTumbo)
{
    constexpr float kHeld = 0.05f; // metres a distance between two joints may change
    const FrozenPoke& c = GetParam();
    tavtest::CanvasGame game(kWalkOn);
    Tumbo* tumbo = StartStanding(game);
    ASSERT_NE(tumbo, nullptr) << "no Tumbo standing in the yard";
    ASSERT_TRUE(BuyPotion(game, 0, "Freeze potion"));
    bool frozen = false;
    for (int i = 0; i < 120 && !frozen; ++i) {
        game.Driver().Step(1);
        frozen = tavtest::Plays(*tumbo, kFrozen);
    }
    ASSERT_TRUE(frozen) << "the potion did not freeze the Tumbo";
    game.Driver().Step(60);
    ASSERT_TRUE(tavtest::StandsUpright(*tumbo)) << "the frozen Tumbo is not on its feet";
    const std::vector<float> pose = BodyShape(*tumbo);

    const QMP::Vector3 spot = tavtest::LimbEnd(*tumbo, c.limb);
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::ScreenPixel(spot, 1024, 768, &at));
    InteractionCamera::TouchedLimb limb;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb));
    ASSERT_EQ(limb.limbIndex, c.limb) << "the finger lands on another part";
    game.Driver().TouchBegan(70, at);
    game.Driver().Step(2);
    game.Driver().TouchEnded(70);

    float worst = 0.0f;
    float lowest = 1.0e9f;
    float tilt = 0.0f;
    for (int i = 0; i < 3 * 60; ++i) {
        game.Driver().Step(1);
        worst = std::max(worst, ShapeChange(pose, BodyShape(*tumbo)));
        lowest = std::min(lowest, tavtest::HipHeight(*tumbo));
        tilt = std::max(tilt, tavtest::TiltDegrees(*tumbo));
    }
    const Tumbo::StatuePush push = tumbo->GetLastStatuePush();
    std::printf("%s: push %.2f N s (tips at %.2f N s); after 3 s the hips at %.2f m (lowest %.2f m), leaning %.0f "
                "degrees (most %.0f), the joints' distances off the frozen pose's by %.3f m at most\n",
                c.name, double(push.impulse), double(push.tipping), double(tavtest::HipHeight(*tumbo)),
                double(lowest), double(tavtest::TiltDegrees(*tumbo)), double(tilt), double(worst));
    EXPECT_TRUE(tavtest::Plays(*tumbo, kFrozen)) << "the push thawed the Tumbo";
    EXPECT_LT(worst, kHeld) << "the statue bent";
    if (!c.topples) {
        EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << "a light touch toppled the statue: hips at "
                                                   << tavtest::HipHeight(*tumbo) << " m, leaning "
                                                   << tavtest::TiltDegrees(*tumbo) << " degrees";
        EXPECT_LT(tilt, 10.0f);
        return;
    }
    EXPECT_LT(tavtest::HipHeight(*tumbo), 0.25f) << "the statue did not come down";
    EXPECT_GT(tavtest::TiltDegrees(*tumbo), 60.0f) << "the statue does not lie";

    // Down and frozen until the potion's time is up.
    int frames = 0;
    float held = worst;
    bool down = true;
    while (tumbo->GetConsumableTimeLeft(Tumbo::kConsumableFreeze) > 0.2f && frames < 40 * 60) {
        game.Driver().Step(1);
        ++frames;
        if (!tavtest::Plays(*tumbo, kFrozen) || tavtest::StandsUpright(*tumbo))
            down = false;
        held = std::max(held, ShapeChange(pose, BodyShape(*tumbo)));
    }
    EXPECT_TRUE(down) << "the statue got up or thawed before its time";
    EXPECT_LT(held, kHeld) << "the lying statue bent";
    // Thawed, it gets up (within 30 s) and stands.
    int standing = 0;
    for (int i = 0; i < 30 * 60 && standing < 60; ++i) {
        game.Driver().Step(1);
        standing = !tavtest::Plays(*tumbo, kFrozen) && tavtest::StandsUpright(*tumbo) ? standing + 1 : 0;
    }
    EXPECT_GE(standing, 60) << "the thawed Tumbo did not get up: hips at " << tavtest::HipHeight(*tumbo)
                            << " m, leaning " << tavtest::TiltDegrees(*tumbo) << " degrees";
}

INSTANTIATE_TEST_SUITE_P(PotionGameTest, FrozenPokeGameTest,
                         ::testing::Values(FrozenPoke{"chest", 5, true}, FrozenPoke{"hand", 1, false}),
                         [](const ::testing::TestParamInfo<FrozenPoke>& info) {
                             return std::string(info.param.name);
                         });

} // namespace potiongame
