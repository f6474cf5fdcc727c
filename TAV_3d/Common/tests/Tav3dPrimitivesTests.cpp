// 3D primitives and the line and light-shaft resources on the GL call
// recorder with recording shader services.

#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dInstance.h"
#include "Tav3dLineResources.h"
#include "Tav3dPrimitives.h"
#include "Tav3dTestDevice.h"
#include "TavGraphicsDevice.h"
#include "TavVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Tav3dPrimitivesColour, ChannelsAreScaledTruncatedAndClamped)
{
    struct Case {
        float rgba[4];
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.2f}, {255, 127, 0, 255}},
        {{-0.5f, 0.999f, 0.25f, 0.0f}, {0, 254, 63, 0}},
    };
    for (const Case& k : cases) {
        const uint32_t packed = Tav3dPrimitives::PackColour(k.rgba[0], k.rgba[1], k.rgba[2], k.rgba[3]);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ((packed >> (8 * c)) & 0xFF, k.bytes[c]) << c;
    }
}

TEST(Tav3dLightShaft, IndicesCloseEachRingOfTheTube)
{
    std::vector<uint16_t> indices(Tav3dLightShaftResources::kIndexCount);
    Tav3dLightShaftResources::FillIndices(indices.data());
    ASSERT_EQ(indices.size(), 2880u);
    // Band 0, segment 0, then the last segment of band 0 wraps to vertex 0.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6),
              (std::vector<uint16_t>{0, 32, 1, 1, 32, 33}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 31 * 6, indices.begin() + 32 * 6),
              (std::vector<uint16_t>{31, 63, 0, 0, 63, 32}));
    uint16_t highest = 0;
    for (uint16_t i : indices)
        highest = i > highest ? i : highest;
    EXPECT_EQ(highest, 16 * 32 - 1);
}

class Tav3dPrimitivesTest : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        Tav3dDeviceTest::SetUp();
        ASSERT_EQ(Tav3d::Initialise(&backend), 1);
        const float eye[4] = {0, 0, 5, 1};
        TavMatrix frame;
        frame.rows[2][2] = -1.0f;
        std::memcpy(frame.rows[3], eye, sizeof eye);
        camera.SetFromMatrices(frame, TavMatrix());
        Tav3dInstance::SetCamera(&camera);
    }
    void TearDown() override
    {
        Tav3dInstance::SetCamera(nullptr);
        Tav3d::Shutdown();
        Tav3dDeviceTest::TearDown();
    }
    Tav3dFakeShaderBackend backend;
    Tav3dCamera camera;
};

TEST_F(Tav3dPrimitivesTest, DrawWritesPackedVerticesWithTheSingleTextureTechnique)
{
    Tav3dPrimitiveVertex v[2];
    v[0].x = 1.0f;
    v[0].s1 = 0.25f;
    v[0].red = 1.0f;
    v[0].green = 0.5f;
    v[0].blue = 0.0f;
    v[0].alpha = 1.2f;
    TavMatrix world;
    world.rows[3][0] = 3.0f;
    Tav3dPrimitives::Draw(Tav3dPrimitives::kLines, world, 2, v, nullptr, 0.5f);
    EXPECT_EQ(backend.binds, (std::vector<std::string>{"+SingleTexture", "-SingleTexture"}));
    const Tav3dFakeShaderBackend::Sampler* texture = backend.GetSampler("shaders/3d_primitives", "texTexture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->source, TavGraphicsDevice::GetWhiteTexture());
    const Tav3dFakeShaderBackend::Parameter* world0 = backend.GetParameter("shaders/3d_primitives", "matWorld");
    ASSERT_NE(world0, nullptr);
    EXPECT_EQ(world0->values[12], 3.0f);
    // The camera 5 back: the world translation and the view meet in matWVP.
    const Tav3dFakeShaderBackend::Parameter* wvp = backend.GetParameter("shaders/3d_primitives", "matWVP");
    ASSERT_NE(wvp, nullptr);
    EXPECT_EQ(wvp->values[12], 3.0f);
    EXPECT_EQ(wvp->values[14], -5.0f);

    // The shared buffer holds the 32-byte vertices.
    TavVertexBuffer* shared = TavGraphicsDevice::GetDynamicVertexBuffer();
    ASSERT_NE(shared, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(shared->GetMemoryData());
    ASSERT_NE(bytes, nullptr);
    Tav3dPrimitiveDrawnVertex first;
    std::memcpy(&first, bytes, sizeof first);
    EXPECT_EQ(first.position[0], 1.0f);
    EXPECT_EQ(first.uv[2], 0.25f);
    EXPECT_EQ(first.colour, 255u | 127u << 8 | 0u << 16 | 255u << 24);

    // The bias is sent only when it changes.
    const Tav3dFakeShaderBackend::Parameter* bias = backend.GetParameter("shaders/3d_primitives", "zBufferBias");
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(bias->writes, 1);
    Tav3dPrimitives::Draw(Tav3dPrimitives::kLines, world, 2, v, nullptr, 0.5f);
    EXPECT_EQ(bias->writes, 1);
    Tav3dPrimitives::Draw(Tav3dPrimitives::kLines, world, 2, v, nullptr, 0.25f);
    EXPECT_EQ(bias->writes, 2);
}

TEST_F(Tav3dPrimitivesTest, StartUpTakesTheLineAndShaftResourcesAndShutdownGivesThemBack)
{
    EXPECT_NE(Tav3dLineResources::Get().technique, nullptr);
    EXPECT_NE(Tav3dLineResources::Get().declaration, nullptr);
    EXPECT_NE(Tav3dLightShaftResources::Get().shaft, nullptr);
    EXPECT_NE(Tav3dLightShaftResources::Get().indices, nullptr);
    Tav3d::Shutdown();
    EXPECT_EQ(Tav3dLineResources::Get().technique, nullptr);
    EXPECT_EQ(Tav3dLightShaftResources::Get().indices, nullptr);
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
}

} // namespace
