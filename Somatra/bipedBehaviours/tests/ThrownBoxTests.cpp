// A box thrown at the standing biped's chest: the network senses it, predicts
// the hit and, before the box arrives, braces the arms against it or, with
// the Shield behaviour running and a box fast and heavy enough, shields.

#include "HazardScene.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/ContactFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace QMBipedBehaviours;

class BoxThrownAtTheChest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        auto* balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
        ASSERT_NE(balance, nullptr);
        BalanceBehaviourData& d = balance->getData();
        d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
        d.armSupportStrength[0] = d.armSupportStrength[1] = 1.0f;
        d.legStepStrength[0] = d.legStepStrength[1] = 1.0f;
        ASSERT_NE(biped.startWithStandingPose(ProtectBehaviour::kID), nullptr);
        ASSERT_GT(biped.behaviourCharacter->getBehaviour(ProtectBehaviour::kID)->getActiveCount(), 0);
    }

    QMP::Vector3 chest() const { return biped.part(standingbiped::chestPart(biped)).getPosition(); }

    // What the chain from the probes to the arms shows in one frame.
    struct Sample
    {
        int objects = 0;
        int patches = 0;
        float hazard = 0.0f;
        float timeToImpact = 0.0f;
        float braceHazard = 0.0f;
        float shield = 0.0f;
        float spineShield = 0.0f;
        bool braceSelected[2] = {};
        float armBraceControl[2] = {};
    };

    // One frame, traced when TAV_TRACE_HAZARD is set.
    Sample stepTraced(int s)
    {
        MyNetwork& n = *biped.network;
        Sample out;
        standingbiped::stepLookingAtOutputs(biped, [&] {
            const auto& r = *n.hazardManagement()->hazardResponse()->block<kBlockOutputs>();
            out.braceHazard = r.braceHazardImportance;
            out.shield = r.shieldDirectionImportance;
            out.spineShield = n.hazardManagement()->shieldManagement()->block<kBlockOutputs>()->spineShieldImportance[0];
            const auto& bc = *n.upperBody()->braceChooser()->block<kBlockOutputs>();
            for (int i = 0; i < 2; ++i)
            {
                out.braceSelected[i] = bc.braceSelected[i];
                out.armBraceControl[i] = n.arms(i)->brace()->block<kBlockOutputs>()->limbControlImportance;
            }
        });
        const EnvironmentAwarenessData& e = *n.environmentAwareness()->block<kBlockData>();
        const auto& pf = *n.hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
        const auto& pfi = *n.hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackInputs>();
        const auto& pi = *n.hazardManagement()->chestImpactPredictor()->block<kBlockInputs>();
        const auto& pd = *n.hazardManagement()->chestImpactPredictor()->block<kBlockData>();
        const auto& hm = *n.hazardManagement()->block<kBlockFeedbackInputs>();
        out.objects = e.numObjects;
        out.patches = pfi.patches.numPatches;
        out.hazard = pf.hazardImportance;
        out.timeToImpact = pf.hazard.timeToImpact;
        if (std::getenv("TAV_TRACE_HAZARD"))
        {
            const QMP::Vector3 b = box.position();
            const Environment::Patch& p = pfi.patches.patches[0];
            std::printf("%3d box %.2f %.2f %.2f v %.2f %.2f %.2f | objs %d patches %d(%.1f) type %d mass %.2f pv %.2f %.2f %.2f "
                        "c %.2f %.2f %.2f | sens %.2f(%.1f) chest %.2f %.2f %.2f(%.1f) horizon %.2f r %.2f | haz %.2f t %.3f "
                        "| brace %.2f shield %.2f spine %.2f sel %d/%d arm %.2f/%.2f\n",
                        s, b.x, b.y, b.z, box.velocity().x, box.velocity().y, box.velocity().z, out.objects,
                        out.patches, pfi.patchesImportance, int(p.type), p.mass, p.velocity.x, p.velocity.y,
                        p.velocity.z, p.corner.x, p.corner.y, p.corner.z, pi.protectParameters.hazardSensitivity,
                        pi.protectParametersImportance, hm.chestMotion.position.x, hm.chestMotion.position.y,
                        hm.chestMotion.position.z, hm.chestMotionImportance, pd.probeTrajectory.timeHorizon,
                        pd.probeTrajectory.radius, out.hazard, out.timeToImpact, out.braceHazard, out.shield,
                        out.spineShield, int(out.braceSelected[0]), int(out.braceSelected[1]),
                        out.armBraceControl[0], out.armBraceControl[1]);
        }
        return out;
    }

    // What the frames before the box struck showed.
    struct Run
    {
        int impact = -1;         // the frame the box was stopped by the body
        int firstSensed = -1;    // the first frame the box was listed
        int firstHazard = -1;    // the first frame a hazard was predicted
        int firstBrace = -1;     // the first frame an arm's brace control was on
        int braceFrames = 0;     // frames before the impact with it on
        int firstShield = -1;    // the first frame the spine was asked to shield
        int shieldFrames = 0;    // frames before the impact with it on
        float hazardTime = 0.0f; // the time to impact first predicted
        // Between the first prediction and the impact: frames with no
        // hazard, the largest rise of the predicted time to impact from one
        // frame to the next, and frames without brace after the first.
        int hazardGaps = 0;
        float timeToImpactRise = 0.0f;
        int braceGaps = 0;
        bool finite = true;
        // At the impact frame: each hand's centre, the shoulder it hangs
        // from, the box's and the chest's centres.
        QMP::Vector3 hands[2], shoulders[2], boxAtImpact, chestAtImpact;
        int firstBoxTouch[2] = {-1, -1}; // the first frame each hand touched the box
        int firstBodyTouch = -1;         // the first frame any other part touched it
        // Before the impact: how far the chest leaned back (its up axis
        // toward -z, the way the box goes) and turned about the vertical
        // from where it faced before the throw, at most, in radians.
        float chestLeanBack = 0.0f;
        float chestTurn = 0.0f;
        // At the end of the run (a second after the throw's planned arrival).
        float pelvisHeightAfter = 0.0f;
        float pelvisUpAfter = 0.0f;
        int stepsAfter = 0;
    };

    // The rig parts of an arm's hand and upper arm (the shoulder is the
    // upper arm's joint), by the body definition's chain of that arm.
    uint32_t handPart(int arm) const
    {
        const char* names[2] = {"Arm_0", "Arm_1"};
        return biped.bodyDef->getLimbDef(uint32_t(biped.bodyDef->getLimbIndexFromName(names[arm], 0)))->m_endIndex;
    }
    uint32_t upperArmPart(int arm) const
    {
        const char* names[2] = {"Arm_0", "Arm_1"};
        const SR::LimbDef* limb =
            biped.bodyDef->getLimbDef(uint32_t(biped.bodyDef->getLimbIndexFromName(names[arm], 0)));
        return limb->m_partIndices.get()[limb->m_numPartsInChain - 3];
    }
    bool touchesBox(uint32_t part) const
    {
        const SR::PartContactInfo* c = biped.body().getPartContactInfo(part);
        for (uint16_t i = 0; c->inContact && i < c->otherShapeCount; ++i)
            if (c->otherShapes[i] == box.shape)
                return true;
        return false;
    }

    // Throws the box from 4 m in front of the chest (0.5 m above it) to
    // reach the chest in `flightTime` seconds, and runs until a second after
    // that.
    Run throwAndWatch(float halfSize, float mass, float flightTime)
    {
        // The arm hangs straight in the bind pose: its longest reach.
        for (int arm = 0; arm < 2; ++arm)
            straightReach[arm] =
                (biped.part(handPart(arm)).getCOMPosition() - biped.part(upperArmPart(arm)).getPosition()).magnitude();
        for (int s = 0; s < 30; ++s)
            biped.step();
        for (int arm = 0; arm < 2; ++arm)
            handsBeforeThrow[arm] = biped.part(handPart(arm)).getCOMPosition() - chest();
        const QMP::Vector3 c = chest();
        const QMP::Matrix34& chestFrame = biped.part(standingbiped::chestPart(biped)).getTransform();
        const float facing = std::atan2(chestFrame.zAxis.x, chestFrame.zAxis.z);
        const float speed = 4.0f / flightTime;
        Run run;
        if (!box.create(biped, QMP::Vector3(halfSize, halfSize, halfSize), mass,
                        c + QMP::Vector3(0.0f, 0.5f, 4.0f)))
            return run;
        box.throwAt(c, flightTime);
        const int frames = int((flightTime + 1.0f) * 60.0f);
        const int stepsBefore = biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount;
        float lastTimeToImpact = -1.0f;
        for (int s = 0; s < frames; ++s)
        {
            const Sample sample = stepTraced(s);
            run.finite = run.finite && biped.allPartsFinite();
            for (int arm = 0; arm < 2; ++arm)
                if (run.firstBoxTouch[arm] < 0 && touchesBox(handPart(arm)))
                    run.firstBoxTouch[arm] = s;
            for (uint32_t p = 0; p < biped.rig->getNumParts() && run.firstBodyTouch < 0; ++p)
                if (p != handPart(0) && p != handPart(1) && touchesBox(p))
                    run.firstBodyTouch = s;
            if (run.impact >= 0)
                continue;
            {
                const QMP::Matrix34& m = biped.part(standingbiped::chestPart(biped)).getTransform();
                run.chestLeanBack = std::max(run.chestLeanBack, std::atan2(-m.yAxis.z, m.yAxis.y));
                const float turn = std::remainder(std::atan2(m.zAxis.x, m.zAxis.z) - facing, 2.0f * float(M_PI));
                run.chestTurn = std::max(run.chestTurn, std::fabs(turn));
            }
            if (-box.velocity().z < 0.7f * speed)
            {
                run.impact = s;
                for (int arm = 0; arm < 2; ++arm)
                {
                    run.hands[arm] = biped.part(handPart(arm)).getCOMPosition();
                    run.shoulders[arm] = biped.part(upperArmPart(arm)).getPosition();
                }
                run.boxAtImpact = box.position();
                run.chestAtImpact = chest();
                continue;
            }
            if (sample.objects > 0 && run.firstSensed < 0)
                run.firstSensed = s;
            if (sample.hazard > 0.0f && run.firstHazard < 0)
            {
                run.firstHazard = s;
                run.hazardTime = sample.timeToImpact;
            }
            else if (run.firstHazard >= 0)
            {
                if (!(sample.hazard > 0.0f))
                    ++run.hazardGaps;
                else if (lastTimeToImpact >= 0.0f)
                    run.timeToImpactRise = std::max(run.timeToImpactRise, sample.timeToImpact - lastTimeToImpact);
            }
            if (sample.hazard > 0.0f)
                lastTimeToImpact = sample.timeToImpact;
            if (sample.armBraceControl[0] > 0.0f || sample.armBraceControl[1] > 0.0f)
            {
                if (run.firstBrace < 0)
                    run.firstBrace = s;
                ++run.braceFrames;
            }
            else if (run.firstBrace >= 0)
                ++run.braceGaps;
            if (sample.spineShield > 0.0f)
            {
                if (run.firstShield < 0)
                    run.firstShield = s;
                ++run.shieldFrames;
            }
        }
        run.pelvisHeightAfter = biped.part(biped.pelvisPart()).getPosition().y;
        run.pelvisUpAfter = biped.part(biped.pelvisPart()).getTransform().yAxis.y;
        run.stepsAfter = biped.network->bodyFrame()->bodyBalance()->block<kBlockData>()->stepCount - stepsBefore;
        if (std::getenv("TAV_TRACE_HAZARD"))
        {
            std::printf("impact %d box (%.3f %.3f %.3f) chest (%.3f %.3f %.3f)\n", run.impact, run.boxAtImpact.x,
                        run.boxAtImpact.y, run.boxAtImpact.z, run.chestAtImpact.x, run.chestAtImpact.y,
                        run.chestAtImpact.z);
            for (int arm = 0; arm < 2; ++arm)
                std::printf("hand %d (%.3f %.3f %.3f) shoulder (%.3f %.3f %.3f) reach %.3f touch %d\n", arm,
                            run.hands[arm].x, run.hands[arm].y, run.hands[arm].z, run.shoulders[arm].x,
                            run.shoulders[arm].y, run.shoulders[arm].z,
                            (run.hands[arm] - run.shoulders[arm]).magnitude(), run.firstBoxTouch[arm]);
            std::printf("chest before the impact: leaned back up to %.1f deg, turned up to %.1f deg\n",
                        run.chestLeanBack * 57.29578f, run.chestTurn * 57.29578f);
            std::printf("hazard gaps %d, time to impact rose up to %.3f s, brace gaps %d\n", run.hazardGaps,
                        run.timeToImpactRise, run.braceGaps);
            std::printf("body touch %d; after: pelvis %.3f up %.3f steps %d\n", run.firstBodyTouch,
                        run.pelvisHeightAfter, run.pelvisUpAfter, run.stepsAfter);
        }
        return run;
    }

    standingbiped::StandingBiped biped;
    standingbiped::ThrownBox box;
    float straightReach[2] = {};
    QMP::Vector3 handsBeforeThrow[2];
};

// A 2 kg box at 5 m/s: too light to shield against, so the arms brace.
TEST_F(BoxThrownAtTheChest, ALightBoxAtTheChestIsBracedAgainstBeforeItArrives)
{
    const Run run = throwAndWatch(0.15f, 2.0f, 0.8f);
    ASSERT_GE(run.impact, 0) << "the box never reached the body";
    EXPECT_TRUE(run.finite);
    ASSERT_GE(run.firstSensed, 0) << "the scene probes never listed the box";
    ASSERT_GE(run.firstHazard, 0) << "no hazard was predicted";
    EXPECT_LT(run.firstHazard, run.impact - 12) << "the hazard came less than 0.2 s before the impact";
    EXPECT_GT(run.hazardTime, 0.0f);
    ASSERT_GE(run.firstBrace, 0) << "no arm braced";
    EXPECT_LT(run.firstBrace, run.impact - 6) << "the brace came less than 0.1 s before the impact";
    EXPECT_GE(run.braceFrames, 6);
    EXPECT_EQ(run.shieldFrames, 0) << "nothing asked for a shield";
    // The box keeps coming the whole way, so once seen the hazard is held
    // every frame until it strikes, its time to impact counting down (by a
    // frame's 0.017 s, give or take the body's own motion, never back up by
    // a prediction's worth), and the arms, once braced, stay braced.
    EXPECT_EQ(run.hazardGaps, 0) << "the hazard came and went while the box was in the air";
    EXPECT_LT(run.timeToImpactRise, 0.01f) << "the predicted impact jumped later";
    EXPECT_EQ(run.braceGaps, 0) << "the brace came and went while the box was in the air";

    // Where the braced hands are when the box strikes: each has come
    // forward to meet it (it hung at the thigh before the throw), lies
    // between the chest and the box along the line joining them, and is no
    // further from its shoulder than the straight arm reaches.
    const QMP::Vector3 toBox = run.boxAtImpact - run.chestAtImpact;
    const float distance = toBox.magnitude();
    ASSERT_GT(distance, 0.1f);
    const QMP::Vector3 along = toBox * (1.0f / distance);
    for (int arm = 0; arm < 2; ++arm)
    {
        SCOPED_TRACE(arm);
        // Forward of the chest (the box comes from +z) by more than before.
        const float ahead = run.hands[arm].z - run.chestAtImpact.z;
        if (std::getenv("TAV_TRACE_HAZARD"))
            std::printf("hand %d ahead of the chest %.3f, before the throw %.3f\n", arm, ahead, handsBeforeThrow[arm].z);
        EXPECT_GT(ahead - handsBeforeThrow[arm].z, 0.12f) << "the hand did not come forward";
        const float at = (run.hands[arm] - run.chestAtImpact).dot(along);
        EXPECT_GT(at, 0.0f) << "the hand is behind the chest";
        EXPECT_LT(at, distance) << "the hand is beyond the box";
        EXPECT_LE((run.hands[arm] - run.shoulders[arm]).magnitude(), straightReach[arm] + 0.01f)
            << "the hand is out of the arm's reach";
    }
    // The box struck the body and stayed in front of it.
    EXPECT_GE(run.firstBodyTouch, 0) << "the box never touched the body";
    // What the body does after: 10 N s at the chest is more than the
    // balance alone takes standing, so it steps (and, beyond what stepping
    // recovers, goes down), every part finite and above the ground.
    EXPECT_GE(run.stepsAfter, 1) << "the biped did not step after the impact";
    EXPECT_GT(run.pelvisHeightAfter, 0.0f) << "the pelvis went through the ground";
}

// A 30 kg box at 10 m/s with the Shield behaviour running: too fast and
// heavy to brace against, so the body shields.
TEST_F(BoxThrownAtTheChest, AHeavyFastBoxIsShieldedAgainstBeforeItArrives)
{
    auto* shield = static_cast<ShieldBehaviour*>(biped.startWithStandingPose(ShieldBehaviour::kID));
    ASSERT_NE(shield, nullptr);
    shield->getData().controlFloat0 = 1.0f; // shield in full
    ASSERT_GT(shield->getActiveCount(), 0);
    const Run run = throwAndWatch(0.2f, 30.0f, 0.4f);
    ASSERT_GE(run.impact, 0) << "the box never reached the body";
    EXPECT_TRUE(run.finite);
    ASSERT_GE(run.firstSensed, 0) << "the scene probes never listed the box";
    ASSERT_GE(run.firstHazard, 0) << "no hazard was predicted";
    ASSERT_GE(run.firstShield, 0) << "the spine was never asked to shield";
    EXPECT_LT(run.firstShield, run.impact - 3) << "the shield came less than 0.05 s before the impact";
}

} // namespace
