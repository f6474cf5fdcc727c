// The player's link: what it forwards to the Tumbo's systems the game
// installs, what it refuses, and what it answers without them.

#include "Character/PlayerLink.h"

#include "Character.h"
#include "PlayerSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A character without a network: only what the link asks of its root.
class Figure final : public Character {
public:
    Figure() : Character(nullptr, 0, 0) {}
    void SetInitialNetworkState() override {}
};

// What the installed link saw.
struct Seen {
    // Holds the impulse calls alone, in order of arrival. Emotion, interest and request calls add
    // no entry, so an empty list says nothing about those.
    std::vector<std::string> calls;
    QMP::Vector3 direction;
    float magnitude = 0.0f;
    std::vector<uint32_t> unregistered;
    // Stands in for the director's answer. A test sets it before registering, and 0 plays a
    // director with no room left.
    uint32_t nextHandle = 0;
    // Running sum that GetEmotionLevel reads back, so a NaN that got through would stay in it and
    // show in the next comparison.
    float anger = 0.0f;
};
Seen g_seen;

// Records what it is asked in g_seen; takes only "DeflectLeft"; no
// landing record, interactions, radar or trackers of its own.
class RecordingLink final : public PlayerLink::CharacterLink {
public:
    void ApplyImpulseToAllParts(Character&, const QMP::Vector3& direction, float magnitude) override
    {
        g_seen.calls.emplace_back("parts");
        g_seen.direction = direction;
        g_seen.magnitude = magnitude;
    }
    void ApplyImpulseOverTime(Character&, const QMP::Vector3& direction, float strength, float, int32_t) override
    {
        g_seen.calls.emplace_back("overTime");
        g_seen.direction = direction;
        g_seen.magnitude = strength;
    }
    void ApplyEmotionStimulus(Character&, int32_t, float amount) override { g_seen.anger += amount; }
    float GetEmotionLevel(const Character&, int32_t) const override { return g_seen.anger; }
    void RaiseLandingFlag(Character&) override {}
    void AddLandingPoint(Character&, const QMP::Vector3&, float) override {}
    bool IsTouchedByPlayer(const Character&) const override { return false; }
    uint32_t RegisterProjectileInterest(Character&, ProjectileComponent*, float) override { return g_seen.nextHandle; }
    void UnregisterInterest(Character&, uint32_t handle) override { g_seen.unregistered.push_back(handle); }
    void SetRadarTracked(DynamicObject*, bool) override {}
    void SetRadarIgnored(DynamicObject*, bool) override {}
    // Compares the text, not the pointer. Building a std::string from null is undefined, so the
    // link has to stop a null request before it gets here.
    bool SendRequest(Character&, const char* request) override { return std::string(request) == "DeflectLeft"; }
    QMP::Vector3 GetHipAveragedVelocity(const Character&) const override { return QMP::Vector3(); }
    QMP::Quat GetTrackerOrientation(const Character& player, ProjectileTarget::Tracker) const override
    {
        return player.GetRootOrientation();
    }
};

class PlayerLinkTest : public ::testing::Test {
protected:
    void SetUp() override { g_seen = Seen(); }
    // The installed link is a local of a test's body while the pointer to it is static. Clearing
    // it here keeps it from reaching the next test, which may count on having none.
    void TearDown() override { PlayerLink::SetCharacterLink(nullptr); }
    Figure figure;
    // Declared after figure, whose address it takes, so it is also destroyed first.
    PlayerLink link{&figure, PlayerSource::None()};
};

TEST_F(PlayerLinkTest, WithoutTheTumboRequestsDoNothingAndAnswersAreEmpty)
{
    // These are sound values of the kind that go through once a link is installed, so what stops
    // them here is the missing link and not the input checks.
    link.ApplyImpulseToAllParts(QMP::Vector3(1.0f, 0.0f, 0.0f));
    link.ApplyImpulseOverTime(QMP::Vector3(0.0f, 0.0f, 2.0f), 0.3f, 10.0f, -1);
    link.ApplyEmotionStimulus(0, 0.35f);
    link.RaiseLandingFlag();
    EXPECT_TRUE(g_seen.calls.empty());
    EXPECT_EQ(link.RegisterProjectileInterest(nullptr, 1000.0f), nullptr);
    EXPECT_EQ(link.GetEmotionLevel(0), 0.0f);
    EXPECT_FALSE(link.IsTouchedByPlayer());
    // The same text that RecordingLink takes, so the refusal comes from having no link.
    EXPECT_FALSE(link.BroadcastRequest("DeflectLeft"));
    // No network: no flags, no events, nothing entered.
    EXPECT_EQ(link.GetNetworkFlags(ProjectileTarget::kFlagSetUnion), 0u);
    EXPECT_FALSE(link.HasSampledEvent(44));
    EXPECT_FALSE(link.IsEnteringFollowAnimation());
    EXPECT_FALSE(link.HasNodeFlag(CharacterEntityHost::kFlagLand));
    EXPECT_FALSE(link.HasOnHighPlaceRoutine());
}

TEST_F(PlayerLinkTest, AnImpulseOnEveryPartGoesAsItsUnitDirectionAndLength)
{
    RecordingLink installed;
    PlayerLink::SetCharacterLink(&installed);
    // A 3-4-5 triangle: the length is sqrt(9 + 16) = 5, and the direction is (0, 3/5, 4/5).
    link.ApplyImpulseToAllParts(QMP::Vector3(0.0f, 3.0f, 4.0f));
    ASSERT_EQ(g_seen.calls, std::vector<std::string>{"parts"});
    EXPECT_FLOAT_EQ(g_seen.magnitude, 5.0f);
    EXPECT_FLOAT_EQ(g_seen.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(g_seen.direction.y, 0.6f);
    EXPECT_FLOAT_EQ(g_seen.direction.z, 0.8f);
}

TEST_F(PlayerLinkTest, AZeroOrBrokenImpulseOrStimulusIsRefused)
{
    RecordingLink installed;
    PlayerLink::SetCharacterLink(&installed);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last vector has finite components but an infinite length: 3e38 squared overflows a
    // float, and even the true length of about 4.2e38 is above the largest one. A check of the
    // components alone would let it pass.
    const QMP::Vector3 refused[] = {QMP::Vector3(), QMP::Vector3(nan, 0.0f, 1.0f), QMP::Vector3(0.0f, inf, 0.0f),
                                    QMP::Vector3(3e38f, 3e38f, 0.0f)};
    for (const QMP::Vector3& impulse : refused)
        link.ApplyImpulseToAllParts(impulse);
    // One argument is broken in each of these calls while the others are sound, so direction,
    // strength and rate each need their own check.
    link.ApplyImpulseOverTime(QMP::Vector3(nan, 0.0f, 0.0f), 0.3f, 10.0f, -1);
    link.ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), inf, 10.0f, -1);
    link.ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.3f, nan, -1);
    link.ApplyEmotionStimulus(0, nan);
    EXPECT_TRUE(g_seen.calls.empty());
    // A NaN added to the sum would make it NaN, which compares unequal to 0.
    EXPECT_EQ(link.GetEmotionLevel(0), 0.0f);
    // A sound one still goes through.
    link.ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.3f, 10.0f, -1);
    link.ApplyEmotionStimulus(0, 0.35f);
    // Exactly one entry: the refused calls before it left none behind.
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"overTime"});
    EXPECT_FLOAT_EQ(link.GetEmotionLevel(0), 0.35f);
}

TEST_F(PlayerLinkTest, AnInterestHandleGoesBackToTheDirectorThatGaveIt)
{
    RecordingLink installed;
    PlayerLink::SetCharacterLink(&installed);
    g_seen.nextHandle = 0x00030007u;
    // The caller gets the director's 32-bit handle as an opaque pointer, with null meaning no
    // interest.
    void* live = link.RegisterProjectileInterest(nullptr, 1000.0f);
    ASSERT_NE(live, nullptr);
    // A full director gives no interest: nothing to give back.
    g_seen.nextHandle = 0;
    EXPECT_EQ(link.RegisterProjectileInterest(nullptr, 1000.0f), nullptr);
    // Given back after a failed registration, which must not have disturbed the live handle. The
    // null that follows must not reach the director as a handle.
    link.UnregisterInterest(live);
    link.UnregisterInterest(nullptr);
    EXPECT_EQ(g_seen.unregistered, std::vector<uint32_t>{0x00030007u});
}

TEST_F(PlayerLinkTest, ARequestIsTakenWhenTheTumbosNetworkTakesIt)
{
    RecordingLink installed;
    PlayerLink::SetCharacterLink(&installed);
    EXPECT_TRUE(link.BroadcastRequest("DeflectLeft"));
    EXPECT_FALSE(link.BroadcastRequest("DeflectRight"));
    EXPECT_FALSE(link.BroadcastRequest(nullptr));
}

TEST_F(PlayerLinkTest, ALinkWithoutACharacterForwardsNothing)
{
    RecordingLink installed;
    PlayerLink::SetCharacterLink(&installed);
    // The installed link takes a Character by reference, so a null character has to be caught
    // before forwarding.
    PlayerLink none(nullptr, PlayerSource::None());
    none.ApplyImpulseToAllParts(QMP::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(g_seen.calls.empty());
    // Without a character the velocity is answered as zero.
    EXPECT_EQ(none.GetBodyVelocity().x, 0.0f);
}

} // namespace
