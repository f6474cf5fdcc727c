// The standing biped dropped from 2 m under the Balance and FreeFall
// behaviours: free-fall management finds it falling and steers the fall
// while it drops, and the body lands on the ground with every part finite.

#include "HazardScene.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace QMBipedBehaviours;

TEST(DroppedBiped, ManagesItsFallFromTwoMetresAndLands)
{
    standingbiped::StandingBiped biped;
    std::string error;
    ASSERT_TRUE(biped.create(error)) << error;
    biped.lift(2.0f);
    auto* balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
    ASSERT_NE(balance, nullptr);
    BalanceBehaviourData& d = balance->getData();
    d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
    d.armSupportStrength[0] = d.armSupportStrength[1] = 1.0f;
    d.legStepStrength[0] = d.legStepStrength[1] = 1.0f;
    auto* freeFall = static_cast<FreeFallBehaviour*>(biped.startWithStandingPose(FreeFallBehaviour::kID));
    ASSERT_NE(freeFall, nullptr);
    ASSERT_GT(freeFall->getActiveCount(), 0);
    // The game asks for the fall to be oriented in full (the control
    // parameter's default, 0, leaves the body unturned).
    freeFall->getData().orientationWeight = 1.0f;

    MyNetwork& n = *biped.network;
    const float startHeight = biped.part(biped.pelvisPart()).getPosition().y;
    int landed = -1;           // the first frame a foot or the pelvis touched the ground
    int fallingFrames = 0;     // frames before landing the management called falling
    int managedFrames = 0;     // frames before landing with its outputs on
    int firstManaged = -1;
    bool finite = true;
    float lowest = startHeight;
    for (int s = 0; s < 60 * 3; ++s)
    {
        float rotation = 0.0f;
        float force = 0.0f;
        standingbiped::stepLookingAtOutputs(biped, [&] {
            const FreeFallManagementOutputs& o = *n.hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
            rotation = std::max(o.upperBodyRotationImportance, o.lowerBodyRotationImportance);
            force = std::max({o.pelvisForceImportance, o.chestForceImportance, o.bodyForceImportance});
        });
        finite = finite && biped.allPartsFinite();
        const FreeFallManagementData& f = *n.hazardManagement()->freeFallManagement()->block<kBlockData>();
        const float pelvis = biped.part(biped.pelvisPart()).getPosition().y;
        lowest = std::min(lowest, pelvis);
        const bool touching = biped.body().getPartContactInfo(biped.footPart(0))->inContact
                              || biped.body().getPartContactInfo(biped.footPart(1))->inContact
                              || biped.body().getPartContactInfo(biped.pelvisPart())->inContact;
        if (std::getenv("TAV_TRACE_HAZARD"))
            std::printf("%3d pelvis %.2f falling %d frames %d time %.2f rot %.2f force %.2f touch %d\n", s, pelvis,
                        int(f.isFalling), f.fallingFrames, f.fallTime, rotation, force, int(touching));
        if (landed < 0 && touching)
            landed = s;
        if (landed >= 0)
            continue;
        if (f.isFalling)
            ++fallingFrames;
        if (rotation > 0.0f || force > 0.0f)
        {
            if (firstManaged < 0)
                firstManaged = s;
            ++managedFrames;
        }
    }
    EXPECT_TRUE(finite) << "a part went NaN";
    // 2 m of free fall take about 0.64 s (38 frames).
    ASSERT_GE(landed, 30) << "it touched down too early: the lift did not hold";
    EXPECT_GT(fallingFrames, landed / 2) << "free fall was not found while it dropped";
    ASSERT_GE(firstManaged, 0) << "free-fall management never steered the fall";
    EXPECT_LT(firstManaged, landed / 2) << "the fall was steered only late";
    EXPECT_GT(managedFrames, landed / 2);
    // It came down onto the ground and stayed there.
    EXPECT_LT(lowest, startHeight - 1.5f);
    EXPECT_GT(lowest, -0.05f) << "it fell through the ground";
    EXPECT_LT(biped.part(biped.pelvisPart()).getPosition().y, 1.0f) << "it bounced off";
}

} // namespace
