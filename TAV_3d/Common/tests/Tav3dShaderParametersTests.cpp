#include "Tav3dFakeShaderBackend.h"
#include "Tav3dShaderParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Tav3dShaderParametersTest, StartUpLoadsTheShadowTechniquesAndShutdownReleasesThem)
{
    Tav3dFakeShaderBackend backend;
    Tav3dShaderParameters::Initialise(&backend);
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    ASSERT_NE(p.shadowFile, nullptr);
    EXPECT_EQ(backend.FindFile("shaders/shadow")->loads, 1);
    struct Case {
        int32_t slot;
        const char* technique;
        bool skinned;
        bool blended;
    };
    const Case cases[] = {
        {Tav3dShaderParameters::kShadowDepth, "ShadowDepthOnly", false, false},
        {Tav3dShaderParameters::kShadowDepthSkinned, "ShadowDepthOnly", true, false},
        {Tav3dShaderParameters::kShadowDepthBlended, "ShadowDepthOnly", false, true},
        {Tav3dShaderParameters::kShadowDepthSkinnedBlended, "ShadowDepthOnly", true, true},
        {Tav3dShaderParameters::kShadowScaledDepth, "UnSkinnedScaledDepthOnly", false, false},
        {Tav3dShaderParameters::kShadowQuadToBuffer, "RenderShadowMapQuadToShadowBuffer", false, false},
        {Tav3dShaderParameters::kShadowGeometryToBuffer, "RenderShadowGeometryToShadowBuffer", false, false},
    };
    for (const Case& c : cases) {
        const auto* t = Tav3dFakeShaderBackend::AsTechnique(p.shadowTechniques[c.slot]);
        ASSERT_NE(t, nullptr) << c.slot;
        EXPECT_EQ(t->name, c.technique);
        EXPECT_EQ(backend.HasDefine(t, "TAV_SKIN_VERTICES"), c.skinned) << c.slot;
        EXPECT_EQ(backend.HasDefine(t, "TAV_BLEND_VERTICES"), c.blended) << c.slot;
    }
    EXPECT_EQ(backend.LiveTechniqueCount(), 7);
    EXPECT_NE(backend.GetParameter("shaders/shadow", "g_shadowFadeDistanceMaxHeight"), nullptr);
    EXPECT_NE(backend.GetParameter(nullptr, "g_lightSpotlightAttributes"), nullptr);
    EXPECT_NE(backend.GetSampler(nullptr, "texShadowMap3"), nullptr);
    EXPECT_EQ(reinterpret_cast<const void*>(p.uvTransforms[2]),
              reinterpret_cast<const void*>(backend.GetParameter(nullptr, "g_matUVTransform2")));

    Tav3dShaderParameters::Shutdown();
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
    EXPECT_EQ(backend.FindFile("shaders/shadow")->loads, 0);
    EXPECT_EQ(Tav3dShaderParameters::Get().shadowFile, nullptr);
}

// The transforms are reset on the backend asked for: the one the parameters
// were started with (which answers from the parameters found then), a
// backend never started, and another one while the first is started.
TEST(Tav3dShaderParametersTest, UVTransformsResetToIdentityOnTheBackendAsked)
{
    enum class Start { None, Same, Other };
    struct Case {
        const char* name;
        Start start;
    };
    const Case cases[] = {
        {"started", Start::Same},
        {"never started", Start::None},
        {"another started", Start::Other},
    };
    for (const Case& c : cases) {
        Tav3dFakeShaderBackend backend;
        Tav3dFakeShaderBackend other;
        if (c.start == Start::Same)
            Tav3dShaderParameters::Initialise(&backend);
        else if (c.start == Start::Other)
            Tav3dShaderParameters::Initialise(&other);
        const float junk[16] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
        for (Tav3dFakeShaderBackend* b : {&backend, &other})
            for (int32_t i = 0; i < 4; ++i) {
                const std::string name = "g_matUVTransform" + std::to_string(i);
                b->SetParameter(b->FindParameter(nullptr, name.c_str()), junk, 16, 0);
            }
        for (int32_t round = 0; round < 2; ++round) {
            Tav3dUVTransforms::Reset(&backend);
            for (int32_t i = 0; i < 4; ++i) {
                const std::string name = "g_matUVTransform" + std::to_string(i);
                const float* v = backend.GetParameter(nullptr, name.c_str())->values;
                const float* untouched = other.GetParameter(nullptr, name.c_str())->values;
                for (int32_t k = 0; k < 16; ++k) {
                    EXPECT_EQ(v[k], k % 5 == 0 ? 1.0f : 0.0f) << c.name << " " << name << " " << k;
                    EXPECT_EQ(untouched[k], 5.0f) << c.name << " " << name << " " << k;
                }
            }
            // Written again after a draw changed one.
            backend.SetParameter(backend.FindParameter(nullptr, "g_matUVTransform1"), junk, 16, 0);
        }
        if (c.start != Start::None)
            Tav3dShaderParameters::Shutdown();
    }
}

} // namespace
