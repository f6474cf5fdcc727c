// The program's world through the render manager, headless: the courtyard's
// crates fall and rest on what is under them, their renderers draw them
// where their bodies are, and the frame shows each crate's colour at its
// projected centre, the sky above, the lit paving below and the pool's
// water; the Tumbo and the crates shade the paving away from the sun.

#include "CharacterUniform.h"
#include "GLContext.h"
#include "GameBoot.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "RenderCatalogues.h"
#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"
#include "Character.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderObject.h"

#include "GameFlags.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dMaterialsRenderManager.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr float kCrateHalf = 0.3f; // the crate is a 0.6 m box

// The crate's slats: orange-brown, red over green over blue.
bool IsCrateColour(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return r > 110 && r > g + 20 && g > b + 20;
}

bool IsCourtyardSky(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return b > 100 && b > r + 30 && b >= g && g > r;
}

// The paving in the level's light: bright, red over green over blue.
bool IsLitPaving(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return r > 180 && r >= g && g > b && r - b > 10;
}

// A renderable's box in the world: its instances' boxes are in its own
// space (the world pass places them by its matrix), so the box's corners
// are taken through the matrix and boxed again.
GameRenderBounds WorldBounds(const GameRenderable& renderable)
{
    GameRenderBounds local;
    renderable.ComputeBounds(local);
    const TavMatrix& m = renderable.GetMatrix();
    GameRenderBounds out = local;
    for (int j = 0; j < 3; ++j) {
        out.min[j] = 3.4028235e38f;
        out.max[j] = -3.4028235e38f;
    }
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) ? local.max[0] : local.min[0], (corner & 2) ? local.max[1] : local.min[1],
                            (corner & 4) ? local.max[2] : local.min[2]};
        for (int j = 0; j < 3; ++j) {
            const float v = p[0] * m.rows[0][j] + p[1] * m.rows[1][j] + p[2] * m.rows[2][j] + m.rows[3][j];
            out.min[j] = std::min(out.min[j], v);
            out.max[j] = std::max(out.max[j], v);
        }
    }
    for (int j = 0; j < 3; ++j) {
        out.centre[j] = (out.min[j] + out.max[j]) * 0.5f;
        out.halfExtent[j] = out.max[j] - out.centre[j];
    }
    return out;
}

// A world point's pixel in the frame (row 0 at the top) under the level's
// default view; false behind the camera.
bool ProjectToFrame(const GameRenderCamera& camera, const float point[3], int* outX, int* outY)
{
    TavMatrix projection;
    GameRender::ComputeProjection(camera.fieldOfView, camera.viewportWidth, camera.viewportHeight, camera.nearClip,
                                  camera.farClip, projection);
    // The default view looks along -z with the world's axes.
    const float x = point[0] - camera.position[0], y = point[1] - camera.position[1],
                z = point[2] - camera.position[2];
    if (z >= 0.0f)
        return false;
    const float ndcX = projection.rows[0][0] * x / -z, ndcY = projection.rows[1][1] * y / -z;
    *outX = static_cast<int>((ndcX + 1.0f) * 0.5f * camera.viewportWidth);
    *outY = static_cast<int>((1.0f - ndcY) * 0.5f * camera.viewportHeight);
    return true;
}

} // namespace

TEST(GameRenderGameTest, TheCratesRestOnWhatIsUnderThemAndAreDrawnWhereTheirBodiesAre)
{
    // Large enough for a band of sky between the HUD's bars and the wall.
    // The crates were laid out round the Tumbo risen from its press-ups
    // (kPressUpsStart).
    tavtest::HeadlessGame game({.pixelWidth = 480, .pixelHeight = 320, .chanceSecond = tavtest::kPressUpsStart});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 2000));
        Character* player = GameWorld::GetPlayerCharacter();
        ASSERT_NE(player, nullptr);
        // 180 world steps since the main game began (two per game frame).
        const uint64_t start = GameWorld::GetStepCount();
        for (int i = 0; i < 1000 && GameWorld::GetStepCount() < start + 180; ++i)
            driver.Step(1);
        ASSERT_GE(GameWorld::GetStepCount(), start + 180);
        driver.Step(2);

        // Each of the level's own surfaces is drawn by its renderer: the sky
        // and the pool unshadowed, the ground and walls untinted, the objects
        // through the courtyard's.
        const struct {
            const char* material;
            const char* renderer;
        } surfaces[] = {{"SKY_NOSHADOW_Dome", "CourtyardSky"},
                        {"WATER_DL_NOSHADOW_Fountain", "CourtyardWater"},
                        {"LEVEL_UNTINTED_Box", "CourtyardLevel"},
                        {"Crate", "Courtyard"}};
        for (const auto& surface : surfaces) {
            const Tav3dMaterialRenderer* renderer = Tav3dMaterialsRenderManager::FindMaterialRenderer(surface.material);
            ASSERT_NE(renderer, nullptr) << surface.material;
            EXPECT_EQ(renderer->name, surface.renderer) << surface.material;
        }

        std::vector<DynamicObject*> crates;
        DynamicObject::FindAllBySpecName(&crates, "Crate");
        ASSERT_EQ(crates.size(), 3u);
        std::vector<std::array<float, 3>> centres;
        for (DynamicObject* crate : crates) {
            PhysicsEntity* physics = crate->GetPhysics();
            ASSERT_NE(physics, nullptr);
            const auto p = physics->GetRootPosition();
            centres.push_back({p.x, p.y, p.z});
            auto* body = static_cast<platform::physics::RigidDynamic*>(physics->GetRootActor());
            const auto v = body->linearVelocity();
            EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.05f) << p.x << "," << p.z;
            // Nothing fell through the floor.
            EXPECT_GT(p.y - kCrateHalf, -0.02f);
            // Its renderer draws its piece where its body is.
            GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), crate);
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->ready, 1);
            Tav3dInstance* instance = renderer->GetFirstInstance(0);
            ASSERT_NE(instance, nullptr);
            Tav3dSubInstance* piece = instance->FindSubScene("Crate");
            ASSERT_NE(piece, nullptr);
            EXPECT_NEAR(piece->worldMatrix.rows[3][0], p.x, 1e-3f);
            EXPECT_NEAR(piece->worldMatrix.rows[3][1], p.y, 1e-3f);
            EXPECT_NEAR(piece->worldMatrix.rows[3][2], p.z, 1e-3f);
        }
        // The raised crate stands on the one below it; the others on the
        // floor.
        std::sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
        const auto& top = centres[2];
        int onFloor = 0;
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(centres[static_cast<size_t>(i)][1] - kCrateHalf, 0.0f, 0.02f) << i;
            onFloor += 1;
        }
        EXPECT_EQ(onFloor, 2);
        const auto below = std::find_if(centres.begin(), centres.begin() + 2, [&](const auto& c) {
            return std::abs(c[0] - top[0]) < kCrateHalf && std::abs(c[2] - top[2]) < kCrateHalf;
        });
        ASSERT_NE(below, centres.begin() + 2) << "the raised crate is not over another";
        EXPECT_NEAR(top[1] - kCrateHalf, (*below)[1] + kCrateHalf, 0.02f);

        // The frame: each crate's colour at its projected centre, the sky at
        // the top, the lit paving at the bottom between the crates. The
        // falling leaves are not what it is about: they are held out of it
        // (a near one can cover a quarter of the sky's rows).
        if (auto* leaves = dynamic_cast<ParticleEffectFalling*>(ParticleEffect::GetFirst())) {
            for (FallingParticle& particle : leaves->GetParticles())
                particle.active = 0;
            driver.Step(2);
        }
        platform::gl::PixelImage image;
        ASSERT_TRUE(tavtest::ReadPicture(image));
        GameRenderCamera camera;
        ASSERT_TRUE(GameRenderWiring::DefaultView(image.width, image.height, camera));
        for (const auto& centre : centres) {
            int x = 0, y = 0;
            ASSERT_TRUE(ProjectToFrame(camera, centre.data(), &x, &y));
            ASSERT_TRUE(x >= 0 && x < image.width && y >= 0 && y < image.height) << x << "," << y;
            EXPECT_TRUE(IsCrateColour(image.PixelAt(x, y))) << x << "," << y << " " << std::hex << image.PixelAt(x, y);
        }
        // The sky below the HUD's bars, above the back wall, beside the
        // experience bar (falling leaves may cross a row: the clearest of
        // four counts).
        int sky = 0;
        for (int y = image.height * 18 / 100; y < image.height * 18 / 100 + 4; ++y) {
            int row = 0;
            for (int x = 0; x < image.width; ++x)
                row += IsCourtyardSky(image.PixelAt(x, y)) ? 1 : 0;
            sky = std::max(sky, row);
        }
        EXPECT_GT(sky, image.width * 3 / 5);
        // The paving between the player and the crates, in front of them.
        const float paving[3] = {1.8f, 0.0f, 0.8f};
        int px = 0, py = 0;
        ASSERT_TRUE(ProjectToFrame(camera, paving, &px, &py));
        EXPECT_TRUE(IsLitPaving(image.PixelAt(px, py))) << px << "," << py << " " << std::hex << image.PixelAt(px, py);
        // The ray of sunlight over the platform's corner: light laid over
        // the brick behind it (greener and bluer than the brick beside it), and the
        // frame opaque where it is drawn.
        {
            const float inRay[3] = {-3.9f, 3.0f, -2.3f};
            const float beside[3] = {-2.9f, 3.0f, -2.3f};
            int rx = 0, ry = 0, bx = 0, by = 0;
            ASSERT_TRUE(ProjectToFrame(camera, inRay, &rx, &ry));
            ASSERT_TRUE(ProjectToFrame(camera, beside, &bx, &by));
            ASSERT_TRUE(rx >= 0 && rx < image.width && ry >= 0 && ry < image.height) << rx << "," << ry;
            const uint32_t lit = image.PixelAt(rx, ry);
            const uint32_t brick = image.PixelAt(bx, by);
            for (const int shift : {8, 16})
                EXPECT_GT(static_cast<int>((lit >> shift) & 0xFF), static_cast<int>((brick >> shift) & 0xFF) + 6)
                    << std::hex << lit << " " << brick;
            EXPECT_EQ(lit >> 24, 0xFFu) << std::hex << lit;
        }
        // The pool by the fountain shows its water; it and the ray take the
        // scroll of their textures.
        const float pool[3] = {4.6f, 0.02f, -3.0f};
        ASSERT_TRUE(ProjectToFrame(camera, pool, &px, &py));
        const uint32_t water = image.PixelAt(px, py);
        EXPECT_TRUE((water >> 16 & 0xFF) > (water & 0xFF) + 40) << px << "," << py << " " << std::hex << water;
        Tav3dInstance* environment = GameRenderEnvironment::GetEnvironmentInstance();
        ASSERT_NE(environment, nullptr);
        EXPECT_TRUE(environment->hasTranslucent);
        const float scroll[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(environment->SetMaterialParameterVector("WATER_DL_NOSHADOW*", "UV_OFFSET", scroll), 1);
        EXPECT_EQ(environment->SetMaterialParameterVector("RAY_VC_D_NOLIGHTING*", "UV_OFFSET", scroll), 1);
        game.App().Terminate();
    }
}

// The Tumbo in its suit: a suit model is loaded, the renderable stands where
// the player does, and with the world held still the frame differs around
// the player's projected position only by the suit being drawn or not.
TEST(TumboSuitGameTest, TheTumboIsDrawnInItsSuitWhereItStands)
{
    tavtest::HeadlessGame game({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kQuickStart});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 2000));
    driver.Step(30);
    Character* player = GameWorld::GetPlayerCharacter();
    ASSERT_NE(player, nullptr);
    GameRenderable* tumbo = GameRenderWiring::GetTumboRenderable(game.RenderPart());
    ASSERT_NE(tumbo, nullptr);
    ASSERT_NE(GameRenderCharacter::GetSuitAsset(), nullptr);
    ASSERT_NE(tumbo->GetFirstInstance(GameRenderable::kOpaquePass), nullptr);
    const GameRenderBounds bounds = WorldBounds(*tumbo);
    const QMP::Vector3& root = player->GetRootPosition();
    EXPECT_NEAR(bounds.centre[0], root.x, 0.3f);
    EXPECT_NEAR(bounds.centre[2], root.z, 0.3f);
    EXPECT_GT(bounds.max[1] - bounds.min[1], 0.5f) << "a standing figure";

    GameFlags::SetWorldPaused(true);
    driver.Step(2);
    platform::gl::PixelImage dressed;
    ASSERT_TRUE(tavtest::ReadPicture(dressed));
    tumbo->visible = 0;
    driver.Step(3);
    platform::gl::PixelImage bare;
    ASSERT_TRUE(tavtest::ReadPicture(bare));
    tumbo->visible = 1;

    GameRenderCamera camera;
    ASSERT_TRUE(GameRenderWiring::DefaultView(dressed.width, dressed.height, camera));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ProjectToFrame(camera, bounds.centre, &cx, &cy));
    int changed = 0;
    for (int y = cy - 20; y <= cy + 20; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x)
            if (x >= 0 && y >= 0 && x < dressed.width && y < dressed.height)
                changed += dressed.PixelAt(x, y) != bare.PixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 200) << "the suit around " << cx << "," << cy << ": " << std::hex << dressed.PixelAt(cx, cy)
                            << " " << bare.PixelAt(cx, cy);
    // Far from the player the two frames agree.
    int far = 0;
    for (int y = cy - 20; y <= cy + 20; ++y)
        for (int x = 10; x < 50; ++x)
            far += dressed.PixelAt(x, y) != bare.PixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(far, 0);
    GameFlags::SetWorldPaused(false);
    game.App().Terminate();
}

// The profile dresses the Tumbo: the outfit table's suits are loaded and kept
// at start-up (a low-end device, such as the software rasteriser, keeps only
// the suit worn, to spare its memory), and an outfit the player puts on
// replaces the suit drawn.
TEST(TumboSuitGameTest, AnOutfitThePlayerPutsOnIsTheSuitDrawn)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 2000));
    driver.Step(10);
    EXPECT_EQ(GameRenderCharacter::AreSuitsPersistent(), !GameBoot::IsLowEndDevice());
    GameRenderable* tumbo = GameRenderWiring::GetTumboRenderable(game.RenderPart());
    ASSERT_NE(tumbo, nullptr);
    auto suitName = [] {
        const Tav3dDatabase* suit = GameRenderCharacter::GetSuitAsset();
        return suit ? std::string(suit->fileName.data()) : std::string();
    };
    EXPECT_NE(suitName().find("SK_Tumbo_Suit01.bof"), std::string::npos) << suitName();

    CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    ASSERT_NE(uniform, nullptr);
    uniform->RequestOutfit(2, false, true, 0); // tried on, not kept
    driver.Step(3);
    EXPECT_EQ(uniform->GetAppliedOutfit(), 2);
    EXPECT_NE(suitName().find("SK_Tumbo_SuitUltimate.bof"), std::string::npos) << suitName();
    // The suit taken off stays loaded only where the suits are kept.
    bool firstSuitLoaded = false, wornSuitLoaded = false;
    ASSERT_NE(RenderAssetCatalogue::GetInstance(), nullptr);
    RenderAssetCatalogue::GetInstance()->ForEachEntry([&](const UtilAssetCatalogueBase::Entry& entry) {
        const std::string name = entry.asset ? entry.name.CStr() : "";
        firstSuitLoaded = firstSuitLoaded || name.find("SK_Tumbo_Suit01.bof") != std::string::npos;
        wornSuitLoaded = wornSuitLoaded || name.find("SK_Tumbo_SuitUltimate.bof") != std::string::npos;
    });
    EXPECT_TRUE(wornSuitLoaded);
    EXPECT_EQ(firstSuitLoaded, !GameBoot::IsLowEndDevice());
    // The new suit is drawn, posed by its own mapping.
    EXPECT_NE(tumbo->GetFirstInstance(GameRenderable::kOpaquePass), nullptr);
    EXPECT_NE(GameRenderCharacter::GetJointMapping(), nullptr);
    game.App().Terminate();
}

namespace {

// Brightness of a pixel (red, green, blue weighted as the eye does).
float Luminance(uint32_t pixel)
{
    return 0.299f * static_cast<float>(pixel & 0xFF) + 0.587f * static_cast<float>((pixel >> 8) & 0xFF) +
           0.114f * static_cast<float>((pixel >> 16) & 0xFF);
}

struct Box {
    float min[3];
    float max[3];
};

// Whether the segment from `from` along `direction` for t in (0, length]
// passes through the box.
bool SegmentHitsBox(const float from[3], const float direction[3], float length, const Box& box)
{
    float t0 = 1e-4f, t1 = length;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(direction[i]) < 1e-9f) {
            if (from[i] < box.min[i] || from[i] > box.max[i])
                return false;
            continue;
        }
        float a = (box.min[i] - from[i]) / direction[i], b = (box.max[i] - from[i]) / direction[i];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

// Shadows in the frame: with the world held still, the paving that the
// Tumbo's body and the stacked crates hide from the level's sun (its light
// comes down towards +x and -z) is darker than the same paving when the
// Tumbo is not drawn and the crates cast nothing, while paving the sun
// reaches either way keeps its brightness.
TEST(GameShadowGameTest, TheTumboAndTheCratesShadeTheGroundOnTheSideAwayFromTheLight)
{
    // The program's own maps: these are the shadows it draws.
    // The crates were laid out round the Tumbo risen from its press-ups
    // (kPressUpsStart).
    tavtest::HeadlessGame game({.pixelWidth = 1024, .pixelHeight = 768, .shadowMapSide = 0, .chanceSecond = tavtest::kPressUpsStart});
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 4000));
    ASSERT_NE(GameWorld::GetPlayerCharacter(), nullptr);
    // Let the crates settle, then hold the world still.
    const uint64_t start = GameWorld::GetStepCount();
    for (int i = 0; i < 1000 && GameWorld::GetStepCount() < start + 180; ++i)
        driver.Step(1);
    GameFlags::SetWorldPaused(true);
    driver.Step(2);

    GameRenderable* tumbo = GameRenderWiring::GetTumboRenderable(game.RenderPart());
    ASSERT_NE(tumbo, nullptr);
    std::vector<DynamicObject*> crates;
    DynamicObject::FindAllBySpecName(&crates, "Crate");
    ASSERT_EQ(crates.size(), 3u);
    std::vector<GameRenderObject*> crateRenderers;
    // The two stacked crates, axis-aligned 0.6 m boxes (the third one is
    // turned and left out of the geometry below).
    std::vector<Box> stack;
    for (DynamicObject* crate : crates) {
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), crate);
        ASSERT_NE(renderer, nullptr);
        crateRenderers.push_back(renderer);
        const auto p = crate->GetPhysics()->GetRootPosition();
        if (p.x > 0.0f)
            stack.push_back({{p.x - kCrateHalf, p.y - kCrateHalf, p.z - kCrateHalf},
                             {p.x + kCrateHalf, p.y + kCrateHalf, p.z + kCrateHalf}});
    }
    ASSERT_EQ(stack.size(), 2u);

    // Everything casts: the Tumbo into map 0, the crates in front of the
    // camera into map 1.
    platform::gl::PixelImage shaded;
    ASSERT_TRUE(tavtest::ReadPicture(shaded));
    EXPECT_EQ(tumbo->shadowMapIndex, 0);
    for (GameRenderObject* renderer : crateRenderers)
        EXPECT_EQ(renderer->shadowMapIndex, 1);

    const GameRenderBounds body = WorldBounds(*tumbo);
    // Nothing casts: the Tumbo is not drawn and the crates keep out of the
    // maps (their index stays -1).
    tumbo->visible = 0;
    for (GameRenderObject* renderer : crateRenderers)
        renderer->castsShadow = 0;
    driver.Step(3);
    platform::gl::PixelImage plain;
    ASSERT_TRUE(tavtest::ReadPicture(plain));
    for (GameRenderObject* renderer : crateRenderers)
        EXPECT_EQ(renderer->shadowMapIndex, -1);
    tumbo->visible = 1;
    for (GameRenderObject* renderer : crateRenderers)
        renderer->castsShadow = 1;

    GameRenderCamera camera;
    ASSERT_TRUE(GameRenderWiring::DefaultView(shaded.width, shaded.height, camera));
    // Towards the sun, from the level's "DiffuseDir" (0.3, -1, -0.4).
    const float toSun[3] = {-0.3f, 1.0f, 0.4f};
    // The Tumbo's torso, a core well inside its drawn bounds, and the whole
    // of its bounds (which may hide the paving behind it).
    const float height = body.max[1] - body.min[1];
    ASSERT_GT(height, 0.5f);
    const Box torso = {{body.centre[0] - 0.08f, body.min[1] + 0.35f * height, body.centre[2] - 0.08f},
                       {body.centre[0] + 0.08f, body.min[1] + 0.8f * height, body.centre[2] + 0.08f}};
    const Box figure = {{body.min[0], body.min[1], body.min[2]}, {body.max[0], body.max[1], body.max[2]}};
    // Every casting box grown by 0.15 m: the paving clear of these is lit
    // in both frames.
    std::vector<Box> occluders = stack;
    occluders.push_back(figure);
    std::vector<Box> grown = occluders;
    for (Box& box : grown)
        for (int i = 0; i < 3; ++i) {
            box.min[i] -= 0.15f;
            box.max[i] += 0.15f;
        }

    // The crates' shade counted from their cores, 5 cm in from each face:
    // the paving at a shadow's very edge (just under a crate's bottom edge,
    // along the far side of its shadow) may fall on either side of the edge
    // drawn, which the shadow map's texels round.
    std::vector<Box> stackCore = stack;
    for (Box& box : stackCore)
        for (int i = 0; i < 3; ++i) {
            box.min[i] += 0.05f;
            box.max[i] -= 0.05f;
        }

    struct Tally {
        int shaded = 0;
        int darker = 0;
    };
    Tally byTumbo, byCrates;
    int clear = 0, clearUnchanged = 0;
    const float eye[3] = {camera.position[0], camera.position[1], camera.position[2]};
    auto visible = [&](const float point[3]) {
        const float toEye[3] = {eye[0] - point[0], eye[1] - point[1], eye[2] - point[2]};
        for (const Box& box : occluders)
            if (SegmentHitsBox(point, toEye, 1.0f, box))
                return false;
        return true;
    };
    auto sample = [&](float x, float z, Tally* tally, const std::vector<Box>& casters) {
        const float point[3] = {x, 0.0f, z};
        int px = 0, py = 0;
        if (!visible(point) || !ProjectToFrame(camera, point, &px, &py) || px < 0 || py < 0 ||
            px >= shaded.width || py >= shaded.height)
            return;
        const float lit = Luminance(plain.PixelAt(px, py)), seen = Luminance(shaded.PixelAt(px, py));
        bool inShade = false;
        for (const Box& box : casters)
            inShade = inShade || SegmentHitsBox(point, toSun, 10.0f, box);
        if (inShade) {
            ++tally->shaded;
            tally->darker += seen < 0.9f * lit ? 1 : 0;
            return;
        }
        bool nearAny = false;
        for (const Box& box : grown)
            nearAny = nearAny || SegmentHitsBox(point, toSun, 10.0f, box);
        if (!nearAny) {
            ++clear;
            clearUnchanged += std::abs(seen - lit) <= 0.03f * lit + 2.0f ? 1 : 0;
        }
    };
    for (float dz = -1.2f; dz <= 0.6f; dz += 0.05f)
        for (float dx = -0.8f; dx <= 1.2f; dx += 0.05f) {
            sample(body.centre[0] + dx, body.centre[2] + dz, &byTumbo, {torso});
            sample(2.5f + dx, -1.0f + dz, &byCrates, stackCore);
        }
    EXPECT_GE(byTumbo.shaded, 4) << "paving the Tumbo's torso hides from the sun, in view";
    EXPECT_GE(byTumbo.darker * 10, byTumbo.shaded * 7) << byTumbo.darker << " of " << byTumbo.shaded;
    EXPECT_GE(byCrates.shaded, 10) << "paving the crates hide from the sun, in view";
    EXPECT_GE(byCrates.darker * 10, byCrates.shaded * 8) << byCrates.darker << " of " << byCrates.shaded;
    ASSERT_GE(clear, 100);
    EXPECT_GE(clearUnchanged * 100, clear * 95) << clearUnchanged << " of " << clear;
    GameFlags::SetWorldPaused(false);
    game.App().Terminate();
}
