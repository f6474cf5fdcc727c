/*
 * Exercises the runtime network: how a written definition is looked up and located, and how an
 * instance built from it stores attributes, queues tasks and runs frames. The fixture writes a rig
 * and a three-node network (network, "Output", "Leaf") into a bundle, loads it through the manager
 * and hands tests the located definition. A test that needs an instance calls createNetwork, then
 * either runs whole frames with runPhysicsFrame or drives startUpdate, the task queue and update
 * by hand. Frame data comes from a temporary heap that is reset after the frame, so results read
 * later must have been kept in the persistent allocator. The last tests spoil definitions before
 * locating them and compare the block byte for byte.
 */
#include "NetworkFixture.h"

#include "KR/CharacterController.h"
#include "KR/QSASection.h"
#include "Nodes/NodeShare.h"
#include "QMP/Log.h"
#include "QMP/Matrix34.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace nettest;

// Owns what a network needs to live: runtime, bundle memory, dispatcher and both allocators. Tests
// share no state, because the library is started and terminated around each one.
class NetworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This comes first: the definition written below embeds the function identifiers returned
        // here, and they exist only once the functions are registered.
        ids = startRuntime(dispatcher);
        bytes = KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeNetworkDesc(ids))}});
        bundle = std::make_unique<AlignedBlock>(bytes);
        // Two assets went in, the rig and the network definition, so anything but 2 means one was
        // not loaded and the lookup below has nothing to rely on.
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
    }
    void TearDown() override
    {
        // Tests that look only at definitions never create a network, so null is normal here. The
        // network goes first because it was created on the dispatcher and on both allocators
        // released below.
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    // Keeps the instance in the fixture so that TearDown destroys it. Call it once per test: a
    // second call would overwrite the only pointer TearDown has to the first network.
    KR::Network* createNetwork(KR::CharacterControllerInterface* cc = nullptr)
    {
        net = KR::Network::create(def, dispatcher, temp, persistent, cc);
        return net;
    }
    // One frame of the physics host protocol; answers the states in order.
    std::vector<int> runPhysicsFrame(std::vector<uint32_t>* stoppedAt = nullptr)
    {
        std::vector<int> states;
        // The second argument is false here so that the 1/60 s step counts; the tests that pass
        // true get a step of zero (see UpdateTimeAndCharacterControllerOverride).
        net->startUpdate(1.0f / 60.0f, false, true, true, true);
        // A normal frame takes four calls, three stops and the end. The bound of 8 turns a network
        // that never finishes into a wrong state list instead of a hang.
        for (int i = 0; i < 8; ++i)
        {
            // Cleared on each pass, so a call that reports no task, such as the last one, adds
            // nothing to stoppedAt.
            KR::Task* task = nullptr;
            const int state = net->update(&task);
            states.push_back(state);
            if (stoppedAt && task)
                stoppedAt->push_back(task->m_taskid);
            if (state == 0)
                break;
        }
        // The frame's temporary memory ends here. Tests that read an output afterwards first ask
        // for it with addPostUpdateAccess, which makes the network keep a copy outside this heap.
        temp->reset();
        return states;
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

TEST_F(NetworkTest, DefinitionLookupsByNameAndIdentifier)
{
    EXPECT_EQ(def->getNumNodeDefs(), 3u);
    // The network definition is itself node 0, so the same address serves as both NetworkDef and
    // NodeDef.
    EXPECT_EQ(def->getNodeDef(0), static_cast<KR::NodeDef*>(def));
    EXPECT_EQ(def->getNodeDef(0)->getOwningNetworkDef(), def);
    EXPECT_EQ(def->getNodeDef(2)->getOwningNetworkDef(), def);
    // Valid identifiers are 0 to 2; 3 equals the count and is the first one outside.
    EXPECT_EQ(def->getNodeDef(3), nullptr);
    EXPECT_EQ(def->getNodeIDFromNodeName("Leaf"), 2);
    // Failed lookups differ by kind: a node name gives 0xFFFF, a node identifier gives a null
    // name, and a message name gives 0xFFFFFFFF.
    EXPECT_EQ(def->getNodeIDFromNodeName("Missing"), 0xFFFF);
    EXPECT_STREQ(def->getNodeNameFromNodeID(1), "Output");
    EXPECT_EQ(def->getNodeNameFromNodeID(7), nullptr);
    // No message table: not found, and every identifier is "Unknown".
    EXPECT_EQ(def->getMessageIDFromMessageName("Jump"), 0xFFFFFFFFu);
    EXPECT_STREQ(def->getMessageNameFromMessageID(3), "Unknown");
    // The rig through the network node's attribute; set 0xFFFF counts as 0.
    ASSERT_NE(def->getRig(0), nullptr);
    EXPECT_EQ(def->getRig(0)->getNumBones(), 4u);
    EXPECT_EQ(def->getNodeDef(0)->getAttribData(KR::ATTRIB_SEMANTIC_RIG, 0xFFFF),
              def->getNodeDef(0)->getAttribData(KR::ATTRIB_SEMANTIC_RIG, 0));
    EXPECT_EQ(def->getMaxBoneCount(), 4u);
    EXPECT_EQ(def->getRig(0)->getBoneIndexFromName("bone2"), 2u);
    // Node functions resolve through the manager.
    EXPECT_NE(def->getNodeDef(1)->getTaskQueueingFn(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER), nullptr);
    // Null is the answer both for a semantic the node's table leaves empty and for one far beyond
    // the table's end (5000), so callers need no range check of their own.
    EXPECT_EQ(def->getNodeDef(1)->getTaskQueueingFn(KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK), nullptr);
    EXPECT_EQ(def->getNodeDef(1)->getTaskQueueingFn(5000), nullptr);
}

TEST_F(NetworkTest, CreateGivesNodeZeroItsPermanentEntries)
{
    createNetwork();
    EXPECT_EQ(net->getCurrentFrameNo(), 0u);
    // The arguments are semantic, node, target, frame. Node 0's update time exists for frame 0
    // before any update has run, which gives the first frame a value to start from.
    const KR::NodeBinEntry* time = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, 0xFFFF, 0);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->m_address.m_validFrame, 0u);
    // Asking for frame 0xFFFFFFFF matches only entries stored as valid for every frame. The update
    // time is stored for frame 0, so it is not found this way, while the active set index below
    // is.
    EXPECT_EQ(net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, 0xFFFF, 0xFFFFFFFFu), nullptr);
    const KR::NodeBinEntry* set =
        net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_ACTIVE_ANIM_SET_INDEX, 0, 0xFFFF, 0xFFFFFFFFu);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_address.m_validFrame, 0xFFFFFFFFu);
    EXPECT_NE(net->getCharacterControllerAttrib(), nullptr);
    // Connections come from the definition.
    EXPECT_EQ(net->getActiveParentNodeID(2), 1);
    ASSERT_EQ(net->getNumActiveChildren(1), 1);
    EXPECT_EQ(net->getActiveChildNodeID(1, 0), 2);
}

TEST_F(NetworkTest, WildcardAddressingOfBinEntries)
{
    createNetwork();
    KR::AttribDataHandle handle;
    KR::AttribDataUInt::create(handle, *persistent, 7);
    // Entries on node 2, semantic 25, newest first.
    net->addAttribData({2, 0xFFFF, 25, 0xFFFF, 0xFFFFFFFFu}, handle, 0xFFFF); // any target, any set, every frame
    net->addAttribData({2, 1, 25, 0, 5}, handle, 0xFFFF); // target 1, set 0, frame 5
    // A search takes the first entry that fits, newest first. Target 1, frame 5, set 0 fits the
    // targeted entry; changing the target to 3, the frame to 6 or the set to 1 rules it out, and
    // the search falls through to the entry that accepts anything.
    struct Case
    {
        uint16_t target;
        // Two values are special in a request: 0xFFFFFFFD accepts an entry of any frame, so it
        // finds the one for frame 5, while 0xFFFFFFFF accepts only every-frame entries and so
        // skips it.
        uint32_t frame;
        uint16_t set;
        int expected; // 0 none, 1 the every-frame entry, 2 the targeted one
    } cases[] = {
        {1, 5, 0, 2},          {0xFFFF, 5, 0xFFFF, 2}, {3, 5, 0, 1},          {1, 6, 0, 1},
        {1, 5, 1, 1},          {1, 0xFFFFFFFDu, 0, 2}, {1, 0xFFFFFFFFu, 0, 1}, {0xFFFF, 0xFFFFFFFDu, 0xFFFF, 2},
    };
    // The head of the list is the entry added last, here the targeted one.
    const KR::NodeBinEntry* newest = net->getNodeBin(2)->m_attributes;
    const KR::NodeBinEntry* oldest = newest->m_next;
    for (const Case& c : cases)
    {
        const KR::NodeBinEntry* found = net->getAttribDataNodeBinEntry(25, 2, c.target, c.frame, c.set);
        const KR::NodeBinEntry* expected = c.expected == 2 ? newest : c.expected == 1 ? oldest : nullptr;
        EXPECT_EQ(found, expected) << c.target << " " << c.frame << " " << c.set;
    }
    // The semantic has no wildcard: with any target and any frame allowed, 26 still does not match
    // entries of 25.
    EXPECT_EQ(net->getAttribDataNodeBinEntry(26, 2, 0xFFFF, 0xFFFFFFFDu), nullptr);
    // Both entries share one attribute and each holds a reference. The local handle is not
    // counted, so it must not be used once the entries are released.
    EXPECT_EQ(static_cast<KR::AttribDataUInt*>(handle.m_attribData)->m_refCount, 2);
    // Releasing by semantic frees the attribute with its last entry.
    const uint16_t semantics[] = {25};
    net->releaseNodeAttribsWithSemantics(2, 1, semantics);
    EXPECT_EQ(net->getNodeBin(2)->m_attributes, nullptr);
}

TEST_F(NetworkTest, PostUpdateAccessRequestsAndTheirLifespans)
{
    createNetwork();
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, true);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    // The answer is the larger of the longest lifespan requested and the caller's own minimum:
    // requests of 1 and 3 give 3 for a minimum of 0, but 5 for a minimum of 5. With no request, as
    // for the time position, the minimum comes back unchanged.
    EXPECT_EQ(net->getPostUpdateAccessLifespan(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0), 3);
    EXPECT_EQ(net->getPostUpdateAccessLifespan(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 5), 5);
    EXPECT_EQ(net->getPostUpdateAccessLifespan(1, KR::ATTRIB_SEMANTIC_TIME_POS, 2), 2);
    EXPECT_EQ(net->getPostUpdateAccessList(1)->m_refCount, 2);
    // Node 1 passes attributes through: the request travelled to its child once.
    EXPECT_EQ(net->getPostUpdateAccessLifespan(2, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0), 1);
    // Requests are counted. True is returned only by the call that drops the last reference: the
    // first call leaves one, the second removes the request, and the third finds nothing to
    // remove.
    EXPECT_FALSE(net->removePostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER));
    EXPECT_TRUE(net->removePostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER));
    EXPECT_FALSE(net->removePostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER));
    EXPECT_EQ(net->getPostUpdateAccessLifespan(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0), 0);
}

TEST_F(NetworkTest, KeptOutputsAgeOutAfterTheirLifespan)
{
    createNetwork();
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 2, true);
    runPhysicsFrame();
    // The pass-through output is kept for two frames: a copy in the persistent allocator.
    const KR::NodeBinEntry* kept =
        net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, 0xFFFF, 1);
    // With a lifespan of 2, the entry made in frame 1 is readable after frames 1 and 2 and gone
    // after frame 3, which the checks below follow step by step.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_lifespan, 2);
    // The copy has to be outside the temporary heap, since runPhysicsFrame has already reset that
    // heap by the time this is read.
    EXPECT_EQ(kept->m_attribDataHandle.m_attribData->m_allocator, persistent);
    runPhysicsFrame();
    EXPECT_NE(net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, 0xFFFF, 1), nullptr);
    runPhysicsFrame();
    EXPECT_EQ(net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, 0xFFFF, 1), nullptr);
}

TEST_F(NetworkTest, QueueRunsProducersFirstAndStopsAtTheExternalTasks)
{
    createNetwork();
    // Startup alone fills the queue; nothing runs until update is called, so the order can be
    // inspected here before any task has executed.
    net->startUpdate(0.0f, true, true, true, true);
    KR::TaskQueue* queue = net->getTaskQueue();
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < queue->getNumTasks(); ++i)
        order.push_back(queue->getTask(i)->m_taskid);
    // Trajectory of the leaf, its pass-through (214), the three markers, then
    // the pose that waits for the root update and its pass-through (213).
    const std::vector<uint32_t> expected = {kTrajectoryTaskID, 214, 157, 158, 159, kPoseTaskID, 213};
    EXPECT_EQ(order, expected);
    for (uint32_t i = 0; i < queue->getNumTasks(); ++i)
    {
        const KR::Task* task = queue->getTask(i);
        // The three marker tasks are the external ones: update returns at them so that the host
        // can do its part, and continues on the next call.
        EXPECT_EQ(task->m_external, (task->m_taskid >= 157 && task->m_taskid <= 159) ? 1 : 0);
        if (task->m_taskid >= 157 && task->m_taskid <= 159)
        {
            EXPECT_EQ(task->m_numParams, 2u) << task->m_taskid;
        }
    }
    std::vector<int> states;
    std::vector<uint32_t> stops;
    // Exactly four calls: state 3 at each of the three external tasks, then 0 once the remaining
    // pose tasks have run.
    for (int i = 0; i < 4; ++i)
    {
        KR::Task* task = nullptr;
        states.push_back(net->update(&task));
        if (task)
            stops.push_back(task->m_taskid);
    }
    EXPECT_EQ(states, (std::vector<int>{3, 3, 3, 0}));
    EXPECT_EQ(stops, (std::vector<uint32_t>{157, 158, 159}));
    temp->reset();
}

TEST_F(NetworkTest, SharedTaskIsCreatedOnceWithTwoConsumers)
{
    createNetwork();
    // With the last three arguments false the frame queues no tasks of its own, so the counts
    // below come only from what the test adds.
    net->startUpdate(0.0f, true, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    KR::Task* readerA = queue->createIndependentTask(161, 1, 1);
    KR::Task* readerB = queue->createIndependentTask(161, 1, 1);
    // The two readers ask for the same output of node 2 in frame 1, one for target 1 and one for
    // any target. That difference must not produce a second producer.
    readerA->m_params[0].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 2, 1, KR::TPARAM_FLAG_INPUT, 1, 0xFFFF, 0);
    readerB->m_params[0].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 2, 0xFFFF, KR::TPARAM_FLAG_INPUT, 1,
                              0xFFFF, 0);
    KR::Task* producer = queueTrajectory(def->getNodeDef(2), queue, net, readerA, &readerA->m_params[0]);
    ASSERT_NE(producer, nullptr);
    // Null here is not a failure: the task already exists, and the reader has been attached to it
    // as another dependent. Only a non-null result is a new task that the caller still has to
    // queue.
    EXPECT_EQ(queueTrajectory(def->getNodeDef(2), queue, net, readerB, &readerB->m_params[0]), nullptr);
    EXPECT_EQ(producer->m_numDependents, 2u);
    EXPECT_EQ(producer->m_params[0].m_numDependents, 2);
    queue->addToQueue(producer);
    queue->finishQueuing();
    // No external task is queued, so one call runs the frame to its end. A null argument is
    // accepted when the caller does not want to know the stopping task.
    EXPECT_EQ(net->update(nullptr), 0);
    ASSERT_NE(readerA->m_params[0].m_attribDataHandle.m_attribData, nullptr);
    // Both readers receive the same attribute, not a copy each, so a consumer that changed it
    // would change what the other one sees.
    EXPECT_EQ(readerA->m_params[0].m_attribDataHandle.m_attribData, readerB->m_params[0].m_attribDataHandle.m_attribData);
    temp->reset();
}

// The time, sample and fraction positions share one create-reference task
// ID: a pass-through asked for two of them in one frame forwards each with a
// task of its own, and a repeated request shares the matching one.
TEST_F(NetworkTest, PassThroughForwardsTwoSemanticsOfOneTaskIDSeparately)
{
    createNetwork();
    net->startUpdate(0.0f, true, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    const uint16_t semantics[] = {KR::ATTRIB_SEMANTIC_TIME_POS, KR::ATTRIB_SEMANTIC_FRACTION_POS,
                                  KR::ATTRIB_SEMANTIC_TIME_POS};
    // Guards the test itself: if the two semantics had different task identifiers, separate
    // forwards would prove nothing about telling them apart.
    ASSERT_EQ(KR::Manager::getCreateReferenceTaskID(semantics[0]), KR::Manager::getCreateReferenceTaskID(semantics[1]));
    KR::Task* forwards[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        KR::Task* reader = queue->createIndependentTask(161, 0, 1);
        reader->m_params[0].init(semantics[i], 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, net->getCurrentFrameNo(),
                                 KR::kAnySet, 0);
        forwards[i] = KR::queuePassThroughChild0(def->getNodeDef(1), queue, net, reader, &reader->m_params[0]);
    }
    ASSERT_NE(forwards[0], nullptr);
    ASSERT_NE(forwards[1], nullptr);
    // A match on task identifier and node is not enough to share a task. The semantic has to agree
    // too, or the fraction reader would be handed the time position.
    EXPECT_NE(forwards[0], forwards[1]);
    EXPECT_EQ(forwards[2], nullptr); // the time position's task is shared
    EXPECT_EQ(forwards[0]->m_params[1].m_attribAddress.m_semantic, KR::ATTRIB_SEMANTIC_TIME_POS);
    EXPECT_EQ(forwards[1]->m_params[1].m_attribAddress.m_semantic, KR::ATTRIB_SEMANTIC_FRACTION_POS);
    // The first forward serves requests 0 and 2, both for the time position; the second serves
    // only the fraction request.
    EXPECT_EQ(forwards[0]->m_numDependents, 2u);
    EXPECT_EQ(forwards[1]->m_numDependents, 1u);
    temp->reset();
}

// The "qsa" sampling context is made when the animation set is set up, for
// the largest rig: asking for it again reuses it; only a map larger than
// every rig makes it grow.
TEST_F(NetworkTest, QSASampleContextIsMadeOnceForTheLargestRig)
{
    createNetwork();
    KR::QSASampleContext* first = net->getQSASampleContext(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_numRigChannels, 4u);
    // A request for fewer channels than the context holds is met by the existing one, so 3 returns
    // the context made for 4.
    EXPECT_EQ(net->getQSASampleContext(3), first);
    EXPECT_EQ(net->getQSASampleContext(4), first);
    KR::QSASampleContext* larger = net->getQSASampleContext(400);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->m_numRigChannels, 400u);
    // The larger context must be initialised along its whole length, not just over the 4 channels
    // that the smaller one had.
    for (uint32_t c = 0; c < 400; ++c)
        ASSERT_EQ(larger->m_rotationFlags[c], 1) << c;
}

TEST_F(NetworkTest, DependentsFillInlineSlotThenBlocksOfFifteen)
{
    createNetwork();
    net->startUpdate(0.0f, true, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    KR::Task* reader = queue->createIndependentTask(161, 1, 1);
    reader->m_params[0].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 2, 0xFFFF, KR::TPARAM_FLAG_INPUT, 1,
                             0xFFFF, 0);
    KR::Task* task = queueTrajectory(def->getNodeDef(2), queue, net, reader, &reader->m_params[0]);
    // The reader passed to queueTrajectory took the inline slot. These 15 additions bring the
    // total to 16 and fill the first overflow block exactly.
    for (uint32_t i = 1; i < 16; ++i)
        task->addDependentTask({reader, &reader->m_params[0]}, true);
    EXPECT_EQ(task->m_numOverflowBlocks, 1u);
    // The 17th dependent is the first that does not fit in 1 + 15 places, so it opens a second
    // block. It has index 16, which is read back below across the block boundary.
    task->addDependentTask({reader, &reader->m_params[0]}, true);
    EXPECT_EQ(task->m_numOverflowBlocks, 2u);
    EXPECT_EQ(task->m_numDependents, 17u);
    EXPECT_EQ(task->m_params[0].m_numDependents, 17);
    EXPECT_EQ(task->getDependent(16)->m_task, reader);
    temp->reset();
}

TEST_F(NetworkTest, TaskArrayDoublesAndTheNextFrameStartsLarge)
{
    createNetwork();
    net->startUpdate(0.0f, true, false, false, false);
    KR::TaskQueue* queue = net->getTaskQueue();
    EXPECT_EQ(queue->getCapacity(), 8u);
    // Starting from 8 places, 20 tasks force two doublings, 8 to 16 to 32. The tasks have no
    // parameters, so they depend on nothing and can all run.
    for (uint32_t i = 0; i < 20; ++i)
        queue->addToQueue(queue->createIndependentTask(161, 1, 0));
    EXPECT_EQ(queue->getCapacity(), 32u);
    queue->finishQueuing();
    // Closing the queue does not run it: the work is still outstanding until update is called.
    EXPECT_FALSE(queue->getNumRemaining() == 0);
    EXPECT_EQ(net->update(nullptr), 0);
    EXPECT_EQ(queue->getExpectedMax(), 20u); // the root task itself is never queued
    temp->reset();
    net->startUpdate(0.0f, true, false, false, false);
    // The new frame starts with exactly the number queued in the last one, 20, not with the
    // doubled 32 and not with 8, so an equal load needs no growth.
    EXPECT_EQ(queue->getCapacity(), 20u);
    net->update(nullptr);
    temp->reset();
}

TEST_F(NetworkTest, UpdateTimeAndCharacterControllerOverride)
{
    createNetwork();
    net->startUpdate(0.033f, false, false, false, false);
    net->update(nullptr);
    temp->reset();
    // Two things show here: the previous time is the 0.033 of the frame before, and the 0.5 given
    // with the second argument true is not recorded, since the frame after this one reads 0 as its
    // previous time.
    net->startUpdate(0.5f, true, false, false, false);
    EXPECT_FLOAT_EQ(net->getPreviousUpdateTime(), 0.033f);
    net->update(nullptr);
    temp->reset();
    net->startUpdate(0.0f, true, false, false, false);
    EXPECT_FLOAT_EQ(net->getPreviousUpdateTime(), 0.0f);
    EXPECT_TRUE(net->setCharacterControllerOverride(2));
    // An override in force cannot be replaced directly: after 2 is set, 1 is rejected and 2 stays.
    // Setting 0 is accepted and clears it.
    EXPECT_FALSE(net->setCharacterControllerOverride(1));
    EXPECT_EQ(net->getCharacterControllerOverride(), 2);
    EXPECT_TRUE(net->setCharacterControllerOverride(0));
    EXPECT_EQ(net->getCharacterControllerOverride(), 0);
    net->update(nullptr);
    temp->reset();
}

TEST_F(NetworkTest, CharacterControllerTransforms)
{
    createNetwork();
    QMP::Matrix34 s, t, u;
    s.translation = QMP::Vector3{1, 0, 0, 0};
    t.translation = QMP::Vector3{2, 0, 0, 0};
    u.translation = QMP::Vector3{3, 0, 0, 0};
    net->resetCharacterWorldRootTransform(s);
    // True first moves the current transform to the previous one, so x goes from 1 to previous 1
    // and current 2. The later call with false replaces only the current value, giving 3 while the
    // previous stays 1, not 2.
    net->setCharacterWorldRootTransform(t, true);
    KR::AttribDataCharacterController* cc = net->getCharacterControllerAttrib();
    EXPECT_EQ(cc->m_prevWorldRootTransform.translation.x, 1.0f);
    EXPECT_EQ(cc->m_worldRootTransform.translation.x, 2.0f);
    net->setCharacterWorldRootTransform(u, false);
    EXPECT_EQ(cc->m_prevWorldRootTransform.translation.x, 1.0f);
    EXPECT_EQ(net->getCharacterWorldRootTransformPtr()->translation.x, 3.0f);
    // Any nonzero value is expected to read back as on the ground, hence 3 and not 1.
    net->setCharacterOnGround(3);
    EXPECT_TRUE(net->getCharacterOnGround());
    net->setCharacterStateValue(42);
    EXPECT_EQ(net->getCharacterStateValue(), 42u);
}

TEST_F(NetworkTest, NoTrajectoryEntryGivesIdentity)
{
    createNetwork();
    // No frame has run, so there is no trajectory to read. The deltas fall back to no rotation and
    // no movement, whereas the pose has no such default and is null.
    const QMP::Quat q = net->getTrajectoryDeltaAttitude();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(net->getTrajectoryDeltaTranslation().x, 0.0f);
    EXPECT_EQ(net->getRootTransformsWithBindPoseFill(), nullptr);
}

// Counts how often the network asks the controller to clear its requested properties, which the
// test below expects once per frame.
class CountingController final : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override { ++resets; }
    int resets = 0;
};

// Ten frames through the physics host protocol on a network read from a bundle.
TEST_F(NetworkTest, TenFramesThroughTheHostProtocol)
{
    CountingController controller;
    createNetwork(&controller);
    // Both outputs are read after the temporary heap is reset, so they must be requested here. A
    // lifespan of 3 also means that old copies start to be dropped only after a few frames.
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);
    int64_t bytesAfterWarmUp = 0;
    for (int frame = 1; frame <= 10; ++frame)
    {
        std::vector<uint32_t> stops;
        EXPECT_EQ(runPhysicsFrame(&stops), (std::vector<int>{3, 3, 3, 0})) << frame;
        EXPECT_EQ(stops, (std::vector<uint32_t>{157, 158, 159}));
        EXPECT_EQ(net->getCurrentFrameNo(), static_cast<uint32_t>(frame));
        EXPECT_EQ(net->getTrajectoryDeltaTranslation().x, 1.0f);
        QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        // Channels 0-2 from the leaf; channel 3 filled from the bind pose.
        EXPECT_EQ(pose->getPosQuatChannelPos(1)->x, 1.0f);
        EXPECT_EQ(pose->getPosQuatChannelPos(3)->z, 3.0f);
        EXPECT_TRUE(pose->isFull());
        // By frame 4 the copies of frame 1 have aged out, so every later frame should free as much
        // as it allocates. Growth after this point means that something is kept per frame.
        if (frame == 4)
            bytesAfterWarmUp = QMP::Memory::allocatedBytes();
        if (frame > 4)
        {
            EXPECT_EQ(QMP::Memory::allocatedBytes(), bytesAfterWarmUp) << frame;
        }
    }
    EXPECT_EQ(controller.resets, 10);
}

// Finds the identifier under which an initialise function was registered, so the spoiled
// definitions below need no fixed numbers. Call it only while the runtime is started.
uint32_t initFnID(const char* name)
{
    // Identifiers run from 1 up to and including the count, because 0 stands for no function.
    // Entries without a name are skipped before the comparison.
    for (uint32_t id = 1; id <= KR::Manager::getNumInitNodeInstanceFns(); ++id)
        if (const char* n = KR::Manager::getInitNodeInstanceFnName(id); n && std::strcmp(n, name) == 0)
            return id;
    // ADD_FAILURE is used because gtest's ASSERT macros cannot appear in a function that returns a
    // value. The test is marked failed and carries on with 0.
    ADD_FAILURE() << name << " is not registered";
    return 0;
}

// The same search as initFnID, over the functions that update output control parameters.
uint32_t outputCPFnID(const char* name)
{
    for (uint32_t id = 1; id <= KR::Manager::getNumOutputCPTasks(); ++id)
        if (const char* n = KR::Manager::getOutputCPTaskName(id); n && std::strcmp(n, name) == 0)
            return id;
    ADD_FAILURE() << name << " is not registered";
    return 0;
}

// A definition that fails its checks is refused with a message and left as read.
TEST_F(NetworkTest, BadDefinitionsAreRefusedUnchanged)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing. Their bodies run inside the
        // loop below, when the function names can already be resolved.
        void (*spoil)(KinetraTools::NetworkDefDesc&);
    } cases[] = {
        {"child out of range", [](KinetraTools::NetworkDefDesc& d) { d.nodes[1].children = {9}; }},
        {"parent out of range", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].parent = 40; }},
        {"no update-connections", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].updateConnectionsFnID = 0; }},
        {"unknown delete", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].deleteInstanceFnID = 999; }},
        {"queuing table index", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].queuingTableIndex = 3; }},
        {"input pin missing", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].inputCPs = {{1, 0}}; }},
        {"no output node", [](KinetraTools::NetworkDefDesc& d) { d.nodes[0].children = {0xFFFF}; }},
        {"child cycle", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].children = {1}; }},
        {"node its own child", [](KinetraTools::NetworkDefDesc& d) { d.nodes[2].children = {2}; }},
        {"parent cycle", [](KinetraTools::NetworkDefDesc& d) { d.nodes[1].parent = 2; }},
        // A listed child's parent link names the node that lists it.
        {"output node without a parent link", [](KinetraTools::NetworkDefDesc& d) { d.nodes[1].parent = 0xFFFF; }},
        // Initialise-instance functions that write output pins the node lacks.
        {"init writes pin 0 of a node without pins", [](KinetraTools::NetworkDefDesc& d) {
             d.nodes[2].initInstanceFnID = initFnID("nodeControlParamFloatInitInstance");
         }},
        {"init writes three pins of a node with one", [](KinetraTools::NetworkDefDesc& d) {
             // The function writes three floats while the node is given one pin, so locating has
             // to compare the number of pins written, not just whether there are any.
             d.nodes[2].initInstanceFnID = initFnID("nodeOperatorVector3ToFloatsInitInstance");
             d.nodes[2].numOutputCPPins = 1;
         }},
        {"output function writes three pins of a node with one", [](KinetraTools::NetworkDefDesc& d) {
             d.outputCPTables[0][0] = outputCPFnID("nodeOperatorVector3ToFloatsOutputCPUpdate");
             d.nodes[2].numOutputCPPins = 1;
         }},
        {"distributor node", [](KinetraTools::NetworkDefDesc& d) {
             d.distributors = {KinetraTools::MessageDistributorDesc{{1, 77}}};
         }},
    };
    for (const Case& c : cases)
    {
        // Built afresh for each case, so that one case's damage cannot be the reason the next one
        // is refused.
        KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
        c.spoil(desc);
        AlignedBlock block(KinetraTools::writeNetworkDef(desc));
        // Locating works in place on the block, so the bytes are copied first to show that a
        // refusal has changed none of them.
        const std::vector<uint8_t> before(block.data, block.data + block.size);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(KR::locateNetworkDefAsset(10, block.data, block.size)) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Network definition refused"), std::string::npos)
            << c.name;
        EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + block.size), before) << c.name;
    }
    // Every truncation of a good definition is refused too.
    const std::vector<uint8_t> good = KinetraTools::writeNetworkDef(makeNetworkDesc(ids));
    // Cuts run in steps of 16 bytes and stop short of the full size, since the complete definition
    // is valid and would be accepted.
    for (uint32_t cut = 16; cut < good.size(); cut += 16)
    {
        AlignedBlock block(std::vector<uint8_t>(good.begin(), good.begin() + cut));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(KR::locateNetworkDefAsset(10, block.data, block.size)) << cut;
        // The text is thrown away, but the call is required: gtest allows one stdout capture at a
        // time, and the next pass starts another.
        testing::internal::GetCapturedStdout();
    }
}

// An input two nodes list (drives of two states, one playing at a time)
// keeps its parent link to one of them; a link to a node that does not
// list it is refused.
TEST_F(NetworkTest, AChildListedByTwoNodesLinksToOneOfThem)
{
    // Builds the same network twice with one difference, whether node 3 lists leaf 2, and returns
    // whether it was located. The leaf's parent link names node 3 both times.
    const auto shared = [this](bool firstListsIt) {
        KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids, 3);
        // Output 1 lists 3 and 4, which list leaf 2 between them.
        desc.nodes[1].children = {3, 4};
        for (uint16_t n : {uint16_t(3), uint16_t(4)})
        {
            desc.nodes[n].queuingTableIndex = 1;
            desc.nodes[n].deleteInstanceFnID = kDeleteWithChildren;
            desc.nodes[n].updateConnectionsFnID = kUpdateConnectionsChildren;
        }
        // When node 3 does not list the leaf, node 4 still does, so the leaf is reachable and only
        // its parent link is wrong. That isolates the rule being tested.
        desc.nodes[3].children = firstListsIt ? std::vector<uint16_t>{2} : std::vector<uint16_t>{};
        desc.nodes[4].children = {2};
        desc.nodes[2].parent = 3;
        AlignedBlock block(KinetraTools::writeNetworkDef(desc));
        testing::internal::CaptureStdout();
        const bool located = KR::locateNetworkDefAsset(10, block.data, block.size);
        testing::internal::GetCapturedStdout();
        return located;
    };
    EXPECT_TRUE(shared(true));
    EXPECT_FALSE(shared(false));
}

TEST_F(NetworkTest, NameTableNamedTwiceIsRefusedUnchanged)
{
    // Node names and message names stored as one table: locating it twice
    // would leave its offsets converted twice and no name would resolve.
    KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
    AlignedBlock block(KinetraTools::writeNetworkDef(desc));
    // The block is not located yet, so this pointer serves only to find where fields lie and to
    // read the raw stored offset, not to follow it.
    auto* stored = reinterpret_cast<KR::NetworkDef*>(block.data);
    const auto fieldAt = [&](const void* field) {
        return static_cast<size_t>(static_cast<const uint8_t*>(field) - block.data);
    };
    // The node name table must really be present; copying an offset of 0 would only remove the
    // message names and test something else.
    ASSERT_NE(stored->m_nodeNames.raw(), 0u);
    // Afterwards both fields hold the same stored offset. The copy for comparison is taken after
    // this change, so it is the altered block that must survive intact.
    std::memcpy(block.data + fieldAt(&stored->m_messageNames), block.data + fieldAt(&stored->m_nodeNames), 4);
    const std::vector<uint8_t> before(block.data, block.data + block.size);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KR::locateNetworkDefAsset(10, block.data, block.size));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + block.size), before);
}

TEST_F(NetworkTest, SemanticCountMismatchWarnsAndLocates)
{
    KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
    // Tables shorter than the runtime's 72 semantics are a mismatch that is reported but
    // tolerated, unlike the defects in the tests above.
    desc.entriesPerTable = 60;
    AlignedBlock block(KinetraTools::writeNetworkDef(desc));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(KR::locateNetworkDefAsset(10, block.data, block.size));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(478) : WARNING: On dislocate (in asset complier) the num semantics was: 60, but on locate "
                       "(at runtime) the num semantics is: 72"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("(528) : WARNING"), std::string::npos);
    // Semantics past the stored tables have no function.
    const KR::NodeDef* leaf = reinterpret_cast<KR::NetworkDef*>(block.data)->getNodeDef(2);
    // Semantic 65 is known to the runtime but lies beyond the 60 stored entries, so the lookup has
    // to be bounded by the stored count and not by the runtime's.
    EXPECT_EQ(leaf->getTaskQueueingFn(65), nullptr);
}

} // namespace
