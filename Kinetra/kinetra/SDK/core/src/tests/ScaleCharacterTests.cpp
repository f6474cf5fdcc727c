// The scale-character node in a small network: the leaf's pose and trajectory
// pass through node 1, a scale-character node, whose scales are set by
// messages. Channels 0-2 of the leaf sit at (c, 2, 3); its trajectory delta is
// (1, 0, 0); the rig has four bones with the trajectory on bone 0.

#include "NetworkFixture.h"

#include "KR/Message.h"
#include "Nodes/NodeScaleCharacter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace nettest;

// Finds the identifier whose registered name equals name, trying 0 to count - 1. Null names are
// skipped before strcmp, which cannot take them. ADD_FAILURE marks the test as failed without
// stopping it, so the 0 answered for an unknown name lets the set-up run on.
uint32_t idOf(uint32_t count, const std::function<const char*(uint32_t)>& nameOf, const char* name)
{
    for (uint32_t id = 0; id < count; ++id)
        if (const char* n = nameOf(id); n && std::strcmp(n, name) == 0)
            return id;
    ADD_FAILURE() << name << " is not registered";
    return 0;
}

// Each test gets its own runtime, loaded network and instance. The usual course is to run a frame,
// send a message, check scales() at once, then run another frame to see the new scales in the pose
// and trajectory.
class ScaleCharacterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime has to start first: it provides the dispatcher and ids, and the lookups
        // below search the functions registered by then.
        ids = startRuntime(dispatcher);
        KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
        const uint32_t queues = KR::Manager::getNumQueuingFns();
        auto queueName = [](uint32_t id) { return KR::Manager::getQueuingFnName(id); };
        // The table is indexed by semantic and holds the identifier of the function that queues
        // it. Replacing these two entries sends the pose and the trajectory delta through the
        // scaling; the other entries stay as makeNetworkDesc left them.
        std::vector<uint32_t>& table = desc.queuingTables[1];
        table[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] =
            idOf(queues, queueName, "nodeScaleCharacterQueueUpdateTransforms");
        table[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] =
            idOf(queues, queueName, "nodeScaleCharacterQueueTrajectoryDeltaTransform");
        desc.nodes[1].updateConnectionsFnID =
            idOf(KR::Manager::getNumUpdateNodeConnectionsFns(),
                 [](uint32_t id) { return KR::Manager::getUpdateNodeConnectionsFnName(id); },
                 "nodeScaleCharacterUpdateConnections");
        bytes = KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(desc)}});
        // The block is a member, so the loaded data lasts until after TearDown has destroyed the
        // network.
        bundle = std::make_unique<AlignedBlock>(bytes);
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // Asks for node 1's two outputs to remain readable once the update is over, since the
        // tests look at them after runFrame.
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
    }
    // Runs even when an assertion stopped SetUp early, which is why net may still be null. The
    // network goes before the allocators and dispatcher it was created with, and the library is
    // closed last.
    void TearDown() override
    {
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    void runFrame()
    {
        net->startUpdate(1.0f / 60.0f, false, true, true, true);
        // Stops when update answers 0, or after 8 calls, so a network that does not finish fails
        // the test's checks instead of hanging it.
        for (int i = 0; i < 8 && net->update(nullptr) != 0; ++i)
        {
        }
    }
    // Sends a payload of a flag byte and, 4-aligned after it, `floats`
    // (`cut` bytes fewer). Answers what was printed.
    std::string send(bool perBone, std::vector<float> floats, uint32_t cut = 0)
    {
        // After the 4 bytes for the flag and its padding there is room for 15 floats; the longest
        // message here has 5.
        alignas(16) uint8_t payload[64] = {};
        payload[0] = perBone ? 1 : 0;
        if (!floats.empty())
            std::memcpy(payload + 4, floats.data(), 4 * floats.size());
        KR::Message message{};
        message.m_data.set(payload);
        // Two floats give 4 + 8 = 12 bytes. No floats with a cut of 3 give 1, the flag byte alone.
        message.m_dataSize = static_cast<uint32_t>(4 + 4 * floats.size() - cut);
        message.m_type = KR::kMessageTypeScaleCharacter;
        testing::internal::CaptureStdout();
        // The handler answers 1 for refused messages as well, so a test has to tell the outcome
        // from the printed text and from scales().
        EXPECT_EQ(KR::nodeScaleCharacterMessageHandler(&message, 1, net), 1u);
        return testing::internal::GetCapturedStdout();
    }
    // Copies the node's current scales, one for each bone. An empty vector means the node has no
    // state, which differs from a state full of ones.
    std::vector<float> scales()
    {
        const KR::AttribDataScaleCharacterState* state = KR::getScaleCharacterState(net, 1);
        if (!state)
            return {};
        return std::vector<float>(state->m_scales.get(), state->m_scales.get() + state->m_numScales);
    }
    static int occurrences(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    HostIDs ids;
    KR::Dispatcher* dispatcher = nullptr;
    std::vector<uint8_t> bytes;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

TEST_F(ScaleCharacterTest, ANewNodeScalesNothing)
{
    runFrame();
    // The state made by the first frame holds 1 for each of the rig's four bones.
    EXPECT_EQ(scales(), (std::vector<float>{1, 1, 1, 1}));
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    for (uint32_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(pose->getPosQuatChannelPos(c)->x, float(c));
        EXPECT_EQ(pose->getPosQuatChannelPos(c)->z, 3.0f);
    }
    EXPECT_EQ(net->getTrajectoryDeltaTranslation().x, 1.0f);
}

// A uniform message holds two floats: the first is for the trajectory bone, here bone 0, and the
// second for every other bone.
TEST_F(ScaleCharacterTest, UniformMessageScalesTheTrajectoryBoneApart)
{
    runFrame();
    EXPECT_EQ(send(false, {1.5f, 2.0f}).find("invalid"), std::string::npos);
    EXPECT_EQ(scales(), (std::vector<float>{1.5f, 2, 2, 2}));
    runFrame();
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    // Bone 1 starts at (1, 2, 3) and is scaled by 2. Channel 0 and the trajectory delta take 1.5
    // instead, giving z = 3 * 1.5 = 4.5 and x = 1.5.
    const QMP::Vector3 bone1 = *pose->getPosQuatChannelPos(1);
    EXPECT_EQ(bone1.x, 2.0f);
    EXPECT_EQ(bone1.y, 4.0f);
    EXPECT_EQ(bone1.z, 6.0f);
    EXPECT_EQ(bone1.w, 0.0f);
    EXPECT_EQ(pose->getPosQuatChannelPos(0)->z, 4.5f);
    EXPECT_EQ(net->getTrajectoryDeltaTranslation().x, 1.5f);
}

// A per-bone message holds one float for each bone in bone order, with no special place for the
// trajectory bone.
TEST_F(ScaleCharacterTest, PerBoneMessageSetsEachBone)
{
    runFrame();
    send(true, {1.0f, 0.5f, 3.0f, 1.0f});
    EXPECT_EQ(scales(), (std::vector<float>{1, 0.5f, 3, 1}));
    runFrame();
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    // Channel 1 has y = 2 * 0.5 = 1, and channel 2 has x = 2 * 3 = 6.
    EXPECT_EQ(pose->getPosQuatChannelPos(1)->y, 1.0f);
    EXPECT_EQ(pose->getPosQuatChannelPos(2)->x, 6.0f);
}

// A message of the wrong size changes nothing and says so once.
TEST_F(ScaleCharacterTest, WrongSizedMessagesChangeNothingAndLogOnce)
{
    runFrame();
    // Scales other than 1 are set first, so that a refused message which reset the state would be
    // noticed too.
    send(false, {1.5f, 2.0f});
    struct Case
    {
        const char* name;
        bool perBone;
        std::vector<float> floats;
        uint32_t cut;
    };
    // With four bones the accepted sizes are 4 + 16 = 20 bytes for a per-bone message and 4 + 8 =
    // 12 for a uniform one. These cases send 16, 24, 8, 10, 16 and 1.
    const Case cases[] = {
        {"per-bone, one float short", true, {9, 9, 9}, 0},
        {"per-bone, one float long", true, {9, 9, 9, 9, 9}, 0},
        {"uniform, one float", false, {9}, 0},
        {"uniform, cut mid-float", false, {9, 9}, 2},
        {"uniform, three floats", false, {9, 9, 9}, 0},
        {"flag only", false, {}, 3},
    };
    for (const Case& c : cases)
    {
        const std::string printed = send(c.perBone, c.floats, c.cut);
        EXPECT_EQ(occurrences(printed, "Scale character: invalid message size."), 1) << c.name << ": " << printed;
        EXPECT_NE(printed.find("NodeScaleCharacter"), std::string::npos) << c.name;
        EXPECT_EQ(scales(), (std::vector<float>{1.5f, 2, 2, 2})) << c.name;
    }
}

// A message before the node's first update is kept, not lost.
TEST_F(ScaleCharacterTest, MessageBeforeTheFirstUpdateIsKept)
{
    // No frame has run yet, so the handler has to store the scales itself and the first update
    // must not put ones over them.
    send(false, {1.0f, 3.0f});
    runFrame();
    EXPECT_EQ(scales(), (std::vector<float>{1, 3, 3, 3}));
    QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->getPosQuatChannelPos(2)->x, 6.0f);
}

// Follows one state of five scales through a byte copy, relocate, dislocate and locate. After
// dislocate the array must not be read until locate has succeeded, because m_scales then holds an
// offset.
TEST(ScaleCharacterState, RelocatesAndRoundTripsThroughLocate)
{
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(4096);
    KR::AttribDataHandle handle;
    KR::AttribDataScaleCharacterState* state = KR::AttribDataScaleCharacterState::create(handle, *heap, 5, 0);
    ASSERT_NE(state, nullptr);
    // The last scale is the one marked, so a copy or a locate that stopped short of the array's
    // end would show.
    state->m_scales[4] = 7.0f;
    const uint32_t size = KR::AttribDataScaleCharacterState::getMemoryRequirements(5).size;
    alignas(16) uint8_t copy[128];
    ASSERT_LE(size, sizeof(copy));
    std::memcpy(copy, state, size);
    auto* moved = reinterpret_cast<KR::AttribDataScaleCharacterState*>(copy);
    KR::AttribDataScaleCharacterState::relocate(moved);
    EXPECT_EQ(moved->scale(4), 7.0f);
    // An index past the five scales answers 1, which leaves a bone without a scale of its own
    // unchanged.
    EXPECT_EQ(moved->scale(9), 1.0f);
    KR::AttribDataScaleCharacterState::dislocate(moved);
    EXPECT_EQ(moved->m_scales.raw(), KR::AttribDataScaleCharacterState::kScalesOffset);
    // One byte less than five floats need is refused. The offset must survive the refusal, as the
    // next locate starts from it.
    EXPECT_FALSE(KR::AttribDataScaleCharacterState::locate(moved, KR::AttribDataScaleCharacterState::kScalesOffset + 4 * 5 - 1));
    EXPECT_EQ(moved->m_scales.raw(), KR::AttribDataScaleCharacterState::kScalesOffset);
    EXPECT_TRUE(KR::AttribDataScaleCharacterState::locate(moved, size));
    EXPECT_EQ(moved->scale(4), 7.0f);
    QMP::FastHeapAllocator::destroy(heap);
}

} // namespace

namespace {

// Task 70 on a trajectory-and-transforms buffer: channel 0 (the trajectory
// delta) takes the trajectory bone's scale, here bone 2's; every other
// channel its own; positions' w becomes 0.
TEST(ScaleCharacterTasks, TrajectoryChannelTakesTheTrajectoryBoneScale)
{
    KR::Manager::initLibrary();
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(64 * 1024);
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    dispatcher->setTempMemoryAllocator(heap);
    dispatcher->setPersistentMemoryAllocator(heap);
    KR::AnimRigDef rig;
    // The rig is a bare zeroed object with just its trajectory bone set, which is all this test
    // gives the task to work from. The cast to void* tells the compiler that clearing a class type
    // bytewise is intended.
    std::memset(static_cast<void*>(&rig), 0, sizeof(rig));
    rig.m_trajectoryBoneIndex = 2;
    ASSERT_TRUE(KR::Manager::registerObject(&rig, 1, 901));

    KR::AttribDataHandle input, rigRef, state;
    QMP::Memory::Requirements reqs;
    KR::AttribDataTransformBuffer::getMemoryRequirements(3, reqs);
    KR::AttribDataTransformBuffer::create(input, *heap, reqs, 3);
    QMP::DataBuffer* in = static_cast<KR::AttribDataTransformBuffer*>(input.m_attribData)->m_transformBuffer.get();
    // Each w starts at 9 so that the 0 expected later must come from the task. The rotation has
    // unit length, 0.36 + 0.64 = 1, and has to come through unscaled.
    for (uint32_t c = 0; c < 3; ++c)
    {
        *in->getPosQuatChannelPos(c) = {1.0f, 2.0f, 4.0f, 9.0f};
        *in->getPosQuatChannelQuat(c) = {0.0f, 0.6f, 0.0f, 0.8f};
        in->setChannelUsed(c);
    }
    // The task receives the rig by its registered identifier, 901, not by pointer, so the rig has
    // to be registered before the task runs.
    KR::AttribDataUInt::create(rigRef, *heap, 901);
    auto* scales = KR::AttribDataScaleCharacterState::create(state, *heap, 3, 0);
    scales->m_scales[0] = 2.0f;
    scales->m_scales[1] = 3.0f;
    scales->m_scales[2] = 0.5f;

    std::vector<KR::TaskParameter> params(4);
    // The order is the task's parameter order: input, output, rig, state. The output's handle
    // starts empty and is read back from params[1] after the call.
    const KR::AttribDataHandle handles[4] = {input, {}, rigRef, state};
    for (uint32_t i = 0; i < 4; ++i)
        params[i].m_attribDataHandle = handles[i];
    params[1].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
    KR::Dispatcher::TaskParameters p{params.data(), 4, dispatcher};
    KR::TaskScaleCharacterDeltaAndTransforms(&p);
    const QMP::DataBuffer* out =
        static_cast<KR::AttribDataTransformBuffer*>(params[1].m_attribDataHandle.m_attribData)->m_transformBuffer.get();
    // Channel 0 expects bone 2's 0.5 and not its own 2, which shows that the trajectory bone was
    // looked up in the rig. Exact comparison works because these scales and products have exact
    // float values.
    const float expected[3] = {0.5f, 3.0f, 0.5f};
    for (uint32_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(out->getPosQuatChannelPos(c)->x, expected[c]) << c;
        EXPECT_EQ(out->getPosQuatChannelPos(c)->z, 4.0f * expected[c]) << c;
        EXPECT_EQ(out->getPosQuatChannelPos(c)->w, 0.0f) << c;
        EXPECT_EQ(out->getPosQuatChannelQuat(c)->y, 0.6f) << c;
    }

    // The rig lives on this function's stack, so it leaves the registry before it goes out of
    // scope.
    KR::Manager::unregisterObject(901);
    dispatcher->destroy();
    QMP::FastHeapAllocator::destroy(heap);
    KR::Manager::termLibrary();
}

} // namespace
