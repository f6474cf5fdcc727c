/*
 * Runs the static TavGraphicsDevice against a recording GL and checks the calls it sends, the
 * state it caches and the objects it makes. Values the device reads at start, such as the
 * extension string, limits and renderbuffer size, are set on the recorder before Start. A test
 * then clears the recorded list, does one step and compares calls by name and arguments, so an
 * empty list proves that a cache held. The device is one global object: it must be stopped before
 * it can be started again, and tests that change shared objects put them back.
 */
#include "DeviceTestSupport.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using Rec = TavGLRecorder;

// ---- extension probe ----------------------------------------------------------

TEST_F(RecordedDeviceTest, ExtensionNamesMatchOnlyWholeWords)
{
    // The first name is also the beginning of the third, so a plain substring search would accept
    // the partial names below, while a search that gave up at a partial match could miss a listed
    // one.
    Start("GL_OES_depth_texture GL_EXT_blend_minmax GL_OES_depth_texture_cube_map GL_OES_rgb8_rgba8");
    struct Case {
        const char* name;
        uint8_t expected;
    } cases[] = {
        {"GL_OES_depth_texture", 1},    // first word
        {"GL_OES_rgb8_rgba8", 1},       // last word
        {"GL_EXT_blend_minmax", 1},     // middle
        {"GL_OES_depth", 0},            // a prefix of two listed names
        {"GL_OES_rgb8", 0},             // prefix of the last word
        {"depth_texture", 0},           // a suffix
        {"GL_EXT_blend", 0},
        {"", 0},
        {"GL_OES_depth_texture GL_EXT_blend_minmax", 0}, // a space
    };
    // The count after the loop can be zero because Start returns with an empty call list; its own
    // read of the string is not in it.
    for (const Case& c : cases)
        EXPECT_EQ(TavGraphicsDevice::GetGLExtensionSupported(c.name), c.expected) << c.name;
    // The string is read once and kept.
    EXPECT_EQ(gl.Count("glGetString"), 0u);
}

TEST_F(RecordedDeviceTest, ExtensionAtTheEndAfterALongerName)
{
    // The first hit for the short name lies inside the longer one and is followed by an
    // underscore, not a space. The search has to go on from there to reach the real word, which
    // ends at the terminator.
    Start("GL_OES_depth_texture_cube_map GL_OES_depth_texture");
    EXPECT_EQ(TavGraphicsDevice::GetGLExtensionSupported("GL_OES_depth_texture"), 1);
}

TEST_F(RecordedDeviceTest, CapabilityProbe)
{
    // These values are set before Start because the probe runs during initialisation and its
    // results are then kept.
    gl.highFloatPrecision = 0;     // no high precision in fragment shaders
    gl.mediumFloatRange[1] = 16;   // wide medium precision
    gl.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 0;
    gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 32;
    Start("GL_ARB_shadow GL_ARB_depth_texture GL_EXT_texture_filter_anisotropic GL_ARB_map_buffer_range "
          "GL_APPLE_framebuffer_multisample GL_OES_texture_half_float_linear GL_EXT_discard_framebuffer");
    // The index is the capability number, so the order of the entries matters. If kTavCapCount
    // grew, the missing entries at the end would be zero and expect the new capability to be
    // absent.
    const uint8_t expected[kTavCapCount] = {
        0, // unused
        0, // no VAO extension
        1, // shadow samplers (depth textures present)
        1, // depth textures through the ARB name
        0, 0,
        1, // multisampling through the APPLE name
        1, // anisotropic filtering
        1, // mapping through the ARB name
        0, 0,
        1, // half-float textures through the linear name
        0, 0, 0,
        1, // discard
        0, // precision 0
        1, // medium range 16
        0,
    };
    for (uint32_t i = 0; i < kTavCapCount; ++i)
        EXPECT_EQ(TavGraphicsDevice::GetCapability(i), expected[i]) << "byte " << i;
    // The GL reports 0 here, and the device answers 1.0, so the result can be used as an
    // anisotropy level without a check for zero.
    EXPECT_FLOAT_EQ(TavGraphicsDevice::GetMaxAnisotropy(), 1.0f); // raised to 1
    // The GL reports 32 units, and the device never counts more than 16 of them.
    EXPECT_EQ(TavGraphicsDevice::GetTextureUnitCount(), 16);       // capped
}

TEST_F(RecordedDeviceTest, ShadowSamplersNeedDepthTextures)
{
    // 15 is one below the 16 that CapabilityProbe accepts as wide, so the two tests together pin
    // the limit.
    gl.mediumFloatRange[1] = 15;
    // The shadow extension is listed without any depth texture extension, and that alone keeps the
    // capability at 0.
    Start("GL_EXT_shadow_samplers");
    EXPECT_EQ(TavGraphicsDevice::GetCapability(kTavCapShadowSamplers), 0);
    EXPECT_EQ(TavGraphicsDevice::GetCapability(kTavCapHighPrecisionFragment), 1);
    EXPECT_EQ(TavGraphicsDevice::GetCapability(kTavCapWideMediumPrecision), 0);
}

TEST_F(RecordedDeviceTest, BackBufferFormatFromTheRenderbuffer)
{
    // The last row gives a format that matches none of the others; it is reported as 14, the same
    // number as GL_RGB565.
    struct Case {
        GLint glFormat;
        int32_t format;
    } cases[] = {{GL_RGB565, 14}, {GL_RGBA8_OES, 77}, {GL_RGBA, 3}, {GL_RGB8_OES, 76}, {GL_RGB5_A1, 15}, {0, 14}};
    for (const Case& c : cases) {
        // The format is read when the screen target is made, so it has to be in place before
        // Start.
        gl.renderbufferFormat = c.glFormat;
        Start();
        EXPECT_EQ(TavGraphicsDevice::GetScreenTarget()->format, c.format) << c.glFormat;
        EXPECT_EQ(TavGraphicsDevice::GetScreenTarget()->width, 320);
        // Asking for the depth buffer makes it on the spot, at the size of the screen.
        EXPECT_EQ(TavGraphicsDevice::GetScreenDepthBuffer()->height, 480);
        // Without the stop, the next round would initialise a running device, which is fatal.
        Stop();
    }
}

// ---- render states ------------------------------------------------------------

TEST_F(RecordedDeviceTest, RepeatedApplyIssuesNoCallsAndInvalidateResendsEverything)
{
    Start();
    BindScreen();
    // Binding sends calls of its own; dropping them leaves the apply alone to be counted.
    gl.ClearCalls();
    TavGraphicsDevice::ApplyRenderStates();
    const size_t first = gl.calls.size();
    // The setters for these states store values, and ApplyRenderStates sends what differs from the
    // last values sent. After a start nothing has been sent, so the whole set goes out.
    EXPECT_EQ(first, 10u); // blend, func, equation, cull, face, depth test, mask, func, colour mask, viewport
    EXPECT_EQ(gl.Last("glCullFace"), Rec::Call("glCullFace", GL_BACK));
    EXPECT_EQ(gl.Last("glViewport"), Rec::Call("glViewport", 0, 0, 320, 480));

    gl.ClearCalls();
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_TRUE(gl.calls.empty());

    // Setting what is already set changes nothing either.
    TavGraphicsDevice::SetBlend(0);
    // GL_LEQUAL is the depth function the device starts with, which is why this setter leaves
    // nothing to send.
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_TRUE(gl.calls.empty());

    // Blend function and equation went out with the first apply although blending was off, so
    // turning it on costs a single call.
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glEnable", GL_BLEND)));

    TavGraphicsDevice::InvalidateStateCache();
    // The screen is bound again before the list is cleared, so that the count below holds the
    // states and viewport but no framebuffer calls.
    BindScreen();
    gl.ClearCalls();
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_EQ(gl.calls.size(), first);
    // The depth test is off at the start and follows blending in the order of sending, so it is
    // the last thing disabled.
    EXPECT_EQ(gl.Last("glDisable"), Rec::Call("glDisable", GL_DEPTH_TEST));
}

TEST_F(RecordedDeviceTest, InvalidateResendsTheWriteThroughCaches)
{
    Start();
    TavRenderStates states;
    TavGraphicsDevice::GetRenderStates(states);
    // The first call brings the cache and GL into step, so the identical second call has nothing
    // to send.
    TavGraphicsDevice::SetRenderStates(states);
    gl.ClearCalls();
    TavGraphicsDevice::SetRenderStates(states);
    EXPECT_TRUE(gl.calls.empty());

    // These states are sent inside the call that changes them, not by ApplyRenderStates. The
    // invalidate therefore has to send them itself, and the counts below are taken without an
    // apply.
    TavGraphicsDevice::InvalidateStateCache();
    // Dither, stencil test, function and operations are unknown: sent again.
    EXPECT_EQ(gl.Count("glStencilFunc"), 1u);
    EXPECT_EQ(gl.Count("glStencilOp"), 1u);
    EXPECT_EQ(gl.Last("glDisable"), Rec::Call("glDisable", GL_STENCIL_TEST));
    EXPECT_EQ(gl.Count("glLineWidth"), 1u);
    // Texture units are left as they are, unit 0 active (see
    // AfterAnInvalidateEveryTextureUnitIsUnknownUntilItsNextBind).
    EXPECT_EQ(gl.Count("glBindTexture"), 0u);
    EXPECT_THAT(gl.Only({"glActiveTexture"}), ElementsAre(Rec::Call("glActiveTexture", GL_TEXTURE0)));
}

TEST_F(RecordedDeviceTest, ScissorIsMeasuredFromTheBottomOnTheScreenAndClampedOnTextures)
{
    Start();
    BindScreen();
    gl.ClearCalls();
    // The arguments are left, top, right and bottom in pixels from the top left. Width is 110 - 10
    // = 100, height 70 - 20 = 50, and on the 480 high screen the lower edge is at 480 - 70 = 410.
    TavGraphicsDevice::SetScissorRect(10, 20, 110, 70);
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glEnable", GL_SCISSOR_TEST), Rec::Call("glScissor", 10, 410, 100, 50)));
    gl.ClearCalls();
    TavGraphicsDevice::SetScissorRect(10, 20, 110, 70);
    EXPECT_TRUE(gl.calls.empty());

    // A texture target (64 x 32) is drawn upside down: measured from the
    // top, and the rectangle is clamped to the new size when it is bound.
    TavRenderTarget* target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
    // The fields are rewritten by hand to make the wrapped framebuffer pass for a 64 x 32 texture
    // target without creating a texture.
    target->fromTexture = 1;
    target->fromExisting = 0;
    target->width = 64;
    target->height = 32;
    target->framebuffer = 55;
    target->colourRenderbuffer = 0;
    gl.ClearCalls();
    TavGraphicsDevice::SetRenderTarget(nullptr, target);
    // The rectangle asked for is kept and worked out again for the new target: 64 - 10 = 54 wide
    // and 32 - 20 = 12 high, with y still 20 because nothing is flipped.
    EXPECT_EQ(gl.Last("glScissor"), Rec::Call("glScissor", 10, 20, 54, 12));
    // The scissor test was already on, so a change of target resends the rectangle but not the
    // enable.
    EXPECT_EQ(gl.Count("glEnable"), 0u);
    TavRenderTarget::Destroy(target);
}

TEST_F(RecordedDeviceTest, CullFaceSwapsOnTextureTargets)
{
    Start();
    TavRenderTarget* target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
    target->fromTexture = 1;
    BindScreen();
    // Modes 0 and 1 name opposite faces and 2 turns culling off. Which GL face is meant depends on
    // the target, because drawing upside down reverses the winding of a triangle.
    TavGraphicsDevice::SetCullMode(0);
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_EQ(gl.Last("glCullFace"), Rec::Call("glCullFace", GL_BACK));

    gl.ClearCalls();
    TavGraphicsDevice::SetRenderTarget(nullptr, target);
    // The mode has not changed since the last apply, but the target has. The cache must compare
    // the resulting GL face, or the texture would be drawn with the wrong side culled.
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_EQ(gl.Last("glCullFace"), Rec::Call("glCullFace", GL_FRONT));
    TavGraphicsDevice::SetCullMode(1);
    TavGraphicsDevice::ApplyRenderStates();
    // Mode 1 on a texture gives GL_BACK, the same face as mode 0 on the screen.
    EXPECT_EQ(gl.Last("glCullFace"), Rec::Call("glCullFace", GL_BACK));

    gl.ClearCalls();
    TavGraphicsDevice::SetCullMode(2);
    TavGraphicsDevice::ApplyRenderStates();
    // With culling off the face does not matter, so no glCullFace goes along.
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glDisable", GL_CULL_FACE)));
    TavRenderTarget::Destroy(target);
}

TEST_F(RecordedDeviceTest, BindingTheSamePairTwiceBindsOnce)
{
    Start();
    ASSERT_NE(TavGraphicsDevice::GetScreenDepthBuffer(), nullptr); // made before the binds
    // Without this the screen might already count as bound, and the first BindScreen would send
    // nothing.
    TavGraphicsDevice::ForgetRenderTargets();
    gl.ClearCalls();
    BindScreen();
    BindScreen();
    EXPECT_EQ(gl.Count("glBindFramebuffer"), 1u);
    // The screen's depth buffer is attached once, depth and stencil.
    EXPECT_EQ(gl.Count("glFramebufferRenderbuffer"), 2u);

    TavRenderTarget* screen = TavGraphicsDevice::GetScreenTarget();
    // The target pointer stays the same while its active framebuffer changes to 77. Comparing
    // pointers alone would skip this bind and leave drawing in the wrong framebuffer.
    screen->multisample = 1;
    screen->multisampleFramebuffer = 77;
    screen->multisampleActive = 1;
    BindScreen();
    EXPECT_EQ(gl.Last("glBindFramebuffer"), Rec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 77));
    // The device owns the screen target, so the invented framebuffer name is taken out again
    // before shutdown.
    screen->multisample = 0;
    screen->multisampleFramebuffer = 0;
    screen->multisampleActive = 0;
}

TEST_F(RecordedDeviceTest, ClearRestoresDepthStatesAndClearColourLeavesThem)
{
    Start();
    BindScreen();
    // This brings GL into step with the depth test and depth writes off, so that Clear has to turn
    // both on.
    TavGraphicsDevice::ApplyRenderStates();
    gl.ClearCalls();
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    TavGraphicsDevice::Clear(colour, 1.0f, 0);
    // glClear obeys the depth mask: with writes off the depth buffer would keep its old contents.
    // Clear therefore enables both states first.
    EXPECT_THAT(gl.Only({"glEnable", "glDepthMask", "glClear"}),
                ElementsAre(Rec::Call("glEnable", GL_DEPTH_TEST), Rec::Call("glDepthMask", 1),
                            Rec::Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)));
    TavRenderStates after;
    TavGraphicsDevice::GetRenderStates(after);
    // The caller's states read as they were before the clear, and the next ApplyRenderStates sends
    // them back to GL.
    EXPECT_EQ(after.depthTestEnable, 0);
    EXPECT_EQ(after.depthWriteEnable, 0);
    // A clear counts as drawing to the target.
    EXPECT_EQ(TavGraphicsDevice::GetScreenTarget()->drawn, 1);

    TavGraphicsDevice::ApplyRenderStates();
    // The apply above has sent the restored depth states; dropping its calls shows that
    // ClearColour touches no depth state.
    gl.ClearCalls();
    TavGraphicsDevice::ClearColour(colour);
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f),
                                      Rec::Call("glClear", GL_COLOR_BUFFER_BIT)));
}

TEST_F(RecordedDeviceTest, KeptChannelsAreWrittenByNoDrawOrClearUntilGivenBack)
{
    Start();
    BindScreen();
    TavGraphicsDevice::ApplyRenderStates();
    gl.ClearCalls();
    const float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The mask has one bit per channel, 1 for red up to 8 for alpha. What reaches GL is the asked
    // mask without the kept bits: 15 without 8 is 7, sent as 1, 1, 1, 0.
    TavGraphicsDevice::SetKeptChannels(8);
    TavGraphicsDevice::Clear(colour, 1.0f, 0);
    // A draw's own states ask for every channel again: alpha stays kept.
    TavRenderStates states;
    // Asking for 15 again still gives 7, which GL already has, so this block adds no glColorMask
    // to the list.
    TavGraphicsDevice::GetRenderStates(states);
    states.colourMask = 15;
    TavGraphicsDevice::SetRenderStates(states);
    TavGraphicsDevice::ApplyRenderStates();
    // 1 without 8 stays 1, so red alone is written; the 15 that follows becomes 7 again.
    TavGraphicsDevice::SetColourMask(1);
    TavGraphicsDevice::ApplyRenderStates();
    TavGraphicsDevice::SetColourMask(15);
    TavGraphicsDevice::ApplyRenderStates();
    TavRenderStates during;
    // Read while alpha is still kept. It must report 15 and not 7, or a pass restoring its saved
    // states later would go on masking alpha after the channel was given back.
    TavGraphicsDevice::GetRenderStates(during);
    TavGraphicsDevice::SetKeptChannels(0);
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_THAT(gl.Only({"glColorMask", "glClear"}),
                ElementsAre(Rec::Call("glColorMask", 1, 1, 1, 0),
                            Rec::Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
                            Rec::Call("glColorMask", 1, 0, 0, 0), Rec::Call("glColorMask", 1, 1, 1, 0),
                            Rec::Call("glColorMask", 1, 1, 1, 1)));
    // The states a pass saves and restores are the asked ones.
    EXPECT_EQ(during.colourMask, 15u);
}

TEST_F(RecordedDeviceTest, PixelToClipSpaceNegatesYOnTheScreen)
{
    Start();
    BindScreen();
    float x = 0.0f, y = 0.0f;
    TavViewport viewport = TavGraphicsDevice::GetViewport();
    // The two results are passed by reference ahead of the pixel position. Pixel 0, 0 is the top
    // left corner, which in clip space is -1, 1.
    TavGraphicsDevice::PixelToClipSpace(viewport, x, y, 0.0f, 0.0f, 0);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    // The last argument takes half a pixel off: 160.5 becomes 160, half of 320, and 240.5 becomes
    // 240, half of 480, so both results are 0. The float comparison treats 0 and -0 as equal.
    TavGraphicsDevice::PixelToClipSpace(viewport, x, y, 160.5f, 240.5f, 1);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, -0.0f);
}

// ---- resources created in the middle of a frame -----------------------------------

TEST_F(RecordedDeviceTest, ResourceCreatedMidFrameKeepsTargetAndViewport)
{
    Start();
    TavRenderTarget* target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
    target->fromTexture = 1;
    target->fromExisting = 0;
    target->colourRenderbuffer = 0;
    target->width = 128;
    target->height = 64;

    ASSERT_EQ(TavGraphicsDevice::BeginRenderBlock(), 0);
    TavGraphicsDevice::SetRenderTarget(nullptr, target);
    // The viewport is set after the target and is smaller than its 128 x 64, so a rebind that
    // reset it to the full size would be noticed.
    TavGraphicsDevice::SetViewport(4, 5, 60, 30);
    TavGraphicsDevice::ApplyRenderStates();
    gl.ClearCalls();

    // Making the depth buffer may disturb the framebuffer binding, so the device has to put its
    // own target back before returning.
    TavDepthBuffer* depth = TavDepthBuffer::Create(nullptr, 16, 16, 67, 0);

    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), target);
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), nullptr);
    EXPECT_EQ(TavGraphicsDevice::IsInRenderBlock(), 1);
    const TavViewport& v = TavGraphicsDevice::GetViewport();
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.width, 60);
    EXPECT_EQ(v.height, 30);
    // GL has the target's framebuffer bound again, and the viewport is
    // unchanged for the next draw.
    EXPECT_EQ(gl.Last("glBindFramebuffer"), Rec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 55));
    gl.ClearCalls();
    TavGraphicsDevice::ApplyRenderStates();
    // No viewport call is due, so the cached viewport and the one GL holds still agree after the
    // creation.
    EXPECT_EQ(gl.Count("glViewport"), 0u);
    TavGraphicsDevice::EndRenderBlock();
    // The depth is back at zero, so the render block and the creation inside it left as often as
    // they entered.
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);

    TavDepthBuffer::Destroy(depth);
    TavRenderTarget::Destroy(target);
}

TEST_F(RecordedDeviceTest, GPUMemoryOfTheDefaultResources)
{
    // The byte total is compared as a difference, so whatever was registered before the start does
    // not matter.
    const int64_t before = TavGraphicsDevice::GetRegisteredGPUBytes();
    Start();
    // Dynamic buffer 81984 x 16, three 8x8 RGBA textures, quad indices (no
    // memory copy: mapping is on); the screen depth buffer, 320 x 480 x 4,
    // once something asks for it.
    const int64_t expected = 81984 * 16 + 3 * 256 + 24576 * 2;
    // In bytes: 1311744 for the vertices, 768 for the textures at 8 x 8 x 4 each, and 49152 for
    // 24576 two-byte indices, 1361664 together.
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes() - before, expected);
    ASSERT_NE(TavGraphicsDevice::GetScreenDepthBuffer(), nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes() - before, expected + 320 * 480 * 4);
    Stop();
    // Stopping takes back what was registered, including the depth buffer that was made later.
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes(), before);
}

TEST_F(RecordedDeviceTest, DefaultTexturesHoldTheirColours)
{
    Start();
    EXPECT_NE(TavGraphicsDevice::GetWhiteTexture(), nullptr);
    EXPECT_NE(TavGraphicsDevice::GetBlackTexture(), nullptr);
    EXPECT_NE(TavGraphicsDevice::GetTransparentTexture(), nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetWhiteTexture()->width, 8);
    EXPECT_EQ(TavGraphicsDevice::GetDynamicVertexBuffer()->GetVertexCount(), 81984);
    // The dynamic buffer lives in memory and has no GL buffer of its own.
    EXPECT_EQ(TavGraphicsDevice::GetDynamicVertexBuffer()->IsMemoryOnly(), 1);
}

TEST_F(RecordedDeviceTest, MultisampleSettingsAskForSampleCounts)
{
    // The setting is a choice and not a sample count: 1 asks for 2 samples, 2 for 4, and 3 for a
    // single sample that still goes through multisample buffers.
    struct Case {
        int32_t setting;
        int32_t samples; // 0: no multisample buffers
    } cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 1}};
    Start("GL_APPLE_framebuffer_multisample");
    for (const Case& c : cases) {
        // Storage calls from the previous round would otherwise satisfy or spoil this round's
        // check.
        gl.ClearCalls();
        TavRenderTarget* target = TavRenderTarget::CreateFromExisting(nullptr, 77, 5, 6, c.setting);
        if (c.samples == 0) {
            EXPECT_EQ(gl.Count("glRenderbufferStorageMultisample"), 0u);
            EXPECT_EQ(target->multisampleActive, 0);
        } else {
            EXPECT_EQ(gl.Last("glRenderbufferStorageMultisample"),
                      Rec::Call("glRenderbufferStorageMultisample", GL_RENDERBUFFER, c.samples, GL_RGBA8_OES, 320, 480));
            EXPECT_EQ(target->multisampleActive, 1);
        }
        TavRenderTarget::Destroy(target);
    }
}

TEST_F(RecordedDeviceTest, ResolveCopiesTheMultisampleBufferOnce)
{
    gl.ClearCalls();
    // Initialise is called directly because the description needs a multisample level, so the
    // extensions have to be set by hand first.
    gl.extensions = "GL_APPLE_framebuffer_multisample GL_EXT_discard_framebuffer";
    TavBackBufferDesc desc;
    desc.framebuffer = 1;
    desc.colourRenderbuffer = 2;
    desc.depthFormat = 66;
    desc.multisampleLevel = 2;
    TavGraphicsDevice::Initialise(desc);
    // Start was bypassed, so the fixture is told here that a device is running and has to be shut
    // down.
    m_started = true;
    TavRenderTarget* screen = TavGraphicsDevice::GetScreenTarget();
    ASSERT_EQ(screen->multisampleActive, 1);
    BindScreen();
    EXPECT_EQ(gl.Last("glBindFramebuffer"), Rec::Call("glBindFramebuffer", GL_FRAMEBUFFER, screen->multisampleFramebuffer));
    gl.ClearCalls();
    TavGraphicsDevice::ResolveMultisample();
    // The resolve copies from the read framebuffer to the draw framebuffer. The draw side can be
    // discarded first because it is about to be overwritten; the multisample side may be discarded
    // only after the copy, or the picture would be lost.
    EXPECT_THAT(gl.calls,
                ElementsAre(Rec::Call("glBindFramebuffer", GL_DRAW_FRAMEBUFFER_APPLE, 1),
                            Rec::Call("glBindFramebuffer", GL_READ_FRAMEBUFFER_APPLE, screen->multisampleFramebuffer),
                            Rec::Call("glDiscardFramebufferEXT", GL_DRAW_FRAMEBUFFER_APPLE, 3),
                            Rec::Call("glResolveMultisampleFramebufferAPPLE"),
                            Rec::Call("glDiscardFramebufferEXT", GL_READ_FRAMEBUFFER_APPLE, 3)));
    // Clearing the flag on both halves of the pair makes a second resolve do nothing and sends the
    // next bind to the main framebuffer.
    EXPECT_EQ(screen->multisampleActive, 0);
    EXPECT_EQ(TavGraphicsDevice::GetScreenDepthBuffer()->multisampleActive, 0);
    gl.ClearCalls();
    TavGraphicsDevice::ResolveMultisample(); // nothing left to resolve
    EXPECT_TRUE(gl.calls.empty());
    // The next bind goes to the main framebuffer.
    BindScreen();
    EXPECT_EQ(gl.Last("glBindFramebuffer"), Rec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 1));
}

TEST_F(RecordedDeviceTest, NewBackBufferRebuildsTheScreenPair)
{
    Start();
    // Asking for the depth buffer here makes it, so there is an old one to replace. Its GL name is
    // copied now because the object is gone after SetBackBuffer.
    TavDepthBuffer* oldDepth = TavGraphicsDevice::GetScreenDepthBuffer();
    const uint32_t oldRenderbuffer = oldDepth->renderbuffer;
    const uint32_t count = TavGraphicsDevice::GetBackBufferCount();
    // The description carries no size; the new width and height are read from the renderbuffer,
    // here the old screen turned on its side.
    gl.renderbufferWidth = 480;
    gl.renderbufferHeight = 320;
    TavBackBufferDesc desc;
    desc.framebuffer = 3;
    desc.colourRenderbuffer = 4;
    desc.depthFormat = 66;
    TavGraphicsDevice::SetBackBuffer(desc);
    EXPECT_EQ(TavGraphicsDevice::GetBackBufferCount(), count + 1);
    EXPECT_EQ(TavGraphicsDevice::GetScreenWidth(), 480);
    EXPECT_EQ(TavGraphicsDevice::GetScreenTarget()->framebuffer, 3u);
    EXPECT_EQ(TavGraphicsDevice::GetScreenDepthBuffer()->width, 480);
    // One deletion, that of the old depth buffer: the colour renderbuffer came from outside and is
    // not the device's to delete.
    EXPECT_EQ(gl.Count("glDeleteRenderbuffers"), 1u);
    EXPECT_EQ(gl.Last("glDeleteRenderbuffers"), Rec::Call("glDeleteRenderbuffers", 1, oldRenderbuffer));
    // The screen is bound with its new depth buffer and viewport.
    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), TavGraphicsDevice::GetScreenTarget());
    EXPECT_EQ(gl.Last("glBindFramebuffer"), Rec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 3));
    gl.ClearCalls();
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_EQ(gl.Last("glViewport"), Rec::Call("glViewport", 0, 0, 480, 320));
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
}

TEST_F(RecordedDeviceTest, TheScreensDepthBufferIsMadeWhenFirstAskedFor)
{
    // A start and a frame whose screen pass draws colour only (the loading
    // screen's) make no depth storage; the first pass that asks for depth
    // makes it once, at the screen's size.
    Start();
    TavScreen::Initialise();
    // This getter reports without creating, unlike GetScreenDepthBuffer, which would make the
    // buffer and defeat the test.
    EXPECT_EQ(TavGraphicsDevice::GetScreenDepthBufferIfMade(), nullptr);
    TavScreen::BeginRender();
    TavScreen::SetAsColourTarget();
    TavScreen::EndRender();
    EXPECT_EQ(gl.Count("glRenderbufferStorage"), 0u);
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetBoundColourTarget(), TavGraphicsDevice::GetScreenTarget());

    // Unlike SetAsColourTarget, this asks for depth as well, and so triggers the creation.
    TavScreen::SetAsRenderTarget();
    TavDepthBuffer* depth = TavGraphicsDevice::GetScreenDepthBufferIfMade();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), depth);
    EXPECT_EQ(gl.Count("glRenderbufferStorage"), 1u);
    EXPECT_EQ(gl.Last("glRenderbufferStorage"),
              Rec::Call("glRenderbufferStorage", GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, 320, 480));
    EXPECT_EQ(TavGraphicsDevice::GetScreenDepthBuffer(), depth);
    EXPECT_EQ(TavScreen::GetDepthBuffer(), depth);
    // Later frames bind it with the screen.
    TavScreen::SetAsColourTarget();
    // The pass before was colour only, yet BeginRender binds the depth buffer because it now
    // exists. In the first frame it found none and made none.
    TavScreen::BeginRender();
    EXPECT_EQ(TavGraphicsDevice::GetBoundDepthBuffer(), depth);
    TavScreen::EndRender();
    EXPECT_EQ(gl.Count("glRenderbufferStorage"), 1u);
    EXPECT_EQ(TavGraphicsDevice::GetCriticalSectionDepth(), 0);
}

TEST_F(RecordedDeviceTest, TextureUnitsAreReboundOnlyWhenTheCachedTextureDiffers)
{
    Start();
    TavTexture* white = TavGraphicsDevice::GetWhiteTexture();
    TavTexture* black = TavGraphicsDevice::GetBlackTexture();
    TavGraphicsDevice::BindTexture(2, white);
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glActiveTexture", GL_TEXTURE2),
                                      Rec::Call("glBindTexture", GL_TEXTURE_2D, white->name)));
    gl.ClearCalls();
    TavGraphicsDevice::BindTexture(2, white);
    EXPECT_TRUE(gl.calls.empty());
    // Unit 2 is still the active one, so the unit is not selected again.
    TavGraphicsDevice::BindTexture(2, black);
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glBindTexture", GL_TEXTURE_2D, black->name)));

    // Unbinding all leaves unit 0 active and forgets every unit.
    gl.ClearCalls();
    TavGraphicsDevice::UnbindAllTextures(nullptr);
    EXPECT_EQ(gl.Count("glBindTexture"), 8u);
    EXPECT_EQ(gl.Last("glActiveTexture"), Rec::Call("glActiveTexture", GL_TEXTURE0));
    gl.ClearCalls();
    // Unit 2 held this texture before the unbind. Had the cache kept it, the bind would be skipped
    // and the unit would sample nothing.
    TavGraphicsDevice::BindTexture(2, black);
    EXPECT_EQ(gl.Count("glBindTexture"), 1u);
}

// Another GL user may have bound anything anywhere: the next bind on a unit
// is sent whatever the unit held before, the same texture or none, and
// only then is the unit known again.
TEST_F(RecordedDeviceTest, AfterAnInvalidateEveryTextureUnitIsUnknownUntilItsNextBind)
{
    Start();
    TavTexture* white = TavGraphicsDevice::GetWhiteTexture();
    // One unit is left holding a texture and one explicitly empty, so both kinds of cached value
    // are tested for being forgotten.
    TavGraphicsDevice::BindTexture(2, white);
    TavGraphicsDevice::BindTexture(5, nullptr);
    TavGraphicsDevice::InvalidateStateCache();
    gl.ClearCalls();
    struct Case {
        int32_t unit;
        TavTexture* texture;
        std::vector<std::string> calls;
    };
    // The rows run in order and build on each other: a repeated row expects no calls because the
    // row before it made the unit known. Unit 7 was not touched by this test and is just as
    // unknown.
    const Case cases[] = {
        {2, white, {Rec::Call("glActiveTexture", GL_TEXTURE2), Rec::Call("glBindTexture", GL_TEXTURE_2D, white->name)}},
        {2, white, {}},
        {5, nullptr, {Rec::Call("glActiveTexture", GL_TEXTURE5), Rec::Call("glBindTexture", GL_TEXTURE_2D, 0)}},
        {5, nullptr, {}},
        {7, white, {Rec::Call("glActiveTexture", GL_TEXTURE7), Rec::Call("glBindTexture", GL_TEXTURE_2D, white->name)}},
    };
    for (const Case& c : cases) {
        gl.ClearCalls();
        TavGraphicsDevice::BindTexture(c.unit, c.texture);
        // The whole list is compared, so an extra unit switch or a second bind fails too.
        EXPECT_EQ(gl.calls, c.calls) << "unit " << c.unit;
    }
}

TEST_F(RecordedDeviceTest, DebugLabelsNameGLObjectsWhenTheGLTakesThem)
{
    // The label extension is added to the usual ones, so the rest of the device starts as in the
    // other tests.
    Start(std::string(kDefaultExtensions) + " GL_EXT_debug_label");
    TavVertexBuffer* buffer = TavVertexBuffer::Create(nullptr, 4, 4, 0);
    TavVertexBuffer* memory = TavVertexBuffer::Create(nullptr, 4, 4, TavVertexBuffer::kMemoryOnly);
    gl.ClearCalls();
    buffer->SetDebugLabel("Rock");
    memory->SetDebugLabel("Sprites");
    // The memory-only buffer has no GL object to name, so one call is expected for two labels; its
    // label is still stored and can be read back.
    EXPECT_THAT(gl.calls, ElementsAre(Rec::Call("glLabelObjectEXT", GL_BUFFER_OBJECT_EXT, buffer->GetGLName(), "Rock")));
    EXPECT_STREQ(memory->GetDebugLabel(), "Sprites");
    TavVertexBuffer::Destroy(buffer);
    TavVertexBuffer::Destroy(memory);
}

TEST(TavGraphicsDeviceDeathTest, SecondInitialiseIsFatal)
{
    // In this style the child process runs the test from its beginning instead of going on from a
    // fork, which keeps it independent of threads in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process only, so the device it starts does not exist for the
    // other tests. The recorder is local for the same reason, as there is no fixture here, and the
    // text is matched against the child's error output.
    EXPECT_DEATH(
        {
            TavGLRecorder gl;
            TavBackBufferDesc desc;
            TavGraphicsDevice::Initialise(desc);
            TavGraphicsDevice::Initialise(desc);
        },
        "already initialised");
}

} // namespace
