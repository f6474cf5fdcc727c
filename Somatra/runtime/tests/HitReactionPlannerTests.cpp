// The Hit operator's reaction planner and its hit message.

#include "SR/HitMessage.h"
#include "SR/HitReactionPlanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A biped seen from the planner: arms 0 (x < 0) and 1 (x > 0, the positive
// side), head 2, legs 3 (x < 0) and 4, spine 5; three parts per limb, base
// index 0. The torso triangle (head, legs) lies in z = 0 with normal +z.
class FakeBiped final : public SR::HitBodyView
{
public:
    uint32_t getNumLimbs() const override { return 6; }
    uint32_t getNumArms() const override { return 2; }
    uint32_t getNumHeads() const override { return 1; }
    // Read with the limb list above, type 0 is an arm, 1 a leg, 2 the spine and 3 the head. Any
    // limb past the sixth has no type.
    int32_t getLimbType(uint32_t limb) const override
    {
        static const int32_t types[6] = {0, 0, 3, 1, 1, 2};
        return limb < 6 ? types[limb] : SR::kHitLimbTypeNone;
    }
    uint32_t getLimbBaseIndex(uint32_t) const override { return 0; }
    uint32_t getLimbTotalNumParts(uint32_t) const override { return 3; }
    // The head and the spine are on neither side, so both side queries return false for them.
    bool isLimbOnPositiveSide(uint32_t limb) const override { return limb == 1 || limb == 4; }
    bool isLimbOnNegativeSide(uint32_t limb) const override { return limb == 0 || limb == 3; }
    // Head (0, 1.6) and legs (-0.1, 0.9) and (0.1, 0.9) span the torso triangle. With every z at
    // 0, the sign of a hit point's z alone decides front or back.
    QMP::Vector3 getLimbBasePosition(uint32_t limb) const override
    {
        static const QMP::Vector3 p[6] = {{-0.2f, 1.4f, 0}, {0.2f, 1.4f, 0}, {0, 1.6f, 0},
                                          {-0.1f, 0.9f, 0}, {0.1f, 0.9f, 0}, {0, 1.0f, 0}};
        return limb < 6 ? p[limb] : QMP::Vector3();
    }
    float getTimeScale() const override { return 0.5f; }
};

class HitPlannerTest : public testing::Test
{
protected:
    // The ID counter is shared by all planners, so without the reset the expected IDs would depend
    // on which tests ran before. The headshot test calls this again midway, so it must also work
    // on a used planner.
    void SetUp() override
    {
        SR::resetHitIDs();
        planner.m_body = &body;
        planner.m_gravity = QMP::Vector3(0, -9.8f, 0);
        planner.reset();
        planner.setLegLimbs(3, 4);
        planner.m_fallenThreshold = 0.5f;
        planner.m_deadThreshold = 0.5f;
        planner.m_steadyThreshold = 0.5f;
        planner.m_steadyTime = 1.0f;
    }
    // The direction is -z, which is why impulses in the tests come out negative in z. Ten seconds
    // is far longer than the few 1/60 s updates a test runs, so hits do not expire by accident.
    static SR::HitRecord hit(int32_t limb, int32_t part, int32_t priority = 0, float duration = 10.0f)
    {
        SR::HitRecord h;
        h.m_limbIndex = limb;
        h.m_partIndex = part;
        h.m_priority = priority;
        h.m_duration = duration;
        h.m_hitDirectionWorld = QMP::Vector3(0, 0, -1);
        return h;
    }
    // Without arguments this advances time with no new hit and with default parameters. Tests give
    // their parameters only along with the hit, and so rely on the planner keeping them for later
    // updates.
    void step(bool newHit = false, const SR::HitRecord& h = SR::HitRecord(), const SR::HitParameters& p = {})
    {
        planner.update(kDt, newHit, h, p);
    }

    static constexpr float kDt = 1.0f / 60.0f;
    FakeBiped body;
    SR::HitReactionPlanner planner;
};

// Inputs in the order of hitEnvelope's arguments, then the expected value.
struct EnvelopeCase
{
    float t, start, peak, rampIn, hold, rampOut, expected;
};

// The start is included and the end is not. With start 1, no ramp in, hold 1 and ramp out 1, the
// hold ends at 2 and the envelope at 3, so t = 2.5 gives half the peak. A ramp in of 1 moves the
// hold to 2..3, and the same t gives the full peak.
TEST(HitEnvelopeTest, Edges)
{
    const EnvelopeCase cases[] = {
        {1.0f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 2.0f}, // rampIn 0 at the start: the peak
        {0.99f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0.0f}, // before the start
        {3.0f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0.0f},  // exactly at the end
        {2.5f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f},  // half-way down the ramp out
        {1.5f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f},  // half-way up the ramp in
        {2.5f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 2.0f},  // holding
    };
    for (const EnvelopeCase& c : cases)
        EXPECT_FLOAT_EQ(SR::hitEnvelope(c.t, c.start, c.peak, c.rampIn, c.hold, c.rampOut), c.expected)
            << "t " << c.t << " rampIn " << c.rampIn;
}

TEST_F(HitPlannerTest, ElevenEqualHitsKeepTheTenNewestNewestFirst)
{
    for (int i = 0; i < 11; ++i)
        EXPECT_GE(planner.insertHit(hit(0, 1)), 0);
    ASSERT_EQ(planner.m_numHits, 10);
    // The IDs run from 1 to 11 and ID 1 has been pushed out, so slot 0 holds 11 and slot 9 holds
    // 2.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(planner.m_hits[i].m_hitID, 11 - i);
}

// Ten hits of priority 5 fill the list, so one of priority 1 finds no place. insertHit reports
// this with -1, and the IDs 10 down to 1 stay where they were.
TEST_F(HitPlannerTest, LowerPriorityThanAFullListIsDroppedAndChangesNothing)
{
    for (int i = 0; i < 10; ++i)
        planner.insertHit(hit(0, 1, 5));
    EXPECT_EQ(planner.insertHit(hit(0, 1, 1)), -1);
    EXPECT_EQ(planner.m_numHits, 10);
    EXPECT_EQ(planner.m_hits[0].m_hitID, 10);
    EXPECT_EQ(planner.m_hits[9].m_hitID, 1);
    EXPECT_EQ(planner.findHit(11), -1);
}

TEST_F(HitPlannerTest, HitIDsAreSharedByAllPlannersUntilReset)
{
    SR::HitReactionPlanner other;
    // insertHit returns the slot that the hit was put in, which can index m_hits directly as long
    // as the hit was not refused.
    EXPECT_EQ(planner.m_hits[planner.insertHit(hit(0, 1))].m_hitID, 1);
    EXPECT_EQ(other.m_hits[other.insertHit(hit(0, 1))].m_hitID, 2);
    SR::resetHitIDs();
    // The first hit with ID 1 is still queued here, so IDs are unique only between two resets.
    EXPECT_EQ(planner.m_hits[planner.insertHit(hit(0, 1))].m_hitID, 1);
}

// -1 and 6 lie just outside the valid limbs 0 to 5. Such a hit must neither enter the list nor
// leave an impulse waiting.
TEST_F(HitPlannerTest, HitOnNoLimbIsDropped)
{
    step(true, hit(-1, 0));
    step(true, hit(6, 0));
    EXPECT_EQ(planner.m_numHits, 0);
    EXPECT_FALSE(planner.m_impulsePending);
}

// The reach starts one update after the hit arrives, and both slots then follow the same hit.
TEST_F(HitPlannerTest, ReachSkuTwoStartsBothSlotsWithTheSameHit)
{
    SR::HitParameters p;
    p.m_reachSwitch = true;
    p.m_reachSku = 2;
    p.m_reachDuration = 2.0f;
    p.m_deathTriggerDelay = 5.0f;
    step(true, hit(0, 1), p);
    EXPECT_FALSE(planner.m_reachActive[0]); // not older than the reach delay yet
    step();
    ASSERT_TRUE(planner.m_reachActive[0]);
    ASSERT_TRUE(planner.m_reachActive[1]);
    EXPECT_EQ(planner.m_reachHitID[0], planner.m_reachHitID[1]);
    EXPECT_EQ(planner.m_reachHit[1].m_hitID, planner.m_hits[0].m_hitID);
    EXPECT_FLOAT_EQ(planner.m_reachWeight[0], 1.0f);
    step();
    // m_reachActive is a pulse one update long. To see whether a slot is still in use, look at
    // m_reachHitID, which stays above 0 while the reach goes on.
    EXPECT_FALSE(planner.m_reachActive[0]); // set only in the update that starts it
    EXPECT_GT(planner.m_reachHitID[0], 0);
}

TEST_F(HitPlannerTest, ReachSlotIsFreedWhenANewHitTakesTheHead)
{
    SR::HitParameters p;
    p.m_reachSwitch = true;
    p.m_reachDuration = 2.0f;
    p.m_deathTriggerDelay = 5.0f;
    step(true, hit(0, 1), p);
    step();
    ASSERT_TRUE(planner.m_reachActive[0]);
    const int32_t first = planner.m_reachHitID[0];
    // Priority 3 goes ahead of the queued priority 0, so the reaching hit is no longer at the
    // head. The slot falls back to -1 in this same update although the old hit stays in the list.
    step(true, hit(1, 1, 3), p);
    EXPECT_NE(planner.m_reachHitID[0], first);
    EXPECT_GE(planner.findHit(first), 0); // still queued
    EXPECT_EQ(planner.m_reachHitID[0], -1);
}

TEST_F(HitPlannerTest, FallenStateFromInputThree)
{
    // Above the 0.5 threshold, and the planner is not dying. While it is dying, a high value here
    // leads to the dead state instead.
    planner.m_input3 = 0.7f;
    step();
    EXPECT_EQ(planner.m_stateCode, SR::HitReactionPlanner::kStateFallen);
}

TEST_F(HitPlannerTest, FalldownFiresWhenStepsReachTheDeadlineLessOne)
{
    planner.m_falldownImpulse = 40.0f;
    planner.m_falldownBalanceError = 2.0f;
    planner.m_input4 = 0.0f;
    planner.m_input5 = 10;
    SR::HitParameters p;
    p.m_forcedFalldownSwitch = true;
    p.m_targetNumberOfStepsBeforeFalldown = 5;
    // Far beyond the few updates run here, so the step count and not the time brings on the fall.
    p.m_targetTimeBeforeFalldown = 100.0f;
    // The deadline is absolute: 10 steps already counted plus the 5 allowed gives 15. The fall
    // fires at 14, and 13 is still too early.
    step(true, hit(3, 1), p);
    ASSERT_TRUE(planner.m_falldownArmed);
    EXPECT_EQ(planner.m_deadlineSteps, 15);
    // Cleared so that the flag seen after firing can only have come from the falldown impulse.
    planner.m_impulsePending = false; // the operator applied the hit's own impulse
    planner.m_input5 = 13;
    step();
    EXPECT_FALSE(planner.m_falldownImpulseApplied);
    planner.m_input5 = 14;
    step();
    EXPECT_TRUE(planner.m_falldownImpulseApplied);
    EXPECT_TRUE(planner.m_impulsePending);
    EXPECT_FLOAT_EQ(planner.m_bodyMagnitude, 40.0f);
    // The magnitude 40 along the hit's direction (0, 0, -1); the balance error of 2 follows the
    // same direction.
    EXPECT_FLOAT_EQ(planner.m_bodyImpulse.z, -40.0f);
    EXPECT_FLOAT_EQ(planner.m_balanceError.z, -2.0f);
    EXPECT_FLOAT_EQ(planner.m_legStrength[0], 1.0f); // timer 0 on the firing update
}

// The true sum 4294966000 does not fit in 32 bits. Wrapped, it would be -1296, a deadline already
// passed, so the sum has to stop at INT32_MAX.
TEST_F(HitPlannerTest, StepDeadlineDoesNotOverflow)
{
    planner.m_input5 = 2147483000;
    SR::HitParameters p;
    p.m_forcedFalldownSwitch = true;
    p.m_targetNumberOfStepsBeforeFalldown = 2147483000;
    step(true, hit(3, 1), p);
    EXPECT_EQ(planner.m_deadlineSteps, INT32_MAX);
}

struct RegionCase
{
    int32_t limb, part;
    float z; // hit point's z in the world (the part's actor is none: local = world)
    int32_t region;
};

// The spine point (0, 1.2) lies inside the torso triangle, so only z picks the side. Each code
// behind is the front code less 3: part 1 is 4 in front and 1 behind.
TEST_F(HitPlannerTest, RegionsByLimbTypePartAndTorsoSide)
{
    const RegionCase cases[] = {
        {0, 0, 0, 10}, {0, 1, 0, 11}, {0, 2, 0, 12}, // arm: base, middle, last
        {3, 1, 0, 8},  {3, 2, 0, 9},                 // leg
        {2, 2, 0, 6},  {2, 1, 0, 7},                 // head
        {5, 0, 0.2f, 5}, {5, 1, 0.2f, 4}, {5, 2, 0.2f, 3},   // spine, in front of the torso
        {5, 0, -0.2f, 2}, {5, 1, -0.2f, 1}, {5, 2, -0.2f, 0}, // spine, behind
    };
    for (const RegionCase& c : cases)
    {
        SR::HitRecord h = hit(c.limb, c.part);
        // hit() leaves the limb type unset, and classifyRegion is called directly here, so the
        // test has to fill it in.
        h.m_limbType = body.getLimbType(uint32_t(c.limb));
        h.m_hitPointLocal = QMP::Vector3(0.0f, 1.2f, c.z);
        EXPECT_EQ(planner.classifyRegion(h), c.region) << "limb " << c.limb << " part " << c.part << " z " << c.z;
    }
}

TEST_F(HitPlannerTest, SpineHitBesideThePositiveEdgeUsesThePositiveShoulder)
{
    // Beyond the edge from the right leg to the head (code 4): the side is
    // which way the point lies from the plane through head, right leg and
    // the right (positive-side) shoulder at (0.2, 1.4, 0), which is z = 0 too.
    SR::HitRecord h = hit(5, 1);
    // At y = 1.2 the triangle's edge is at about x = 0.06, so x = 0.5 is well outside it and the
    // shoulder plane decides the side.
    h.m_limbType = 2;
    h.m_hitPointLocal = QMP::Vector3(0.5f, 1.2f, 0.3f);
    const int32_t front = planner.classifyRegion(h);
    h.m_hitPointLocal.z = -0.3f;
    const int32_t back = planner.classifyRegion(h);
    EXPECT_NE(front, back);
    // Accepts either assignment: the two points must fall on opposite sides, but the test does not
    // fix which one counts as the front.
    EXPECT_TRUE((front == 4 && back == 1) || (front == 1 && back == 4));
}

TEST_F(HitPlannerTest, HeadshotTriggersDeathWhenAsked)
{
    for (const int32_t part : {1, 2}) // region 7, then 6
    {
        // Starts each part afresh; otherwise the second pass would begin with a planner that is
        // already dying.
        SetUp();
        planner.m_deathOnHeadshot = true;
        SR::HitParameters p;
        p.m_deathTriggerDelay = 1.0f;
        // Three updates lead to death: this one takes the hit, the next classifies it and raises
        // the trigger, and the third starts dying.
        step(true, hit(2, part), p);
        step(); // ages and classifies the head
        EXPECT_TRUE(planner.m_deathTrigger) << "part " << part;
        step();
        EXPECT_TRUE(planner.m_dying) << "part " << part;
    }
    SetUp();
    planner.m_deathOnHeadshot = false; // a reset keeps it
    step(true, hit(2, 2));
    step();
    step();
    EXPECT_FALSE(planner.m_dying);
}

// One hit serves all three looks. The target changes without a new hit, so the choice between
// wound and source is made again on each update.
TEST_F(HitPlannerTest, LookAtTheWoundOrTheSource)
{
    SR::HitParameters p;
    p.m_reflexLookSwitch = true;
    p.m_reflexLookDuration = 2.0f;
    SR::HitRecord h = hit(0, 2); // arm, last part: region 12
    h.m_hitPointLocal = QMP::Vector3(1, 2, 3);
    h.m_sourcePointWorld = QMP::Vector3(9, 9, 9);
    step(true, h, p);
    EXPECT_FLOAT_EQ(planner.m_lookAt.x, 9.0f); // not aged yet: the source
    EXPECT_FLOAT_EQ(planner.m_lookWeight, 1.0f);
    step();
    EXPECT_FLOAT_EQ(planner.m_lookAt.x, 1.0f); // the wound (no actor: local is world)
    planner.m_lookAtWound = false;
    step();
    EXPECT_FLOAT_EQ(planner.m_lookAt.x, 9.0f);
}

TEST_F(HitPlannerTest, DeadStateFreezesThePlanner)
{
    SR::HitParameters p;
    p.m_deathTriggerDelay = 0.0f;
    p.m_deathRelaxDuration = 0.0f;
    SR::HitRecord h = hit(3, 1);
    // Takes half the leg strength for 5 seconds, so the strength reads 0.5 once the hit is taken
    // and the reduction is still running at the end of the test.
    h.m_legStrengthReduction = 0.5f;
    h.m_legStrengthReductionDuration = 5.0f;
    planner.m_deathTrigger = true;
    step(true, h, p); // taken; dying starts
    EXPECT_TRUE(planner.m_dying);
    EXPECT_FLOAT_EQ(planner.m_legStrength[0], 0.5f);
    planner.m_input3 = 1.0f; // above the dead threshold
    step();
    EXPECT_EQ(planner.m_stateCode, SR::HitReactionPlanner::kStateDead);
    // A marker that the running reduction would not produce. If the planner still worked on the
    // legs in the dead state, this value would be overwritten.
    planner.m_legStrength[0] = 0.25f;
    step();
    EXPECT_EQ(planner.m_stateCode, SR::HitReactionPlanner::kStateDead);
    EXPECT_FLOAT_EQ(planner.m_legStrength[0], 0.25f); // ended after the death step
    EXPECT_EQ(planner.m_numHits, 1);                // nothing expires while dying
}

// Up is normally taken from gravity, and a zero vector has no direction to normalise. The lift
// must then fall back to X and leave y at exactly zero.
TEST_F(HitPlannerTest, LiftWithoutGravityIsAlongX)
{
    planner.m_gravity = QMP::Vector3(0, 0, 0);
    SR::HitRecord h = hit(0, 1);
    h.m_hitDirectionWorld = QMP::Vector3(1, 0, 0);
    SR::HitParameters p;
    p.m_shotLiftBoost = 3.0f;
    p.m_shotPartImpactMagnitude = 1.0f;
    p.m_shotBodyImpactMagnitude = 1.0f;
    step(true, h, p);
    ASSERT_TRUE(planner.m_impulsePending);
    EXPECT_FLOAT_EQ(planner.m_bodyImpulse.x, 3.0f); // lift 2 along X plus the hit's 1
    EXPECT_FLOAT_EQ(planner.m_bodyImpulse.y, 0.0f);
}

// The two look settings are treated differently: deathOnHeadshot survives a reset, while
// lookAtWound goes back to true.
TEST_F(HitPlannerTest, ResetKeepsDeathOnHeadshotAndLooksAtTheWound)
{
    planner.m_deathOnHeadshot = true;
    planner.m_lookAtWound = false;
    planner.m_dying = true;
    planner.reset();
    EXPECT_TRUE(planner.m_deathOnHeadshot);
    EXPECT_TRUE(planner.m_lookAtWound);
    EXPECT_FALSE(planner.m_dying);
    EXPECT_EQ(planner.m_deadlineSteps, 65535);
    EXPECT_EQ(planner.m_latestHit.m_region, SR::kHitRegionUnclassified);
}

// --- the hit message ---

std::vector<uint8_t> messageBytes()
{
    // Fields that are not written below stay zero, so switches that are not set read as off.
    std::vector<uint8_t> bytes(188, 0);
    // Writes by byte offset through memcpy, in the machine's own byte order and without any need
    // for alignment.
    auto putF = [&](uint32_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); };
    auto putI = [&](uint32_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    putI(0, 3);
    putF(4, 0.25f);
    putF(44, -1.0f);      // HitDirectionWorldY
    putI(64, 7);          // Priority
    putF(76, 2.0f);       // MaxReachSpeed
    putF(112, 10.0f);     // ShotPartImpactMagnitude
    putF(116, 20.0f);     // ShotBodyImpactMagnitude
    putF(120, 0.5f);      // ShotTorqueMultiplier (not scaled)
    putF(124, 1.0f);      // ShotLiftBoost
    putF(136, 4.0f);      // ImpulseBalanceErrorMagnitude
    putF(140, 0.75f);     // ImpulseBalanceErrorDuration
    putF(156, 6.0f);      // ShotDeathBalanceErrorMagnitude
    putI(164, 2);         // ReachSku
    putI(168, 5);         // ReflexAnim
    // Switches take one byte each, unlike the four-byte numbers. The last one, at 187, is the
    // final byte of the message.
    bytes[173] = 1;       // ReflexAnimSwitch
    putF(80, 0.5f);       // ReflexAnimStart
    putF(84, 0.5f);       // ramp
    putF(88, 0.5f);       // full
    putF(92, 0.5f);       // deramp
    putF(176, 1.5f);      // TargetTimeBeforeFalldown
    putI(180, 4);         // TargetNumberOfStepsBeforeFalldown
    bytes[187] = 1;       // DeathTriggerOnHeadshot
    return bytes;
}

TEST(HitMessageTest, ParsesTheLayout)
{
    const std::vector<uint8_t> bytes = messageBytes();
    SR::HitMessage m;
    ASSERT_TRUE(SR::parseHitMessage(bytes, m));
    EXPECT_EQ(m.m_rigPartIndex, 3);
    EXPECT_EQ(m.m_hitPointLocal[0], 0.25f);
    EXPECT_EQ(m.m_hitDirectionWorld[1], -1.0f);
    EXPECT_EQ(m.m_priority, 7);
    EXPECT_EQ(m.m_reachSku, 2);
    EXPECT_EQ(m.m_reflexAnim, 5);
    EXPECT_EQ(m.m_targetTimeBeforeFalldown, 1.5f);
    EXPECT_EQ(m.m_targetNumberOfStepsBeforeFalldown, 4);
    EXPECT_EQ(m.m_deathTriggerOnHeadshot, 1);
    const SR::HitRecord r = SR::hitRecordFromMessage(m);
    // The four animation times of 0.5 add up to 2.0, longer than the balance error's 0.75.
    EXPECT_FLOAT_EQ(r.m_duration, 2.0f); // the reflex animation outlasts the balance error
    EXPECT_EQ(r.m_priority, 7);
    const SR::HitParameters p = SR::hitParametersFromMessage(m);
    EXPECT_TRUE(p.m_reflexAnimSwitch);
    // ReachSku is set to 2 in the bytes, but the reach switch is zero: the switch alone turns the
    // reach on.
    EXPECT_FALSE(p.m_reachSwitch);
}

TEST(HitMessageTest, RefusesShortNegativePartAndNonFiniteMessages)
{
    std::vector<uint8_t> bytes = messageBytes();
    SR::HitMessage m;
    // A marker value: one check at the end then shows that none of the three refusals wrote to the
    // output.
    m.m_priority = -99;
    // One byte short of the full 188.
    EXPECT_FALSE(SR::parseHitMessage(std::span(bytes.data(), 187), m));
    const int32_t negative = -1;
    std::memcpy(bytes.data(), &negative, 4);
    EXPECT_FALSE(SR::parseHitMessage(bytes, m));
    // Rebuilt so that the part index is valid again and the NaN is the only reason left to refuse.
    bytes = messageBytes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bytes.data() + 116, &nan, 4);
    EXPECT_FALSE(SR::parseHitMessage(bytes, m));
    EXPECT_EQ(m.m_priority, -99); // untouched
}

TEST(HitMessageTest, ScalesSpeedsAndImpulsesIntoACopy)
{
    SR::HitMessage m;
    ASSERT_TRUE(SR::parseHitMessage(messageBytes(), m));
    const SR::HitMessage original = m;
    // Speeds scale by L/T = 2 / 0.5 = 4 and impulses by L M / T = 2 * 3 / 0.5 = 12. A plain ratio
    // such as the torque multiplier stays as it is.
    const SR::Body::Scales scales{0.5f, 2.0f, 3.0f}; // T, L, M
    const SR::HitMessage once = SR::scaleHitMessage(m, scales);
    EXPECT_FLOAT_EQ(once.m_maxReachSpeed, 2.0f * 4.0f);              // L/T = 4
    EXPECT_FLOAT_EQ(once.m_shotLiftBoost, 4.0f);
    EXPECT_FLOAT_EQ(once.m_impulseBalanceErrorMagnitude, 16.0f);
    EXPECT_FLOAT_EQ(once.m_shotDeathBalanceErrorMagnitude, 24.0f);
    EXPECT_FLOAT_EQ(once.m_shotPartImpactMagnitude, 10.0f * 12.0f); // L M / T = 12
    EXPECT_FLOAT_EQ(once.m_shotBodyImpactMagnitude, 20.0f * 12.0f);
    EXPECT_FLOAT_EQ(once.m_shotTorqueMultiplier, 0.5f);
    // Comparing bytes covers every field of the input, not only the ones named above.
    EXPECT_EQ(std::memcmp(&m, &original, sizeof m), 0);
    // Scaling the same input twice must give the same result, so no factor builds up from call to
    // call.
    const SR::HitMessage again = SR::scaleHitMessage(m, scales);
    EXPECT_EQ(std::memcmp(&once, &again, sizeof once), 0);
}

} // namespace
