/*
 * Tests what an instance reports about its network after an update: sampled events, the callbacks
 * run for them, rig and node queries, and the flags of active nodes. The event list and callback
 * tests need no runtime and build their input directly. The other tests load a bundle, create an
 * instance from its definition and destroy it at the end of the test. The flag tests put flags
 * into the definition's cache, which UpdateActiveNodeFlags then gathers into main, source,
 * destination and union sets. For two-input nodes the active connections are written by hand and
 * no network update is run.
 */
#include "KinetraFixture.h"

#include "AnimNetworkInstance.h"

#include "CountingNew.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/SampledEventsBuffers.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kinetratest::KinetraTest;

// A sampled-events attribute with the given discrete and duration events
// (track user data, event user data, weight or value).
struct EventsFixture {
    struct Event {
        uint32_t track;
        uint32_t user;
        float weightOrValue;
    };
    // Creates the attribute with its capacities fixed up front. The curve buffer gets one place
    // more than there are duration events, so its capacity is not zero when the list is empty.
    EventsFixture(const std::vector<Event>& discrete, const std::vector<Event>& durations)
    {
        attrib = static_cast<KR::AttribDataSampledEvents*>(KR::AttribDataSampledEvents::create(
            handle, heap, static_cast<uint32_t>(discrete.size()), static_cast<uint32_t>(durations.size() + 1)));
        KR::DiscreteEventsBuffer* d = attrib->m_discreteBuffer.get();
        // Discrete events are written by index into the places reserved by create, while duration
        // events are appended one at a time.
        for (uint32_t i = 0; i < discrete.size(); ++i)
            d->setEvent(i, KR::TriggeredDiscreteEvent{1, discrete[i].track, discrete[i].user, discrete[i].weightOrValue});
        KR::SampledDurationEventsBuffer* c = attrib->m_curveBuffer.get();
        for (const Event& e : durations)
            c->addEvent(KR::SampledCurveEvent{2, e.track, e.user, e.weightOrValue, 1.0f});
    }
    // Runs while the heap member is still alive, as the attribute's memory has to go back to the
    // allocator it came from.
    ~EventsFixture() { heap.free(attrib); }
    QMP::HeapAllocator heap;
    KR::AttribDataHandle handle{};
    KR::AttribDataSampledEvents* attrib = nullptr;
};

TEST(AnimSampledEventList, KeepsTheFirst128DistinctEventsAndNoEqualEntryTwice)
{
    AnimSampledEventList list;
    list.Reset();
    // All 129 entries differ in their second value, so it is the capacity of 128 that stops the
    // last one and not the check for equal entries.
    for (int32_t i = 0; i < 129; ++i)
        list.Add(3, i, 1.0f);
    ASSERT_EQ(list.GetCount(), AnimSampledEventList::kCapacity);
    EXPECT_EQ(list.GetEvent(127).secondUserValue, 127);
    // The entry that did not fit is dropped; it does not push out an older one.
    EXPECT_EQ(list.Find(3, 128, nullptr), 0);

    list.Reset();
    EXPECT_TRUE(list.Add(1, 2, 0.5f));
    EXPECT_FALSE(list.Add(1, 2, 0.5f));
    EXPECT_TRUE(list.Add(1, 2, 0.25f)); // another weight is another entry
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(AnimSampledEventList, CopyWeighsDurationEventsByOneMinusTheirValue)
{
    // Three events go in and two come out: the equal discrete events merge into one entry, and the
    // duration event's value of 0.25 becomes a weight of 1 - 0.25 = 0.75.
    EventsFixture events({{7, 1, 1.0f}, {7, 1, 1.0f}}, {{9, 4, 0.25f}});
    AnimSampledEventList list;
    list.Add(5, 5, 1.0f); // the copy starts afresh
    list.Copy(events.attrib);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetEvent(0).firstUserValue, 7);
    EXPECT_EQ(list.GetEvent(0).unused, -1);
    EXPECT_EQ(list.GetEvent(1).firstUserValue, 9);
    EXPECT_FLOAT_EQ(list.GetEvent(1).weight, 0.75f);
    // Copying from nothing is allowed and empties the list, so events of an earlier copy do not
    // linger.
    list.Copy(nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(AnimSampledEventList, FindTreatsMinusOneAsAnyValue)
{
    AnimSampledEventList list;
    list.Reset();
    float weight = 0.0f;
    // An empty list gives no match even when both values are wildcards.
    EXPECT_EQ(list.Find(-1, -1, &weight), 0);
    list.Add(1, 3, 0.1f);
    list.Add(2, 7, 0.2f);
    list.Add(4, 7, 0.3f);
    struct Case {
        int32_t first, second;
        int32_t found;
        float weight;
    };
    // The first match in insertion order wins: (-1, 7) fits the second and third entries and
    // returns 0.2. For (4, 3) both numbers occur, but not in one entry. On a miss the weight keeps
    // the 0 set before the call.
    const Case cases[] = {{-1, 7, 1, 0.2f}, {4, -1, 1, 0.3f}, {-1, -1, 1, 0.1f}, {4, 3, 0, 0.0f}, {5, -1, 0, 0.0f}};
    for (const Case& c : cases) {
        weight = 0.0f;
        EXPECT_EQ(list.Find(c.first, c.second, &weight), c.found) << c.first << "," << c.second;
        EXPECT_FLOAT_EQ(weight, c.weight) << c.first << "," << c.second;
    }
    // The weight pointer may be null when just the match matters.
    EXPECT_EQ(list.Find(-1, 3, nullptr), 1);
}

// Reaches Record through the userData pointer given to Add, and has to outlive the dispatch.
struct Calls {
    std::vector<std::pair<int, int32_t>> seen; // (callback tag, event second value)
};
// Notes which record was called and for which event. The tag is used only while the filter's
// weight is still the -1 that Reset gave it; otherwise 0 is noted, which no expected pair
// contains.
void Record(MarkupEventCallbackData& record, const AnimSampledEvent& event)
{
    auto* calls = static_cast<Calls*>(record.userData);
    calls->seen.push_back({record.filter.weight == -1.0f ? static_cast<int>(record.filter.unused) : 0,
                           event.secondUserValue});
}

TEST(MarkupEventCallbackList, DispatchMatchesBothValuesExactlyInListOrder)
{
    Calls calls;
    MarkupEventCallbackList list;
    AnimEventFilter filter;
    filter.Reset();
    EXPECT_EQ(filter.firstUserValue, -1);
    EXPECT_EQ(filter.weight, -1.0f);
    // Tags in the unused value tell the records apart.
    filter.Set(7, 2);
    filter.unused = 1;
    // The same filter variable is refilled for the next record, so the list has to keep a copy of
    // it.
    list.Add(filter, Record, &calls);
    filter.Set(-1, 2); // a wildcard never matches here
    filter.unused = 2;
    MarkupEventCallbackData* wildcard = list.Add(filter, Record, &calls);
    filter.Set(7, 2);
    filter.unused = 3;
    MarkupEventCallbackData* disabled = list.Add(filter, Record, &calls);
    // Switched off through the returned handle: the record stays in the list and in its count but
    // gets no calls.
    disabled->enabled = 0;
    filter.unused = 4;
    list.Add(filter, Record, &calls);
    EXPECT_EQ(list.GetCount(), 4u);
    // A null callback is refused and adds no record, which the count of 2 after two removals
    // confirms.
    EXPECT_EQ(list.Add(filter, nullptr, &calls), nullptr);

    AnimSampledEventList events;
    events.Reset();
    events.Add(7, 2, 1.0f);
    events.Add(7, 3, 1.0f);
    // Differs from the first event in weight alone, so it is stored as a separate entry and is
    // dispatched too.
    events.Add(7, 2, 0.5f);
    EXPECT_EQ(events.Find(-1, 2, nullptr), 1); // though Find takes -1 as any
    list.Dispatch(events);
    // Events form the outer loop and records the inner one: both enabled records see the first
    // event before either sees the next. The other nesting would give tags 1, 1, 4, 4.
    const std::vector<std::pair<int, int32_t>> expected = {{1, 2}, {4, 2}, {1, 2}, {4, 2}};
    EXPECT_EQ(calls.seen, expected);

    // Removing relinks the neighbours and clears the handle.
    MarkupEventCallbackList::Remove(wildcard);
    EXPECT_EQ(wildcard, nullptr);
    // With the wildcard gone, this record's previous neighbour is the first record, so the removal
    // depends on the links the one before it mended.
    MarkupEventCallbackList::Remove(disabled);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetHead()->filter.unused, 1);
    EXPECT_EQ(list.GetHead()->next->filter.unused, 4);
    EXPECT_EQ(list.GetHead()->next->previous, list.GetHead());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
}

class InstanceTest : public KinetraTest {
protected:
    // Leaves one loaded definition for the test body. Instances made from it are destroyed by the
    // tests themselves, before the fixture is torn down.
    void SetUp() override
    {
        KinetraTest::SetUp();
        // The walk node asks for its time position after each update.
        WriteBundle("Media/RuntimeNetwork/Walker/", "Walker.qmb",
                    kinetratest::WalkerJson({{R"("type": 104, "parent": 1,)", R"("type": 104, "parent": 1, "flags": 8,)"}}));
        types.types = {{"Media/RuntimeNetwork/Walker/", "Walker.qmb"}};
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        definition = TavKinetra::GetNetworkDefinition(0);
        ASSERT_NE(definition, nullptr);
    }
    kinetratest::FakeTypeManager types;
    AnimNetworkDef* definition = nullptr;
};

TEST_F(InstanceTest, CreationGivesRisingIdentifiersAndNullWithoutADefinition)
{
    EXPECT_EQ(AnimNetworkInstance::create(nullptr, 0, nullptr), nullptr);
    AnimNetworkInstance* a = AnimNetworkInstance::create(definition, 0, nullptr);
    AnimNetworkInstance* b = AnimNetworkInstance::create(definition, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first identifier is not pinned to a number, as instances made by earlier tests in the
    // same process may have raised it. The step of one to the next is.
    EXPECT_GE(a->GetInstanceID(), 0);
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() + 1);
    EXPECT_EQ(a->GetBoneCount(), 4u);
    ASSERT_NE(a->GetWorldOutput(), nullptr);
    EXPECT_EQ(a->GetWorldOutput()->getLength(), 4u);
    EXPECT_EQ(a->GetSampledEvents().GetCount(), 0u);
    AnimNetworkInstance::Destroy(a);
    AnimNetworkInstance::Destroy(b);
    // Destroying null is allowed and does nothing.
    AnimNetworkInstance::Destroy(nullptr);
}

TEST_F(InstanceTest, RigJointsByIndexAndName)
{
    AnimNetworkInstance* instance = AnimNetworkInstance::create(definition, 0, nullptr);
    ASSERT_NE(instance, nullptr);
    // The walker's rig: Trajectory, Hips under it, Spine, Head.
    const std::vector<const char*> names = AnimNetworkInstance::RigJointNames(instance->GetRig());
    ASSERT_EQ(names.size(), 4u);
    const char* expected[] = {"Trajectory", "Hips", "Spine", "Head"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(names[i], expected[i]);
    EXPECT_EQ(instance->GetRigTrajectoryJoint(), 0);
    const struct {
        // A parent of -1 stands for the root as well as for an index past the four joints, so it
        // does not by itself prove that a joint exists.
        uint32_t joint;
        int32_t parent;
    } parents[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, -1}, {1000, -1}};
    for (const auto& row : parents)
        EXPECT_EQ(instance->GetRigParent(row.joint), row.parent) << row.joint;
    EXPECT_EQ(instance->FindRigJoint("Spine"), 2);
    EXPECT_EQ(instance->FindRigJoint("Head"), 3);
    EXPECT_EQ(instance->FindRigJoint("Tail"), -1);
    EXPECT_EQ(instance->FindRigJoint(nullptr), -1);
    // No rig gives an empty list, so callers can loop over the result without a check.
    EXPECT_TRUE(AnimNetworkInstance::RigJointNames(nullptr).empty());
    AnimNetworkInstance::Destroy(instance);
}

TEST_F(InstanceTest, NodeQuestionsAfterAZeroStepUpdate)
{
    AnimNetworkInstance* instance = AnimNetworkInstance::create(definition, 0, nullptr);
    ASSERT_NE(instance, nullptr);
    // Node questions are answered from the state an update leaves, so one has to run first, even
    // though it moves no time.
    instance->Update();
    EXPECT_EQ(instance->IsNodeActive(2), 1);
    EXPECT_NEAR(instance->GetNodeFractionalTime(2), 0.0f, 1e-6f);
    // The filter node keeps no time position; a node out of range has none.
    EXPECT_EQ(instance->GetNodeFractionalTime(1), -1.0f);
    EXPECT_EQ(instance->GetNodeFractionalTime(900), -1.0f);
    EXPECT_EQ(instance->GetNodeSyncEventPosition(900), -1.0f);
    EXPECT_EQ(instance->IsNodeActive(900), 0);
    // The walker has no control parameters: nothing is written or read.
    instance->SetControlParameterFloat(2, 3.0f);
    EXPECT_EQ(instance->GetControlParameterFloat(2), 0.0f);
    // The arena is empty after a completed update.
    EXPECT_EQ(instance->GetTemporaryAllocator()->getUsedBytes(), 0u);
    AnimNetworkInstance::Destroy(instance);
}

// The per-frame work of a warm instance takes nothing from the general heap.
TEST_F(InstanceTest, AWarmFrameAllocatesNothing)
{
    AnimNetworkInstance* instance = AnimNetworkInstance::create(definition, 0, nullptr);
    ASSERT_NE(instance, nullptr);
    // One frame by hand: the network is stepped until it reports completion, and then flags,
    // events and world transforms are taken from the finished state. The temporary allocator is
    // reset last, since the calls before it may still read what the update put there.
    auto frame = [&] {
        KR::Network* net = instance->GetNetwork();
        net->startUpdate(1.0f / 30.0f, false, true, true, true);
        while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE) {
        }
        instance->UpdateActiveNodeFlags();
        instance->UpdateSampledEvents();
        instance->ComputeWorldTransforms(QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f));
        instance->ResetTemporaryAllocator();
    };
    // Two frames first, so that allocations made once on early use are not counted.
    frame();
    frame();
    // The two counters catch different things: the number of new calls shows memory taken and
    // given back within a frame, while the middleware's byte count shows net growth in its own
    // heaps.
    const uint64_t before = TavTest::newCalls();
    const int64_t middleware = QMP::Memory::allocatedBytes();
    // 40 frames of 1/30 s are about 1.33 s, which runs past the end of the one-second walk clip.
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(TavTest::newCalls(), before);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), middleware);
    AnimNetworkInstance::Destroy(instance);
}

// Flags come from the type's cache, set by the active nodes walked from the
// root; nodes off the active path add nothing.
TEST_F(InstanceTest, ActiveNodesFlagsGoToTheMainSetAndTheUnion)
{
    AnimNetworkCache* cache = definition->GetCache();
    ASSERT_NE(cache, nullptr);
    // The flags are set on the cache, which belongs to the type. Flag 3 is on the filter node and
    // 200 on the walk node below it, so both show up only if the walk goes down from the root.
    cache->SetNodeFlag(3, 1);
    cache->SetNodeFlag(200, 2);
    AnimNetworkInstance* instance = AnimNetworkInstance::create(definition, 0, nullptr);
    ASSERT_NE(instance, nullptr);
    instance->Update();
    instance->UpdateActiveNodeFlags();
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kMainFlags, 3));
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kMainFlags, 200));
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kAllFlags, 200));
    EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kSourceFlags, 3));
    EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kDestinationFlags, 3));
    // Flag 4 is next to flag 3 in the same byte, so a whole byte set by mistake would show here.
    EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kMainFlags, 4));
    AnimNetworkInstance::Destroy(instance);
}

// A transition (node 1) whose source (2) and destination (3) both lead to
// node 4: the active connections are set by hand, as a running transition
// would have them. With another type node 1 is any node with two inputs.
std::string TransitionJson(int nodeType = 400)
{
    std::string json = kinetratest::WalkerJson();
    // Replaces the text from the node list up to the message names. The node names stand between
    // the two and have to be written again. Both keys must be in the walker JSON, in this order.
    const size_t from = json.find(R"("nodes": [)");
    const size_t to = json.find(R"("messageNames")");
    // The part that nodes 1 to 5 have in common.
    const std::string filter = R"("queuingTable": 1, "deleteInstance": "nodeShareDeleteInstanceWithChildren",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic")";
    // In the definition node 3 leads to node 5, because a node names a single parent. The shared
    // node 4 comes about only through the active connections that are set after loading.
    const std::string nodes = R"("nodes": [
        {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
         "updateConnections": "nodeShareUpdateConnectionsChildren",
         "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
         "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
        {"type": )" + std::to_string(nodeType) + R"(, "parent": 0, "children": [2, 3], )" + filter + R"(},
        {"type": 1, "parent": 1, "children": [4], )" + filter + R"(},
        {"type": 1, "parent": 1, "children": [5], )" + filter + R"(},
        {"type": 1, "parent": 2, )" + filter + R"(},
        {"type": 1, "parent": 3, )" + filter + R"(}],
      "nodeNames": [{"id": 0, "name": "Network"}],
      )";
    json.replace(from, to - from, nodes);
    // Looked up after the replacement, as that shifts the positions in the text. The new node type
    // needs a table entry of its own next to the one for type 1.
    const size_t tables = json.find(R"({"nodeType": 1, "entries": {}})");
    json.insert(tables, R"({"nodeType": )" + std::to_string(nodeType) + R"(, "entries": {}}, )");
    return json;
}

// Loads TransitionJson (nodeType) with flag 10 + n on node n (1-4) and
// sets node 1's active inputs to 2 and 3, each leading to 4.
class TwoInputNetworkTest : public KinetraTest {
protected:
    AnimNetworkInstance* TwoInputNetwork(int nodeType);
};

// Gives null when loading or a flag fails. An instance whose root is not node 1 comes back without
// the connections, so callers check the root before they rely on them. The caller destroys the
// instance.
AnimNetworkInstance* TwoInputNetworkTest::TwoInputNetwork(int nodeType)
{
    WriteBundle("Media/RuntimeNetwork/Transit/", "Transit.qmb", TransitionJson(nodeType), false);
    kinetratest::FakeTypeManager types;
    types.types = {{"Media/RuntimeNetwork/Transit/", "Transit.qmb"}};
    // The JSON has nodes 0 to 5, and the cache needs a flag set for each.
    types.cacheNodes = 6;
    if (TavKinetra::LoadNetworkDefinitions(types) != 0)
        return nullptr;
    AnimNetworkDef* def = TavKinetra::GetNetworkDefinition(0);
    if (!def)
        return nullptr;
    AnimNetworkCache* cache = def->GetCache();
    for (uint32_t node = 1; node <= 4; ++node)
        if (!cache->SetNodeFlag(10 + node, node))
            return nullptr;
    AnimNetworkInstance* instance = AnimNetworkInstance::create(def, 0, nullptr);
    if (!instance || instance->GetRootNode() != 1)
        return instance;
    KR::Network* net = instance->GetNetwork();
    // Node 3 is pointed at 4 in place of its defined child 5. The number of children per node
    // stays as defined, so the lists still fit.
    const std::pair<uint16_t, std::vector<uint16_t>> active[] = {{1, {2, 3}}, {2, {4}}, {3, {4}}};
    for (const auto& [node, children] : active) {
        KR::NodeConnections* connections = net->getActiveNodesConnections(node);
        EXPECT_GE(connections->m_maxNumActiveChildNodes, children.size());
        // The ids are written straight into the connection's array, which is why its capacity is
        // checked on the line before.
        connections->m_numActiveChildNodes = static_cast<uint16_t>(children.size());
        for (size_t c = 0; c < children.size(); ++c)
            connections->m_activeChildNodeIDs[c] = children[c];
    }
    return instance;
}

TEST_F(TwoInputNetworkTest, ANodeOnBothSidesOfATransitionLandsInTheSourceSetOnly)
{
    AnimNetworkInstance* instance = TwoInputNetwork(400);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetRootNode(), 1);
    KR::Network* net = instance->GetNetwork();
    // Without its state the transition has no live source: everything below
    // goes to the destination set.
    instance->UpdateActiveNodeFlags();
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kMainFlags, 11));
    EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kSourceFlags, 12));
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kDestinationFlags, 13));
    EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kDestinationFlags, 14));

    KR::AttribDataHandle handle;
    // Allocated from the network's persistent allocator, as the attribute is handed over to the
    // network by the next call.
    KR::AttribDataInt::create(handle, *net->getPersistentMemoryAllocator(), 0);
    net->addAttribData({1, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet, KR::kValidAllFrames},
                       handle, 1);
    // The sets are built anew on each call: flag 14 was in the destination set after the first one
    // and is gone from it after this one.
    instance->UpdateActiveNodeFlags();
    struct Case {
        AnimNetworkInstance::FlagSet set;
        uint32_t flag;
        bool on;
    };
    // Node 4 is reached through source node 2 first and is not counted again through node 3, so
    // flag 14 is in the source set and not in the destination set. The union holds all four.
    const Case cases[] = {
        {AnimNetworkInstance::kMainFlags, 11, true},         {AnimNetworkInstance::kSourceFlags, 12, true},
        {AnimNetworkInstance::kSourceFlags, 14, true},       {AnimNetworkInstance::kDestinationFlags, 13, true},
        {AnimNetworkInstance::kDestinationFlags, 14, false}, {AnimNetworkInstance::kMainFlags, 14, false},
        {AnimNetworkInstance::kAllFlags, 11, true},          {AnimNetworkInstance::kAllFlags, 12, true},
        {AnimNetworkInstance::kAllFlags, 13, true},          {AnimNetworkInstance::kAllFlags, 14, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instance->HasFlag(c.set, c.flag), c.on) << c.set << " " << c.flag;
    AnimNetworkInstance::Destroy(instance);
}

// A behaviour node (the network format's type 117) with two inputs is no
// transition: what lies under both inputs stays in the main set.
TEST_F(TwoInputNetworkTest, ABehaviourNodesInputsLandInTheMainSet)
{
    AnimNetworkInstance* instance = TwoInputNetwork(117);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetRootNode(), 1);
    KR::AttribDataHandle handle;
    KR::Network* net = instance->GetNetwork();
    // The same state attribute that makes a transition's source live is added here too, so the
    // different outcome rests on the node type.
    KR::AttribDataInt::create(handle, *net->getPersistentMemoryAllocator(), 0);
    net->addAttribData({1, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet, KR::kValidAllFrames},
                       handle, 1);
    instance->UpdateActiveNodeFlags();
    // Flags 11 to 14 belong to nodes 1 to 4, so the loop covers the node itself, both inputs and
    // the node they share.
    for (uint32_t flag = 11; flag <= 14; ++flag) {
        EXPECT_TRUE(instance->HasFlag(AnimNetworkInstance::kMainFlags, flag)) << flag;
        EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kSourceFlags, flag)) << flag;
        EXPECT_FALSE(instance->HasFlag(AnimNetworkInstance::kDestinationFlags, flag)) << flag;
    }
    AnimNetworkInstance::Destroy(instance);
}

} // namespace
