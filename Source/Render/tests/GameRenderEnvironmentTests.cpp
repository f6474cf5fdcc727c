// The environment renderer: the scrolling texture offsets, the level's
// models through the render manager's catalogues, the decorations that follow
// the snow flag, a refused environment and the fatal stop of a missing node.

#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameWorldSpec.h"
#include "RenderCatalogues.h"
#include "RenderFixtures.h"

#include "Tav3dAnimation.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kEnvironment = "Media/Environment/Test/Test.bof";
constexpr const char* kDecorations = "Media/Environment/Test/Decorations.bof";

class GameRenderEnvironmentLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        GameRender::SetHooks({});
        GameRender::InitialiseAssets();
        m_level.name = TavStringT("Test");
        m_level.environmentDbPath = TavStringT(kEnvironment);
        m_level.decorationsPath = TavStringT(kDecorations);
    }
    void TearDown() override
    {
        GameRenderEnvironment::Deinitialise();
        GameRender::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
    void WriteModel(const char* path, const std::vector<rendertest::Root>& roots, bool camera)
    {
        rendertest::WriteBytes(m_dir.Path() / path, rendertest::PackedBytes(rendertest::MakeModel(roots, camera)));
    }
    // The usual environment: sky, environment with a translucent part, the
    // default-view node; decorations with their own environment scene.
    void WriteLevel()
    {
        WriteModel(kEnvironment, {{"SKYDOME", false, {}}, {"ENVIRONMENT", true, {}}}, true);
        WriteModel(kDecorations, {{"ENVIRONMENT", false, {}}}, false);
    }

    tavtest::TempDir m_dir;
    LevelSpec m_level;
};

} // namespace

TEST(GameRenderEnvironmentTest, TheWaterAndRayOffsetsScrollAndWrapBelowMinus32)
{
    GameRenderEnvironment::SetUVOffset(0.0f, 0.0f);
    for (int i = 0; i < 100; ++i)
        GameRenderEnvironment::Update(1.0f);
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[0], -20.0f, 1e-3f);
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[1], -5.0f, 1e-3f);
    for (int i = 0; i < 100; ++i)
        GameRenderEnvironment::Update(1.0f);
    // -40 wrapped once by 32.
    EXPECT_NEAR(GameRenderEnvironment::GetUVOffset()[0], -8.0f, 1e-3f);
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
    int kept = 0;
    RenderAssetCatalogue::GetInstance()->ForEachEntry(
        [&](const UtilAssetCatalogueBase::Entry& entry) { kept += entry.keep && entry.asset ? 1 : 0; });
    EXPECT_EQ(kept, 2);

    GameRenderEnvironment::showDecorations = true;
    GameRenderEnvironment::Update(0.0f);
    ASSERT_NE(GameRenderEnvironment::GetDecorationsInstance(), nullptr);
    Tav3dInstance* decorations = GameRenderEnvironment::GetDecorationsInstance();
    GameRenderEnvironment::Update(0.0f);
    EXPECT_EQ(GameRenderEnvironment::GetDecorationsInstance(), decorations); // made once
    GameRenderEnvironment::showDecorations = false;
    GameRenderEnvironment::Update(0.0f);
    EXPECT_EQ(GameRenderEnvironment::GetDecorationsInstance(), nullptr);

    GameRenderEnvironment::Deinitialise();
    EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
    EXPECT_EQ(GameRenderEnvironment::GetEnvironmentDatabase(), nullptr);
    EXPECT_EQ(GameRenderEnvironment::FindNode("CAM_DEFAULTVIEW"), nullptr); // nothing loaded
}

TEST_F(GameRenderEnvironmentLevelTest, AnEnvironmentWithoutItsSceneOrOutsideMediaRenderersAreRefusedWithAMessage)
{
    WriteModel(kEnvironment, {{"SKYDOME", false, {}}}, true);
    m_level.rendererPaths.push_back(TavStringT("/etc/Renderer.json"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GameRenderEnvironment::InitialiseLevel(&m_level));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Renderer /etc/Renderer.json refused: not a relative path inside Media"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Level Test: Media/Environment/Test/Test.bof has no ENVIRONMENT scene"), std::string::npos)
        << said;
    EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteLevel();
    GameRenderEnvironment::InitialiseLevel(&m_level);
    ASSERT_TRUE(GameRenderEnvironment::HasEnvironment());
    EXPECT_DEATH(GameRenderEnvironment::FindNode("CAM_CLOSEUP"),
                 "The environment .*Media/Environment/Test/Test.bof has no node CAM_CLOSEUP");
}
