// Shadow sets on the GL call recorder: the light camera's placement, the
// texture matrix with its depth offset, the map's clear and border, and the
// per-draw samplers and matrices.

#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "Tav3dTestDevice.h"
#include "TavRenderStates.h"
#include "TavShadowMap.h"
#include "TavTexture.h"

#include <gtest/gtest.h>

namespace {

void ExpectRows(const TavMatrix& m, const float (&rows)[4][4], const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.rows[i][j], rows[i][j], 1e-4f) << what << " row " << i << " column " << j;
}

class Tav3dShadowTest : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        Tav3dDeviceTest::SetUp();
        TavShadowMap::CreateResources();
        ASSERT_EQ(Tav3d::Initialise(&backend), 1);
        set = Tav3dShadow::Create();
    }
    void TearDown() override
    {
        Tav3dShadow::Destroy(set);
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::ForgetRenderTargets();
        Tav3d::Shutdown();
        TavShadowMap::ReleaseResources();
        Tav3dDeviceTest::TearDown();
    }

    Tav3dFakeShaderBackend backend;
    Tav3dShadow* set = nullptr;
};

TEST_F(Tav3dShadowTest, LightStraightDownPlacesTheCameraAboveTheFocus)
{
    const float down[4] = {0, -1, 0, 0};
    set->SetLightDirection(0, down);
    const float focus[3] = {1, 2, 3};
    set->UpdateShadowMatrix(0, focus, 10.0f);
    const Tav3dShadowCascade& c = set->cascades[0];
    const float camera[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 12, 3, 1}};
    ExpectRows(c.cameraMatrix, camera, "camera");
    const float view[4][4] = {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, -3, -12, 1}};
    ExpectRows(c.viewMatrix, view, "view");
}

TEST_F(Tav3dShadowTest, LightDirectionIsNormalisedAndZeroStaysActive)
{
    struct Case {
        const char* name;
        bool given;
        float in[4];
        float out[4];
        uint8_t active;
    };
    const Case cases[] = {
        {"scaled", true, {0, -4, 3, 0}, {0, -0.8f, 0.6f, 0}, 1},
        {"zero", true, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {"cleared", false, {}, {0, -1, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        set->SetLightDirection(1, k.given ? k.in : nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(set->cascades[1].lightDirection[i], k.out[i], 1e-6f) << k.name;
        EXPECT_EQ(set->cascades[1].active, k.active) << k.name;
    }
}

TEST_F(Tav3dShadowTest, BeginRenderKeepsABorderOfOneTexelAndMakesTheLightCameraCurrent)
{
    set->CreateShadowMap(0, 512, 512);
    ASSERT_NE(set->cascades[0].shadowMap, nullptr);
    EXPECT_FLOAT_EQ(set->cascades[0].depthBias, 0.000125f);
    const float down[4] = {0, -1, 0, 0};
    set->SetLightDirection(0, down);
    const float focus[3] = {0, 0, 0};
    set->UpdateShadowMatrix(0, focus, 25.0f);
    Tav3dShadow::SetOrthographicProjection(set->cascades[0], 20, 20, 1, 100);
    TavGraphicsDevice::BeginRenderBlock();
    set->BeginShadowRender(0);
    TavRenderStates states;
    TavGraphicsDevice::GetRenderStates(states);
    EXPECT_EQ(states.scissorEnable, 1);
    EXPECT_EQ(states.scissorLeft, 1);
    EXPECT_EQ(states.scissorTop, 1);
    EXPECT_EQ(states.scissorRight, 511);
    EXPECT_EQ(states.scissorBottom, 511);
    EXPECT_EQ(Tav3dInstance::GetCamera(), &Tav3dShadow::GetLightCamera());
    EXPECT_EQ(Tav3dShadow::GetLightCamera().sets[0].cameraMatrix.rows[3][1], 25.0f);
    TavGraphicsDevice::EndRenderBlock();
}

// The texture matrix of an identity light camera is the bias alone: x and y
// to [0, 1] (y flipped), depth halved and offset by half the bias term.
TEST_F(Tav3dShadowTest, TextureMatrixCarriesTheDepthOffsetOfTheMapKind)
{
    struct Case {
        const char* name;
        uint8_t depthTextures;
        float offset; // the bias term in units of depthBias
        bool clearsColourWhite;
    };
    const Case cases[] = {{"depth texture", 1, 1.0f, false}, {"colour map", 0, -24.0f, true}};
    for (const Case& k : cases) {
        TavGraphicsDevice::SetCapability(kTavCapDepthTextures, k.depthTextures);
        TavShadowMap::CreateResources();
        set->CreateShadowMap(0, 64, 64);
        set->cascades[0].depthBias = 0.001f;
        gl.ClearCalls();
        TavGraphicsDevice::BeginRenderBlock();
        set->BeginShadowRender(0);
        TavGraphicsDevice::EndRenderBlock();
        const float a = k.offset * 0.001f;
        const float b[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0.5f, 0}, {0.5f, 0.5f, 0.5f + 0.5f * a, 1}};
        ExpectRows(set->cascades[0].shadowTextureMatrix, b, k.name);
        const bool white = gl.Count("glClearColor") > 0 &&
                           gl.Last("glClearColor") == TavGLRecorder::Call("glClearColor", 1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(white, k.clearsColourWhite) << k.name;
    }
}

TEST_F(Tav3dShadowTest, SamplersTakeTheMapOnlyForShadowedLightsOfTheActiveSet)
{
    set->CreateShadowMap(0, 64, 64);
    set->CreateShadowMap(1, 64, 64);
    const float down[4] = {0, -1, 0, 0};
    set->SetLightDirection(0, down);
    set->SetLightDirection(1, down);
    TavGraphicsDevice::BeginRenderBlock();
    set->BeginShadowRender(0);
    set->BeginShadowRender(1);
    TavGraphicsDevice::EndRenderBlock();
    Tav3dLighting::GetLight(0).shadowFlag = 1;
    Tav3dLighting::GetLight(1).shadowFlag = 0;

    TavMatrix world;
    world.rows[3][0] = 2.0f;
    Tav3dShadow::SetActive(set);
    Tav3dShadow::ComputeObjectShadowMatrices(world);
    Tav3dShadow::ApplyShadowSamplers();
    const Tav3dFakeShaderBackend::Sampler* map0 = backend.GetSampler(nullptr, "texShadowMap0");
    const Tav3dFakeShaderBackend::Sampler* map1 = backend.GetSampler(nullptr, "texShadowMap1");
    ASSERT_NE(map0, nullptr);
    ASSERT_NE(map1, nullptr);
    EXPECT_EQ(map0->source, set->cascades[0].shadowMap->texture);
    EXPECT_EQ(map0->state.minFilter, 1);
    EXPECT_EQ(map0->state.mipFilter, 0);
    EXPECT_EQ(map1->source, TavGraphicsDevice::GetWhiteTexture());
    // World x the cascade's matrix: the object's x offset moves u by half.
    const Tav3dFakeShaderBackend::Parameter* matrix0 = backend.GetParameter(nullptr, "g_matShadowTex0");
    ASSERT_NE(matrix0, nullptr);
    EXPECT_NEAR(matrix0->values[12], 1.5f, 1e-5f);
    const Tav3dFakeShaderBackend::Parameter* matrix1 = backend.GetParameter(nullptr, "g_matShadowTex1");
    EXPECT_TRUE(!matrix1 || matrix1->writes == 0);

    // Without an active set every cascade falls back to the white texture.
    Tav3dShadow::SetActive(nullptr);
    Tav3dShadow::ApplyShadowSamplers();
    EXPECT_EQ(map0->source, TavGraphicsDevice::GetWhiteTexture());
    const TavMatrix& none = Tav3dShadow::GetObjectShadowMatrix(0);
    EXPECT_EQ(none.rows[0][0], 0.0f);
    EXPECT_EQ(none.rows[3][0], 0.5f);
    EXPECT_EQ(none.rows[3][2], 0.5f);
}

} // namespace
