#include "AssetWriter.h"
#include "KR/AttribDataTypes.h"
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "QMP/DataBuffer.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/HashMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using KinetraTools::Bytes;
using KR::AttribData;
using KR::AttribDataHandle;
using KR::Manager;

// A 16-aligned copy of an image, as the bundle reader hands assets out.
struct Aligned
{
    explicit Aligned(const Bytes& image, size_t extra = 0) : storage(image.size() + extra + 16)
    {
        std::memcpy(data(), image.data(), image.size());
        size = static_cast<uint32_t>(image.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15}); }
    AttribData* attrib() { return reinterpret_cast<AttribData*>(data()); }
    bool same(const Bytes& image) { return std::memcmp(data(), image.data(), image.size()) == 0; }
    std::vector<uint8_t> storage;
    uint32_t size = 0;
};

class AttribDataTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Manager::initLibrary(), 1u); }
    void TearDown() override
    {
        allocator.term();
        Manager::termLibrary();
    }
    bool locate(Aligned& a) { return Manager::getAttribDataTypeLocateFn(a.attrib()->m_typeID)(a.attrib(), a.size); }
    void dislocate(Aligned& a) { Manager::getAttribDataTypeDislocateFn(a.attrib()->m_typeID)(a.attrib()); }
    QMP::FreelistMemoryAllocator allocator;
};

TEST_F(AttribDataTest, FixedSizesAndDefaults)
{
    struct Case
    {
        uint16_t type;
        uint32_t size;
    } cases[] = {{0, 32}, {1, 32}, {3, 32}, {5, 32}, {10, 32}, {11, 48}, {12, 48}, {14, 64}, {15, 48},
                 {16, 48}, {17, 240}, {40, 48}, {45, 160}, {52, 32}, {55, 64}, {56, 48}, {58, 32}, {65, 32}, {71, 32}};
    for (const Case& c : cases)
    {
        AttribDataHandle handle;
        AttribData* attrib = KR::createFixedAttrib(handle, allocator, c.type, 3);
        ASSERT_NE(attrib, nullptr) << c.type;
        EXPECT_EQ(handle.m_format.size, c.size) << c.type;
        EXPECT_EQ(handle.m_format.alignment, 16u) << c.type;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(attrib) % 16, 0u);
        EXPECT_EQ(attrib->m_typeID, c.type);
        EXPECT_EQ(attrib->m_refCount, 3u);
        EXPECT_EQ(attrib->m_allocator, &allocator);
    }
    AttribDataHandle handle;
    AttribData* transform = KR::createFixedAttrib(handle, allocator, KR::ATTRIB_TYPE_TRANSFORM);
    float attitudeW;
    std::memcpy(&attitudeW, transform->bytes() + 44, 4);
    EXPECT_EQ(attitudeW, 1.0f);
    AttribData* controller = KR::createFixedAttrib(handle, allocator, KR::ATTRIB_TYPE_CHARACTER_CONTROLLER);
    float m[4];
    std::memcpy(m, controller->bytes() + 80 + 16, 16); // previous transform's y axis
    EXPECT_EQ(m[1], 1.0f);
}

TEST_F(AttribDataTest, ValueCreateAndCopy)
{
    AttribDataHandle a;
    AttribDataHandle b;
    auto* source = static_cast<KR::AttribDataBool*>(KR::AttribDataBool::create(a, allocator, true));
    auto* destination = static_cast<KR::AttribDataBool*>(KR::AttribDataBool::create(b, allocator, false));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&source->m_value) - source->bytes(), 16);
    source->m_value = 0xFF;
    KR::AttribDataBool::copy(source, destination);
    EXPECT_EQ(destination->m_value, 1u);

    auto* random = static_cast<KR::AttribDataRandomState*>(KR::AttribDataRandomState::create(a, allocator, 0));
    EXPECT_EQ(random->m_seed, 1u);
    EXPECT_EQ(random->m_state, QMP::hashUInt32(1));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&random->m_state) - random->bytes(), 20);
}

TEST_F(AttribDataTest, ArraySizes)
{
    struct Case
    {
        uint16_t type;
        uint32_t count, size;
    } cases[] = {{6, 0, 32}, {6, 1, 48}, {6, 16, 48}, {6, 17, 64}, {9, 4, 48}, {7, 5, 64}, {8, 0, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(KR::AttribDataArray::getMemoryRequirements(c.type, c.count).size, c.size) << c.type << "/" << c.count;
}

TEST_F(AttribDataTest, ArraysLocateAndDislocateByteExact)
{
    const Bytes images[] = {KinetraTools::writeFloatArrayAttrib({1.5f, -2.0f, 3.25f, 4.0f}),
                            KinetraTools::writeArrayAttrib(6, {1, 0, 1}),
                            KinetraTools::writeArrayAttrib(8, {7, 8, 9, 10, 11}),
                            KinetraTools::writeArrayAttrib(7, {})};
    for (const Bytes& image : images)
    {
        Aligned a(image);
        ASSERT_TRUE(locate(a));
        auto* array = static_cast<KR::AttribDataArray*>(a.attrib());
        if (array->m_numValues > 0)
        {
            EXPECT_EQ(static_cast<uint8_t*>(array->m_values.get()) - a.data(), 32);
        }
        dislocate(a);
        EXPECT_TRUE(a.same(image));
    }
    Aligned floats(images[0]);
    ASSERT_TRUE(locate(floats));
    EXPECT_EQ(static_cast<KR::AttribDataArray*>(floats.attrib())->values<float>()[1], -2.0f);
}

TEST_F(AttribDataTest, ArrayWithOffsetOutsideIsRefused)
{
    Bytes image = KinetraTools::writeFloatArrayAttrib({1, 2, 3, 4});
    struct Case
    {
        const char* name;
        uint32_t at, value;
    } cases[] = {{"offset past the end", 20, 400}, {"count past the end", 16, 1000}, {"offset not at 32", 20, 36}};
    for (const Case& c : cases)
    {
        Bytes bad = image;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        Aligned a(bad);
        EXPECT_FALSE(locate(a)) << c.name;
        EXPECT_TRUE(a.same(bad)) << c.name;
    }
}

TEST_F(AttribDataTest, ArrayRelocateAfterCopy)
{
    AttribDataHandle handle;
    AttribData* attrib = KR::AttribDataArray::create(handle, allocator, KR::ATTRIB_TYPE_FLOAT_ARRAY, 4);
    static_cast<KR::AttribDataArray*>(attrib)->values<float>()[3] = 9.0f;
    alignas(16) uint8_t copy[48];
    std::memcpy(copy, attrib, 48);
    AttribData* moved = reinterpret_cast<AttribData*>(copy);
    Manager::getAttribDataTypeRelocateFn(9)(moved);
    EXPECT_EQ(static_cast<uint8_t*>(static_cast<KR::AttribDataArray*>(moved)->m_values.get()), copy + 32);
    EXPECT_EQ(static_cast<KR::AttribDataArray*>(moved)->values<float>()[3], 9.0f);
}

TEST_F(AttribDataTest, TransformBufferMatchesTheWrittenImage)
{
    std::vector<KinetraTools::Transform> channels(5);
    for (uint32_t c = 0; c < 5; ++c)
    {
        channels[c].position = {static_cast<float>(c), 2.0f * c, -1.0f, 0.0f};
        channels[c].attitude = {0.0f, 0.0f, 0.6f, 0.8f};
    }
    const Bytes image = KinetraTools::writeTransformBufferAttrib(channels);
    QMP::Memory::Requirements bufferReqs;
    const QMP::Memory::Requirements reqs = KR::AttribDataTransformBuffer::getMemoryRequirements(5, bufferReqs);
    ASSERT_EQ(image.size(), reqs.size);

    Aligned a(image);
    ASSERT_TRUE(locate(a));
    QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(a.attrib())->m_transformBuffer.get();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer) - a.data(), 32);
    EXPECT_EQ(buffer->getPosQuatChannelPos(3)->y, 6.0f);
    EXPECT_EQ(buffer->getPosQuatChannelQuat(4)->z, 0.6f);
    EXPECT_TRUE(buffer->isFull());
    dislocate(a);
    EXPECT_TRUE(a.same(image));

    // The same buffer built at run time dislocates to the written image.
    std::vector<uint8_t> storage(reqs.size + 16);
    QMP::Memory::Resource resource{reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15}), reqs.size};
    AttribData* built = KR::AttribDataTransformBuffer::init(resource, bufferReqs, 5, 0xFFFF);
    QMP::DataBuffer* builtBuffer = static_cast<KR::AttribDataTransformBuffer*>(built)->m_transformBuffer.get();
    for (uint32_t c = 0; c < 5; ++c)
    {
        *builtBuffer->getPosQuatChannelPos(c) = {static_cast<float>(c), 2.0f * c, -1.0f, 0.0f};
        *builtBuffer->getPosQuatChannelQuat(c) = {0.0f, 0.0f, 0.6f, 0.8f};
        builtBuffer->setChannelUsed(c);
    }
    for (uint32_t c = 5; c < 8; ++c)
        *builtBuffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
    builtBuffer->calculateFullFlag();
    KR::AttribDataTransformBuffer::dislocate(built);
    EXPECT_EQ(std::memcmp(built, image.data(), image.size()), 0);
}

TEST_F(AttribDataTest, TransformBufferWithBadInnerOffsetIsRefused)
{
    const Bytes image = KinetraTools::writeTransformBufferAttrib(std::vector<KinetraTools::Transform>(3));
    struct Case
    {
        const char* name;
        uint32_t at, value;
    } cases[] = {{"buffer not after the header", 16, 48}, {"element data outside", 32 + 68, 5000},
                 {"used flags moved", 32 + 28, 36}, {"length too long", 32 + 8, 3000}};
    for (const Case& c : cases)
    {
        Bytes bad = image;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        Aligned a(bad);
        EXPECT_FALSE(locate(a)) << c.name;
        EXPECT_TRUE(a.same(bad)) << c.name;
    }
    Aligned truncated(image);
    truncated.size -= 16;
    EXPECT_FALSE(locate(truncated));
}

TEST_F(AttribDataTest, PhysicsStatesRelocateAfterCopy)
{
    AttribDataHandle handle;
    AttribData* state = KR::AttribDataPhysicsNodeState::create(handle, allocator, 6);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->bytes()[33], 1u);
    auto* transforms = static_cast<KR::AttribDataPhysicsNodeState*>(state)->getTransforms();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(transforms) - state->bytes(), 48);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(transforms->m_transformBuffer.get()) - state->bytes(), 80);

    std::vector<uint8_t> storage(handle.m_format.size + 32);
    uint8_t* target = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    std::memcpy(target, state, handle.m_format.size);
    AttribData* copy = reinterpret_cast<AttribData*>(target);
    Manager::getAttribDataTypeRelocateFn(50)(copy);
    auto* copied = static_cast<KR::AttribDataPhysicsNodeState*>(copy)->getTransforms();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(copied), target + 48);
    EXPECT_EQ(copied->m_transformBuffer->getLength(), 6u);

    // Dislocate and locate again as an asset would be.
    Manager::getAttribDataTypeDislocateFn(50)(copy);
    EXPECT_TRUE(Manager::getAttribDataTypeLocateFn(50)(copy, handle.m_format.size));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(static_cast<KR::AttribDataPhysicsNodeState*>(copy)->getTransforms()), target + 48);
}

TEST_F(AttribDataTest, OffsetDefinitionsRoundTripAndRefuse)
{
    // Type 80: one offset at 32 whose data relocation puts at 48.
    Bytes image = KinetraTools::writeFixedAttrib(80, 64, {});
    const uint32_t offset = 48;
    std::memcpy(image.data() + 32, &offset, 4);
    Aligned a(image);
    ASSERT_TRUE(locate(a));
    EXPECT_EQ(reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(a.data() + 32)->get(), a.data() + 48);
    dislocate(a);
    EXPECT_TRUE(a.same(image));

    Bytes outside = image;
    const uint32_t far = 64;
    std::memcpy(outside.data() + 32, &far, 4);
    Aligned b(outside);
    EXPECT_FALSE(locate(b));
    EXPECT_TRUE(b.same(outside));
}

TEST_F(AttribDataTest, UnbuiltTypeIsRefusedNotCrashed)
{
    const Bytes image = KinetraTools::writeFixedAttrib(27, 32, {});
    Aligned a(image);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(locate(a));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("type 27"), std::string::npos);
}

TEST_F(AttribDataTest, UnevenTerrainDefaults)
{
    AttribDataHandle handle;
    AttribData* state = KR::createUnevenTerrainAttrib(handle, allocator, KR::ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_FOOT_STATE);
    EXPECT_EQ(handle.m_format.size, 320u);
    uint8_t* legs = static_cast<uint8_t*>(KR::getUnevenTerrainLegRecords(state));
    EXPECT_EQ(legs - state->bytes(), 96);
    uint32_t words[4];
    std::memcpy(words, legs + 112 + 96, 16);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
    EXPECT_EQ(words[3], 0xFFFFFFFFu);
}

} // namespace
