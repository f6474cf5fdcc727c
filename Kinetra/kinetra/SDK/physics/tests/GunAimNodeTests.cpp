// The gun-aim node: its chain and joint-limit records' checks, the solve on a
// pose in both gun modes (the barrel points at the target, the hands stay on
// the gun), the pass-through cases, and a network in which a weight at most
// 1e-4 passes the clip through without queuing the setup task.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeGunAim.h"

#include "QMP/HeapAllocator.h"
#include "QMRU/IKRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using KR::iknodes::PosQuat;
using QMRU::GeomUtils::compose;
using QMRU::GeomUtils::inverse;

// One joint of the test rig, placed relative to its parent. The place in the list is the joint
// index, and parent -1 marks the root.
struct Bone
{
    int parent;
    QMP::Vector3 position;
    QMP::Quat attitude;
};

// A unit quaternion holds the sine and cosine of half the angle: 0.3 gives y = 0.1494 and w =
// 0.9888.
QMP::Quat aboutY(float angle)
{
    return {0, std::sin(0.5f * angle), 0, std::cos(0.5f * angle)};
}

// Spine 1, chest 2, right arm 3-5 (primary hand 5), gun 6, left arm 7-9
// (secondary hand 9). The arms reach forward (+z), elbows bent about y. In
// mode 0 the gun hangs from the right hand, in mode 1 from the chest at the
// same place.
std::vector<Bone> gunRigBones(bool gunOnChest)
{
    const QMP::Quat id = QMP::Quat::identity();
    std::vector<Bone> bones = {
        {-1, {0, 0, 0, 0}, id},
        {0, {0, 1, 0, 0}, id},
        {1, {0, 0.3f, 0, 0}, id},
        {2, {-0.2f, 0.2f, 0, 0}, id},
        {3, {0, 0, 0.3f, 0}, aboutY(0.3f)},
        {4, {0, 0, 0.3f, 0}, id},
        {5, {0, 0, 0.05f, 0}, id},
        {2, {0.2f, 0.2f, 0, 0}, id},
        {7, {0, 0, 0.3f, 0}, aboutY(-0.6f)},
        {8, {0, 0, 0.3f, 0}, id},
    };
    if (gunOnChest)
    {
        // The same place as through the arm: the hand is 0.3 and the gun another 0.05 beyond the
        // elbow, which is turned by a, so 0.35 along (sin a, 0, cos a). That makes x = -0.2 +
        // 0.1034 = -0.0966 and z = 0.3 + 0.3344 = 0.6344 from the chest.
        const float a = 0.3f;
        bones[6] = {2, {-0.2f + 0.35f * std::sin(a), 0.2f, 0.3f + 0.35f * std::cos(a), 0}, aboutY(a)};
    }
    return bones;
}

std::string rigJson(const std::vector<Bone>& bones)
{
    std::string parents, names, pose;
    // Room enough: seven floats of at most 15 characters and 44 of fixed text make 149, plus the
    // terminator.
    char buffer[200];
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const Bone& b = bones[i];
        parents += (i ? ", " : "") + std::to_string(b.parent);
        names += std::string(i ? ", " : "") + "\"B" + std::to_string(i) + "\"";
        // Nine significant digits are enough to bring a float back unchanged, so the loaded rig
        // has the very numbers of the list.
        std::snprintf(buffer, sizeof(buffer), R"(%s{"position": [%.9g, %.9g, %.9g], "attitude": [%.9g, %.9g, %.9g, %.9g]})",
                      i ? ", " : "", b.position.x, b.position.y, b.position.z, b.attitude.x, b.attitude.y,
                      b.attitude.z, b.attitude.w);
        pose += buffer;
    }
    return R"({"parents": [)" + parents + R"(], "trajectoryBone": 0, "rootBone": 1, "boneNames": [)" + names +
           R"(], "bindPose": [)" + pose + "]}";
}

// Everything not set here is zero, joint limits included, so a test has to switch those on itself.
KR::AttribDataGunAimSetup makeSetup()
{
    KR::AttribDataGunAimSetup s{};
    s.m_typeID = KR::AttribDataGunAimSetup::kTypeID;
    s.m_defaultBlendWeight = 1.0f;
    return s;
}

// The indices are those of gunRigBones. The primary hand is a parameter so that a test can name a
// joint with no arm above it.
KR::AttribDataGunAimIKChain makeChainRecord(bool secondary, uint32_t primaryHand = 5)
{
    KR::AttribDataGunAimIKChain c{};
    c.m_typeID = KR::AttribDataGunAimIKChain::kTypeID;
    c.m_barrelOrigin = QMP::Vector3(0, 0, 0, 0);
    // The barrel line runs along +z in the gun's own frame, the axis aimError measures.
    c.m_barrelTarget = QMP::Vector3(0, 0, 0.3f, 0);
    c.m_secondaryArmHingeAxis = QMP::Vector3(0, 1, 0, 0);
    c.m_primaryArmHingeAxis = QMP::Vector3(0, 1, 0, 0);
    c.m_gunJointIndex = 6;
    c.m_spineEndJointIndex = 2;
    c.m_spineRootJointIndex = 1;
    c.m_secondaryHandJointIndex = 9;
    c.m_primaryHandJointIndex = primaryHand;
    c.m_useSecondaryHand = secondary ? 1 : 0;
    c.m_spineJointCount = 2;
    // Where chainBytes puts the point-at record, counted from the start of the block; the two must
    // change together.
    c.m_pointIKParamsOffset = 144;
    return c;
}

// The chain record, the point-at record (the barrel line along +z) and the
// spine's joint records (the barrel entries do not turn).
std::vector<uint8_t> chainBytes(const KR::AttribDataGunAimIKChain& chain)
{
    // One entry for each spine joint and two for the barrel, so four here, laid out behind the
    // first 192 bytes.
    const uint32_t entries = chain.m_spineJointCount + 2;
    std::vector<uint8_t> bytes(192 + entries * sizeof(QMRU::IKJointParams), 0);
    std::memcpy(bytes.data(), &chain, sizeof(chain));
    const QMP::Vector3 pointing(0, 0, 1, 0), up(0, 1, 0, 0);
    std::memcpy(bytes.data() + 144, &pointing, 16);
    std::memcpy(bytes.data() + 160, &up, 16);
    // Counted from the point-at record and not from the block: 144 + 48 = 192, where the loop
    // below writes the joint entries.
    const uint32_t arrayOffset = 48;
    std::memcpy(bytes.data() + 144 + 40, &arrayOffset, 4);
    for (uint32_t i = 0; i < entries; ++i)
    {
        QMRU::IKJointParams joint{};
        joint.setDefaults();
        // Entries 0 and 1 are the spine and take part in full; the last two are the barrel's and
        // have weight 0.
        joint.weight = i < chain.m_spineJointCount ? 1.0f : 0.0f;
        std::memcpy(bytes.data() + 192 + i * sizeof(joint), &joint, sizeof(joint));
    }
    return bytes;
}

// A 16-aligned copy of `bytes` typed as T.
template <typename T>
struct Aligned
{
    // A vector of bytes need not start on a multiple of 16. The 16 spare bytes leave room for
    // moving the start up by as many as 15.
    explicit Aligned(const std::vector<uint8_t>& bytes) : storage(bytes.size() + 16)
    {
        // Rounds up to the next multiple of 16: an address ending in 8 moves on by 8, one already
        // aligned stays. The result points into storage, so it is good only as long as this
        // object.
        block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
        std::memcpy(block, bytes.data(), bytes.size());
    }
    T* get() { return reinterpret_cast<T*>(block); }
    std::vector<uint8_t> storage;
    uint8_t* block;
};

TEST(GunAimChain, LocateChecksTheEmbeddedRecords)
{
    struct Case
    {
        const char* name;
        uint32_t field;
        uint32_t value;
        int sizeChange;
        bool accepted;
    };
    // Each refused row breaks one rule. Offset 128 lies before the end of the fixed part at 144,
    // 152 is no multiple of 16, and a spine count of 3 needs five entries where four were written.
    const Case cases[] = {
        {"as written", 0, 0, 0, true},
        {"one joint record short", 0, 0, -192, false},
        {"record inside the fixed part", 128, 128, 0, false},
        {"record misaligned", 128, 152, 0, false},
        {"spine count beyond the records", 124, 3, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = chainBytes(makeChainRecord(false));
        // Field 0 means that no field is changed.
        if (c.field)
            std::memcpy(bytes.data() + c.field, &c.value, 4);
        // Cut before the aligned copy is made, so the size passed to locate is the size of the
        // data copied. The sum is done in int because the change can be negative.
        bytes.resize(size_t(int(bytes.size()) + c.sizeChange));
        Aligned<KR::AttribData> block(bytes);
        EXPECT_EQ(KR::AttribDataGunAimIKChain::locate(block.get(), uint32_t(bytes.size())), c.accepted) << c.name;
    }
}

// Joint limits for `count` joints, joint `limited` holding `limit`.
std::vector<uint8_t> jointLimitBytes(uint32_t count, uint32_t limited, const QMRU::JointLimits::Params& limit)
{
    const uint32_t table = 32;
    // The record starts at the first multiple of 16 behind the table: 4 joints end at 48 and it
    // starts there, 5 end at 52 and it starts at 64.
    const uint32_t record = (table + 4 * count + 15) & ~15u;
    std::vector<uint8_t> bytes(record + sizeof(limit), 0);
    const uint16_t type = KR::AttribDataJointLimits::kTypeID;
    std::memcpy(bytes.data(), &type, 2);
    std::memcpy(bytes.data() + 16, &count, 4);
    std::memcpy(bytes.data() + 20, &table, 4);
    // Only this entry is filled in. The others stay zero, which means the joint has no limit.
    std::memcpy(bytes.data() + table + 4 * limited, &record, 4);
    std::memcpy(bytes.data() + record, &limit, sizeof(limit));
    return bytes;
}

TEST(GunAimJointLimits, LocateChecksEveryRecordOffset)
{
    struct Case
    {
        const char* name;
        uint32_t at;
        uint32_t value;
        bool accepted;
    };
    // 10 joints: the table at 32 (40 bytes), joint 4's record at 80.
    const Case cases[] = {
        {"as written", 0, 0, true},
        {"count too large for the table", 16, 100, false},
        {"table inside the header", 20, 8, false},
        {"record past the end", 32 + 4 * 4, 96, false},
        {"record misaligned", 32 + 4 * 4, 84, false},
        {"record over the table", 32 + 4 * 4, 48, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = jointLimitBytes(10, 4, QMRU::JointLimits::Params{});
        // A position of 0 leaves the block as written. In the refused rows, 96 starts the record
        // 16 bytes too late to fit, 84 is no multiple of 16, and 48 lies inside the table, which
        // ends at 72.
        if (c.at)
            std::memcpy(bytes.data() + c.at, &c.value, 4);
        Aligned<KR::AttribDataJointLimits> block(bytes);
        const bool accepted = KR::AttribDataJointLimits::locate(block.get(), uint32_t(bytes.size()));
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (accepted)
        {
            // Asked only of an accepted block. Joint 3 has no record and joint 10 is one past the
            // last; both give null.
            EXPECT_NE(block.get()->getLimit(4), nullptr);
            EXPECT_EQ(block.get()->getLimit(3), nullptr);
            EXPECT_EQ(block.get()->getLimit(10), nullptr);
        }
    }
}

// The network is built for the rig; the subtask runs on poses made here.
class GunAimSolve : public iktest::IKNetwork, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The parameter picks the rig: false hangs the gun from the hand, true from the chest.
        gunOnChest = GetParam();
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeGunAimIKQueueGunAimIKTransformBuffs",
            "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeGunAimIKQueueGunAimIKTrajectoryDeltaAndTransformBuffs",
            "TRAJECTORY_TRANSFORM": "nodeGunAimIKQueueGunAimIKSetup"})";
        spec.requestDeltaAndTransforms = true; // task 56 (reading the controller) beside task 55
        spec.updateConnections = "nodeShareUpdateConnections1Child2OptionalInputCP";
        // Connects the node's two inputs to nodes 4 and 5, the control parameters listed below in
        // that order: the target, then the weight.
        spec.inputCPs = "[[4, 0], [5, 0]]";
        spec.setupAttrib = iktest::fixedAttrib(makeSetup());
        spec.chainAttrib = iktest::fixedBytes(KR::AttribDataGunAimIKChain::kTypeID, chainBytes(makeChainRecord(true)));
        spec.controlParams = {iktest::controlParamNode("Vector3", R"({"vector3": [0.5, 1.6, 3.0]})"),
                              iktest::controlParamNode("Float", R"({"float": 1.0})")};
        spec.rig = rigJson(gunRigBones(gunOnChest));
        spec.rigChannels = 10;
        build(spec);
        // The counter is static and outlives a test, so each one starts it again from zero.
        setupTaskRuns = 0;
        // Comes after build(), so that the counting wrapper is what runs under this task ID. It
        // calls the real setup, so results do not change.
        dispatcher->registerTask(countingSetup, "TaskGunAimSetup", 57);
        const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(10);
        input = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        output = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        for (uint32_t j = 0; j < 10; ++j)
        {
            const PosQuat local = KR::iknodes::readLocal(*rig(), *output, j);
            *input->getPosQuatChannelPos(j) = local.t;
            *input->getPosQuatChannelQuat(j) = local.q;
            // All channels are marked before the full flag is worked out, as that flag depends on
            // them.
            input->setChannelUsed(j);
        }
        input->calculateFullFlag();
    }
    void TearDown() override
    {
        heap.free(input);
        heap.free(output);
        iktest::IKNetwork::TearDown();
    }
    // Static because it is registered as a plain function, with no object behind it; that is also
    // why the counter is static.
    static void countingSetup(KR::Dispatcher::TaskParameters* p)
    {
        ++setupTaskRuns;
        KR::iknodes::TaskGunAimSetup(p);
    }
    // Solves from input into output with full weight and the character at the origin without
    // rotation, so targets can be given directly in the character's frame. A null target means
    // there is none.
    void solve(const QMP::Vector3* target, const KR::AttribDataGunAimSetup& setup,
               const KR::AttribDataGunAimIKChain& record, const KR::AttribDataJointLimits* limits = nullptr)
    {
        Aligned<KR::AttribDataGunAimIKChain> chain(chainBytes(record));
        float weight = 1.0f;
        KR::subTaskGunAimTransforms(heap, *rig(), *input, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(), target,
                                    &weight, setup, *chain.get(), *output,
                                    {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()}, limits);
    }
    PosQuat frameOf(const QMP::DataBuffer& pose, int32_t joint)
    {
        return KR::iknodes::characterFrame(*rig(), pose, joint);
    }
    // The angle in degrees between the gun's +z and the line to the target. Only the second vector
    // is divided by its length, as a rotated unit axis stays one; the min keeps rounding from
    // giving acos a value above 1.
    float aimError(const QMP::DataBuffer& pose, const QMP::Vector3& target)
    {
        const PosQuat gun = frameOf(pose, 6);
        const QMP::Vector3 line = gun.q.rotateVector(QMP::Vector3(0, 0, 1, 0));
        const QMP::Vector3 to = target - gun.t;
        const float c = (line.x * to.x + line.y * to.y + line.z * to.z) / std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        return std::acos(std::min(1.0f, c)) * 57.2957795f;
    }
    void expectSamePose(const QMP::DataBuffer& a, const QMP::DataBuffer& b)
    {
        for (uint32_t j = 0; j < a.getLength(); ++j)
        {
            // Compares bits, not values within a tolerance: a pose that passes through is copied,
            // not computed. Only the three coordinates of a position count, hence 12 bytes.
            EXPECT_EQ(std::memcmp(a.getPosQuatChannelQuat(j), b.getPosQuatChannelQuat(j), 16), 0) << j;
            EXPECT_EQ(std::memcmp(a.getPosQuatChannelPos(j), b.getPosQuatChannelPos(j), 12), 0) << j;
        }
    }

    bool gunOnChest = false;
    QMP::HeapAllocator heap;
    QMP::DataBuffer* input = nullptr;
    QMP::DataBuffer* output = nullptr;
    static inline int setupTaskRuns = 0;
};

TEST_P(GunAimSolve, TheBarrelPointsAtTheTargetWithTheHandsOnTheGun)
{
    const QMP::Vector3 targets[] = {{0.5f, 1.6f, 3.0f, 0}, {-1.0f, 1.2f, 2.5f, 0}, {0.3f, 2.2f, 2.0f, 0}};
    for (const QMP::Vector3& target : targets)
    {
        SCOPED_TRACE(testing::Message() << "target " << target.x << " " << target.y << " " << target.z);
        // Each solve starts from the same input, so the targets do not build on one another.
        solve(&target, makeSetup(), makeChainRecord(true));
        EXPECT_LT(aimError(*output, target), 0.5f);
        // Both hands keep their placement on the gun.
        for (int32_t hand : {5, 9})
        {
            // The hand as seen from the gun. It stays the same when the two move together,
            // whichever of them carries the other.
            const PosQuat before = compose(inverse(frameOf(*input, 6)), frameOf(*input, hand));
            const PosQuat after = compose(inverse(frameOf(*output, 6)), frameOf(*output, hand));
            EXPECT_NEAR(after.t.x, before.t.x, 1e-3f) << hand;
            EXPECT_NEAR(after.t.y, before.t.y, 1e-3f) << hand;
            EXPECT_NEAR(after.t.z, before.t.z, 1e-3f) << hand;
        }
        // A gun hanging from the hand is never rewritten.
        if (!gunOnChest)
        {
            // In this mode the gun's place relative to the hand is fixed, and it is aimed by
            // moving the joints above it.
            EXPECT_EQ(std::memcmp(output->getPosQuatChannelQuat(6), input->getPosQuatChannelQuat(6), 16), 0);
        }
    }
}

TEST_P(GunAimSolve, WithoutATargetThePosePassesThrough)
{
    solve(nullptr, makeSetup(), makeChainRecord(true));
    expectSamePose(*output, *input);
}

TEST_P(GunAimSolve, AHandWithoutElbowOrShoulderPassesThePoseThrough)
{
    const QMP::Vector3 target(0.5f, 1.6f, 3.0f, 0);
    // The same target is reached in the test above, so the hand index alone is what makes this
    // pose pass through.
    solve(&target, makeSetup(), makeChainRecord(false, 1)); // joint 1's parent is 0, whose parent is none
    expectSamePose(*output, *input);
}

TEST_P(GunAimSolve, JointLimitsClampTheArmWhenAsked)
{
    // The right elbow barely turns: no twist, swing within 0.01.
    QMRU::JointLimits::Params locked{};
    locked.lowerTwist = 0.0f;
    locked.upperTwist = 0.0f;
    locked.swingLimit1 = 0.01f;
    locked.swingLimit2 = 0.01f;
    std::vector<uint8_t> bytes = jointLimitBytes(10, 4, locked);
    Aligned<KR::AttribDataJointLimits> limits(bytes);
    ASSERT_TRUE(KR::AttribDataJointLimits::locate(limits.get(), uint32_t(bytes.size())));
    const QMP::Vector3 target(-1.0f, 1.2f, 2.5f, 0);
    KR::AttribDataGunAimSetup setup = makeSetup();
    // The limits are passed in but the setup's switch is still off, so this gives the elbow as it
    // turns without them.
    solve(&target, setup, makeChainRecord(false), limits.get());
    // Copied out, because the next solve writes over the same buffer.
    const QMP::Quat free = *output->getPosQuatChannelQuat(4);
    setup.m_applyJointLimits = 1;
    solve(&target, setup, makeChainRecord(false), limits.get());
    QMP::Quat clamped = *output->getPosQuatChannelQuat(4);
    const QMP::Quat before = clamped;
    // Clamping a rotation that is already within the limit leaves it as it is, so the dot product
    // with its earlier value stays at 1. The absolute value is taken because q and -q are the same
    // rotation.
    QMRU::JointLimits::clamp(locked, clamped);
    EXPECT_NEAR(std::fabs(clamped.dot(before)), 1.0f, 1e-6f); // already within the limit
    EXPECT_LT(std::fabs(free.dot(before)), 1.0f - 1e-6f);      // and the limit changed it
    // Without the setup's switch the limits are ignored (as without a limits attribute).
    setup.m_applyJointLimits = 0;
    solve(&target, setup, makeChainRecord(false), limits.get());
    EXPECT_EQ(std::memcmp(output->getPosQuatChannelQuat(4), &free, 16), 0);
}

TEST_P(GunAimSolve, NetworkWeightAtMostTheThresholdPassesThroughWithoutSetup)
{
    // Pin 5 is the weight; this is half the threshold of 1e-4.
    pinValue<KR::AttribDataFloat>(5)->m_value = 0.00005f;
    runFrame(1.0f / 30.0f);
    const QMP::DataBuffer* out = pose();
    ASSERT_NE(out, nullptr);
    // Compares the elbow and not the whole pose, since the clip itself turns the spine.
    EXPECT_EQ(std::memcmp(out->getPosQuatChannelQuat(4), input->getPosQuatChannelQuat(4), 16), 0);
    EXPECT_EQ(setupTaskRuns, 0);

    pinValue<KR::AttribDataFloat>(5)->m_value = 1.0f;
    runFrame(1.0f / 30.0f);
    // The pose and the combined buffer are both requested, yet the setup runs once for the frame
    // and serves the two.
    EXPECT_EQ(setupTaskRuns, 1);
    out = pose();
    ASSERT_NE(out, nullptr);
    // The clip turns the spine; the barrel still points at the target.
    EXPECT_LT(aimError(*out, QMP::Vector3(0.5f, 1.6f, 3.0f, 0)), 0.5f);
    const QMP::DataBuffer* combined = deltaAndTransforms();
    ASSERT_NE(combined, nullptr);
    EXPECT_LT(aimError(*combined, QMP::Vector3(0.5f, 1.6f, 3.0f, 0)), 0.5f);
}

// Runs each test above once per gun mode and ends its name in InHand or OnChest.
INSTANTIATE_TEST_SUITE_P(GunModes, GunAimSolve, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "OnChest" : "InHand"; });

} // namespace
