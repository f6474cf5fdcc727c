// The effects in the program, headless: the courtyard's leaves fall and are
// drawn where their particles are, and the log carries its own blend colour
// from its spec's effects, drawn on it and kept across a save and a load.

#include "GLContext.h"
#include "GameRender.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/VFX/MaterialObjectEffects.h"
#include "VFX/RenderParticle.h"

#include "GameFlags.h"
#include "DynamicObject/DynamicObject.h"

#include "Tav3dInstance.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"
#include "TavDictionary.h"
#include "TavJSON.h"
#include "JsonHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A world point's pixel (row 0 at the top) under the level's default view,
// which looks along -z with the world's axes; false behind the camera.
bool Project(const GameRenderCamera& camera, const float point[3], int* outX, int* outY)
{
    TavMatrix projection;
    GameRender::ComputeProjection(camera.fieldOfView, camera.viewportWidth, camera.viewportHeight, camera.nearClip,
                                  camera.farClip, projection);
    const float x = point[0] - camera.position[0], y = point[1] - camera.position[1],
                z = point[2] - camera.position[2];
    if (z >= 0.0f)
        return false;
    *outX = static_cast<int>((projection.rows[0][0] * x / -z + 1.0f) * 0.5f * camera.viewportWidth);
    *outY = static_cast<int>((1.0f - projection.rows[1][1] * y / -z) * 0.5f * camera.viewportHeight);
    return true;
}

int Channel(uint32_t pixel, int c)
{
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

TEST(EffectsGameTest, LeavesAreDrawnWhereTheyFallAndTheLogKeepsItsTint)
{
    tavtest::HeadlessGame game({.pixelWidth = 640, .pixelHeight = 480, .chanceSecond = tavtest::kQuickStart});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 4000));
    // The courtyard's one weather effect: leaves.
    ASSERT_EQ(ParticleEffect::GetCount(), 1);
    auto* leaves = static_cast<ParticleEffectFalling*>(ParticleEffect::GetFirst());
    EXPECT_EQ(leaves->GetPreset().wind[2], ParticleEffectFalling::LeavesPreset().wind[2]);
    // Long enough for leaves to be in the air (respawn delays up to 30 s).
    driver.Step(600);

    // Held still: one frame with the leaves, one without them.
    GameFlags::SetWorldPaused(true);
    driver.Step(2);
    platform::gl::PixelImage with;
    ASSERT_TRUE(tavtest::ReadPicture(with));
    std::vector<FallingParticle> shown = leaves->GetParticles();
    for (FallingParticle& particle : leaves->GetParticles())
        particle.active = 0;
    driver.Step(2);
    platform::gl::PixelImage without;
    ASSERT_TRUE(tavtest::ReadPicture(without));

    GameRenderCamera camera;
    ASSERT_TRUE(GameRenderWiring::DefaultView(with.width, with.height, camera));
    int visible = 0, changedNear = 0;
    std::vector<std::pair<int, int>> at;
    for (const FallingParticle& particle : shown) {
        int x = 0, y = 0;
        if (!particle.active || particle.colour[3] < 1.0f || !Project(camera, particle.position, &x, &y) || x < 3 ||
            y < 3 || x >= with.width - 3 || y >= with.height - 3)
            continue;
        ++visible;
        at.emplace_back(x, y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                changedNear += with.PixelAt(x + dx, y + dy) != without.PixelAt(x + dx, y + dy) ? 1 : 0;
    }
    ASSERT_GT(visible, 3) << "leaves in view";
    EXPECT_GT(changedNear, visible * 3);
    // Leaf orange at most of the leaves' places.
    int orange = 0;
    for (const auto& [x, y] : at) {
        bool found = false;
        for (int dy = -3; dy <= 3 && !found; ++dy)
            for (int dx = -3; dx <= 3 && !found; ++dx) {
                const uint32_t p = with.PixelAt(x + dx, y + dy);
                found = Channel(p, 0) - Channel(p, 1) > 80 && Channel(p, 2) < 60;
            }
        orange += found ? 1 : 0;
    }
    EXPECT_GE(orange * 2, visible);

    // The log: its tint is one of its spec's colours and is drawn on it.
    std::vector<DynamicObject*> logs;
    DynamicObject::FindAllBySpecName(&logs, "Log");
    ASSERT_EQ(logs.size(), 1u);
    GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), logs[0]);
    ASSERT_NE(renderer, nullptr);
    auto* tint = static_cast<BlendTextureEffectInstance*>(renderer->GetEffects().Find("LogTint"));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->GetState(), 2);
    EXPECT_NE(std::vector<float>(tint->diffuse, tint->diffuse + 3), (std::vector<float>{1, 1, 1}));
    GameRenderBounds bounds;
    renderer->GetWorldCentre(bounds);
    int lx = 0, ly = 0;
    ASSERT_TRUE(Project(camera, bounds.centre, &lx, &ly));
    const uint32_t tinted = with.PixelAt(lx, ly);
    const float chosen[4] = {tint->diffuse[0], tint->diffuse[1], tint->diffuse[2], tint->diffuse[3]};
    for (float& c : tint->diffuse)
        c = 1.0f;
    driver.Step(2);
    platform::gl::PixelImage plain;
    ASSERT_TRUE(tavtest::ReadPicture(plain));
    const uint32_t untinted = plain.PixelAt(lx, ly);
    // The strongest channel of the tint gains against the others.
    int strongest = 0;
    for (int c = 1; c < 3; ++c)
        strongest = chosen[c] > chosen[strongest] ? c : strongest;
    const auto share = [&](uint32_t p) {
        return static_cast<float>(Channel(p, strongest)) / (Channel(p, 0) + Channel(p, 1) + Channel(p, 2) + 1.0f);
    };
    EXPECT_GT(share(tinted), share(untinted) + 0.05f)
        << strongest << " " << chosen[0] << "," << chosen[1] << "," << chosen[2] << " " << std::hex << tinted << " " << untinted;

    // Saved with the object and restored on load.
    std::copy(chosen, chosen + 4, tint->diffuse);
    TavDictionary* saved = TavDictionary::Create();
    logs[0]->SaveState(saved->GetRoot());
    TavJSON document;
    ASSERT_EQ(JsonHelpers::DictionaryToJSON(saved->GetRoot(), &document), 1);
    TavDictionary::Destroy(saved);
    for (float& c : tint->diffuse)
        c = 0.5f;
    logs[0]->LoadState(document.GetRoot());
    EXPECT_EQ(std::vector<float>(tint->diffuse, tint->diffuse + 4), std::vector<float>(chosen, chosen + 4));
    GameFlags::SetWorldPaused(false);
    game.App().Terminate();
}

// The engine's particles are drawn with the world's camera: a dust cloud
// puffed in front of the view shows at its projected point.
TEST(EffectsGameTest, AnEngineParticleEffectIsDrawnWhereTheWorldsCameraSeesIt)
{
    tavtest::HeadlessGame game({.pixelWidth = 320, .pixelHeight = 240, .chanceSecond = tavtest::kQuickStart});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 4000));
    GameRenderCamera camera;
    ASSERT_TRUE(GameRenderWiring::DefaultView(320, 240, camera));
    // Two metres ahead at eye height, to the right of the middle (the
    // mirrored patch on the left stays as it was).
    const float point[4] = {camera.position[0] + 0.4f, camera.position[1], camera.position[2] - 2.0f, 1.0f};
    int px = 0, py = 0;
    ASSERT_TRUE(Project(camera, point, &px, &py));
    TavParticleEffect* dust = TavParticleEffect::Create("Media\\Effects\\Particles\\DustCloud.json");
    ASSERT_NE(dust, nullptr);
    const float colour[4] = {1, 1, 1, 1};
    TavParticleEffectInstance* puff = GameRenderParticle::EmitTemplate(dust, colour, point, 1.0f, 1.0f, false);
    ASSERT_NE(puff, nullptr);
    driver.Step(4);
    GameFlags::SetWorldPaused(true);
    ASSERT_GT(puff->GetEmitter(0)->liveCount, 0);
    driver.Step(2);
    platform::gl::PixelImage with;
    ASSERT_TRUE(tavtest::ReadPicture(with));
    GameRenderParticle::Release(puff);
    driver.Step(2);
    platform::gl::PixelImage without;
    ASSERT_TRUE(tavtest::ReadPicture(without));
    // What shows is the colour (the frame is opaque): the cloud, two metres
    // from the eye, spreads its puffs around the point, thin at its middle.
    const auto changed = [&](int x, int y) { return ((with.PixelAt(x, y) ^ without.PixelAt(x, y)) & 0xFFFFFFu) != 0; };
    int changedNear = 0, changedFar = 0;
    for (int dy = -16; dy <= 16; ++dy)
        for (int dx = -16; dx <= 16; ++dx) {
            changedNear += changed(px + dx, py + dy) ? 1 : 0;
            // The same patch mirrored across the view: no dust there.
            const int fx = with.width - 1 - px + dx, fy = with.height - 1 - py + dy;
            changedFar += changed(fx, fy) ? 1 : 0;
        }
    int total = 0;
    long sx = 0, sy = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (changed(x, y)) {
                ++total;
                sx += x;
                sy += y;
            }
    EXPECT_GT(changedNear, 100) << px << "," << py << " total " << total << " at " << (total ? sx / total : 0) << ","
                               << (total ? sy / total : 0);
    EXPECT_EQ(changedFar, 0);
    TavParticleEffectInstance::DestroyAll();
    TavParticleEffect::Destroy(dust);
    GameFlags::SetWorldPaused(false);
    game.App().Terminate();
}

} // namespace
