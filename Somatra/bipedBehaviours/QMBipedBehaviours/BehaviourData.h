/*
 * Turns flat arrays of float and integer parameters into typed records, one per behaviour, guided
 * by index lists fixed at compile time. A layout struct feeds a BehaviourRecord or, where an
 * animation pose follows, a PosedRecord; the balance record is written out by hand and described
 * by a table of byte offsets. Control updates and message updates read the same arrays but
 * different entries, and fill different members. BipedBehaviour stores and restores each record as
 * one block of bytes, so the order and size of the members are part of the stored state.
 */
#pragma once

// The parameter records of the 25 behaviours of the biped network. Each
// record holds, grouped by kind, the members its control parameters fill, the
// members its message parameters fill (some float parameters fill two
// members), and members no parameter reaches, which keep their defaults for
// the life of the behaviour. A new record holds the defaults; control members
// start at zero until the first control update.
//
// Each record's update functions copy from the parameter arrays: a float to
// a float, an integer to an integer, an integer to a bool (true when not 0),
// three floats to a vector (x, y, z, fourth 0). They read fixed indices, so
// they first check the arrays reach the highest index they read; arrays too
// short are refused whole and the record keeps every value it had.
// kParamNeeds (and getBehaviourParamNeeds by behaviour ID) tells the
// network's loader the same thing up front, so it can refuse a network whose
// parameter arrays are too short for a behaviour it drives.

#include "QMBipedBehaviours/BehaviourRecord.h"
#include "QMBipedBehaviours/Blocks.h"
#include "QMBipedBehaviours/ParamTable.h"
#include "SR/Character.h"

#include <cstring>

namespace QMBipedBehaviours {

// A record with one pose (animation input 0) after its parameter members; the
// pose's limb weights come from six message floats from `WeightsFirst`.
template <class L, uint16_t WeightsFirst>
struct alignas(16) PosedRecord : BehaviourRecord<L>
{
    // Comes after the base record, so the parameter members keep the offsets they have in
    // BehaviourRecord<L>. Of the pose, only the six limb weights are filled from parameters.
    BodyPoseData pose{};

    // With kPoseWeightsFirst and poseRecord, this gives posed records the same pose interface as
    // BalanceBehaviourData, which has two poses.
    static constexpr uint32_t kNumPoses = 1;
    static constexpr uint16_t kPoseWeightsFirst[kNumPoses] = {WeightsFirst};
    // Hides the base record's kParamNeeds, so BipedBehaviour, which asks through the final record
    // type, gets the requirement that includes the limb weights.
    static constexpr BehaviourParamNeeds kParamNeeds = []
    {
        BehaviourParamNeeds needs = BehaviourRecord<L>::kParamNeeds;
        // The last weight sits at WeightsFirst + 5, so the array needs WeightsFirst + 6 entries;
        // for AnimateBehaviourData that is 12 + 6 = 18. Taking the maximum keeps the larger need
        // of a layout whose own message floats reach further.
        needs.messageFloats = std::max<uint32_t>(needs.messageFloats, WeightsFirst + 6u);
        return needs;
    }();

    // Null for any index but 0, so a caller that does not stop at kNumPoses has to test the
    // result.
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }

    // Hides the base method instead of overriding it, since a virtual function would stop the
    // record being trivially copyable. Call it on the final record type, as BipedBehaviour does; a
    // call through a BehaviourRecord<L> reference would leave the limb weights untouched.
    bool updateFromMessageParams(const BehaviourParamArrays& params)
    {
        bool complete = BehaviourRecord<L>::updateFromMessageParams(params);
        for (uint32_t e = 0; e < 6; ++e)
        {
            // For ShieldBehaviourData, where WeightsFirst is 7, the six passes read floats 7 to 12
            // into limbWeights[0] to limbWeights[5].
            const uint32_t i = WeightsFirst + e;
            if (params.floats && i < params.numFloats)
                pose.limbWeights[e] = params.floats[i];
            else
                complete = false;
        }
        return complete;
    }
};

// A layout is compile-time data: index lists into the parameter arrays, and default values. Floats
// and integers are numbered apart, so float 0 and flag 0 are different parameters. A message list
// and its default list pair up by position and need equal lengths. The array sizes are written by
// hand: too many values fail to compile, but too few are quietly filled up with zeros or false, so
// change the size together with the list.
struct AnimateParamLayout
{
    // An entry is the index of a vector's first float. The next two floats belong to the vector as
    // well, so they must not turn up in controlFloats.
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 6> controlFloats{0, 1, 2, 3, 4, 5};
    static constexpr std::array<uint16_t, 0> controlInts{};
    // Flags are read from the integer array, so controlInts, controlFlags, messageInts and
    // messageFlags all draw on one run of indices.
    static constexpr std::array<uint16_t, 0> controlFlags{};
    // Message floats follow the control floats in the same array: here the controls use 0 to 5 and
    // the messages start at 6.
    static constexpr std::array<uint16_t, 12> messageFloats{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    // Default n belongs to the parameter at messageFloats[n]. Position 6, the first 1.0, is for
    // float 12, which is also the first limb weight.
    static constexpr std::array<float, 12> messageFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // These indices are in messageFloats too, as their values fill two members. They are the same
    // six that PosedRecord reads from WeightsFirst on, so moving the weights means changing this
    // list, messageFloats and the template argument together.
    static constexpr std::array<uint16_t, 6> mirroredFloats{12, 13, 14, 15, 16, 17};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 6> messageFlags{0, 1, 2, 3, 4, 5};
    static constexpr std::array<bool, 6> messageFlagDefaults{false, true, true, true, true, true};
    // Starting values of members that no parameter fills. Neither update changes them, though
    // restoring a stored state replaces them with the stored values.
    static constexpr std::array<float, 6> otherFloatDefaults{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// The 12 is the index of the first limb weight and must agree with the first entry of
// mirroredFloats above.
struct AnimateBehaviourData : PosedRecord<AnimateParamLayout, 12>
{
};
// BipedBehaviour restores a record with memcpy, which is valid only for trivially copyable types.
// A virtual function, or a member with its own copy constructor, would be stopped here at compile
// time.
static_assert(std::is_trivially_copyable_v<AnimateBehaviourData>);

// Vectors starting at floats 0, 3 and 6 use up 0 to 8, which is why the single control floats
// begin at 9. Messages take 12 and 13, so the behaviour needs at least 14 floats.
struct ArmsBraceParamLayout
{
    static constexpr std::array<uint16_t, 3> controlVectors{0, 3, 6};
    static constexpr std::array<uint16_t, 3> controlFloats{9, 10, 11};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 2> messageFloats{12, 13};
    static constexpr std::array<float, 2> messageFloatDefaults{0.3f, 1.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    // The three values that are not zero stand at the end, at positions 12 to 14. Inserting an
    // entry in front of them would hand them to other members.
    static constexpr std::array<float, 15> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// No pose follows the parameters, so the plain BehaviourRecord is enough and no limb weights are
// read.
struct ArmsBraceBehaviourData : BehaviourRecord<ArmsBraceParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ArmsBraceBehaviourData>);

// Three vectors and one single make ten control floats, 0 to 9, so the messages start at 10. No
// integer parameter is read.
struct ArmsPlacementParamLayout
{
    static constexpr std::array<uint16_t, 3> controlVectors{0, 3, 6};
    static constexpr std::array<uint16_t, 1> controlFloats{9};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 3> messageFloats{10, 11, 12};
    // Floats 10, 11 and 12 start at 0.3, 1.0 and 1.0. These values count until a message update
    // replaces them.
    static constexpr std::array<float, 3> messageFloatDefaults{0.3f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 13> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct ArmsPlacementBehaviourData : BehaviourRecord<ArmsPlacementParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ArmsPlacementBehaviourData>);

// Controls use floats 0 to 5, a vector and three singles, and messages use 6 to 19. The four
// message flags, 0 to 3, are the only integers.
struct ArmsWindmillParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{0};
    static constexpr std::array<uint16_t, 3> controlFloats{3, 4, 5};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 14> messageFloats{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // The default for float f stands at position f - 6. The 0.25 at position 4 is for float 10,
    // and the 0.1 at position 6 is for float 12.
    static constexpr std::array<float, 14> messageFloatDefaults{3.0f, 0.6f, 1.0f, 1.0f, 0.25f, 0.0f, 0.1f, 1.0f, 0.5f, 0.5f, 0.2f, 1.0f, 0.0f, 0.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 4> messageFlags{0, 1, 2, 3};
    static constexpr std::array<bool, 4> messageFlagDefaults{true, true, true, false};
    static constexpr std::array<float, 7> otherFloatDefaults{0.0f, 0.0f, 90.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct ArmsWindmillBehaviourData : BehaviourRecord<ArmsWindmillParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ArmsWindmillBehaviourData>);

// The balance behaviour's record, member by member in its stored order.
// Control members start at zero and are written by every control update; the
// output members are written by the balance interface's feedback.
struct alignas(16) BalanceBehaviourData
{
    // A vector takes three consecutive control floats, here 0, 1 and 2. The control members lead
    // the record, ahead of the outputs and the message members.
    QMP::Vector3 desiredVelocity{};  // control float 0 to 2
    QMP::Vector3 groundPoint{};      // control float 13 to 15
    QMP::Vector3 groundNormal{};     // control float 16 to 18
    // Each of these pairs is filled by one table row with a count of 2: here element 0 from float
    // 3 and element 1 from float 4.
    float legSupportStrength[2] = {}; // control float 3 to 4
    float armSupportStrength[2] = {}; // control float 5 to 6
    float supportPointForwardOffset = 0.0f; // control float 7
    float supportPointSideOffset = 0.0f;    // control float 8
    float legStepStrength[2] = {};   // control float 9 to 10
    float armStepStrength[2] = {};   // control float 11 to 12
    float assistOrientationStrength = 0.0f; // control float 19
    float assistPositionStrength = 0.0f;    // control float 20
    // These three flags must stay next to each other, because validStateBytes checks them as one
    // run of three bytes that starts here.
    bool velocityInSupportFrame = false;    // control bool 0
    bool steppingFlag = false;              // control bool 1
    bool assistReactThroughFeet = false;    // control bool 2
    // Outputs (output control parameters 4, 5, 6, 0, 1, 2, 3, 7, 8, 9 and 10).
    QMP::Vector3 supportForwardDirection{};
    QMP::Vector3 supportSideDirection{};
    QMP::Vector3 supportVelocity{};
    // No row of kBalanceParamFields points at an output member, so the parameter updates leave
    // these as the feedback wrote them. The slot numbers used by writeOutputs do not follow the
    // member order: this one is slot 0, while the vectors before it are slots 4 to 6.
    float steadyTime = 0.0f;
    float lostBalanceTime = 0.0f;
    float supportedTime = 0.0f;
    float balanceAmount = 0.0f;
    float steppingTimerB = 0.0f;
    int32_t steppingCounter = 0;
    // Handed out as two separate outputs, element 0 in slot 9 and element 1 in slot 10.
    float legStepFractions[2] = {};
    // Bit 1 balance lost, bit 2 balance regained; handed out and cleared by
    // collectEmittedMessages.
    uint32_t emittedMessages = 0;
    // The weights are the only part of either pose that parameters fill. The same floats also go
    // to the poseWeightCopy members further down, so one message update changes both sets.
    BodyPoseData balancePose{};   // animation input 0; limb weights message float 79 to 84
    BodyPoseData readinessPose{}; // animation input 1; limb weights message float 85 to 90
    // No table row reaches these twelve floats, yet they are part of the stored bytes; removing
    // them would shift the members after them.
    float spareFloats0[12] = {};
    // From here on the members are filled by messages, apart from the spare ones. They stand in
    // stored order and not in parameter order, so a member's row in the table, and not its
    // position, decides which float it gets.
    float steppingParam7 = 0.3f; // message float 26
    // The copies run on across both poses: 0 to 5 repeat the balance pose's weights (floats 79 to
    // 84) and 6 to 11 the readiness pose's (85 to 90). Copy n therefore comes from float 79 + n;
    // copy 8, for instance, from float 87.
    float poseWeightCopy5 = 1.0f; // message float 84
    float poseWeightCopy6 = 1.0f; // message float 85
    float assistanceStrength = 1.0f; // message float 21
    float assistanceThreshold = 2.0f; // message float 22
    // Signed, since it starts at -1. This and steppingParam1 are the only message parameters
    // copied as integers; the other message integers become flags.
    int32_t stepParam4 = -1; // message int 6
    float poseWeightCopy7 = 1.0f; // message float 86
    float poseWeightCopy8 = 0.0f; // message float 87
    float stepDelay = 0.0f; // message float 23
    float steppingParam0 = 0.8f; // message float 24
    float steppingParam6 = 1.0f; // message float 25
    int32_t steppingParam1 = 3; // message int 9
    // The z limits are stored apart: the upper one here from float 36, the lower one further down
    // from float 35. The default range is lopsided, -45 to 25, while x runs from -30 to 30 and y
    // from -45 to 45.
    float maxRotationZ = 25.0f; // message float 36
    float steppingParam4 = 1.0f; // message float 27
    float steppingParam2 = 0.0f; // message float 28
    float steppingParam3 = 20.0f; // message float 29
    float steppingParam5 = 1.0f; // message float 30
    float poseWeightCopy9 = 0.0f; // message float 88
    float footAlignMaxForwardOffset = 0.07f; // message float 31
    float footAlignMaxSideError = 0.1f; // message float 32
    float footAlignDelay = 0.4f; // message float 33
    float footAlignFadeTime = 1.0f; // message float 34
    float poseWeightCopy10 = 0.0f; // message float 89
    float minRotationZ = -45.0f; // message float 35
    float minRotationX = -30.0f; // message float 37
    float maxRotationX = 30.0f; // message float 38
    float minRotationY = -45.0f; // message float 39
    float maxRotationY = 45.0f; // message float 40
    float minHeight = 0.4f; // message float 41
    float maxHeight = 1.0f; // message float 42
    float poseLimitsTime = 0.3f; // message float 43
    float poseSmoothingTime = 0.4f; // message float 44
    float armPoseUnscaledFactor = 1.0f; // message float 45
    float armPoseStrengthScaledFactor = 0.0f; // message float 46
    float armPoseDampingScale = 1.0f; // message float 47
    float armPoseDriveCompensationScale = 0.2f; // message float 48
    // Breaks the run of indices: it reads float 59, while the members on either side of it read 48
    // and 49.
    float stepParam7 = 0.689264f; // message float 59
    float assistMaxLinearAcceleration = 0.0f; // message float 49
    float assistMaxAngularAcceleration = 0.0f; // message float 50
    float lostBalanceMessageTime = 1.0f; // message float 51
    float leanGain = 490.144f; // message float 52
    float velocityLeanGain = 0.588975f; // message float 53
    float maxLeanAngle = 60.0f; // message float 54
    float supportMargin = 0.309962f; // message float 55
    float secondaryMargin = 0.362223f; // message float 56
    float stepParam5 = 0.131771f; // message float 57
    float stepParam6 = 0.357784f; // message float 58
    // The number in a stepParam name is not its float index: number 26 reads float 71, number 8
    // reads float 60 and number 25 reads float 70. Go by the table when matching a member to a
    // parameter.
    float stepParam26 = 1.49244f; // message float 71
    float stepParam8 = 0.719179f; // message float 60
    float stepParam9 = 0.539953f; // message float 61
    float stepParam10 = 0.64042f; // message float 62
    float stepParam11 = 1.27787f; // message float 63
    float stepParam12 = 0.226633f; // message float 64
    float stepParam13 = 0.095612f; // message float 65
    float stepParam14 = 0.413091f; // message float 66
    float stepParam15 = 0.320232f; // message float 67
    float stepParam16 = 0.003486f; // message float 68
    float stepParam22 = 0.418489f; // message float 69
    float stepParam25 = 2.0f; // message float 70
    float stepParam17 = 0.381083f; // message float 72
    float stepParam23 = 0.5f; // message float 73
    float stepParam24 = 0.0f; // message float 74
    float stepParam18 = 0.7f; // message float 75
    float stepParam19 = 1.0f; // message float 76
    float stepDirectionThreshold = -0.589532f; // message float 77
    float stepParam21 = 0.146431f; // message float 78
    // Like spareFloats0, these have no table row, but eight of them start at 1.0. A new record
    // must keep that mix of values, as no update will set them later.
    float spareFloats1[12] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    float poseWeightCopy11 = 0.0f;                                   // message float 90
    // One row with a count of 5 fills this array from floats 79 to 83. The balance pose's sixth
    // weight, float 84, is kept apart in poseWeightCopy5.
    float poseWeightCopy0To4[5] = {0.3f, 0.3f, 1.0f, 1.0f, 1.0f};    // message float 79 to 83
    // First of thirteen bools in a row, ending with spareFlag1. validStateBytes checks them as one
    // run, so adding or removing a bool means changing its count, and a member of another type
    // must not be put between them.
    bool supportWithArms = false;             // message bool 4
    bool assistanceEnabled = true;            // message bool 5
    bool stepWithLegs = true;                 // message bool 7
    bool stepWithArms = false;                // message bool 8
    bool footAlignEnabled = true;             // message bool 10
    bool poseLimitsEnabled = true;            // message bool 11
    // Two bytes that no parameter fills; they still count as two of the thirteen in the run.
    bool spareFlags0[2] = {false, true};
    bool cacheBalancePose = false;            // message bool 12
    // Reads integer 3, the lowest index among the message flags, although it stands tenth in the
    // run.
    bool supportWithLegs = true;              // message bool 3
    bool cacheReadinessPose = false;          // message bool 13
    bool assistScaleWithBalanceAmount = true; // message bool 14
    bool spareFlag1 = false;

    // Only declared here, because its value comes from a table of offsetof entries and offsetof
    // needs the finished type. The constexpr definition follows the table.
    static const BehaviourParamNeeds kParamNeeds;
    static constexpr uint32_t kNumPoses = 2;
    // The first message float of each pose's limb weights.
    static constexpr uint16_t kPoseWeightsFirst[kNumPoses] = {79, 85};

    // Index 0 is the balance pose and index 1 the readiness pose, in step with kPoseWeightsFirst;
    // any other index gives null.
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &balancePose : (i == 1 ? &readinessPose : nullptr); }
    // This and the message update use different rows of one table and fill different members, so
    // neither overwrites what the other has set.
    bool updateFromControlParams(const BehaviourParamArrays& params);
    bool updateFromMessageParams(const BehaviourParamArrays& params);
    // The first `count` (at most 11) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;

    // Takes raw bytes instead of a record, so the check can come before the bytes are used as one:
    // reading a bool whose byte is neither 0 nor 1 is undefined behaviour. The pointer must cover
    // the bytes of a whole record.
    static bool validStateBytes(const uint8_t* bytes);
};
// Standard layout is required as well, because the table and validStateBytes find members by
// offsetof, which is guaranteed only for standard-layout types.
static_assert(std::is_trivially_copyable_v<BalanceBehaviourData> && std::is_standard_layout_v<BalanceBehaviourData>);

// Each row gives the kind of parameter, the first index, a count and the byte offset of the
// member. {messageFloat, 79, 5, ...} copies floats 79 to 83, while a vector row with index 13 and
// count 1 takes floats 13, 14 and 15. An offset carries no type, so the compiler cannot notice a
// row whose kind does not fit its member. Floats 79 to 90 appear twice, once for the copies and
// once for the poses, whose offsets add the place of limbWeights inside the pose. A member without
// a row keeps its default.
inline constexpr ParamField kBalanceParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(BalanceBehaviourData, desiredVelocity)},
    {ParamSource::controlVector, 13, 1, offsetof(BalanceBehaviourData, groundPoint)},
    {ParamSource::controlVector, 16, 1, offsetof(BalanceBehaviourData, groundNormal)},
    {ParamSource::controlFloat, 3, 2, offsetof(BalanceBehaviourData, legSupportStrength)},
    {ParamSource::controlFloat, 5, 2, offsetof(BalanceBehaviourData, armSupportStrength)},
    {ParamSource::controlFloat, 7, 1, offsetof(BalanceBehaviourData, supportPointForwardOffset)},
    {ParamSource::controlFloat, 8, 1, offsetof(BalanceBehaviourData, supportPointSideOffset)},
    {ParamSource::controlFloat, 9, 2, offsetof(BalanceBehaviourData, legStepStrength)},
    {ParamSource::controlFloat, 11, 2, offsetof(BalanceBehaviourData, armStepStrength)},
    {ParamSource::controlFloat, 19, 1, offsetof(BalanceBehaviourData, assistOrientationStrength)},
    {ParamSource::controlFloat, 20, 1, offsetof(BalanceBehaviourData, assistPositionStrength)},
    {ParamSource::controlBool, 0, 1, offsetof(BalanceBehaviourData, velocityInSupportFrame)},
    {ParamSource::controlBool, 1, 1, offsetof(BalanceBehaviourData, steppingFlag)},
    {ParamSource::controlBool, 2, 1, offsetof(BalanceBehaviourData, assistReactThroughFeet)},
    {ParamSource::messageFloat, 26, 1, offsetof(BalanceBehaviourData, steppingParam7)},
    {ParamSource::messageFloat, 84, 1, offsetof(BalanceBehaviourData, poseWeightCopy5)},
    {ParamSource::messageFloat, 85, 1, offsetof(BalanceBehaviourData, poseWeightCopy6)},
    {ParamSource::messageFloat, 21, 1, offsetof(BalanceBehaviourData, assistanceStrength)},
    {ParamSource::messageFloat, 22, 1, offsetof(BalanceBehaviourData, assistanceThreshold)},
    {ParamSource::messageInt, 6, 1, offsetof(BalanceBehaviourData, stepParam4)},
    {ParamSource::messageFloat, 86, 1, offsetof(BalanceBehaviourData, poseWeightCopy7)},
    {ParamSource::messageFloat, 87, 1, offsetof(BalanceBehaviourData, poseWeightCopy8)},
    {ParamSource::messageFloat, 23, 1, offsetof(BalanceBehaviourData, stepDelay)},
    {ParamSource::messageFloat, 24, 1, offsetof(BalanceBehaviourData, steppingParam0)},
    {ParamSource::messageFloat, 25, 1, offsetof(BalanceBehaviourData, steppingParam6)},
    {ParamSource::messageInt, 9, 1, offsetof(BalanceBehaviourData, steppingParam1)},
    {ParamSource::messageFloat, 36, 1, offsetof(BalanceBehaviourData, maxRotationZ)},
    {ParamSource::messageFloat, 27, 1, offsetof(BalanceBehaviourData, steppingParam4)},
    {ParamSource::messageFloat, 28, 1, offsetof(BalanceBehaviourData, steppingParam2)},
    {ParamSource::messageFloat, 29, 1, offsetof(BalanceBehaviourData, steppingParam3)},
    {ParamSource::messageFloat, 30, 1, offsetof(BalanceBehaviourData, steppingParam5)},
    {ParamSource::messageFloat, 88, 1, offsetof(BalanceBehaviourData, poseWeightCopy9)},
    {ParamSource::messageFloat, 31, 1, offsetof(BalanceBehaviourData, footAlignMaxForwardOffset)},
    {ParamSource::messageFloat, 32, 1, offsetof(BalanceBehaviourData, footAlignMaxSideError)},
    {ParamSource::messageFloat, 33, 1, offsetof(BalanceBehaviourData, footAlignDelay)},
    {ParamSource::messageFloat, 34, 1, offsetof(BalanceBehaviourData, footAlignFadeTime)},
    {ParamSource::messageFloat, 89, 1, offsetof(BalanceBehaviourData, poseWeightCopy10)},
    {ParamSource::messageFloat, 35, 1, offsetof(BalanceBehaviourData, minRotationZ)},
    {ParamSource::messageFloat, 37, 1, offsetof(BalanceBehaviourData, minRotationX)},
    {ParamSource::messageFloat, 38, 1, offsetof(BalanceBehaviourData, maxRotationX)},
    {ParamSource::messageFloat, 39, 1, offsetof(BalanceBehaviourData, minRotationY)},
    {ParamSource::messageFloat, 40, 1, offsetof(BalanceBehaviourData, maxRotationY)},
    {ParamSource::messageFloat, 41, 1, offsetof(BalanceBehaviourData, minHeight)},
    {ParamSource::messageFloat, 42, 1, offsetof(BalanceBehaviourData, maxHeight)},
    {ParamSource::messageFloat, 43, 1, offsetof(BalanceBehaviourData, poseLimitsTime)},
    {ParamSource::messageFloat, 44, 1, offsetof(BalanceBehaviourData, poseSmoothingTime)},
    {ParamSource::messageFloat, 45, 1, offsetof(BalanceBehaviourData, armPoseUnscaledFactor)},
    {ParamSource::messageFloat, 46, 1, offsetof(BalanceBehaviourData, armPoseStrengthScaledFactor)},
    {ParamSource::messageFloat, 47, 1, offsetof(BalanceBehaviourData, armPoseDampingScale)},
    {ParamSource::messageFloat, 48, 1, offsetof(BalanceBehaviourData, armPoseDriveCompensationScale)},
    {ParamSource::messageFloat, 59, 1, offsetof(BalanceBehaviourData, stepParam7)},
    {ParamSource::messageFloat, 49, 1, offsetof(BalanceBehaviourData, assistMaxLinearAcceleration)},
    {ParamSource::messageFloat, 50, 1, offsetof(BalanceBehaviourData, assistMaxAngularAcceleration)},
    {ParamSource::messageFloat, 51, 1, offsetof(BalanceBehaviourData, lostBalanceMessageTime)},
    {ParamSource::messageFloat, 52, 1, offsetof(BalanceBehaviourData, leanGain)},
    {ParamSource::messageFloat, 53, 1, offsetof(BalanceBehaviourData, velocityLeanGain)},
    {ParamSource::messageFloat, 54, 1, offsetof(BalanceBehaviourData, maxLeanAngle)},
    {ParamSource::messageFloat, 55, 1, offsetof(BalanceBehaviourData, supportMargin)},
    {ParamSource::messageFloat, 56, 1, offsetof(BalanceBehaviourData, secondaryMargin)},
    {ParamSource::messageFloat, 57, 1, offsetof(BalanceBehaviourData, stepParam5)},
    {ParamSource::messageFloat, 58, 1, offsetof(BalanceBehaviourData, stepParam6)},
    {ParamSource::messageFloat, 71, 1, offsetof(BalanceBehaviourData, stepParam26)},
    {ParamSource::messageFloat, 60, 1, offsetof(BalanceBehaviourData, stepParam8)},
    {ParamSource::messageFloat, 61, 1, offsetof(BalanceBehaviourData, stepParam9)},
    {ParamSource::messageFloat, 62, 1, offsetof(BalanceBehaviourData, stepParam10)},
    {ParamSource::messageFloat, 63, 1, offsetof(BalanceBehaviourData, stepParam11)},
    {ParamSource::messageFloat, 64, 1, offsetof(BalanceBehaviourData, stepParam12)},
    {ParamSource::messageFloat, 65, 1, offsetof(BalanceBehaviourData, stepParam13)},
    {ParamSource::messageFloat, 66, 1, offsetof(BalanceBehaviourData, stepParam14)},
    {ParamSource::messageFloat, 67, 1, offsetof(BalanceBehaviourData, stepParam15)},
    {ParamSource::messageFloat, 68, 1, offsetof(BalanceBehaviourData, stepParam16)},
    {ParamSource::messageFloat, 69, 1, offsetof(BalanceBehaviourData, stepParam22)},
    {ParamSource::messageFloat, 70, 1, offsetof(BalanceBehaviourData, stepParam25)},
    {ParamSource::messageFloat, 72, 1, offsetof(BalanceBehaviourData, stepParam17)},
    {ParamSource::messageFloat, 73, 1, offsetof(BalanceBehaviourData, stepParam23)},
    {ParamSource::messageFloat, 74, 1, offsetof(BalanceBehaviourData, stepParam24)},
    {ParamSource::messageFloat, 75, 1, offsetof(BalanceBehaviourData, stepParam18)},
    {ParamSource::messageFloat, 76, 1, offsetof(BalanceBehaviourData, stepParam19)},
    {ParamSource::messageFloat, 77, 1, offsetof(BalanceBehaviourData, stepDirectionThreshold)},
    {ParamSource::messageFloat, 78, 1, offsetof(BalanceBehaviourData, stepParam21)},
    {ParamSource::messageFloat, 90, 1, offsetof(BalanceBehaviourData, poseWeightCopy11)},
    {ParamSource::messageFloat, 79, 5, offsetof(BalanceBehaviourData, poseWeightCopy0To4)},
    {ParamSource::messageFloat, 79, 6, offsetof(BalanceBehaviourData, balancePose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 85, 6, offsetof(BalanceBehaviourData, readinessPose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageBool, 4, 1, offsetof(BalanceBehaviourData, supportWithArms)},
    {ParamSource::messageBool, 5, 1, offsetof(BalanceBehaviourData, assistanceEnabled)},
    {ParamSource::messageBool, 7, 1, offsetof(BalanceBehaviourData, stepWithLegs)},
    {ParamSource::messageBool, 8, 1, offsetof(BalanceBehaviourData, stepWithArms)},
    {ParamSource::messageBool, 10, 1, offsetof(BalanceBehaviourData, footAlignEnabled)},
    {ParamSource::messageBool, 11, 1, offsetof(BalanceBehaviourData, poseLimitsEnabled)},
    {ParamSource::messageBool, 12, 1, offsetof(BalanceBehaviourData, cacheBalancePose)},
    {ParamSource::messageBool, 3, 1, offsetof(BalanceBehaviourData, supportWithLegs)},
    {ParamSource::messageBool, 13, 1, offsetof(BalanceBehaviourData, cacheReadinessPose)},
    {ParamSource::messageBool, 14, 1, offsetof(BalanceBehaviourData, assistScaleWithBalanceAmount)},
};

// Worked out from the table that also drives the copying, so a new row raises the requirement by
// itself. Among the message rows the furthest are float 90, from 85 + 6 - 1, and flag 14; among
// the control rows, float 20 and flag 2.
inline constexpr BehaviourParamNeeds BalanceBehaviourData::kParamNeeds = paramNeedsOfTable(kBalanceParamFields);

inline bool BalanceBehaviourData::updateFromControlParams(const BehaviourParamArrays& params)
{
    // The third argument picks the control rows of the shared table; the message update passes
    // false to get the others.
    return readParamFields(this, kBalanceParamFields, true, params);
}

inline bool BalanceBehaviourData::updateFromMessageParams(const BehaviourParamArrays& params)
{
    return readParamFields(this, kBalanceParamFields, false, params);
}

// The slots and the memory they point to belong to the caller, and a slot with a null value is
// skipped. A count below 11 leaves out the later outputs, and a count above 11 leaves the extra
// slots unwritten.
inline void BalanceBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    // The count is tested before slots[i] is read, so no slot past the caller's count is touched.
    const auto put = [&](uint32_t i, const void* value, size_t size) {
        if (i < count && slots[i].value)
            std::memcpy(slots[i].value, value, size);
    };
    // Copies four floats, the last of them 0, so the memory behind a vector slot must hold 16
    // bytes and not 12.
    const auto putVector = [&](uint32_t i, const QMP::Vector3& v) {
        const float f[4] = {v.x, v.y, v.z, 0.0f};
        put(i, f, sizeof(f));
    };
    put(0, &steadyTime, sizeof(float));
    put(1, &lostBalanceTime, sizeof(float));
    put(2, &supportedTime, sizeof(float));
    put(3, &balanceAmount, sizeof(float));
    putVector(4, supportForwardDirection);
    putVector(5, supportSideDirection);
    putVector(6, supportVelocity);
    put(7, &steppingTimerB, sizeof(float));
    // The only integer among the outputs. Its bytes are copied unconverted, so slot 8 must be read
    // as an int32_t and not as a float.
    put(8, &steppingCounter, sizeof(int32_t));
    put(9, &legStepFractions[0], sizeof(float));
    put(10, &legStepFractions[1], sizeof(float));
}

inline bool BalanceBehaviourData::validStateBytes(const uint8_t* bytes)
{
    // The two runs, 3 + 13, cover all sixteen bools declared directly in the record. Both counts
    // are written by hand and must follow the member list. The && skips the second run when the
    // first one fails.
    return KR::flagBytesValid(bytes, offsetof(BalanceBehaviourData, velocityInSupportFrame), 3)
           && KR::flagBytesValid(bytes, offsetof(BalanceBehaviourData, supportWithArms), 13);
}

// The single control floats come first here, at 0 to 3, and the vector follows at 4 to 6. That
// makes seven control floats, so the messages start at 7.
struct BalancePoserParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{4};
    static constexpr std::array<uint16_t, 4> controlFloats{0, 1, 2, 3};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 5> messageFloats{7, 8, 9, 10, 11};
    // Float 7 starts at 0.6, floats 8 to 10 at 1.0 and float 11 at 30.0.
    static constexpr std::array<float, 5> messageFloatDefaults{0.6f, 1.0f, 1.0f, 1.0f, 30.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{0};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 8> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct BalancePoserBehaviourData : BehaviourRecord<BalancePoserParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<BalancePoserBehaviourData>);

// Takes 28 control floats and nothing from messages, so a message update has no member to fill.
// The control members start at zero until the first control update, while the 28 fixed floats
// start at 1.0 and no update changes them.
struct CharacteristicsParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 28> controlFloats{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 28> otherFloatDefaults{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct CharacteristicsBehaviourData : BehaviourRecord<CharacteristicsParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<CharacteristicsBehaviourData>);

// One message flag, integer 0, is the whole input; no float is read and a control update has
// nothing to copy.
struct SomatraRagdollParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 0> controlFloats{};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{0};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 0> otherFloatDefaults{};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct SomatraRagdollBehaviourData : BehaviourRecord<SomatraRagdollParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<SomatraRagdollBehaviourData>);

// Reads no parameter and sets no default. The empty lists let this behaviour use the same record
// template as the others, so BipedBehaviour needs no special case for it.
struct EyesParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 0> controlFloats{};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 0> otherFloatDefaults{};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct EyesBehaviourData : BehaviourRecord<EyesParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<EyesBehaviourData>);

// Flags take integers 0 to 2 and plain integers 3 to 6, so look at both lists when searching for a
// free index. Floats run from the vector at 0 to 2 and the control float 3 to the messages at 4 to
// 16.
struct FreeFallParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{0};
    static constexpr std::array<uint16_t, 1> controlFloats{3};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 13> messageFloats{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static constexpr std::array<float, 13> messageFloatDefaults{0.2f, 0.4f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.5f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 4> messageInts{3, 4, 5, 6};
    // By index: integer 3 starts at 1, integer 5 at 2, and integers 4 and 6 at 0.
    static constexpr std::array<int32_t, 4> messageIntDefaults{1, 0, 2, 0};
    static constexpr std::array<uint16_t, 3> messageFlags{0, 1, 2};
    static constexpr std::array<bool, 3> messageFlagDefaults{false, true, true};
    static constexpr std::array<float, 5> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct FreeFallBehaviourData : BehaviourRecord<FreeFallParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<FreeFallBehaviourData>);

// Integer 0 is a flag filled by control updates and integer 1 a flag filled by messages, so
// neighbours in the array are copied by different updates. Floats 0 to 5 form two vectors, 6 and 7
// are singles and 8 to 10 come from messages.
struct HazardAwarenessParamLayout
{
    static constexpr std::array<uint16_t, 2> controlVectors{0, 3};
    static constexpr std::array<uint16_t, 2> controlFloats{6, 7};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 1> controlFlags{0};
    static constexpr std::array<uint16_t, 3> messageFloats{8, 9, 10};
    static constexpr std::array<float, 3> messageFloatDefaults{0.0f, 0.43f, 0.5f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{1};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 10> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 1> otherFlagDefaults{false};
};
struct HazardAwarenessBehaviourData : BehaviourRecord<HazardAwarenessParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<HazardAwarenessBehaviourData>);

// Two vectors and two singles make eight control floats, 0 to 7. The only message parameter is a
// flag, so a message update changes that one member and no float.
struct HeadAvoidParamLayout
{
    static constexpr std::array<uint16_t, 2> controlVectors{0, 3};
    static constexpr std::array<uint16_t, 2> controlFloats{6, 7};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{0};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 10> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct HeadAvoidBehaviourData : BehaviourRecord<HeadAvoidParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<HeadAvoidBehaviourData>);

// Reads the same control floats as the head avoid layout but has no message flag, and its ninth
// fixed float is 0.0 where that layout has 0.5.
struct HeadDodgeParamLayout
{
    static constexpr std::array<uint16_t, 2> controlVectors{0, 3};
    static constexpr std::array<uint16_t, 2> controlFloats{6, 7};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 10> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct HeadDodgeBehaviourData : BehaviourRecord<HeadDodgeParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<HeadDodgeBehaviourData>);

// The twelve integers are split four ways: control flags 0 and 1, control integers 2 to 5, message
// integers 7 and 8, and message flags 6, 9, 10 and 11. An index belongs in just one of these
// lists, or one parameter would fill members of two kinds.
struct HoldParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 4> controlFloats{0, 1, 2, 3};
    static constexpr std::array<uint16_t, 4> controlInts{2, 3, 4, 5};
    static constexpr std::array<uint16_t, 2> controlFlags{0, 1};
    static constexpr std::array<uint16_t, 29> messageFloats{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    // The default for float f stands at position f - 4. Float 16, for example, takes position 12,
    // which is 120.0.
    static constexpr std::array<float, 29> messageFloatDefaults{25.0f, 0.8f, 0.65f, 0.5f, 0.06f, 0.3f, 2.3f, 20.0f, 1.0f, 5.0f, 3.0f, 0.1f, 120.0f, 0.25f, 160.0f, 0.1f, 10.0f, 0.5f, 0.8f, 2.0f, 1.0f, 1.0f, 2.0f, 0.25f, 10.0f, 50.0f, 30.0f, 0.5f, 0.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 2> messageInts{7, 8};
    static constexpr std::array<int32_t, 2> messageIntDefaults{7, 7};
    static constexpr std::array<uint16_t, 4> messageFlags{6, 9, 10, 11};
    // The flags' indices are not consecutive, so pair these by position: integer 6 is true, 9 is
    // false, and 10 and 11 are true.
    static constexpr std::array<bool, 4> messageFlagDefaults{true, false, true, true};
    static constexpr std::array<float, 8> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.5f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 2> otherFlagDefaults{true, false};
};
struct HoldBehaviourData : BehaviourRecord<HoldParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<HoldBehaviourData>);

// Float 0 is a single, so the vectors begin at 1 and cover 1 to 3, 4 to 6 and 7 to 9. Singles 10
// to 13 follow, and the messages start at 14.
struct HoldActionParamLayout
{
    static constexpr std::array<uint16_t, 3> controlVectors{1, 4, 7};
    static constexpr std::array<uint16_t, 5> controlFloats{0, 10, 11, 12, 13};
    static constexpr std::array<uint16_t, 1> controlInts{2};
    static constexpr std::array<uint16_t, 2> controlFlags{0, 1};
    static constexpr std::array<uint16_t, 20> messageFloats{14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
    // The default for float f stands at position f - 14, so the 120.0 at position 9 is for float
    // 23.
    static constexpr std::array<float, 20> messageFloatDefaults{25.0f, 0.8f, 0.65f, 0.5f, 0.06f, 1.0f, 5.0f, 3.0f, 0.1f, 120.0f, 0.25f, 160.0f, 0.1f, 0.0f, 0.5f, 0.8f, 2.0f, 1.0f, 1.0f, 2.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 2> messageInts{3, 4};
    static constexpr std::array<int32_t, 2> messageIntDefaults{7, 7};
    static constexpr std::array<uint16_t, 3> messageFlags{5, 6, 7};
    static constexpr std::array<bool, 3> messageFlagDefaults{false, true, true};
    static constexpr std::array<float, 18> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 2> otherFlagDefaults{false, true};
};
struct HoldActionBehaviourData : BehaviourRecord<HoldActionParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<HoldActionBehaviourData>);

// Float 0 is the only control parameter. Messages take 1 to 20, and the last six of those are the
// limb weights.
struct IdleAwakeParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 1> controlFloats{0};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 20> messageFloats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The -0.8 at position 13 is for float 14. The six values after it, all 1.0, are for the limb
    // weights, floats 15 to 20.
    static constexpr std::array<float, 20> messageFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 30.0f, 90.0f, 0.5f, 1.0f, 0.5f, 5.0f, -0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 6> mirroredFloats{15, 16, 17, 18, 19, 20};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 1> otherFloatDefaults{0.25f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// The weights from 15 on ask for 15 + 6 = 21 floats, which equals what the layout's own highest
// index, 20, already needs.
struct IdleAwakeBehaviourData : PosedRecord<IdleAwakeParamLayout, 15>
{
};
static_assert(std::is_trivially_copyable_v<IdleAwakeBehaviourData>);

// Its control floats are arranged as in the arms windmill layout, a vector at 0 and singles 3 to
// 5, but there are ten message floats, 6 to 15, and two flags.
struct LegsPedalParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{0};
    static constexpr std::array<uint16_t, 3> controlFloats{3, 4, 5};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 10> messageFloats{6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr std::array<float, 10> messageFloatDefaults{3.0f, 0.4f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.8f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 2> messageFlags{0, 1};
    static constexpr std::array<bool, 2> messageFlagDefaults{true, true};
    static constexpr std::array<float, 7> otherFloatDefaults{0.0f, 0.0f, 90.0f, 0.0f, 0.8f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct LegsPedalBehaviourData : BehaviourRecord<LegsPedalParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<LegsPedalBehaviourData>);

// Filled by control updates alone, from floats 0 to 4. There are no message lists, so the six
// fixed floats are its only defaults that are not set by the control members' zero start.
struct LookParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{0};
    static constexpr std::array<uint16_t, 2> controlFloats{3, 4};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 0> messageFloats{};
    static constexpr std::array<float, 0> messageFloatDefaults{};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 6> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct LookBehaviourData : BehaviourRecord<LookParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<LookBehaviourData>);

// Float 0 comes from control updates and floats 1 to 7 from messages.
struct ObserveParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 1> controlFloats{0};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 7> messageFloats{1, 2, 3, 4, 5, 6, 7};
    // The default at position p is for float p + 1, so the 8.0 at position 1 is for float 2.
    static constexpr std::array<float, 7> messageFloatDefaults{1.5f, 8.0f, 4.0f, 4.0f, 0.1f, 0.5f, 0.5f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 1> otherFloatDefaults{1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct ObserveBehaviourData : BehaviourRecord<ObserveParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ObserveBehaviourData>);

// There are no control floats, so the message floats start at index 0. Control updates fill
// integers only: flag 0 and plain integers 1 to 4.
struct ProtectParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 0> controlFloats{};
    static constexpr std::array<uint16_t, 4> controlInts{1, 2, 3, 4};
    static constexpr std::array<uint16_t, 1> controlFlags{0};
    static constexpr std::array<uint16_t, 15> messageFloats{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    static constexpr std::array<float, 15> messageFloatDefaults{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.75f, 1.0f, 0.5f, 0.25f, 0.75f, 0.3f, 1.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 4> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 1> otherFlagDefaults{false};
};
struct ProtectBehaviourData : BehaviourRecord<ProtectParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ProtectBehaviourData>);

// Singles 0 to 3 come before the four vectors, which start at 4, 7, 10 and 13 and reach 15;
// messages follow from 16. Of the integers, 0 to 5 come from control updates and 6 from messages.
struct ReachForBodyParamLayout
{
    static constexpr std::array<uint16_t, 4> controlVectors{4, 7, 10, 13};
    static constexpr std::array<uint16_t, 4> controlFloats{0, 1, 2, 3};
    static constexpr std::array<uint16_t, 4> controlInts{2, 3, 4, 5};
    static constexpr std::array<uint16_t, 2> controlFlags{0, 1};
    static constexpr std::array<uint16_t, 22> messageFloats{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
    static constexpr std::array<float, 22> messageFloatDefaults{1.0f, 1.0f, 1.0f, 1.0f, 5.0f, 5.0f, 2.0f, 2.0f, 0.15f, 0.15f, 2.0f, 2.0f, 1.0f, 1.0f, 0.01f, 0.01f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 6> mirroredFloats{32, 33, 34, 35, 36, 37};
    static constexpr std::array<uint16_t, 1> messageInts{6};
    // The message integer starts at -1, as do the four fixed integers in otherIntDefaults. The
    // control integers start at 0 instead, until the first control update fills them.
    static constexpr std::array<int32_t, 1> messageIntDefaults{-1};
    static constexpr std::array<uint16_t, 0> messageFlags{};
    static constexpr std::array<bool, 0> messageFlagDefaults{};
    static constexpr std::array<float, 20> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 20.0f, 20.0f};
    static constexpr std::array<int32_t, 4> otherIntDefaults{-1, -1, -1, -1};
    static constexpr std::array<bool, 2> otherFlagDefaults{false, false};
};
// The limb weights are the last message floats, 32 to 37, so the record needs 38 floats.
struct ReachForBodyBehaviourData : PosedRecord<ReachForBodyParamLayout, 32>
{
};
static_assert(std::is_trivially_copyable_v<ReachForBodyBehaviourData>);

// The single control floats come in two runs, 0 to 3 and 16 to 23, on either side of the twelve
// floats that the vectors use, 4 to 15. The messages therefore start at 24 and end at 43.
struct ReachForWorldParamLayout
{
    static constexpr std::array<uint16_t, 4> controlVectors{4, 7, 10, 13};
    static constexpr std::array<uint16_t, 12> controlFloats{0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 20> messageFloats{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    // The default for float f stands at position f - 24, so the two -2.0 values at positions 6 and
    // 7 are for floats 30 and 31.
    static constexpr std::array<float, 20> messageFloatDefaults{1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, -2.0f, -2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr std::array<uint16_t, 0> mirroredFloats{};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 4> messageFlags{0, 1, 2, 3};
    static constexpr std::array<bool, 4> messageFlagDefaults{false, false, false, false};
    static constexpr std::array<float, 28> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
struct ReachForWorldBehaviourData : BehaviourRecord<ReachForWorldParamLayout>
{
};
static_assert(std::is_trivially_copyable_v<ReachForWorldBehaviourData>);

// One control float, then twelve message floats: 1 to 6 are ordinary and 7 to 12 are the limb
// weights, which are kept twice.
struct ShieldParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 1> controlFloats{0};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 12> messageFloats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static constexpr std::array<float, 12> messageFloatDefaults{7.0f, 1.5f, 6.0f, 15.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 6> mirroredFloats{7, 8, 9, 10, 11, 12};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{0};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 1> otherFloatDefaults{1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// Weights from 7 on give a need of 7 + 6 = 13 floats. The 7 has to match the first entry of
// mirroredFloats.
struct ShieldBehaviourData : PosedRecord<ShieldParamLayout, 7>
{
};
static_assert(std::is_trivially_copyable_v<ShieldBehaviourData>);

// The control vector covers floats 1 to 3 and sits between the singles 0 and 4, so the messages
// start at 5.
struct ShieldActionParamLayout
{
    static constexpr std::array<uint16_t, 1> controlVectors{1};
    static constexpr std::array<uint16_t, 2> controlFloats{0, 4};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 9> messageFloats{5, 6, 7, 8, 9, 10, 11, 12, 13};
    static constexpr std::array<float, 9> messageFloatDefaults{15.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 6> mirroredFloats{8, 9, 10, 11, 12, 13};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 1> messageFlags{0};
    static constexpr std::array<bool, 1> messageFlagDefaults{false};
    static constexpr std::array<float, 6> otherFloatDefaults{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// The weights start at 8, one later than in ShieldBehaviourData, and end at 13, so 14 floats are
// needed.
struct ShieldActionBehaviourData : PosedRecord<ShieldActionParamLayout, 8>
{
};
static_assert(std::is_trivially_copyable_v<ShieldActionBehaviourData>);

// Controls use floats 0 to 5 and messages 6 to 29. The six flags, integers 0 to 5, all come from
// messages and start true.
struct WritheParamLayout
{
    static constexpr std::array<uint16_t, 0> controlVectors{};
    static constexpr std::array<uint16_t, 6> controlFloats{0, 1, 2, 3, 4, 5};
    static constexpr std::array<uint16_t, 0> controlInts{};
    static constexpr std::array<uint16_t, 0> controlFlags{};
    static constexpr std::array<uint16_t, 24> messageFloats{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    // The default for float f stands at position f - 6. The last six, at positions 18 to 23, are
    // for the limb weights, floats 24 to 29, and the 15.0 just before them is for float 23.
    static constexpr std::array<float, 24> messageFloatDefaults{1.0f, 1.0f, 0.75f, 0.75f, 15.0f, 15.0f, 1.0f, 0.75f, 15.0f, 1.0f, 1.0f, 0.75f, 0.75f, 10.0f, 10.0f, 1.0f, 0.75f, 15.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<uint16_t, 6> mirroredFloats{24, 25, 26, 27, 28, 29};
    static constexpr std::array<uint16_t, 0> messageInts{};
    static constexpr std::array<int32_t, 0> messageIntDefaults{};
    static constexpr std::array<uint16_t, 6> messageFlags{0, 1, 2, 3, 4, 5};
    static constexpr std::array<bool, 6> messageFlagDefaults{true, true, true, true, true, true};
    static constexpr std::array<float, 6> otherFloatDefaults{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr std::array<int32_t, 0> otherIntDefaults{};
    static constexpr std::array<bool, 0> otherFlagDefaults{};
};
// The pose reads floats 24 to 29, so 30 floats are needed. Adding a message float ahead of the
// weights moves this 24 and the mirroredFloats list together.
struct WritheBehaviourData : PosedRecord<WritheParamLayout, 24>
{
};
static_assert(std::is_trivially_copyable_v<WritheBehaviourData>);

} // namespace QMBipedBehaviours
