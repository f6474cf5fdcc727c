// The particle texture tool: the files it writes decode to the images it
// draws, the shapes are what the effects expect, and every texture a sample
// effect names is one the tool makes.

#include "ParticleTextures.h"
#include "TavPVR.h"
#include "TavParticleEffect.h"
#include "TavRGBAImage.h"
#include "TavTGA.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using particletextures::Image;

uint8_t AlphaAt(const Image& image, int32_t x, int32_t y)
{
    return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ParticleTextures, WrittenFilesDecodeToTheDrawnImages)
{
    tavtest::TempDir dir;
    const std::string folder = (dir.Path() / "textures").string();
    std::string reason;
    ASSERT_EQ(particletextures::Run(folder, reason), 0) << reason;
    for (const particletextures::Named& named : particletextures::All()) {
        SCOPED_TRACE(named.fileName);
        const std::vector<uint8_t> bytes = ReadFile(std::filesystem::path(folder) / named.fileName);
        TavRGBAImage decoded;
        int32_t bytesPerPixel = 0;
        const char* why = nullptr;
        ASSERT_TRUE(TavTGA::LoadTGAImage(bytes.data(), bytes.size(), decoded, &bytesPerPixel, &why)) << why;
        const Image drawn = named.make();
        EXPECT_EQ(bytesPerPixel, 4);
        ASSERT_EQ(decoded.Width(), drawn.width);
        ASSERT_EQ(decoded.Height(), drawn.height);
        EXPECT_EQ(std::vector<uint8_t>(decoded.Pixels(), decoded.Pixels() + decoded.Bytes()), drawn.rgba);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / (std::string(named.fileName) + ".part")));
    }
}

TEST(ParticleTextures, TheSparkIsARoundGlowAndTheSmokeFourGrowingPuffs)
{
    const Image spark = particletextures::Spark();
    ASSERT_EQ(spark.width, 32);
    EXPECT_GT(AlphaAt(spark, 16, 16), 230);
    EXPECT_EQ(AlphaAt(spark, 0, 0), 0);
    EXPECT_EQ(AlphaAt(spark, 31, 31), 0);
    // Round: the same alpha a quarter turn round the centre.
    EXPECT_EQ(AlphaAt(spark, 16 + 6, 16), AlphaAt(spark, 15, 16 + 6));
    // Drawn by adding its colour (alpha unread), the shape is in the colour
    // as well: white in the middle, black where it is clear, so no square
    // shows round it.
    EXPECT_GT(spark.rgba[(16 * 32 + 16) * 4], 230);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(spark.rgba[channel], 0);
        EXPECT_EQ(spark.rgba[(31 * 32 + 31) * 4 + channel], 0);
    }

    const Image smoke = particletextures::Smoke();
    ASSERT_EQ(smoke.width, 64);
    ASSERT_EQ(smoke.height, 64);
    int previousCentre = 256;
    for (int32_t frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const int32_t left = (frame % 2) * 32, top = (frame / 2) * 32;
        const int centre = AlphaAt(smoke, left + 16, top + 16);
        EXPECT_LT(centre, previousCentre); // thinner each frame
        previousCentre = centre;
        EXPECT_EQ(AlphaAt(smoke, left, top), 0); // frames do not touch
        // Wider each frame: 11 texels out is outside the first puff only.
        const bool reaches = AlphaAt(smoke, left + 16 + 11, top + 16) > 0;
        EXPECT_EQ(reaches, frame > 0);
    }
}

TEST(ParticleTextures, EveryTextureASampleEffectNamesIsMade)
{
    int named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TAV_CONTENT_DIR) / "particles")) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::vector<uint8_t> bytes = ReadFile(entry.path());
        TavParticleEffectDef def;
        std::string error;
        ASSERT_EQ(def.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &error), 1) << error;
        for (const TavParticleKindDef& kind : def.kinds) {
            if (kind.textureFilePath.empty())
                continue;
            ++named;
            bool made = false;
            for (const particletextures::Named& texture : particletextures::All())
                made = made || kind.textureFilePath == std::string("textures/") + texture.fileName;
            EXPECT_TRUE(made) << kind.textureFilePath;
            // An atlas kind's frames tile the texture the tool draws.
            if (kind.atlasFrames > 0 && kind.textureFilePath == "textures/smoke.tga") {
                const int32_t columns = static_cast<int32_t>(std::lround(1.0f / kind.atlasFrameSize[0]));
                const int32_t rows = static_cast<int32_t>(std::lround(1.0f / kind.atlasFrameSize[1]));
                EXPECT_EQ(columns * rows, kind.atlasFrames);
                EXPECT_EQ(columns * rows, 4);
            }
        }
    }
    EXPECT_GT(named, 0);
}

TEST(ParticleTextures, AFolderThatCannotBeMadeWritesNothing)
{
    tavtest::TempDir dir;
    const std::filesystem::path blocker = dir.Path() / "file";
    std::ofstream(blocker) << "x";
    std::string reason;
    EXPECT_EQ(particletextures::Run((blocker / "textures").string(), reason), 1);
    EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

} // namespace

namespace {

TEST(ParticleTextures, WeatherTexturesAreWrittenUnderTheirEffectNames)
{
    tavtest::TempDir dir;
    const std::string folder = (dir.Path() / "Particles").string();
    std::string reason;
    ASSERT_EQ(particletextures::Run(folder, particletextures::Weather(), reason), 0) << reason;
    for (const char* name : {"TD_Particle_Leaf.tga", "TD_Particle_Snowflake.tga", "TD_BlossomAlphad.tga"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / name)) << name;
    // The leaf is opaque orange at its middle and clear in its corners.
    const Image leaf = particletextures::Leaf();
    const uint8_t* middle = &leaf.rgba[(static_cast<size_t>(16) * 32 + 16) * 4];
    EXPECT_EQ(middle[3], 255);
    const uint8_t* side = &leaf.rgba[(static_cast<size_t>(12) * 32 + 12) * 4];
    EXPECT_GT(side[0], side[2]);
    EXPECT_EQ(AlphaAt(leaf, 0, 31), 0);
    EXPECT_EQ(AlphaAt(leaf, 31, 0), 0);
}

} // namespace

namespace {

int32_t ChannelAt(const Image& image, int32_t x, int32_t y, int32_t channel)
{
    return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + channel];
}

TEST(ParticleTextures, EffectTexturesAreWrittenUnderTheirMediaPathsAndDecodeToTheDrawnImages)
{
    tavtest::TempDir dir;
    std::string reason;
    ASSERT_EQ(particletextures::Run(dir.Path().string(), particletextures::Effects(), reason), 0) << reason;
    for (const char* name :
         {"Media/Effects/StrikeTrails/Gold/Trail.tga", "Media/Effects/StrikeTrails/Gold/Flare.tga",
          "Media/Effects/StrikeTrails/Blue/Trail.tga", "Media/Effects/StrikeTrails/Blue/Flare.tga",
          "Media/Objects/Balloon/BalloonString.pvr", "Media/Objects/Training/PunchBag/Chain.pvr",
          "Media/Effects/Collectables/GroundGlow.tga"})
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / name)) << name;
    for (const particletextures::Named& named : particletextures::Effects()) {
        SCOPED_TRACE(named.fileName);
        const std::vector<uint8_t> bytes = ReadFile(dir.Path() / named.fileName);
        const Image drawn = named.make();
        // Sides the GL can repeat along a strip.
        EXPECT_EQ(drawn.width & (drawn.width - 1), 0);
        EXPECT_EQ(drawn.height & (drawn.height - 1), 0);
        if (std::filesystem::path(named.fileName).extension() == ".pvr") {
            TavPVRFile file;
            const char* why = nullptr;
            ASSERT_TRUE(TavPVR::ReadFile(bytes.data(), bytes.size(), file, &why)) << why;
            EXPECT_EQ(file.pixels, TavPVRPixels::kRGBA8888);
            EXPECT_EQ(static_cast<int32_t>(file.header.width), drawn.width);
            EXPECT_EQ(static_cast<int32_t>(file.header.height), drawn.height);
            EXPECT_EQ(file.header.mipLevelCount, 1u);
            ASSERT_GE(file.dataSize, drawn.rgba.size());
            EXPECT_EQ(std::vector<uint8_t>(file.data, file.data + drawn.rgba.size()), drawn.rgba);
        } else {
            TavRGBAImage decoded;
            int32_t bytesPerPixel = 0;
            const char* why = nullptr;
            ASSERT_TRUE(TavTGA::LoadTGAImage(bytes.data(), bytes.size(), decoded, &bytesPerPixel, &why)) << why;
            ASSERT_EQ(decoded.Width(), drawn.width);
            ASSERT_EQ(decoded.Height(), drawn.height);
            EXPECT_EQ(std::vector<uint8_t>(decoded.Pixels(), decoded.Pixels() + decoded.Bytes()), drawn.rgba);
        }
    }
}

TEST(ParticleTextures, TrailsAndFlaresGlowInTheirColourWithAWhiteCore)
{
    struct Case {
        const char* name;
        Image trail, flare;
        bool gold;
    };
    const Case cases[] = {{"gold", particletextures::TrailGold(), particletextures::FlareGold(), true},
                          {"blue", particletextures::TrailBlue(), particletextures::FlareBlue(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trail: opaque along its middle, clear at both edges, the same
        // all along u so it repeats without a seam.
        EXPECT_GT(AlphaAt(c.trail, 10, 8), 200);
        EXPECT_LT(AlphaAt(c.trail, 10, 0), 20);
        EXPECT_LT(AlphaAt(c.trail, 10, 15), 20);
        EXPECT_EQ(AlphaAt(c.trail, 0, 5), AlphaAt(c.trail, 63, 5));
        // Coloured off the core: gold is red over blue, blue the other way.
        const int32_t red = ChannelAt(c.trail, 10, 3, 0), blue = ChannelAt(c.trail, 10, 3, 2);
        EXPECT_EQ(red > blue, c.gold) << red << " " << blue;
        // The flare: a white, opaque centre, clear corners, rays reaching
        // further along the axes than along the diagonals.
        EXPECT_GT(AlphaAt(c.flare, 16, 16), 230);
        EXPECT_GT(ChannelAt(c.flare, 16, 16, 0), 240);
        EXPECT_GT(ChannelAt(c.flare, 16, 16, 2), 240);
        EXPECT_EQ(AlphaAt(c.flare, 0, 0), 0);
        EXPECT_GT(AlphaAt(c.flare, 16, 2), AlphaAt(c.flare, 6, 6));
        // Both are added (one, one): clear is black, so the strip's edges
        // and the flare's corners add nothing.
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_LT(ChannelAt(c.trail, 10, 0, channel), 20);
            EXPECT_EQ(ChannelAt(c.flare, 0, 0, channel), 0);
        }
    }
}

TEST(ParticleTextures, StringAndChainAreStripsAndTheGroundGlowIsRound)
{
    // The string: opaque along the middle rows, fading towards both edges.
    const Image string = particletextures::BalloonString();
    EXPECT_GT(AlphaAt(string, 5, 3), 240);
    EXPECT_LT(AlphaAt(string, 5, 0), AlphaAt(string, 5, 3));
    EXPECT_GT(ChannelAt(string, 5, 3, 0), 150);
    // The chain: metal on the face-on ring's wire and on the edge-on bar,
    // clear in the ring's hole and beside the bar.
    const Image chain = particletextures::Chain();
    EXPECT_EQ(AlphaAt(chain, 16, 8), 0);  // the ring's hole
    EXPECT_EQ(AlphaAt(chain, 16, 2), 255); // its wire, at the top
    EXPECT_EQ(AlphaAt(chain, 48, 8), 255); // the bar
    EXPECT_EQ(AlphaAt(chain, 48, 2), 0);   // beside the bar
    // The glow: opaque at the centre, clear at the edge, the same a quarter
    // turn round.
    const Image glow = particletextures::GroundGlow();
    ASSERT_EQ(glow.width, 64);
    EXPECT_GT(AlphaAt(glow, 32, 32), 230);
    EXPECT_EQ(AlphaAt(glow, 0, 32), 0);
    EXPECT_EQ(AlphaAt(glow, 32 + 10, 32), AlphaAt(glow, 31, 32 + 10));
    // Added too: black at the edge, bright in the middle.
    EXPECT_EQ(ChannelAt(glow, 0, 32, 0), 0);
    EXPECT_GT(ChannelAt(glow, 32, 32, 0), 230);
}

} // namespace
