// The game's material shader on Mesa: every define set the game's renderers
// build compiles and links, and the parameters the render code writes are
// uniforms of the program.

#include "HeadlessScreen.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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
        // The level's own white boxes and its sky, which nothing tints; the
        // boxes always take both shadow maps.
        {"level", {"DIFFUSE", "UNTINTED", "GROUND_MAPS", "LowQuality"}, false},
        {"level at full quality", {"DIFFUSE", "UNTINTED", "GROUND_MAPS"}, true},
        {"sky", {"DIFFUSE", "MATERIAL_DIFFUSE", "NOSHADOW", "UNTINTED", "LowQuality"}, false},
        {"untinted vertex colours", {"TAV_VERTEX_COLOURS", "DIFFUSE", "UNTINTED"}, true},
    };
    const char* tints[] = {"g_baseColour", "g_highlight", "g_instanceDiffuse"};
    const char* shadowed[] = {"g_shadowAmbient", "g_shadowLMThreshold", "texShadowMap0", "texShadowMap1"};
    for (const Variant& v : variants) {
        TavShaderKeyValueArray defines;
        for (const char* define : v.defines)
            defines.AddKeyValuePair(define, "1");
        TavShaderTechniqueProduct* product = m_parser.FindOrCreateTechniqueProduct("GameShader", &defines, 1);
        ASSERT_NE(product, nullptr) << v.name << "\n" << Messages();
        EXPECT_GE(glGetUniformLocation(product->program, "g_matWVP"), 0) << v.name;
        auto has = [&v](const char* define) {
            return std::find_if(v.defines.begin(), v.defines.end(),
                                [define](const char* d) { return std::string(d) == define; }) != v.defines.end();
        };
        // What nothing tints reads no tint.
        for (const char* uniform : tints)
            EXPECT_EQ(glGetUniformLocation(product->program, uniform) >= 0, !has("UNTINTED"))
                << v.name << ": " << uniform;
        // Water is never shadowed and a light ray is not lit at all; the
        // level's boxes have the maps' index compiled in.
        const bool takesShadow = !has("NOSHADOW") && !has("NOLIGHTING");
        for (const char* uniform : shadowed)
            EXPECT_EQ(glGetUniformLocation(product->program, uniform) >= 0, takesShadow) << v.name << ": " << uniform;
        EXPECT_EQ(glGetUniformLocation(product->program, "g_shadowMapIndex") >= 0, takesShadow && !has("GROUND_MAPS"))
            << v.name;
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

// One variant's picture of a lit, textured, shadowed quad covering the
// screen (16 x 16), every parameter the game sets written, the tints at
// rest: base colour and highlight one, instance tint zero, both maps; the
// material's colour white or not; with a highlight of that power (none at
// 0) and the character's rim light where the variant has them.
std::vector<uint8_t> DrawQuad(TavShaderTechniqueProduct* product, const GLuint textures[3], GLuint framebuffer,
                              bool white, float specularPower = 0.0f)
{
    const GLuint program = product->program;
    glUseProgram(program);
    auto vector = [program](const char* name, std::initializer_list<float> values, int count = 1) {
        const GLint at = glGetUniformLocation(program, name);
        if (at >= 0)
            glUniform4fv(at, count, values.begin());
    };
    auto number = [program](const char* name, float value) {
        const GLint at = glGetUniformLocation(program, name);
        if (at >= 0)
            glUniform1f(at, value);
    };
    auto matrix = [program](const char* name, std::initializer_list<float> columns) {
        const GLint at = glGetUniformLocation(program, name);
        if (at >= 0)
            glUniformMatrix4fv(at, 1, GL_FALSE, columns.begin());
    };
    matrix("g_matWVP", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Across both maps, at a depth half the texels are nearer than.
    matrix("g_matShadowTex0", {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1});
    matrix("g_matShadowTex1", {0.35f, 0, 0, 0, 0, -0.4f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.45f, 1});
    vector("g_lightAmbient", {0.2f, 0.22f, 0.25f, 1});
    vector("g_lightColour", {1, 0.95f, 0.88f, 1, 0.3f, 0.3f, 0.35f, 1, 0.2f, 0.15f, 0.1f, 1, 0.1f, 0.1f, 0.1f, 1}, 4);
    vector("g_lightDirectionMS", {-0.3f, 0.6f, 0.7f, 0, 0.5f, 0.2f, 0.8f, 0, -0.6f, -0.2f, 0.7f, 0, 0, 1, 0, 0}, 4);
    vector("g_lightIntensitiesForModel", {1, 0.6f, 0.4f, 0.3f});
    vector("g_cameraToObjectVectorInObjectSpace", {0, 0, 5, 0});
    vector("g_uvOffset", {0, 0, 0, 0});
    vector("g_materialDiffuse", {white ? 1.0f : 0.9f, white ? 1.0f : 0.75f, white ? 1.0f : 0.6f, 1});
    vector("g_baseColour", {1, 1, 1, 1});
    vector("g_highlight", {1, 1, 1, 1});
    vector("g_instanceDiffuse", {0, 0, 0, 1});
    number("g_shadowMapIndex", 1);
    number("g_shadowAmbient", 0.55f);
    number("g_shadowLMThreshold", 0.1f);
    number("g_specularPower", specularPower);
    vector("g_specularColour", {0.9f, 0.85f, 1, 1});
    number("g_instanceSpecular", 0);
    number("g_tumboFresnelMaxFactor", 0.6f);
    vector("g_tumboFresnelColour", {0.4f, 0.6f, 1, 1});
    number("g_tumboFresnelMaxEdge", 0.8f);
    const char* samplers[3] = {"texDiffuse", "texShadowMap0", "texShadowMap1"};
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        const GLint at = glGetUniformLocation(program, samplers[unit]);
        if (at >= 0)
            glUniform1i(at, unit);
    }
    // Corners with their own normals, so the light varies over the quad.
    const float positions[] = {-1, -1, 0.2f, 1, -1, 0.4f, 1, 1, 0.6f, -1, 1, 0.3f};
    const float normals[] = {0, 0, 1, 0.8f, 0, 0.6f, 0, 0.7f, 0.7f, -0.6f, -0.6f, 0.5f};
    const float uvs[] = {0, 0, 2.5f, 0, 2.5f, 2.5f, 0, 2.5f};
    const float colours[] = {1, 0.9f, 0.8f, 1, 0.7f, 1, 0.9f, 1, 0.8f, 0.8f, 1, 1, 1, 1, 1, 1};
    const struct {
        const char* name;
        int size;
        const float* values;
    } streams[] = {{"VSPosition", 3, positions}, {"VSNormal", 3, normals}, {"VSTexCoord0", 2, uvs},
                   {"VSColour0", 4, colours}};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const auto& stream : streams) {
        const GLint at = glGetAttribLocation(program, stream.name);
        if (at < 0)
            continue;
        glEnableVertexAttribArray(static_cast<GLuint>(at));
        glVertexAttribPointer(static_cast<GLuint>(at), stream.size, GL_FLOAT, GL_FALSE, 0, stream.values);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (GLenum state : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST})
        glDisable(state);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    for (const auto& stream : streams) {
        const GLint at = glGetAttribLocation(program, stream.name);
        if (at >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(at));
    }
    std::vector<uint8_t> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The untinted variants leave out multiplies by one and an add of zero (the
// level's white boxes their material's colour too) and the level's the
// shadow maps' index: at the tints' rest values each draws the very pixels
// its tinted variant draws, lit, textured and shadowed.
TEST_F(GameShaderHeadlessTest, TheUntintedVariantsDrawTheTintedOnesPicturesAtRest)
{
    ASSERT_EQ(m_parser.LoadShaderFile("shaders/game"), 1) << Messages();
    // A coloured texture, and two maps half of whose texels are nearer than
    // the quad.
    GLuint textures[3] = {};
    glGenTextures(3, textures);
    for (int t = 0; t < 3; ++t) {
        std::vector<uint8_t> texels(8 * 8 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>((i * 97 + static_cast<size_t>(t) * 31) % 251);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        const GLint filter = t == 0 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
    const struct {
        const char* name;
        std::vector<const char*> tinted;
        std::vector<const char*> untinted;
        bool white = false; // the material's colour, which the untinted variant may leave out
        float specularPower = 0.0f;
    } pairs[] = {
        // The level's boxes are white.
        {"level", {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality"}, {"DIFFUSE", "LowQuality", "UNTINTED", "GROUND_MAPS"},
         true},
        {"level at full quality", {"DIFFUSE", "MATERIAL_DIFFUSE"}, {"DIFFUSE", "UNTINTED", "GROUND_MAPS"}, true},
        {"coloured and untinted", {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality"},
         {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality", "UNTINTED", "GROUND_MAPS"}},
        {"sky", {"DIFFUSE", "MATERIAL_DIFFUSE", "NOSHADOW", "LowQuality"},
         {"DIFFUSE", "MATERIAL_DIFFUSE", "NOSHADOW", "LowQuality", "UNTINTED"}},
        {"vertex colours", {"TAV_VERTEX_COLOURS", "DIFFUSE"}, {"TAV_VERTEX_COLOURS", "DIFFUSE", "UNTINTED"}},
        {"light ray", {"DIFFUSE", "MATERIAL_DIFFUSE", "NOLIGHTING"},
         {"DIFFUSE", "MATERIAL_DIFFUSE", "NOLIGHTING", "UNTINTED"}},
        // The objects at rest (drawn untinted while their effects rest),
        // rigid and with blend shapes, at both qualities.
        {"object", {"DIFFUSE", "MATERIAL_DIFFUSE"}, {"DIFFUSE", "MATERIAL_DIFFUSE", "UNTINTED"}},
        {"object at low quality", {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality"},
         {"DIFFUSE", "MATERIAL_DIFFUSE", "LowQuality", "UNTINTED"}},
        {"blended object", {"TAV_BLEND_VERTICES", "DIFFUSE", "MATERIAL_DIFFUSE"},
         {"TAV_BLEND_VERTICES", "DIFFUSE", "MATERIAL_DIFFUSE", "UNTINTED"}},
        // The character's materials at rest: their colour, the highlight and
        // the rim light (the skin moves vertices only, which the variants
        // share).
        {"suit", {"MATERIAL_DIFFUSE", "FRESNEL"}, {"MATERIAL_DIFFUSE", "FRESNEL", "UNTINTED"}, false, 1.0f},
        {"metallic suit", {"MATERIAL_DIFFUSE", "FRESNEL"}, {"MATERIAL_DIFFUSE", "FRESNEL", "UNTINTED"}, false, 24.0f},
        {"textured suit", {"DIFFUSE", "MATERIAL_DIFFUSE", "FRESNEL"},
         {"DIFFUSE", "MATERIAL_DIFFUSE", "FRESNEL", "UNTINTED"}, false, 24.0f},
        {"suit at low quality", {"MATERIAL_DIFFUSE", "FRESNEL", "LowQuality"},
         {"MATERIAL_DIFFUSE", "FRESNEL", "LowQuality", "UNTINTED"}},
    };
    for (const auto& pair : pairs) {
        std::vector<uint8_t> pictures[2];
        for (int untinted = 0; untinted < 2; ++untinted) {
            TavShaderKeyValueArray defines;
            for (const char* define : untinted ? pair.untinted : pair.tinted)
                defines.AddKeyValuePair(define, "1");
            TavShaderTechniqueProduct* product = m_parser.FindOrCreateTechniqueProduct("GameShader", &defines, 1);
            ASSERT_NE(product, nullptr) << pair.name << "\n" << Messages();
            pictures[untinted] = DrawQuad(product, textures, m_screen.Framebuffer(), pair.white, pair.specularPower);
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << pair.name;
        // Something lit and textured was drawn, not one flat colour.
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < pictures[0].size(); i += 4)
            colours.push_back(static_cast<uint32_t>(pictures[0][i]) | static_cast<uint32_t>(pictures[0][i + 1]) << 8 |
                              static_cast<uint32_t>(pictures[0][i + 2]) << 16);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40) << pair.name;
        int differing = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
            differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << pair.name;
    }
    glDeleteTextures(3, textures);
    glUseProgram(0);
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
