/*
 * Checks how a chosen limb control is turned into the values a body receives. The tests build a
 * control with reinit, then hand it over together with an importance, a fallback control, body
 * modifiers and settings, and read the result from a LimbHandOver. Importance blends the gains
 * between fallback and chosen control, while targets come from the chosen control alone. The
 * blended control is read as raw words, of which 45, 46 and 47 hold squared stiffness, damping and
 * drive compensation, so these tests also pin that layout. The last two tests cover the helpers
 * that pick a releasing arm and a target part.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbControlHandOver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace QMBipedBehaviours;

// timeScale 0.5: normal stiffness 32, uncontrolled damping 20.
LimbHandOverSettings settings()
{
    // Tests that need another damping or contact flag change their own copy. The strength
    // expectations below divide by normalStiffness, so a new value here changes them too.
    LimbHandOverSettings s;
    s.uncontrolledDamping = 20.0f;
    s.normalStiffness = 32.0f;
    s.lengthScale = 1.5f;
    return s;
}

TEST(LimbControlHandOver, AnUncontrolledLimbGetsTheUncontrolledDampingScaled)
{
    // Damping derived from stiffness and ratio would be 0 here, because the stiffness is 0; the 20
    // has to come from the last argument.
    const LimbControl fallback = defaultLimbControl(0.0f, 1.0f, 0.0f, 20.0f);
    EXPECT_EQ(fallback.getDamping(), 20.0f);
    EXPECT_EQ(fallback.getAuxiliaryGain(), 0.0f);
    LimbControl ignored;
    ignored.reinit(5.0f, 1.0f, 9.0f);
    ignored.setGravityCompensation(1.0f);
    for (bool firstContact : {false, true})
    {
        SCOPED_TRACE(firstContact);
        LimbHandOverSettings s = settings();
        s.firstContactFlag = firstContact;
        LimbHandOver out;
        // Importance 0 must drop the ignored control's stiffness (5² = 25) and drive compensation
        // (9) completely. Gravity compensation is the exception: it comes out as 1 when the first
        // contact flag is set.
        handOverLimbControl(ignored, 0.0f, fallback, bodyControlModifiers(0.5f, 0.0f, 0.0f), s, out);
        EXPECT_EQ(out.control.words[45], 0.0f);  // stiffness
        EXPECT_EQ(out.control.words[46], 10.0f); // 20, scaled by s = 0.5
        EXPECT_EQ(out.control.words[47], 0.0f);
        EXPECT_EQ(out.gravityCompensation, firstContact ? 1.0f : 0.0f);
        EXPECT_EQ(out.targetPartIndex, -1);
        EXPECT_FLOAT_EQ(out.control.words[50], 1.8f);
    }
}

TEST(LimbControlHandOver, HalfImportanceGivesHalfwayGains)
{
    const LimbControl fallback = defaultLimbControl(0.0f, 1.0f, 0.0f, 2.0f);
    LimbControl chosen;
    chosen.reinit(4.0f, 1.0f, 9.0f); // k 16, damping 8
    chosen.setAuxiliaryGain(2.0f);
    chosen.setEndTargetPosition({1, 2, 3}, 1.0f, {});
    LimbHandOverSettings s = settings();
    s.uncontrolledDamping = 2.0f;
    LimbHandOver out;
    // Each gain is the midpoint of fallback and chosen: stiffness (0 + 16) / 2 = 8, damping (2 +
    // 8) / 2 = 5, drive compensation (0 + 9) / 2 = 4.5. The modifiers are all zero, so nothing
    // else scales them.
    handOverLimbControl(chosen, 0.5f, fallback, bodyControlModifiers(0.0f, 0.0f, 0.0f), s, out);
    EXPECT_FLOAT_EQ(out.control.words[45], 8.0f);
    EXPECT_FLOAT_EQ(out.control.words[46], 5.0f);
    EXPECT_FLOAT_EQ(out.control.words[47], 4.5f);
    EXPECT_FLOAT_EQ(out.control.words[48], 1.0f);
    EXPECT_FLOAT_EQ(out.control.words[49], 1.0f);
    // The targets are the chosen control's own, not blended.
    EXPECT_NEAR(out.control.words[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out.control.words[1], 2.0f, 1e-6f);
    EXPECT_NEAR(out.control.words[2], 3.0f, 1e-6f);
    EXPECT_NEAR(out.control.words[40], 1.0f, 1e-6f);
    EXPECT_EQ(out.control.words[15], 1.0f); // no orientation target: the identity
    EXPECT_EQ(out.control.words[4], 1.0f);  // no normal target: (1, 0, 0)
    EXPECT_EQ(out.control.words[51], 1.0f);
    // Strength ratio min(1, 16/(16 + 1e-8) · √8 / 32), joint values (16/32², 1).
    EXPECT_NEAR(out.strengthRatio, std::sqrt(8.0f) / 32.0f, 1e-6f);
    // This uses the chosen control's own k of 16, not the blended 8, whereas the √8 in the
    // strength ratio is the blended stiffness.
    EXPECT_NEAR(out.jointStiffnessFraction, 16.0f / 1024.0f, 1e-7f);
    EXPECT_EQ(out.jointControlScale, 1.0f);
}

TEST(LimbControlHandOver, FullStrengthLossZeroesStiffnessAndDamping)
{
    LimbControl chosen;
    chosen.reinit(4.0f, 1.0f, 9.0f);
    LimbHandOver out;
    // Importance 1 removes the fallback from the blend, so its damping of 20 cannot hide the loss.
    // A first modifier of 1 leaves a factor of 1 - 1 = 0 for stiffness and damping alike. The
    // other two act separately: 9 · (1 - 0.5) = 4.5 and 1 - 0.25 = 0.75.
    handOverLimbControl(chosen, 1.0f, defaultLimbControl(0.0f, 1.0f, 0.0f, 20.0f),
                        bodyControlModifiers(1.0f, 0.5f, 0.25f), settings(), out);
    EXPECT_EQ(out.control.words[45], 0.0f);
    EXPECT_EQ(out.control.words[46], 0.0f);
    EXPECT_FLOAT_EQ(out.control.words[47], 4.5f);
    EXPECT_FLOAT_EQ(out.control.words[48], 0.75f);
}

TEST(LimbControlHandOver, SettingsReachTheBodysPerLimbValues)
{
    LimbControl chosen;
    chosen.reinit(4.0f, 1.0f, 0.0f);
    chosen.setSkinWidth(0.02f);
    chosen.setDampingScaleWeight(0.5f);
    chosen.setJointControlScale(0.25f);
    const LimbControl fallback = defaultLimbControl(0.0f, 1.0f, 0.0f, 20.0f);
    // Self collision is switched on by either source: a positive amount on the control (0.1), or
    // the second contact flag even while the amount is 0.
    const struct
    {
        float selfCollisionAmount;
        bool secondContact;
        bool selfCollision;
    } cases[] = {{0.0f, false, false}, {0.1f, false, true}, {0.0f, true, true}};
    for (const auto& c : cases)
    {
        chosen.setSelfCollisionAmount(c.selfCollisionAmount);
        LimbHandOverSettings s = settings();
        s.secondContactFlag = c.secondContact;
        LimbHandOver out;
        handOverLimbControl(chosen, 1.0f, fallback, {}, s, out);
        EXPECT_EQ(out.selfCollision, c.selfCollision);
        EXPECT_EQ(out.skinWidth, 0.02f);
        EXPECT_NEAR(out.dampingScale, 0.5f, 1e-6f);
        EXPECT_EQ(out.jointControlScale, 0.25f);
    }
}

TEST(LimbControlHandOver, TheLargerReleaseIsTheOneCleared)
{
    // A tie goes to the lower index, so two values of 0.5 give arm 0. A value as small as 1e-7
    // counts as no release and gives -1, the same as two zeros.
    const struct
    {
        float values[2];
        int32_t arm;
    } cases[] = {{{0.3f, 0.7f}, 1}, {{0.7f, 0.3f}, 0}, {{0.5f, 0.5f}, 0}, {{1e-7f, 0.0f}, -1}, {{0.0f, 0.0f}, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(chooseReleasingArm(c.values, 2), c.arm) << c.values[0] << " " << c.values[1];
}

TEST(LimbControlHandOver, TargetPartOnlyWhenFullyInCharge)
{
    // The index is rounded to the nearest integer, and a weight of 0.9 already yields -1. The
    // negative rows matter: -0.7 + 0.5 = -0.2 must be floored to -1, as truncating it would select
    // part 0, while -0.3 does round to 0.
    const struct
    {
        float index;
        float weight;
        int32_t part;
    } cases[] = {{2.6f, 1.0f, 3}, {2.4f, 1.0f, 2}, {2.6f, 0.9f, -1}, {-0.7f, 1.0f, -1}, {-0.3f, 1.0f, 0},
                 {-1.0f, 1.0f, -1}};
    for (const auto& c : cases)
    {
        LimbControl control;
        control.reinit(1.0f, 1.0f, 0.0f);
        control.setTargetPartIndex(c.index);
        EXPECT_EQ(targetPartOf(control, c.weight), c.part) << c.index << " at " << c.weight;
    }
}

} // namespace
