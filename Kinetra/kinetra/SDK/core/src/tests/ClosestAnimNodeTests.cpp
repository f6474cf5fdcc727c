// The closest-anim node end to end through the physics host protocol, and its
// transform stage on its own.
//
//   node 0 the network node (rig);
//   node 1 "Output": forwards child 0's transforms after the root update;
//          its children are node 2 and node 3, of which the test keeps one
//          active, as a state machine would;
//   node 2 "Before": a clip holding pose P;
//   node 3 "Closest": the closest-anim node with children node 4 (pose Q)
//          and node 5 (pose P, or Q for a tie).
//
// The character plays "Before" for a few frames, then the output switches to
// "Closest", which must start the child whose first frame matches the pose
// the character last showed.

#include "AnimNodeWriter.h"
#include "ClipFixture.h"
#include "ClosestAnimWriter.h"
#include "NetworkFixture.h"
#include "QueueAfterRoot.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "Nodes/ClosestAnimMatching.h"
#include "Nodes/ClosestAnimNode.h"
#include "Nodes/TaskParameterAccess.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

namespace {

using namespace nettest;

constexpr uint32_t kMapAssetID = 300;
constexpr uint32_t kClipP = 42;
constexpr uint32_t kClipQ = 43;
constexpr uint32_t kAnimNodeType = 104;
constexpr uint32_t kClosestNodeType = 61;
// Position of the closest-anim node in desc.nodes. The candidate clips name it as their parent and
// the tests address it by this number, so it has to follow any reordering of that list.
constexpr uint16_t kClosest = 3;

// Pose P holds animation channel 0 still at the origin with no turn; pose Q
// holds it raised and turned a quarter about x.
// With `turned`, pose Q is pose P turned 40 degrees about y instead.
bool g_turnedQ = false;

// Depends on g_turnedQ, so the flag must be set before a clip or a candidate table is built from
// these poses. 0.6981317 is 40 degrees in radians and 1.5707964 is 90.
KinetraTools::Float4 poseAttitude(bool q)
{
    if (q && g_turnedQ)
        return cliptest::axisAngle(0.0f, 1.0f, 0.0f, 0.6981317f);
    return q ? cliptest::axisAngle(1.0f, 0.0f, 0.0f, 1.5707964f) : KinetraTools::Float4{0.0f, 0.0f, 0.0f, 1.0f};
}
// The turned Q stays at the origin like P, so those two poses differ in attitude alone.
KinetraTools::Float4 posePosition(bool q)
{
    return q && !g_turnedQ ? KinetraTools::Float4{0.3f, 1.0f, -0.2f, 0.0f} : KinetraTools::Float4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Builds a clip whose animation channel 0 is the same in every frame; the other channels keep what
// the fixture's description gives them. The trajectory still moves from frame to frame but never
// turns, so a heading seen by the node comes from the pose and not from the root motion.
KinetraTools::ClipDesc makeStillClip(bool q)
{
    KinetraTools::ClipDesc desc = cliptest::makeClipDesc();
    for (uint32_t f = 0; f < cliptest::kFrames; ++f)
    {
        desc.channels[0].attitudes[f] = poseAttitude(q);
        desc.channels[0].positions[f] = posePosition(q);
        desc.trajectory->attitudes[f] = {0.0f, 0.0f, 0.0f, 1.0f};
        desc.trajectory->positions[f] = cliptest::trajectoryPosition(float(f));
    }
    return desc;
}

using KinetraTools::queueTransformsAfterRoot;

// Borrowed pointers to the clip blocks that the test fixture owns; the library hands this struct
// back to requestClip as user data.
struct ClipHost
{
    cliptest::Block* p = nullptr;
    cliptest::Block* q = nullptr;
};

// Returns null for an animation ID other than the two known ones, and leaves outSize untouched in
// that case. The returned pointer refers to the fixture's block itself, not to a copy.
KR::AnimSourceBase* requestClip(uint32_t animationID, uint32_t* outSize, void* userData)
{
    auto* host = static_cast<ClipHost*>(userData);
    cliptest::Block* clip = animationID == kClipP ? host->p : animationID == kClipQ ? host->q : nullptr;
    if (!clip)
        return nullptr;
    *outSize = clip->size;
    return reinterpret_cast<KR::AnimSourceBase*>(clip->data);
}

// Nothing to free: the blocks belong to the fixture's unique pointers.
void releaseClip(uint32_t, KR::AnimSourceBase*, void*) {}

// Finds a registered function's id by its name, so the network description does not depend on
// registration order. Ids from 0 through count inclusive are tried and null names are skipped. A
// miss records a test failure and returns 0, which lets the caller run on instead of aborting.
template <typename NameFn>
uint32_t idOf(const char* name, uint32_t count, NameFn nameOf)
{
    for (uint32_t id = 0; id <= count; ++id)
        if (const char* n = nameOf(id); n && std::strcmp(n, name) == 0)
            return id;
    ADD_FAILURE() << name;
    return 0;
}

// One parameter set for the node tests. The instantiations fill it by position, so a new field
// belongs at the end with a default value.
struct Case
{
    const char* name;
    // The definition carries each candidate's start pose in a table, filled in by closestDef;
    // otherwise its candidate list stays empty.
    bool precomputed;
    bool tie; // node 5 plays Q too: both candidates score the same
    bool align = false; // Q is P turned about y; the node fits and eases out the heading
    bool velocity = false; // compare the last two frames with each candidate's first two
};

// Names the case in test listings (instead of its bytes, which hold a pointer).
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Sets up the library, the two clips and a six-node network definition for one Case. Each test
// creates the network instance itself, picks the playing child with playOnly and steps it with
// runFrame.
class ClosestAnimNodeTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // Has to come before makeStillClip and makeDesc, which both read the poses through this
        // global. Every case sets it again, so no value leaks from one test into the next.
        g_turnedQ = GetParam().align;
        KR::Manager::initLibrary();
        // The returned id goes through makeDesc into the output node's queuing table, so the
        // function must be registered before the description is written.
        const uint32_t hostQueue =
            KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // Stores the address of the host member, whose block pointers are filled in below, before
        // any animation is loaded.
        KR::Manager::setAnimFileHandlingFunctions(requestClip, releaseClip, &host);

        clipP = std::make_unique<cliptest::Block>(cliptest::writeClip(KR::ANIM_FORMAT_ASA, makeStillClip(false)));
        clipQ = std::make_unique<cliptest::Block>(cliptest::writeClip(KR::ANIM_FORMAT_ASA, makeStillClip(true)));
        host.p = clipP.get();
        host.q = clipQ.get();
        KinetraTools::RigDesc rig = makeRig(cliptest::kRigChannels);
        rig.rootBoneIndex = 1;
        // The rig and the rig-to-animation map come ahead of the network definition, which refers
        // to both by asset ID.
        const auto bundleBytes = KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(rig)},
             {2, kMapAssetID, {}, 16, cliptest::writeMap(KR::ANIM_FORMAT_ASA)},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeDesc(hostQueue))}});
        bundle = std::make_unique<AlignedBlock>(bundleBytes);
        // One count for each of the three assets above: rig, map and network.
        ASSERT_EQ(loadBundle(*bundle), 3u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        ASSERT_NE(def, nullptr);
        // Loading the animation set asks for the clips, so the request function and both clip
        // blocks must be in place by now.
        ASSERT_TRUE(def->loadAnimationsForAnimSet(0));
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
    }
    // Undoes SetUp from the users down to what they use: the network was created with the
    // dispatcher and both allocators, so it goes first, and the library is shut down last. net is
    // still null when setup failed or a test stopped before creating it.
    void TearDown() override
    {
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    // Describes a looping clip node with a single animation set. The table argument is an index
    // into desc.queuingTables, so the caller must place the queuing table returned in these parts
    // at that index.
    KinetraTools::AnimSourceNodeParts clipNode(uint16_t parent, uint32_t animationID, uint32_t entries,
                                               uint16_t table)
    {
        KinetraTools::AnimSourceNodeDesc clip;
        clip.parent = parent;
        clip.loop = true;
        KinetraTools::SourceAnimDesc source;
        source.animationID = animationID;
        source.rigToAnimMapID = kMapAssetID;
        source.formatID = KR::ANIM_FORMAT_ASA;
        // The align test counts on this length: an offset fraction of 0.25 then means a span of
        // 0.25 s.
        source.sourceDuration = 1.0f;
        // Taken from the same function that fills the trajectory in makeStillClip, so the stated
        // end agrees with the clip's last frame.
        source.clipEndPosition = cliptest::trajectoryPosition(float(cliptest::kFrames - 1));
        clip.sets = {source};
        return KinetraTools::makeAnimSourceNode(clip, entries, table, kAnimNodeType);
    }

    // Joint 1 (animation channel 0) is the one matched joint, in slot 0; its
    // character-space transform at a candidate's start is the clip's own.
    KinetraTools::Bytes closestDef() const
    {
        KinetraTools::ClosestAnimDefDesc d;
        // Must equal the number of joints listed in the joints attribute that makeDesc writes,
        // which also switches between one and two joints on the align flag.
        d.matchedJointCount = GetParam().align ? 2 : 1;
        d.alignHeading = GetParam().align;
        d.matchVelocity = GetParam().velocity;
        // A 40 degree turn has a half-angle cosine of 0.94, well above this limit, so the align
        // case keeps its fitted heading.
        d.headingThreshold = 0.5f;
        d.candidateCount = 2;
        d.offsetBlendFraction = 0.25f;
        d.attitudeShare = 0.5f;
        d.precomputed = GetParam().precomputed;
        if (d.precomputed)
        {
            // Tables follow the child order: node 4 always has Q, and node 5 has Q only in a tie.
            // They hold one joint each, which suits the precomputed cases because none of them
            // aligns the heading.
            const bool second = GetParam().tie;
            d.candidates = {{{posePosition(true)}, {poseAttitude(true)}, {}, {}},
                            {{posePosition(second)}, {poseAttitude(second)}, {}, {}}};
        }
        return KinetraTools::writeClosestAnimDefAttrib(d);
    }

    // Builds the network from the layout at the top. Nodes refer to each other, to queuing tables
    // and to attributes by plain index, so the order of each list below is part of the wiring.
    KinetraTools::NetworkDefDesc makeDesc(uint32_t hostQueue)
    {
        using namespace KinetraTools;
        NetworkDefDesc desc;
        desc.entriesPerTable = KR::Manager::getNumSemantics();
        const uint32_t entries = desc.entriesPerTable;
        std::vector<uint32_t> networkTable(entries, 0);
        // Maps four consecutive semantics onto four consecutive queuing ids: 47 gets the first
        // character controller id and 50 gets that id plus 3.
        for (uint32_t s = 47; s <= 50; ++s)
            networkTable[s] = kQueueUpdateCharacterController + (s - 47);
        std::vector<uint32_t> outputTable(entries, 0);
        outputTable[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = kQueuePassThroughChild0;
        outputTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = hostQueue;
        outputTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = kQueuePassThroughChild0;
        auto queuing = [](const char* name) {
            return idOf(name, KR::Manager::getNumQueuingFns(), KR::Manager::getQueuingFnName);
        };
        // Time updates are simply forwarded to child 0, while transforms and trajectory deltas go
        // through the node's own queuing functions, the two places where the heading offset can be
        // applied.
        std::vector<uint32_t> closestTable(entries, 0);
        closestTable[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = kQueuePassThroughChild0;
        closestTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = queuing("nodeClosestAnimQueueTransforms");
        closestTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] =
            queuing("nodeClosestAnimQueueTrajectoryDeltaTransform");

        SemanticLookupDesc networkLookup;
        networkLookup.nodeType = 9;
        // 0xFF marks a semantic without an attribute; other values index the node's attribs list.
        // The network's rig reference is its only attribute, hence 0.
        networkLookup.entries.assign(entries, 0xFF);
        networkLookup.entries[KR::ATTRIB_SEMANTIC_RIG] = 0;
        networkLookup.animSetStride = 1;
        SemanticLookupDesc emptyLookup;
        emptyLookup.nodeType = 1;
        emptyLookup.entries.assign(entries, 0xFF);
        SemanticLookupDesc closestLookup;
        closestLookup.nodeType = kClosestNodeType;
        closestLookup.entries.assign(entries, 0xFF);
        // Index 0 is the node definition and index 1 the matched joints, in the order in which
        // closest.attribs lists them.
        closestLookup.entries[KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF] = 0;
        closestLookup.entries[KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET] = 1;
        closestLookup.animSetStride = 1;

        const AnimSourceNodeParts before = clipNode(1, kClipP, entries, 3);
        const AnimSourceNodeParts first = clipNode(kClosest, kClipQ, entries, 3);
        // In a tie both candidates play Q, so their scores are equal and only the child order can
        // decide.
        const AnimSourceNodeParts second = clipNode(kClosest, GetParam().tie ? kClipQ : kClipP, entries, 3);
        // The index in this list is what queuingTableIndex and the table argument of clipNode
        // refer to. All three clip nodes share entry 3, taken from the parts of the first clip.
        desc.queuingTables = {networkTable, outputTable, closestTable, before.queuingTable};
        desc.outputCPTables = {std::vector<uint32_t>(entries, 0)};
        desc.semanticLookupTables = {networkLookup, emptyLookup, closestLookup, before.lookup};

        NodeDesc network;
        network.nodeType = 9;
        network.children = {1};
        network.deleteInstanceFnID = kDeleteNetwork;
        network.updateConnectionsFnID = kUpdateConnectionsChildren;
        network.findGeneratingNodeFnID = kFindNetwork;
        network.queuingTableIndex = 0;
        network.attribs = {writeObjectRefAttrib(21, kRigAssetID)};
        NodeDesc output;
        output.nodeType = 1;
        output.parent = 0;
        output.flags = 0x0100;
        // Both children are wired up here; playOnly later narrows the active ones to a single
        // child.
        output.children = {2, kClosest};
        output.queuingTableIndex = 1;
        output.deleteInstanceFnID = kDeleteWithChildren;
        output.updateConnectionsFnID = kUpdateConnectionsChildren;
        output.findGeneratingNodeFnID = kFindFilter;

        NodeDesc closest;
        closest.nodeType = kClosestNodeType;
        closest.parent = 1;
        closest.children = {4, 5};
        closest.queuingTableIndex = 2;
        // The node's own functions are looked up by name, since their ids are given out at
        // registration.
        closest.deleteInstanceFnID = idOf("nodeClosestAnimDeleteInstance", KR::Manager::getNumDeleteNodeInstanceFns(),
                                          KR::Manager::getDeleteNodeInstanceFnName);
        closest.updateConnectionsFnID =
            idOf("nodeClosestAnimUpdateConnections", KR::Manager::getNumUpdateNodeConnectionsFns(),
                 KR::Manager::getUpdateNodeConnectionsFnName);
        closest.findGeneratingNodeFnID =
            idOf("nodeClosestAnimFindGeneratingNodeForSemantic", KR::Manager::getNumFindGeneratingNodeForSemanticFns(),
                 KR::Manager::getFindGeneratingNodeForSemanticFnName);
        closest.initInstanceFnID =
            idOf("nodeShareInitInstanceInvalidateAllChildren", KR::Manager::getNumInitNodeInstanceFns(),
                 KR::Manager::getInitNodeInstanceFnName);
        // Aligning needs a joint away from the up axis: joint 4 (animation
        // channel 2, at (1, 2, 3) under its parents).
        closest.attribs = {closestDef(), GetParam().align
                                             ? writeClosestAnimJointsAttrib({{1.0f, 1.0f}, {1, 4}, {0, 1}})
                                             : writeClosestAnimJointsAttrib({{1.0f}, {1}, {0}})};

        // The position in this list is the node ID, so the order must agree with the parent and
        // child numbers used above and with the names below.
        desc.nodes = {network, output, before.node, closest, first.node, second.node};
        desc.nodeNames = std::vector<StringEntry>{{0, "Network"}, {1, "Output"},  {2, "Before"},
                                                  {3, "Closest"}, {4, "First"}, {5, "Second"}};
        return desc;
    }

    // Runs one network frame and returns every state that update reported. A state of 0 means the
    // frame is finished; other values ask for another call. The limit of 8 calls keeps a stuck
    // frame from hanging the test, and callers notice it because the last state is then not 0.
    std::vector<int> runFrame(float step)
    {
        std::vector<int> states;
        net->startUpdate(step, false, true, true, false);
        for (int i = 0; i < 8; ++i)
        {
            const int state = net->update(nullptr);
            states.push_back(state);
            if (state == 0)
                break;
        }
        // Whatever the frame placed in temporary memory is gone from here on, so callers must not
        // keep pointers into it.
        temp->reset();
        return states;
    }

    // The output plays one of its children only.
    void playOnly(uint16_t child)
    {
        // Edits the connections directly, in place of a state machine. The child's parent link is
        // set as well, so that both directions agree. Call it between frames, never while runFrame
        // is stepping the network.
        KR::NodeConnections* connections = net->getActiveNodesConnections(1);
        connections->m_activeChildNodeIDs[0] = child;
        connections->m_numActiveChildNodes = 1;
        net->getActiveNodesConnections(child)->m_activeParentNodeID = 1;
    }

    // Registered with the library by address, so it has to stay where it is until the library is
    // shut down.
    ClipHost host;
    // The library receives raw pointers into these blocks, so both must outlive the network and
    // the loaded definition.
    std::unique_ptr<cliptest::Block> clipP;
    std::unique_ptr<cliptest::Block> clipQ;
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    // Stays null until a test creates the instance; TearDown destroys it.
    KR::Network* net = nullptr;
};

TEST_P(ClosestAnimNodeTest, StartsTheChildWhoseFirstFrameMatchesTheLastPose)
{
    net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    // Asks for the output node's transforms to be available after the update, because the test
    // reads the root pose once the frame is over.
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    playOnly(2);
    // Gives the network a last shown pose, P, for the candidates to be compared with.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(runFrame(0.1f).back(), 0);
    const QMP::DataBuffer* before = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(before, nullptr);
    // P leaves joint 1 at height 0 while Q raises it to 1, so y alone tells which pose is showing.
    EXPECT_NEAR(before->getPosQuatChannelPos(1)->y, 0.0f, 1e-5f);

    playOnly(kClosest);
    ASSERT_EQ(runFrame(0.1f).back(), 0);
    ASSERT_EQ(net->getNumActiveChildren(kClosest), 1);
    // Node 5 plays P and wins on its score. In a tie both candidates play Q and the earlier child,
    // node 4, is taken.
    const uint16_t expected = GetParam().tie ? 4 : 5;
    EXPECT_EQ(net->getActiveChildNodeID(kClosest, 0), expected);
    const QMP::DataBuffer* after = net->getRootTransformsWithBindPoseFill();
    ASSERT_NE(after, nullptr);
    // Index 1 is y: 1.0 in a tie, where Q is playing, and 0 otherwise.
    EXPECT_NEAR(after->getPosQuatChannelPos(1)->y, posePosition(GetParam().tie)[1], 1e-4f);

    // The choice holds, the private evaluation left the network's frame and
    // memory as they were, and the next frames run on.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(runFrame(0.1f).back(), 0);
    EXPECT_EQ(net->getActiveChildNodeID(kClosest, 0), expected);
    // 3 frames of the first clip, 1 for the switch and 3 more make 7. Evaluating the candidates on
    // the side must not advance this counter.
    EXPECT_EQ(net->getCurrentFrameNo(), 7u);
    const KR::AttribDataClosestAnimState* state = KR::getClosestAnimState(net, kClosest);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_flags[0] & 1, 1) << "without align heading the node passes through";
    EXPECT_EQ(state->m_flags[1] & 1, 0);
}

// Without an earlier frame there is no pose to compare with, so the first child starts in every
// case, even where the test above ends up on node 5.
TEST_P(ClosestAnimNodeTest, FirstActivationWithoutAPoseStartsTheFirstChild)
{
    net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    playOnly(kClosest);
    ASSERT_EQ(runFrame(0.1f).back(), 0);
    EXPECT_EQ(net->getActiveChildNodeID(kClosest, 0), 4);
}

// Both children play P turned 40 degrees about y: the fit turns them back
// onto the last pose, so they tie and the first starts, with the heading as
// the offset still to ease out; once the child has played a quarter of its
// track the node is done and passes the child through.
// The candidates with a turned pose, on their own instantiation.
class ClosestAnimAlignTest : public ClosestAnimNodeTest
{
};

TEST_P(ClosestAnimAlignTest, AlignHeadingFitsTheTurnAndEasesItOut)
{
    net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    playOnly(2);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(runFrame(0.1f).back(), 0);
    playOnly(kClosest);
    ASSERT_EQ(runFrame(0.1f).back(), 0);
    EXPECT_EQ(net->getActiveChildNodeID(kClosest, 0), 4);
    const KR::AttribDataClosestAnimState* state = KR::getClosestAnimState(net, kClosest);
    ASSERT_NE(state, nullptr);
    const KR::ClosestAnimOffsetState offset = KR::readClosestAnimState(*state);
    // After one frame of 0.1 s the child is still inside the 0.25 s span.
    EXPECT_FALSE(offset.done);
    // The heading stores a half angle: 0.3490658 is 20 degrees, so y is 0.342 in size. The
    // absolute value accepts either sign of the quaternion.
    EXPECT_NEAR(std::fabs(offset.heading.y), std::sin(0.3490658f), 2e-3f) << "half of 40 degrees about y";
    EXPECT_NEAR(offset.offsetFraction, 0.25f, 1e-6f);
    bool done = false;
    // Steps of 0.1 s pass the 0.25 s span in about three frames; six leave some room, and the loop
    // ends as soon as the flag appears.
    for (int frame = 0; frame < 6 && !done; ++frame)
    {
        ASSERT_EQ(runFrame(0.1f).back(), 0);
        const QMP::DataBuffer* pose = net->getRootTransformsWithBindPoseFill();
        ASSERT_NE(pose, nullptr);
        // A non-finite value from blending or normalising would slip past a tolerance check on
        // another channel, so every channel is looked at while the offset eases out.
        for (uint32_t c = 0; c < pose->getLength(); ++c)
            ASSERT_TRUE(std::isfinite(pose->getPosQuatChannelQuat(c)->w) && std::isfinite(pose->getPosQuatChannelPos(c)->x));
        done = (KR::getClosestAnimState(net, kClosest)->m_flags[0] & 1) != 0;
    }
    EXPECT_TRUE(done) << "a quarter of a 1 s track is eased out within 6 frames of 0.1 s";
}

// Crosses evaluated and tabled candidates with and without a tie, then adds the comparison over
// two frames.
INSTANTIATE_TEST_SUITE_P(Candidates, ClosestAnimNodeTest,
                         testing::Values(Case{"evaluated", false, false}, Case{"tables", true, false},
                                         Case{"evaluatedTie", false, true}, Case{"tablesTie", true, true},
                                         Case{"evaluatedTwoFrames", false, false, false, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// Align is combined with tie so that both children play the turned pose, which is what makes node
// 4 the expected winner.
INSTANTIATE_TEST_SUITE_P(Candidates, ClosestAnimAlignTest, testing::Values(Case{"evaluatedAlign", false, true, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The transform stage on its own: a two-bone rig whose root (bone 1) hangs
// under bone 0.
struct Buffers
{
    // Every buffer gets the same channel count, since the stage works on them channel by channel.
    explicit Buffers(uint32_t n) : input(n), output(n), cached(n), rates(n) {}
    cliptest::Pose input, output, cached, rates;
};

// Each row reaches the pass-through by a different route, and the output must then equal the
// child's pose.
TEST(ClosestAnimTransforms, DoneOrOutOfSpanPassesTheChildThrough)
{
    struct Row
    {
        const char* name;
        bool done;
        float fraction;
        float current;
        float previous;
        bool doneAfter;
    };
    // The track lasts 1 s, so a fraction is also the span in seconds. The first row is inside its
    // 0.5 s span and passes only because of the flag. The third has moved back from 0.9 to 0.05,
    // and the last is at 0.3 with a span of 0.1.
    const Row rows[] = {
        {"already done", true, 0.5f, 0.2f, 0.1f, true},
        {"fraction 0 is done at once", false, 0.0f, 0.1f, 0.0f, true},
        {"the child wrapped", false, 0.5f, 0.05f, 0.9f, true},
        {"past the span", false, 0.1f, 0.3f, 0.2f, true},
    };
    for (const Row& row : rows)
    {
        Buffers b(2);
        for (uint32_t c = 0; c < 2; ++c)
        {
            b.input.pos(c) = {float(c), 2.0f, 3.0f, 0.0f};
            b.input.att(c) = QMP::Quat::identity();
            b.input.buffer->setChannelUsed(c);
            // Far away from the input on purpose: if the cached pose were blended in, x would
            // leave the expected 0 and 1.
            b.cached.pos(c) = {9.0f, 9.0f, 9.0f, 0.0f};
            b.cached.att(c) = QMP::Quat::identity();
            b.cached.buffer->setChannelUsed(c);
        }
        // Built on the stack instead of through the attribute's create function, so the type ID
        // has to be filled in by hand.
        KR::AttribDataClosestAnimState state{};
        state.m_typeID = KR::ATTRIB_TYPE_CLOSEST_ANIM_STATE;
        // A heading of 45 degrees about y (sin 22.5 = 0.3827), so an offset applied by mistake
        // would not be hidden by an identity.
        const float values[5] = {0.0f, 0.3826834f, 0.0f, 0.9238795f, row.fraction};
        std::memcpy(state.m_values, values, sizeof(values));
        state.m_flags[0] = row.done ? 1 : 0;
        // No rig is needed once the stage passes through.
        KR::subTaskClosestAnimTransforms(b.input.buffer, b.output.buffer, nullptr, 1.0f, row.current, row.previous,
                                         nullptr, {0.0f, 0.0f, 0.0f, 0.0f}, QMP::Quat::identity(), &state, &state,
                                         0.0f, b.rates.buffer, b.cached.buffer);
        // The same state object was passed for both state arguments, so the flag read here is the
        // one that the stage left behind.
        EXPECT_EQ(state.m_flags[0] & 1, row.doneAfter ? 1 : 0) << row.name;
        for (uint32_t c = 0; c < 2; ++c)
            EXPECT_FLOAT_EQ(b.output.pos(c).x, float(c)) << row.name;
    }
}

} // namespace

namespace {

// Task 146: the transform stage on the whole buffer, then channel 0 as the
// trajectory delta with this frame's share of the heading; an offset
// fraction of 0 applies all of it at once and marks the node done. A child
// whose channel 0 is unused (filtered out) gives an unused channel 0.
TEST(ClosestAnimTrajectoryAndTransforms, FractionZeroAppliesTheWholeHeadingToChannelZero)
{
    // Holds the attributes of one pass at a time and also serves the dispatcher as both its
    // temporary and its persistent allocator.
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(256 * 1024);
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    dispatcher->setTempMemoryAllocator(heap);
    dispatcher->setPersistentMemoryAllocator(heap);
    const QMP::Quat heading{0.0f, 0.3420201f, 0.0f, 0.9396926f}; // 40 degrees about y
    // The second pass marks the child's channel 0 unused, although its values are still filled in,
    // so only the used flag separates the two runs.
    for (const bool childTrajectory : {true, false})
    {
        KR::AttribDataHandle child, track, time, state;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(2, bufferReqs);
        KR::AttribDataTransformBuffer::create(child, *heap, bufferReqs, 2);
        QMP::DataBuffer* in = KR::transformBufferOf(child.m_attribData);
        *in->getPosQuatChannelPos(0) = {1.0f, 0.0f, 0.0f, 0.0f};
        *in->getPosQuatChannelQuat(0) = QMP::Quat::identity();
        *in->getPosQuatChannelPos(1) = {0.0f, 2.0f, 0.0f, 0.0f};
        *in->getPosQuatChannelQuat(1) = QMP::Quat::identity();
        in->setChannelUsed(1);
        if (childTrajectory)
            in->setChannelUsed(0);
        else
            in->setChannelUnused(0);
        static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(track, *heap))
            ->m_syncEventTrack.m_duration = 1.0f;
        static_cast<KR::AttribDataPlaybackPos*>(KR::AttribDataPlaybackPos::create(time, *heap))->m_currentPosReal =
            0.1f;
        auto* s = static_cast<KR::AttribDataClosestAnimState*>(KR::AttribDataClosestAnimState::create(state, *heap));
        // The fifth value is the offset fraction; 0 makes the span empty, so a single call applies
        // the whole heading.
        const float values[5] = {heading.x, heading.y, heading.z, heading.w, 0.0f};
        std::memcpy(s->m_values, values, sizeof(values));

        std::vector<KR::TaskParameter> params(10);
        // The child's buffer is in slot 0, the output in 1, the event track in 3, the playback
        // position in 4 and the state in 6. The remaining slots keep empty handles, and the task
        // has to run without them.
        const KR::AttribDataHandle handles[10] = {child, {}, {}, track, time, {}, state, {}, {}, {}};
        for (uint32_t i = 0; i < 10; ++i)
            params[i].m_attribDataHandle = handles[i];
        params[1].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), 10, dispatcher};
        KR::TaskClosestAnimTrajectoryDeltaAndTransforms(&p);
        const QMP::DataBuffer* out = KR::transformBufferOf(params[1].m_attribDataHandle.m_attribData);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(s->m_flags[0] & 1, 1);
        // Joint 1 keeps the child's height, because the heading offset is carried by channel 0
        // alone.
        EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 2.0f);
        // The trajectory channel's used flag must follow the child's in both directions.
        EXPECT_EQ(out->isChannelUsed(0), childTrajectory);
        // An unused channel has no values worth checking, so the heading is compared only when the
        // child supplied a trajectory.
        if (childTrajectory)
        {
            EXPECT_NEAR(out->getPosQuatChannelQuat(0)->y, heading.y, 1e-4f);
            EXPECT_NEAR(out->getPosQuatChannelQuat(0)->w, heading.w, 1e-4f);
            EXPECT_NEAR(out->getPosQuatChannelPos(0)->x, 1.0f, 1e-5f);
        }
        // Releases everything made in this pass, including the state and output read above, so it
        // must stay after the last check.
        heap->reset();
    }
    // Destroyed ahead of the heap that it was given as an allocator.
    dispatcher->destroy();
    QMP::FastHeapAllocator::destroy(heap);
}

} // namespace
