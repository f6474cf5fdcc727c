// The courtyard's core items in the whole program, headless: the coop,
// squirrel house, bee hive, coin chest, sleeping bag, signpost and clothes
// chest stand where the courtyard's file puts them; a coop without its cart
// upgrade is only its plot (no body), gains its first level and its body
// when the upgrade arrives, with eggs waiting tells on its beat, and opens
// the egg cart's collect panel when touched. The frame shows each standing
// item lit in its own colour where the main camera sees it. With the UI
// shown, the bee hive's collect panel stays beside the hive as a drag pans
// the camera, a tap on the signpost opens the map and one on the clothes
// chest the customisation. A cherry tree set down in the courtyard plays its
// own network, and stands, body and crown, once its cart arrives.

#include "CanvasGame.h"
#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AI/MainCameraFsm.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "CartUpgrades.h"
#include "Core/CoreItem.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameRenderWiring.h"
#include "GameSystemOrder.h"
#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"
#include "ProfileManager.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/RenderCartItem.h"
#include "Tav3dInstance.h"
#include "Resource/ResourceGenerator.h"
#include "ScreenGeneratorCollect.h"
#include "Tree/Tree.h"
#include "Tree/TreeCharacter.h"
#include "AnimNetworkInstance.h"
#include "UserProfile.h"

#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace coreitemgame {

CoreItem* Find(const char* name)
{
    return dynamic_cast<CoreItem*>(DynamicObject::FindBySpecName(name));
}

bool InScene(const DynamicObject* object)
{
    return object->GetPhysics() && object->GetPhysics()->GetRootActor() &&
           object->GetPhysics()->GetRootActor()->scene() != nullptr;
}

TEST(CoreItemGameTest, TheCourtyardShowsItsCoreItemsAndTheCoopTellsOnceUpgraded)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    game.Driver().Step(20);

    const struct {
        const char* name;
        CoreItemType type;
        float x, z;
    } kItems[] = {
        {"ChickenCoop", CoreItemType::kChickenCoop, 7.0f, -1.5f},
        {"SquirrelHouse", CoreItemType::kSquirrelHouse, -6.2f, 3.8f},
        {"BeeHive", CoreItemType::kBeeHive, 4.2f, -4.5f},
        {"CoinChest", CoreItemType::kCoinChest, 1.5f, -4.7f},
        {"SleepingBag", CoreItemType::kSleepingBag, 3.5f, 1.8f},
        {"SignPost", CoreItemType::kSignPost, -0.3f, -4.9f},
        {"ClothesChest", CoreItemType::kClothesChest, -3.2f, -4.7f},
    };
    ASSERT_EQ(CoreItem::GetAll().GetCount(), 7u);
    for (const auto& expected : kItems) {
        SCOPED_TRACE(expected.name);
        CoreItem* item = Find(expected.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetCoreType(), expected.type);
        float root[4];
        item->GetRootPosition(root);
        EXPECT_NEAR(root[0], expected.x, 0.01f);
        EXPECT_NEAR(root[2], expected.z, 0.01f);
        EXPECT_EQ(item->GetLockState(), 0);
        // Each has its renderer with the tell effect.
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), item);
        ASSERT_NE(renderer, nullptr);
        EXPECT_NE(renderer->GetEffects().Find(CoreItem::kTellEffect), nullptr);
    }
    // The animals find their homes.
    std::vector<DynamicObject*> habitats;
    DynamicObject::FindAllWithLabel("Habitat", &habitats);
    EXPECT_EQ(habitats.size(), 2u);

    // A fresh player owns no coop upgrade: the plot only, no body. The
    // chest needs no unlock: its first look and its body.
    CoreItem* coop = Find("ChickenCoop");
    ASSERT_NE(coop, nullptr);
    EXPECT_EQ(coop->GetLevel(), 0);
    EXPECT_FALSE(InScene(coop));
    auto* plot = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), coop));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetShownLevel(), 0);
    EXPECT_EQ(plot->GetCurrentModel(), plot->GetBaseModel());
    CoreItem* chest = Find("ClothesChest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetLevel(), 1);
    auto* chestCart = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), chest));
    ASSERT_NE(chestCart, nullptr);
    EXPECT_EQ(chestCart->GetShownLevel(), 1);
    EXPECT_TRUE(InScene(chest));
    EXPECT_TRUE(InScene(Find("SignPost")));

    // The upgrade arrives (event 35 re-reads every item's level).
    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    profile->cartUpgrades->IncrementLevel(TavStringT("egg"));
    GameEvents::Broadcast(35, nullptr, 0);
    EXPECT_EQ(coop->GetLevel(), 1);
    EXPECT_TRUE(InScene(coop));
    // Its renderer now draws the first level's model instead of the plot.
    auto* cart = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), coop));
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->GetShownLevel(), 1);
    ASSERT_NE(cart->GetCurrentModel(), nullptr);
    EXPECT_NE(cart->GetCurrentModel(), cart->GetBaseModel());
    EXPECT_FALSE(cart->HasInstance(cart->GetBaseModel()));
    EXPECT_TRUE(cart->HasInstance(cart->GetCurrentModel()));
    game.Driver().Step(4);
    // Drawn where the coop stands.
    EXPECT_NEAR(cart->GetCurrentModel()->worldMatrix.rows[3][0], 7.0f, 0.01f);
    EXPECT_NEAR(cart->GetCurrentModel()->worldMatrix.rows[3][2], -1.5f, 0.01f);

    // Eggs wait: within one cycle of beats (7 items, 0.75 s each) the coop
    // tells, once per cycle.
    GeneratedResource* eggs = ResourceGenerator::FindResource(1, "egg");
    if (!eggs || !eggs->ready)
        ResourceGenerator::MakeReady(1, "egg");
    ASSERT_NE(ResourceGenerator::FindResource(1, "egg"), nullptr);
    ASSERT_TRUE(ResourceGenerator::FindResource(1, "egg")->ready);
    const int32_t before = coop->GetTellsStarted();
    game.Driver().Step(2 * 60 * 6);
    EXPECT_GE(coop->GetTellsStarted(), before + 1);
    // No unlock news for the signpost or the chest: neither tells.
    EXPECT_EQ(Find("SignPost")->GetTellsStarted(), 0);
    EXPECT_EQ(chest->GetTellsStarted(), 0);

    // Touching the coop opens the egg cart's collect panel.
    if (ScreenGeneratorCollect::IsOpen())
        ScreenGeneratorCollect::Close();
    coop->OnTapped();
    EXPECT_TRUE(ScreenGeneratorCollect::IsOpen());
    ASSERT_NE(ScreenGeneratorCollect::GetResourceName(), nullptr);
    EXPECT_STREQ(ScreenGeneratorCollect::GetResourceName()->CStr(), "egg");
    // The panel stays open while the coop is on the screen, and closes once
    // the coop is off either side.
    game.Driver().Step(2);
    float min[3];
    float max[3];
    coop->GetWorldBounds(min, max);
    Vector4 pixels;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(
        CameraManager::GetRegistry().mainCamera,
        Vector4((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f, 1.0f), 480.0f, 320.0f,
        &pixels));
    EXPECT_EQ(ScreenGeneratorCollect::IsOpen(), pixels.x >= 0.0f && pixels.x <= 480.0f) << pixels.x;
}

// The pixel where the main camera shows a world point on a width x height
// frame; false behind the camera or off the frame.
bool FramePixel(const float point[3], int width, int height, int* outX, int* outY)
{
    Vector4 pixels;
    if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                              Vector4(point[0], point[1], point[2], 1.0f), static_cast<float>(width),
                                              static_cast<float>(height), &pixels))
        return false;
    *outX = static_cast<int>(pixels.x);
    *outY = static_cast<int>(pixels.y);
    return *outX >= 2 && *outY >= 2 && *outX < width - 2 && *outY < height - 2;
}

TEST(CoreItemGameTest, TheStandingCoreItemsAreDrawnLitInTheirOwnColours)
{
    constexpr int kWidth = 480, kHeight = 320;
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    game.Driver().Step(40);
    // The falling leaves are not what this is about.
    if (auto* leaves = dynamic_cast<ParticleEffectFalling*>(ParticleEffect::GetFirst()))
        for (FallingParticle& particle : leaves->GetParticles())
            particle.active = 0;
    game.Driver().Step(2);
    platform::gl::PixelImage image;
    ASSERT_TRUE(platform::gl::Context::Current()->ReadDrawablePixels(image));
    ASSERT_EQ(image.width, kWidth);

    // Each model's colour as its file gives it: the chest's plum red, the
    // signpost's wood, the bare plots' earth; lit, they keep their order of
    // channels and are far from black.
    const struct {
        const char* name;
        float height; // of the point looked at, above the item's root
        bool (*colour)(int r, int g, int b);
    } kCases[] = {
        {"ClothesChest", 0.3f, [](int r, int g, int b) { return r > g + 30 && r > b + 25 && r > 70; }},
        {"SignPost", 0.9f, [](int r, int g, int b) { return r > g + 10 && g > b + 10 && r > 60; }},
        {"CoinChest", 0.02f, [](int r, int g, int b) { return r > g && g > b && r > 50; }},
        {"BeeHive", 0.02f, [](int r, int g, int b) { return r > g && g > b && r > 50; }},
    };
    int seen = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CoreItem* item = Find(c.name);
        ASSERT_NE(item, nullptr);
        float root[4];
        item->GetRootPosition(root);
        const float point[3] = {root[0], root[1] + c.height, root[2]};
        int x = 0, y = 0;
        if (!FramePixel(point, kWidth, kHeight, &x, &y))
            continue;
        ++seen;
        // Most of the pixels around the point (the Tumbo may walk across
        // a few).
        int matching = 0;
        const uint32_t centre = image.PixelAt(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t pixel = image.PixelAt(x + dx, y + dy);
                matching += c.colour(pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF) ? 1 : 0;
            }
        EXPECT_GE(matching, 5) << x << "," << y << " " << std::hex << centre;
    }
    EXPECT_GE(seen, 3);
    game.App().Terminate();
}

// The program with its UI, a moment after the main game began.
class CoreItemCanvasGame : public tavtest::CanvasGame {
public:
    static constexpr float kWidth = 1024.0f, kHeight = 768.0f;
    // The walk-on start (chance second 0), which the pan's drag was aimed
    // on: with the Tumbo starting at its entry the same drag pans nothing.
    CoreItemCanvasGame() : CanvasGame({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = 0}) {}
    void StartFree()
    {
        Start();
        Driver().Step(60);
    }
    // Where the main camera shows the centre of the object's bounds.
    static bool ScreenPoint(const DynamicObject* object, float* outX, float* outY)
    {
        float min[3];
        float max[3];
        object->GetWorldBounds(min, max);
        Vector4 pixels;
        if (!CameraUtilities::WorldToScreenPixels(
                CameraManager::GetRegistry().mainCamera,
                Vector4((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f, 1.0f), kWidth,
                kHeight, &pixels))
            return false;
        *outX = pixels.x;
        *outY = pixels.y;
        return true;
    }
    // The panel's anchor on the screen (the movie draws the panel up and to
    // the left of it).
    void PanelAnchor(float* outX, float* outY)
    {
        *outX = static_cast<float>(Get("_root.generator_collect.panel._x").GetNumber()) + 120.0f;
        *outY = static_cast<float>(Get("_root.generator_collect.panel._y").GetNumber()) + 140.0f;
    }
};

TEST(CoreItemGameTest, TheCollectPanelStaysBesideItsHiveAsTheCameraPans)
{
    CoreItemCanvasGame game;
    game.StartFree();
    CoreItem* hive = Find("BeeHive");
    ASSERT_NE(hive, nullptr);
    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    profile->cartUpgrades->IncrementLevel(TavStringT("honey"));
    GameEvents::Broadcast(35, nullptr, 0);
    ASSERT_EQ(hive->GetLevel(), 1);
    game.Driver().Step(4);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(CoreItemCanvasGame::ScreenPoint(hive, &x, &y));
    ASSERT_GT(x, 0.0f);
    ASSERT_LT(x, CoreItemCanvasGame::kWidth);

    hive->OnTapped();
    ASSERT_TRUE(ScreenGeneratorCollect::IsOpen());
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.generator_collect.panel"));
    // The panel's anchor is the hive's point on the screen, its height kept
    // between 15 % and 90 % of the screen's.
    const auto expectBeside = [&](const char* when) {
        SCOPED_TRACE(when);
        float px = 0.0f, py = 0.0f, hx = 0.0f, hy = 0.0f;
        game.PanelAnchor(&px, &py);
        ASSERT_TRUE(CoreItemCanvasGame::ScreenPoint(hive, &hx, &hy));
        // (The panel moves in the world's step, the camera may move after
        // it in the same frame.)
        EXPECT_NEAR(px, std::clamp(hx, 0.0f, CoreItemCanvasGame::kWidth), 12.0f);
        EXPECT_NEAR(py, std::clamp(hy, 0.15f * CoreItemCanvasGame::kHeight, 0.9f * CoreItemCanvasGame::kHeight),
                    12.0f);
    };
    expectBeside("before the pan");
    float startX = 0.0f, startY = 0.0f;
    game.PanelAnchor(&startX, &startY);

    // A finger on the ground below the hive's row, dragged to the left and
    // down: the camera pans, the hive moves across the screen and its panel
    // with it.
    float fx = 0.6f * CoreItemCanvasGame::kWidth, fy = 0.75f * CoreItemCanvasGame::kHeight;
    game.Driver().TouchBegan(7, {fx, fy});
    game.Driver().Step(2);
    for (int i = 0; i < 14; ++i) {
        fx -= 10.0f;
        fy += 4.0f;
        game.Driver().TouchMoved(7, {fx, fy});
        game.Driver().Step(2);
    }
    game.Driver().TouchEnded(7);
    game.Driver().Step(2);
    ASSERT_TRUE(ScreenGeneratorCollect::IsOpen());
    expectBeside("after the pan");
    float endX = 0.0f, endY = 0.0f;
    game.PanelAnchor(&endX, &endY);
    EXPECT_GT(std::hypot(endX - startX, endY - startY), 30.0f) << startX << "," << startY << " " << endX << "," << endY;
    // Still coasting and settling: the panel keeps up.
    game.Driver().Step(30);
    expectBeside("settled");
}

TEST(CoreItemGameTest, ATapOnTheSignpostOpensTheMapAndOneOnTheClothesChestTheCustomisation)
{
    CoreItemCanvasGame game;
    game.StartFree();
    CoreItem* sign = Find("SignPost");
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(game.Has("_root.scr_map"));
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(CoreItemCanvasGame::ScreenPoint(sign, &x, &y));
    ASSERT_TRUE(x > 0.0f && x < CoreItemCanvasGame::kWidth && y > 0.0f && y < CoreItemCanvasGame::kHeight)
        << x << "," << y;
    // A little above the middle of the post, clear of the Tumbo's head.
    game.Tap(x, y - 20.0f);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_map.places.p2"));
    // The map's close button takes it down.
    game.Tap(950 + 27, 20 + 27);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_map"));

    // A tap on the clothes chest opens the customisation, the camera in its
    // Customise state.
    CoreItem* chest = Find("ClothesChest");
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(CoreItemCanvasGame::ScreenPoint(chest, &x, &y));
    ASSERT_TRUE(x > 0.0f && x < CoreItemCanvasGame::kWidth && y > 0.0f && y < CoreItemCanvasGame::kHeight)
        << x << "," << y;
    EXPECT_FALSE(game.Has("_root.scr_customisation"));
    game.Tap(x, y);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_customisation"));
    EXPECT_EQ(CameraManager::GetRegistry().mainCamera->fsm->GetCurrentState(),
              CameraManager::GetRegistry().mainCamera->fsm->GetState(MainCameraFsm::State::kCustomise));
}

TEST(CoreItemGameTest, ACherryTreePlaysItsNetworkAndStandsOnceItsCartArrives)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    game.Driver().Step(20);

    const float at[3] = {-3.0f, 0.0f, 1.0f};
    auto* tree = dynamic_cast<Tree*>(
        DynamicObject::CreateFromSpecification("Media/Objects/CherryTree/CherryTree.spec", at, nullptr));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCoreType(), CoreItemType::kTreeCherry);
    // Its own network, in the pose of its top machine.
    TreeCharacter* character = tree->GetCharacter();
    ASSERT_NE(character, nullptr);
    ASSERT_NE(character->GetNetworkInstance(), nullptr);
    EXPECT_TRUE(character->GetNetworkInstance()->IsNodeActive(character->GetInitialStateNode()));
    game.Driver().Step(4);
    // Until its cart arrives: the plot, no body.
    EXPECT_EQ(tree->GetLevel(), 0);
    EXPECT_FALSE(InScene(tree));
    auto* cart = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), tree));
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->GetCurrentModel(), cart->GetBaseModel());

    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    profile->cartUpgrades->IncrementLevel(TavStringT("cherries"));
    GameEvents::Broadcast(35, nullptr, 0);
    EXPECT_EQ(tree->GetLevel(), 1);
    EXPECT_TRUE(InScene(tree));
    game.Driver().Step(4);
    cart = dynamic_cast<RenderCartItem*>(GameRenderWiring::FindObjectRenderer(GameSystemOrder::GetRenderPart(), tree));
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->GetShownLevel(), 1);
    ASSERT_NE(cart->GetCurrentModel(), nullptr);
    EXPECT_NE(cart->GetCurrentModel(), cart->GetBaseModel());
    // Drawn where it was set down, still in its pose.
    EXPECT_NEAR(cart->GetCurrentModel()->worldMatrix.rows[3][0], -3.0f, 0.01f);
    EXPECT_NEAR(cart->GetCurrentModel()->worldMatrix.rows[3][2], 1.0f, 0.01f);
    EXPECT_TRUE(character->GetNetworkInstance()->IsNodeActive(character->GetInitialStateNode()));
}

} // namespace coreitemgame
