// The standing biped under Balance and Look: asked to look at a point, its
// eyes' look point goes there and stays there, whether the point is level
// with the eyes straight ahead, below them on the ground ahead or out to one
// side; the view cone they keep the look in opens the way the face points.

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

// Degrees between two directions.
float degreesBetween(QMP::Vector3 a, QMP::Vector3 b)
{
    a.w = b.w = 0.0f;
    a.normalise();
    b.normalise();
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.dot(b)))) * 57.29578f;
}

// Degrees above level of a direction (up is +y).
float elevation(QMP::Vector3 d)
{
    d.w = 0.0f;
    d.normalise();
    return std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y))) * 57.29578f;
}

struct Case
{
    const char* name;
    float ahead, up, side; // from the eyes, in metres: forward, up, to the left
};

TEST(LookingBiped, ItsEyesSettleOnThePointItLooksAtLevelLowOrAside)
{
    const Case cases[] = {
        {"level with the eyes, straight ahead", 1.5f, 0.0f, 0.0f},
        {"on the ground ahead", 1.2f, -0.9f, 0.0f},
        {"level, out to one side", 1.0f, 0.0f, 1.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        standingbiped::StandingBiped biped;
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        ASSERT_NE(biped.startStandingBalance(), nullptr);
        MyNetwork& n = *biped.network;
        const HeadFeedbackInputs& head = *n.heads(0)->block<kBlockFeedbackInputs>();
        const HeadEyesFeedbackOutputs& eyes = *n.heads(0)->eyes()->block<kBlockFeedbackOutputs>();
        // A moment standing, then the look, from where the eyes are then.
        for (int s = 0; s < 10; ++s)
            biped.step();
        const QMP::Vector3 at = head.endTM.translation;
        QMP::Vector3 forward = head.endTM.xAxis;
        forward.y = forward.w = 0.0f;
        forward.normalise();
        const QMP::Vector3 up(0.0f, 1.0f, 0.0f);
        const QMP::Vector3 left = up.cross(forward);
        QMP::Vector3 target = at + forward * c.ahead + up * c.up + left * c.side;
        target.w = 0.0f;
        // Standing, the cone the eyes keep the look in opens round the way
        // the face points.
        EXPECT_LT(degreesBetween(head.reachLimit.frame.zAxis, head.endTM.xAxis), 10.0f)
            << "the cone's axis is " << elevation(head.reachLimit.frame.zAxis) << " degrees above level";
        biped.behaviourCharacter->startBehaviour(LookBehaviour::kID);
        auto* look = static_cast<LookBehaviour*>(biped.behaviourCharacter->getBehaviour(LookBehaviour::kID));
        ASSERT_NE(look, nullptr);
        look->getData().lookPosition = target;
        look->getData().lookWeight = 1.0f;
        look->getData().lookImportance = 1.0f;
        for (int s = 0; s < 90; ++s)
        {
            biped.step();
            if (std::getenv("TAV_TRACE_LOOK"))
                std::printf("%2d look %6.2f up, %6.2f off the point; face %6.2f up; cone axis %6.2f up\n", s,
                            elevation(eyes.focusDirection),
                            degreesBetween(eyes.focusDirection, target - head.endTM.translation),
                            elevation(head.endTM.xAxis), elevation(head.reachLimit.frame.zAxis));
        }
        ASSERT_TRUE(biped.allPartsFinite());
        // The eyes look where they were asked to: the look point lies along
        // the way from the eyes to the point, at its height.
        const QMP::Vector3 toTarget = target - head.endTM.translation;
        EXPECT_LT(degreesBetween(eyes.focusDirection, toTarget), 3.0f)
            << "the look is " << elevation(eyes.focusDirection) << " degrees above level, the point "
            << elevation(toTarget);
    }
}

} // namespace
