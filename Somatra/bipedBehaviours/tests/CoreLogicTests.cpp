/*
 * Checks the rotation and position cores as plain functions on local blocks, without a network. A
 * core splits the limbs' request between limbs and spine by two support amounts and sends the
 * spine's own request out as the combined one, while a separate feedback function reports the
 * spine's request back.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/CoreBlocks.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

namespace {

using namespace QMBipedBehaviours;
using QMP::Vector3;

// The limbs' request (an arm brace turning the chest) and the spine's.
TEST(CoreLogic, LimbsRequestIsSharedBetweenLimbsAndSpineBySupport)
{
    RotateCoreInputs in;
    in.rotationRequest = RotationRequest({0, 1, 0}, 1.0f);
    in.rotationRequestImportance = 0.8f;
    RotateCoreFeedbackInputs fb;
    fb.spineRotationRequest = RotationRequest({0, 0, 2}, 1.0f);
    fb.spineRotationRequestImportance = 0.6f;
    const struct
    {
        float a, b, forLimbs, forSpine;
    } cases[] = {{1, 0, 0.8f, 0}, {0, 1, 0, 0.8f}, {0, 0, 0.8f, 0.8f}, {1, 1, 0.8f, 0.8f}, {0.5f, 0.25f, 0.6f, 0.4f}};
    // The expected numbers fit 0.8 * max(a, 1 - b) for the limbs and 0.8 * max(b, 1 - a) for the
    // spine. With 0.5 and 0.25 that is 0.8 * 0.75 = 0.6 and 0.8 * 0.5 = 0.4; two amounts of 0 or
    // two of 1 let both sides have it in full. The request itself is not scaled, just its
    // importance.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        RotateCoreOutputs out;
        updateRotateCore(in, fb, {c.a, c.b}, out);
        EXPECT_FLOAT_EQ(out.rotationRequestForLimbsImportance, c.forLimbs);
        EXPECT_FLOAT_EQ(out.rotationRequestForSpineImportance, c.forSpine);
        EXPECT_EQ(out.rotationRequestForSpine.request.y, 1.0f); // the limbs' request reaches the spine
        EXPECT_EQ(out.rotationRequestForLimbs.request.y, 1.0f);
        EXPECT_EQ(out.rotationRequest.request.z, 2.0f); // the spine's, unweighted
        EXPECT_EQ(out.rotationRequestImportance, 0.6f);
    }
    RotateCoreFeedbackOutputs fbOut;
    feedbackRotateCore(fb, fbOut);
    EXPECT_EQ(fbOut.rotationRequest.request.z, 2.0f);
    EXPECT_EQ(fbOut.rotationRequestImportance, 0.6f);
}

TEST(CoreLogic, PositionCoreCopiesTheWholeRequest)
{
    PositionCoreInputs in;
    in.translationRequest = TranslationRequest({1, 2, 3}, 0.5f);
    in.translationRequest.requestAxis = {0, 0, 1};
    in.translationRequest.requestFactorB = 0.25f;
    in.translationRequestImportance = 1.0f;
    PositionCoreFeedbackInputs fb;
    PositionCoreOutputs out;
    updatePositionCore(in, fb, {1, 0}, out);
    EXPECT_EQ(out.translationRequestForSpineImportance, 0.0f);
    EXPECT_EQ(out.translationRequestForLimbs.urgency, 10.0f);
    EXPECT_EQ(out.translationRequestForLimbs.requestAxis.z, 1.0f);
    EXPECT_EQ(out.translationRequestForLimbs.requestFactorB, 0.25f);
    EXPECT_EQ(out.translationRequestImportance, 0.0f);
    PositionCoreFeedbackOutputs fbOut;
    // A leftover 3 shows that the function writes the importance even when the spine asks for
    // nothing, instead of leaving the old one.
    fbOut.translationRequestImportance = 3.0f;
    feedbackPositionCore(fb, fbOut);
    EXPECT_EQ(fbOut.translationRequestImportance, 0.0f);
}

} // namespace
