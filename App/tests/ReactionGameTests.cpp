// What a returning player sees the courtyard answer to a finger, in the whole
// program, headless: after a throw the camera follows the Tumbo; a poke on
// its belly or a hand makes it tend the poked part.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Interactions/InteractionCamera.h"
#include "TumboBody.h"
#include "TumboStanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace reactiongame {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// The pixel where the main camera shows a world point.
bool Pixel(const QMP::Vector3& p, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(p, kWidth, kHeight, out);
}

float Horizontal(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class ReactionGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
        tumbo = GameTumboWiring::GetTumbo();
        ASSERT_NE(tumbo, nullptr);
    }
    void TearDown() override { game.App().Terminate(); }

    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .chanceSecond = tavtest::kWalkOnToTheMiddleStart}};
    Tumbo* tumbo = nullptr;
};

// The Tumbo held by a hand and flicked away across the courtyard: while it
// flies, lands and gets up the camera follows it, so that from three seconds
// after the throw on its head and hips are in the view and its hips are not
// at the view's edge. (Not its feet: the camera frames the upper body, and
// the level's box keeps it high and back enough that a Tumbo standing near
// the box's front shows from the knees up, as at the start.)
TEST_F(ReactionGameTest, AfterAThrowTheCameraFollowsAndFramesTheTumbo)
{
    const QMP::Vector3 start = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition(), &at));
    game.Driver().TouchBegan(1, at);
    game.Driver().Step(28);
    const float across = at.x < kWidth / 2 ? 1.0f : -1.0f;
    for (int i = 0; i < 10; ++i) {
        at = {at.x + 2.0f * across, at.y - 10.0f};
        game.Driver().TouchMoved(1, at);
        game.Driver().Step(2);
    }
    for (int i = 0; i < 4; ++i) {
        at = {at.x + 30.0f * across, at.y - 25.0f};
        game.Driver().TouchMoved(1, at);
        game.Driver().Step(2);
    }
    game.Driver().TouchEnded(1);
    float worst = 0.0f;
    bool upper = true;
    for (int i = 0; i < 8 * 60; ++i) {
        game.Driver().Step(1);
        if (i < 3 * 60)
            continue;
        platform::shell::Point hips;
        const bool shown = Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &hips);
        // How far off the middle, as a share of the half view (1: the edge).
        const float off = shown ? std::max(std::fabs(hips.x - kWidth / 2.0f) / (kWidth / 2.0f),
                                           std::fabs(hips.y - kHeight / 2.0f) / (kHeight / 2.0f))
                                : 2.0f;
        worst = std::max(worst, off);
        platform::shell::Point head;
        const bool headShown = Pixel(tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), &head);
        const auto inView = [](const platform::shell::Point& p) {
            return p.x >= 0.0f && p.x < kWidth && p.y >= 0.0f && p.y < kHeight;
        };
        upper = upper && shown && headShown && inView(hips) && inView(head);
    }
    const QMP::Vector3 landed = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    std::printf("thrown %.2f m; farthest off the middle from 3 s to 8 s: %.2f of the half view\n",
                double(Horizontal(landed, start)), double(worst));
    EXPECT_GT(Horizontal(landed, start), 1.0f);
    // Flung to the courtyard's side, it lies where the camera, at the end of
    // the level's box, has to turn towards it (the level's bank) to show it.
    EXPECT_TRUE(upper);
    EXPECT_LT(worst, 0.9f);
}

// A part of a limb of the Tumbo's behaviour body (-1: the limb's last), its
// world position, or a point fixed on it; false without it.
bool LimbPart(Tumbo& tumbo, int32_t limb, int32_t part, QMP::Vector3* out, const QMP::Vector3& on = {})
{
    return tavtest::BodyPartPoint(tumbo, limb, part, on, out);
}

// The Tumbo standing idle in the middle of the courtyard, facing the view,
// poked once where the screen shows its belly (the spine's part below the
// chest), its left hand, its face or its crown: it plays the poked part's own
// reaction, so within two seconds a hand comes to the front of its belly,
// the poked hand comes up before it, or both hands come up before its face,
// where a poke's push would only have shoved the part along the ray; a poke
// on the crown is such a push, and no hand goes to the face. It is back
// standing afterwards.
enum class Shows { kHandOnBelly, kPokedHandUp, kHandsOnFace, kPush };
struct PokeCase {
    const char* name;
    int32_t limb;
    int32_t part;  // -1: the limb's last (the hand, the head)
    QMP::Vector3 on;  // the point poked, on the part
    int32_t headSpot;  // the head's spot the poke finds (-1: none)
    Shows shows;
};

class APoke : public ReactionGameTest, public ::testing::WithParamInterface<PokeCase> {
};

TEST_P(APoke, PlaysThePokedPartsReaction)
{
    const PokeCase& c = GetParam();
    for (int i = 0; i < 20 * 60 && !(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) &&
                                       tavtest::StandsUpright(*tumbo));
         ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE)) << "the Tumbo never stood idle";
    game.Driver().Step(60);
    QMP::Vector3 poked;
    ASSERT_TRUE(LimbPart(*tumbo, c.limb, c.part, &poked, c.on));
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(poked, &at));
    InteractionCamera::TouchedLimb touched;
    ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &touched));
    ASSERT_EQ(touched.limbIndex, c.limb) << "the poke lands on another limb";
    EXPECT_EQ(touched.headSpot, c.headSpot);
    QMP::Vector3 hands[2];
    ASSERT_TRUE(LimbPart(*tumbo, 0, -1, &hands[0]) && LimbPart(*tumbo, 1, -1, &hands[1]));
    const QMP::Vector3 facing = tumbo->GetFacing();
    game.Driver().TouchBegan(1, at);
    game.Driver().Step(2);
    game.Driver().TouchEnded(1);
    float nearest = 1.0e9f;      // a hand's nearest to the belly's front
    float rise = 0.0f;           // the poked hand's highest rise
    float bothOnFace = 1.0e9f;   // the nearer both hands come to the face together
    float eitherOnFace = 1.0e9f; // the nearest either hand comes to the face
    for (int i = 0; i < 2 * 60; ++i) {
        game.Driver().Step(1);
        QMP::Vector3 belly, hand[2], face;
        ASSERT_TRUE(LimbPart(*tumbo, 5, 1, &belly) && LimbPart(*tumbo, 0, -1, &hand[0]) &&
                    LimbPart(*tumbo, 1, -1, &hand[1]) && LimbPart(*tumbo, 2, -1, &face, tavtest::kHeadFace));
        const QMP::Vector3 front(belly.x + 0.09f * facing.x, belly.y + 0.05f, belly.z + 0.09f * facing.z);
        for (const QMP::Vector3& h : hand) {
            nearest = std::min(nearest, (h - front).magnitude());
            eitherOnFace = std::min(eitherOnFace, (h - face).magnitude());
        }
        bothOnFace = std::min(bothOnFace, std::max((hand[0] - face).magnitude(), (hand[1] - face).magnitude()));
        rise = std::max(rise, hand[0].y - hands[0].y);
    }
    int fallen = 0;
    for (int i = 0; i < 6; ++i) {
        game.Driver().Step(30);
        fallen += tavtest::StandsUpright(*tumbo) ? 0 : 1;
    }
    std::printf("%s: touched limb %d part %d spot %d; a hand's nearest to the belly's front %.3f m, the left hand "
                "rose %.3f m, both hands within %.3f m of the face, either within %.3f m\n",
                c.name, touched.limbIndex, touched.partIndex, touched.headSpot, double(nearest), double(rise),
                double(bothOnFace), double(eitherOnFace));
    switch (c.shows) {
    case Shows::kHandOnBelly:
        EXPECT_EQ(touched.partIndex, 1) << "the poke lands on the chest";
        EXPECT_LT(nearest, 0.12f) << "no hand went to the belly";
        break;
    case Shows::kPokedHandUp: EXPECT_GT(rise, 0.12f) << "the poked hand did not come up"; break;
    case Shows::kHandsOnFace: EXPECT_LT(bothOnFace, 0.15f) << "the hands did not come to the face"; break;
    case Shows::kPush: EXPECT_GT(eitherOnFace, 0.25f) << "a hand went to the face"; break;
    }
    EXPECT_EQ(fallen, 0) << "the poke felled the Tumbo";
}

INSTANTIATE_TEST_SUITE_P(ReactionGameTest, APoke,
                         ::testing::Values(PokeCase{"onTheBelly", 5, 1, {}, -1, Shows::kHandOnBelly},
                                           PokeCase{"onTheLeftHand", 0, -1, {}, -1, Shows::kPokedHandUp},
                                           PokeCase{"onTheFace", 2, -1, tavtest::kHeadFace, 8, Shows::kHandsOnFace},
                                           PokeCase{"onTheCrown", 2, -1, tavtest::kHeadCrown, -1, Shows::kPush}),
                         [](const ::testing::TestParamInfo<PokeCase>& info) { return std::string(info.param.name); });

} // namespace reactiongame

namespace reactiongame {

// On the program's own screen (568 x 320 points at two pixels a point, as
// the window opens it), the Tumbo sent by a tap on open ground a little right
// of the middle and nearer the camera, then held by the chest, lifted and
// flicked out to the right: it flies against the courtyard's right wall near
// the front, where the view of a camera standing in the middle does not
// reach, lands and gets up. From three seconds after the throw to twenty the
// camera shows its head and hips, its hips off the view's edge (as after a
// throw across the middle). Thrown so, it used to stand at the wall at the
// view's edge for the twenty seconds, the camera turned as far as the level
// let it, its hips at 553 to 566 of the 568 points.
TEST(ProgramScreenThrowGameTest, ThrownAgainstTheSideWallNearTheFrontTheCameraFindsItWhereItStandsUp)
{
    constexpr int kW = 568, kH = 320;
    tavtest::HeadlessGame game{{.pixelWidth = kW, .pixelHeight = kH, .scale = 2.0f, .chanceSecond = tavtest::kWalkOnStart}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_TRUE(tavtest::StepUntilStandingStill(game.Driver(), *tumbo, 40 * 60));
    const auto pixel = [](const QMP::Vector3& p, platform::shell::Point* at) {
        return tavtest::ScreenPixel(p, kW, kH, at);
    };

    // Sent nearer the camera and right of the middle by a tap on the ground.
    game.Driver().TouchBegan(9, {300.0f, 310.0f});
    game.Driver().Step(4);
    game.Driver().TouchEnded(9);
    game.Driver().Step(30);
    ASSERT_TRUE(tavtest::StepUntilStandingStill(game.Driver(), *tumbo, 40 * 60));
    const QMP::Vector3 stood = tumbo->GetRootPosition();

    // Held by the chest, lifted slowly and flicked out to the right.
    platform::shell::Point at;
    ASSERT_TRUE(pixel(tavtest::LimbEnd(*tumbo, 5), &at));
    game.Driver().TouchBegan(1, at);
    game.Driver().Step(48);
    for (int i = 0; i < 10; ++i) {
        at = {at.x, at.y - 4.0f};
        game.Driver().TouchMoved(1, at);
        game.Driver().Step(3);
    }
    for (int i = 0; i < 4; ++i) {
        at = {at.x + 31.0f, at.y - 19.0f};
        game.Driver().TouchMoved(1, at);
        game.Driver().Step(1);
    }
    game.Driver().TouchEnded(1);

    float worst = 0.0f;
    bool shown = true;
    std::string seen;
    QMP::Vector3 landed;
    for (int i = 0; i < 20 * 60; ++i) {
        game.Driver().Step(1);
        if (i < 3 * 60)
            continue;
        if (i == 3 * 60)
            landed = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        platform::shell::Point hips, head;
        const bool hipsShown = pixel(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), &hips);
        const bool headShown = pixel(tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), &head);
        const auto inView = [](const platform::shell::Point& p) {
            return p.x >= 0.0f && p.x < kW && p.y >= 0.0f && p.y < kH;
        };
        const float off = hipsShown ? std::max(std::fabs(hips.x - kW / 2.0f) / (kW / 2.0f),
                                               std::fabs(hips.y - kH / 2.0f) / (kH / 2.0f))
                                    : 2.0f;
        worst = std::max(worst, off);
        shown = shown && hipsShown && headShown && inView(hips) && inView(head);
        if (i % 120 == 0)
            seen += " " + std::to_string(static_cast<int>(hips.x));
    }
    std::printf("stood at (%.2f, %.2f), down at (%.2f, %.2f) 3 s after the throw; the hips' x every two seconds "
                "from 3 s:%s; farthest off the middle %.2f of the half view\n",
                double(stood.x), double(stood.z), double(landed.x), double(landed.z), seen.c_str(), double(worst));
    // Down at the right wall, in front of the middle (later it may walk back
    // into the courtyard by itself).
    EXPECT_GT(landed.x, 6.5f);
    EXPECT_GT(landed.z, 1.0f);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
    EXPECT_TRUE(shown) << "the camera lost the Tumbo";
    EXPECT_LT(worst, 0.9f);
}

} // namespace reactiongame
