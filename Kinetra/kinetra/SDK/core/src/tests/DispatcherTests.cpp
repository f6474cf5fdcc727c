/*
 * Runs hand-made tasks through the dispatcher and checks how it counts, recycles and stores the
 * attributes they make, when it stops, and which task names it knows. The fixture loads a small
 * rig and network and runs one empty frame; the tests then fill the network's own task queue,
 * close it with finishQueuing and execute it. A producer task creates a transform buffer and
 * reader tasks record its reference count, which makes the moment of recycling visible. The last
 * test needs no network and compares frame-local buffers byte for byte with ones built in cleared
 * memory.
 */
#include "NetworkFixture.h"

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/Task.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/Quat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace nettest;

constexpr uint32_t kMakeBufferTaskID = 182;
constexpr uint32_t kReadBufferTaskID = 183;

// Task functions are plain functions with no link to the fixture, so they leave their findings
// here; SetUp empties it for each test.
std::vector<uint32_t> g_refCountsSeen;

void makeBufferTask(KR::Dispatcher::TaskParameters* p)
{
    // Parameter 0 is the output, and 4 is the channel count, the same as the rig's.
    p->createOutputAttribTransformBuffer(0, 4);
}

void readBufferTask(KR::Dispatcher::TaskParameters* p)
{
    // Read while the task runs, before the dispatcher drops this reader's hold.
    g_refCountsSeen.push_back(p->m_parameters[0].m_attribDataHandle.m_attribData->m_refCount);
}

class DispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first: it supplies the dispatcher that the tasks are registered with and the IDs
        // that the network description is written from.
        ids = startRuntime(dispatcher);
        dispatcher->registerTask(makeBufferTask, "TestMakeBuffer", kMakeBufferTaskID);
        dispatcher->registerTask(readBufferTask, "TestReadBuffer", kReadBufferTaskID);
        bundle = std::make_unique<AlignedBlock>(KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeNetworkDesc(ids))}}));
        // Both the rig and the network must have loaded before the network definition can be
        // looked up by its ID.
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        temp = QMP::FastHeapAllocator::create(256 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // An empty frame leaves the dispatcher set up for this network.
        net->startUpdate(0.0f, true, false, false, false);
        queue = net->getTaskQueue();
        // Cleared after the empty frame, so that only readers queued by the test are counted.
        g_refCountsSeen.clear();
    }
    void TearDown() override
    {
        // The network goes before the two allocators it was created on. The bundle's memory is a
        // member and so outlasts all of this, including the closing of the library.
        net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    // A producer of a frame-local transform buffer on node 2 and `readers` readers of it.
    KR::Task* queueProducerAndReaders(uint32_t readers, std::vector<KR::Task*>& outReaders)
    {
        KR::Task* producer = queue->createIndependentTask(kMakeBufferTaskID, 2, 1);
        producer->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 2, 0xFFFF, KR::TPARAM_FLAG_OUTPUT, 1,
                                   0xFFFF, 0);
        // The producer is queued ahead of its readers, and the readers only after all of them have
        // been tied to its output.
        queue->addToQueue(producer);
        for (uint32_t r = 0; r < readers; ++r)
        {
            KR::Task* reader = queue->createIndependentTask(kReadBufferTaskID, 1, 1);
            reader->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 2, 1, KR::TPARAM_FLAG_INPUT, 1, 0xFFFF, 0);
            // Each reader adds one to the holds on the buffer: two readers and the producer's own
            // hold make 3.
            producer->addDependentTask({reader, &reader->m_params[0]}, r != 0);
            outReaders.push_back(reader);
        }
        for (KR::Task* reader : outReaders)
            queue->addToQueue(reader);
        return producer;
    }

    HostIDs ids;
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    KR::TaskQueue* queue = nullptr;
};

TEST_F(DispatcherTest, BufferIsRecycledAfterItsLastReaderAndReusedFirst)
{
    std::vector<KR::Task*> readers;
    KR::Task* producer = queueProducerAndReaders(2, readers);
    // Closes the queue; every test here does this before executing.
    queue->finishQueuing();
    KR::Task* stopped = nullptr;
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_COMPLETE);
    // Producer's hold plus two readers: 3 while the first reads, 2 while the second does.
    EXPECT_EQ(g_refCountsSeen, (std::vector<uint32_t>{3, 2}));
    // The producer's parameter still names the block after recycling. It serves as an address to
    // compare with.
    KR::AttribData* buffer = producer->m_params[0].m_attribDataHandle.m_attribData;
    ASSERT_NE(buffer, nullptr);
    // Only the reader that gives the buffer back has its handle cleared; the earlier one keeps its
    // pointer.
    EXPECT_NE(readers[0]->m_params[0].m_attribDataHandle.m_attribData, nullptr);
    EXPECT_EQ(readers[1]->m_params[0].m_attribDataHandle.m_attribData, nullptr); // handed back by the last reader
    // The recycled block is the first one the cache hands out again.
    EXPECT_EQ(dispatcher->getCachedBlock({}), static_cast<void*>(buffer));
    EXPECT_EQ(queue->getNumTasks(), 0u); // complete: the count is reset
}

TEST_F(DispatcherTest, UnreadBufferStaysWithTheProducersHold)
{
    std::vector<KR::Task*> readers;
    KR::Task* producer = queue->createIndependentTask(kMakeBufferTaskID, 2, 1);
    producer->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 2, 0xFFFF, KR::TPARAM_FLAG_OUTPUT, 1, 0xFFFF, 0);
    // With no dependents there is no last reader to trigger recycling, so the count stays at the
    // producer's 1 and the cache must offer some other block.
    producer->m_params[0].m_numDependents = 0;
    queue->addToQueue(producer);
    queue->finishQueuing();
    dispatcher->execute(queue, nullptr);
    EXPECT_EQ(producer->m_params[0].m_attribDataHandle.m_attribData->m_refCount, 1);
    void* fresh = dispatcher->getCachedBlock({});
    EXPECT_NE(fresh, static_cast<void*>(producer->m_params[0].m_attribDataHandle.m_attribData));
}

TEST_F(DispatcherTest, ExternalTaskFirstStopsWithoutRunning)
{
    // The final true marks the task as external: the dispatcher does not run it but stops in front
    // of it and reports it.
    KR::Task* external = queue->createIndependentTask(KR::TaskNetworkDummyTaskID, 0, 0, true);
    queue->addToQueue(external);
    queue->addToQueue(queue->createIndependentTask(KR::TaskNetworkDummyTaskID, 0, 0));
    queue->finishQueuing();
    KR::Task* stopped = nullptr;
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_BLOCKED);
    EXPECT_EQ(stopped, external);
    // Nothing was run, so the external task and the one behind it both still count.
    EXPECT_EQ(queue->getNumRemaining(), 2u);
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_BLOCKED); // still in front of it
    // Takes the count from 2 to 1, which is how the dispatcher learns that the external task is
    // done. Without it each further call would stop at the same place.
    queue->decrementRemaining(); // the caller ran it
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_COMPLETE);
}

TEST_F(DispatcherTest, EmptyQueueCompletesAtOnce)
{
    queue->finishQueuing();
    EXPECT_EQ(dispatcher->execute(queue, nullptr), KR::Dispatcher::EXECUTE_RESULT_COMPLETE);
    EXPECT_EQ(queue->getNumTasks(), 0u);
}

TEST_F(DispatcherTest, PurgeKeepsTheOrderOfTheRest)
{
    alignas(16) static uint8_t blocks[3][64];
    // Empties the cache first, so that it holds just the three blocks released below.
    dispatcher->resetCachedBlocks();
    for (auto& block : blocks)
        dispatcher->releaseCachedBlock(block);
    // Takes out the middle block by its address range. The cache hands out the latest release
    // first, so blocks 2 and 0 must follow in that order.
    dispatcher->purgeCachedBlocks(blocks[1], sizeof(blocks[1]));
    EXPECT_EQ(dispatcher->getCachedBlock({}), static_cast<void*>(blocks[2]));
    EXPECT_EQ(dispatcher->getCachedBlock({}), static_cast<void*>(blocks[0]));
}

TEST_F(DispatcherTest, TaskTables)
{
    EXPECT_STREQ(dispatcher->getTaskName(157), "TaskNetworkUpdateCharacterController");
    EXPECT_STREQ(dispatcher->getTaskName(213), "TaskCreateReferenceToInputAttribTypeTransformBuffer");
    EXPECT_STREQ(dispatcher->getTaskName(216), "TaskCreateReferenceToInputAttribTypeTransformBuffer");
    EXPECT_STREQ(dispatcher->getTaskName(209), "TaskCreateReferenceToInputAttribTypePlaybackPos");
    // Has to be asked before the registrations at the end of this test, which give ID 51 a name.
    EXPECT_EQ(dispatcher->getTaskName(51), nullptr);
    EXPECT_EQ(dispatcher->getTaskName(300), nullptr);
    // Shared create-reference IDs.
    EXPECT_EQ(KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_FRACTION_POS), 209u);
    EXPECT_EQ(KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_CP_BOOL), 212u);
    EXPECT_EQ(KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_CP_UINT), 227u);
    // A later registration replaces the earlier one.
    dispatcher->registerTask(makeBufferTask, "Replaced", 51);
    dispatcher->registerTask(readBufferTask, "ReplacedAgain", 51);
    EXPECT_STREQ(dispatcher->getTaskName(51), "ReplacedAgain");
}

TEST_F(DispatcherTest, KeptOutputGoesIntoTheOwnersBin)
{
    KR::AttribDataHandle handle;
    KR::AttribDataUInt::create(handle, *persistent, 3);
    // Stored with a lifespan of 2 under node 2 and semantic 22, and the answer is the number of
    // entries stored. The lookup below names the semantic first and the node second.
    EXPECT_EQ(dispatcher->addOutputAttribToNetwork({2, 0xFFFF, 22, 0xFFFF, 1}, handle, 2), 1u);
    const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(22, 2, 0xFFFF, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_lifespan, 2);
    EXPECT_EQ(handle.m_attribData->m_refCount, 1);
    // Frame-only outputs of other allocators are neither stored nor counted.
    EXPECT_EQ(dispatcher->addOutputAttribToNetwork({2, 0xFFFF, 22, 0xFFFF, 1}, handle, 0), 0u);
    EXPECT_EQ(handle.m_attribData->m_refCount, 1);
}

TEST_F(DispatcherTest, UnbuiltTaskStopsNamingItself)
{
    // In this style the child process runs the test program again from its start, so SetUp is
    // repeated there before the statement that should die.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Task 52 has a name but no function behind it. Queuing it is allowed; only executing it stops
    // the program, with that name in the message.
    queue->addToQueue(queue->createIndependentTask(52, 1, 0));
    queue->finishQueuing();
    EXPECT_DEATH(dispatcher->execute(queue, nullptr), "task TaskHeadLookTransforms is not installed");
}

} // namespace

namespace {

// A frame-local transform buffer of each count, one after another in dirty
// memory (every byte 0xFF) at the same place, as the tasks of a frame make
// them: with its arrays written, each is byte for byte the one
// AttribDataTransformBuffer::init builds in cleared memory, owned by the
// frame allocator. The counts come again, change, and pass the sizes whose
// front a dispatcher keeps (128 channels); then the frame allocator changes,
// the count staying what it was.
TEST(DispatcherFrameBufferTest, FrameLocalTransformBuffersAreTheInitOnesWhateverCameBefore)
{
    struct Make
    {
        uint32_t channels;
        KR::ChannelFill fill;
    };
    const KR::ChannelFill U = KR::ChannelFill::Unwritten, C = KR::ChannelFill::Cleared;
    // The order matters: 16 comes twice running, then with the other fill, then again after 60, so
    // that anything kept from the previous buffer would show. 128 and 129 lie on either side of
    // the size limit, and 0 has no channels at all.
    const Make makes[] = {{16, U}, {16, U}, {16, C}, {60, U}, {16, U}, {5, C}, {5, U}, {128, U},
                          {128, C}, {129, U}, {129, U}, {0, U}, {0, C}, {1, U}, {33, C}, {33, U}, {16, U}};
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    // Each pass ends with 16 unwritten and the next begins with it, so at the switch of heaps only
    // the allocator changes.
    QMP::FastHeapAllocator* heaps[2] = {QMP::FastHeapAllocator::create(64 * 1024),
                                        QMP::FastHeapAllocator::create(64 * 1024)};
    for (QMP::FastHeapAllocator* heap : heaps)
    {
        dispatcher->setTempMemoryAllocator(heap);
        dispatcher->setPersistentMemoryAllocator(heap);
        uint8_t* mark = heap->getCurrent();
        for (const Make& make : makes)
        {
            SCOPED_TRACE(testing::Message() << make.channels << (make.fill == U ? " unwritten" : " cleared"));
            QMP::Memory::Requirements bufferReqs;
            const QMP::Memory::Requirements reqs =
                KR::AttribDataTransformBuffer::getMemoryRequirements(make.channels, bufferReqs);
            // Dirties the place where the next buffer will land, and 64 bytes more. Rewinding to
            // the mark then makes the task's allocation start on these 0xFF bytes, so a header
            // field left unwritten shows in the comparison.
            std::memset(heap->allocate(reqs.size + 64, 16), 0xFF, reqs.size + 64);
            heap->setCurrent(mark);

            KR::TaskParameter parameter;
            parameter.m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
            KR::Dispatcher::TaskParameters p{&parameter, 1, dispatcher};
            KR::AttribData* made = p.createOutputAttribTransformBuffer(0, make.channels, make.fill);

            std::vector<uint8_t> storage(reqs.size + 16, 0);
            QMP::Memory::Resource resource{
                reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15}),
                reqs.size};
            KR::AttribData* expected = KR::AttribDataTransformBuffer::init(resource, bufferReqs, make.channels, 1);
            // init is given no allocator, so the owner is filled in by hand; otherwise this field
            // alone would make the blocks differ.
            expected->m_allocator = heap;

            KR::AttribData* both[2] = {made, expected};
            for (KR::AttribData* attrib : both)
            {
                QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
                // Covers the padding channels too, 5 becoming 8 and 129 becoming 132. Unwritten
                // arrays still hold 0xFF there, and the comparison spans the whole block.
                for (uint32_t c = 0; c < ((make.channels + 3u) & ~3u); ++c)
                {
                    *buffer->getPosQuatChannelPos(c) = {float(c), 1.0f, 2.0f, 0.0f};
                    *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
                }
            }
            EXPECT_EQ(parameter.m_attribDataHandle.m_attribData, made);
            // The blocks lie at different addresses, so equal bytes also mean that no link inside
            // them depends on where the block is.
            EXPECT_EQ(std::memcmp(made, expected, reqs.size), 0);
            // Rewinds so that the next buffer is made at the same address as this one.
            heap->setCurrent(mark);
        }
    }
    // The dispatcher still refers to the second heap, so it is destroyed before both.
    dispatcher->destroy();
    for (QMP::FastHeapAllocator* heap : heaps)
        QMP::FastHeapAllocator::destroy(heap);
}

} // namespace
