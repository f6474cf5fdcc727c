/*
 * Checks what a body section gathers from its limbs and how the brace chooser picks among them.
 * The merge, normalise and choose functions are called directly on hand-made input, and the same
 * rules are then checked in a whole network, where a wiring's combine has to fill a module's block
 * before its update reads it. An importance of 0 marks a value that nobody gave.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/BodySectionLogic.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using somatratest::makeNetwork;

namespace {

struct SupportEdge
{
    float value;
    float importance;
};

// The limbs' support merged as the section merges it.
SupportEdge mergedSupport(const SupportEdge (&edges)[2])
{
    // The junction gets the addresses of the edges, so the array has to stay alive until the merge
    // is done; the caller's reference sees to that.
    JunctionStore<1, 2> store;
    SR::Junction* junction = store.make(2);
    for (uint32_t i = 0; i < 2; ++i)
        junction->setEdge(i, &edges[i].value, &edges[i].importance);
    SupportEdge out{0.0f, 0.0f};
    mergeSupportAmount(*junction, out.value, out.importance);
    return out;
}

// Fills one slot per offset in list order, each with the same mass and importance 1. Slots past
// the end of the list keep their default importance, which is how a limb is left unreported below.
// The list must not hold more offsets than braceStates has slots.
BraceChooserFeedbackInputs braceStates(std::initializer_list<QMP::Vector3> offsets, float limbMass)
{
    BraceChooserFeedbackInputs in;
    uint32_t j = 0;
    for (const QMP::Vector3& v : offsets)
    {
        in.braceStates[j].offsetRotation = v;
        in.braceStates[j].limbMass = limbMass;
        in.braceStatesImportance[j] = 1.0f;
        ++j;
    }
    return in;
}

} // namespace

TEST(BodySection, LimbSupportIsTheSumOverTheLargestImportanceClampedToOne)
{
    struct Case
    {
        const char* name;
        SupportEdge edges[2];
        float value;
        float importance;
    };
    // The rule is sum(value * importance) / largest importance, cut off at 1, and the result
    // carries the largest importance. For the fourth row: (0.4 * 0.5 + 0.2 * 0.25) / 0.5 = 0.25 /
    // 0.5 = 0.5. The last row has no importance to divide by and must come out as 0.
    const Case cases[] = {
        {"two full supports give 1, not 2", {{1.0f, 1.0f}, {1.0f, 1.0f}}, 1.0f, 1.0f},
        {"1 and 0.5 with equal importances give 1", {{1.0f, 1.0f}, {0.5f, 1.0f}}, 1.0f, 1.0f},
        {"halves add up: a sum, not a mean", {{0.5f, 1.0f}, {0.25f, 1.0f}}, 0.75f, 1.0f},
        {"weighted by importance over the largest", {{0.4f, 0.5f}, {0.2f, 0.25f}}, 0.5f, 0.5f},
        {"a second edge without importance counts for nothing", {{0.3f, 1.0f}, {1.0f, 0.0f}}, 0.3f, 1.0f},
        {"nothing asked: importance 0", {{0.0f, 0.0f}, {0.0f, 0.0f}}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const SupportEdge out = mergedSupport(c.edges);
        EXPECT_FLOAT_EQ(out.value, c.value) << c.name;
        EXPECT_FLOAT_EQ(out.importance, c.importance) << c.name;
    }
}

TEST(BodySection, SharedSpinDirectionIsUnitAndXWhenNoLimbSpins)
{
    QMP::Vector3 none(0.0f, 0.0f, 0.0f);
    makeSpinDirectionUnit(none);
    EXPECT_EQ(none.x, 1.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    // The length is 5, so 3 / 5 = 0.6 and 4 / 5 = 0.8. The zero vector above has no direction to
    // scale, so it takes the x axis instead of being divided by its length.
    QMP::Vector3 some(0.0f, 3.0f, 4.0f);
    makeSpinDirectionUnit(some);
    EXPECT_FLOAT_EQ(some.y, 0.6f);
    EXPECT_FLOAT_EQ(some.z, 0.8f);

    // In the network: a section whose limbs publish no direction reads
    // (1, 0, 0).
    auto network = makeNetwork();
    for (BodySection* section : {network->upperBody(), network->lowerBody()})
    {
        section->moduleWiring()->combineFeedbackInputs(section);
        EXPECT_EQ(section->block<kBlockFeedbackInputs>()->sharedSpinDirection.x, 1.0f);
    }
}

TEST(BraceChooser, ChoosesTheLimbsWithinFortyPercentOfTheBestScore)
{
    const QMP::Vector3 x(1.0f, 0.0f, 0.0f);
    // 0.1 and 1.0 radians, 10 kg legs, a 60 kg body: scores 3.75 and 1.275,
    // the bar at 1.5.
    BraceChooserOutputs out;
    // The bar is 40 percent of the best score, 0.4 * 3.75 = 1.5, so 1.275 falls short. The leg not
    // chosen still gets importance 1: a refusal is an answer, unlike the importance 0 of a leg
    // that reported nothing.
    chooseBraces(braceStates({x * 0.1f, x * 1.0f}, 10.0f), 60.0f, out);
    EXPECT_TRUE(out.braceSelected[0]);
    EXPECT_FALSE(out.braceSelected[1]);
    EXPECT_EQ(out.braceSelectedImportance[0], 1.0f);
    EXPECT_EQ(out.braceSelectedImportance[1], 1.0f);

    BraceChooserOutputs equal;
    chooseBraces(braceStates({x * 0.5f, x * 0.5f}, 10.0f), 60.0f, equal);
    EXPECT_TRUE(equal.braceSelected[0] && equal.braceSelected[1]);

    // Only the first state reported: only its flag is written.
    BraceChooserOutputs first;
    BraceChooserFeedbackInputs one = braceStates({x * 0.3f}, 10.0f);
    chooseBraces(one, 60.0f, first);
    EXPECT_TRUE(first.braceSelected[0]);
    EXPECT_EQ(first.braceSelectedImportance[1], 0.0f);

    // None reported: nothing written.
    BraceChooserOutputs none;
    chooseBraces(BraceChooserFeedbackInputs(), 60.0f, none);
    EXPECT_FALSE(none.braceSelected[0] || none.braceSelected[1]);
    EXPECT_EQ(none.braceSelectedImportance[0], 0.0f);

    // A leg exactly on its brace line wins outright.
    BraceChooserOutputs onLine;
    chooseBraces(braceStates({x * 0.0f, x * 0.2f}, 10.0f), 60.0f, onLine);
    EXPECT_TRUE(onLine.braceSelected[0]);
    EXPECT_FALSE(onLine.braceSelected[1]);
}

TEST(BraceChooser, ReadsItsSectionsBraceStatesThroughItsWiring)
{
    auto network = makeNetwork();
    // The same numbers as in the first direct case, so the same leg wins. The total mass is set in
    // the network's shared data, not in a block, and must be there before the update.
    network->data()->totalMass = 60.0f;
    BodySection* lower = network->lowerBody();
    BodySectionFeedbackInputs& fb = *lower->block<kBlockFeedbackInputs>();
    fb.braceStates[0].offsetRotation = QMP::Vector3(0.1f, 0.0f, 0.0f);
    fb.braceStates[0].limbMass = 10.0f;
    fb.braceStates[1].offsetRotation = QMP::Vector3(1.0f, 0.0f, 0.0f);
    fb.braceStates[1].limbMass = 10.0f;
    fb.braceStatesImportance[0] = 1.0f;
    fb.braceStatesImportance[1] = 1.0f;
    BraceChooser* chooser = lower->braceChooser();
    chooser->moduleWiring()->combineFeedbackInputs(chooser);
    chooser->update(1.0f / 60.0f, nullptr);
    const BraceChooserOutputs& out = *chooser->block<kBlockOutputs>();
    EXPECT_TRUE(out.braceSelected[0]);
    EXPECT_FALSE(out.braceSelected[1]);

    // The upper body's arms publish no brace state: neither arm is chosen.
    BraceChooser* upper = network->upperBody()->braceChooser();
    upper->moduleWiring()->combineFeedbackInputs(upper);
    upper->update(1.0f / 60.0f, nullptr);
    EXPECT_FALSE(upper->block<kBlockOutputs>()->braceSelected[0]);
    EXPECT_EQ(upper->block<kBlockOutputs>()->braceSelectedImportance[0], 0.0f);
}

TEST(BodySection, ContactAndTheLargerSupportAmount)
{
    auto network = makeNetwork();
    BodySection* upper = network->upperBody();
    network->arms(1)->block<kBlockFeedbackOutputs>()->inContact = true;
    upper->moduleWiring()->combineFeedbackInputs(upper);
    EXPECT_TRUE(upper->block<kBlockFeedbackInputs>()->inContact);
    EXPECT_EQ(upper->block<kBlockFeedbackInputs>()->inContactImportance, 1.0f);

    BodySection* lower = network->lowerBody();
    lower->moduleWiring()->combineFeedbackInputs(lower);
    EXPECT_FALSE(lower->block<kBlockFeedbackInputs>()->inContact);
    // For the lower body, contact comes from a supported leg; for the upper body it was an arm's
    // inContact. That arm is still in contact, and the check before this line shows that it does
    // not leak into the lower section.
    network->legs(0)->block<kBlockFeedbackOutputs>()->supported = true;
    lower->moduleWiring()->combineFeedbackInputs(lower);
    EXPECT_TRUE(lower->block<kBlockFeedbackInputs>()->inContact);

    // The larger of the two amounts, importance 1 whatever theirs.
    BodySectionFeedbackInputs& fb = *upper->block<kBlockFeedbackInputs>();
    // Written straight into the input block after its combine, since another combine could
    // overwrite them. The low importances are there to be ignored: the result is max(0.3, 0.6) =
    // 0.6 with importance 1, not 0.2.
    fb.limbSupportAmount = 0.3f;
    fb.spineSupportAmount = 0.6f;
    fb.limbSupportAmountImportance = 0.0f;
    fb.spineSupportAmountImportance = 0.2f;
    upper->moduleWiring()->combineFeedbackOutputs(upper);
    EXPECT_FLOAT_EQ(upper->block<kBlockFeedbackOutputs>()->supportAmount, 0.6f);
    EXPECT_EQ(upper->block<kBlockFeedbackOutputs>()->supportAmountImportance, 1.0f);
}

TEST(BodySection, TheLimbsRotationRequestIsTheCombinedOneWhenNothingOverridesIt)
{
    auto network = makeNetwork();
    BodySection* lower = network->lowerBody();
    BodySectionOutputs& out = *lower->block<kBlockOutputs>();
    // The core's own request alone makes the combined one.
    RotateCoreOutputs& core = *lower->rotate()->block<kBlockOutputs>();
    core.rotationRequest = RotationRequest(QMP::Vector3(0.0f, 0.2f, 0.0f), 1.0f);
    core.rotationRequestImportance = 0.5f;
    const auto* wiring = static_cast<const BodySectionWiring*>(lower->moduleWiring());
    // A missing junction would make the rest meaningless, so the test stops here. With one source
    // asking, its request passes through unscaled, 0.2 stays 0.2, and the importance 0.5 travels
    // beside it.
    ASSERT_NE(wiring->junction(BodySectionWiring::outRotationRequest), nullptr);
    lower->moduleWiring()->combineOutputs(lower);
    EXPECT_FLOAT_EQ(out.rotationRequest.request.y, 0.2f);
    EXPECT_FLOAT_EQ(out.rotationRequestImportance, 0.5f);
}
