// The shadow technique file on Mesa: each of the seven techniques the 3D
// start-up asks for compiles and links with its define set.

#include "GLContext.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

std::vector<std::string> g_shadowMessages;

void ShadowShaderCollect(const char* text) { g_shadowMessages.emplace_back(text); }

std::string ShadowShaderMessages()
{
    std::string all;
    for (const std::string& m : g_shadowMessages)
        all += m + "\n";
    return all;
}

TEST(Tav3dShadowShaderTest, EveryShadowTechniqueCompilesAndLinks)
{
    std::unique_ptr<Context> context = Context::Create(platform::gl::Api::GLES2);
    if (!context)
        GTEST_SKIP() << "no headless GL context";
    ASSERT_TRUE(Context::SetCurrent(context.get()));
    GLuint framebuffer = 0, renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    TavBackBufferDesc desc;
    desc.framebuffer = framebuffer;
    desc.colourRenderbuffer = renderbuffer;
    desc.depthFormat = 66;
    TavGraphicsDevice::Initialise(desc);
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    TavShaderManager::SetMessageCallback(ShadowShaderCollect);
    TavShaderParser::Initialise(1.0, 1.0);
    {
        TavShaderParser shadow;
        ASSERT_EQ(shadow.LoadShaderFile("shaders/shadow"), 1);
        TavShaderKeyValueArray sets[4];
        sets[1].AddKeyValuePair("TAV_SKIN_VERTICES", "1");
        sets[2].AddKeyValuePair("TAV_BLEND_VERTICES", "1");
        sets[3].AddKeyValuePair("TAV_SKIN_VERTICES", "1");
        sets[3].AddKeyValuePair("TAV_BLEND_VERTICES", "1");
        for (const TavShaderKeyValueArray& set : sets) {
            TavShaderTechniqueProduct* product = shadow.FindOrCreateTechniqueProduct("ShadowDepthOnly", &set, 1);
            ASSERT_NE(product, nullptr) << ShadowShaderMessages();
            EXPECT_NE(product->program, 0u) << ShadowShaderMessages();
        }
        for (const char* name :
             {"UnSkinnedScaledDepthOnly", "RenderShadowMapQuadToShadowBuffer", "RenderShadowGeometryToShadowBuffer"}) {
            TavShaderTechniqueProduct* product = shadow.FindOrCreateTechniqueProduct(name, nullptr, 1);
            ASSERT_NE(product, nullptr) << name << "\n" << ShadowShaderMessages();
            EXPECT_NE(product->program, 0u) << name << "\n" << ShadowShaderMessages();
        }
        TavShaderTechniqueProduct* geometry =
            shadow.FindOrCreateTechniqueProduct("RenderShadowGeometryToShadowBuffer", nullptr, 1);
        EXPECT_GE(glGetUniformLocation(geometry->program, "g_shadowFadeDistanceMaxHeight"), 0);
        EXPECT_TRUE(g_shadowMessages.empty()) << ShadowShaderMessages();
        shadow.Destroy();
    }
    TavShaderParser::Shutdown();
    TavShaderManager::SetMessageCallback(nullptr);
    TavFile::ShutdownFileSystem();
    TavGraphicsDevice::Shutdown();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    Context::SetCurrent(nullptr);
}

} // namespace
