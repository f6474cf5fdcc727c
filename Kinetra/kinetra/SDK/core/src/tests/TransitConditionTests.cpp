/*
 * Tests the conditions that let a state machine leave a state, run against a small network loaded
 * from a bundle built in memory. Each test writes a condition definition as raw bytes, puts the
 * attributes it reads into the network, and calls run, which creates the condition on first use
 * and then evaluates it. Several conditions compare with what they saw the time before, so the
 * number and order of run calls is part of what is tested. Derived fixtures change the network
 * description before it is written, to cover sources that play their clips through children.
 */
#include "NetworkFixture.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/SyncEventTrack.h"
#include "KR/TransitCondition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace nettest;
using KR::TransitCondition;
using KR::TransitConditionDef;

constexpr uint16_t kSource = 2; // the leaf node

// A condition definition built as an asset stores it.
struct Def
{
    // The remaining words start at zero, so a parameter a test does not set reads as 0, which for
    // the flags means not inverted and not or-equal.
    explicit Def(uint32_t type) { words[0] = type; }
    template <typename T>
    Def& set(uint32_t offset, T value)
    {
        // Offsets are in bytes from the start of the definition, and offset plus size has to stay
        // within the 80 bytes of words. Copying the bytes avoids writing through a pointer of
        // another type.
        std::memcpy(reinterpret_cast<uint8_t*>(words) + offset, &value, sizeof(T));
        return *this;
    }
    Def& address(uint32_t offset, uint16_t semantic)
    {
        // An address takes 12 bytes: four 16-bit fields, then a 32-bit frame validity. One placed
        // at 36 therefore ends at 48, where the condition's own parameters begin. It names kSource
        // as its node; a test that wants the source passed to run instead overwrites the first
        // field afterwards.
        const uint16_t a[4] = {kSource, KR::kAnyTarget, semantic, KR::kAnySet};
        std::memcpy(reinterpret_cast<uint8_t*>(words) + offset, a, 8);
        return set<uint32_t>(offset + 8, KR::kValidAllFrames);
    }
    // Points into this object, so the Def has to live as long as its condition is being updated.
    TransitConditionDef* get() { return reinterpret_cast<TransitConditionDef*>(words); }
    uint32_t words[20] = {};
};

// Brings up the runtime, a two-object bundle and one network for each test, and offers helpers
// that place attributes on the leaf node. The helpers hand back raw attribute pointers, so a test
// can change a value in place between two evaluations.
class TransitConditionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ids = startRuntime(dispatcher);
        KinetraTools::NetworkDefDesc desc = makeNetworkDesc(ids);
        // The leaf needs an output pin, as the control parameter helpers below attach their
        // attribute to pin 0 of that node.
        desc.nodes[2].numOutputCPPins = 1;
        // Called before the description is written to bytes, since changes made afterwards would
        // not reach the loaded network.
        shape(desc);
        bytes = KinetraTools::writeBundle(
            {{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(2))},
             {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(desc)}});
        bundle = std::make_unique<AlignedBlock>(bytes);
        // Two objects are expected, the rig and the network. An assert stops here, because the
        // lookup that follows relies on both.
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override
    {
        // The network may be null if SetUp stopped early. It goes before its allocators and
        // dispatcher, which it was created with, and the library is closed last.
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    virtual void shape(KinetraTools::NetworkDefDesc&) {}

    // Points the leaf's output pin at a value attribute (32-bit payload).
    void setControlParam(uint32_t bits)
    {
        KR::AttribDataHandle handle;
        // The payload is stored as an unsigned integer whatever the test means by it. Float and
        // signed values arrive as their bit patterns, and each condition type reads the 32 bits in
        // its own way.
        KR::AttribData* attrib = KR::AttribDataUInt::create(handle, *persistent, bits, 1);
        KR::OutputCPPin* pin = net->getOutputCPPin(kSource, 0);
        // Releases the attribute of the call before, so repeated calls do not pile up memory.
        if (pin->m_attribDataHandle.m_attribData)
            persistent->free(pin->m_attribDataHandle.m_attribData);
        pin->m_lastUpdateFrame = KR::kFrameNever;
        pin->m_attribDataHandle = handle;
        (void)attrib;
    }
    void setFloatParam(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        setControlParam(bits);
    }
    // Leaves the pin with an empty handle, the case of a parameter that has no value at all.
    void clearControlParam()
    {
        KR::OutputCPPin* pin = net->getOutputCPPin(kSource, 0);
        if (pin->m_attribDataHandle.m_attribData)
            persistent->free(pin->m_attribDataHandle.m_attribData);
        pin->m_attribDataHandle = {};
        pin->m_lastUpdateFrame = KR::kFrameNever;
    }
    // Puts an attribute in the leaf's bin for every frame.
    void addToBin(uint16_t semantic, const KR::AttribDataHandle& handle, uint16_t node = kSource)
    {
        KR::AttribAddress address;
        address.m_owningNodeID = node;
        address.m_semantic = semantic;
        net->addAttribData(address, handle, 0xFFFF);
    }
    KR::AttribData* addPlaybackPos(float current, float previous, float delta, uint16_t node = kSource)
    {
        KR::AttribDataHandle handle;
        KR::AttribData* attrib = KR::createFixedAttrib(handle, *persistent, KR::ATTRIB_TYPE_PLAYBACK_POS);
        // Current position, previous position and step are written at their byte offsets in the
        // attribute. Tests later rewrite byte 16 through the returned pointer to move the clip.
        std::memcpy(attrib->bytes() + 16, &current, 4);
        std::memcpy(attrib->bytes() + 20, &previous, 4);
        std::memcpy(attrib->bytes() + 32, &delta, 4);
        addToBin(KR::ATTRIB_SEMANTIC_TIME_POS, handle, node);
        return attrib;
    }
    KR::AttribDataSampledEvents* addSampledEvents()
    {
        KR::AttribDataHandle handle;
        auto* attrib = static_cast<KR::AttribDataSampledEvents*>(
            KR::AttribDataSampledEvents::create(handle, *persistent, 1, 1));
        addToBin(KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, handle);
        return attrib;
    }
    // A null cond asks for a new condition, and the same pointer passed again keeps its memory of
    // earlier evaluations. Every call updates once, so calling twice with nothing changed can give
    // two different answers for conditions that look for a change.
    bool run(TransitConditionDef* d, TransitCondition*& cond, uint16_t source = kSource)
    {
        if (!cond)
        {
            // Locating fills in the definition's function slots, which the calls below depend on.
            // It may run again for a definition that is already located, when a test makes a
            // second condition from it.
            EXPECT_TRUE(TransitConditionDef::locate(d));
            const QMP::Memory::Requirements reqs = KR::transitConditionMemoryRequirements(d);
            // Dividing by 4 rounds down, and the two extra words more than make up for it: 13
            // bytes give 3 + 2 = 5 words, or 20 bytes. When the outer vector grows, the inner
            // buffers are moved and not copied, so earlier conditions stay where they are.
            storage.emplace_back(reqs.size / 4 + 2);
            QMP::Memory::Resource resource{reinterpret_cast<uint8_t*>(storage.back().data()),
                                           storage.back().size() * 4};
            cond = KR::transitConditionInit(d, resource, net);
        }
        KR::transitConditionUpdate(cond, d, net, source);
        return cond->isSatisfied();
    }

    HostIDs ids;
    KR::Dispatcher* dispatcher = nullptr;
    std::vector<uint8_t> bytes;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    std::vector<std::vector<uint32_t>> storage;
};

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
// Converts modulo 2^32, so -1 becomes 0xFFFFFFFF. The overload lets the table hold signed and
// float values in the same columns.
uint32_t bitsOf(int32_t i)
{
    return static_cast<uint32_t>(i);
}

TEST_F(TransitConditionTest, ControlParameterTable)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        uint32_t type;
        uint32_t x, y; // parameters at 40 and 44
        uint8_t flag;  // byte at 44 (or-equal) or 48 (invert)
        uint32_t value;
        bool expected;
    };
    // NaN fails every comparison, so it is neither above, below nor in range, even with or-equal
    // set; inverting the range turns that into true. The value 0xFFFFFFFF is above 5 when unsigned
    // but is -1 when signed. The range up to 3 includes 3 itself.
    const Case cases[] = {
        {"float above", 606, bitsOf(1.0f), 0, 0, bitsOf(1.5f), true},
        {"float above, equal", 606, bitsOf(1.0f), 0, 0, bitsOf(1.0f), false},
        {"float above or equal, equal", 606, bitsOf(1.0f), 0, 1, bitsOf(1.0f), true},
        {"float above, NaN", 606, bitsOf(1.0f), 0, 1, bitsOf(nan), false},
        {"float below", 608, bitsOf(1.0f), 0, 0, bitsOf(0.5f), true},
        {"float below, NaN", 608, bitsOf(1.0f), 0, 1, bitsOf(nan), false},
        {"float in range", 627, bitsOf(0.0f), bitsOf(1.0f), 0, bitsOf(0.5f), true},
        {"float in range, NaN", 627, bitsOf(0.0f), bitsOf(1.0f), 0, bitsOf(nan), false},
        {"float in range inverted, NaN", 627, bitsOf(0.0f), bitsOf(1.0f), 1, bitsOf(nan), true},
        {"unsigned above", 621, 5, 0, 0, 0xFFFFFFFFu, true},
        {"unsigned below", 622, 5, 0, 0, 4, true},
        {"unsigned below or equal", 622, 5, 0, 1, 5, true},
        {"integer above, negative", 623, bitsOf(-2), 0, 0, bitsOf(-1), true},
        {"integer above unsigned-looking", 623, 5, 0, 0, 0xFFFFFFFFu, false},
        {"integer below", 624, 0, 0, 0, bitsOf(-1), true},
        {"integer in range", 625, bitsOf(-1), bitsOf(3), 0, bitsOf(3), true},
        {"integer in range inverted, inside", 625, bitsOf(-1), bitsOf(3), 1, bitsOf(0), false},
        {"integer in range inverted, outside", 625, bitsOf(-1), bitsOf(3), 1, bitsOf(4), true},
        {"unsigned in range", 626, 2, 4, 0, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Def d(c.type);
        // Names the same node and pin 0 that setControlParam fills.
        d.set<uint16_t>(36, kSource).set<uint16_t>(38, 0).set<uint32_t>(40, c.x);
        // Range types carry a second bound at 44, which moves their flag to 48; the one-sided
        // types have the flag at 44 already.
        const bool ranged = c.type >= 625;
        if (ranged)
            d.set<uint32_t>(44, c.y).set<uint8_t>(48, c.flag);
        else
            d.set<uint8_t>(44, c.flag);
        setControlParam(c.value);
        TransitCondition* cond = nullptr;
        EXPECT_EQ(run(d.get(), cond), c.expected);
        // Done for the inverted ranges as well: a missing value is not treated as a value outside
        // the range, so it does not satisfy them.
        clearControlParam();
        KR::transitConditionUpdate(cond, d.get(), net, kSource);
        EXPECT_FALSE(cond->isSatisfied()); // no attribute: 0
    }
}

TEST_F(TransitConditionTest, MessageFalseAndNodeActive)
{
    Def message(601);
    // Byte 40 is the invert flag. With it set, the condition holds until the message arrives and
    // again after a reset.
    message.set<uint32_t>(36, 44).set<uint8_t>(40, 1);
    TransitCondition* cond = nullptr;
    EXPECT_TRUE(run(message.get(), cond)); // starts at invert
    KR::transitConditionSetMessageState(cond, message.get(), true);
    EXPECT_FALSE(cond->isSatisfied());
    KR::transitConditionReset(cond, message.get());
    EXPECT_TRUE(cond->isSatisfied());

    // Needs no parameters, as its result does not depend on the network.
    Def never(607);
    TransitCondition* neverCond = nullptr;
    EXPECT_FALSE(run(never.get(), neverCond));

    Def active(617);
    active.set<uint16_t>(36, kSource);
    TransitCondition* activeCond = nullptr;
    // The condition asks whether the node was updated in the frame before the current one. A node
    // updated in the current frame, as set further down, does not count.
    net->getNodeBin(kSource)->m_lastFrameUpdate = net->getCurrentFrameNo() - 1;
    EXPECT_TRUE(run(active.get(), activeCond));
    net->getNodeBin(kSource)->m_lastFrameUpdate = net->getCurrentFrameNo();
    EXPECT_FALSE(run(active.get(), activeCond));

    // Inverted: the node did not play last frame.
    Def idle(617);
    idle.set<uint16_t>(36, kSource).set<uint8_t>(38, 1);
    TransitCondition* idleCond = nullptr;
    // The bin still holds the current frame from the step above, so the node counts as idle and
    // the inverted condition is satisfied.
    EXPECT_TRUE(run(idle.get(), idleCond));
    net->getNodeBin(kSource)->m_lastFrameUpdate = net->getCurrentFrameNo() - 1;
    EXPECT_FALSE(run(idle.get(), idleCond));
}

TEST_F(TransitConditionTest, PositionCrossedWrapsFromNinetyToTen)
{
    Def d(603);
    // The position to cross is the float right after the address.
    d.address(36, KR::ATTRIB_SEMANTIC_TIME_POS).set<float>(48, 0.95f);
    TransitCondition* cond = nullptr;
    EXPECT_FALSE(run(d.get(), cond)); // no attribute yet
    KR::AttribData* pos = addPlaybackPos(0.8f, 0.7f, 0.1f);
    // With no earlier position to compare, a first evaluation can hold only if the clip is already
    // at or past 0.95.
    EXPECT_FALSE(run(d.get(), cond)); // first evaluation, below
    float v = 0.9f;
    std::memcpy(pos->bytes() + 16, &v, 4);
    EXPECT_FALSE(run(d.get(), cond));
    v = 0.1f; // wrapped past 0.95
    std::memcpy(pos->bytes() + 16, &v, 4);
    // The position went from 0.9 back to 0.1 in one step. On the way it passed the end of the
    // clip, and with it 0.95, though neither position is at or above it.
    EXPECT_TRUE(run(d.get(), cond));
    v = 0.2f; // last value 0.1 < x, but no wrap nor reach
    std::memcpy(pos->bytes() + 16, &v, 4);
    EXPECT_FALSE(run(d.get(), cond));

    // A first evaluation exactly at x is satisfied.
    TransitCondition* fresh = nullptr;
    v = 0.95f;
    std::memcpy(pos->bytes() + 16, &v, 4);
    // A new condition made from the same definition has no history, so it does not see the 0.2 the
    // other one recorded.
    EXPECT_TRUE(run(d.get(), fresh));
}

// A source that passes nothing through by its flags (a state that is itself
// a machine, a grouper, a behaviour over an input) still finds the position
// of the clip it plays, below it among its active children.
class TransitConditionBelowTest : public TransitConditionTest
{
protected:
    // Clearing the flags of the middle node makes it a source that does not pass its child's
    // attributes up.
    void shape(KinetraTools::NetworkDefDesc& desc) override { desc.nodes[1].flags = 0; }
};

TEST_F(TransitConditionBelowTest, ACrossedPositionIsFoundBelowASourceThatIsNoPassThrough)
{
    Def d(603);
    // The order matters: address writes the leaf's ID at 36, and the last set replaces just that
    // field. With an invalid ID the search starts from the source given to run.
    d.address(36, KR::ATTRIB_SEMANTIC_TIME_POS).set<float>(48, 0.95f).set<uint16_t>(36, KR::kInvalidNodeID);
    constexpr uint16_t kState = 1;
    TransitCondition* cond = nullptr;
    KR::AttribData* pos = addPlaybackPos(0.9f, 0.8f, 0.1f);
    KR::NodeConnections* connections = net->getActiveNodesConnections(kState);
    // The test writes into the first active child slot itself, so there has to be room for one.
    ASSERT_GE(connections->m_maxNumActiveChildNodes, 1);
    // Nothing plays below the state: nothing is found.
    connections->m_numActiveChildNodes = 0;
    EXPECT_FALSE(run(d.get(), cond, kState));
    connections->m_numActiveChildNodes = 1;
    connections->m_activeChildNodeIDs[0] = kSource;
    // Now the leaf is found at 0.9, still short of 0.95, and that position is recorded for the
    // next call.
    EXPECT_FALSE(run(d.get(), cond, kState));
    const float v = 0.97f; // crossed 0.95
    std::memcpy(pos->bytes() + 16, &v, 4);
    EXPECT_TRUE(run(d.get(), cond, kState));
}

// An address naming its node reads that node, wherever the source is: the
// end of one clip a state plays among others.
TEST_F(TransitConditionBelowTest, AnAddressNamingItsNodeReadsOnlyThatNode)
{
    constexpr uint16_t kState = 1;
    KR::NodeConnections* connections = net->getActiveNodesConnections(kState);
    // Stays 0 for the whole test, so a search through active children would find nothing; the
    // position can only come from the node named in the address.
    connections->m_numActiveChildNodes = 0;
    Def d(603);
    d.address(36, KR::ATTRIB_SEMANTIC_TIME_POS).set<float>(48, 0.95f);
    TransitCondition* cond = nullptr;
    EXPECT_FALSE(run(d.get(), cond, kState)); // the node has played nothing
    KR::AttribData* pos = addPlaybackPos(0.9f, 0.8f, 0.1f);
    EXPECT_FALSE(run(d.get(), cond, kState));
    const float v = 0.97f;
    std::memcpy(pos->bytes() + 16, &v, 4);
    EXPECT_TRUE(run(d.get(), cond, kState)) << "found though nothing plays below the state";
}

// A source state playing one of two clips below it (a state whose own
// machine moves on from one clip to the next).
class TransitConditionTwoClipsTest : public TransitConditionTest
{
protected:
    void shape(KinetraTools::NetworkDefDesc& desc) override
    {
        desc.nodes[1].flags = 0;
        // Copied after SetUp has added the output pin, so both clips have the same shape. The copy
        // has to land at index 3, the ID used in the child list and by kSecond.
        KinetraTools::NodeDesc second = desc.nodes[2];
        desc.nodes.push_back(second);
        desc.nodes[1].children.push_back(3);
    }
};

// The first clip was at 0.5 when the state moved on to the second, freshly
// started: that start below 0.5 is no wrap of the first, and the second
// ends when it comes to its own end. The same clip starting again is one.
TEST_F(TransitConditionTwoClipsTest, AFreshClipsStartIsNoWrapOfTheClipBefore)
{
    constexpr uint16_t kState = 1;
    constexpr uint16_t kFirst = 2;
    constexpr uint16_t kSecond = 3;
    Def d(603);
    d.address(36, KR::ATTRIB_SEMANTIC_TIME_POS).set<float>(48, 0.98f).set<uint16_t>(36, KR::kInvalidNodeID);
    KR::NodeConnections* connections = net->getActiveNodesConnections(kState);
    ASSERT_GE(connections->m_maxNumActiveChildNodes, 1);
    connections->m_numActiveChildNodes = 1;
    // Switches clips by rewriting the single active child slot, while both position attributes
    // stay in their bins throughout.
    const auto plays = [connections](uint16_t node) { connections->m_activeChildNodeIDs[0] = node; };
    const auto set = [](KR::AttribData* pos, float current, float previous) {
        std::memcpy(pos->bytes() + 16, &current, 4);
        std::memcpy(pos->bytes() + 20, &previous, 4);
    };
    KR::AttribData* first = addPlaybackPos(0.4f, 0.38f, 0.02f, kFirst);
    KR::AttribData* second = addPlaybackPos(0.0f, 0.0f, 0.0f, kSecond);
    TransitCondition* cond = nullptr;
    plays(kFirst);
    EXPECT_FALSE(run(d.get(), cond, kState));
    set(first, 0.5f, 0.4f);
    EXPECT_FALSE(run(d.get(), cond, kState));
    plays(kSecond);
    set(second, 0.01f, 0.0f);
    // 0.01 is below the 0.5 seen last, which would look like a wrap past 0.98 if the condition did
    // not keep track of which clip the last position belonged to.
    EXPECT_FALSE(run(d.get(), cond, kState)) << "the fresh clip's start read as the first clip wrapping";
    set(second, 0.02f, 0.01f);
    EXPECT_FALSE(run(d.get(), cond, kState));
    set(second, 0.985f, 0.97f);
    // Reached in the ordinary way: the same clip moved from 0.02 to 0.985, across 0.98.
    EXPECT_TRUE(run(d.get(), cond, kState));
    // The same clip again from its start: a wrap.
    set(second, 0.5f, 0.4f);
    // Going from 0.985 back to 0.5 is no crossing, since the clip was already past 0.98. It sets
    // up the next step, where 0.5 to 0 has to pass 0.98 on the way round.
    EXPECT_FALSE(run(d.get(), cond, kState));
    set(second, 0.0f, 0.0f);
    EXPECT_TRUE(run(d.get(), cond, kState));
}

// Covers an event that is present, a duration event whose value falls below a threshold, and being
// inside a duration event. Each has its own condition, since each remembers its own past.
TEST_F(TransitConditionTest, DiscreteAndDurationEvents)
{
    KR::AttribDataSampledEvents* events = nullptr;
    Def discrete(602);
    discrete.address(36, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER).set<uint32_t>(48, 7);
    Def fell(610);
    // Words 48 and 52 select the event by the 3 and 4 it carries, and 0.5 is the threshold its
    // value has to fall below.
    fell.address(36, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER).set<uint32_t>(48, 3).set<uint32_t>(52, 4).set<float>(56, 0.5f);
    Def inside(618);
    // Selects the same event; byte 56 inverts the result, so it holds while outside.
    inside.address(36, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER).set<uint32_t>(48, 3).set<uint32_t>(52, 4).set<uint8_t>(56, 1);
    TransitCondition *dc = nullptr, *fc = nullptr, *ic = nullptr;

    // Without the attribute: the in-duration-event condition stays 0 on its
    // first evaluation and equals invert afterwards.
    EXPECT_FALSE(run(inside.get(), ic));
    EXPECT_TRUE(run(inside.get(), ic));

    events = addSampledEvents();
    events->m_discreteBuffer->setEvent(0, {1, 2, 7, 1.0f});
    events->m_curveBuffer->addEvent({1, 3, 4, 0.8f, 1.0f});
    EXPECT_TRUE(run(discrete.get(), dc));
    // The value is 0.8 here. The condition reports the drop below 0.5, not the state of being
    // below, so it holds for one evaluation when 0.4 follows.
    EXPECT_FALSE(run(fell.get(), fc)); // first only records
    events->m_curveBuffer->getEvent(0).m_value = 0.4f;
    EXPECT_TRUE(run(fell.get(), fc));
    EXPECT_FALSE(run(fell.get(), fc)); // already below
    EXPECT_FALSE(run(inside.get(), ic)); // inside, inverted
    events->m_curveBuffer->getEvent(0).m_value = 0.0f;
    // A value of 0 counts as outside the event even though the event is still in the buffer.
    EXPECT_TRUE(run(inside.get(), ic));
    events->m_discreteBuffer->setEvent(0, {1, 2, 8, 1.0f});
    // The third field is now 8, so an event is present but not the one asked for.
    EXPECT_FALSE(run(discrete.get(), dc));
}

TEST_F(TransitConditionTest, SyncEventRangeAcrossTheLoop)
{
    KR::AttribDataHandle posHandle;
    KR::AttribData* pos = KR::createFixedAttrib(posHandle, *persistent, KR::ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS);
    addToBin(KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, posHandle);
    KR::AttribDataHandle trackHandle;
    auto* track = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(trackHandle, *persistent));
    // Four events make the loop run from 0 up to 4, where it meets 0 again; ranges and steps can
    // cross that point.
    track->m_syncEventTrack.m_numEvents = 4;
    addToBin(KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK, trackHandle);
    auto setPos = [&](float real) {
        // Splits a position such as 3.7 into event 3 and fraction 0.7, the form the attribute
        // stores. Positions must not be negative.
        const uint32_t index = static_cast<uint32_t>(real);
        const float fraction = real - static_cast<float>(index);
        std::memcpy(pos->bytes() + 28, &index, 4);
        std::memcpy(pos->bytes() + 32, &fraction, 4);
    };
    struct Step
    {
        float position;
        bool expected;
    };
    struct Case
    {
        const char* name;
        float start, end;
        std::vector<Step> steps;
    };
    // Steps of a case build on one another, since a move is judged from the position before. From
    // 0.9 to 1.5 jumps over the range 1 to 1.25 and counts; 3.0 to 0.75 passes 0.25 to 0.5 after
    // the loop point and counts too. A plain range still holds at 2.5 after 1.5, while the
    // wrapping range no longer holds at 1.0 after 0.2.
    const Case cases[] = {
        {"wrapping range", 3.5f, 0.5f, {{3.7f, true}, {0.2f, true}, {1.0f, false}, {3.2f, false}, {0.7f, true}}},
        {"plain range (3.0 to 2.5 went round the loop)", 1.0f, 2.0f, {{0.5f, false}, {1.5f, true}, {2.5f, true}, {3.0f, false}, {2.5f, true}}},
        {"range jumped over", 1.0f, 1.25f, {{0.9f, false}, {1.5f, true}, {1.6f, false}}},
        {"range passed through the loop point", 0.25f, 0.5f, {{3.0f, false}, {0.75f, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Def d(611);
        d.address(36, KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS)
            .address(48, KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK)
            .set<float>(60, c.start)
            .set<float>(64, c.end);
        // A new condition for each case, so the last position of one case is not taken as the
        // start of the next.
        TransitCondition* cond = nullptr;
        for (const Step& s : c.steps)
        {
            setPos(s.position);
            EXPECT_EQ(run(d.get(), cond), s.expected) << s.position;
        }
    }
    // The start offset of the track shifts the position.
    track->m_syncEventTrack.m_startEventOffset = 2;
    // Built after the loop, because the cases above rely on an offset of 0 in the shared track.
    // With offset 2 the position 1.25 is read as 3.25, inside 3.0 to 3.5; unshifted it would be
    // outside.
    Def d(611);
    d.address(36, KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS).address(48, KR::ATTRIB_SEMANTIC_SYNC_EVENT_TRACK)
        .set<float>(60, 3.0f).set<float>(64, 3.5f);
    TransitCondition* cond = nullptr;
    setPos(1.25f);
    EXPECT_TRUE(run(d.get(), cond));
}

// Stands in for a physics world: it records the ray it is asked for and answers with whatever hit
// and velocity the test has set. Distance and velocity are written even when it reports no hit.
class TransitConditionRayController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
    bool castRay(const QMP::Vector3& start, const QMP::Vector3& delta, float& outDistance, QMP::Vector3&,
                 QMP::Vector3&, QMP::Vector3& outVelocity, KR::Network*) override
    {
        lastStart = start;
        lastDelta = delta;
        outDistance = 1.0f;
        outVelocity = velocity;
        return hit;
    }
    bool hit = false;
    QMP::Vector3 velocity;
    QMP::Vector3 lastStart, lastDelta;
};

TEST_F(TransitConditionTest, RayCastModesAndLocateDislocate)
{
    Def d(615);
    // Word 36 is the mode, 44 the x of the ray's start and 60 the y of its direction, which the
    // recorded ray confirms below.
    d.set<uint32_t>(36, 1).set<float>(44, 1.0f).set<float>(60, -2.0f);
    TransitCondition* cond = nullptr;
    EXPECT_FALSE(run(d.get(), cond)); // no controller

    TransitConditionRayController controller;
    net->setCharacterControllerInterface(&controller);
    QMP::Matrix34 root = QMP::Matrix34::identity();
    // Raises the character, so the recorded start shows whether the ray was moved into world
    // space.
    root.translation = QMP::Vector3(0.0f, 5.0f, 0.0f);
    net->setCharacterWorldRootTransform(root, false);
    struct Case
    {
        uint32_t mode;
        bool hit;
        float velocity;
        bool expected;
    };
    // Mode 0 wants no hit and mode 1 wants one. Mode 2 wants a hit on something moving and mode 3
    // a hit on something at rest. A mode outside these, such as 9, is not satisfied even by a hit.
    const Case cases[] = {{0, false, 0, true}, {0, true, 0, false}, {1, true, 0, true}, {2, true, 1, true},
                          {2, true, 0, false}, {3, true, 0, true}, {3, false, 0, false}, {9, true, 0, false}};
    for (const Case& c : cases)
    {
        // The condition was created with mode 1 and is kept; changing the definition is enough
        // because the mode is read from it on each update.
        d.set<uint32_t>(36, c.mode);
        controller.hit = c.hit;
        controller.velocity = QMP::Vector3(c.velocity, 0, 0);
        EXPECT_EQ(run(d.get(), cond), c.expected) << c.mode;
    }
    EXPECT_FLOAT_EQ(controller.lastStart.x, 1.0f);
    // The start of (1, 0, 0) is carried along by the root at height 5. The direction is not
    // shifted by it, so its y stays -2.
    EXPECT_FLOAT_EQ(controller.lastStart.y, 5.0f);
    EXPECT_FLOAT_EQ(controller.lastDelta.y, -2.0f);
    // The controller is a local and the network is destroyed later, in TearDown, so it is detached
    // before it goes out of scope.
    net->setCharacterControllerInterface(nullptr);

    ASSERT_TRUE(d.get()->isLocated());
    // The reverse of the locate done inside run: it clears the function slots, after which the
    // definition must be located again before use.
    EXPECT_TRUE(TransitConditionDef::dislocate(d.get()));
    for (uint32_t slot : d.get()->m_fnSlots)
        EXPECT_EQ(slot, 0u);
    // A type with no matching condition makes locate return false instead of leaving the caller
    // with a definition that looks ready.
    Def unknown(999);
    EXPECT_FALSE(TransitConditionDef::locate(unknown.get()));
}

} // namespace
