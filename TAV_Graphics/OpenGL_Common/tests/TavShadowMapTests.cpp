// Shadow maps and the screen's frame on the call recorder (modes 1 and 3)
// and on Mesa (mode 2).

#include "DeviceTestSupport.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"
#include "TavShaderParser.h"
#include "TavShadowMap.h"
#include "TavTexture.h"

#include <string>

namespace {

// Checks how the shadow map settles on a mode and depth format from the GL's extensions, precision
// and renderer, and what a map made in modes 1 and 3 is built of and binds. Each test sets the
// recorder's answers first, then calls Start, then CreateResources, and only then makes a map;
// teardown goes in reverse. The mode and format belong to TavShadowMap as a whole and are shared
// by its maps, so ReleaseResources has to run before another device is tried. The last test
// follows one screen frame from BeginRender to EndRender and looks at the bindings and the discard
// call.
TavMemoryId g_shadowTestId("Shadow Map Tests");

class ShadowMapTest : public RecordedDeviceTest {};

TEST_F(ShadowMapTest, ModeAndFormatFollowTheDevice)
{
    // The renderer has a default so that only the software rasteriser rows need to give one.
    struct Case {
        const char* name;
        std::string extensions;
        GLint highFloatPrecision;
        int32_t mode;
        int32_t format;
        const char* renderer = "";
    } cases[] = {
        {"depth textures and shadow samplers",
         "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_EXT_shadow_samplers", 23, 3, 66},
        {"depth textures without shadow samplers", "GL_OES_depth_texture GL_OES_packed_depth_stencil", 23, 2, 66},
        {"no high precision: 16-bit depth", "GL_OES_depth_texture GL_OES_packed_depth_stencil", 0, 2, 67},
        {"no depth textures: colour", "GL_OES_packed_depth_stencil", 23, 1, 3},
        // A software rasteriser samples plain 16-bit depth faster than the
        // packed depth-stencil.
        {"software rasteriser: 16-bit depth", "GL_OES_depth_texture GL_OES_packed_depth_stencil", 23, 2, 67,
         "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {"software rasteriser without depth textures: colour", "GL_OES_packed_depth_stencil", 23, 1, 3,
         "llvmpipe (LLVM 15.0.6, 256 bits)"},
    };
    for (const Case& c : cases) {
        gl.highFloatPrecision = c.highFloatPrecision;
        // GL reports both range and precision as zero for a float format it lacks, so the two are
        // zeroed together.
        if (!c.highFloatPrecision)
            gl.highFloatRange[0] = gl.highFloatRange[1] = 0;
        gl.renderer = c.renderer;
        Start(c.extensions);
        // The choice is known before the maps are made, and the shaders are
        // compiled for it: only maps that keep their depth in a colour have
        // the lookups unpack it.
        int32_t format = -1;
        // The format comes back through the pointer. It starts at -1, which no row expects, so a
        // call that leaves it unwritten fails.
        EXPECT_EQ(TavShadowMap::ChooseMode(&format), c.mode) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        TavShaderParser::Initialise(1.0, 1.0);
        // Both sides are booleans: the define has to be there in colour mode and absent otherwise.
        // The newline in the search text pins the value to exactly 1.
        EXPECT_EQ(TavShaderParser::GetPixelPrelude().find("#define TAV_SHADOW_MAP_PACKED 1\n") != std::string::npos,
                  c.mode == TavShadowMap::kModeColour)
            << c.name;
        EXPECT_EQ(TavShaderParser::GetVertexPrelude().find("TAV_SHADOW_MAP_PACKED"), std::string::npos) << c.name;
        TavShadowMap::CreateResources();
        EXPECT_EQ(TavShadowMap::GetMode(), c.mode) << c.name;
        EXPECT_EQ(TavShadowMap::GetFormat(), c.format) << c.name;
        TavShadowMap::ReleaseResources();
        // Mode 0 means no choice is held, so the next row cannot pass on this row's result.
        EXPECT_EQ(TavShadowMap::GetMode(), 0) << c.name;
        Stop();
        // The recorder is shared by all rows, and the top of the loop only ever zeroes the range.
        // Without this reset, the row after the one with precision 0 would run with precision 23
        // and range 0.
        gl.highFloatPrecision = 23;
        gl.highFloatRange[0] = gl.highFloatRange[1] = 127;
        gl.renderer.clear();
    }
}

TEST_F(ShadowMapTest, CompareModeIsALinearDepthTexture)
{
    Start("GL_OES_depth_texture GL_OES_packed_depth_stencil GL_EXT_shadow_samplers");
    TavShadowMap::CreateResources();
    TavShadowMap* map = TavShadowMap::Create(64, 32);
    ASSERT_NE(map->texture, nullptr);
    // The depth buffer here is the texture's own, so the map only borrows it.
    EXPECT_EQ(map->ownsDepth, 0);
    EXPECT_EQ(map->depthBuffer, map->texture->depthBuffer);
    EXPECT_EQ(map->minFilter, static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(map->texture->compareMode, static_cast<uint32_t>(GL_COMPARE_REF_TO_TEXTURE_EXT));
    // GL_LEQUAL passes when the reference depth is no greater than the stored one. With a compare
    // mode set, linear filtering blends comparison results and not depths.
    EXPECT_EQ(map->texture->compareFunction, static_cast<uint32_t>(GL_LEQUAL));
    map->SetAsRenderTarget();
    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), map->depthBuffer);
    TavShadowMap::Destroy(map);
    TavShadowMap::ReleaseResources();
}

TEST_F(ShadowMapTest, ColourModeHasRgbaTargetAnd16BitDepth)
{
    // Colour mode already follows from the lack of GL_OES_depth_texture, as the table's row with
    // precision 23 shows. This covers it with no high precision as well.
    gl.highFloatPrecision = 0;
    gl.highFloatRange[0] = gl.highFloatRange[1] = 0;
    Start("GL_OES_packed_depth_stencil");
    TavShadowMap::CreateResources();
    ASSERT_EQ(TavShadowMap::GetMode(), 1);
    TavShadowMap* map = TavShadowMap::Create(32, 32);
    // The texture holds colour in this mode, so depth testing needs a separate buffer, which the
    // map owns.
    EXPECT_EQ(map->ownsDepth, 1);
    ASSERT_NE(map->depthBuffer, nullptr);
    EXPECT_EQ(map->depthBuffer->format, 67);
    EXPECT_EQ(map->colourTarget, map->texture->GetRenderTarget(0));
    // A lookup unpacks the channels of one texel. A linear filter would mix the encoded depths of
    // neighbours before the comparison.
    EXPECT_EQ(map->texture->minFilter, static_cast<uint32_t>(GL_NEAREST));
    map->SetAsRenderTarget();
    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), map->colourTarget);
    TavShadowMap::Destroy(map);
    TavShadowMap::ReleaseResources();
}

TEST_F(ShadowMapTest, ScreenFrameBindsTheScreenAndDiscardsDepth)
{
    Start(std::string(kDefaultExtensions) + " GL_EXT_discard_framebuffer");
    TavScreen::Initialise();
    EXPECT_EQ(TavScreen::GetWidth(), 320);
    EXPECT_EQ(TavScreen::GetHeight(), 480);
    TavTexture* texture = TavTexture::Create(&g_shadowTestId, "offscreen", 16, 16, 1, 3, 1, 0);
    // A frame before drew with depth: the screen's depth buffer is made.
    ASSERT_NE(TavGraphicsDevice::GetScreenDepthBuffer(), nullptr);
    // Another target is bound first, so the checks after BeginRender cannot pass on what was
    // already there.
    TavGraphicsDevice::SetRenderTarget(nullptr, texture->GetRenderTarget(0));
    TavScreen::BeginRender();
    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), TavGraphicsDevice::GetScreenTarget());
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), TavGraphicsDevice::GetScreenDepthBuffer());
    EXPECT_EQ(TavGraphicsDevice::GetViewport().width, 320);
    gl.ClearCalls();
    TavScreen::EndRender();
    // The recorded call keeps the target and the number of attachments, 2, but not the list
    // itself.
    EXPECT_EQ(gl.Last("glDiscardFramebufferEXT"),
              TavGLRecorder::Call("glDiscardFramebufferEXT", GL_DRAW_FRAMEBUFFER_APPLE, 2));
    TavTexture::Destroy(texture);
}

} // namespace
