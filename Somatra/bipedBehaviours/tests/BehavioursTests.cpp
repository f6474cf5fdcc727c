/*
 * Drives the behaviours' parameter records through the ways data gets in and out: creation from
 * the definition table, control and message arrays or the attributes that hold them, animation
 * inputs, output slots, emitted messages, and saving and loading. Several tests loop over
 * kBehaviourRows to cover the 25 behaviours at once, while Balance, Hold and a few others are
 * checked member by member. Arrays are often filled with values that name their own index, so a
 * value in a member tells which element it came from. Members that receive nothing have to keep
 * the values they were created with.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "SR/AttribDataBehaviour.h"

#include "KR/AttribDataTypes.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

#include "BehaviourRows.inc"

using namespace QMBipedBehaviours;

TEST(BehaviourDefsTest, TableInIdOrderMakesEachBehaviour)
{
    BipedBehaviourDefs defs;
    ASSERT_EQ(defs.getNumBehaviourDefs(), 25u);
    ASSERT_EQ(std::size(kBehaviourRows), size_t(25));
    // Ids start at 1 and table positions at 0, so position i makes id i + 1: position 13 gives id
    // 14, Hold. Position 25 is one past the end and has to give null.
    for (uint32_t i = 0; i < 25; ++i)
    {
        const SR::BehaviourDef* def = defs.getBehaviourDef(i);
        ASSERT_NE(def, nullptr);
        std::unique_ptr<SR::Behaviour> behaviour(def->newInstance());
        EXPECT_EQ(behaviour->getBehaviourID(), kBehaviourRows[i].id);
        EXPECT_EQ(behaviour->getBehaviourID(), int32_t(i + 1));
        EXPECT_STREQ(behaviour->getBehaviourName(), kBehaviourRows[i].name);
        EXPECT_EQ(behaviour->getDefinition(), nullptr) << "the caller hands the definition over";
    }
    std::unique_ptr<SR::Behaviour> hold(defs.getBehaviourDef(13)->newInstance());
    EXPECT_EQ(hold->getBehaviourID(), 14);
    EXPECT_STREQ(hold->getBehaviourName(), "Hold");
    std::unique_ptr<SR::Behaviour> holdAction(defs.getBehaviourDef(14)->newInstance());
    EXPECT_STREQ(holdAction->getBehaviourName(), "HoldAction");
    EXPECT_EQ(defs.getBehaviourDef(25), nullptr);
}

TEST(BehavioursTest, AnimationInputsUsedPerBehaviour)
{
    for (const BehaviourRow& row : kBehaviourRows)
    {
        std::unique_ptr<SR::BehaviourDef> def(row.makeDef());
        std::unique_ptr<SR::Behaviour> behaviour(def->newInstance());
        // Wanted inputs are the indices below the row's count: a count of 1 accepts index 0 and
        // refuses 1, 2 and 1000.
        for (uint32_t index : {0u, 1u, 2u, 1000u})
            EXPECT_EQ(behaviour->isAnimationInputWanted(index), index < row.animationInputs) << row.name << " " << index;
    }
}

TEST(BehavioursTest, FreshBalanceHoldsItsDefaults)
{
    BalanceBehaviour balance;
    // No parameters have been applied, so these are the creation values. They matter beyond this
    // test, because a member whose parameter element is missing keeps them.
    const BalanceBehaviourData& data = balance.getData();
    EXPECT_EQ(data.stepParam4, -1);
    EXPECT_EQ(data.steppingParam1, 3);
    EXPECT_FLOAT_EQ(data.leanGain, 490.144f);
    EXPECT_FLOAT_EQ(data.minRotationZ, -45.0f);
    EXPECT_FLOAT_EQ(data.minRotationX, -30.0f);
    EXPECT_FLOAT_EQ(data.maxRotationX, 30.0f);
    EXPECT_FLOAT_EQ(data.minRotationY, -45.0f);
    EXPECT_FLOAT_EQ(data.maxRotationY, 45.0f);
    EXPECT_TRUE(data.supportWithLegs);
    EXPECT_FALSE(data.supportWithArms);
    EXPECT_FLOAT_EQ(data.poseWeightCopy0To4[2], 1.0f);
    EXPECT_FLOAT_EQ(data.spareFloats1[4], 0.0f);
    EXPECT_FALSE(data.spareFlags0[0]);
    EXPECT_TRUE(data.spareFlags0[1]);
    EXPECT_EQ(data.emittedMessages, 0u);
}

TEST(BehavioursTest, WindmillAndPedalStartTheirUnsetMembersAlike)
{
    ArmsWindmillBehaviour windmill;
    LegsPedalBehaviour pedal;
    const float expected[4] = {0, 0, 90, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(windmill.getData().unsetFloats0[i], expected[i]);
        EXPECT_FLOAT_EQ(pedal.getData().unsetFloats0[i], expected[i]);
    }
}

TEST(BehavioursTest, ControlParamsConvertIntegersToFlagsAndFloatsToVectors)
{
    BalanceBehaviour balance;
    std::vector<float> floats(21, 0.5f);
    floats[0] = 1;
    floats[1] = 2;
    floats[2] = 3;
    floats[19] = 19;
    // A non-zero integer counts as true, negative ones included: 2 and -1 set their flags, 0
    // clears the third.
    const std::vector<int32_t> ints = {2, -1, 0};
    BalanceBehaviourData& data = balance.getData();
    // Three floats are read into a four-component vector. Starting w at 7 shows that the write
    // also resets the fourth component to 0.
    data.desiredVelocity.w = 7.0f;
    ASSERT_TRUE(balance.applyControlArrays({ints.data(), uint32_t(ints.size()), floats.data(), uint32_t(floats.size())}));
    EXPECT_EQ(data.desiredVelocity.x, 1.0f);
    EXPECT_EQ(data.desiredVelocity.y, 2.0f);
    EXPECT_EQ(data.desiredVelocity.z, 3.0f);
    EXPECT_EQ(data.desiredVelocity.w, 0.0f);
    EXPECT_FLOAT_EQ(data.assistOrientationStrength, 19.0f);
    EXPECT_TRUE(data.velocityInSupportFrame);
    EXPECT_TRUE(data.steppingFlag);
    EXPECT_FALSE(data.assistReactThroughFeet);
    uint8_t stored;
    // The byte is copied out because reading the bool as a bool could hide a stored 2. It has to
    // be exactly 1, since the records are saved and compared as raw bytes.
    std::memcpy(&stored, &data.velocityInSupportFrame, 1);
    EXPECT_EQ(stored, 1);
}

TEST(BehavioursTest, MessageParamsFillBothCopiesAndSpareTheRest)
{
    IdleAwakeBehaviour idle;
    std::vector<float> floats(21);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = 100.0f + float(i);
    IdleAwakeBehaviourData& data = idle.getData();
    // IdleAwake reads no message integers, so a null pointer with count 0 is accepted and the call
    // still answers true.
    ASSERT_TRUE(idle.applyMessageArrays({nullptr, 0, floats.data(), uint32_t(floats.size())}));
    // Floats 15 to 20 fill both the pose's limb weights and their copy.
    for (uint32_t i = 15; i <= 20; ++i)
    {
        EXPECT_FLOAT_EQ(data.pose.limbWeights[i - 15], 100.0f + float(i));
        EXPECT_FLOAT_EQ(data.poseLimbWeightCopy[i - 15], 100.0f + float(i));
    }
    EXPECT_FLOAT_EQ(data.lookHeight, 114.0f);
    EXPECT_FLOAT_EQ(data.unsetFloats0[0], 0.25f);
}

// A float that is not finite or lies past any physical size (3e38 as a
// strength, a velocity component of 1e7) is refused where it is read: its
// member keeps the last good value (a vector keeps all three components),
// the call answers false, and the other members still take theirs.
TEST(BehavioursTest, ControlFloatsThatAreNotFiniteOrOutOfRangeKeepTheLastGoodValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Besides NaN and the infinities there are two finite values past the limit, one of either
    // sign, so a test for finiteness alone would not pass.
    for (const float bad : {nan, inf, -inf, 3e38f, -1e7f})
    {
        SCOPED_TRACE(bad);
        BalanceBehaviour balance;
        BalanceBehaviourData& data = balance.getData();
        std::vector<float> floats(21, 0.5f);
        floats[19] = 19.0f;
        const std::vector<int32_t> ints = {1, 1, 1};
        // This holds pointers into ints and floats, not copies. The second call below goes through
        // the same struct and sees the bad elements written in between; growing a vector here
        // could leave the pointers dangling.
        const BehaviourParamArrays good{ints.data(), uint32_t(ints.size()), floats.data(), uint32_t(floats.size())};
        ASSERT_TRUE(balance.applyControlArrays(good));
        floats[19] = bad;
        // Element 1 is the y component. One refused component holds back the whole vector, so x
        // and z are not taken either.
        floats[1] = bad;
        // Element 20 comes after both bad ones and must still be stored: a refusal turns the
        // answer to false but does not stop the reading.
        floats[20] = 0.25f;
        EXPECT_FALSE(balance.applyControlArrays(good));
        EXPECT_EQ(data.assistOrientationStrength, 19.0f);
        EXPECT_EQ(data.desiredVelocity.x, 0.5f);
        EXPECT_EQ(data.desiredVelocity.y, 0.5f);
        EXPECT_EQ(data.desiredVelocity.z, 0.5f);
        EXPECT_EQ(data.assistPositionStrength, 0.25f);
    }
}

// Arrays one element short of what a record reads are answered false (the
// member of the missing element keeps its value); arrays of exactly the
// needed length are taken whole.
TEST(BehavioursTest, ParamArraysShorterThanTheRecordReadsAreReported)
{
    for (const BehaviourRow& row : kBehaviourRows)
    {
        const BehaviourParamNeeds* needs = getBehaviourParamNeeds(row.id);
        ASSERT_NE(needs, nullptr);
        std::unique_ptr<SR::BehaviourDef> def(row.makeDef());
        std::unique_ptr<SR::Behaviour> behaviour(def->newInstance());
        // The vectors serve both the control and the message calls, hence the larger of the two
        // needs. The extra element keeps them non-empty for a behaviour that needs nothing, and 42
        // is a value the range check lets through, so a refusal can come from the length alone.
        std::vector<int32_t> ints(std::max(needs->controlInts, needs->messageInts) + 1, 1);
        std::vector<float> floats(std::max(needs->controlFloats, needs->messageFloats) + 1, 42.0f);

        auto* b = dynamic_cast<ParamBehaviour*>(behaviour.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getParamNeeds().messageFloats, needs->messageFloats);
        // The counts are unsigned, so without this guard a need of 0 minus 1 would wrap to a huge
        // count that claims elements the vector does not have.
        if (needs->controlInts > 0)
        {
            EXPECT_FALSE(b->applyControlArrays({ints.data(), needs->controlInts - 1, floats.data(), needs->controlFloats})) << row.name;
        }
        if (needs->controlFloats > 0)
        {
            EXPECT_FALSE(b->applyControlArrays({ints.data(), needs->controlInts, floats.data(), needs->controlFloats - 1})) << row.name;
            EXPECT_FALSE(b->applyControlArrays({nullptr, 0, nullptr, 0})) << row.name;
        }
        if (needs->messageInts > 0)
        {
            EXPECT_FALSE(b->applyMessageArrays({ints.data(), needs->messageInts - 1, floats.data(), needs->messageFloats})) << row.name;
        }
        if (needs->messageFloats > 0)
        {
            EXPECT_FALSE(b->applyMessageArrays({ints.data(), needs->messageInts, floats.data(), needs->messageFloats - 1})) << row.name;
        }
        EXPECT_TRUE(b->applyControlArrays({ints.data(), needs->controlInts, floats.data(), needs->controlFloats})) << row.name;
        EXPECT_TRUE(b->applyMessageArrays({ints.data(), needs->messageInts, floats.data(), needs->messageFloats})) << row.name;
    }
    // Valid ids are 1 to 25, so both neighbours have to give null.
    EXPECT_EQ(getBehaviourParamNeeds(0), nullptr);
    EXPECT_EQ(getBehaviourParamNeeds(26), nullptr);

    const BehaviourParamNeeds& balance = BalanceBehaviourData::kParamNeeds;
    EXPECT_EQ(balance.controlInts, 3u);
    EXPECT_EQ(balance.controlFloats, 21u);
    EXPECT_EQ(balance.messageInts, 15u);
    EXPECT_EQ(balance.messageFloats, 91u);
}

// Balance's parameters, read from a table of (array, element) -> member:
// each source element set to a value of its own lands in its member; a member
// whose element lies past the array's end keeps its creation value.
TEST(BehavioursTest, BalanceReadsEachParameterIntoItsMember)
{
    std::vector<float> floats(91);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = 1000.0f + float(i);
    // Integers are 0 except where a value is wanted, so a bool that reads true must have picked up
    // a marked element.
    std::vector<int32_t> ints(15, 0);
    ints[5] = 1;
    ints[6] = 66;
    ints[9] = 99;
    ints[13] = 7; // any non-zero reads as true and is stored as 1

    struct FloatCase
    {
        const char* name;
        // A pointer to member lets one loop check different fields: d.*(c.member) reads the field,
        // and its expected value is 1000 plus the element index, so 1052 for leanGain.
        float BalanceBehaviourData::*member;
        uint32_t element;
    };
    const FloatCase floatCases[] = {
        {"leanGain", &BalanceBehaviourData::leanGain, 52},
        {"maxRotationZ", &BalanceBehaviourData::maxRotationZ, 36},
        {"stepParam26", &BalanceBehaviourData::stepParam26, 71},
        {"steppingParam7", &BalanceBehaviourData::steppingParam7, 26},
        {"poseWeightCopy11", &BalanceBehaviourData::poseWeightCopy11, 90},
        {"stepDirectionThreshold", &BalanceBehaviourData::stepDirectionThreshold, 77},
    };
    BalanceBehaviour balance;
    ASSERT_TRUE(balance.applyMessageArrays({ints.data(), 15, floats.data(), 91}));
    const BalanceBehaviourData& d = balance.getData();
    for (const FloatCase& c : floatCases)
        EXPECT_FLOAT_EQ(d.*(c.member), 1000.0f + float(c.element)) << c.name;
    EXPECT_EQ(d.stepParam4, 66);
    EXPECT_EQ(d.steppingParam1, 99);
    EXPECT_TRUE(d.assistanceEnabled);
    // This flag is created true, so false proves that the 0 in its source element was written.
    EXPECT_FALSE(d.supportWithLegs);
    uint8_t stored = 0;
    std::memcpy(&stored, &d.cacheReadinessPose, 1);
    EXPECT_EQ(stored, 1);
    // Floats 83 and 84 end the balance pose's weights and 85 begins the readiness pose's, so a
    // table shifted by one element shows up at this seam.
    EXPECT_FLOAT_EQ(d.poseWeightCopy0To4[4], 1083.0f);
    EXPECT_FLOAT_EQ(d.balancePose.limbWeights[5], 1084.0f);
    EXPECT_FLOAT_EQ(d.readinessPose.limbWeights[0], 1085.0f);

    // The message floats end after element 52: leanGain is read, the later
    // ones keep their creation values.
    BalanceBehaviour shortParams;
    // With 53 floats the last element present is 52. The call answers false, yet it does not undo
    // what it could read: leanGain becomes 1052, while element 71 for stepParam26 is missing and
    // leaves 1.49244 in place.
    EXPECT_FALSE(shortParams.applyMessageArrays({ints.data(), 15, floats.data(), 53}));
    EXPECT_FLOAT_EQ(shortParams.getData().leanGain, 1052.0f);
    EXPECT_FLOAT_EQ(shortParams.getData().velocityLeanGain, 0.588975f);
    EXPECT_FLOAT_EQ(shortParams.getData().stepParam26, 1.49244f);
}

TEST(BehavioursTest, StateRoundTripRestoresEveryMember)
{
    BalanceBehaviour source;
    std::vector<float> floats(91);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(i) * 0.25f;
    std::vector<int32_t> ints(15);
    for (size_t i = 0; i < ints.size(); ++i)
        ints[i] = int32_t(i % 3) - 1;
    ASSERT_TRUE(source.applyControlArrays({ints.data(), 15, floats.data(), 91}));
    ASSERT_TRUE(source.applyMessageArrays({ints.data(), 15, floats.data(), 91}));

    alignas(16) uint8_t memory[4096];
    KR::PhysicsSerialisationBuffer buffer(memory, sizeof(memory));
    ASSERT_TRUE(source.saveState(buffer));
    // One extra byte per animation input follows the record, and Balance has two such inputs.
    EXPECT_EQ(buffer.getUsed(), sizeof(BalanceBehaviourData) + 2);

    BalanceBehaviour target;
    // Loading reads from the buffer's current position, which saving left at the end, so it has to
    // go back to the start first.
    buffer.rewind();
    ASSERT_TRUE(target.loadState(buffer));
    // memcmp compares padding too, so loading has to bring back the record's bytes as a whole and
    // not just its named members.
    EXPECT_EQ(std::memcmp(&source.getData(), &target.getData(), sizeof(BalanceBehaviourData)), 0);
    EXPECT_TRUE(target.isAnimationInputWanted(1));
}

TEST(BehavioursTest, StoreIntoAShortBufferAndCorruptRestoresFail)
{
    IdleAwakeBehaviour idle;
    // IdleAwake has one animation input, so its saved state is the record plus one flag byte, and
    // this array fits it exactly.
    alignas(16) uint8_t memory[sizeof(IdleAwakeBehaviourData) + 1];
    {
        KR::PhysicsSerialisationBuffer exact(memory, sizeof(memory));
        EXPECT_TRUE(idle.saveState(exact));
        KR::PhysicsSerialisationBuffer shortBuffer(memory, sizeof(memory) - 1);
        EXPECT_FALSE(idle.saveState(shortBuffer));
    }
    struct Case
    {
        const char* name;
        uint32_t size;
        uint8_t lastByte;
    };
    // The first and last cases cut the buffer short and keep a good flag of 1, so the length alone
    // fails them; the middle two have the full length and a spoilt flag.
    const Case cases[] = {
        {"missing flag byte", uint32_t(sizeof(IdleAwakeBehaviourData)), 1},
        {"flag byte 2", uint32_t(sizeof(memory)), 2},
        {"flag byte 0xff", uint32_t(sizeof(memory)), 0xff},
        {"empty", 0, 1},
    };
    for (const Case& c : cases)
    {
        IdleAwakeBehaviour source;
        // 3 differs from the created value of 1, so a load that copied the record before it found
        // the fault would leave 3 in the target.
        std::vector<float> floats(21, 3.0f);
        ASSERT_TRUE(source.applyMessageArrays({nullptr, 0, floats.data(), 21}));
        KR::PhysicsSerialisationBuffer store(memory, sizeof(memory));
        ASSERT_TRUE(source.saveState(store));
        memory[sizeof(memory) - 1] = c.lastByte;

        IdleAwakeBehaviour target;
        KR::PhysicsSerialisationBuffer restore(memory, c.size);
        EXPECT_FALSE(target.loadState(restore)) << c.name;
        EXPECT_FLOAT_EQ(target.getData().poseLimbWeightCopy[0], 1.0f) << c.name << ": state kept";
    }
}

} // namespace

namespace {

// The load-time check: each behaviour's arrays must reach the highest index
// its copies read, one short in any array refuses it.
TEST(BehavioursTest, LoadCheckRefusesArraysShortInAnyOfTheFour)
{
    for (const BehaviourRow& row : kBehaviourRows)
    {
        const QMBipedBehaviours::BehaviourParamNeeds& n = *QMBipedBehaviours::getBehaviourParamNeeds(row.id);
        EXPECT_TRUE(QMBipedBehaviours::behaviourParamsFit(row.id, n.controlInts, n.controlFloats, n.messageInts, n.messageFloats)) << row.name;
        if (n.controlInts)
        {
            EXPECT_FALSE(QMBipedBehaviours::behaviourParamsFit(row.id, n.controlInts - 1, n.controlFloats, n.messageInts, n.messageFloats)) << row.name;
        }
        if (n.controlFloats)
        {
            EXPECT_FALSE(QMBipedBehaviours::behaviourParamsFit(row.id, n.controlInts, n.controlFloats - 1, n.messageInts, n.messageFloats)) << row.name;
        }
        if (n.messageInts)
        {
            EXPECT_FALSE(QMBipedBehaviours::behaviourParamsFit(row.id, n.controlInts, n.controlFloats, n.messageInts - 1, n.messageFloats)) << row.name;
        }
        if (n.messageFloats)
        {
            EXPECT_FALSE(QMBipedBehaviours::behaviourParamsFit(row.id, n.controlInts, n.controlFloats, n.messageInts, n.messageFloats - 1)) << row.name;
        }
    }
    EXPECT_FALSE(QMBipedBehaviours::behaviourParamsFit(0, 1000, 1000, 1000, 1000));
    // Hold reads up to integer 11 and float 32 of its message parameters.
    const QMBipedBehaviours::BehaviourParamNeeds& hold = *QMBipedBehaviours::getBehaviourParamNeeds(14);
    // A need is the highest index read plus one, so index 11 gives 12 and index 32 gives 33.
    EXPECT_EQ(hold.messageInts, 12u);
    EXPECT_EQ(hold.messageFloats, 33u);
    EXPECT_EQ(hold.controlInts, 6u);
}

} // namespace

namespace {

using namespace QMBipedBehaviours;

// The control-parameter state attribute (type 96) feeds the record; an
// attribute of another type, or none, changes nothing.
TEST(BehavioursTest, ControlStateAttributeFeedsTheRecord)
{
    const QMP::Memory::Requirements req = SR::AttribDataBehaviourState::getMemoryRequirements(3, 21);
    alignas(16) static uint8_t memory[4096];
    ASSERT_LE(req.size, sizeof(memory));
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::AttribDataBehaviourState* state = SR::AttribDataBehaviourState::init(resource, 3, 21, 1);
    // Float i holds i + 0.5, so 13.5 in groundPoint.x means it was read from float 13, and 18.5 in
    // groundNormal.z means float 18.
    for (uint32_t i = 0; i < 21; ++i)
        state->m_floats->values<float>()[i] = float(i) + 0.5f;
    for (uint32_t i = 0; i < 3; ++i)
        state->m_ints->values<int32_t>()[i] = int32_t(i);

    BalanceBehaviour balance;
    balance.applyControlParams(state);
    const BalanceBehaviourData& d = balance.getData();
    EXPECT_EQ(d.groundPoint.x, 13.5f);
    EXPECT_EQ(d.groundNormal.z, 18.5f);
    EXPECT_EQ(d.armStepStrength[1], 12.5f);
    EXPECT_FALSE(d.velocityInSupportFrame);
    EXPECT_TRUE(d.assistReactThroughFeet);

    BalanceBehaviour untouched;
    // The same state keeps its data and just gets another type, so the type check alone must stop
    // it from being read.
    state->m_typeID = SR::kAttribTypeBehaviourParameters;
    untouched.applyControlParams(state);
    untouched.applyControlParams(nullptr);
    EXPECT_EQ(untouched.getData().groundPoint.x, 0.0f);
}

TEST(BehavioursTest, BalanceHandsOutItsOutputsAndMessages)
{
    BalanceBehaviour balance;
    BalanceBehaviourData& d = balance.getData();
    d.steadyTime = 1.0f;
    d.lostBalanceTime = 2.0f;
    d.supportedTime = 3.0f;
    d.supportVelocity = QMP::Vector3(4.0f, 5.0f, 6.0f, 9.0f);
    d.steppingCounter = 7;

    float outputs[11][4];
    // -1 marks floats that were not written, which is how the call with a count of 2 is shown to
    // leave slot 2 alone.
    for (auto& o : outputs)
        o[0] = o[1] = o[2] = o[3] = -1.0f;
    SR::OutputControlParamSlot slots[11];
    for (uint32_t i = 0; i < 11; ++i)
        slots[i].value = outputs[i];
    balance.writeOutputControlParams(slots, 2);
    EXPECT_EQ(outputs[0][0], 1.0f);
    EXPECT_EQ(outputs[1][0], 2.0f);
    EXPECT_EQ(outputs[2][0], -1.0f) << "only the first two are written";

    balance.writeOutputControlParams(slots, 11);
    EXPECT_EQ(outputs[6][1], 5.0f);
    EXPECT_EQ(outputs[6][3], 0.0f);
    int32_t counter = 0;
    // Slot 8 carries the integer's bits in float storage, so they are copied out with memcpy;
    // reading the float would give an unrelated number.
    std::memcpy(&counter, outputs[8], sizeof(counter));
    EXPECT_EQ(counter, 7);

    d.emittedMessages = 3;
    uint32_t messages = 0;
    balance.collectEmittedMessages(messages);
    EXPECT_EQ(messages, 3u);
    // Collecting also clears the pending messages, and it overwrites the caller's variable:
    // messages goes from 3 to 0 and does not keep its old bits.
    balance.collectEmittedMessages(messages);
    EXPECT_EQ(messages, 0u);
}

TEST(BehavioursTest, AnimationInputSetsThePoseWeightOfItsOwnRecordOnly)
{
    BalanceBehaviour balance;
    balance.getData().balancePose.poseWeight = 0.7f;
    balance.getData().readinessPose.poseWeight = 0.7f;
    SR::AnimationInputRecord input;
    // Input 0 goes to balancePose and input 1 to readinessPose. isConnected decides the weight, 1
    // or 0, and the 0.7 set above shows which pose was left alone.
    input.inputIndex = 1;
    input.isConnected = false;
    balance.applyAnimationInput(input, nullptr);
    EXPECT_EQ(balance.getData().readinessPose.poseWeight, 0.0f) << "an unconnected input still counts";
    EXPECT_EQ(balance.getData().balancePose.poseWeight, 0.7f);
    input.inputIndex = 0;
    input.isConnected = true;
    balance.applyAnimationInput(input, nullptr);
    EXPECT_EQ(balance.getData().balancePose.poseWeight, 1.0f);

    IdleAwakeBehaviour idle;
    idle.getData().pose.poseWeight = 0.7f;
    // IdleAwake has input 0 alone. The index is signed, so -1 is tried as well; with isConnected
    // still true, an accepted index would have set the weight to 1.
    for (int32_t index : {1, -1, 2})
    {
        input.inputIndex = index;
        idle.applyAnimationInput(input, nullptr);
        EXPECT_EQ(idle.getData().pose.poseWeight, 0.7f) << index;
    }
}

// Saving reports a state that does not fit whole and writes nothing of it;
// a behaviour without animation inputs still takes its spare byte.
TEST(BehavioursTest, SaveTakesTheWholeStateOrNothing)
{
    CharacteristicsBehaviour characteristics;
    alignas(16) uint8_t memory[sizeof(CharacteristicsBehaviourData) + 1] = {};
    KR::PhysicsSerialisationBuffer oneByte(memory, 1);
    EXPECT_FALSE(characteristics.saveState(oneByte));
    // One byte was free, but a partial write would leave a state that loading refuses, so nothing
    // may be used.
    EXPECT_EQ(oneByte.getUsed(), 0u);
    KR::PhysicsSerialisationBuffer exact(memory, sizeof(memory));
    EXPECT_TRUE(characteristics.saveState(exact));
    EXPECT_EQ(exact.getUsed(), sizeof(memory));

    // The spare byte is skipped whatever it holds.
    memory[sizeof(memory) - 1] = 0x7F;
    KR::PhysicsSerialisationBuffer load(memory, sizeof(memory));
    EXPECT_TRUE(characteristics.loadState(load));
    EXPECT_EQ(load.getUsed(), sizeof(memory));
}

} // namespace

namespace {

using namespace QMBipedBehaviours;

// Parameter arrays whose every element names itself: float k is 1000 + k,
// integer k is 100 + k (so every bool reads true), but integer 3 is 5.
struct SelfNamingParams
{
    std::vector<int32_t> ints;
    std::vector<float> floats;
    SelfNamingParams() : ints(64), floats(128)
    {
        for (size_t i = 0; i < ints.size(); ++i)
            ints[i] = 100 + int32_t(i);
        ints[3] = 5;
        for (size_t i = 0; i < floats.size(); ++i)
            floats[i] = 1000.0f + float(i);
    }
    // The result points into the vectors, so it may be used while this object lives and its
    // vectors keep their size.
    BehaviourParamArrays arrays() const { return {ints.data(), uint32_t(ints.size()), floats.data(), uint32_t(floats.size())}; }
};

template <class B>
B& fed(B& behaviour)
{
    // Static, so the arrays are built once per behaviour type. The checks below are EXPECT because
    // gtest's ASSERT macros need a function that returns void, and this one returns a reference.
    static const SelfNamingParams params;
    EXPECT_TRUE(behaviour.applyControlArrays(params.arrays()));
    EXPECT_TRUE(behaviour.applyMessageArrays(params.arrays()));
    return behaviour;
}

// One row per (behaviour, member): the member holds its source element.
TEST(BehavioursTest, EachRecordReadsItsParametersIntoItsMembers)
{
    HoldBehaviour hold;
    HoldActionBehaviour holdAction;
    BalancePoserBehaviour poser;
    WritheBehaviour writhe;
    ReachForWorldBehaviour reach;
    ReachForBodyBehaviour reachBody;
    CharacteristicsBehaviour characteristics;
    fed(hold);
    fed(holdAction);
    fed(poser);
    fed(writhe);
    fed(reach);
    fed(reachBody);
    fed(characteristics);

    struct Row
    {
        const char* name;
        float actual;
        float expected;
    };
    // The rows copy the values at this point, so the fed calls have to come first.
    const Row rows[] = {
        {"Hold armEnableAmount[1] <- control float 1", hold.getData().armEnableAmount[1], 1001.0f},
        {"Hold filterData[3] <- control int 5", float(hold.getData().filterData[3]), 105.0f},
        {"Hold maxReachTime <- message float 13", hold.getData().maxReachTime, 1013.0f},
        {"Hold lockedAngularAxes <- message int 8", float(hold.getData().lockedAngularAxes), 108.0f},
        {"HoldAction edgeStart.y <- control float 2", holdAction.getData().edgeStart.y, 1002.0f},
        {"HoldAction edgeObject <- control int 2", float(holdAction.getData().edgeObject), 102.0f},
        {"HoldAction maxChestDistance <- message float 33", holdAction.getData().maxChestDistance, 1033.0f},
        {"BalancePoser poseDirection.z <- message float 10", poser.getData().poseDirection.z, 1010.0f},
        {"BalancePoser poseDirection.w stays 0", poser.getData().poseDirection.w, 0.0f},
        {"ReachForWorld controlFloat23 <- control float 23", reach.getData().controlFloat23, 1023.0f},
        {"ReachForBody pose weight 5 <- message float 37", reachBody.getData().pose.limbWeights[5], 1037.0f},
        {"ReachForBody messageInt6 <- message int 6", float(reachBody.getData().messageInt6), 106.0f},
        {"Writhe controlFloat5 <- control float 5", writhe.getData().controlFloat5, 1005.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.actual, row.expected) << row.name;

    // A bool element of 5 (message bool 3) is stored as 1.
    uint8_t stored = 0;
    std::memcpy(&stored, &writhe.getData().messageBool3, 1);
    EXPECT_EQ(stored, 1);
    std::memcpy(&stored, &hold.getData().probeEnabled, 1);
    EXPECT_EQ(stored, 1);
    // Members no parameter reaches keep their creation values.
    EXPECT_FLOAT_EQ(hold.getData().unsetFloats2[3], 0.5f);
    EXPECT_FLOAT_EQ(reachBody.getData().unsetFloats1[2], 20.0f);
    EXPECT_EQ(reachBody.getData().unsetInts0[3], -1);
}

TEST(BehavioursTest, HoldHandsOutItsOutputsInOrder)
{
    HoldBehaviour hold;
    HoldBehaviourData& d = hold.getData();
    d.numHoldingArms = 2.0f;
    d.armConstrained[1] = true;
    d.holdTime = 4.5f;
    // w = 5 in the member must come out as 0 in slot 5.
    d.edgeOutNormal = QMP::Vector3(0.0f, 1.0f, 0.0f, 5.0f);
    // Zeroed slots of 16 bytes: a float takes the first four bytes, a bool the first byte and a
    // vector all sixteen.
    alignas(16) uint8_t values[6][16] = {};
    SR::OutputControlParamSlot slots[6];
    for (uint32_t i = 0; i < 6; ++i)
        slots[i].value = values[i];
    hold.writeOutputControlParams(slots, 6);
    float f = 0.0f;
    std::memcpy(&f, values[0], 4);
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(values[1][0], 0);
    EXPECT_EQ(values[2][0], 1);
    std::memcpy(&f, values[4], 4);
    EXPECT_EQ(f, 4.5f);
    float normal[4];
    std::memcpy(normal, values[5], 16);
    EXPECT_EQ(normal[1], 1.0f);
    EXPECT_EQ(normal[3], 0.0f);

    // Behaviours without outputs leave their slots alone.
    ArmsBraceBehaviour brace;
    values[0][0] = 0x5A;
    brace.writeOutputControlParams(slots, 6);
    EXPECT_EQ(values[0][0], 0x5A);
}

} // namespace

#include "BodyDefFixtures.h"
#include "FakeRig.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"

namespace {

using namespace QMBipedBehaviours;

// A body over the generated biped rig, optionally with a seventh limb (a
// third arm over the first arm's parts).
struct PoseBody
{
    // Order matters. The rig is built with the scene's address, so scene comes first, and bytes
    // holds the definition that body is created from. The destructor's own code destroys the
    // SR::Body before any of these members go.
    SomatraTesting::AlignedBytes bytes;
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig;
    SR::Body* body = nullptr;

    static std::vector<uint8_t> layout(bool seventhLimb)
    {
        SomatraTesting::BipedLayout biped = SomatraTesting::bipedLayout();
        if (seventhLimb)
        {
            // The limb is a copy of entry 2 under a new name, and numArms has to rise with it so
            // that the count agrees with the list.
            KinetraTools::BodyLimbDesc extra = biped.body.limbs[2];
            extra.name = "Arm_2";
            biped.body.limbs.push_back(extra);
            biped.body.numArms = 3;
        }
        return SomatraTesting::writeBodyDef(biped.body);
    }
    explicit PoseBody(bool seventhLimb) : bytes(layout(seventhLimb)), rig(SomatraTesting::bipedRigDesc(), &scene)
    {
        auto* def = reinterpret_cast<SR::BodyDef*>(bytes.data);
        if (def->locate(bytes.size))
            body = SR::Body::create(*def, rig, 0);
    }
    ~PoseBody() { SR::Body::destroy(body); }
};

// The pose takes one end transform per limb of the body, at most six; a limb
// whose parts the input lacks keeps its transform.
TEST(BehavioursTest, AnimationInputFillsAtMostSixLimbsFromTheTransformsItHas)
{
    for (bool seventhLimb : {false, true})
    {
        // The second round has seven limbs against the six transforms a pose holds; without the
        // limit the seventh would be written past the array.
        PoseBody pose(seventhLimb);
        ASSERT_NE(pose.body, nullptr) << seventhLimb;
        std::vector<QMP::Matrix34> transforms(15);
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            transforms[i] = QMP::Matrix34::identity();
            transforms[i].translation = QMP::Vector3(float(i), 0.0f, 0.0f, 0.0f);
        }
        SR::AnimationInputRecord input;
        input.inputIndex = 0;
        input.isConnected = true;
        input.numTransforms = int32_t(transforms.size());
        input.transforms = transforms.data();

        AnimateBehaviour animate;
        BodyPoseData& p = animate.getData().pose;
        // Set y to a value the inputs do not contain: their translations are (i, 0, 0), so a y
        // still at -7 means the limb was skipped.
        for (QMP::Matrix34& m : p.limbEndTransforms)
            m.translation = QMP::Vector3(-7.0f, -7.0f, -7.0f, 0.0f);
        animate.applyAnimationInput(input, pose.body);
        EXPECT_EQ(p.poseWeight, 1.0f);
        for (int limb = 0; limb < 6; ++limb)
            EXPECT_NE(p.limbEndTransforms[limb].translation.y, -7.0f) << limb;

        // Only parts 0 to 2: the spine (parts 0 to 2) is filled, the limbs
        // that end further out keep their transforms.
        AnimateBehaviour partial;
        BodyPoseData& q = partial.getData().pose;
        for (QMP::Matrix34& m : q.limbEndTransforms)
            m.translation = QMP::Vector3(-7.0f, -7.0f, -7.0f, 0.0f);
        // The pointer still leads to 15 transforms, so it is numTransforms that has to hold back
        // the limbs needing part 3 or later.
        input.numTransforms = 3;
        partial.applyAnimationInput(input, pose.body);
        EXPECT_NE(q.limbEndTransforms[0].translation.y, -7.0f);
        for (int limb = 1; limb < 6; ++limb)
            EXPECT_EQ(q.limbEndTransforms[limb].translation.y, -7.0f) << limb;
    }
}

} // namespace

#include "BehaviourAttribWriter.h"

namespace {

using namespace QMBipedBehaviours;

// The message parameters come from a located parameters attribute (type 95):
// its integer and float default tables.
TEST(BehavioursTest, MessageParametersAttributeFeedsTheRecord)
{
    std::vector<uint32_t> ints(15, 0);
    ints[6] = 42;
    ints[4] = 1;
    std::vector<float> floats(91, 0.0f);
    floats[52] = 12.5f;
    floats[85] = 0.25f;
    SomatraTesting::AlignedBytes bytes(SomatraTesting::writeBehaviourParameters(ints, floats, {}, {}));
    auto* attrib = reinterpret_cast<KR::AttribData*>(bytes.data);
    // attrib points into bytes, so bytes must stay alive while attrib is used, and locate has to
    // succeed before the tables are read.
    ASSERT_TRUE(SR::AttribDataBehaviourParameters::locate(attrib, bytes.size));

    BalanceBehaviour balance;
    balance.applyMessageParams(attrib);
    const BalanceBehaviourData& d = balance.getData();
    EXPECT_EQ(d.stepParam4, 42);
    EXPECT_TRUE(d.supportWithArms);
    EXPECT_FLOAT_EQ(d.leanGain, 12.5f);
    EXPECT_FLOAT_EQ(d.readinessPose.limbWeights[0], 0.25f);
    // Float 85 fills two members, the readiness pose's first weight and this copy; both have to be
    // written from the one element.
    EXPECT_FLOAT_EQ(d.poseWeightCopy6, 0.25f);

    // The control-state slot does not take it.
    BalanceBehaviour other;
    other.applyControlParams(attrib);
    EXPECT_EQ(other.getData().desiredVelocity.x, 0.0f);
}

} // namespace
