// The shipped effect content: every particle definition the effects name
// is read by the engine's particle reader with at least one emitter, the
// prop animations carry the four animations the object effects play, and
// the quads' and rings' models hold their root scenes.

#include "Renderable/RenderObject/VFX/ObjectAnimation/ObjectAnimationEffect.h"
#include "VFX/RenderParticle.h"

#include "HeadlessScreen.h"
#include "TavTexture.h"

#include "TavParticleEffect.h"
#include "TempDir.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadContent(const std::string& relative)
{
    std::string path = relative;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EffectContent, EveryNamedParticleDefinitionReadsWithAnEmitter)
{
    std::vector<std::string> paths = {"Media\\Effects\\Sparkles\\SparkleSpill.json",
                                      "Media\\Effects\\Sparkles\\SparkleImpact.json",
                                      "Media\\Effects\\Sparkles\\SparkleBurst.json",
                                      "Media\\Effects\\StrikeTrails\\Gold\\TrailParticle.json",
                                      "Media\\Effects\\StrikeTrails\\Blue\\TrailParticle.json"};
    for (int32_t id = 0; id < GameRenderParticle::kEffectCount; ++id)
        for (const bool lowEnd : {false, true})
            paths.emplace_back(GameRenderParticle::GetEffectPath(id, lowEnd));
    for (const std::string& path : paths) {
        const std::string text = ReadContent(path);
        ASSERT_FALSE(text.empty()) << path;
        TavParticleEffectDef def;
        std::string error;
        EXPECT_EQ(def.Parse(text.data(), text.size(), &error), 1) << path << ": " << error;
        EXPECT_FALSE(def.emitters.empty()) << path;
    }
}

TEST(EffectContent, TheEffectModelsHoldTheirAnimationsAndRootScenes)
{
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    GameRenderObjectAnim::LoadAsset();
    for (const char* name : {"OBJECT_WOBBLE_GROUND", "OBJECT_WOBBLE", "OBJECT_DISSAPPEAR_GROUND", "OBJECT_DISSAPPEAR"}) {
        GameRenderObjectAnim* record = GameRenderObjectAnim::Create(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_GT(record->duration, 0.0f) << name;
        GameRenderObjectAnim::Delete(record);
    }
    // The destroy shrink ends at nothing.
    GameRenderObjectAnim* shrink = GameRenderObjectAnim::Create("OBJECT_DISSAPPEAR");
    shrink->time = shrink->duration;
    TavMatrix end;
    GameRenderObjectAnim::Sample(*shrink, end);
    EXPECT_EQ(end.rows[0][0], 0.0f);
    GameRenderObjectAnim::Delete(shrink);
    GameRenderObjectAnim::UnloadAsset();

    // The camera-facing quads' and the rings' models hold the root scenes
    // their effects make instances of.
    struct Model {
        const char* path;
        std::vector<const char*> roots;
    };
    const Model models[] = {
        {"Media\\Effects\\ST_LanternGlow.bof", {"ENVIRONMENT"}},
        {"Media\\Effects\\ST_Pulse.bof", {"ENVIRONMENT"}},
        {"Media\\Effects\\ST_Sparkle.bof", {"ENVIRONMENT"}},
        {"Media\\Effects\\StrikeImpacts\\ST_ImpactRing.bof", {"LEVEL_3", "LEVEL_4"}},
        {"Media\\Effects\\MinigameTargetOverlays\\ST_TargettingRing.bof", {"ENVIRONMENT"}},
        {"Media\\Effects\\MinigameTargetOverlays\\ST_SumoRing.bof", {"ENVIRONMENT"}},
    };
    for (const Model& model : models) {
        Tav3dDatabase* database = Tav3dDatabase::Create(nullptr, model.path, 0);
        ASSERT_NE(database, nullptr) << model.path;
        for (const char* root : model.roots)
            EXPECT_NE(database->FindScene(root), nullptr) << model.path << " " << root;
        Tav3dDatabase::Destroy(database);
    }
    TavFile::ShutdownFileSystem();
}

// The strip, glow, trail and flare textures are drawn into the bundle and
// load through the engine's texture reader at their drawn sizes, so the
// string, chain, ground glow and trails draw textured.
TEST(EffectContent, TheStripGlowAndTrailTexturesLoadFromTheBundle)
{
    HeadlessScreen screen;
    if (!screen.Start(16, 16))
        GTEST_SKIP() << "no headless GL context";
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    struct Loaded {
        const char* path;
        int32_t width, height;
    };
    const Loaded loaded[] = {{"Media\\Objects\\Balloon\\BalloonString.pvr", 32, 8},
                             {"Media\\Objects\\Training\\PunchBag\\Chain.pvr", 64, 16},
                             {"Media\\Effects\\Collectables\\GroundGlow.tga", 64, 64},
                             {"Media\\Effects\\StrikeTrails\\Gold\\Trail.tga", 64, 16},
                             {"Media\\Effects\\StrikeTrails\\Gold\\Flare.tga", 32, 32},
                             {"Media\\Effects\\StrikeTrails\\Blue\\Trail.tga", 64, 16},
                             {"Media\\Effects\\StrikeTrails\\Blue\\Flare.tga", 32, 32}};
    for (const Loaded& l : loaded) {
        // As the special effects and the trails load them.
        TavTexture* texture = TavTexture::CreateFromFile(nullptr, l.path, 0, 0x50, nullptr, 0, 0);
        ASSERT_NE(texture, nullptr) << l.path;
        EXPECT_EQ(texture->width, l.width) << l.path;
        EXPECT_EQ(texture->height, l.height) << l.path;
        TavTexture::Destroy(texture);
    }
    TavFile::ShutdownFileSystem();
}

} // namespace
