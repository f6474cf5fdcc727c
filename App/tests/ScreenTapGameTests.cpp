// A returning player's Tumbo, left in its idle, comes up to the glass and taps
// on the inside of the screen. The camera holds still while it does, so what
// the player sees is where the Tumbo stops: its whole head stays on the
// screen all the way up and through the tap, the tapping hand shows where it
// touches the glass, and the head shows larger than where the Tumbo stood.
// On the widest screen and on the narrowest ones the game lays out.

#include "AIDirector.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "GameTumboWiring.h"
#include "HeadlessGame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ScreenTapCase {
    int width;
    int height;
    // A seeded run in which the idle comes round to the tap on the screen.
    int seed;
};

// The screen point where the main camera shows a world point, and whether
// that lies within the screen.
bool OnScreen(const QMP::Vector3& p, const ScreenTapCase& screen, platform::shell::Point* at)
{
    return tavtest::ScreenPixel(p, screen.width, screen.height, at) && at->x >= 0.0f &&
           at->x <= static_cast<float>(screen.width) && at->y >= 0.0f && at->y <= static_cast<float>(screen.height);
}

// The top of the head and the head's root joint (where it sits on the neck).
struct Head {
    QMP::Vector3 top;
    QMP::Vector3 base;
};

Head HeadOf(const Tumbo& tumbo)
{
    Head head{tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition(), {}};
    QMP::Quat turn;
    if (!tumbo.GetNetworkInstance() || !tumbo.GetNetworkInstance()->GetJointWorldPose("head", &head.base, &turn))
        head.base = head.top;
    return head;
}

// How tall the head shows on the screen, in points (0 when it cannot be
// shown).
float HeadOnScreen(const Tumbo& tumbo, const ScreenTapCase& screen)
{
    const Head head = HeadOf(tumbo);
    platform::shell::Point top, base;
    if (!tavtest::ScreenPixel(head.top, screen.width, screen.height, &top) ||
        !tavtest::ScreenPixel(head.base, screen.width, screen.height, &base))
        return 0.0f;
    return std::hypot(top.x - base.x, top.y - base.y);
}

} // namespace

TEST(ScreenTapGameTest, TheTumboTapsTheGlassWithItsHeadAndTappingHandOnTheScreen)
{
    // The widest screen; the narrowest laid out (3:2), where the view's foot
    // comes highest on a near Tumbo; and 4:3, small and large.
    const ScreenTapCase cases[] = {{1136, 640, 6}, {960, 640, 5}, {1024, 768, 6}, {2048, 1536, 6}};
    for (const ScreenTapCase& screen : cases) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height << ", seed " << screen.seed);
        tavtest::HeadlessGame game(
            {.pixelWidth = screen.width, .pixelHeight = screen.height, .scale = tavtest::kUnreadScreenScale,
             .seed = screen.seed});
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        AIDirector* director = AIDirector::Of(tumbo);
        ASSERT_NE(director, nullptr);
        // Left alone, the idle comes round to the tap within a minute or so.
        for (int i = 0; i < 7200 && director->GetCurrentRoutineKind() != RoutineKind::kTapScreen; ++i)
            game.Driver().Step(1);
        ASSERT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kTapScreen);
        const float headWhereItStood = HeadOnScreen(*tumbo, screen);
        const float fromZ = tumbo->GetRootPosition().z;
        ASSERT_GT(headWhereItStood, 0.0f);

        // The first refresh the head was wholly off the screen (on the walk),
        // and the first it was not wholly on it in the walk's last metre or
        // the tap.
        int frame = 0, headGone = -1, headCut = -1;
        platform::shell::Point headGoneAt, headCutAt;
        bool tapped = false;
        // The tapping hand at its highest (where it touches the glass), and
        // the lowest it hung during the tap.
        float handTop = -1.0e9f, handLowest = 1.0e9f, headAtTap = 0.0f;
        bool handOnScreen = false;
        platform::shell::Point handAt;
        for (; frame < 1800 && director->GetCurrentRoutineKind() == RoutineKind::kTapScreen; ++frame) {
            game.Driver().Step(1);
            const Head head = HeadOf(*tumbo);
            platform::shell::Point top, base;
            const bool topShows = OnScreen(head.top, screen, &top), baseShows = OnScreen(head.base, screen, &base);
            if (headGone < 0 && !topShows && !baseShows) {
                headGone = frame;
                headGoneAt = top;
            }
            const bool tapping = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TAPPING_SCREEN);
            const QMP::Vector3 at = tumbo->GetRootPosition();
            const QMP::Vector3 spot = director->GetNavigator()->GetDestination();
            const bool walksItsLastMetre = std::hypot(at.x - spot.x, at.z - spot.z) < 1.0f;
            if (headCut < 0 && (tapping || walksItsLastMetre) && !(topShows && baseShows)) {
                headCut = frame;
                headCutAt = topShows ? base : top;
            }
            if (!tapping)
                continue;
            tapped = true;
            for (const Tumbo::TrackerIndex tracker :
                 {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment}) {
                const QMP::Vector3 hand = tumbo->GetJointTracker(tracker).GetPosition();
                handLowest = std::min(handLowest, hand.y);
                if (hand.y > handTop) {
                    handTop = hand.y;
                    handOnScreen = OnScreen(hand, screen, &handAt);
                    headAtTap = HeadOnScreen(*tumbo, screen);
                }
            }
        }
        EXPECT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kIdle) << "after " << frame << " refreshes";
        EXPECT_EQ(headGone, -1) << "the head left the screen " << headGone << " refreshes into the routine, at ("
                                << headGoneAt.x << ", " << headGoneAt.y << ")";
        EXPECT_EQ(headCut, -1) << "the head was cut by the screen's edge " << headCut
                               << " refreshes into the routine, at (" << headCutAt.x << ", " << headCutAt.y << ")";
        ASSERT_TRUE(tapped);
        // The hand came up to the glass from where it hung, and shows there.
        EXPECT_GT(handTop - handLowest, 0.3f);
        EXPECT_TRUE(handOnScreen) << "the tapping hand at (" << handAt.x << ", " << handAt.y << ")";
        // It came up close: nearer the glass, and larger on it.
        EXPECT_GT(tumbo->GetRootPosition().z - fromZ, 1.0f);
        EXPECT_GT(headAtTap, 1.3f * headWhereItStood)
            << "the head " << headAtTap << " points tall at the tap, " << headWhereItStood << " where it stood";
        game.App().Terminate();
    }
}
