// The standing biped dropped from 2 m under the Balance and FreeFall
// behaviours: free-fall management finds it falling and steers the fall
// while it drops, and the body lands on the ground with every part finite.
// Dropped tilted, it lands measurably closer to upright with the fall
// managed than without.

#include "HazardScene.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace {

using namespace QMBipedBehaviours;

// Turns the whole standing body by `angle` radians about the world's
// forward axis (+z) through its pelvis, before the first step.
void tilt(standingbiped::StandingBiped& biped, float angle)
{
    const QMP::Vector3 centre = biped.part(biped.pelvisPart()).getPosition();
    const float c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](const QMP::Vector3& v) { return QMP::Vector3(c * v.x - s * v.y, s * v.x + c * v.y, v.z, 0.0f); };
    for (uint32_t p = 0; p < biped.rig->getNumParts(); ++p)
    {
        QMP::Matrix34 t = biped.part(p).getTransform();
        t.xAxis = turn(t.xAxis);
        t.yAxis = turn(t.yAxis);
        t.zAxis = turn(t.zAxis);
        t.translation = centre + turn(t.translation - centre);
        biped.part(p).setTransform(t);
        biped.standingPose[p] = t;
    }
}

struct TiltedDrop
{
    float startTilt = 0.0f;        // radians between the pelvis's up and the world's up before the drop
    float landingTilt = 0.0f;      // the same at the first touch
    float landingError = 0.0f;     // the management's own orientation error on the last frame in the air
    int landed = -1;               // the frame of the first touch
    float pelvisAfter = 0.0f;      // pelvis height a second after the hand-over
    bool finite = true;
};

// The biped 2 m up, tilted, under Balance and FreeFall: with `managed` the
// free-fall behaviour turns the fall in full (orientation weight 1); without
// it the weight is 0, so the management still measures its orientation
// error but steers nothing. The whole-body angular force is the only thing
// that can turn a body with no angular momentum in the air (the upper and
// lower body rotation requests alone turn the pelvis by at most a few
// degrees, one way as much as the other), so the game sets its stiffness:
// 20, an orientation servo of about 7 rad/s on this biped. On landing the
// free-fall behaviour is stopped and the body is handed to Balance, where
// the get-up will take it; it is followed for another second.
TiltedDrop dropTilted(float angle, bool managed)
{
    TiltedDrop out;
    standingbiped::StandingBiped biped;
    std::string error;
    if (!biped.create(error))
        return out;
    biped.lift(2.0f);
    tilt(biped, angle);
    auto* balance = static_cast<BalanceBehaviour*>(biped.startWithStandingPose(BalanceBehaviour::kID));
    if (!balance)
        return out;
    BalanceBehaviourData& d = balance->getData();
    d.legSupportStrength[0] = d.legSupportStrength[1] = 1.0f;
    d.legStepStrength[0] = d.legStepStrength[1] = 1.0f;
    auto* freeFall = static_cast<FreeFallBehaviour*>(biped.startWithStandingPose(FreeFallBehaviour::kID));
    if (!freeFall)
        return out;
    freeFall->getData().orientationWeight = managed ? 1.0f : 0.0f;
    freeFall->getData().rotationStiffness = 20.0f;
    auto tiltNow = [&] {
        return std::acos(std::clamp(biped.part(biped.pelvisPart()).getTransform().yAxis.y, -1.0f, 1.0f));
    };
    out.startTilt = tiltNow();
    for (int s = 0; s < 60 && out.landed < 0; ++s)
    {
        biped.step();
        out.finite = out.finite && biped.allPartsFinite();
        bool touching = false;
        for (uint32_t p = 0; p < biped.rig->getNumParts(); ++p)
            touching = touching || biped.body().getPartContactInfo(p)->inContact;
        if (touching)
        {
            out.landed = s;
            out.landingTilt = tiltNow();
        }
        else
            out.landingError =
                biped.network->hazardManagement()->freeFallManagement()->block<kBlockData>()->orientationError;
    }
    biped.behaviourCharacter->stopBehaviour(FreeFallBehaviour::kID);
    for (int s = 0; s < 60; ++s)
    {
        biped.step();
        out.finite = out.finite && biped.allPartsFinite();
    }
    out.pelvisAfter = biped.part(biped.pelvisPart()).getPosition().y;
    return out;
}

TEST(DroppedBiped, TiltedItLandsCloserToUprightWithItsFallManaged)
{
    for (float degrees : {45.0f, 60.0f})
    {
        SCOPED_TRACE(degrees);
        const float angle = degrees * 0.017453292f;
        const TiltedDrop free = dropTilted(angle, false);
        const TiltedDrop managed = dropTilted(angle, true);
        ASSERT_TRUE(free.finite && managed.finite) << "a part went NaN";
        EXPECT_NEAR(free.startTilt, angle, 0.01f);
        EXPECT_NEAR(managed.startTilt, angle, 0.01f);
        // 2 m of free fall take about 0.64 s (38 frames).
        ASSERT_GE(free.landed, 30);
        ASSERT_GE(managed.landed, 30);
        // Left alone the body keeps most of its tilt: the management's
        // target (the pelvis's up against the landing direction, about the
        // world's up here) stays far off.
        EXPECT_GT(free.landingError, 0.75f * angle);
        EXPECT_GT(free.landingTilt, 0.75f * angle);
        // Managed, it lands with at most half of that error, both as the
        // management measures it and as the pelvis shows it.
        EXPECT_LT(managed.landingError, 0.5f * free.landingError);
        EXPECT_LT(managed.landingTilt, 0.5f * free.landingTilt);
        // Handed over on landing, the body stays on the ground.
        EXPECT_GT(managed.pelvisAfter, 0.0f);
        EXPECT_LT(managed.pelvisAfter, 1.0f);
        EXPECT_GT(free.pelvisAfter, 0.0f);
        EXPECT_LT(free.pelvisAfter, 1.0f);
    }
}

} // namespace
