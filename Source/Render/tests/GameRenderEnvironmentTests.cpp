// The environment renderer: the scrolling texture offsets, the level's
// models through the render manager's catalogues, the decorations that follow
// the snow flag, a refused environment, the fatal stop of a missing node, and
// the draw steps: the render states they leave and the shadows the ground
// takes.

#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameWorldSpec.h"
#include "RenderCatalogues.h"
#include "RenderFixtures.h"
#include "Shadow/RenderShadow.h"

#include "Tav3dAnimation.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavRenderStates.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Relative to the resource directory. The same strings place the files in the temporary directory
// and load them again, so the two cannot drift apart.
constexpr const char* kEnvironment = "Media/Environment/Test/Test.bof";
constexpr const char* kDecorations = "Media/Environment/Test/Decorations.bof";

class GameRenderEnvironmentLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is set before the file system starts, and both come before the assets,
        // which are read through them.
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        GameRender::SetHooks(nullptr);
        GameRender::InitialiseAssets();
        m_level.name = TavStringT("Test");
        m_level.environmentDbPath = TavStringT(kEnvironment);
        // Only the path is set here. The file exists only in tests that call WriteLevel; the
        // others run without decorations.
        m_level.decorationsPath = TavStringT(kDecorations);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the environment lets go of its models before the asset side
        // closes, and the file system goes last.
        GameRenderEnvironment::Deinitialise();
        GameRender::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
    // Writes a packed model under the temporary directory. The camera flag adds the default-view
    // node that FindNode looks up.
    void WriteModel(const char* path, const std::vector<rendertest::Root>& roots, bool camera)
    {
        rendertest::WriteBytes(m_dir.Path() / path, rendertest::PackedBytes(rendertest::MakeModel(roots, camera)));
    }
    // The usual environment: sky, environment with a translucent part, the
    // default-view node; decorations with their own environment scene.
    void WriteLevel()
    {
        // The flag after each scene's name marks a translucent part, so here only ENVIRONMENT has
        // one and InitialiseLevel returns true.
        WriteModel(kEnvironment, {{"SKYDOME", false, {}}, {"ENVIRONMENT", true, {}}}, true);
        WriteModel(kDecorations, {{"ENVIRONMENT", false, {}}}, false);
    }

    tavtest::TempDir m_dir;
    LevelSpec m_level;
};

// The level on a recorded graphics device with the game's shadow set and
// its three parameters.
class GameRenderEnvironmentDrawTest : public GameRenderEnvironmentLevelTest {
protected:
    // After the level is loaded: the models' buffers are made without a
    // device.
    void StartDevice()
    {
        // The recorder stands in for the driver, so its limits and extensions have to be filled in
        // before the device starts and can ask for them.
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.extensions = "GL_OES_depth_texture GL_OES_packed_depth_stencil";
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        TavShadowMap::CreateResources();
        Tav3dLighting::Initialise();
        RenderShadowSettings settings;
        settings.deviceClass = 3;
        // The shadow parameters are made in this fixture's block, which therefore has to outlive
        // RenderShadow.
        settings.parameters = &block;
        RenderShadow::Initialise(settings);
        // Set last, so TearDown undoes the device only after StartDevice has run through.
        m_started = true;
    }
    void TearDown() override
    {
        // The base goes first, so the level's models are released while the device still exists.
        GameRenderEnvironmentLevelTest::TearDown();
        // An assertion that fails before StartDevice still leads here, with no device to take
        // down.
        if (!m_started)
            return;
        // Shadows, lighting, shadow maps and device are released in the reverse of the order
        // StartDevice made them.
        RenderShadow::Deinitialise();
        TavGraphicsDevice::ForgetRenderTargets();
        Tav3dLighting::Deinitialise();
        TavShadowMap::ReleaseResources();
        TavGraphicsDevice::Shutdown();
    }
    // Reads the first component, which is the whole value for the single-float parameters checked
    // here. The parameter must not be null.
    static float Value(TavShaderParameterInternal* parameter) { return parameter->Element(0)[0]; }

    TavGLRecorder gl;
    TavShaderParameterBlock block;
    bool m_started = false;
};

} // namespace

TEST(GameRenderEnvironmentTest, TheWaterAndRayOffsetsScrollAndWrapBelowMinus32)
{
    // The offset is static, so it is zeroed here and again at the end to keep the tests
    // independent of their order.
    GameRenderEnvironment::SetUVOffset(0.0f, 0.0f);
    for (int i = 0; i < 100; ++i)
        GameRenderEnvironment::Update(1.0f);
    // 100 steps of one second give -20 and -5, that is -0.2 and -0.05 a second. The tolerance
    // covers the rounding that builds up over repeated additions.
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[0], -20.0f, 1e-3f);
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[1], -5.0f, 1e-3f);
    for (int i = 0; i < 100; ++i)
        GameRenderEnvironment::Update(1.0f);
    // -40 wrapped once by 32.
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[0], -8.0f, 1e-3f);
    // -10 has not passed -32, so the second offset is not wrapped; each component wraps by itself.
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[1], -10.0f, 1e-3f);
    GameRenderEnvironment::SetUVOffset(0.0f, 0.0f);
}

TEST_F(GameRenderEnvironmentLevelTest, TheLevelsModelsAreKeptInTheCatalogueAndTheDecorationsFollowTheSnowFlag)
{
    WriteLevel();
    EXPECT_TRUE(GameRenderEnvironment::InitialiseLevel(&m_level)); // a translucent part
    ASSERT_TRUE(GameRenderEnvironment::HasEnvironment());
    ASSERT_NE(GameRenderEnvironment::GetSkydomeInstance(), nullptr);
    EXPECT_EQ(GameRenderEnvironment::GetDecorationsInstance(), nullptr);
    EXPECT_FALSE(GameRenderEnvironment::showDecorations);
    // The default view's node, by name in any case.
    Tav3dAnimation* view = GameRenderEnvironment::FindNode("cam_defaultview");
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->Sample(0.0f, 0).translation[1], 2.0f);
    EXPECT_FLOAT_EQ(view->Sample(0.0f, 0).extra, 50.0f);
    // Both models are kept through purges.
    GameRender::UnloadUnusedAssets();
    EXPECT_EQ(RenderAssetCatalogue::Get(kEnvironment), GameRenderEnvironment::GetEnvironmentDatabase());
    // Counts the entries that are both marked to keep and still loaded. The two are the
    // environment and the decorations, the latter kept although no instance of it exists yet.
    int kept = 0;
    RenderAssetCatalogue::GetInstance()->ForEachEntry(
        [&](const UtilAssetCatalogueBase::Entry& entry) { kept += entry.keep && entry.asset ? 1 : 0; });
    EXPECT_EQ(kept, 2);

    GameRenderEnvironment::showDecorations = true;
    // A step of zero seconds applies the flag without moving the texture offsets.
    GameRenderEnvironment::Update(0.0f);
    ASSERT_NE(GameRenderEnvironment::GetDecorationsInstance(), nullptr);
    Tav3dInstance* decorations = GameRenderEnvironment::GetDecorationsInstance();
    GameRenderEnvironment::Update(0.0f);
    EXPECT_EQ(GameRenderEnvironment::GetDecorationsInstance(), decorations); // made once
    GameRenderEnvironment::showDecorations = false;
    GameRenderEnvironment::Update(0.0f);
    EXPECT_EQ(GameRenderEnvironment::GetDecorationsInstance(), nullptr);

    // TearDown calls this again, so a second Deinitialise with nothing loaded has to be harmless.
    GameRenderEnvironment::Deinitialise();
    EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
    EXPECT_EQ(GameRenderEnvironment::GetEnvironmentDatabase(), nullptr);
    // With nothing loaded a lookup gives null. With an environment loaded, a missing name ends the
    // program instead.
    EXPECT_EQ(GameRenderEnvironment::FindNode("CAM_DEFAULTVIEW"), nullptr); // nothing loaded
}

TEST_F(GameRenderEnvironmentLevelTest, AnEnvironmentWithoutItsSceneOrOutsideMediaRenderersAreRefusedWithAMessage)
{
    WriteModel(kEnvironment, {{"SKYDOME", false, {}}}, true);
    m_level.rendererPaths.push_back(TavStringT("/etc/Renderer.json"));
    // Capture has to be closed by GetCapturedStdout before the checks, or their own output would
    // be swallowed too.
    testing::internal::CaptureStdout();
    // False also means "loaded, but nothing translucent", so a refusal shows only together with
    // HasEnvironment below.
    EXPECT_FALSE(GameRenderEnvironment::InitialiseLevel(&m_level));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Renderer /etc/Renderer.json refused: not a relative path inside Media"), std::string::npos)
        << said;
    // Both messages come from one call: the refused renderer does not keep the environment from
    // being examined.
    EXPECT_NE(said.find("Level Test: Media/Environment/Test/Test.bof has no ENVIRONMENT scene"), std::string::npos)
        << said;
    EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
    // The file does hold a SKYDOME scene, but a refused environment leaves no part of itself
    // behind.
    EXPECT_EQ(GameRenderEnvironment::GetSkydomeInstance(), nullptr);
    EXPECT_EQ(GameRenderEnvironment::FindNode("CAM_DEFAULTVIEW"), nullptr);
    // A missing file the same way.
    m_level.environmentDbPath = TavStringT("Media/Environment/Test/Absent.bof");
    EXPECT_FALSE(GameRenderEnvironment::InitialiseLevel(&m_level));
    EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
    EXPECT_FALSE(GameRenderEnvironment::InitialiseLevel(nullptr));
}

TEST_F(GameRenderEnvironmentLevelTest, ANodeTheEnvironmentLacksStopsTheProgramNamingNodeAndFile)
{
    // In this style the child process runs the test from its start, so it builds its own level and
    // does not inherit a forked copy of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteLevel();
    GameRenderEnvironment::InitialiseLevel(&m_level);
    ASSERT_TRUE(GameRenderEnvironment::HasEnvironment());
    // The message is matched as a regular expression; ".*" allows for whatever stands before the
    // relative path.
    EXPECT_DEATH(GameRenderEnvironment::FindNode("CAM_CLOSEUP"),
                 "The environment .*Media/Environment/Test/Test.bof has no node CAM_CLOSEUP");
}

TEST_F(GameRenderEnvironmentDrawTest, EachStepLeavesTheRenderStatesAsItFoundThemAndTheGroundTakesTheLevelsShadows)
{
    WriteLevel();
    m_level.shadowAmbience = 0.55f;
    m_level.shadowLightmapThreshold = 0.25f;
    ASSERT_TRUE(GameRenderEnvironment::InitialiseLevel(&m_level));
    StartDevice();
    // States no step uses.
    TavGraphicsDevice::SetCullMode(2);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_DST_COLOR, GL_ZERO, GL_FUNC_SUBTRACT, GL_ZERO, GL_ONE, GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetDepthFunction(GL_ALWAYS);
    TavRenderStates before;
    TavGraphicsDevice::GetRenderStates(before);

    const struct {
        const char* name;
        void (*step)();
    } steps[] = {{"sky dome", GameRenderEnvironment::RenderSkydome},
                 {"opaque", GameRenderEnvironment::RenderOpaque},
                 {"transparent", GameRenderEnvironment::RenderTransparent}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Put back before each step, so values left by the previous one can't pass for this one's.
        // After the opaque step the index is 1, and the transparent step must set it again from
        // -1.
        RenderShadow::SetShadowAmbient(0.0f);
        RenderShadow::SetShadowMapIndex(-1);
        s.step();
        TavRenderStates after;
        TavGraphicsDevice::GetRenderStates(after);
        // Compares the whole structure, so a state that is added later is covered without a change
        // here.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        // The shadows are the ground's only while it draws.
        EXPECT_EQ(Tav3dShadow::GetActive(), nullptr);
        EXPECT_EQ(Tav3dLighting::GetLight(0).shadowFlag, 0);
        EXPECT_EQ(Tav3dLighting::GetLight(1).shadowFlag, 0);
        // The sky dome takes no shadows, so its index must still be the -1 set before the step.
        if (s.step != GameRenderEnvironment::RenderSkydome) {
            // The objects' map (the ground's), with the level's ambience.
            EXPECT_FLOAT_EQ(Value(RenderShadow::GetShadowMapIndexParameter()), 1.0f);
            EXPECT_FLOAT_EQ(Value(RenderShadow::GetShadowAmbientParameter()), 0.55f);
        } else {
            EXPECT_FLOAT_EQ(Value(RenderShadow::GetShadowMapIndexParameter()), -1.0f);
        }
    }
    // The loop never touches the threshold, so one check afterwards covers all three steps.
    EXPECT_FLOAT_EQ(Value(RenderShadow::GetShadowLMThresholdParameter()), 0.25f);
}

TEST_F(GameRenderEnvironmentDrawTest, WithoutTranslucentPartsTheTransparentStepTouchesNothing)
{
    WriteModel(kEnvironment, {{"SKYDOME", false, {}}, {"ENVIRONMENT", false, {}}}, true);
    // False here reports only that there is no translucent part; the environment itself is loaded,
    // as the next check confirms.
    ASSERT_FALSE(GameRenderEnvironment::InitialiseLevel(&m_level));
    ASSERT_TRUE(GameRenderEnvironment::HasEnvironment());
    StartDevice();
    RenderShadow::SetShadowMapIndex(-1);
    // Drops the calls recorded while the device and shadows were started, so whatever is left
    // comes from the transparent step.
    gl.ClearCalls();
    GameRenderEnvironment::RenderTransparent();
    // The streamed text is evaluated only when the check fails, which means there is at least one
    // call and front() is valid.
    EXPECT_TRUE(gl.calls.empty()) << gl.calls.front();
    EXPECT_FLOAT_EQ(Value(RenderShadow::GetShadowMapIndexParameter()), -1.0f);
}
