// JSON descriptions: what they write reads back through the runtime; the
// written bytes sit where the stored layouts say (offsets worked out by hand
// from the layouts, not from the writer); bad descriptions are refused with
// their JSON path and nothing is written.

#include "AssetWriter.h"
#include "BundleDump.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "KR/RigToAnimMap.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime: bytes it has mapped for the heap.
extern "C" size_t __sanitizer_get_heap_size();
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using KinetraTools::Bytes;

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string examplePath(const char* name)
{
    return std::string(KINETRA_EXAMPLES_DIR) + "/" + name;
}

uint32_t u32JsonDescription(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
int32_t i32(const Bytes& b, size_t at)
{
    return static_cast<int32_t>(u32JsonDescription(b, at));
}
float f32JsonDescription(const Bytes& b, size_t at)
{
    float v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t u16(const Bytes& b, size_t at)
{
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The data of the only asset of a one-asset description.
Bytes onlyAsset(const std::string& json)
{
    KinetraTools::BundleDescription d;
    std::string error;
    EXPECT_TRUE(KinetraTools::readBundleDescription(json, d, error)) << error;
    EXPECT_EQ(d.assets.size(), 1u);
    return d.assets.empty() ? Bytes{} : d.assets[0].data;
}

// A 16-aligned copy that the runtime may locate in place.
struct Block
{
    explicit Block(const Bytes& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Block() { std::free(data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint32_t size;
    uint8_t* data;
};

class RuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
    }
    void TearDown() override
    {
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    // Locates and registers every asset; answers how many were taken.
    uint32_t load(Block& bundle)
    {
        KR::SimpleBundleReader reader;
        KR::SimpleBundleReader::init(&reader, bundle.data, bundle.size);
        uint32_t type, id, size, alignment, count = 0;
        uint8_t* guid;
        void* data;
        while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        {
            if (type == 13)
            {
                if (KR::locateStringTableSetAsset(data, size))
                    stringSet = data, ++count;
                continue;
            }
            KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
            if (locate && locate(type, data, size) && KR::Manager::registerObject(data, type, id))
                ++count;
        }
        return count;
    }
    static uint32_t idOf(const char* (*name)(uint32_t), uint32_t count, const char* wanted)
    {
        for (uint32_t id = 1; id <= count; ++id)
            if (name(id) && std::strcmp(name(id), wanted) == 0)
                return id;
        return 0;
    }
    KR::Dispatcher* dispatcher = nullptr;
    void* stringSet = nullptr;
};

TEST_F(RuntimeTest, TheExampleDescriptionReadsBackThroughTheRuntime)
{
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(readText(examplePath("walker.json")), d, error)) << error;
    Block bundle(KinetraTools::writeBundle(d.assets));
    ASSERT_EQ(load(bundle), 8u);

    const auto* rig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(100));
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->getNumBones(), 4u);
    EXPECT_EQ(rig->getParentBoneIndex(3), 2);
    EXPECT_EQ(rig->m_rootBoneIndex, 1u);
    EXPECT_EQ(rig->getBoneIndexFromName("Spine"), 2u);
    EXPECT_FLOAT_EQ(rig->getBindPose()->m_transformBuffer->getPosQuatChannelPos(3)->y, 0.5f);

    const auto* entries = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(300));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->getEntryMap()->m_numEntries, 3u);
    EXPECT_EQ(entries->getEntryMap()->m_entries.get()[2].m_rigChannel, 3u);
    EXPECT_EQ(entries->getEntryMap()->m_entries.get()[2].m_animChannel, 2u);
    const auto* table = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(301));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getTableMap()->m_numAnimChannels, 3u);
    EXPECT_EQ(table->getTableMap()->m_rigChannels.get()[0], 1u);

    const auto* curve = static_cast<const KR::EventTrackDefBase*>(KR::Manager::findObjectByID(401));
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(curve->getName(), "Lean");
    ASSERT_EQ(curve->m_numEvents, 2u);
    EXPECT_FLOAT_EQ(static_cast<const KR::EventCurve*>(curve->m_events.get())[1].m_value, 0.25f);

    ASSERT_NE(stringSet, nullptr);
    EXPECT_STREQ(KR::IDMappedStringTableRef::findFirst(stringSet, 43), "walk.nsa");
    EXPECT_STREQ(KR::IDMappedStringTableRef::findSecond(stringSet, 42), "asa");

    const auto* net = static_cast<const KR::NetworkDef*>(KR::Manager::findObjectByID(1));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->getNumNodeDefs(), 3u);
    EXPECT_EQ(net->getNodeIDFromNodeName("Walk"), 2u);
    EXPECT_EQ(net->getMessageIDFromMessageName("Stop"), 0u);
    EXPECT_EQ(net->getRig(0), rig);
    // Functions named in the description are the registered ones.
    const KR::NodeDef* walk = net->getNodeDef(2);
    EXPECT_EQ(walk->m_deleteNodeInstanceFnID,
              idOf(KR::Manager::getDeleteNodeInstanceFnName, KR::Manager::getNumDeleteNodeInstanceFns(),
                   "nodeShareDeleteInstanceNoChildren"));
    EXPECT_EQ(walk->getTaskQueueingFn(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER),
              KR::Manager::getQueuingFn(idOf(KR::Manager::getQueuingFnName, KR::Manager::getNumQueuingFns(),
                                             "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource")));
    EXPECT_EQ(walk->getTaskQueueingFn(KR::ATTRIB_SEMANTIC_RIG), nullptr);
    EXPECT_NE(walk->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_ANIM), nullptr);
}

// Every clip of the example locates in its format and samples the keys the
// description gives: frame 1 (t = 0.5 s) of the first channel is at y 1.1
// and turned 45 degrees about y where the clip has attitudes.
TEST_F(RuntimeTest, ClipsInEveryFormatSampleTheirDescribedKeys)
{
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(readText(examplePath("walker.json")), d, error)) << error;
    Block bundle(KinetraTools::writeBundle(d.assets));
    ASSERT_EQ(load(bundle), 8u);
    const auto* rig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(100));
    ASSERT_EQ(d.clips.size(), 4u);
    for (const KinetraTools::ClipFile& file : d.clips)
    {
        SCOPED_TRACE(file.fileName);
        const std::string format = file.fileName.substr(file.fileName.size() - 3);
        const KR::Manager::AnimFormatEntry* entry = KR::Manager::findAnimFormat(format.c_str());
        ASSERT_NE(entry, nullptr);
        Block clip(file.bytes);
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
        ASSERT_TRUE(entry->locate(source, clip.size));
        const bool table = format == "nsa" || format == "qsa";
        const auto* map = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(table ? 301 : 300));

        QMP::HeapAllocator allocator;
        const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(4);
        QMP::DataBuffer* pose = QMP::DataBuffer::createPosQuat(allocator, req, 4);
        source->sampleTransforms(0.5f, rig, map, 0, nullptr, pose, nullptr);
        EXPECT_NEAR(pose->getPosQuatChannelPos(1)->y, 1.1f, 1e-3f);
        EXPECT_NEAR(pose->getPosQuatChannelPos(2)->y, 0.3f, 1e-3f);
        if (format != "mba")
        {
            const QMP::Quat q = *pose->getPosQuatChannelQuat(1);
            EXPECT_NEAR(std::fabs(q.y), 0.38268343f, 2e-3f);
            EXPECT_NEAR(std::fabs(q.w), 0.9238795f, 2e-3f);
        }
        allocator.free(pose);
        if (entry->dislocate)
            entry->dislocate(source);
    }
}

TEST(JsonDescription, TheSameDescriptionGivesTheSameBytes)
{
    const std::string json = readText(examplePath("walker.json"));
    KinetraTools::BundleDescription a, b;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(json, a, error)) << error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(json, b, error)) << error;
    EXPECT_EQ(KinetraTools::writeBundle(a.assets), KinetraTools::writeBundle(b.assets));
    ASSERT_EQ(a.clips.size(), b.clips.size());
    for (size_t i = 0; i < a.clips.size(); ++i)
        EXPECT_EQ(a.clips[i].bytes, b.clips[i].bytes) << a.clips[i].fileName;
}

// Layouts, followed offset by offset from the stored-layout descriptions.
TEST(JsonDescriptionLayout, Rig)
{
    const Bytes rig = onlyAsset(R"({"assets": [{"id": 1, "rig": {"parents": [-1, 0], "trajectoryBone": 0,
        "rootBone": 1, "boneNames": ["a", "bc"], "bindPose": [{"position": [1, 2, 3], "attitude": [0, 0, 0, 1]},
        {"position": [4, 5, 6], "attitude": [0, 1, 0, 0]}]}}]})");
    ASSERT_GE(rig.size(), 20u);
    const uint32_t hierarchy = u32JsonDescription(rig, 0);
    EXPECT_EQ(u32JsonDescription(rig, hierarchy), 2u);     // bone count
    EXPECT_EQ(u32JsonDescription(rig, hierarchy + 4), 8u); // parents, from the hierarchy
    EXPECT_EQ(i32(rig, hierarchy + 8), -1);
    EXPECT_EQ(i32(rig, hierarchy + 12), 0);
    EXPECT_EQ(u32JsonDescription(rig, 4), 0u);
    EXPECT_EQ(u32JsonDescription(rig, 8), 1u);
    const uint32_t names = u32JsonDescription(rig, 12);
    EXPECT_EQ(u32JsonDescription(rig, names), 2u);
    const uint32_t ids = names + u32JsonDescription(rig, names + 8);
    EXPECT_EQ(u32JsonDescription(rig, ids), 0u);
    EXPECT_EQ(u32JsonDescription(rig, ids + 4), 1u);
    const uint32_t strings = names + u32JsonDescription(rig, names + 16);
    const uint32_t second = names + u32JsonDescription(rig, names + 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.data() + strings + u32JsonDescription(rig, second + 4)), "bc");
    const uint32_t bindPose = u32JsonDescription(rig, 16);
    EXPECT_EQ(u16(rig, bindPose), 13u); // a transform-buffer attribute
}

// The body definition: header, limb table, and per limb its record with the
// biped network's reference fields at their fixed offsets.
TEST(JsonDescriptionLayout, BodyDef)
{
    const Bytes body = onlyAsset(readText(examplePath("body.json")));
    ASSERT_GE(body.size(), 68u);
    EXPECT_EQ(u32JsonDescription(body, 4), 7u);   // physics rig
    EXPECT_EQ(u32JsonDescription(body, 8), 2u);   // limbs
    EXPECT_EQ(u32JsonDescription(body, 12), 1u);  // root limb
    EXPECT_EQ(u32JsonDescription(body, 16), 0u);  // no default pose
    EXPECT_EQ(u32JsonDescription(body, 24), 1u);  // arms
    EXPECT_EQ(u32JsonDescription(body, 28), 0u);  // heads
    EXPECT_EQ(u32JsonDescription(body, 32), 0u);  // legs
    EXPECT_EQ(u32JsonDescription(body, 36), 1u);  // spines
    EXPECT_FLOAT_EQ(f32JsonDescription(body, 44), 0.5f);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, 52), 0.4f);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, 64), 0.5f);
    const uint32_t table = u32JsonDescription(body, 20);
    ASSERT_EQ(table % 16, 0u);
    const uint32_t arm = u32JsonDescription(body, table);
    const uint32_t spine = u32JsonDescription(body, table + 4);
    ASSERT_EQ(arm % 16, 0u);
    ASSERT_LE(spine + 464, body.size());
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 0 + 52), -0.3f);  // reference end translation y
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 64), 0.3f);       // reference length
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 68), 1.5f);       // reach angle
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 72), 0.35f);      // reach distance
    EXPECT_EQ(i32(body, arm + 80), 0);                // arm
    EXPECT_EQ(i32(body, arm + 96), 2);                // mid part
    EXPECT_EQ(body[arm + 104], 0u);                   // not the root limb
    EXPECT_EQ(body[spine + 104], 1u);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 112 + 52), 0.1f); // end offset translation y
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 240 + 56), 0.05f); // default end translation z
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 304), 1.0f);      // reach frame rotation x
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 360), -1.0f);     // side
    EXPECT_EQ(u32JsonDescription(body, arm + 388), 3u);
    EXPECT_EQ(u32JsonDescription(body, arm + 392), 3u);
    EXPECT_EQ(u32JsonDescription(body, arm + 400), 2u);
    EXPECT_EQ(u32JsonDescription(body, arm + u32JsonDescription(body, arm + 404) + 4), 2u); // second joint index
    EXPECT_EQ(body[arm + u32JsonDescription(body, arm + 416)], 1u);          // first IK flag
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + u32JsonDescription(body, arm + 424) + 4), 0.5f);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + u32JsonDescription(body, arm + 428) + 16), 0.0998f);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, arm + 444), 40.0f);
    EXPECT_EQ(body[arm + 452], 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(body.data() + arm + u32JsonDescription(body, arm + 456)), "Arm_0");
    EXPECT_EQ(u32JsonDescription(body, arm + 460), 0u);
    // Per-joint tables the description leaves out are written as defaults:
    // identity poses and unit IK values.
    EXPECT_EQ(u32JsonDescription(body, spine + 400), 1u);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, spine + u32JsonDescription(body, spine + 428) + 12), 1.0f);
    EXPECT_FLOAT_EQ(f32JsonDescription(body, spine + u32JsonDescription(body, spine + 420)), 1.0f);
}

// A body's default pose is stored inside the asset as a position-and-
// quaternion data buffer at header offset 16, a channel per given transform,
// its own offsets counting from its start, so it locates where it lies.
TEST(JsonDescriptionLayout, ABodysDefaultPoseIsStoredAsItsChannels)
{
    const Bytes body = onlyAsset(R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0,
        "defaultPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                        {"position": [0, 0.42, 0.01], "attitude": [0, 0, 0, 1]},
                        {"position": [0.07, -0.03, 0], "attitude": [-0.0998334, 0, 0, 0.9950042], "used": false}],
        "limbs": [{"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})");
    ASSERT_GE(body.size(), 68u);
    const uint32_t at = u32JsonDescription(body, 16);
    ASSERT_NE(at, 0u);
    ASSERT_EQ(at % 16, 0u);
    ASSERT_LT(at, body.size());
    Block block(body);
    auto* pose = reinterpret_cast<QMP::DataBuffer*>(block.data + at);
    ASSERT_TRUE(pose->locate(block.size - at));
    ASSERT_EQ(pose->getLength(), 3u);
    EXPECT_TRUE(pose->isChannelUsed(0));
    EXPECT_TRUE(pose->isChannelUsed(1));
    EXPECT_FALSE(pose->isChannelUsed(2));
    EXPECT_FALSE(pose->isFull());
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelPos(1)->y, 0.42f);
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelPos(1)->z, 0.01f);
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelPos(2)->x, 0.07f);
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelQuat(2)->x, -0.0998334f);
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelQuat(2)->w, 0.9950042f);
    EXPECT_FLOAT_EQ(pose->getPosQuatChannelQuat(0)->w, 1.0f);
    // The limb table follows the pose, clear of it.
    EXPECT_GE(u32JsonDescription(body, 20), at + QMP::DataBuffer::getPosQuatMemoryRequirements(3).size);
}

TEST(JsonDescriptionLayout, RigToAnimMaps)
{
    const Bytes list = onlyAsset(R"({"assets": [{"id": 1, "rigToAnimMap": {"rigChannels": 40,
        "entries": [[1, 0], [33, 1]]}}]})");
    EXPECT_EQ(u32JsonDescription(list, 0), 0u); // entry list
    const uint32_t bits = u32JsonDescription(list, 4);
    EXPECT_EQ(u32JsonDescription(list, bits), 40u);
    EXPECT_EQ(u32JsonDescription(list, bits + 4), 2u);
    // Channel c is bit 31 - (c mod 32) of word c / 32.
    EXPECT_EQ(u32JsonDescription(list, bits + 8), 1u << 30);
    EXPECT_EQ(u32JsonDescription(list, bits + 12), 1u << 30);
    const uint32_t data = u32JsonDescription(list, 16);
    EXPECT_EQ(u32JsonDescription(list, data), 2u);
    const uint32_t entries = data + u32JsonDescription(list, data + 4);
    EXPECT_EQ(u16(list, entries + 4), 33u);
    EXPECT_EQ(u16(list, entries + 6), 1u);

    const Bytes table = onlyAsset(R"({"assets": [{"id": 1, "rigToAnimMap": {"rigChannels": 4, "table": [3, 1]}}]})");
    EXPECT_EQ(u32JsonDescription(table, 0), 1u);
    const uint32_t tableData = u32JsonDescription(table, 16);
    EXPECT_EQ(u16(table, tableData), 2u);
    const uint32_t rigChannels = tableData + u32JsonDescription(table, tableData + 8);
    EXPECT_EQ(u16(table, rigChannels), 3u);
    EXPECT_EQ(u16(table, rigChannels + 2), 1u);
}

TEST(JsonDescriptionLayout, EventTracks)
{
    struct Case
    {
        const char* json;
        uint32_t type;
        float b; // the second word of the first event
    } cases[] = {
        {R"({"kind": "discrete", "name": "t", "userData": 9, "runtimeID": 4, "events": [{"start": 0.25, "userData": 3}]})",
         3, 0.0f},
        {R"({"kind": "curve", "name": "t", "userData": 9, "runtimeID": 4, "events": [{"position": 0.25, "value": 2, "userData": 3}]})",
         4, 2.0f},
        {R"({"kind": "duration", "name": "t", "userData": 9, "runtimeID": 4, "events": [{"start": 0.25, "length": 0.5, "userData": 3}]})",
         5, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        KinetraTools::BundleDescription d;
        std::string error;
        ASSERT_TRUE(KinetraTools::readBundleDescription(
            std::string(R"({"assets": [{"id": 1, "eventTrack": )") + c.json + "}]}", d, error))
            << error;
        EXPECT_EQ(d.assets[0].type, c.type);
        const Bytes& t = d.assets[0].data;
        EXPECT_EQ(u32JsonDescription(t, 0), 1u);
        EXPECT_EQ(u32JsonDescription(t, 12), 9u);
        EXPECT_EQ(u32JsonDescription(t, 16), 4u);
        const uint32_t events = u32JsonDescription(t, 20);
        EXPECT_FLOAT_EQ(f32JsonDescription(t, events), 0.25f);
        EXPECT_FLOAT_EQ(f32JsonDescription(t, events + 4), c.b);
        EXPECT_EQ(u32JsonDescription(t, events + 8), 3u);
        EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + u32JsonDescription(t, 8)), "t");
    }
}

TEST(JsonDescriptionLayout, NetworkHeaderAndNodeRecords)
{
    const Bytes net = onlyAsset(R"({"assets": [{"id": 1, "networkDef": {"animSets": 2, "queuingTables": [{}],
        "nodes": [{"type": 9, "children": [2], "queuingTable": 0},
                  null,
                  {"type": 7, "parent": 0, "flags": 256, "queuingTable": 0, "deleteInstance": 3}],
        "nodeNames": [{"id": 2, "name": "Leaf"}]}}]})");
    // Node 0's 72-byte record, then the network's own fields.
    EXPECT_EQ(u32JsonDescription(net, 0), 9u);
    EXPECT_EQ(u16(net, 6), 0u);       // node identifier
    EXPECT_EQ(u16(net, 8), 0xFFFFu);  // the root's parent
    EXPECT_EQ(u16(net, 10), 1u);      // one child
    EXPECT_EQ(u32JsonDescription(net, 72), 3u);
    const uint32_t nodeTable = u32JsonDescription(net, 76);
    EXPECT_EQ(u32JsonDescription(net, nodeTable), 0u);
    EXPECT_EQ(u32JsonDescription(net, nodeTable + 4), 0u); // node 1 absent
    const uint32_t leaf = u32JsonDescription(net, nodeTable + 8);
    EXPECT_EQ(u32JsonDescription(net, leaf), 7u);
    EXPECT_EQ(u16(net, leaf + 4), 256u);
    EXPECT_EQ(u16(net, leaf + 6), 2u);
    EXPECT_EQ(u16(net, leaf + 8), 0u);
    EXPECT_EQ(u32JsonDescription(net, leaf + 48), 3u); // delete function identifier
    EXPECT_EQ(u16(net, 80), 2u);
    EXPECT_NE(u32JsonDescription(net, 100), 0u); // node names
    EXPECT_EQ(u32JsonDescription(net, 104), 0u); // no message names
}

// A transition from any state has no source of its own: its first child
// slot is written unconnected (0xFFFF), and the machine puts the state it
// leaves there when it starts.
TEST(JsonDescriptionLayout, AnUnconnectedChildSlotIsWrittenAs0xFFFF)
{
    const Bytes net = onlyAsset(R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
        "nodes": [{"type": 9, "children": [1], "queuingTable": 0},
                  {"type": 402, "parent": 0, "flags": 8, "children": [65535, 1], "queuingTable": 0}]}}]})");
    const uint32_t nodeTable = u32JsonDescription(net, 76);
    const uint32_t transit = u32JsonDescription(net, nodeTable + 4);
    EXPECT_EQ(u16(net, transit + 10), 2u); // two child slots
    const uint32_t children = transit + u32JsonDescription(net, transit + 24);
    EXPECT_EQ(u16(net, children), 0xFFFFu);
    EXPECT_EQ(u16(net, children + 2), 1u);
}

TEST(JsonDescriptionLayout, ClipHeaders)
{
    for (const char* format : {"asa", "mba", "nsa", "qsa"})
    {
        SCOPED_TRACE(format);
        KinetraTools::BundleDescription d;
        std::string error;
        const std::string json = std::string(R"({"assets": [], "clips": [{"file": "c", "format": ")") + format +
                                 R"(", "sampleFrequency": 4, "frames": 3, "channels": [
            {"positions": [[0, 0, 0], [1, 0, 0], [2, 0, 0]]}]}]})";
        ASSERT_TRUE(KinetraTools::readBundleDescription(json, d, error)) << error;
        const Bytes& c = d.clips[0].bytes;
        const uint8_t ids[] = {1, 0, 2, 3}; // asa, mba, nsa, qsa
        const size_t index = std::string("asa mba nsa qsa").find(format) / 4;
        EXPECT_EQ(c[12], ids[index]);
        EXPECT_FLOAT_EQ(f32JsonDescription(c, 24), 0.5f); // (3 - 1) frames at 4 a second
    }
}

// Refusals name the place in the description; nothing comes out.
TEST(JsonDescription, BadDescriptionsAreRefusedWithTheirPath)
{
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const struct
    {
        const char* name;
        std::string json;
        const char* expected;
    } cases[] = {
        {"not JSON", R"({"assets": [)", "$: not JSON"},
        {"too deep", deep, "nested deeper than"},
        {"unknown top key", R"({"assets": [], "asset": []})", "$: unknown key \"asset\""},
        {"duplicate key", R"({"assets": [], "assets": []})", "given twice"},
        {"no data", R"({"assets": [{"id": 1, "type": 7}]})", "exactly one of"},
        {"two kinds", R"({"assets": [{"id": 1, "type": 7, "bytes": [], "uintArray": []}]})", "exactly one of"},
        {"wrong type", R"({"assets": [{"id": "1", "type": 7, "bytes": []}]})", "$.assets[0].id: expected a whole"},
        {"byte range", R"({"assets": [{"id": 1, "type": 7, "bytes": [1, 256]}]})", "$.assets[0].bytes[1]"},
        {"type clash", R"({"assets": [{"id": 1, "type": 7, "rigToAnimMap": {"rigChannels": 1, "table": [0]}}]})",
         "this kind of asset is type 2"},
        {"duplicate id", R"({"assets": [{"id": 1, "type": 7, "bytes": []}, {"id": 1, "type": 7, "bytes": []}]})",
         "$.assets[1].id: identifier 1 is used twice"},
        {"parent after child",
         R"({"assets": [{"id": 1, "rig": {"parents": [-1, 2, 0], "trajectoryBone": 0, "rootBone": 0,
             "boneNames": ["a", "b", "c"], "bindPose": []}}]})",
         "$.assets[0].rig.parents[1]"},
        {"bone names",
         R"({"assets": [{"id": 1, "rig": {"parents": [-1], "trajectoryBone": 0, "rootBone": 0,
             "boneNames": [], "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}]}}]})",
         "$.assets[0].rig.boneNames: one name per bone"},
        {"unknown rig key",
         R"({"assets": [{"id": 1, "rig": {"parents": [-1], "trajectoryBone": 0, "rootBone": 0, "boneNames": ["a"],
             "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}], "scale": 2}}]})",
         "$.assets[0].rig: unknown key \"scale\""},
        {"map both kinds", R"({"assets": [{"id": 1, "rigToAnimMap": {"rigChannels": 2, "table": [0], "entries": []}}]})",
         "either \"entries\""},
        {"map channel range", R"({"assets": [{"id": 1, "rigToAnimMap": {"rigChannels": 2, "table": [2]}}]})",
         "$.assets[0].rigToAnimMap.table[0]"},
        {"event order",
         R"({"assets": [{"id": 1, "eventTrack": {"kind": "discrete", "events": [{"start": 0.5}, {"start": 0.25}]}}]})",
         "$.assets[0].eventTrack.events[1]: events come in rising order"},
        {"event fraction", R"({"assets": [{"id": 1, "eventTrack": {"kind": "discrete", "events": [{"start": 1.5}]}}]})",
         "is a fraction of the clip"},
        {"event kind", R"({"assets": [{"id": 1, "eventTrack": {"kind": "trigger", "events": []}}]})",
         "$.assets[0].eventTrack.kind"},
        {"float range", R"({"assets": [{"id": 1, "type": 9, "floatArray": [1e39]}]})", "does not fit a 32-bit float"},
        {"unknown semantic", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{"NO_SUCH": 1}],
             "nodes": [{"type": 9, "queuingTable": 0}]}}]})",
         "$.assets[0].networkDef.queuingTables[0].NO_SUCH: no semantic"},
        {"unknown function", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "deleteInstance": "noSuchFunction"}]}}]})",
         "$.assets[0].networkDef.nodes[0].deleteInstance: no delete-instance function"},
        {"child range", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "children": [1]}]}}]})",
         "$.assets[0].networkDef.nodes[0].children[0]: a child is a node of the network or 65535"},
        {"child past 0xFFFF", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "children": [65536]}]}}]})",
         "$.assets[0].networkDef.nodes[0].children[0]"},
        {"table range", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 1}]}}]})",
         "$.assets[0].networkDef.nodes[0].queuingTable"},
        {"attribute kind", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"colour": 1}]}]}}]})",
         "$.assets[0].networkDef.nodes[0].attribs[0]: unknown key \"colour\""},
        {"blend grid size", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"blendGrid": {"a": 1, "b": 2, "x": [0, 1],
             "y": [0, 1]}}]}]}}]})",
         "$.assets[0].networkDef.nodes[0].attribs[0].blendGrid: a blend grid has at least 2 positions"},
        {"blend grid values", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"blendGrid": {"a": 2, "b": 2, "x": [0, 0, 1, 1],
             "y": [0, 1, 0]}}]}]}}]})",
         "$.assets[0].networkDef.nodes[0].attribs[0].blendGrid: \"x\" and \"y\" hold a x b values each"},
        {"closest-anim candidates", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"closestAnim": {"matchedJointCount": 2,
             "candidateCount": 1, "candidates": [{"positions": [[0, 0, 0]], "attitudes": [[0, 0, 0, 1]]}]}}]}]}}]})",
         "$.assets[0].networkDef.nodes[0].attribs[0].closestAnim: a closest-anim candidate needs one position"},
        {"closest-anim joints", R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}],
             "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"closestAnimJoints": {"weights": [1],
             "joints": [1, 2], "slots": [0]}}]}]}}]})",
         "closestAnimJoints: \"weights\", \"joints\" and \"slots\" hold one entry"},
        {"body pose empty", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "defaultPose": [], "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.defaultPose: one transform per rig channel"},
        {"body pose unit", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "defaultPose": [
             {"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}, {"position": [0, 1, 0], "attitude": [0, 0, 0, 0]}],
             "limbs": [{"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.defaultPose[1].attitude: a unit quaternion"},
        {"body pose key", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "defaultPose": [
             {"position": [0, 0, 0], "attitude": [0, 0, 0, 1], "scale": 2}],
             "limbs": [{"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.defaultPose[0]: unknown key \"scale\""},
        {"limb kind order", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Leg_0", "type": "leg", "root": 0, "end": 1, "base": 0, "parts": [0, 1]},
             {"name": "Arm_0", "type": "arm", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.limbs[1]: limbs come as arms, heads, legs, then spines"},
        {"limb name twice", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Arm_0", "type": "arm", "root": 0, "end": 1, "base": 0, "parts": [0, 1]},
             {"name": "Arm_0", "type": "arm", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.limbs[1]: limb \"Arm_0\" is named twice"},
        {"root limb range", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 1, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.rootLimb: the index of one of the limbs"},
        {"limb pose length", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1], "joints": [0],
              "defaultPose": [[0, 0, 0, 1], [0, 0, 0, 1]]}]}}]})",
         "$.assets[0].bodyDef.limbs[0].defaultPose: one entry per joint"},
        {"limb pose unit", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1], "joints": [0],
              "positivePose": [[0, 0, 0, 2]]}]}}]})",
         "$.assets[0].bodyDef.limbs[0].positivePose[0]: a unit quaternion"},
        {"limb joint index", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1],
              "joints": [64]}]}}]})",
         "$.assets[0].bodyDef.limbs[0].joints[0]"},
        {"limb part index", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 2147483648, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.limbs[0].root"},
        {"limb without parts", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 0, "base": 0, "parts": []}]}}]})",
         "$.assets[0].bodyDef.limbs[0].parts: 1 to 64 part indices"},
        {"coupled joints", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1],
              "joints": [0, 1, 2, 3, 4, 5, 6], "coupledLimit": {"axes": [[1, 0, 0], [1, 0, 0], [1, 0, 0],
              [1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0]], "stiffness": 1, "limit": 1}}]}}]})",
         "$.assets[0].bodyDef.limbs[0].coupledLimit: a coupled limit joins at most 6 joints"},
        {"reach angle", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1],
              "reach": {"angle": 4, "distance": 1}}]}}]})",
         "$.assets[0].bodyDef.limbs[0].reach.angle: radians, 0 to pi"},
        {"limb type", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Tail_0", "type": "tail", "root": 0, "end": 1, "base": 0, "parts": [0, 1]}]}}]})",
         "$.assets[0].bodyDef.limbs[0].type"},
        {"unknown limb key", R"({"assets": [{"id": 1, "bodyDef": {"rootLimb": 0, "limbs": [
             {"name": "Spine_0", "type": "spine", "root": 0, "end": 1, "base": 0, "parts": [0, 1], "colour": 1}]}}]})",
         "$.assets[0].bodyDef.limbs[0]: unknown key \"colour\""},
        {"clip key count", R"({"assets": [], "clips": [{"file": "a", "format": "asa", "frames": 3,
             "channels": [{"positions": [[0, 0, 0]]}]}]})",
         "$.clips[0].channels[0].positions: one position per frame"},
        {"clip folder", R"({"assets": [], "clips": [{"file": "../a", "format": "asa", "frames": 2,
             "channels": [{}]}]})",
         "$.clips[0].file: a plain file name"},
        {"clip format", R"({"assets": [], "clips": [{"file": "a", "format": "xyz", "frames": 2, "channels": [{}]}]})",
         "$.clips[0].format"},
        {"qsa settings elsewhere", R"({"assets": [], "clips": [{"file": "a", "format": "nsa", "frames": 2,
             "channels": [{}], "qsa": {}}]})",
         "$.clips[0].qsa: only a qsa clip"},
        {"clip name twice", R"({"assets": [], "clips": [{"file": "a", "format": "asa", "frames": 2, "channels": [{}]},
             {"file": "a", "format": "mba", "frames": 2, "channels": [{}]}]})",
         "$.clips[1]: file \"a\" is written twice"},
        // Names are NUL-terminated: one holding U+0000 would be read cut
        // short ("a\u0000b" as "a"), so the text is refused.
        {"nul in a key", R"({"assets\u0000x": []})", "U+0000"},
        {"nul in a name", R"({"assets": [], "clips": [{"file": "a\u0000b", "format": "asa", "frames": 2,
             "channels": [{}]}]})",
         "U+0000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KinetraTools::BundleDescription d;
        d.assets.emplace_back();
        std::string error;
        EXPECT_FALSE(KinetraTools::readBundleDescription(c.json, d, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(d.assets.empty() && d.clips.empty());
    }
}

// A long array is read with its storage grown geometrically: 100,000 bytes
// of one asset once took a reallocation (and a copy) per element.
TEST(JsonDescription, LongArraysAreReadWithoutAGrowthPerElement)
{
    std::string json = R"({"assets": [{"id": 1, "type": 7, "bytes": [)";
    for (int i = 0; i < 100000; ++i)
        json += i ? ",7" : "7";
    json += "]}]}";
#if defined(__SANITIZE_ADDRESS__)
    const size_t heapBefore = __sanitizer_get_heap_size();
#endif
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(json, d, error)) << error;
    ASSERT_EQ(d.assets.size(), 1u);
    EXPECT_EQ(d.assets[0].data.size(), 100000u);
#if defined(__SANITIZE_ADDRESS__)
    // A copy per element churns through gigabytes, which the sanitizer's
    // quarantine of freed blocks turns into hundreds of megabytes of heap.
    EXPECT_LT(__sanitizer_get_heap_size() - heapBefore, size_t(128) << 20);
#endif
}

// The command: a refused description writes nothing; a good one writes the
// bundle and its clips, and dump reads the bundle back.
TEST(AssetWriterCommand, WritesWholeOrNothingAndDumps)
{
    tavtest::TempDir dir;
    const std::filesystem::path root(dir.Path());
    const std::string command = KINETRA_ASSET_WRITER_COMMAND;
    {
        std::ofstream bad(root / "bad.json");
        bad << R"({"assets": [{"id": 1, "type": 7, "bytes": [300]}], "clips": []})";
    }
    const std::string badRun = command + " " + (root / "bad.json").string() + " " + (root / "out.qmb").string() +
                               " 2>" + (root / "err.txt").string();
    EXPECT_NE(std::system(badRun.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "out.qmb"));
    EXPECT_NE(readText(root / "err.txt").find("$.assets[0].bytes[0]"), std::string::npos);

    const std::string goodRun = command + " " + examplePath("walker.json") + " " + (root / "out.qmb").string();
    ASSERT_EQ(std::system(goodRun.c_str()), 0);
    for (const char* clip : {"walk.asa", "walk.mba", "walk.nsa", "walk.qsa"})
        EXPECT_TRUE(std::filesystem::exists(root / clip)) << clip;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos);

    const std::string dumpRun = command + " dump " + (root / "out.qmb").string() + " >" + (root / "dump.txt").string();
    ASSERT_EQ(std::system(dumpRun.c_str()), 0);
    const std::string text = readText(root / "dump.txt");
    EXPECT_NE(text.find("bone 3 \"Head\" parent 2"), std::string::npos) << text;
    EXPECT_NE(text.find("node 2 \"Walk\" type 104"), std::string::npos) << text;
    EXPECT_NE(text.find("queues ATTRIB_SEMANTIC_TRANSFORM_BUFFER with nodeAnimSyncEventsQueueSampleTransformsFromAnimSource"),
              std::string::npos);
    EXPECT_NE(text.find("\"Plants\" user 0 runtime id 0, 2 events"), std::string::npos);
}

TEST(BundleDump, ATruncatedBundleIsReportedAfterTheGoodAssets)
{
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(readText(examplePath("walker.json")), d, error)) << error;
    Bytes bundle = KinetraTools::writeBundle(d.assets);
    bundle.resize(bundle.size() - 100);
    std::string out;
    EXPECT_FALSE(KinetraTools::dumpBundle(bundle, out, error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_NE(out.find("asset 0: type 1 id 100"), std::string::npos);
}

} // namespace
