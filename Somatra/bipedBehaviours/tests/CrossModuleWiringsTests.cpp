// Edges between the head, hazard and interface modules and the blocks of
// other subtrees: each test sets a source field, runs the destination's
// combine and reads the merged field and importance.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

using namespace QMBipedBehaviours;
using somatratest::combineInputs;
using somatratest::makeNetwork;

namespace {

// Feedback counterpart of the combineInputs helper: it hands a module to its own wiring, which
// gathers the module's feedback inputs from the blocks of others. Call it after the sources are
// set, and again after each change to them.
template <class M>
void combineFeedbackInputs(M* module)
{
    module->moduleWiring()->combineFeedbackInputs(module);
}

} // namespace

TEST(HeadEdges, SupportTakesTheBalanceHeadOrientation)
{
    auto network = makeNetwork();
    BalanceManagementOutputs& balance = *network->balanceManagement()->block<kBlockOutputs>();
    // A quaternion of unit length, 0.36 + 0.64 = 1, so normalising on the way would not change the
    // parts checked below. With a single source the importance 0.75 has to arrive unchanged too.
    balance.headOrientation = QMP::Quat(0.0f, 0.6f, 0.0f, 0.8f);
    balance.headOrientationImportance = 0.75f;
    HeadSupport* support = network->heads(0)->support();
    combineInputs(support);
    const HeadSupportInputs& in = *support->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.headOrientation.y, 0.6f);
    EXPECT_FLOAT_EQ(in.headOrientation.w, 0.8f);
    EXPECT_EQ(in.headOrientationImportance, 0.75f);
}

TEST(HeadEdges, HeadReadsTheUpperBodyAndPointTheBodyFrame)
{
    auto network = makeNetwork();
    // The head draws on two blocks of the upper body: the support amount from its feedback outputs
    // and the contact from its feedback inputs. The section is not combined or updated here, so
    // the test fills both by hand.
    BodySectionFeedbackOutputs& upperOut = *network->upperBody()->block<kBlockFeedbackOutputs>();
    BodySectionFeedbackInputs& upperIn = *network->upperBody()->block<kBlockFeedbackInputs>();
    upperOut.supportAmount = 0.4f;
    upperOut.supportAmountImportance = 1.0f;
    upperIn.inContact = true;
    upperIn.inContactImportance = 1.0f;
    Head* head = network->heads(0);
    combineInputs(head);
    const HeadInputs& in = *head->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.supportAmount, 0.4f);
    EXPECT_EQ(in.supportAmountImportance, 1.0f);
    EXPECT_TRUE(in.chestInContact);
    EXPECT_EQ(in.chestInContactImportance, 1.0f);

    BodyFrameFeedbackOutputs& frame = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    // A different amount from the upper body's 0.4, so the check tells which of the two the head's
    // point module reads. The value 0.9 is not scaled by its importance of 0.5; the two travel
    // side by side.
    frame.supportAmount = 0.9f;
    frame.supportAmountImportance = 0.5f;
    combineInputs(head->point());
    const HeadPointInputs& point = *head->point()->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(point.supportAmount, 0.9f);
    EXPECT_EQ(point.supportAmountImportance, 0.5f);
}

TEST(HeadEdges, EyesLookRequestsInOrderLaterEdgeWinsTies)
{
    auto network = makeNetwork();
    HeadEyes* eyes = network->heads(0)->eyes();
    struct Source
    {
        TargetRequest* request;
        float* importance;
    };
    LookBehaviourInterfaceOutputs& look = *network->lookBehaviourInterface()->block<kBlockOutputs>();
    RandomLookOutputs& random = *network->randomLook()->block<kBlockOutputs>();
    SteppingBalanceOutputs& stepping = *network->balanceManagement()->steppingBalance()->block<kBlockOutputs>();
    ObserveBehaviourInterfaceOutputs& observe = *network->observeBehaviourInterface()->block<kBlockOutputs>();
    ImpactPredictorOutputs& impact = *network->hazardManagement()->chestImpactPredictor()->block<kBlockOutputs>();
    FreeFallManagementOutputs& landing = *network->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    ReachForWorldBehaviourInterfaceOutputs& reach = *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    // Row numbers identify the winner: the target's x is set to the row plus one, so x = 3 further
    // down means the stepping balance. Pointers are kept so that the loops can change the live
    // blocks of seven different modules alike.
    const Source sources[] = {{&look.lookTarget, &look.lookTargetImportance},
                              {&random.lookTarget, &random.lookTargetImportance},
                              {&stepping.lookRequest, &stepping.lookRequestImportance},
                              {&observe.lookRequest, &observe.lookRequestImportance},
                              {&impact.hazardLookTarget, &impact.hazardLookTargetImportance},
                              {&landing.landingLookTarget, &landing.landingLookTargetImportance},
                              {&reach.lookRequest, &reach.lookRequestImportance}};
    const HeadEyesInputs& in = *eyes->block<kBlockInputs>();
    for (size_t i = 0; i < std::size(sources); ++i)
        sources[i].request->target = QMP::Vector3(float(i + 1), 0.0f, 0.0f);

    // Each source alone comes through with its importance.
    for (size_t i = 0; i < std::size(sources); ++i)
    {
        // Silencing every source first leaves one asker per pass, so the result cannot come from
        // the pass before. Its 0.3 has to come out as 0.3: the merge does not raise a lone request
        // to full importance.
        for (const Source& s : sources)
            *s.importance = 0.0f;
        *sources[i].importance = 0.3f;
        combineInputs(eyes);
        EXPECT_FLOAT_EQ(in.lookRequest.target.x, float(i + 1)) << "source " << i;
        EXPECT_EQ(in.lookRequestImportance, 0.3f) << "source " << i;
    }

    // The stepping balance's request outweighs the look interface's; in a
    // tie the later edge (stepping after random look) wins.
    for (const Source& s : sources)
        *s.importance = 0.0f;
    // 0.8 beats 0.5 and the loser leaves no trace: x is 3, not a blend with the look interface's
    // 1.
    look.lookTargetImportance = 0.5f;
    stepping.lookRequestImportance = 0.8f;
    combineInputs(eyes);
    EXPECT_FLOAT_EQ(in.lookRequest.target.x, 3.0f);
    look.lookTargetImportance = 0.0f;
    // Random look, with x = 2, now has the same 0.8 as the stepping balance. The look interface
    // was silenced first, so just these two compete and the tie rule alone decides.
    random.lookTargetImportance = 0.8f;
    combineInputs(eyes);
    EXPECT_FLOAT_EQ(in.lookRequest.target.x, 3.0f) << "tie: the later edge";
}

// The same two kinds of source, response and interface, are merged by different rules: by priority
// for the avoid target, by average for the dodge hazard. A change of rule on either input shows up
// here.
TEST(HeadEdges, HazardResponseComesBeforeTheInterfacesInAvoidAndDodge)
{
    auto network = makeNetwork();
    HazardResponseOutputs& response = *network->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    HeadAvoidBehaviourInterfaceOutputs& avoidIf = *network->headAvoidBehaviourInterface()->block<kBlockOutputs>();
    HeadAvoid* avoid = network->heads(0)->avoid();
    response.supportTarget.position = QMP::Vector3(2.0f, 0.0f, 0.0f);
    response.supportTarget.normal = QMP::Vector3(0.0f, 1.0f, 0.0f);
    response.supportTargetImportance = 1.0f;
    combineInputs(avoid);
    const HeadAvoidInputs& avoidIn = *avoid->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(avoidIn.avoidTarget.position.x, 2.0f);
    EXPECT_EQ(avoidIn.avoidTargetImportance, 1.0f);
    // Priority: the interface's target, the later edge, takes over at full
    // importance.
    avoidIf.avoidTarget.position = QMP::Vector3(5.0f, 0.0f, 0.0f);
    avoidIf.avoidTarget.normal = QMP::Vector3(0.0f, 1.0f, 0.0f);
    avoidIf.avoidTargetImportance = 1.0f;
    // Both sources now ask with importance 1, and the result is 5, not the mean of 3.5: the later
    // edge covers the earlier one.
    combineInputs(avoid);
    EXPECT_FLOAT_EQ(avoidIn.avoidTarget.position.x, 5.0f);

    HeadDodgeBehaviourInterfaceOutputs& dodgeIf = *network->headDodgeBehaviourInterface()->block<kBlockOutputs>();
    HeadDodge* dodge = network->heads(0)->dodge();
    response.dodgeHazard.radius = 2.0f;
    response.dodgeHazardImportance = 1.0f;
    dodgeIf.dodgeHazard.radius = 4.0f;
    dodgeIf.dodgeHazardImportance = 1.0f;
    // Equal importances give (2 + 4) / 2 = 3. With the interface's importance at 0 the weight
    // rests on the response alone, which gives 2 and keeps the importance at 1.
    combineInputs(dodge);
    const HeadDodgeInputs& dodgeIn = *dodge->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(dodgeIn.dodgeHazard.radius, 3.0f) << "the two hazards averaged";
    dodgeIf.dodgeHazardImportance = 0.0f;
    combineInputs(dodge);
    EXPECT_FLOAT_EQ(dodgeIn.dodgeHazard.radius, 2.0f);
    EXPECT_EQ(dodgeIn.dodgeHazardImportance, 1.0f);
}

TEST(HazardEdges, HazardManagementReadsTheBodyFrame)
{
    auto network = makeNetwork();
    BodyFrameFeedbackInputs& fi = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    BodyFrameFeedbackOutputs& fo = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    // The transforms come from the frame's feedback inputs, while the chest motion and the support
    // amount come from its feedback outputs. The heights 1.4 and 0.9 differ so that swapped chest
    // and pelvis edges would be caught.
    fi.chestTM = QMP::Matrix34::identity();
    fi.chestTM.translation = QMP::Vector3(0.0f, 1.4f, 0.0f);
    fi.chestTMImportance = 1.0f;
    fi.pelvisTM = QMP::Matrix34::identity();
    fi.pelvisTM.translation = QMP::Vector3(0.0f, 0.9f, 0.0f);
    fi.pelvisTMImportance = 1.0f;
    fo.chestMotion.velocity = QMP::Vector3(3.0f, 0.0f, 0.0f);
    fo.chestMotionImportance = 1.0f;
    fo.supportAmount = 0.25f;
    fo.supportAmountImportance = 1.0f;
    HazardManagement* hazards = network->hazardManagement();
    hazards->moduleWiring()->combineFeedbackInputs(hazards);
    const HazardManagementFeedbackInputs& in = *hazards->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(in.chestTM.translation.y, 1.4f);
    EXPECT_FLOAT_EQ(in.pelvisTM.translation.y, 0.9f);
    EXPECT_EQ(in.chestTMImportance, 1.0f);
    EXPECT_FLOAT_EQ(in.chestMotion.velocity.x, 3.0f);
    EXPECT_FLOAT_EQ(in.supportAmount, 0.25f);
    EXPECT_EQ(in.bodyDynamicStateImportance, 0.0f) << "unset source: importance 0";
}

TEST(HazardEdges, PredictorAndResponseReadTheProtectAndAwarenessInterfaces)
{
    auto network = makeNetwork();
    ProtectBehaviourInterfaceOutputs& protect = *network->protectBehaviourInterface()->block<kBlockOutputs>();
    HazardAwarenessBehaviourInterfaceOutputs& awareness =
        *network->hazardAwarenessBehaviourInterface()->block<kBlockOutputs>();
    ShieldBehaviourInterfaceOutputs& shield = *network->shieldBehaviourInterface()->block<kBlockOutputs>();
    const float parameters[4] = {0.5f, 0.3f, 0.7f, -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        // The source holds four plain numbers, the predictor a structure with named fields: entry
        // 0 must land in hazardSensitivity (0.5) and entry 3 in hazardLookTime (-1). The filter
        // words run from 0x10 to 0x13, so word 3 is 0x13.
        protect.protectParameters[i] = parameters[i];
        protect.collisionFilter[i] = 0x10u + uint32_t(i);
    }
    protect.protectParametersImportance = 1.0f;
    protect.collisionFilterImportance = 1.0f;
    protect.supportTargetWeight = 0.1f;
    protect.dodgeWeight = 0.2f;
    protect.braceWeight = 0.3f;
    protect.placementWeight = 0.4f;
    // The single weights keep their importances in one array instead of a field each, so the loop
    // raises them together. The weights run from 0.1 to 0.4 to show a mix-up at the response.
    for (float& w : protect.singleValuesImportance)
        w = 1.0f;
    awareness.probeSize = 0.2f;
    awareness.probeSizeImportance = 1.0f;
    awareness.ignoreAcceleration = true;
    awareness.ignoreAccelerationImportance = 1.0f;
    awareness.ignoreVerticalPredictionAmount = 0.6f;
    awareness.ignoreVerticalPredictionAmountImportance = 1.0f;
    shield.shieldParameters[0] = 2.0f;
    shield.shieldParameters[1] = 3.0f;
    shield.shieldParameters[2] = 0.5f;
    shield.shieldParametersImportance = 1.0f;
    BodyFrameFeedbackOutputs& frame = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    // The offset of the centre of mass becomes the predictor's support direction. It has length 1,
    // so the check holds whether or not it is normalised on the way.
    frame.comOffsetFromSupport = QMP::Vector3(0.0f, 0.0f, 1.0f);
    frame.comOffsetFromSupportImportance = 1.0f;

    ImpactPredictor* predictor = network->hazardManagement()->chestImpactPredictor();
    combineInputs(predictor);
    combineFeedbackInputs(predictor);
    const ImpactPredictorInputs& pin = *predictor->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(pin.protectParameters.hazardSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(pin.protectParameters.hazardLookTime, -1.0f);
    EXPECT_EQ(pin.collisionFilter[3], 0x13u);
    EXPECT_FLOAT_EQ(pin.probeSize, 0.2f);
    EXPECT_TRUE(pin.ignoreAcceleration);
    EXPECT_FLOAT_EQ(pin.ignoreVerticalPredictionAmount, 0.6f);
    EXPECT_FLOAT_EQ(predictor->block<kBlockFeedbackInputs>()->supportDirection.z, 1.0f);

    // Without importance the filter keeps its last value, its importance 0.
    protect.collisionFilter[3] = 0x99u;
    // The new word 0x99 must not get through. Because the old 0x13 stays in the input, a reader
    // cannot tell from the words that they are stale and has to look at the importance.
    protect.collisionFilterImportance = 0.0f;
    combineInputs(predictor);
    EXPECT_EQ(pin.collisionFilter[3], 0x13u);
    EXPECT_EQ(pin.collisionFilterImportance, 0.0f);

    HazardResponse* response = network->hazardManagement()->hazardResponse();
    combineInputs(response);
    const HazardResponseInputs& rin = *response->block<kBlockInputs>();
    // Entry 1 of the shield parameters, 3, is the spin threshold; entries 0 and 2 hold other
    // values, so a shift by one would show.
    EXPECT_FLOAT_EQ(rin.shieldParameters.shieldSpinThreshold, 3.0f);
    EXPECT_FLOAT_EQ(rin.supportTargetWeight, 0.1f);
    EXPECT_FLOAT_EQ(rin.dodgeWeight, 0.2f);
    EXPECT_FLOAT_EQ(rin.braceWeight, 0.3f);
    EXPECT_FLOAT_EQ(rin.placementWeight, 0.4f);
}

TEST(HazardEdges, FreeFallTakesTheLargestLimbSupportAndTheInterface)
{
    auto network = makeNetwork();
    FreeFallBehaviourInterfaceOutputs& ff = *network->freeFallBehaviourInterface()->block<kBlockOutputs>();
    ff.freeFallParameters.orientationTime = 0.8f;
    ff.freeFallParametersImportance = 1.0f;
    // The first two numbers go to the arms and the last two to the legs, so the largest, 0.7, sits
    // on leg 0. It must come out whole: the mean of the four would be 0.35.
    const float supports[4] = {0.2f, 0.1f, 0.7f, 0.4f};
    for (int i = 0; i < 2; ++i)
    {
        LimbSupportFeedbackOutputs& arm = *network->arms(i)->support()->block<kBlockFeedbackOutputs>();
        arm.supportAmount = supports[i];
        arm.supportAmountImportance = 1.0f;
        LimbSupportFeedbackOutputs& leg = *network->legs(i)->support()->block<kBlockFeedbackOutputs>();
        leg.supportAmount = supports[2 + i];
        leg.supportAmountImportance = 1.0f;
    }
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.anyPartInContact = true;
    frame.anyPartInContactImportance = 1.0f;
    FreeFallManagement* fall = network->hazardManagement()->freeFallManagement();
    // Two combines are needed, since the parameters are checked in the inputs while the support
    // amount and the contact are checked in the feedback inputs.
    combineInputs(fall);
    combineFeedbackInputs(fall);
    EXPECT_FLOAT_EQ(fall->block<kBlockInputs>()->freeFallParameters.orientationTime, 0.8f);
    const FreeFallManagementFeedbackInputs& in = *fall->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(in.supportAmount, 0.7f);
    EXPECT_TRUE(in.inContact);
}

TEST(HazardEdges, ShieldManagementWinnerTakesAllLaterEdgeOnATie)
{
    auto network = makeNetwork();
    HazardResponseOutputs& response = *network->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    ShieldBehaviourInterfaceOutputs& shield = *network->shieldBehaviourInterface()->block<kBlockOutputs>();
    ShieldActionBehaviourInterfaceOutputs& action = *network->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    ShieldManagement* management = network->hazardManagement()->shieldManagement();
    const ShieldManagementInputs& in = *management->block<kBlockInputs>();
    // The first edge of the direction comes from the hazard response, but the first edge of the
    // amount and of the time limit comes from the shield interface. The shield action interface is
    // the second edge of all three.
    response.shieldDirection = QMP::Vector3(1.0f, 0.0f, 0.0f);
    action.shieldDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    shield.shieldAmount = 0.5f;
    action.shieldAmount = 0.9f;
    shield.shieldTimeLimit = 2.0f;
    action.shieldTimeLimit = 4.0f;
    struct Case
    {
        float first, second;
        bool secondWins;
    } cases[] = {{0.8f, 0.3f, false}, {0.3f, 0.8f, true}, {0.5f, 0.5f, true}};
    for (const Case& c : cases)
    {
        response.shieldDirectionImportance = shield.shieldAmountImportance = shield.shieldTimeLimitImportance = c.first;
        action.shieldDirectionImportance = action.shieldAmountImportance = action.shieldTimeLimitImportance = c.second;
        // The whole value comes from one side. For importances 0.8 and 0.3 a weighted mean of the
        // amounts would be (0.8 * 0.5 + 0.3 * 0.9) / 1.1, about 0.61, but the winner's 0.5 is
        // expected, with the winner's importance and not the sum.
        combineInputs(management);
        EXPECT_FLOAT_EQ(in.shieldDirection.y, c.secondWins ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(in.shieldAmount, c.secondWins ? 0.9f : 0.5f);
        EXPECT_FLOAT_EQ(in.shieldTimeLimit, c.secondWins ? 4.0f : 2.0f);
        EXPECT_FLOAT_EQ(in.shieldAmountImportance, c.secondWins ? c.second : c.first);
    }
}

TEST(HazardEdges, EnvironmentAndProbesReadObserveAndTheEyes)
{
    auto network = makeNetwork();
    ObserveBehaviourInterfaceOutputs& observe = *network->observeBehaviourInterface()->block<kBlockOutputs>();
    // The parameters are written as raw memory here and read as an array on the other side, so the
    // layout is what counts: float i of the structure must become entry i. Clearing the structure
    // first leaves no unset bytes beyond the 17 floats. Each float is i + 0.5, so entry 16 is
    // 16.5.
    std::memset(static_cast<void*>(&observe.observeParameters), 0, sizeof(observe.observeParameters));
    float words[17];
    for (int i = 0; i < 17; ++i)
        words[i] = float(i) + 0.5f;
    std::memcpy(static_cast<void*>(&observe.observeParameters), words, sizeof(words));
    observe.observeParametersImportance = 1.0f;
    EnvironmentAwareness* environment = network->environmentAwareness();
    combineInputs(environment);
    const EnvironmentAwarenessInputs& ein = *environment->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(ein.observeParameters[0], 0.5f);
    EXPECT_FLOAT_EQ(ein.observeParameters[16], 16.5f);
    EXPECT_EQ(ein.observeParametersImportance, 1.0f);

    HeadEyesOutputs& eyes = *network->heads(0)->eyes()->block<kBlockOutputs>();
    eyes.focusPosition = QMP::Vector3(1.0f, 2.0f, 3.0f);
    eyes.focusPositionImportance = 1.0f;
    eyes.focusRange = 4.0f;
    eyes.focusRangeImportance = 0.5f;
    SceneProbes* probes = network->sceneProbes();
    // The eyes' focus becomes the place to probe: the position gives the centre and the range the
    // radius. The probe weight is a plain value filled from the range's importance, 0.5, and not
    // from the position's, which is 1.
    combineInputs(probes);
    const SceneProbesInputs& pin = *probes->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(pin.probeCentre.z, 3.0f);
    EXPECT_FLOAT_EQ(pin.probeRadius, 4.0f);
    EXPECT_EQ(pin.probeWeight, 0.5f);
}

TEST(InterfaceEdges, FeedbackFromTheHazardModulesAndTheReaches)
{
    auto network = makeNetwork();
    ImpactPredictorFeedbackOutputs& predictor =
        *network->hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    predictor.hazard.approachSpeed = 6.0f;
    predictor.hazardImportance = 0.7f;
    FreeFallManagementFeedbackOutputs& fall =
        *network->hazardManagement()->freeFallManagement()->block<kBlockFeedbackOutputs>();
    fall.orientationError = 0.5f;
    fall.orientationErrorImportance = 1.0f;
    fall.isFalling = true;
    fall.isFallingImportance = 1.0f;

    HazardAwarenessBehaviourInterface* awareness = network->hazardAwarenessBehaviourInterface();
    // The order matters: the first call fetches the predictor's hazard into the feedback inputs,
    // the second passes it on to the feedback outputs. The importance 0.7 has to survive both
    // steps.
    combineFeedbackInputs(awareness);
    awareness->moduleWiring()->combineFeedbackOutputs(awareness);
    EXPECT_FLOAT_EQ(awareness->block<kBlockFeedbackInputs>()->predictedHazard.approachSpeed, 6.0f);
    EXPECT_FLOAT_EQ(awareness->block<kBlockFeedbackOutputs>()->predictedHazard.approachSpeed, 6.0f);
    EXPECT_EQ(awareness->block<kBlockFeedbackOutputs>()->predictedHazardImportance, 0.7f);

    ProtectBehaviourInterface* protect = network->protectBehaviourInterface();
    combineFeedbackInputs(protect);
    EXPECT_FLOAT_EQ(protect->block<kBlockFeedbackInputs>()->hazard.approachSpeed, 6.0f);

    FreeFallBehaviourInterface* freeFall = network->freeFallBehaviourInterface();
    combineFeedbackInputs(freeFall);
    EXPECT_FLOAT_EQ(freeFall->block<kBlockFeedbackInputs>()->orientationError, 0.5f);
    EXPECT_TRUE(freeFall->block<kBlockFeedbackInputs>()->isFalling);

    // A fall alone raises the shield interface's hold-or-fall flag.
    ShieldBehaviourInterface* shield = network->shieldBehaviourInterface();
    combineFeedbackInputs(shield);
    EXPECT_TRUE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);
    // The importance stays at 1 and just the value drops, so the flag has to follow the value. It
    // takes another combine before the change is seen.
    fall.isFalling = false;
    combineFeedbackInputs(shield);
    EXPECT_FALSE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);

    for (int32_t i = 0; i < 2; ++i)
    {
        ArmReachForWorldFeedbackOutputs& reach = *network->arms(i)->reachForWorld()->block<kBlockFeedbackOutputs>();
        // Distances of 0.25 and 0.5 for arms 0 and 1, so each entry of the interface's array can
        // be traced to its own arm.
        reach.distanceToTarget = 0.25f * float(i + 1);
        reach.distanceToTargetImportance = 1.0f;
    }
    ReachForWorldBehaviourInterface* world = network->reachForWorldBehaviourInterface();
    combineFeedbackInputs(world);
    EXPECT_FLOAT_EQ(world->block<kBlockFeedbackInputs>()->armDistanceToTarget[0], 0.25f);
    EXPECT_FLOAT_EQ(world->block<kBlockFeedbackInputs>()->armDistanceToTarget[1], 0.5f);

    ReachForBodyFeedbackOutputs& bodyReach = *network->bodyFrame()->reachForBody()->block<kBlockFeedbackOutputs>();
    bodyReach.reachForBodyFeedback = 0.6f;
    bodyReach.reachForBodyFeedbackImportance = 1.0f;
    ReachForBodyBehaviourInterface* body = network->reachForBodyBehaviourInterface();
    combineFeedbackInputs(body);
    EXPECT_FLOAT_EQ(body->block<kBlockFeedbackInputs>()->reachForBodyFeedback, 0.6f);
}

TEST(InterfaceEdges, BalanceRandomLookAndIdleAwakeFeedback)
{
    auto network = makeNetwork();
    SteppingBalanceFeedbackOutputs& stepping =
        *network->balanceManagement()->steppingBalance()->block<kBlockFeedbackOutputs>();
    stepping.steppingTimerA = 1.5f;
    stepping.steppingTimerB = 0.5f;
    // A whole number among floats: the counter must arrive as 3. The two timers differ, 1.5 and
    // 0.5, so that A and B cannot be exchanged unnoticed.
    stepping.steppingCounter = 3;
    stepping.steppingTimerAImportance = stepping.steppingTimerBImportance = stepping.steppingCounterImportance = 1.0f;
    BalanceBehaviourInterface* balance = network->balanceBehaviourInterface();
    combineFeedbackInputs(balance);
    const BalanceBehaviourInterfaceFeedbackInputs& bin = *balance->block<kBlockFeedbackInputs>();
    EXPECT_FLOAT_EQ(bin.steppingTimerA, 1.5f);
    EXPECT_FLOAT_EQ(bin.steppingTimerB, 0.5f);
    EXPECT_EQ(bin.steppingCounter, 3);
    EXPECT_EQ(bin.steppingCounterImportance, 1.0f);

    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.pelvisTM = QMP::Matrix34::identity();
    frame.pelvisTM.translation = QMP::Vector3(0.0f, 0.9f, 0.0f);
    frame.pelvisTMImportance = 1.0f;
    HeadFeedbackOutputs& head = *network->heads(0)->block<kBlockFeedbackOutputs>();
    head.headPosition = QMP::Vector3(0.0f, 1.6f, 0.0f);
    head.headPositionImportance = 1.0f;
    head.inContact = true;
    head.inContactImportance = 1.0f;
    RandomLook* look = network->randomLook();
    // The look frame is put together from two modules: the body frame's pelvis transform gives
    // lookFrameForward, at height 0.9, and the head's position gives lookFrameOrigin, at 1.6.
    combineFeedbackInputs(look);
    EXPECT_FLOAT_EQ(look->block<kBlockFeedbackInputs>()->lookFrameForward.translation.y, 0.9f);
    EXPECT_FLOAT_EQ(look->block<kBlockFeedbackInputs>()->lookFrameOrigin.y, 1.6f);

    IdleAwakeBehaviourInterface* idle = network->idleAwakeBehaviourInterface();
    // The head's contact was set above, before random look was combined, and is still in the
    // head's block. No spine contact was reported, and the head's must not raise the spine flag.
    combineFeedbackInputs(idle);
    EXPECT_TRUE(idle->block<kBlockFeedbackInputs>()->headInContact);
    EXPECT_FALSE(idle->block<kBlockFeedbackInputs>()->spineInContact);
}
