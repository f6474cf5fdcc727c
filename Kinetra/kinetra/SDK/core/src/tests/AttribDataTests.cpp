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
    EXPECT_EQ(random->m_value, 1u);
    EXPECT_EQ(random->m_carry, QMP::hashUInt32(1));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&random->m_carry) - random->bytes(), 20);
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

// A transform buffer made with its channel arrays unwritten, in memory full of
// 0xFF bytes, is byte for byte the cleared one once its arrays are written:
// every byte outside them is cleared or set, whatever the channel count (the
// flag words and the gap before the arrays change with it, and past 128
// channels the front no longer fits the fixed-size clear).
TEST_F(AttribDataTest, UnwrittenTransformBufferIsTheClearedOneOnceItsChannelsAreWritten)
{
    for (uint32_t channels = 0; channels <= 140; ++channels)
    {
        SCOPED_TRACE(channels);
        QMP::Memory::Requirements bufferReqs;
        const QMP::Memory::Requirements reqs = KR::AttribDataTransformBuffer::getMemoryRequirements(channels, bufferReqs);
        std::vector<uint8_t> storage[2];
        AttribData* built[2];
        for (int i = 0; i < 2; ++i)
        {
            storage[i].assign(reqs.size + 16, i == 0 ? 0x00 : 0xFF);
            QMP::Memory::Resource resource{
                reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage[i].data()) + 15) & ~uintptr_t{15}),
                reqs.size};
            built[i] = KR::AttribDataTransformBuffer::init(resource, bufferReqs, channels, 3,
                                                           i == 0 ? KR::ChannelFill::Cleared
                                                                  : KR::ChannelFill::Unwritten);
            QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(built[i])->m_transformBuffer.get();
            const uint32_t padded = (channels + 3u) & ~3u;
            for (uint32_t c = 0; c < padded; ++c)
            {
                *buffer->getPosQuatChannelPos(c) = {float(c), 1.0f, 2.0f, 0.0f};
                *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
            }
            EXPECT_EQ(resource.bytesLeft, 0u);
        }
        EXPECT_EQ(std::memcmp(built[0], built[1], reqs.size), 0);
        // Both are the same built buffer in their own block.
        KR::AttribDataTransformBuffer::dislocate(built[0]);
        KR::AttribDataTransformBuffer::dislocate(built[1]);
        EXPECT_EQ(std::memcmp(built[0], built[1], reqs.size), 0);
    }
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
    const uint32_t expectedEnd[4] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    auto expectLegEnds = [&] {
        for (uint32_t leg = 0; leg < KR::kUnevenTerrainNumLegs; ++leg)
        {
            uint32_t words[4];
            std::memcpy(words, legs + leg * 112 + 96, 16);
            for (uint32_t i = 0; i < 4; ++i)
                EXPECT_EQ(words[i], expectedEnd[i]) << "leg " << leg << " word " << i;
        }
    };
    expectLegEnds();

    // reset() clears the flag and rewrites only the last four words of each
    // 112-byte leg record; the rest of the records and the bytes after them
    // are left as they were.
    std::memset(legs, 0x5A, 2 * 112);
    *(state->bytes() + 80) = 1;
    static_cast<KR::AttribDataPredictiveUnevenTerrainFootState*>(state)->reset();
    EXPECT_EQ(*(state->bytes() + 80), 0);
    expectLegEnds();
    for (uint32_t leg = 0; leg < KR::kUnevenTerrainNumLegs; ++leg)
    {
        for (uint32_t i = 0; i < 96; ++i)
            ASSERT_EQ(legs[leg * 112 + i], 0x5A) << "leg " << leg << " byte " << i;
    }
}

template <typename T>
T at(const AttribData* attrib, uint32_t offset)
{
    T value;
    std::memcpy(&value, attrib->bytes() + offset, sizeof(T));
    return value;
}

TEST_F(AttribDataTest, ValueRequirementsAndZeroAndDefaultCreates)
{
    const QMP::Memory::Requirements reqs[] = {
        KR::AttribDataBool::getMemoryRequirements(),    KR::AttribDataUInt::getMemoryRequirements(),
        KR::AttribDataInt::getMemoryRequirements(),     KR::AttribDataFloat::getMemoryRequirements(),
        KR::AttribDataVector3::getMemoryRequirements(), KR::AttribDataVector4::getMemoryRequirements()};
    for (const QMP::Memory::Requirements& r : reqs)
    {
        EXPECT_EQ(r.size, 32u);
        EXPECT_EQ(r.alignment, 16u);
    }
    EXPECT_EQ(KR::AttribDataTrajectoryDeltaTransform::getMemoryRequirements().size, 64u);
    EXPECT_EQ(KR::AttribDataTransform::getMemoryRequirements().size, 48u);

    struct Case
    {
        const char* name;
        AttribData* (*create)(AttribDataHandle&, QMP::MemoryAllocator&);
        uint16_t type;
        float expected[4]; // the four payload words at 16 as floats
    } cases[] = {
        {"true", KR::AttribDataBool::createTrue, 0, {1.4e-45f, 0, 0, 0}}, // the byte 1
        {"uint zero", KR::AttribDataUInt::createZero, 1, {0, 0, 0, 0}},
        {"int zero", KR::AttribDataInt::createZero, 2, {0, 0, 0, 0}},
        {"float zero", KR::AttribDataFloat::createZero, 3, {0, 0, 0, 0}},
        {"vector3 zero", KR::AttribDataVector3::createZero, 4, {0, 0, 0, 0}},
        {"vector4 default", KR::AttribDataVector4::createDefault, 5, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        AttribDataHandle handle;
        AttribData* attrib = c.create(handle, allocator);
        ASSERT_NE(attrib, nullptr) << c.name;
        EXPECT_EQ(attrib->m_typeID, c.type) << c.name;
        EXPECT_EQ(attrib->m_refCount, 0u) << c.name;
        EXPECT_EQ(handle.m_format.size, 32u) << c.name;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(at<float>(attrib, 16 + 4 * i), c.expected[i]) << c.name << " word " << i;
    }

    AttribDataHandle a;
    AttribDataHandle b;
    AttribData* v = KR::AttribDataVector3::create(a, allocator, QMP::Vector3(1.0f, 2.0f, 3.0f, 4.0f));
    AttribData* w = KR::AttribDataVector3::createZero(b, allocator);
    KR::AttribDataVector3::copy(v, w);
    EXPECT_EQ(at<float>(w, 28), 4.0f); // the fourth float is copied too
}

TEST_F(AttribDataTest, TransformVelocityAndStateCreates)
{
    AttribDataHandle handle;
    AttribData* delta = KR::AttribDataTrajectoryDeltaTransform::create(handle, allocator, 2);
    EXPECT_EQ(delta->m_typeID, 14u);
    EXPECT_EQ(delta->m_refCount, 2u);
    EXPECT_EQ(at<float>(delta, 16), 0.0f);
    EXPECT_EQ(at<float>(delta, 28), 1.0f); // attitude w
    EXPECT_EQ(at<float>(delta, 32), 0.0f);
    EXPECT_EQ(at<uint8_t>(delta, 48), 0u);

    AttribData* transform = KR::AttribDataTransform::createIdentity(handle, allocator);
    EXPECT_EQ(transform->m_typeID, 15u);
    EXPECT_EQ(at<float>(transform, 16), 0.0f);
    EXPECT_EQ(at<float>(transform, 44), 1.0f);

    AttribData* velocity = KR::AttribDataVelocity::create(handle, allocator, QMP::Vector3(1.0f, -2.0f, 3.0f),
                                                          QMP::Vector3(0.5f, 0.25f, -0.125f));
    EXPECT_EQ(velocity->m_typeID, 16u);
    EXPECT_EQ(handle.m_format.size, 48u);
    EXPECT_EQ(at<float>(velocity, 20), -2.0f);
    EXPECT_EQ(at<float>(velocity, 40), -0.125f);

    AttribData* closest = KR::AttribDataClosestAnimState::create(handle, allocator);
    EXPECT_EQ(closest->m_typeID, 40u);
    AttribDataHandle other;
    AttribData* copy = KR::AttribDataClosestAnimState::create(other, allocator);
    for (uint32_t i = 0; i < 5; ++i)
    {
        const uint32_t value = 100 + i;
        std::memcpy(closest->bytes() + 16 + 4 * i, &value, 4);
    }
    closest->bytes()[36] = 0x03;
    closest->bytes()[37] = 0x04;
    KR::AttribDataClosestAnimState::copy(closest, copy);
    EXPECT_EQ(at<uint32_t>(copy, 16), 100u);
    EXPECT_EQ(at<uint32_t>(copy, 32), 104u);
    EXPECT_EQ(at<uint8_t>(copy, 36), 1u);
    EXPECT_EQ(at<uint8_t>(copy, 37), 0u);

    struct StateCase
    {
        AttribData* (*create)(AttribDataHandle&, QMP::MemoryAllocator&, uint16_t);
        uint16_t type;
        uint32_t size;
    } states[] = {{KR::AttribDataPhysicsGrouperState::create, 52, 32},
                  {KR::AttribDataOperatorSmoothDampState::create, 55, 64},
                  {KR::AttribDataOperatorRateOfChangeState::create, 56, 48},
                  {KR::AttribDataTransitSyncEventsState::create, 65, 32}};
    for (const StateCase& c : states)
    {
        AttribData* attrib = c.create(handle, allocator, 7);
        EXPECT_EQ(attrib->m_typeID, c.type);
        EXPECT_EQ(attrib->m_refCount, 7u);
        EXPECT_EQ(handle.m_format.size, c.size);
        for (uint32_t offset = 16; offset < c.size; ++offset)
            EXPECT_EQ(attrib->bytes()[offset], 0u) << c.type << " byte " << offset;
    }

    int object = 0;
    auto* pointer =
        static_cast<KR::AttribDataPhysicsObjectPointer*>(KR::AttribDataPhysicsObjectPointer::create(handle, allocator, &object));
    EXPECT_EQ(pointer->m_typeID, 83u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&pointer->m_object) - pointer->bytes(), 16);
    EXPECT_EQ(pointer->m_object, &object);
}

TEST_F(AttribDataTest, TypedArraysAndInitInAResource)
{
    EXPECT_EQ(KR::AttribDataBoolArray::getMemoryRequirements(17).size, 64u);
    EXPECT_EQ(KR::AttribDataIntArray::getMemoryRequirements(5).size, 64u);
    EXPECT_EQ(KR::AttribDataFloatArray::getMemoryRequirements(4).size, 48u);

    AttribDataHandle handle;
    AttribData* bools = KR::AttribDataBoolArray::create(handle, allocator, 3);
    EXPECT_EQ(bools->m_typeID, 6u);
    EXPECT_EQ(at<uint32_t>(bools, 16), 3u);
    EXPECT_EQ(static_cast<KR::AttribDataArray*>(bools)->values<uint8_t>(), bools->bytes() + 32);

    AttribData* floats = KR::AttribDataFloatArray::create(handle, allocator, 4);
    EXPECT_EQ(floats->m_typeID, 9u);
    EXPECT_EQ(handle.m_format.size, 48u);

    alignas(16) uint8_t memory[160];
    std::memset(memory, 0xAB, sizeof(memory));
    QMP::Memory::Resource resource{memory + 4, sizeof(memory) - 4}; // starts misaligned
    AttribData* ints = KR::AttribDataIntArray::init(resource, 5, 9);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ints), memory + 16);
    EXPECT_EQ(ints->m_typeID, 7u);
    EXPECT_EQ(ints->m_refCount, 9u);
    EXPECT_EQ(ints->m_allocator, nullptr);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(at<uint32_t>(ints, 32 + 4 * i), 0u);
    EXPECT_EQ(resource.ptr, memory + 16 + 64);
    AttribData* moreFloats = KR::AttribDataFloatArray::init(resource, 2, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moreFloats), memory + 80);
    EXPECT_EQ(moreFloats->m_typeID, 9u);
}

TEST_F(AttribDataTest, PhysicsNodeStateInitMatchesCreate)
{
    const uint32_t channels = 3;
    const QMP::Memory::Requirements reqs = KR::AttribDataPhysicsNodeState::getMemoryRequirements(channels);
    std::vector<uint8_t> storage(reqs.size + 32, 0xCD);
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    QMP::Memory::Resource resource{base, reqs.size};
    AttribData* built = KR::AttribDataPhysicsNodeState::init(resource, channels, 5);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(built), base);
    EXPECT_EQ(resource.bytesLeft, 0u);

    AttribDataHandle handle;
    AttribData* created = KR::AttribDataPhysicsNodeState::create(handle, allocator, channels, 5);
    ASSERT_EQ(handle.m_format.size, reqs.size);
    EXPECT_EQ(built->m_allocator, nullptr);
    EXPECT_EQ(at<uint8_t>(built, 32), 0u);
    EXPECT_EQ(at<uint8_t>(built, 33), 1u);
    EXPECT_EQ(at<uint16_t>(built, 48), KR::ATTRIB_TYPE_TRANSFORM_BUFFER);
    EXPECT_EQ(at<uint16_t>(built, 50), 0u);
    // Apart from the allocator, the two are the same bytes (offsets are
    // relative to their own fields, so the blocks compare equal).
    EXPECT_EQ(std::memcmp(built->bytes() + 16, created->bytes() + 16, reqs.size - 16), 0);
    EXPECT_EQ(static_cast<KR::AttribDataPhysicsNodeState*>(built)->getTransforms()->m_transformBuffer->m_length,
              channels);
}

TEST_F(AttribDataTest, UnevenTerrainLayouts)
{
    struct Case
    {
        AttribData* (*create)(AttribDataHandle&, QMP::MemoryAllocator&, uint16_t);
        uint16_t type;
        uint32_t size, countAt, pointerAt, recordsAt;
    } cases[] = {{KR::AttribDataUnevenTerrainIKSetup::create, 74, 864, 236, 240, 256},
                 {KR::AttribDataUnevenTerrainFootLiftingTarget::create, 75, 160, 16, 20, 32},
                 {KR::AttribDataBasicUnevenTerrainState::create, 76, 704, 84, 88, 96},
                 {KR::AttribDataPredictiveUnevenTerrainState::create, 78, 1088, 176, 180, 192},
                 {KR::AttribDataPredictiveUnevenTerrainFootState::create, 79, 320, 84, 88, 96}};
    for (const Case& c : cases)
    {
        AttribDataHandle handle;
        AttribData* attrib = c.create(handle, allocator, 1);
        ASSERT_NE(attrib, nullptr);
        EXPECT_EQ(attrib->m_typeID, c.type);
        EXPECT_EQ(handle.m_format.size, c.size);
        EXPECT_EQ(handle.m_format.alignment, 16u);
        EXPECT_EQ(at<uint32_t>(attrib, c.countAt), 2u);
        // The pointer is stored relative to its own field.
        EXPECT_EQ(at<uint32_t>(attrib, c.pointerAt), c.recordsAt - c.pointerAt) << c.type;
        EXPECT_EQ(static_cast<uint8_t*>(KR::getUnevenTerrainLegRecords(attrib)), attrib->bytes() + c.recordsAt);

        // Relocation after a block copy points at the copy's own records.
        std::vector<uint8_t> storage(c.size + 16);
        auto* copy = reinterpret_cast<AttribData*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
        std::memcpy(copy, attrib, c.size);
        Manager::getAttribDataTypeRelocateFn(c.type)(copy);
        EXPECT_EQ(static_cast<uint8_t*>(KR::getUnevenTerrainLegRecords(copy)), copy->bytes() + c.recordsAt);
    }

    AttribDataHandle handle;
    AttribData* setup = KR::AttribDataUnevenTerrainIKSetup::create(handle, allocator);
    EXPECT_EQ(at<uint32_t>(setup, 224), 0u);
    EXPECT_EQ(at<uint8_t>(setup, 232), 0u);
    AttribData* target = KR::AttribDataUnevenTerrainFootLiftingTarget::create(handle, allocator);
    EXPECT_EQ(at<uint8_t>(target, 32 + 48), 0u);
    EXPECT_EQ(at<uint8_t>(target, 32 + 64 + 49), 0u);
}

TEST_F(AttribDataTest, PredictiveUnevenTerrainLegResetAndHistory)
{
    AttribDataHandle handle;
    auto* state = static_cast<KR::AttribDataPredictiveUnevenTerrainState*>(
        KR::AttribDataPredictiveUnevenTerrainState::create(handle, allocator));
    EXPECT_EQ(at<uint64_t>(state, 160), 0u);
    EXPECT_EQ(at<uint16_t>(state, 168), 0u);
    EXPECT_EQ(at<uint32_t>(state, 172), 0u);
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const uint32_t base = 192 + 448 * leg;
        EXPECT_EQ(reinterpret_cast<uint8_t*>(state->getLeg(leg)), state->bytes() + base);
        for (uint32_t offset = 0; offset < 220; ++offset)
            ASSERT_EQ(state->bytes()[base + offset], 0u) << leg << "/" << offset;
        for (uint32_t word = 0; word < 3; ++word)
            EXPECT_EQ(at<uint32_t>(state, base + 220 + 4 * word), 0xFFFFFFFFu);
        for (uint32_t offset = 232; offset < 448; ++offset)
            ASSERT_EQ(state->bytes()[base + offset], 0u) << leg << "/" << offset;
    }

    // Six entries into leg 1: the ring holds the last four, the count stops at 4.
    struct Step
    {
        float value;
        uint32_t slotAfter, countAfter;
    } steps[] = {{1.0f, 1, 1}, {2.0f, 2, 2}, {3.0f, 3, 3}, {4.0f, 0, 4}, {5.0f, 1, 4}, {6.0f, 2, 4}};
    for (const Step& s : steps)
    {
        state->addHistoryEntry(1, QMP::Vector3(s.value, 0.0f, 0.0f), QMP::Vector3(0.0f, s.value, 0.0f), s.value);
        EXPECT_EQ(at<uint32_t>(state, 192 + 448 + 212), s.slotAfter) << s.value;
        EXPECT_EQ(at<uint32_t>(state, 192 + 448 + 208), s.countAfter) << s.value;
    }
    const float expectedValues[4] = {5.0f, 6.0f, 3.0f, 4.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(at<float>(state, 192 + 448 + 192 + 4 * i), expectedValues[i]);
        EXPECT_EQ(at<float>(state, 192 + 448 + 64 + 16 * i), expectedValues[i]);       // first vector's x
        EXPECT_EQ(at<float>(state, 192 + 448 + 128 + 16 * i + 4), expectedValues[i]); // second vector's y
    }
    EXPECT_EQ(at<uint32_t>(state, 192 + 208), 0u); // leg 0 untouched

    // Reset: state, history and flags cleared, tracked words back to
    // 0xFFFFFFFF, tracked flag, vector and values cleared; the u16 stays.
    KR::PredictiveUnevenTerrainLeg* leg = state->getLeg(1);
    std::memset(leg->m_state, 0x11, sizeof(leg->m_state));
    leg->m_historyFlags[0] = 1;
    leg->m_historyFlags[1] = 1;
    leg->m_trackedWords[1] = 5;
    leg->m_trackedFlag = 1;
    leg->m_trackedVector = QMP::Vector3(1.0f, 2.0f, 3.0f, 4.0f);
    leg->m_trackedValues[2] = 9;
    leg->m_trackedCount = 3;
    state->resetLeg(1);
    const uint32_t base = 192 + 448;
    for (uint32_t offset = 0; offset < 220; ++offset)
        ASSERT_EQ(state->bytes()[base + offset], 0u) << offset;
    for (uint32_t word = 0; word < 3; ++word)
        EXPECT_EQ(at<uint32_t>(state, base + 220 + 4 * word), 0xFFFFFFFFu);
    for (uint32_t offset = 232; offset < 268; ++offset)
        ASSERT_EQ(state->bytes()[base + offset], 0u) << offset;
    EXPECT_EQ(at<uint16_t>(state, base + 268), 3u);
}

TEST_F(AttribDataTest, PredictiveUnevenTerrainFootStateReset)
{
    AttribDataHandle handle;
    auto* state = static_cast<KR::AttribDataPredictiveUnevenTerrainFootState*>(
        KR::AttribDataPredictiveUnevenTerrainFootState::create(handle, allocator));
    state->bytes()[80] = 1;
    std::memset(state->bytes() + 96, 0x5A, 224); // both leg records
    state->reset();
    EXPECT_EQ(at<uint8_t>(state, 80), 0u);
    for (uint32_t leg = 0; leg < 2; ++leg)
    {
        const uint32_t end = 96 + 112 * leg + 96;
        EXPECT_EQ(at<uint32_t>(state, end), 0u);
        EXPECT_EQ(at<uint32_t>(state, end + 4), 0u);
        EXPECT_EQ(at<uint32_t>(state, end + 8), 0xFFFFFFFFu);
        EXPECT_EQ(at<uint32_t>(state, end + 12), 0xFFFFFFFFu);
        EXPECT_EQ(state->bytes()[end - 1], 0x5Au); // the rest of the record is not the reset's
    }
}

} // namespace
