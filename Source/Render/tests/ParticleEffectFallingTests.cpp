// The falling weather: the presets' drag and spin by tilt, spawning inside
// the ellipsoid, fading, the refused counts, the level's names, the quads
// drawn on Mesa and the update that allocates nothing once warm.

#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"

#include "CountingNew.h"
#include "GameWorldSpec.h"
#include "HeadlessScreen.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "TavShadowMap.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The count goes in unchecked, so a test can pass one that is to be refused. The extents keep
// their defaults, so a test that needs the particles spread out sets them itself. Equal least and
// greatest scales give every particle the same size.
ParticleEffectFallingDesc Desc(const char* name, int32_t count)
{
    ParticleEffectFallingDesc desc;
    desc.name = TavStringT(name);
    desc.maxParticles = count;
    desc.centre[1] = 3.0f;
    desc.minScale = desc.maxScale = 1.0f;
    desc.maxSpeed = 2.0f;
    desc.maxSpinSpeed = 1.5f;
    return desc;
}

// The rotation of a quad turned by `degrees` about z, as a spawn makes it.
void TiltRotation(float degrees, float out[4])
{
    // A quaternion holds half the angle, stored as x, y, z, w. For 90 degrees the half is -0.785
    // radians, so z is -0.707 and w is 0.707, which turns the quad's side axis from (1, 0, 0) to
    // (0, -1, 0).
    const float half = -0.5f * degrees * 3.14159265f / 180.0f;
    out[0] = out[1] = 0.0f;
    out[2] = std::sin(half);
    out[3] = std::cos(half);
}

// The file system on a folder without the weather textures: the effects
// load none and run without.
class ParticleEffectFallingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    }
    void TearDown() override
    {
        // The list of effects is shared by the whole program, so effects left in it would upset
        // the counts the next test expects. They go before the file system is shut down.
        ParticleEffect::DestroyAll();
        TavFile::ShutdownFileSystem();
    }
    tavtest::TempDir m_dir;
};

// Drag is flat at 0.65 up to 70 degrees, then falls in a straight line to 0.05 at 90. At 80, half
// way, it is 0.65 - 0.6 * 10 / 20 = 0.35.
TEST_F(ParticleEffectFallingTest, SnowDragAndSpinFollowTheTilt)
{
    ParticleEffectFalling* snow = ParticleEffectFalling::CreateSnow(Desc("Snow", 1));
    ASSERT_NE(snow, nullptr);
    struct Case {
        float tilt;
        float drag;
    };
    for (const Case& c : {Case{90.0f, 0.05f}, Case{70.0f, 0.65f}, Case{40.0f, 0.65f}, Case{80.0f, 0.35f}}) {
        float rotation[4];
        TiltRotation(c.tilt, rotation);
        EXPECT_NEAR(ParticleEffectFalling::TiltDegrees(rotation), c.tilt, 1e-3f);
        EXPECT_NEAR(snow->DragFactor(rotation), c.drag, 1e-4f) << c.tilt;
    }
    // A live particle at 70 degrees does not spin; at 90 it turns at the full
    // spin speed about the vertical axis.
    FallingParticle& particle = snow->GetParticles()[0];
    for (const float tilt : {70.0f, 90.0f}) {
        // The particle is made live by hand instead of waiting for its spawn. Its 100 s timer
        // cannot run out in the 0.1 s step, and at a height of 3 it stays clear of the ground,
        // where landing would reset the rotation.
        particle.active = 1;
        particle.position[1] = 3.0f;
        particle.timer.SetDuration(100.0f);
        particle.timer.Restart();
        float start[4];
        TiltRotation(tilt, start);
        snow->SetRotation(particle, start);
        // Read back from the record, not taken from start, so that the comparison below measures
        // the update alone.
        float before[4];
        std::copy(particle.rotation, particle.rotation + 4, before);
        snow->Update(0.1f);
        float dot = 0.0f;
        for (int i = 0; i < 4; ++i)
            dot += before[i] * particle.rotation[i];
        // The angle between two unit quaternions is twice the arc cosine of their dot product. The
        // absolute value is needed because q and -q are the same rotation, and the cap at 1
        // because rounding just above it would give NaN.
        const float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(dot)));
        // 1.5 radians a second for 0.1 s is 0.15. The tolerance is wide because the arc cosine is
        // steep near 1: a dot product short by only 1.2e-7 already reads as about 0.001 radians.
        EXPECT_NEAR(turned, tilt == 90.0f ? 0.15f : 0.0f, 2e-3f) << tilt;
        // About the world's vertical, after the tilt: the quad's side axis
        // (row 0 of the rotation's row-vector matrix) is the old one turned
        // about y, and the tilt stays.
        auto side = [](const float q[4], float out[3]) {
            out[0] = 1.0f - 2.0f * (q[1] * q[1] + q[2] * q[2]);
            out[1] = 2.0f * (q[0] * q[1] + q[2] * q[3]);
            out[2] = 2.0f * (q[0] * q[2] - q[1] * q[3]);
        };
        float oldSide[3], newSide[3];
        side(before, oldSide);
        side(particle.rotation, newSide);
        const float spin = tilt == 90.0f ? 0.15f : 0.0f;
        const float c = std::cos(spin), sn = std::sin(spin);
        // At 90 degrees the side axis is (0, -1, 0), along the axis of the turn, so it must not
        // move. Had the spin been applied before the tilt, the axis would have swung by about 0.15
        // in z.
        EXPECT_NEAR(newSide[0], oldSide[0] * c + oldSide[2] * sn, 1e-5f) << tilt;
        EXPECT_NEAR(newSide[1], oldSide[1], 1e-5f) << tilt;
        EXPECT_NEAR(newSide[2], -oldSide[0] * sn + oldSide[2] * c, 1e-5f) << tilt;
        EXPECT_NEAR(ParticleEffectFalling::TiltDegrees(particle.rotation), tilt, 1e-3f);
        float length = 0.0f;
        for (const float v : particle.rotation)
            length += v * v;
        // The spin must leave a unit quaternion, as TiltDegrees and the side axis formula assume
        // one.
        EXPECT_NEAR(length, 1.0f, 1e-5f);
    }
}

TEST_F(ParticleEffectFallingTest, ZeroExtentsSpawnAtTheCentreWithTheirSpawnTilt)
{
    ParticleEffectFallingDesc desc = Desc("Leaves", 16);
    desc.centre[0] = 1.0f;
    desc.centre[2] = -2.0f;
    // Without speed a leaf stays where it spawned, so the positions below can be compared exactly.
    desc.maxSpeed = 0.0f;
    ParticleEffectFalling* leaves = ParticleEffectFalling::CreateLeaves(desc);
    ASSERT_NE(leaves, nullptr);
    // Every respawn delay is at most 30 s.
    leaves->Update(30.5f);
    for (const FallingParticle& particle : leaves->GetParticles()) {
        ASSERT_EQ(particle.active, 1);
        EXPECT_EQ(particle.position[0], 1.0f);
        EXPECT_EQ(particle.position[1], 3.0f);
        EXPECT_EQ(particle.position[2], -2.0f);
        const float tilt = ParticleEffectFalling::TiltDegrees(particle.rotation);
        EXPECT_GE(tilt, 10.0f - 1e-3f);
        EXPECT_LE(tilt, 45.0f + 1e-3f);
        // Fading in from nothing.
        EXPECT_EQ(particle.colour[3], 0.0f);
    }
}

TEST_F(ParticleEffectFallingTest, BelowTheGroundFadeHeightAlphaFollowsTheHeight)
{
    ParticleEffectFallingDesc desc = Desc("Leaves", 1);
    desc.maxSpeed = 0.0f;
    ParticleEffectFalling* leaves = ParticleEffectFalling::CreateLeaves(desc);
    ASSERT_NE(leaves, nullptr);
    FallingParticle& particle = leaves->GetParticles()[0];
    particle.active = 1;
    particle.timer.SetDuration(10.0f);
    particle.timer.Restart();
    // Five of the ten seconds puts the leaf in the middle of its life, away from the fades at its
    // ends, so the height alone sets the alpha.
    particle.timer.Update(5.0f);
    particle.position[1] = 0.505f;
    // A step of zero recomputes the alpha without moving the leaf off the height just written.
    leaves->Update(0.0f);
    // (0.505 - 0.01) / (1.0 - 0.01)
    EXPECT_NEAR(particle.colour[3], 0.5f, 1e-4f);
    // Landed: it lies on the ground, still and unturned.
    particle.position[1] = -1.0f;
    particle.velocity[1] = -3.0f;
    leaves->Update(0.0f);
    // The leaf is lifted from below the ground to 0.01, the same height at which the fade reaches
    // zero. A w of 1 in a unit quaternion means no rotation.
    EXPECT_EQ(particle.position[1], 0.01f);
    EXPECT_EQ(particle.velocity[1], 0.0f);
    EXPECT_EQ(particle.rotation[3], 1.0f);
}

TEST_F(ParticleEffectFallingTest, CountsOutsideTheLimitAreRefusedAndZeroDrawsNothing)
{
    EXPECT_EQ(ParticleEffectFalling::CreateSnow(Desc("Snow", -1)), nullptr);
    EXPECT_EQ(ParticleEffectFalling::CreateSnow(Desc("Snow", ParticleEffectFalling::kMaxParticles + 1)), nullptr);
    // A refused effect must not be left in the list either.
    EXPECT_EQ(ParticleEffect::GetCount(), 0);
    // Zero is a valid count: the effect exists and is listed, but it has no vertices and must
    // survive an update.
    ParticleEffectFalling* empty = ParticleEffectFalling::CreateSnow(Desc("Snow", 0));
    ASSERT_NE(empty, nullptr);
    empty->Update(1.0f);
    EXPECT_TRUE(empty->GetVertices().empty());
    EXPECT_EQ(ParticleEffect::GetCount(), 1);
}

TEST_F(ParticleEffectFallingTest, OnlyTheThreeWeatherNamesOfALevelMakeEffects)
{
    LevelSpec level;
    for (const char* name : {"Snow", "Leaves", "Blossom", "Rain", "snow", ""})
        level.particleEffects.push_back(Desc(name, 2));
    // Names are matched exactly, case included, so "snow" makes nothing while "Snow" does.
    EXPECT_EQ(ParticleEffectFalling::CreateForLevel(&level), 3);
    EXPECT_EQ(ParticleEffect::GetCount(), 3);
    EXPECT_EQ(ParticleEffectFalling::CreateForLevel(nullptr), 0);
    // The list keeps creation order: snow, leaves, blossom.
    const ParticleEffect* first = ParticleEffect::GetFirst();
    ASSERT_NE(first, nullptr);
    // The casts hold because this test makes falling effects and no others. The wind tells the
    // presets apart: 12 is snow at the head of the list, 3 is blossom two links on.
    EXPECT_EQ(static_cast<const ParticleEffectFalling*>(first)->GetPreset().wind[0], 12.0f);
    EXPECT_EQ(static_cast<const ParticleEffectFalling*>(first->GetNext()->GetNext())->GetPreset().wind[0], 3.0f);
}

TEST_F(ParticleEffectFallingTest, UpdateAndFillAllocateNothingOnceWarm)
{
    ParticleEffectFallingDesc desc = Desc("Snow", 200);
    desc.extents[0] = desc.extents[1] = desc.extents[2] = 4.0f;
    ParticleEffectFalling* snow = ParticleEffectFalling::CreateSnow(desc);
    ASSERT_NE(snow, nullptr);
    snow->Update(1.0f / 30.0f);
    snow->FillVertices();
    // Taken after one update and one fill, which may still grow buffers. The counter keeps
    // running, so the difference is what matters, here over 300 frames or 10 s of weather.
    const uint64_t before = TavTest::newCalls();
    for (int frame = 0; frame < 300; ++frame) {
        ParticleEffect::UpdateAll(1.0f / 30.0f);
        snow->FillVertices();
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
}

TEST_F(ParticleEffectFallingTest, TheQuadsUpdateFillsAreTheQuadsOfTheRecordsAndFollowTheirChanges)
{
    // Seven particles: a last group of four only partly used.
    ParticleEffectFallingDesc desc = Desc("Snow", 7);
    desc.extents[0] = desc.extents[1] = desc.extents[2] = 4.0f;
    ParticleEffectFalling* snow = ParticleEffectFalling::CreateSnow(desc);
    ASSERT_NE(snow, nullptr);
    for (int frame = 0; frame < 150; ++frame)
        snow->Update(1.0f / 30.0f);
    // A copy, since the next fill writes over the effect's own vertices.
    const std::vector<Tav3dPrimitiveVertex> filled = snow->GetVertices();
    ASSERT_EQ(filled.size(), 28u);
    // Filled again from the records: the same bits.
    std::vector<FallingParticle>& records = snow->GetParticles();
    snow->FillVertices();
    // Compared as bytes, so even a difference in the last bit of a float fails.
    EXPECT_EQ(std::memcmp(filled.data(), snow->GetVertices().data(), filled.size() * sizeof filled[0]), 0);
    int live = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // Particle i owns vertices 4i to 4i + 3 whether live or not, so a hidden quad keeps its
        // place. Corners 0 and 2 are opposite, which makes their midpoint the centre.
        const Tav3dPrimitiveVertex* quad = &snow->GetVertices()[i * 4];
        if (!records[i].active) {
            EXPECT_EQ(quad[0].alpha, 0.0f) << i;
            EXPECT_EQ(quad[2].x, 0.0f) << i;
            continue;
        }
        ++live;
        // A live quad is centred on its record's position.
        EXPECT_NEAR((quad[0].x + quad[2].x) * 0.5f, records[i].position[0], 1e-5f) << i;
        EXPECT_NEAR((quad[0].y + quad[2].y) * 0.5f, records[i].position[1], 1e-5f) << i;
        EXPECT_EQ(quad[1].alpha, records[i].colour[3]) << i;
    }
    ASSERT_GT(live, 0);
    // A record switched off is drawn hidden; one moved is drawn where it was
    // put and moves on from there.
    size_t first = 0;
    // This search has no bound of its own; it ends because at least one live record was asserted
    // above.
    while (!records[first].active)
        ++first;
    records[first].position[1] = 5.0f;
    records[first].timer.SetDuration(100.0f);
    for (size_t i = first + 1; i < records.size(); ++i)
        records[i].active = 0;
    snow->FillVertices();
    EXPECT_NEAR((snow->GetVertices()[first * 4].y + snow->GetVertices()[first * 4 + 2].y) * 0.5f, 5.0f, 1e-5f);
    for (size_t i = first + 1; i < records.size(); ++i)
        EXPECT_EQ(snow->GetVertices()[i * 4 + 3].alpha, 0.0f) << i;
    snow->Update(1.0f / 30.0f);
    EXPECT_LT(records[first].position[1], 5.0f);
    // At the top speed of 2 a step of 1/30 s falls 0.067, within the 0.1 allowed. This shows that
    // the update starts from the height written into the record.
    EXPECT_GT(records[first].position[1], 4.9f);
    EXPECT_NEAR((snow->GetVertices()[first * 4].y + snow->GetVertices()[first * 4 + 2].y) * 0.5f,
                records[first].position[1], 1e-5f);
}

void LookDown(Tav3dCamera& camera, float extent)
{
    // A new TavMatrix is the identity, so just the entries that differ are written, and the zeros
    // on the diagonal are needed.
    TavMatrix frame;
    // Right (1, 0, 0), up (0, 0, -1), look (0, -1, 0), 10 m above.
    frame.rows[1][1] = 0.0f;
    frame.rows[1][2] = -1.0f;
    frame.rows[2][1] = -1.0f;
    frame.rows[2][2] = 0.0f;
    frame.rows[3][1] = 10.0f;
    TavMatrix projection;
    // With an extent of 4 the scale is 0.5, so a point 2 m off centre lands on the edge of the
    // view. The two depth terms map a view z of -1 to 0 and of -100 to 1.
    projection.rows[0][0] = 2.0f / extent;
    projection.rows[1][1] = 2.0f / extent;
    projection.rows[2][2] = 1.0f / (1.0f - 100.0f);
    projection.rows[3][2] = 1.0f / (1.0f - 100.0f);
    camera.SetFromMatrices(frame, projection);
}

TEST(ParticleEffectFallingDraw, LeavesAreDrawnAsQuadsOnTheScreen)
{
    constexpr int kSide = 32;
    HeadlessScreen screen;
    if (!screen.Start(kSide, kSide))
        GTEST_SKIP() << "no headless GL context";
    // The content's shaders and the bundle's leaf texture.
    tavtest::TempDir dir;
    // The shaders and the texture come from two different trees, but there is one resource
    // directory, so both are copied into a single folder.
    std::filesystem::copy(std::string(TAV_CONTENT_DIR) + "/shaders", dir.Path() / "shaders");
    std::filesystem::create_directories(dir.Path() / "Media/Effects/Particles");
    std::filesystem::copy_file(std::string(TAV_BUNDLE_DIR) + "/Media/Effects/Particles/TD_Particle_Leaf.tga",
                               dir.Path() / "Media/Effects/Particles/TD_Particle_Leaf.tga");
    TavFile::SetResourceDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    TavShaderManager::Initialise(1.0, 1.0);
    TavShadowMap::CreateResources();
    ASSERT_EQ(Tav3d::Initialise(), 1);
    Tav3dCamera camera;
    // Four metres across 32 pixels is 8 pixels a metre, so the 2 m leaf is at most about 16 pixels
    // wide, and narrower by its tilt.
    LookDown(camera, 4.0f);
    Tav3dInstance::SetCamera(&camera);

    // One still leaf of 2 m at the centre (no speed, no spin).
    ParticleEffectFallingDesc desc = Desc("Leaves", 1);
    desc.minScale = desc.maxScale = 2.0f;
    desc.maxSpeed = 0.0f;
    desc.maxSpinSpeed = 0.0f;
    ParticleEffectFalling* leaves = ParticleEffectFalling::CreateLeaves(desc);
    ASSERT_NE(leaves, nullptr);
    auto draw = [&](std::vector<uint8_t>& pixels) {
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(nullptr, TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        const float blue[4] = {0, 0, 1, 1};
        TavGraphicsDevice::ClearColour(blue);
        ParticleEffect::RenderAll();
        // The buffer must have its full size before the read, which writes 32 * 32 * 4 bytes
        // straight into it.
        pixels.assign(kSide * kSide * 4, 0);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        TavGraphicsDevice::EndRenderBlock();
    };
    auto at = [&](const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    std::vector<uint8_t> before, after;
    draw(before);
    // The leaf is still waiting to spawn, so the centre shows the cleared background.
    EXPECT_EQ(at(before, 16, 16), (std::vector<int>{0, 0, 255}));
    leaves->Update(30.5f); // spawned, fading in
    // A second step is needed because the one that spawns the leaf leaves its alpha at zero.
    leaves->Update(0.6f);  // fully in
    ASSERT_EQ(leaves->GetParticles()[0].colour[3], 1.0f);
    draw(after);
    // The leaf shows in its texture's colours; around it, where the texture
    // is clear, the background stays.
    int leaf = 0, white = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::vector<int> p = at(after, x, y);
            // Pixels where the leaf's edge blends with the blue may match neither test, so the
            // count is asked to pass a modest 20.
            leaf += p[0] > 200 && p[1] > 90 && p[1] < 130 && p[2] < 60 ? 1 : 0;
            white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
        }
    EXPECT_GT(leaf, 20);
    EXPECT_EQ(white, 0);
    EXPECT_EQ(at(after, 0, 0), (std::vector<int>{0, 0, 255}));

    // Torn down in the reverse order of the setup. The camera is a local whose address the 3D
    // system holds, so it is cleared first, and the screen stops last because releasing GL objects
    // needs its context.
    ParticleEffect::DestroyAll();
    Tav3dInstance::SetCamera(nullptr);
    TavGraphicsDevice::UnbindBuffers();
    TavGraphicsDevice::ForgetRenderTargets();
    Tav3d::Shutdown();
    TavShadowMap::ReleaseResources();
    TavShaderManager::Shutdown();
    TavFile::ShutdownFileSystem();
    screen.Stop();
}

} // namespace
