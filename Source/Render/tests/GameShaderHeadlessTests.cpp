// The game's material shader on Mesa: every define set the game's renderers
// build compiles and links, and the parameters the render code writes are
// uniforms of the program.

#include "HeadlessScreen.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_gameShaderMessages;

void CollectGameShaderMessage(const char* text)
{
    g_gameShaderMessages.emplace_back(text);
}

class GameShaderHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(16, 16))
            GTEST_SKIP() << "no headless GL context";
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        g_gameShaderMessages.clear();
        TavShaderManager::SetMessageCallback(CollectGameShaderMessage);
        TavShaderParser::Initialise(1.0, 1.0);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        m_parser.Destroy();
        TavShaderParser::Shutdown();
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
        m_screen.Stop();
    }
    static std::string Messages()
    {
        std::string all;
        for (const std::string& message : g_gameShaderMessages)
            all += message + "\n";
        return all;
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
    TavShaderParser m_parser;
};

TEST_F(GameShaderHeadlessTest, EveryVariantCompilesLinksAndReadsTheGamesParameters)
{
    ASSERT_EQ(m_parser.LoadShaderFile("shaders/game"), 1) << Messages();
    struct Variant {
        const char* name;
        std::vector<const char*> defines;
        bool full; // specular, fresnel and the instance's specular in use
    };
    const Variant variants[] = {
        {"plain", {}, true},
        {"skinned suit", {"TAV_SKIN_VERTICES", "DIFFUSE", "FRESNEL", "MATERIAL_DIFFUSE"}, true},
        {"vertex colours", {"TAV_VERTEX_COLOURS", "DIFFUSE"}, true},
        {"low quality suit", {"TAV_SKIN_VERTICES", "FRESNEL", "LowQuality"}, false},
        {"low quality", {"DIFFUSE", "LowQuality"}, false},
        // The courtyard's water and light rays.
        {"water", {"DIFFUSE", "MATERIAL_DIFFUSE", "NOSHADOW"}, true},
        {"light ray", {"DIFFUSE", "MATERIAL_DIFFUSE", "NOLIGHTING"}, false},
        // The balloon's inflation shapes, and a skinned model with shapes.
        {"blended", {"TAV_BLEND_VERTICES", "DIFFUSE", "MATERIAL_DIFFUSE"}, true},
        {"blended and skinned", {"TAV_BLEND_VERTICES", "TAV_SKIN_VERTICES", "DIFFUSE"}, true},
    };
    const char* always[] = {"g_matWVP", "g_baseColour", "g_highlight", "g_instanceDiffuse"};
    const char* shadowed[] = {"g_shadowMapIndex", "g_shadowAmbient", "g_shadowLMThreshold", "texShadowMap0",
                              "texShadowMap1"};
    for (const Variant& v : variants) {
        TavShaderKeyValueArray defines;
        for (const char* define : v.defines)
            defines.AddKeyValuePair(define, "1");
        TavShaderTechniqueProduct* product = m_parser.FindOrCreateTechniqueProduct("GameShader", &defines, 1);
        ASSERT_NE(product, nullptr) << v.name << "\n" << Messages();
        for (const char* uniform : always)
            EXPECT_GE(glGetUniformLocation(product->program, uniform), 0) << v.name << ": " << uniform;
        auto has = [&v](const char* define) {
            return std::find_if(v.defines.begin(), v.defines.end(),
                                [define](const char* d) { return std::string(d) == define; }) != v.defines.end();
        };
        // Water is never shadowed and a light ray is not lit at all.
        const bool takesShadow = !has("NOSHADOW") && !has("NOLIGHTING");
        for (const char* uniform : shadowed)
            EXPECT_EQ(glGetUniformLocation(product->program, uniform) >= 0, takesShadow) << v.name << ": " << uniform;
        // The scroll moves the texture: without one nothing reads it.
        EXPECT_EQ(glGetUniformLocation(product->program, "g_uvOffset") >= 0, has("DIFFUSE")) << v.name;
        EXPECT_EQ(glGetUniformLocation(product->program, "g_materialDiffuse") >= 0, has("MATERIAL_DIFFUSE"))
            << v.name;
        const bool fresnel = v.full && has("FRESNEL");
        for (const char* uniform : {"g_tumboFresnelMaxFactor", "g_tumboFresnelColour", "g_tumboFresnelMaxEdge"})
            EXPECT_EQ(glGetUniformLocation(product->program, uniform) >= 0, fresnel) << v.name << ": " << uniform;
        // The shapes' weights and their position and normal deltas, the
        // four heaviest targets' streams.
        const bool blended = has("TAV_BLEND_VERTICES");
        EXPECT_EQ(glGetUniformLocation(product->program, "g_blendTargetWeights") >= 0, blended) << v.name;
        for (const char* attribute : {"VSBlendPosition0", "VSBlendPosition3", "VSBlendNormal0", "VSBlendNormal3"})
            EXPECT_EQ(glGetAttribLocation(product->program, attribute) >= 0, blended) << v.name << ": " << attribute;
        for (const char* uniform : {"g_specularColour", "g_specularPower", "g_instanceSpecular"})
            EXPECT_EQ(glGetUniformLocation(product->program, uniform) >= 0, v.full) << v.name << ": " << uniform;
    }
    EXPECT_TRUE(g_gameShaderMessages.empty()) << Messages();
}

} // namespace

// Where the shadow maps keep their depth is the device's, known when the
// shaders are compiled: the lookups are compiled for it (the prelude's
// TAV_SHADOW_MAP_PACKED for maps packed into colour) and read no mode at
// draw time. Both forms compile and link, sampling both maps.
TEST_F(GameShaderHeadlessTest, TheShadowLookupIsCompiledForHowTheMapsKeepTheirDepth)
{
    const std::string devicePrelude = TavShaderParser::GetPixelPrelude();
    EXPECT_EQ(devicePrelude.find("TAV_SHADOW_MAP_PACKED"), std::string::npos)
        << "Mesa keeps the maps as depth textures";
    for (const bool packed : {false, true}) {
        TavShaderParser::BuildPreludes(0, 1, 16, 8, 1, 1, 1, packed ? 1 : 0);
        EXPECT_EQ(TavShaderParser::GetPixelPrelude().find("#define TAV_SHADOW_MAP_PACKED 1\n") != std::string::npos,
                  packed);
        EXPECT_EQ(TavShaderParser::GetVertexPrelude().find("TAV_SHADOW_MAP_PACKED"), std::string::npos);
        TavShaderParser parser;
        ASSERT_EQ(parser.LoadShaderFile("shaders/game"), 1) << Messages();
        TavShaderKeyValueArray defines;
        for (const char* define : {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality"})
            defines.AddKeyValuePair(define, "1");
        TavShaderTechniqueProduct* product = parser.FindOrCreateTechniqueProduct("GameShader", &defines, 1);
        ASSERT_NE(product, nullptr) << "packed " << packed << "\n" << Messages();
        for (const char* sampler : {"texShadowMap0", "texShadowMap1"})
            EXPECT_GE(glGetUniformLocation(product->program, sampler), 0) << "packed " << packed << ": " << sampler;
        EXPECT_LT(glGetUniformLocation(product->program, "g_shadowAmbientAndMode"), 0) << "packed " << packed;
        parser.Destroy();
    }
    TavShaderParser::Initialise(1.0, 1.0);
    EXPECT_EQ(TavShaderParser::GetPixelPrelude(), devicePrelude);
}
