// What a returning player sees the courtyard answer to a finger, in the whole
// program, headless: after a throw the camera follows the Tumbo.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

} // namespace reactiongame
