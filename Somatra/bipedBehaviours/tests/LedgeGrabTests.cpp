// The standing biped under the Hold behaviour, dropped beside a ledge (a
// static box registered as grabbable): the grab finds the ledge's edge, an
// arm reaches and holds it, and the body hangs below the ledge, off the
// ground.

#include "HazardScene.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "SR/Body.h"
#include "SR/Limb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace QMBipedBehaviours;
using QMP::Vector3;

// A static box in the biped's world, registered as a grabbable shape.
struct Ledge
{
    bool create(standingbiped::StandingBiped& biped, const Vector3& halfSize, const Vector3& centre)
    {
        namespace pp = standingbiped::pp;
        actor = biped.physics->createRigidStatic(pp::Transform{pp::Vec3{centre.x, centre.y, centre.z}});
        if (!actor)
            return false;
        shape = actor->createShape(pp::BoxGeometry{{halfSize.x, halfSize.y, halfSize.z}}, *biped.material);
        if (!shape)
            return false;
        shape->setSimulationFilterData({4, 0, 0, 0});
        shape->setQueryFilterData({4, 0, 0, 0});
        biped.scene->addActor(*actor);
        return SR::registerGrabbableShape(shape, &record);
    }

    standingbiped::pp::RigidStatic* actor = nullptr; // owned by the world
    standingbiped::pp::Shape* shape = nullptr;
    int32_t record = 0;
};

TEST(LedgeGrab, FallingPastALedgeTheBipedGrabsItsEdgeAndHangs)
{
    standingbiped::StandingBiped biped;
    std::string error;
    ASSERT_TRUE(biped.create(error)) << error;
    // The biped stands 0.8 m tall (chest 0.64 m, pelvis 0.42 m, hands
    // hanging at 0.42 m, length scale 0.39 m); lifted by 1.5 m its chest
    // starts 0.64 m above a ledge 2 m wide whose top is at 1.5 m and whose
    // face is 0.15 m in front of it (along z), so its hands pass the edge
    // within their reach as it drops.
    const float ledgeTop = 1.5f;
    const float face = 0.15f;
    Ledge ledge;
    ASSERT_TRUE(ledge.create(biped, Vector3(1.0f, 0.5f * ledgeTop, 0.5f),
                             Vector3(0.0f, 0.5f * ledgeTop, face + 0.5f)));
    biped.lift(1.5f);
    auto* hold = static_cast<HoldBehaviour*>(biped.startWithStandingPose(HoldBehaviour::kID));
    ASSERT_NE(hold, nullptr);
    ASSERT_GT(hold->getActiveCount(), 0);
    HoldBehaviourData& h = hold->getData();
    h.holdEnabled = true;
    h.armEnableAmount[0] = h.armEnableAmount[1] = 1.0f;
    h.pullFraction = 0.5f;
    h.supportStrength = 1.0f;
    // The floor probe beyond the edge reaches 2 length scales (0.78 m): the
    // ground 1.5 m below the edge is no floor to step onto.
    h.probeEnabled = true;
    h.probeOffset = 0.3f;
    h.probeLength = 2.0f;
    h.maxHoldTime = 10.0f; // time scales, longer than the test

    MyNetwork& n = *biped.network;
    const MyNetworkData& nd = biped.data();
    const bool trace = std::getenv("TAV_TRACE_LEDGE") != nullptr;
    int firstHeld = -1;
    int heldFrames = 0;
    int hangingFrames = 0; // of those, the grab called hanging
    // The pelvis while a hand holds, from a quarter second after the first
    // hold (the catch itself stops the fall).
    float lowestWhileHeld = 1e9f, highestWhileHeld = -1e9f;
    for (int s = 0; s < 60 * 3; ++s)
    {
        float detected = 0.0f, quality = 0.0f, grabEdge = 0.0f, grabConstraint = 0.0f;
        float reach[2] = {}, armConstraint[2] = {}, holdConstraint[2] = {};
        Vector3 point;
        standingbiped::stepLookingAtOutputs(biped, [&] {
            const GrabDetectionOutputs& d = *n.hazardManagement()->grabDetection()->block<kBlockOutputs>();
            detected = d.edgeImportance;
            quality = d.edge.quality;
            point = d.edge.point;
            const GrabOutputs& g = *n.hazardManagement()->grab()->block<kBlockOutputs>();
            grabEdge = g.edgeImportance;
            grabConstraint = g.endConstraintImportance;
            for (int i = 0; i < 2; ++i)
            {
                reach[i] = n.arms(i)->grab()->block<kBlockOutputs>()->limbControlImportance;
                armConstraint[i] = n.arms(i)->grab()->block<kBlockOutputs>()->endConstraintImportance;
                holdConstraint[i] = n.arms(i)->hold()->block<kBlockOutputs>()->endConstraintImportance;
            }
        });
        ASSERT_TRUE(biped.allPartsFinite()) << "frame " << s;
        // A hand holds the ledge: its limb's end constraint has a joint and
        // targets the ledge's shape.
        bool held = false;
        for (uint32_t i = 0; i < 2; ++i)
        {
            const SR::EndConstraint& c = biped.body().getLimb(int32_t(nd.firstArmLimbIndex + i))->m_endConstraint;
            held = held || (c.joint != nullptr && c.targetObject == SR::toPhysicsObjectID(ledge.shape));
        }
        const GrabData& grabData = *n.hazardManagement()->grab()->block<kBlockData>();
        const float pelvis = biped.part(biped.pelvisPart()).getPosition().y;
        if (trace)
        {
            const GrabDetectionFeedbackInputs& fi = *n.hazardManagement()->grabDetection()->block<kBlockFeedbackInputs>();
            const GrabData& gd = *n.hazardManagement()->grab()->block<kBlockData>();
            const Vector3 hand0 = biped.part(biped.bodyDef->getLimbDef(nd.firstArmLimbIndex)->m_endIndex).getPosition();
            const Vector3 pz = biped.part(biped.pelvisPart()).getPosition();
            const Vector3 cz = biped.part(standingbiped::chestPart(biped)).getPosition();
            std::printf("%3d pz %.2f chest %.2f %.2f pelvis %.2f hand0 %.2f %.2f %.2f patches %d(%.1f) req %d | det %.1f q %.2f pt %.2f %.2f %.2f | "
                        "allowed %d st %.2f rest %.2f blk %d | grab %.1f ec %.1f | reach %.1f %.1f aec %.1f %.1f hec %.1f "
                        "%.1f | held %d hanging %d holding %d\n",
                        s, pz.z, cz.y, cz.z, pelvis, hand0.x, hand0.y, hand0.z, fi.nearestPatches.numPatches, fi.nearestPatchesImportance,
                        int(fi.edgeRequested), detected, quality, point.x, point.y, point.z, int(gd.grabAllowed),
                        gd.supportTimer, gd.restTime, int(gd.edgeBlocked), grabEdge, grabConstraint, reach[0], reach[1],
                        armConstraint[0], armConstraint[1], holdConstraint[0], holdConstraint[1], int(held),
                        int(grabData.isHanging), int(grabData.numHoldingArms));
        }
        if (held)
        {
            if (firstHeld < 0)
                firstHeld = s;
            ++heldFrames;
            hangingFrames += grabData.isHanging ? 1 : 0;
            if (s >= firstHeld + 15)
            {
                lowestWhileHeld = std::min(lowestWhileHeld, pelvis);
                highestWhileHeld = std::max(highestWhileHeld, pelvis);
            }
        }
    }
    if (trace)
        std::printf("first held %d, held %d frames (%d called hanging), pelvis %.2f..%.2f\n", firstHeld, heldFrames,
                    hangingFrames, lowestWhileHeld, highestWhileHeld);
    ASSERT_GE(firstHeld, 0) << "no hand ever held the ledge";
    EXPECT_LT(firstHeld, 60) << "the ledge was caught only after a second";
    // Once caught, the ledge is held to the end (3 s in all).
    EXPECT_EQ(heldFrames, 60 * 3 - firstHeld) << "a hand let go";
    EXPECT_LT(highestWhileHeld, ledgeTop) << "the pelvis rose onto the ledge";
    // The feet hang 0.4 m below the pelvis: above 0.5 m they are off the ground.
    EXPECT_GT(lowestWhileHeld, 0.5f) << "the body came down to the ground while holding";
}

} // namespace
