// The Tumbo's own motion in the running game, headless: a returning player's
// Tumbo taps the screen with the tap's own clip (not the reach it used to
// borrow), and its left hand goes out toward the glass and back.

#include "AIDirector.h"
#include "AnimNetworkCache.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboBody.h"
#include "TumboStanding.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kScreenTapNode = "AnimationStates|Idle|TapScreen|_16002_ScreenTap_WithStepBack";
// The tap's clip: a step up, two taps, a step back.
constexpr float kScreenTapSeconds = 1.9f;

// How far a point is in front of the Tumbo's root along the way it faces, and
// above it.
struct HandOffset {
    float ahead;
    float up;
};

HandOffset HandFromRoot(Tumbo& tumbo, const QMP::Vector3& point)
{
    const QMP::Vector3 root = tumbo.GetRootPosition();
    const QMP::Vector3 facing = tumbo.GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float dx = point.x - root.x;
    const float dz = point.z - root.z;
    return {dx * facing.x + dz * facing.z, point.y - root.y};
}

// The Tumbo asked to tap the screen walks up to the camera and plays the
// tap's clip there: the network's tap node is active with the tap's own
// length, and the body does what the clip shows: the left hand, by the side
// while the Tumbo stands in its idle, goes out in front of it and up toward
// the glass, and comes back by its side when the tap is over, the Tumbo on
// its feet throughout.
TEST(MotionGameTest, TheTapOnTheScreenPlaysItsOwnClipAndTheHandGoesOutToTheGlass)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 5000));
    game.Driver().Step(60);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    const uint16_t tap = def->getNodeIDFromNodeName(kScreenTapNode);
    ASSERT_NE(tap, KR::kInvalidNodeID);
    EXPECT_NEAR(instance->GetDefinition()->GetCache()->GetNodeClipDuration(tap), kScreenTapSeconds, 0.02f);

    const HandOffset resting = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0));
    EXPECT_LT(resting.ahead, 0.12f);
    ASSERT_NE(director->RequestTapScreen(), nullptr);
    int32_t frames = 0;
    while (frames < 3600 && !instance->IsNodeActive(tap)) {
        game.Driver().Step(1);
        ++frames;
    }
    ASSERT_TRUE(instance->IsNodeActive(tap)) << "no tap within " << frames << " frames";

    // While the tap plays: the hand out in front and up, farther than the
    // idle ever holds it.
    HandOffset farthest{-1.0f, -1.0f};
    float through = 0.0f;
    int32_t played = 0;
    while (played < 600 && instance->IsNodeActive(tap)) {
        through = std::max(through, instance->GetNodeFractionalTime(tap));
        const HandOffset hand = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0));
        if (hand.ahead > farthest.ahead)
            farthest = hand;
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo))
            << "frame " << played << ": hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*tumbo);
        game.Driver().Step(1);
        ++played;
    }
    // It plays through to its end, then ends.
    EXPECT_GT(through, 0.9f);
    EXPECT_FALSE(instance->IsNodeActive(tap));
    EXPECT_GT(farthest.ahead, resting.ahead + 0.22f) << "hand at most " << farthest.ahead << " m ahead";
    EXPECT_GT(farthest.up, resting.up + 0.15f) << "hand at " << farthest.up << " m, idle " << resting.up << " m";

    // Back in its idle the hand is by its side again.
    game.Driver().Step(60);
    EXPECT_LT(HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0)).ahead, resting.ahead + 0.08f);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
    game.App().Terminate();
}

} // namespace
