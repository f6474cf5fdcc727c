// A box thrown at the standing biped's chest: the network senses it, predicts
// the hit and, before the box arrives, braces the arms against it or, with
// the Shield behaviour running and a box fast and heavy enough, shields.

#include "HazardScene.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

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
        bool finite = true;
    };

    // Throws the box from 4 m in front of the chest (0.5 m above it) to
    // reach the chest in `flightTime` seconds, and runs until a second after
    // that.
    Run throwAndWatch(float halfSize, float mass, float flightTime)
    {
        for (int s = 0; s < 30; ++s)
            biped.step();
        const QMP::Vector3 c = chest();
        const float speed = 4.0f / flightTime;
        Run run;
        if (!box.create(biped, QMP::Vector3(halfSize, halfSize, halfSize), mass,
                        c + QMP::Vector3(0.0f, 0.5f, 4.0f)))
            return run;
        box.throwAt(c, flightTime);
        const int frames = int((flightTime + 1.0f) * 60.0f);
        for (int s = 0; s < frames; ++s)
        {
            const Sample sample = stepTraced(s);
            run.finite = run.finite && biped.allPartsFinite();
            if (run.impact >= 0)
                continue;
            if (-box.velocity().z < 0.7f * speed)
            {
                run.impact = s;
                continue;
            }
            if (sample.objects > 0 && run.firstSensed < 0)
                run.firstSensed = s;
            if (sample.hazard > 0.0f && run.firstHazard < 0)
            {
                run.firstHazard = s;
                run.hazardTime = sample.timeToImpact;
            }
            if (sample.armBraceControl[0] > 0.0f || sample.armBraceControl[1] > 0.0f)
            {
                if (run.firstBrace < 0)
                    run.firstBrace = s;
                ++run.braceFrames;
            }
            if (sample.spineShield > 0.0f)
            {
                if (run.firstShield < 0)
                    run.firstShield = s;
                ++run.shieldFrames;
            }
        }
        return run;
    }

    standingbiped::StandingBiped biped;
    standingbiped::ThrownBox box;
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
