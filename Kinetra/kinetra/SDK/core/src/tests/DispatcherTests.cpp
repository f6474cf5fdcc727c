#include "NetworkFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace nettest;

constexpr uint32_t kMakeBufferTaskID = 182;
constexpr uint32_t kReadBufferTaskID = 183;

std::vector<uint32_t> g_refCountsSeen;

void makeBufferTask(KR::Dispatcher::TaskParameters* p)
{
    p->createOutputAttribTransformBuffer(0, 4);
}

void readBufferTask(KR::Dispatcher::TaskParameters* p)
{
    g_refCountsSeen.push_back(p->m_parameters[0].m_attribDataHandle.m_attribData->m_refCount);
}

class DispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ids = startRuntime(dispatcher);
        dispatcher->registerTask(makeBufferTask, "TestMakeBuffer", kMakeBufferTaskID);
        dispatcher->registerTask(readBufferTask, "TestReadBuffer", kReadBufferTaskID);
        bundle = std::make_unique<AlignedBlock>(KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeNetworkDesc(ids))}}));
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        temp = QMP::FastHeapAllocator::create(256 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        // An empty frame leaves the dispatcher set up for this network.
        net->startUpdate(0.0f, true, false, false, false);
        queue = net->getTaskQueue();
        g_refCountsSeen.clear();
    }
    void TearDown() override
    {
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
        queue->addToQueue(producer);
        for (uint32_t r = 0; r < readers; ++r)
        {
            KR::Task* reader = queue->createIndependentTask(kReadBufferTaskID, 1, 1);
            reader->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 2, 1, KR::TPARAM_FLAG_INPUT, 1, 0xFFFF, 0);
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
    queue->finishQueuing();
    KR::Task* stopped = nullptr;
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_COMPLETE);
    // Producer's hold plus two readers: 3 while the first reads, 2 while the second does.
    EXPECT_EQ(g_refCountsSeen, (std::vector<uint32_t>{3, 2}));
    KR::AttribData* buffer = producer->m_params[0].m_attribDataHandle.m_attribData;
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(readers[0]->m_params[0].m_attribDataHandle.m_attribData, nullptr);
    EXPECT_EQ(readers[1]->m_params[0].m_attribDataHandle.m_attribData, nullptr); // handed back by the last reader
    EXPECT_EQ(dispatcher->getCachedBlock({}), static_cast<void*>(buffer));
    EXPECT_EQ(queue->getNumTasks(), 0u); // complete: the count is reset
}

TEST_F(DispatcherTest, UnreadBufferStaysWithTheProducersHold)
{
    std::vector<KR::Task*> readers;
    KR::Task* producer = queue->createIndependentTask(kMakeBufferTaskID, 2, 1);
    producer->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 2, 0xFFFF, KR::TPARAM_FLAG_OUTPUT, 1, 0xFFFF, 0);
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
    KR::Task* external = queue->createIndependentTask(KR::TaskNetworkDummyTaskID, 0, 0, true);
    queue->addToQueue(external);
    queue->addToQueue(queue->createIndependentTask(KR::TaskNetworkDummyTaskID, 0, 0));
    queue->finishQueuing();
    KR::Task* stopped = nullptr;
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_BLOCKED);
    EXPECT_EQ(stopped, external);
    EXPECT_EQ(queue->getNumRemaining(), 2u);
    EXPECT_EQ(dispatcher->execute(queue, &stopped), KR::Dispatcher::EXECUTE_RESULT_BLOCKED); // still in front of it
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
    dispatcher->resetCachedBlocks();
    for (auto& block : blocks)
        dispatcher->releaseCachedBlock(block);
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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    queue->addToQueue(queue->createIndependentTask(52, 1, 0));
    queue->finishQueuing();
    EXPECT_DEATH(dispatcher->execute(queue, nullptr), "task TaskHeadLookTransforms is not installed");
}

} // namespace
