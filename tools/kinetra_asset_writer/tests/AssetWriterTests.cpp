#include "AssetWriter.h"
#include "KR/AttribDataTypes.h"
#include "KR/Manager.h"
#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using KinetraTools::Bytes;

uint32_t u32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The assets of a bundle as the headers describe them.
struct ReadAsset
{
    uint32_t type, id, size, alignment;
    size_t dataOffset;
};

std::vector<ReadAsset> walk(const Bytes& bundle)
{
    std::vector<ReadAsset> assets;
    size_t at = 0;
    while (bundle.size() - at > 40)
    {
        EXPECT_EQ(u32(bundle, at), 23u);
        EXPECT_EQ(u32(bundle, at + 4), 0u);
        ReadAsset a{u32(bundle, at + 8), u32(bundle, at + 12), u32(bundle, at + 32), u32(bundle, at + 36), 0};
        a.dataOffset = (at + 40 + a.alignment - 1) & ~size_t(a.alignment - 1);
        assets.push_back(a);
        at = (a.dataOffset + a.size + 3) & ~size_t(3);
    }
    return assets;
}

TEST(AssetWriter, BundleLayout)
{
    KinetraTools::BundleAsset first;
    first.type = 7;
    first.id = 0x10;
    first.data = {1, 2, 3, 4, 5};
    KinetraTools::BundleAsset second;
    second.type = 1;
    second.id = 0x20;
    second.alignment = 16;
    second.data = Bytes(16, 0xAB);
    const Bytes bundle = KinetraTools::writeBundle({first, second});
    const std::vector<ReadAsset> assets = walk(bundle);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].dataOffset, 40u);
    EXPECT_EQ(assets[1].dataOffset, 96u); // 40 + 5 -> 48, + 40 = 88 -> 96
    EXPECT_EQ(bundle.size(), 112u);
    EXPECT_EQ(bundle[96], 0xAB);
}

TEST(AssetWriter, JsonRoundTripThroughTheRuntime)
{
    const std::string json = R"({"assets": [
        {"type": 13, "id": 1, "stringTableSet": [[{"id": 5, "name": "walk.asa"}], [{"id": 5, "name": "asa"}]]},
        {"type": 14, "id": 2, "alignment": 16, "floatArray": [0.5, 1.5, 2.5]},
        {"type": 15, "id": 3, "alignment": 16,
         "transformBuffer": [{"position": [1, 2, 3], "attitude": [0, 0, 0, 1]},
                             {"position": [4, 5, 6], "attitude": [0, 1, 0, 0], "used": false}]}
    ]})";
    tavtest::TempDir dir;
    Bytes bundle;
    std::string error;
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(json, bundle, error)) << error;
    {
        std::ofstream out(dir.Path() / "fixture.qmb", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    }
    std::ifstream in(dir.Path() / "fixture.qmb", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string read = text.str();
    ASSERT_EQ(read.size(), bundle.size());

    alignas(16) static uint8_t buffer[4096];
    std::memcpy(buffer, read.data(), read.size());
    const Bytes copy(buffer, buffer + read.size());
    const std::vector<ReadAsset> assets = walk(copy);
    ASSERT_EQ(assets.size(), 3u);

    // The string-table set: five offsets, the first two tables read back.
    uint8_t* set = buffer + assets[0].dataOffset;
    auto* clips = reinterpret_cast<QMP::IDMappedStringTable*>(set + u32(copy, assets[0].dataOffset));
    auto* formats = reinterpret_cast<QMP::IDMappedStringTable*>(set + u32(copy, assets[0].dataOffset + 4));
    ASSERT_TRUE(clips->locate(assets[0].size - u32(copy, assets[0].dataOffset)));
    ASSERT_TRUE(formats->locate(assets[0].size - u32(copy, assets[0].dataOffset + 4)));
    EXPECT_STREQ(clips->getStringForID(5), "walk.asa");
    EXPECT_STREQ(formats->getStringForID(5), "asa");

    ASSERT_EQ(KR::Manager::initLibrary(), 1u);
    auto* floats = reinterpret_cast<KR::AttribData*>(buffer + assets[1].dataOffset);
    ASSERT_TRUE(KR::Manager::getAttribDataTypeLocateFn(floats->m_typeID)(floats, assets[1].size));
    EXPECT_EQ(static_cast<KR::AttribDataArray*>(floats)->values<float>()[2], 2.5f);

    auto* transforms = reinterpret_cast<KR::AttribData*>(buffer + assets[2].dataOffset);
    ASSERT_TRUE(KR::Manager::getAttribDataTypeLocateFn(13)(transforms, assets[2].size));
    QMP::DataBuffer* data = static_cast<KR::AttribDataTransformBuffer*>(transforms)->m_transformBuffer.get();
    EXPECT_EQ(data->getLength(), 2u);
    EXPECT_EQ(data->getPosQuatChannelPos(1)->z, 6.0f);
    EXPECT_TRUE(data->isChannelUsed(0));
    EXPECT_FALSE(data->isChannelUsed(1));
    EXPECT_FALSE(data->isFull());
    KR::Manager::getAttribDataTypeDislocateFn(13)(transforms);
    EXPECT_EQ(std::memcmp(transforms, read.data() + assets[2].dataOffset, assets[2].size), 0);
    KR::Manager::termLibrary();
}

TEST(AssetWriter, JsonErrorsAreReported)
{
    struct Case
    {
        const char* json;
        const char* message;
    } cases[] = {
        {"{", "JSON"},
        {R"({"things": []})", "$.assets: expected an array"},
        {R"({"assets": [{"id": 1, "bytes": []}]})", "$.assets[0].type: expected a whole number"},
        {R"({"assets": [{"type": 1, "id": 1, "alignment": 3, "bytes": []}]})", "power of two"},
        {R"({"assets": [{"type": 1, "id": 1, "bytes": [256]}]})", "0 to 255"},
        {R"({"assets": [{"type": 1, "id": 1}]})", "exactly one of"},
        {R"({"assets": [{"type": 1, "id": 1, "boolArray": [2]}]})", "expected true or false"},
    };
    for (const Case& c : cases)
    {
        Bytes bundle;
        std::string error;
        EXPECT_FALSE(KinetraTools::writeBundleFromJson(c.json, bundle, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
