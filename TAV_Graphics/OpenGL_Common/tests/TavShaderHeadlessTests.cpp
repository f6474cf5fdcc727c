// The engine's shader files on Mesa: every technique of "draw" and
// "default" compiles and links, and a technique's program draws into a
// texture render target that is saved and compared pixel by pixel.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavImageCodecs.h"
#include "TavRGBAImage.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TavShadowMap.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

TavMemoryId g_shaderHeadlessId("Shader Headless Tests");
std::vector<std::string> g_headlessMessages;

void ShaderHeadlessCollect(const char* text)
{
    g_headlessMessages.emplace_back(text);
}

class ShaderHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(32, 32))
            GTEST_SKIP() << "no headless GL context";
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        g_headlessMessages.clear();
        TavShaderManager::SetMessageCallback(ShaderHeadlessCollect);
        TavShaderParser::Initialise(1.0, 1.0);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        m_draw.Destroy();
        m_default.Destroy();
        TavShaderParser::Shutdown();
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
        m_screen.Stop();
    }
    std::string Messages() const
    {
        std::string all;
        for (const std::string& message : g_headlessMessages)
            all += message + "\n";
        return all;
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
    TavShaderParser m_draw;
    TavShaderParser m_default;
};

TEST_F(ShaderHeadlessTest, EveryEngineTechniqueCompilesAndLinks)
{
    ASSERT_EQ(m_draw.LoadShaderFile("shaders/draw"), 1) << Messages();
    EXPECT_EQ(m_draw.GetTechniqueCount(), 18u);
    for (size_t i = 0; i < m_draw.GetTechniqueCount(); ++i) {
        const std::string name = m_draw.GetTechnique(i)->name;
        EXPECT_NE(m_draw.FindOrCreateTechniqueProduct(name.c_str(), nullptr, 1), nullptr) << name << "\n"
                                                                                          << Messages();
    }
    ASSERT_EQ(m_default.LoadShaderFile("shaders/default"), 1) << Messages();
    TavShaderTechniqueProduct* unskinned = m_default.FindOrCreateTechniqueProduct("DefaultShaderUnskinned", nullptr, 1);
    ASSERT_NE(unskinned, nullptr) << Messages();
    EXPECT_GE(glGetUniformLocation(unskinned->program, "g_matWVP"), 0);
    EXPECT_TRUE(g_headlessMessages.empty()) << Messages();
}

// The lower-left quarter of a side x side target in the vertex colour,
// drawn with a "DrawColour" program over blue.
void DrawQuarterQuad(GLuint program, TavRenderTarget* target, int side, const uint8_t colour[4])
{
    TavGraphicsDevice::SetRenderTarget(nullptr, target);
    TavGraphicsDevice::SetViewport(0, 0, side, side);
    glViewport(0, 0, side, side);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "g_viewProjection"), 1, GL_FALSE, identity);
    // The lower-left quarter of clip space: GL rows and columns 0 to 7.
    const float positions[] = {-1, -1, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0};
    uint8_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = colour[i % 4];
    const GLint position = glGetAttribLocation(program, "VSPosition");
    const GLint vertexColour = glGetAttribLocation(program, "VSColour0");
    ASSERT_GE(position, 0);
    ASSERT_GE(vertexColour, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(static_cast<GLuint>(vertexColour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glEnableVertexAttribArray(static_cast<GLuint>(vertexColour));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    glDisableVertexAttribArray(static_cast<GLuint>(vertexColour));
    glUseProgram(0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Pixels that are not the quarter quad's colour (lower left) or blue; the
// first row is GL's bottom row, as glReadPixels and a saved file give it.
int CountQuarterQuadMismatches(const uint8_t* pixels, size_t pitch, int side, const uint8_t colour[4])
{
    int mismatches = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* pixel = pixels + y * pitch + x * 4;
            const bool inQuad = x < side / 2 && y < side / 2;
            const uint8_t expected[4] = {static_cast<uint8_t>(inQuad ? colour[0] : 0),
                                         static_cast<uint8_t>(inQuad ? colour[1] : 0),
                                         static_cast<uint8_t>(inQuad ? colour[2] : 255),
                                         static_cast<uint8_t>(inQuad ? colour[3] : 255)};
            if (std::memcmp(pixel, expected, 4) != 0 && ++mismatches <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(pixel[0]) << " " << int(pixel[1]) << " "
                              << int(pixel[2]) << " " << int(pixel[3]);
        }
    }
    return mismatches;
}

TEST_F(ShaderHeadlessTest, DrawColourFillsAQuadOfATargetSavedAsPng)
{
    ASSERT_EQ(m_draw.LoadShaderFile("shaders/draw"), 1) << Messages();
    TavShaderTechniqueProduct* product = m_draw.FindOrCreateTechniqueProduct("DrawColour", nullptr, 1);
    ASSERT_NE(product, nullptr) << Messages();
    constexpr int kSide = 16;
    TavTexture* texture = TavTexture::Create(&g_shaderHeadlessId, "quad", kSide, kSide, 1, 3, 1, 0);
    TavRenderTarget* target = texture->GetRenderTarget(0);
    const uint8_t colour[4] = {10, 20, 30, 40};
    DrawQuarterQuad(product->program, target, kSide, colour);

    ASSERT_EQ(TavRenderTarget::SaveToFile(target, "DOCUMENTS:quad.png", 0.9f, 1), 1);
    std::ifstream in(m_dir.Path() / "quad.png", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    TavRGBAImage image;
    ASSERT_TRUE(TavPNG::Decode(bytes.data(), bytes.size(), image, nullptr));
    ASSERT_EQ(image.Width(), kSide);
    ASSERT_EQ(image.Height(), kSide);
    // The first row read back (GL's bottom row) is the file's top row.
    EXPECT_EQ(CountQuarterQuadMismatches(image.Pixels(), image.Pitch(), kSide, colour), 0);
    TavTexture::Destroy(texture);
}

TEST_F(ShaderHeadlessTest, TheNextStartTakesTheProgramAsItsBinaryAndDrawsTheSame)
{
    constexpr int kSide = 16;
    const uint8_t colour[4] = {200, 100, 50, 255};
    TavTexture* texture = TavTexture::Create(&g_shaderHeadlessId, "quad", kSide, kSide, 1, 3, 1, 0);
    TavRenderTarget* target = texture->GetRenderTarget(0);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "compiled" : "from the binary");
        ASSERT_EQ(m_draw.LoadShaderFile("shaders/draw"), 1) << Messages();
        TavShaderTechniqueProduct* product = m_draw.FindOrCreateTechniqueProduct("DrawColour", nullptr, 1);
        ASSERT_NE(product, nullptr) << Messages();
        // The second start compiles no shader: the program is the binary the
        // first one saved.
        EXPECT_EQ(product->vertex->shader != 0, start == 0);
        EXPECT_EQ(product->pixel->shader != 0, start == 0);
        DrawQuarterQuad(product->program, target, kSide, colour);
        std::vector<uint8_t> pixels(kSide * kSide * 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(CountQuarterQuadMismatches(pixels.data(), kSide * 4, kSide, colour), 0);
        m_draw.Destroy();
        TavShaderParser::Shutdown();
        TavShaderParser::Initialise(1.0, 1.0);
    }
    EXPECT_TRUE(g_headlessMessages.empty()) << Messages();
    TavTexture::Destroy(texture);
}

TEST_F(ShaderHeadlessTest, MesasCompileErrorIsQuotedWithItsSourceLines)
{
    // The pixel stage's code starts after the pixel prelude, the stage
    // prelude and the common block; the error stands on the stage code's
    // second line.
    std::ofstream(m_dir.Path() / "bad.glshad")
        << "TavShaders { TavVertexShader(V) { void main() { gl_Position = vec4(0.0); } }\n"
           "TavPixelShader(P) {\nvoid main() {\n  gl_FragColor = vec4(1.0) +* 2.0;\n}\n} }\n"
           "TavTechnique(Bad, V, None, P)\n";
    TavShaderParser bad;
    ASSERT_EQ(bad.LoadShaderFile("DOCUMENTS:bad"), 1);
    EXPECT_EQ(bad.FindOrCreateTechniqueProduct("Bad", nullptr, 1), nullptr);
    // Lines line - 3 to line + 1: the source ends with the line after it.
    ASSERT_EQ(g_headlessMessages.size(), 6u) << Messages();
    const int preludeLines =
        static_cast<int>(std::count(TavShaderParser::GetPixelPrelude().begin(),
                                    TavShaderParser::GetPixelPrelude().end(), '\n'));
    const int line = preludeLines + 2 + 3; // stage prelude (2), then "", "void main() {", the bad line
    EXPECT_EQ(g_headlessMessages[0].rfind("Unable to compile PShader DOCUMENTS:bad - line " + std::to_string(line) + ": ",
                                          0),
              0u)
        << Messages();
    EXPECT_EQ(g_headlessMessages[4], std::to_string(line) + ":   gl_FragColor = vec4(1.0) +* 2.0;");
    EXPECT_EQ(g_headlessMessages[1].rfind(std::to_string(line - 3) + ": ", 0), 0u);
    EXPECT_EQ(g_headlessMessages[5], std::to_string(line + 1) + ": }");
}

// A software rasteriser computes every precision in full: the preludes name
// mediump and lowp highp, samplers included, and a technique that asks for
// the lower precisions still compiles, links and draws its colour.
TEST_F(ShaderHeadlessTest, EveryPrecisionIsFullOnASoftwareRasteriser)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !Context::IsSoftwareRasteriser(renderer))
        GTEST_SKIP() << "the headless renderer draws on a GPU: " << (renderer ? renderer : "?");
    ASSERT_EQ(TavGraphicsDevice::GetCapability(kTavCapSoftwareRasteriser), 1);
    for (const std::string* prelude : {&TavShaderParser::GetVertexPrelude(), &TavShaderParser::GetPixelPrelude()}) {
        EXPECT_NE(prelude->find("#define mediump highp\n#define lowp highp\n"), std::string::npos) << *prelude;
    }
    EXPECT_NE(TavShaderParser::GetPixelPrelude().find("precision highp sampler2D;\nprecision highp samplerCube;\n"),
              std::string::npos);
    std::ofstream(m_dir.Path() / "precision.glshad")
        << "TavCommon {\n#if TAV_PSH\nprecision mediump float;\n#endif\n}\n"
           "TavShaders {\n"
           "TavInterpolators(I) { varying lowp vec4 v_colour; }\n"
           "TavVertexShader(V) { attribute vec3 VSPosition; attribute vec4 VSColour0; uniform mat4 g_viewProjection;\n"
           "void main() { gl_Position = g_viewProjection * vec4(VSPosition, 1.0); v_colour = VSColour0; } }\n"
           "TavPixelShader(P) { uniform sampler2D texUnused; void main() {\n"
           "  mediump vec4 colour = v_colour;\n"
           "  gl_FragColor = colour; } }\n"
           "}\n"
           "TavTechnique(Precision, V, I, P)\n";
    TavShaderParser parser;
    ASSERT_EQ(parser.LoadShaderFile("DOCUMENTS:precision"), 1) << Messages();
    TavShaderTechniqueProduct* product = parser.FindOrCreateTechniqueProduct("Precision", nullptr, 1);
    ASSERT_NE(product, nullptr) << Messages();
    constexpr int kSide = 16;
    TavTexture* texture = TavTexture::Create(&g_shaderHeadlessId, "precision", kSide, kSide, 1, 3, 1, 0);
    const uint8_t colour[4] = {250, 125, 5, 255};
    DrawQuarterQuad(product->program, texture->GetRenderTarget(0), kSide, colour);
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(CountQuarterQuadMismatches(pixels.data(), kSide * 4, kSide, colour), 0);
    EXPECT_TRUE(g_headlessMessages.empty()) << Messages();
    parser.Destroy();
    TavTexture::Destroy(texture);
}

TEST_F(ShaderHeadlessTest, ShadowMapOnMesaIsACompleteDepthTexture)
{
    TavShadowMap::CreateResources();
    ASSERT_EQ(TavShadowMap::GetMode(), TavShadowMap::kModeDepthTexture);
    TavShadowMap* map = TavShadowMap::Create(64, 64);
    ASSERT_NE(map->texture, nullptr);
    map->SetAsRenderTarget();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearDepthf(0.5f);
    glClear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    TavGraphicsDevice::ForgetRenderTargets();
    TavShadowMap::Destroy(map);
    TavShadowMap::ReleaseResources();
}

} // namespace
