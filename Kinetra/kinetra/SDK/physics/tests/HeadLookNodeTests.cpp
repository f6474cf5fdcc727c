// The head-look node: its chain record's checks, the solve on a pose (the
// eye line meets the target) and a network in which a weight at most 1e-4
// passes the clip through without queuing the setup task.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeHeadLook.h"

#include "QMP/HeapAllocator.h"
#include "QMRU/IKRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using KR::iknodes::PosQuat;

KR::AttribDataHeadLookSetup makeSetupHeadLookNode()
{
    KR::AttribDataHeadLookSetup s{};
    s.m_typeID = KR::AttribDataHeadLookSetup::kTypeID;
    s.m_defaultBlendWeight = 1.0f;
    return s;
}

// The arm as a look chain: shoulder, elbow and wrist turn so that the line
// from 0.1 ahead of the wrist along its x axis meets the target.
std::vector<uint8_t> chainBytesHeadLookNode(uint32_t jointCount = 3)
{
    const uint32_t entries = jointCount + 1;
    std::vector<uint8_t> bytes(96 + entries * sizeof(QMRU::IKJointParams), 0);
    KR::AttribDataHeadLookChain chain{};
    chain.m_typeID = KR::AttribDataHeadLookChain::kTypeID;
    chain.m_pointOffset = QMP::Vector3(0.1f, 0, 0, 0);
    chain.m_endJointIndex = 3;
    chain.m_rootJointIndex = 1;
    chain.m_jointCount = jointCount;
    chain.m_pointIKParamsOffset = 48;
    std::memcpy(bytes.data(), &chain, sizeof(chain));
    const QMP::Vector3 pointing(1, 0, 0, 0), up(0, 1, 0, 0);
    std::memcpy(bytes.data() + 48, &pointing, 16);
    std::memcpy(bytes.data() + 64, &up, 16);
    const uint32_t arrayOffset = 48; // from the record
    std::memcpy(bytes.data() + 48 + 40, &arrayOffset, 4);
    for (uint32_t i = 0; i < entries; ++i)
    {
        QMRU::IKJointParams joint{};
        joint.setDefaults();
        joint.weight = i + 1 < entries ? 1.0f : 0.0f;
        std::memcpy(bytes.data() + 96 + i * sizeof(joint), &joint, sizeof(joint));
    }
    return bytes;
}

TEST(HeadLookChain, LocateRefusesRecordsOutsideTheAttribute)
{
    struct Case
    {
        const char* name;
        uint32_t field;
        uint32_t value;
        int sizeChange;
        bool accepted;
    };
    const Case cases[] = {
        {"as written", 0, 0, 0, true},
        {"one joint record short", 0, 0, -192, false},
        {"record offset past the end", 44, 4096, 0, false},
        {"record offset inside the fixed part", 44, 32, 0, false},
        {"record offset misaligned", 44, 56, 0, false},
        {"array offset overlapping the record", 88, 16, 0, false},
        {"array offset past the end", 88, 0x7FFFFFF0, 0, false},
        {"joint count too large", 40, 0xFFFFFFFF, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = chainBytesHeadLookNode();
        if (c.field)
            std::memcpy(bytes.data() + c.field, &c.value, 4);
        bytes.resize(size_t(int(bytes.size()) + c.sizeChange));
        const std::vector<uint8_t> before = bytes;
        auto* attrib = reinterpret_cast<KR::AttribData*>(bytes.data());
        EXPECT_EQ(KR::AttribDataHeadLookChain::locate(attrib, uint32_t(bytes.size())), c.accepted) << c.name;
        if (!c.accepted)
        {
            EXPECT_EQ(bytes, before) << c.name; // a refused attribute keeps its bytes
        }
    }
}

class HeadLookSolve : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        chain = chainBytesHeadLookNode();
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeHeadLookQueueHeadLookTransformBuffs",
            "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeHeadLookQueueHeadLookTrajectoryDeltaAndTransformBuffs",
            "TRAJECTORY_TRANSFORM": "nodeHeadLookQueueHeadLookSetup"})";
        spec.updateConnections = "nodeShareUpdateConnections1Child2OptionalInputCP";
        spec.inputCPs = "[[4, 0], [5, 0]]";
        spec.requestDeltaAndTransforms = true; // task 53 (reading the controller) beside task 52
        spec.setupAttrib = iktest::fixedAttrib(makeSetupHeadLookNode());
        spec.chainAttrib = iktest::fixedBytes(KR::AttribDataHeadLookChain::kTypeID, chain);
        spec.controlParams = {iktest::controlParamNode("Vector3", R"({"vector3": [0.3, 1.6, 0.4]})"),
                              iktest::controlParamNode("Float", R"({"float": 1.0})")};
        build(spec);
        setupTaskRuns = 0;
        dispatcher->registerTask(countingSetup, "TaskHeadLookSetup", 54);
    }
    static void countingSetup(KR::Dispatcher::TaskParameters* p)
    {
        ++setupTaskRuns;
        KR::iknodes::TaskGunAimSetup(p);
    }
    // The angle (degrees) between the eye line and the line from the eye
    // point to the target.
    float aimError(const QMP::DataBuffer& pose, const QMP::Vector3& target)
    {
        const PosQuat wrist = KR::iknodes::characterFrame(*rig(), pose, 3);
        const QMP::Vector3 eye = wrist.t + wrist.q.rotateVector(QMP::Vector3(0.1f, 0, 0, 0));
        const QMP::Vector3 line = wrist.q.rotateVector(QMP::Vector3(1, 0, 0, 0));
        const QMP::Vector3 toTarget = target - eye;
        const float c = (line.x * toTarget.x + line.y * toTarget.y + line.z * toTarget.z) /
                        std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
        return std::acos(std::min(1.0f, c)) * 57.2957795f;
    }

    std::vector<uint8_t> chain;
    static inline int setupTaskRuns = 0;
};

TEST_F(HeadLookSolve, TheEyeLineMeetsTheTargetAfterOneFrame)
{
    // Targets beyond the chain's reach, as a look target is.
    const QMP::Vector3 targets[] = {{2.0f, 1.8f, 0.6f, 0}, {1.5f, 0.5f, -0.5f, 0}, {-0.4f, 1.2f, 1.5f, 0}};
    for (const QMP::Vector3& target : targets)
    {
        pinValue<KR::AttribDataVector3>(4)->m_value = target;
        runFrame(1.0f / 30.0f);
        const QMP::DataBuffer* out = pose();
        ASSERT_NE(out, nullptr);
        EXPECT_LT(aimError(*out, target), 0.5f) << "target " << target.x << " " << target.y << " " << target.z;
        const QMP::DataBuffer* combined = deltaAndTransforms();
        ASSERT_NE(combined, nullptr);
        EXPECT_LT(aimError(*combined, target), 0.5f) << "target " << target.x << " " << target.y << " " << target.z;
    }
    EXPECT_EQ(setupTaskRuns, 3);
}

TEST_F(HeadLookSolve, AWeightAtMostTheThresholdPassesTheClipThrough)
{
    const float weights[] = {1e-4f, 0.0f, -3.0f};
    for (float w : weights)
    {
        pinValue<KR::AttribDataFloat>(5)->m_value = w;
        runFrame(1.0f / 30.0f);
        const QMP::DataBuffer* out = pose();
        ASSERT_NE(out, nullptr);
        // The clip leaves the elbow and wrist at their bind pose.
        EXPECT_EQ(out->getPosQuatChannelQuat(2)->z, 0.149438132f) << w;
        EXPECT_EQ(out->getPosQuatChannelQuat(3)->w, 1.0f) << w;
    }
    EXPECT_EQ(setupTaskRuns, 0);
    // Just above the threshold the node solves again.
    pinValue<KR::AttribDataFloat>(5)->m_value = 2e-4f;
    runFrame(1.0f / 30.0f);
    EXPECT_EQ(setupTaskRuns, 1);
}

TEST_F(HeadLookSolve, AnUnconnectedWeightUsesTheDefaultAndFillsTheChain)
{
    // The subtask directly, weight from the setup (0 here): the pose is
    // unchanged, but the chain's missing channels are now present.
    QMP::HeapAllocator heap;
    const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(5);
    QMP::DataBuffer* input = QMP::DataBuffer::createPosQuat(heap, reqs, 5);
    QMP::DataBuffer* output = QMP::DataBuffer::createPosQuat(heap, reqs, 5);
    input->setChannelUsed(0);
    *input->getPosQuatChannelQuat(0) = QMP::Quat::identity();
    KR::AttribDataHeadLookSetup setup = makeSetupHeadLookNode();
    setup.m_defaultBlendWeight = 0.0f;
    const auto* chainRecord = reinterpret_cast<const KR::AttribDataHeadLookChain*>(chain.data());
    // The fixture's bytes hold offsets, not pointers, so they serve as they are.
    std::vector<uint8_t> aligned(chain.size() + 16);
    auto* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(aligned.data()) + 15) & ~uintptr_t(15));
    std::memcpy(block, chainRecord, chain.size());
    KR::subTaskHeadLookTransforms(heap, *input, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(), nullptr,
                                  QMP::Vector3(1, 1, 1, 0), *reinterpret_cast<KR::AttribDataHeadLookChain*>(block),
                                  setup, *rig(), *output, {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()});
    // Each filled channel holds the rig's own bind pose (read from the rig,
    // not back through the output), untouched by a solve at weight 0.
    const QMP::DataBuffer* bindPose = rig()->getBindPose()->m_transformBuffer.get();
    ASSERT_NE(bindPose, nullptr);
    bool someJointTurned = false;
    for (uint32_t j = 1; j < 4; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_TRUE(output->isChannelUsed(j));
        const QMP::Quat& q = *output->getPosQuatChannelQuat(j);
        const QMP::Quat& b = *bindPose->getPosQuatChannelQuat(j);
        EXPECT_NEAR(q.x, b.x, 1e-6f);
        EXPECT_NEAR(q.y, b.y, 1e-6f);
        EXPECT_NEAR(q.z, b.z, 1e-6f);
        EXPECT_NEAR(q.w, b.w, 1e-6f);
        const QMP::Vector3& t = *output->getPosQuatChannelPos(j);
        const QMP::Vector3& bt = *bindPose->getPosQuatChannelPos(j);
        EXPECT_NEAR(t.x, bt.x, 1e-6f);
        EXPECT_NEAR(t.y, bt.y, 1e-6f);
        EXPECT_NEAR(t.z, bt.z, 1e-6f);
        someJointTurned = someJointTurned || std::fabs(b.w) < 0.9999f;
    }
    // The fixture's bind pose turns a chain joint, so an identity fill fails.
    EXPECT_TRUE(someJointTurned);
    // The connected channel passes through as it came.
    EXPECT_EQ(output->getPosQuatChannelQuat(0)->w, 1.0f);
    EXPECT_EQ(output->getPosQuatChannelQuat(0)->x, 0.0f);
    EXPECT_FALSE(output->isChannelUsed(4)); // not part of the chain
    heap.free(input);
    heap.free(output);
}

} // namespace

#include "BundleDump.h"

namespace {

// The writer's dump reads a bundle back through the runtime's own locate,
// the IK attributes included.
TEST(HeadLookChain, TheAssetWriterDumpLocatesIKAttributes)
{
    iktest::IKNodeSpec spec;
    spec.queuingTable = R"({"TRANSFORM_BUFFER": "nodeHeadLookQueueHeadLookTransformBuffs"})";
    spec.updateConnections = "nodeShareUpdateConnections1Child2OptionalInputCP";
    spec.inputCPs = "[[4, 0]]";
    spec.setupAttrib = iktest::fixedAttrib(makeSetupHeadLookNode());
    spec.chainAttrib = iktest::fixedBytes(KR::AttribDataHeadLookChain::kTypeID, chainBytesHeadLookNode());
    spec.controlParams = {iktest::controlParamNode("Vector3", R"({"vector3": [0, 2, 1]})")};
    // Without a running runtime only the core's registered names resolve.
    auto describe = [&spec] {
        std::string text = iktest::description(spec);
        const std::string host = "testQueueTransformsAfterRoot";
        text.replace(text.find(host), host.size(), "queuePassThroughChild0");
        return text;
    };
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(describe(), d, error)) << error;
    std::string dump;
    EXPECT_TRUE(KinetraTools::dumpBundle(KinetraTools::writeBundle(d.assets), dump, error)) << error;
    EXPECT_EQ(dump.find("refused"), std::string::npos) << dump;
    EXPECT_EQ(KR::getNodeLibraryExtension(), nullptr); // the dump leaves none installed

    // A chain whose joint records run past its end is refused.
    std::vector<uint8_t> shortChain = chainBytesHeadLookNode();
    shortChain.resize(shortChain.size() - 192);
    spec.chainAttrib = iktest::fixedBytes(KR::AttribDataHeadLookChain::kTypeID, shortChain);
    ASSERT_TRUE(KinetraTools::readBundleDescription(describe(), d, error)) << error;
    EXPECT_TRUE(KinetraTools::dumpBundle(KinetraTools::writeBundle(d.assets), dump, error)) << error;
    EXPECT_NE(dump.find("refused by its locate"), std::string::npos) << dump;
}

} // namespace
