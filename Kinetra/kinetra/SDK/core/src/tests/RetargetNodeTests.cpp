// The retarget node's core parts: the rig retarget mapping (type 86) and
// storage statistics (type 88) as assets hold them, and the trajectory task.

#include "RetargetWriter.h"

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/RetargetMapping.h"
#include "KR/Task.h"
#include "Nodes/NodeRetarget.h"
#include "QMP/FastHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using KinetraTools::Bytes;

// Owns a 16-aligned copy of an asset's bytes, because locate works in place and a plain byte
// vector does not promise that alignment. aligned_alloc wants a size that is a multiple of the
// alignment, so the allocation is rounded up, while size keeps the true length for locate's bounds
// checks.
struct RetargetNodeAligned
{
    explicit RetargetNodeAligned(const Bytes& bytes)
        : size(uint32_t(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~RetargetNodeAligned() { std::free(data); }
    // The destructor frees data, so a copied object would free the same block twice.
    RetargetNodeAligned(const RetargetNodeAligned&) = delete;
    RetargetNodeAligned& operator=(const RetargetNodeAligned&) = delete;
    KR::AttribData* attrib() const { return reinterpret_cast<KR::AttribData*>(data); }
    Bytes bytes() const { return Bytes(data, data + size); }
    uint32_t size;
    uint8_t* data;
};

// Joint 2 alone gets a non-neutral offset, 2 along Y and a quarter turn about Z, so reading the
// wrong entry gives visibly different values.
Bytes threeJointMapping()
{
    KinetraTools::RetargetMappingDesc d;
    d.rigScale = 1.5f;
    d.mapIndices = {0, -1, 1};
    d.joints.assign(3, QMRU::FKRetarget::JointInfo::neutral());
    d.joints[2].offsetPosition = {0.0f, 2.0f, 0.0f, 0.0f};
    d.joints[2].offsetRotation = {0.0f, 0.0f, 0.7071068f, 0.7071068f};
    return KinetraTools::writeRetargetMappingAttrib(d);
}

// Goes through memcpy, so the position need not be aligned for a uint32_t. The caller must keep at
// + 4 within the vector, as nothing here checks it.
void putU32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
uint32_t getU32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(RetargetMapping, LocatesReadsAndDislocatesToTheSameBytes)
{
    const Bytes stored = threeJointMapping();
    RetargetNodeAligned mapping(stored);
    ASSERT_TRUE(KR::AttribDataRigRetargetMapping::locate(mapping.attrib(), mapping.size));
    const auto* m = static_cast<const KR::AttribDataRigRetargetMapping*>(mapping.attrib());
    EXPECT_FLOAT_EQ(m->rigScale(), 1.5f);
    EXPECT_EQ(m->m_data->m_mapIndices[1], -1);
    EXPECT_EQ(m->m_data->m_chainLimits[2], 2);
    EXPECT_FLOAT_EQ(m->offsetPosition(2).y, 2.0f);
    EXPECT_FLOAT_EQ(m->offsetRotation(2).z, 0.7071068f);
    // The mapping has three entries, so index 7 tests the fallback for an index out of range.
    EXPECT_FLOAT_EQ(m->offsetRotation(7).w, 1.0f) << "past the entries: identity";
    KR::AttribDataRigRetargetMapping::dislocate(mapping.attrib());
    Bytes back = mapping.bytes();
    // Locate clears the allocator field of the header only.
    std::memcpy(back.data() + 4, stored.data() + 4, 12);
    EXPECT_EQ(back, stored);
}

TEST(RetargetMapping, DamagedOffsetsAreRefusedAndLeaveTheBytes)
{
    const Bytes good = threeJointMapping();
    // The offsets are read from the good bytes, so the rows below follow whatever layout the
    // writer chose. They count from the start of the attribute; the data block holds those of the
    // map indices, chain limits and records at +4, +8 and +12.
    const uint32_t data = getU32(good, 20);
    const uint32_t indices = getU32(good, data + 4);
    const uint32_t records = getU32(good, data + 12);
    const struct
    {
        const char* name;
        size_t at;
        uint32_t value;
    } rows[] = {
        {"no data block", 20, 0},
        {"data block not 16-aligned", 20, 24},
        {"data block over the header", 20, 16},
        {"data block past the end", 20, uint32_t(good.size())},
        {"map indices past the end", data + 4, uint32_t(good.size()) - 4},
        {"chain limits over the data block", data + 8, data},
        {"records over the map indices", data + 12, indices & ~15u},
        {"records not 16-aligned", data + 12, records + 4},
        {"records cut short", data + 12, uint32_t(good.size()) - 16},
        {"entry count beyond the records", 16, 4},
        {"entry count huge", 16, 0x40000000u},
    };
    for (const auto& row : rows)
    {
        Bytes bad = good;
        putU32(bad, row.at, row.value);
        RetargetNodeAligned mapping(bad);
        EXPECT_FALSE(KR::AttribDataRigRetargetMapping::locate(mapping.attrib(), mapping.size)) << row.name;
        EXPECT_EQ(mapping.bytes(), bad) << row.name;
    }
}

TEST(RetargetStorageStats, NeedsItsFiveValues)
{
    const Bytes stats = KinetraTools::writeRetargetStorageStatsAttrib({3, 4, 8, 2, 0});
    RetargetNodeAligned whole(stats);
    EXPECT_TRUE(KR::AttribDataRetargetStorageStats::locate(whole.attrib(), whole.size));
    EXPECT_EQ(static_cast<KR::AttribDataRetargetStorageStats*>(whole.attrib())->m_stats[2], 8u);
    RetargetNodeAligned cut(stats);
    // The five 4-byte values follow a 16-byte header, 36 bytes in all, so 35 is one short. Only
    // the size passed in is reduced; the buffer still holds the whole asset.
    EXPECT_FALSE(KR::AttribDataRetargetStorageStats::locate(cut.attrib(), 35));
}

// Task 65 without rigs (the trajectory bones' offsets are then identity): the
// rig scales and the scale state alone act on the delta.
TEST(RetargetTrajectoryTask, ScalesAndFiltering)
{
    // The heap serves as both temporary and persistent memory, and each row ends by resetting it,
    // so nothing created in one row may be used in the next.
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(64 * 1024);
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    dispatcher->setTempMemoryAllocator(heap);
    dispatcher->setPersistentMemoryAllocator(heap);

    const struct
    {
        const char* name;
        bool filtered;
        float sourceScale;
        float targetScale;
        bool scaleState;
        float scaleValue;
        float expectedX;
    } rows[] = {
        {"identity offsets, equal scales", false, 1.0f, 1.0f, false, 0.0f, 0.4f},
        {"target rig scale without a state", false, 1.0f, 1.5f, false, 0.0f, 0.6f},
        {"source rig scale divides", false, 2.0f, 1.0f, false, 0.0f, 0.2f},
        {"the scale state wins", false, 1.0f, 1.5f, true, 2.0f, 0.8f},
        {"filtered stays filtered", true, 1.0f, 1.0f, false, 0.0f, 0.0f},
    };
    for (const auto& row : rows)
    {
        KR::AttribDataHandle delta, sourceMap, targetMap, scale;
        auto* in = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            KR::createFixedAttrib(delta, *heap, KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM));
        in->m_deltaPos = {0.4f, 0.0f, 0.1f, 0.0f};
        // A turn of 45 degrees about Y, as sin(22.5 degrees) = 0.3826834. Scales act on the
        // position only, so y must come out the same in each unfiltered row.
        in->m_deltaAtt = {0.0f, 0.3826834f, 0.0f, 0.9238795f};
        in->m_filteredOut = row.filtered ? 1 : 0;
        KR::AttribDataRigRetargetMapping::create(sourceMap, *heap, 1)->m_data->m_rigScale = row.sourceScale;
        KR::AttribDataRigRetargetMapping::create(targetMap, *heap, 1)->m_data->m_rigScale = row.targetScale;
        if (row.scaleState)
            KR::AttribDataFloat::create(scale, *heap, row.scaleValue);
        std::vector<KR::TaskParameter> params(7);
        // The order is the task's parameter order: delta, output, two slots left empty because no
        // rigs are given, source mapping, target mapping, scale state. The last handle stays empty
        // unless the row has a state.
        const KR::AttribDataHandle handles[7] = {delta, {}, {}, {}, sourceMap, targetMap, scale};
        for (uint32_t i = 0; i < 7; ++i)
            params[i].m_attribDataHandle = handles[i];
        params[1].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), 7, dispatcher};
        KR::TaskRetargetTrajectoryDeltaTransform(&p);
        // The result is read from params, since the task fills in the handle of slot 1 there; the
        // handles array was only copied from and stays empty at that index.
        const auto* out = static_cast<const KR::AttribDataTrajectoryDeltaTransform*>(params[1].m_attribDataHandle.m_attribData);
        ASSERT_NE(out, nullptr) << row.name;
        EXPECT_EQ(out->m_filteredOut, row.filtered ? 1 : 0) << row.name;
        EXPECT_NEAR(out->m_deltaPos.x, row.expectedX, 1e-5f) << row.name;
        if (!row.filtered)
        {
            EXPECT_NEAR(out->m_deltaAtt.y, 0.3826834f, 1e-5f) << row.name;
        }
        heap->reset();
    }
    // The dispatcher goes first, as it was given the heap as its allocator.
    dispatcher->destroy();
    QMP::FastHeapAllocator::destroy(heap);
}

} // namespace
