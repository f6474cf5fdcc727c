#include "TavParticleEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int32_t ParseText(TavParticleEffectDef* def, const std::string& text, std::string* error = nullptr)
{
    return def->Parse(text.data(), text.size(), error);
}

TEST(TavParticleEffectTest, ReadsEmittersAndKindsIgnoringUnknownKeys)
{
    const std::string text = R"({
      "Emitters": [ { "ParticleType": "Spark", "CreationMode": "sinusoidal", "EmissionRate": 12,
                      "GroundResponseType": "Stick", "PositionOffset": [1, 2, 3], "Immortal": true,
                      "Speed": "fast", "PositionVariance": [1, 2], "Active": true, "Name": "x" } ],
      "Particles": [ { "Name": "Spark", "BlendMode": "Transparent", "TextureAddress": "wrap",
                       "SizeVariancePercentage": 50, "AtlasNumberOfFrames": 4,
                       "AtlasStartCoord": [0, 0], "AtlasFrameSize": [0.25, 0.5], "Velocity": 7 } ],
      "Comment": "ignored" })";
    TavParticleEffectDef def;
    std::string error;
    ASSERT_EQ(ParseText(&def, text, &error), 1) << error;
    ASSERT_EQ(def.emitters.size(), 1u);
    const TavParticleEmitterDef& e = def.emitters[0];
    EXPECT_EQ(e.kindIndex, 0);
    EXPECT_EQ(e.creationMode, TavParticleEmitterDef::kSinusoidal);
    EXPECT_EQ(e.emissionRate, 12.0f);
    EXPECT_EQ(e.groundResponse, TavParticleEmitterDef::kGroundStick);
    EXPECT_EQ(e.positionOffset[2], 3.0f);
    EXPECT_TRUE(e.immortal);
    EXPECT_EQ(e.speed, 0.0f);               // not a number: default kept
    EXPECT_EQ(e.positionVariance[0], 0.0f); // two numbers: default kept
    const TavParticleKindDef& k = def.kinds[0];
    EXPECT_EQ(k.blendMode, TavParticleKindDef::kTransparent);
    EXPECT_EQ(k.textureAddress, TavParticleKindDef::kWrap);
    EXPECT_FLOAT_EQ(k.sizeVariance, 0.5f);
    EXPECT_EQ(k.atlasFrames, 4);
    EXPECT_EQ(k.atlasFrameSize[1], 0.5f);
    EXPECT_EQ(k.gradient.colours[0], 0xFF0000FFu); // no arrays: a new gradient
}

TEST(TavParticleEffectTest, BlendModeNamesAreExactAndFallBackToAdditive)
{
    const struct {
        const char* mode;
        int32_t expected;
    } cases[] = {{"Subtract", 2}, {"subtract", 1}, {"additive", 1}, {"Transparent", 0}, {"Glow", 1}};
    for (const auto& c : cases) {
        TavParticleEffectDef def;
        const std::string text = std::string(R"({"Emitters": [], "Particles": [{"BlendMode": ")") + c.mode + "\"}]}";
        ASSERT_EQ(ParseText(&def, text), 1) << c.mode;
        EXPECT_EQ(def.kinds[0].blendMode, c.expected) << c.mode;
    }
}

TEST(TavParticleEffectTest, BrokenFilesAreRefusedWithAReason)
{
    const char* cases[] = {
        "not json",
        "[1, 2]",
        R"({"Emitters": []})",
        R"({"Emitters": {}, "Particles": []})",
        R"({"Emitters": [{"CreationMode": "Pulsing"}], "Particles": []})",
        R"({"Emitters": [{"GroundResponseType": "Slide"}], "Particles": []})",
        R"({"Emitters": [], "Particles": [{"TextureAddress": "Border"}]})",
        R"({"Emitters": [], "Particles": [{"AtlasNumberOfFrames": 3, "AtlasStartCoord": [0, 0]}]})",
        R"({"Emitters": [], "Particles": [{"ColourGradientRed": [1], "ColourGradientGreen": [1],
            "ColourGradientBlue": [1], "ColourGradientAlpha": [1]}]})",
        R"({"Emitters": [], "Particles": [{"ColourGradientRed": [1, 0], "ColourGradientGreen": [1, 0],
            "ColourGradientBlue": [1, 0]}]})",
        R"({"Emitters": [], "Particles": [3]})",
        R"({"Emitters": [7], "Particles": []})",
        // A texture name is a plain name inside the resource folder.
        R"({"Emitters": [], "Particles": [{"TextureFilePath": "../../../../etc/passwd"}]})",
        R"({"Emitters": [], "Particles": [{"TextureFilePath": "/etc/passwd"}]})",
        R"({"Emitters": [], "Particles": [{"TextureFilePath": "DOCUMENTS:profile.json"}]})",
        R"({"Emitters": [], "Particles": [{"TextureFilePath": "textures/./spark.tga"}]})",
    };
    for (const char* text : cases) {
        TavParticleEffectDef def;
        std::string error;
        EXPECT_EQ(ParseText(&def, text, &error), 0) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(def.emitters.empty() && def.kinds.empty()) << text;
    }
}

TEST(TavParticleEffectTest, TooManyGradientKeysOrEntriesAreRefused)
{
    std::string keys = "[";
    for (int i = 0; i < 66; ++i)
        keys += i ? ",0.5" : "0.5";
    keys += "]";
    const std::string text = R"({"Emitters": [], "Particles": [{"ColourGradientRed": )" + keys +
                             R"(, "ColourGradientGreen": )" + keys + R"(, "ColourGradientBlue": )" + keys +
                             R"(, "ColourGradientAlpha": )" + keys + "}]}";
    TavParticleEffectDef def;
    EXPECT_EQ(ParseText(&def, text), 0);

    std::string many = R"({"Particles": [], "Emitters": [)";
    for (int i = 0; i < 65; ++i)
        many += i ? ",{}" : "{}";
    many += "]}";
    EXPECT_EQ(ParseText(&def, many), 0);
}

TEST(TavParticleEffectTest, AnEmitterNamingNoParticleIsDroppedAndTheRestKept)
{
    TavParticleEffectDef def;
    const std::string text = R"({"Emitters": [{"ParticleType": "Missing"}, {"ParticleType": "Smoke"}],
                                 "Particles": [{"Name": "Smoke"}]})";
    ASSERT_EQ(ParseText(&def, text), 1);
    ASSERT_EQ(def.emitters.size(), 1u);
    EXPECT_EQ(def.emitters[0].particleType, "Smoke");
}

TEST(TavParticleEffectTest, TwoKeyGradientRampsAcrossTheEntries)
{
    TavParticleEmitterColourGradient g;
    const float zero1[2] = {0, 1};
    const float one[2] = {1, 1};
    g.Build(zero1, zero1, zero1, one, 2);
    EXPECT_EQ(g.colours[0], 0xFF000000u);
    EXPECT_EQ(g.colours[32], 0xFF7F7F7Fu);
    EXPECT_EQ(g.colours[63], 0xFFFFFFFFu);
    // Components outside 0..1 clamp.
    const float over[4] = {1.5f, -0.5f, 0.5f, 1};
    EXPECT_EQ(TavParticleEmitterColourGradient::Pack(over), 0xFF7F00FFu);
}

TEST(TavParticleEffectTest, PoolCapacityIsBoundedAndNeverEmpty)
{
    const struct {
        float rate, life, variance;
        int32_t capacity;
    } cases[] = {{5, 1, 0, 5}, {5, 1, 0.5f, 7}, {0.5f, 1, 0, 1}, {0, 0, 0, 1}, {-3, 2, 0, 1},
                 {1e30f, 1e30f, 0, 4096}, {NAN, 1, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TavParticleEffectDef::PoolCapacity(c.rate, c.life, c.variance), c.capacity) << c.rate;
}

TEST(TavParticleEffectTest, RateFiveSpawnsFiveParticlesASecond)
{
    float carry = 0;
    int spawned = 0;
    int firstSpawnStep = 0;
    for (int step = 1; step <= 60; ++step) {
        const int n = TavParticleSpawnCount(5, 1.0f / 60, &carry);
        if (n && !firstSpawnStep)
            firstSpawnStep = step;
        spawned += n;
    }
    EXPECT_EQ(spawned, 5);
    EXPECT_EQ(firstSpawnStep, 12);
    EXPECT_EQ(TavParticleSpawnCount(5, 0, &carry), 0);
    EXPECT_EQ(TavParticleSpawnCount(5, -1, &carry), 0);
}

TEST(TavParticleEffectTest, DistanceFadeOfTheDefaultsAtARightAngleFieldOfView)
{
    float fade[4];
    TavParticleDistanceFade(fade, 0, 0.1f, 1000, 2000, 1.5707964f);
    EXPECT_NEAR(fade[0], 0, 1e-6f);
    EXPECT_NEAR(fade[1], 10, 1e-4f);
    EXPECT_NEAR(fade[2], 0.001f, 1e-7f);
    EXPECT_NEAR(fade[3], 2000, 1e-2f);
}

TEST(TavParticleEffectTest, TheSampleEffectReads)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/particles/sample_sparks.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    TavParticleEffectDef def;
    std::string error;
    ASSERT_EQ(ParseText(&def, text.str(), &error), 1) << error;
    ASSERT_EQ(def.emitters.size(), 2u);
    EXPECT_EQ(def.emitters[0].kindIndex, 0);
    EXPECT_EQ(def.emitters[1].kindIndex, 1);
    EXPECT_EQ(def.emitters[1].creationMode, TavParticleEmitterDef::kSinusoidal);
    EXPECT_EQ(def.kinds[1].atlasFrames, 4);
    // 40 a second for 0.8 + 0.2 s.
    EXPECT_EQ(TavParticleEffectDef::PoolCapacity(def.emitters[0].emissionRate, def.kinds[0].lifespan,
                                                 def.kinds[0].lifespanVariance),
              40);
}

} // namespace
