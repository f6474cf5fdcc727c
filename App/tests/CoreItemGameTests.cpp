// The courtyard's core items in the whole program, headless: the coop,
// squirrel house, bee hive, coin chest, sleeping bag, signpost and clothes
// chest stand where the courtyard's file puts them; a coop without its cart
// upgrade is only its plot (no body), gains its first level and its body
// when the upgrade arrives, with eggs waiting tells on its beat, and opens
// the egg cart's collect panel when touched. The frame shows each standing
// item lit in its own colour where the main camera sees it. With the UI
// shown, the bee hive's collect panel stays beside the hive as a drag pans
// the camera, a tap on the signpost opens the map and one on the clothes
// chest the customisation, one on the poster the belts, one on the polaroid
// the story's introduction and one on the dummy's door its story; the
// poster, the polaroid and the door hang on the back wall where a returning
// player's camera shows them. A cherry tree set down in the courtyard plays its
// own network, and stands, body and crown, once its cart arrives.

#include "CanvasGame.h"
#include "ObjectOnScreen.h"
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
#include "FlowManager.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameRenderWiring.h"
#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"
#include "ProfileManager.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/RenderCartItem.h"
#include "Tav3dInstance.h"
#include "Resource/ResourceGenerator.h"
#include "ScreenGeneratorCollect.h"
#include "Tree/Tree.h"
#include "Timer/GameTime.h"
#include "Tree/TreeCharacter.h"
#include "UICanvas.h"
#include "AnimNetworkInstance.h"
#include "UserProfile.h"

#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <string>

namespace coreitemgame {

// The game's collect panel (a test fails without it).
ScreenGeneratorCollect& CollectPanel()
{
    ScreenGeneratorCollect* panel = UICanvas::FindScreen<ScreenGeneratorCollect>();
    if (!panel)
        ADD_FAILURE() << "no collect panel";
    return *panel;
}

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
        {"ST_MentorPoster", CoreItemType::kPoster, 2.9f, -5.99f},
        {"ST_Polaroid", CoreItemType::kPolaroid, 0.6f, -5.992f},
        {"ST_DummyDoor", CoreItemType::kDummyDoor, -2.0f, -5.97f},
    };
    ASSERT_EQ(CoreItem::GetAll().GetCount(), 10u);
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
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), item);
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
        GameRenderWiring::FindObjectRenderer(game.RenderPart(), coop));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetShownLevel(), 0);
    EXPECT_EQ(plot->GetCurrentModel(), plot->GetBaseModel());
    CoreItem* chest = Find("ClothesChest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetLevel(), 1);
    auto* chestCart = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(game.RenderPart(), chest));
    ASSERT_NE(chestCart, nullptr);
    EXPECT_EQ(chestCart->GetShownLevel(), 1);
    EXPECT_TRUE(InScene(chest));
    EXPECT_TRUE(InScene(Find("SignPost")));
    // The wall's three need no unlock: each has its body from the start.
    for (const char* name : {"ST_MentorPoster", "ST_Polaroid", "ST_DummyDoor"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(InScene(Find(name)));
        EXPECT_EQ(Find(name)->GetLevel(), 0);
    }

    // The upgrade arrives (event 35 re-reads every item's level).
    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    profile->cartUpgrades->IncrementLevel(TavStringT("egg"));
    GameEvents::Broadcast(35, nullptr, 0);
    EXPECT_EQ(coop->GetLevel(), 1);
    EXPECT_TRUE(InScene(coop));
    // Its renderer now draws the first level's model instead of the plot.
    auto* cart = dynamic_cast<RenderCartItem*>(
        GameRenderWiring::FindObjectRenderer(game.RenderPart(), coop));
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

    // Eggs wait: within one cycle of beats (10 items, 0.75 s each) the coop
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

    // Touching the coop opens the egg cart's collect panel. It stands off
    // the right of the screen: a finger on the ground drags the view over
    // to it, then taps it.
    if (CollectPanel().IsOpen())
        CollectPanel().Close();
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *coop, 480, 320, &at))
        << "the drags never brought the coop into view";
    EXPECT_FALSE(CollectPanel().IsOpen());
    game.Driver().TouchBegan(1, at);
    game.Driver().Step(2);
    game.Driver().TouchEnded(1);
    game.Driver().Step(2);
    EXPECT_TRUE(CollectPanel().IsOpen());
    ASSERT_NE(CollectPanel().GetResourceName(), nullptr);
    EXPECT_STREQ(CollectPanel().GetResourceName()->CStr(), "egg");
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
    EXPECT_EQ(CollectPanel().IsOpen(), pixels.x >= 0.0f && pixels.x <= 480.0f) << pixels.x;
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
    ASSERT_TRUE(tavtest::ReadPicture(image));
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
        platform::shell::Point at;
        if (!tavtest::ObjectPixel(*object, static_cast<int>(kWidth), static_cast<int>(kHeight), &at))
            return false;
        *outX = at.x;
        *outY = at.y;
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

    // A tap on it, as a player's.
    game.StepUntilInputOpen();
    game.Tap(x, y);
    ASSERT_TRUE(CollectPanel().IsOpen());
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
    ASSERT_TRUE(CollectPanel().IsOpen());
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

// Where the main camera shows a point of the world on the canvas game's
// screen; false behind the camera or off the screen.
bool WallPoint(const float point[3], float* outX, float* outY)
{
    Vector4 pixels;
    if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                              Vector4(point[0], point[1], point[2], 1.0f), CoreItemCanvasGame::kWidth,
                                              CoreItemCanvasGame::kHeight, &pixels))
        return false;
    *outX = pixels.x;
    *outY = pixels.y;
    return pixels.x >= 4.0f && pixels.y >= 4.0f && pixels.x < CoreItemCanvasGame::kWidth - 4.0f &&
           pixels.y < CoreItemCanvasGame::kHeight - 4.0f;
}

// A point on the face of the wall item, `right` and `up` metres from its
// root (the foot of the wall below it), just in front of it.
void FacePoint(const char* name, float right, float up, float out[3])
{
    CoreItem* item = Find(name);
    ASSERT_NE(item, nullptr) << name;
    float root[4];
    item->GetRootPosition(root);
    out[0] = root[0] + right;
    out[1] = root[1] + up;
    out[2] = root[2] + 0.05f;
}

TEST(CoreItemGameTest, ThePosterThePolaroidAndTheDoorHangOnTheBackWallInAReturningPlayersView)
{
    CoreItemCanvasGame game;
    game.StartFree();
    // The falling leaves are not what this is about.
    if (auto* leaves = dynamic_cast<ParticleEffectFalling*>(ParticleEffect::GetFirst()))
        for (FallingParticle& particle : leaves->GetParticles())
            particle.active = 0;
    game.Driver().Step(2);
    platform::gl::PixelImage image;
    ASSERT_TRUE(tavtest::ReadPicture(image));

    // Each in its model's colours, lit: the poster's paper beside its
    // column of belts and its green belt, the polaroid's picture, the door's
    // dark planks.
    const struct {
        const char* name;
        float right, up;
        bool (*colour)(int r, int g, int b);
    } kCases[] = {
        {"ST_MentorPoster", 0.33f, 1.55f, [](int r, int g, int b) { return r > 150 && g > 130 && r > b + 20; }},
        {"ST_MentorPoster", 0.0f, 1.55f, [](int r, int g, int b) { return g > r + 30 && g > b + 30; }},
        {"ST_Polaroid", 0.0f, 1.54f, [](int r, int, int b) { return b > r + 30 && b > 90; }},
        {"ST_DummyDoor", -0.2f, 1.6f, [](int r, int g, int b) { return r > g + 15 && g > b && r > 50 && r < 170; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float point[3];
        FacePoint(c.name, c.right, c.up, point);
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(WallPoint(point, &x, &y)) << x << "," << y;
        int matching = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t pixel = image.PixelAt(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
                matching += c.colour(pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF) ? 1 : 0;
            }
        EXPECT_GE(matching, 7) << x << "," << y << " " << std::hex
                               << image.PixelAt(static_cast<int>(x), static_cast<int>(y));
    }
    // The three stand against the wall's face, clear of the floor the Tumbo
    // walks: nothing of them more than 7 cm out from the wall.
    for (const char* name : {"ST_MentorPoster", "ST_Polaroid", "ST_DummyDoor"}) {
        SCOPED_TRACE(name);
        float min[3];
        float max[3];
        Find(name)->GetWorldBounds(min, max);
        EXPECT_GT(min[2], -6.01f);
        EXPECT_LT(max[2], -5.93f);
    }
}

TEST(CoreItemGameTest, ATapOnThePosterShowsTheBeltsAndOneOnThePolaroidTheStorysIntroduction)
{
    CoreItemCanvasGame game;
    game.StartFree();
    EXPECT_FALSE(game.Has("_root.scr_belt_progress"));
    float point[3];
    FacePoint("ST_MentorPoster", 0.0f, 1.55f, point);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(WallPoint(point, &x, &y)) << x << "," << y;
    game.Tap(x, y);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_belt_progress.panel.title.text"));
    EXPECT_EQ(game.Text("_root.scr_belt_progress.panel.title.text"), "Belts");
    // The player's own belt, the first, is the current one. Each level says
    // in the player's words what it opens, and a level that brings a belt
    // shows it in the belt's own colour (white, yellow, black).
    std::string current = "(none)";
    std::map<std::string, std::string> opens;  // level: place|animal
    std::map<std::string, uint32_t> belts;     // level: the band's 0xRRGGBB
    for (int i = 0; i < 32; ++i) {
        const std::string row = "_root.scr_belt_progress.panel.list.belt" + std::to_string(i);
        const std::string level = game.Text(row + ".level.text");
        if (level == "(none)")
            continue;
        if (level == "1")
            current = game.Words(row + ".state.text");
        opens[level] = game.Words(row + ".info.text") + "|" + game.Words(row + ".animal.text");
        if (game.Visible(row + ".belt"))
            belts[level] = static_cast<uint32_t>(game.Get(row + ".belt.band.colour").GetNumber());
    }
    EXPECT_EQ(current, "Now");
    EXPECT_EQ(opens["2"], "Hills|");
    EXPECT_EQ(opens["3"], "|Chicken");
    EXPECT_EQ(opens["4"], "Home|");
    EXPECT_EQ(opens["5"], "Temple|Squirrel");
    const std::map<std::string, uint32_t> beltColours = {{"1", 0xFAFAFA}, {"3", 0xF0C814}, {"6", 0x141414}};
    ASSERT_EQ(belts.size(), beltColours.size());
    for (const auto& [level, colour] : beltColours) {
        SCOPED_TRACE("level " + level);
        ASSERT_EQ(belts.count(level), 1u);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((belts[level] >> shift) & 0xFF), static_cast<int>((colour >> shift) & 0xFF), 1);
    }
    // Its OK takes it down.
    ASSERT_TRUE(game.CloseTheBelts());
    game.Driver().Step(30);

    // The polaroid: the story's introduction over the whole view, its
    // picture (the meadow at the foot of the image) in the frame.
    EXPECT_FALSE(game.Has("_root.scr_cutscene"));
    FacePoint("ST_Polaroid", 0.0f, 1.5f, point);
    ASSERT_TRUE(WallPoint(point, &x, &y)) << x << "," << y;
    game.Tap(x, y);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_cutscene"));
    EXPECT_STREQ(FlowManager::GetCurrentEventName(), "cutscene");
    EXPECT_EQ(game.Text("_root.scr_cutscene.location.text"), "Courtyard");
    game.Driver().Step(10);
    EXPECT_EQ(game.Pixel(168 + 100, 100 + 400), 0x3E6A34u);
    EXPECT_EQ(game.Pixel(160, 300), 0x3A2C1Cu);  // the frame around it
}

// The third term's task on the poster: once the minute of play before it is
// done, the Quests screen lists it, the camera turns to the poster while the
// screen fills, and a tap on the poster does the task.
int64_t g_clock = 0;

TEST(CoreItemGameTest, ThePosterTaskTurnsTheViewToThePosterAndATapOnItDoesIt)
{
    CoreItemCanvasGame game;
    game.StartFree();
    // The saved player is a few seconds short of the term's minute of play.
    const auto posterTaskRow = [&game]() -> std::string {
        for (int i = 0; i < 6; ++i) {
            const std::string row = "_root.quests.panel.task" + std::to_string(i);
            if (game.Has((row + ".title.text").c_str()) && game.Text(row + ".title.text") == "The belts")
                return row;
        }
        return "";
    };
    float point[3];
    FacePoint("ST_MentorPoster", 0.0f, 1.55f, point);
    float startX = 0.0f, startY = 0.0f;
    ASSERT_TRUE(WallPoint(point, &startX, &startY)) << startX << "," << startY;
    // The Quests screen lists the task after the minute's; it is the one
    // being done (its help offered) once the minute is up.
    game.Tap(966, 162);  // the Quests button
    game.Driver().Step(10);
    std::string row = posterTaskRow();
    ASSERT_FALSE(row.empty()) << "the term lists no task on the poster";
    EXPECT_EQ(game.Text(row + ".desc.text"), "Tap the poster to see the belts Tumbo can earn.");
    EXPECT_EQ(game.Text(row + ".progress.text"), "0/1");
    EXPECT_FALSE(game.Visible(row + ".btn_help"));
    // The minute of play runs out (the game's clock moved on rather than
    // played through).
    g_clock = static_cast<int64_t>(std::time(nullptr)) + 61;
    GameTime::SetClock([] { return g_clock; });
    for (int attempt = 0; attempt < 12 && !game.Visible(row + ".btn_help"); ++attempt) {
        game.Tap(162 + 652, 60 + 42);  // the screen's close
        game.Driver().Step(120);
        game.Tap(966, 162);
        game.Driver().Step(10);
    }
    ASSERT_TRUE(game.Visible(row + ".btn_help")) << "the poster's task never started";
    game.Tap(162 + 652, 60 + 42);
    game.Driver().Step(90);
    // The view has turned to the poster: from where it hung in the
    // returning player's view to the middle third of the screen.
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(WallPoint(point, &x, &y)) << x << "," << y;
    EXPECT_GT(std::fabs(startX - 512.0f), std::fabs(x - 512.0f) + 40.0f) << startX << " -> " << x;
    EXPECT_LT(std::fabs(x - 512.0f), CoreItemCanvasGame::kWidth / 6.0f) << x;

    // The tap on the poster shows the belts and does the task.
    game.Tap(x, y);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_belt_progress.panel.title.text"));
    ASSERT_TRUE(game.CloseTheBelts());
    game.Driver().Step(30);
    for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
        game.Driver().Step(1);
    game.Tap(966, 162);
    game.Driver().Step(10);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    row = posterTaskRow();
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(game.Text(row + ".progress.text"), "1/1");
    EXPECT_TRUE(game.Visible(row + ".btn_collect"));
    GameTime::SetClock(nullptr);
}

TEST(CoreItemGameTest, ATapOnTheDummysDoorHasTheMentorTellOfIt)
{
    CoreItemCanvasGame game;
    game.StartFree();
    float point[3];
    FacePoint("ST_DummyDoor", -0.2f, 1.6f, point);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(WallPoint(point, &x, &y)) << x << "," << y;
    game.Tap(x, y);
    std::string words;
    for (int i = 0; i < 600 && words.empty(); ++i) {
        game.Driver().Step(1);
        if (game.Has("_root.quests") && game.Visible("_root.quests") && game.Visible("_root.quests.intro"))
            words = game.Text("_root.quests.intro.body.text");
    }
    // The door stands shut in the back wall and never opens: the mentor's
    // words say so.
    EXPECT_EQ(words, "The dojo's door stays shut for now. Keep training, and one day we'll see what lies beyond!");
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
        GameRenderWiring::FindObjectRenderer(game.RenderPart(), tree));
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->GetCurrentModel(), cart->GetBaseModel());

    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    profile->cartUpgrades->IncrementLevel(TavStringT("cherries"));
    GameEvents::Broadcast(35, nullptr, 0);
    EXPECT_EQ(tree->GetLevel(), 1);
    EXPECT_TRUE(InScene(tree));
    game.Driver().Step(4);
    cart = dynamic_cast<RenderCartItem*>(GameRenderWiring::FindObjectRenderer(game.RenderPart(), tree));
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
