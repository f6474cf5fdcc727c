// The behaviour layer's definition attributes: their stored layout and
// their kinds in network descriptions.

#include "BehaviourNodeWriter.h"
#include "AssetWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using KinetraTools::Bytes;

uint32_t u32BehaviourNodeWriter(const Bytes& b, uint32_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

float f32(const Bytes& b, uint32_t at)
{
    float v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(BehaviourNodeWriter, SetupAndParametersLayout)
{
    const Bytes setup = KinetraTools::writeBehaviourSetupAttrib(5, {0, 0xFFFF});
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 0) & 0xFFFF, 94u);
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 16), 5u);
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 20), 32u);            // the input table follows the record
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 32) & 0xFFFF, 8u);    // an unsigned-int array
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 48), 2u);             // its count
    EXPECT_EQ(u32BehaviourNodeWriter(setup, 64 + 4), 0xFFFFu);    // entry 1: no connection

    const Bytes params = KinetraTools::writeBehaviourParametersAttrib({{7}, {1.5f, 2.5f}, {25, 26}, {21}});
    EXPECT_EQ(u32BehaviourNodeWriter(params, 0) & 0xFFFF, 95u);
    // The four tables one after another from 48, each 48 bytes for up to four entries.
    const uint32_t at[4] = {48, 96, 144, 192};
    const uint32_t types[4] = {8, 9, 8, 8};
    for (uint32_t t = 0; t < 4; ++t)
    {
        EXPECT_EQ(u32BehaviourNodeWriter(params, 16 + 4 * t), at[t]) << t;
        EXPECT_EQ(u32BehaviourNodeWriter(params, at[t]) & 0xFFFF, types[t]) << t;
    }
    EXPECT_EQ(f32(params, 96 + 32 + 4), 2.5f);
    EXPECT_EQ(u32BehaviourNodeWriter(params, 144 + 32 + 4), 26u);
    EXPECT_EQ(params.size(), 240u);

    // Empty tables are 32-byte array records with no elements.
    const Bytes empty = KinetraTools::writeBehaviourParametersAttrib({});
    EXPECT_EQ(empty.size(), 48u + 4 * 32u);
    EXPECT_EQ(u32BehaviourNodeWriter(empty, 28), 48u + 3 * 32u);

    const Bytes body = KinetraTools::writeBodyDefAttrib(9);
    EXPECT_EQ(u32BehaviourNodeWriter(body, 0) & 0xFFFF, 91u);
    EXPECT_EQ(u32BehaviourNodeWriter(body, 16), 9u);
    EXPECT_EQ(u32BehaviourNodeWriter(KinetraTools::writeInteractionProxyDefAttrib(3), 0) & 0xFFFF, 92u);
}

TEST(BehaviourNodeWriter, KindsInNetworkDescriptions)
{
    auto net = [](const std::string& attribs) {
        return R"({"assets": [{"id": 1, "networkDef": {"animSets": 1, "queuingTables": [{}],
            "nodes": [{"type": 9, "children": [1], "queuingTable": 0},
                      {"type": 1, "parent": 0, "queuingTable": 0, "attribs": [)" +
               attribs + "]}]}}]}";
    };
    Bytes bundle;
    std::string error;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(
        net(R"({"behaviourSetup": {"behaviourID": 5, "inputs": [0, 65535]}},
               {"behaviourParameters": {"ints": [1], "floats": [0.5], "inputSemantics": [25],
                                        "outputSemantics": [26]}},
               {"bodyDef": 7}, {"interactionProxyDef": 0})"),
        bundle, error))
        << error;

    const struct
    {
        const char* attrib;
        const char* path;
    } bad[] = {
        {R"({"behaviourSetup": {"inputs": [0]}})", "behaviourID"},
        {R"({"behaviourSetup": {"behaviourID": 5, "extra": 1}})", "extra"},
        {R"({"behaviourParameters": {"inputSemantics": [70000]}})", "inputSemantics"},
        {R"({"behaviourParameters": {"floats": ["x"]}})", "floats"},
        {R"({"bodyDef": -1})", "bodyDef"},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.attrib);
        bundle.clear();
        error.clear();
        EXPECT_FALSE(KinetraTools::writeBundleFromJson(net(c.attrib), bundle, error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
}

} // namespace
