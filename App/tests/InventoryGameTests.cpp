// The inventory and the customisation screen in the whole program, headless,
// with touches injected: the screen is 1024 x 768 pixels, so the canvas's
// stage and the screen share their coordinates. TUMBO_INVENTORY_PNG_DIR=folder
// keeps the frames the test looks at.

#include "CanvasGame.h"
#include "ObjectOnScreen.h"
#include "PngWriter.h"
#include "ShopScreen.h"

#include "Balloon/Balloon.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterUniform.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameTumboWiring.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/InteractionList.h"
#include "Currency/CurrencyManager.h"
#include "InventoryManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileManager.h"
#include "ShapeFilters.h"
#include "SubScreenInventory.h"
#include "TavKeyboard.h"
#include "TempDir.h"
#include "TouchManager.h"
#include "UICanvas.h"
#include "UserProfile.h"

#include "TextInput.h"

#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace pp = platform::physics;

using tavtest::kShopCellY;
using tavtest::kShopTabY;
using tavtest::ShopCellX;
using tavtest::ShopCellY;
using tavtest::ShopTabX;

// Open floor under a pixel: no object and no Tumbo there, the ground under
// it at the floor's height.
bool IsOpenGround(float x, float y)
{
    InteractionCamera::ObjectPick pick;
    InteractionCamera::TouchedLimb limb;
    Vector4 ground;
    return !tavtest::GameCamera().PickObject(x, y, 0, &pick) && !tavtest::GameCamera().GetTouchedLimb(x, y, &limb) &&
           tavtest::GameCamera().RaycastFromScreen(x, y, &ground) && std::fabs(ground.y) <= 0.05f;
}

// A balloon blown over a crate: the crate bought and placed where the screen
// shows its middle, nothing before it (the pixel, and the point on its side
// the camera sees there), and the red balloons the player owns.
struct BalloonOverCrate {
    int32_t owned = 0;
    DynamicObject* crate = nullptr;
    platform::shell::Point overCrate;
    InteractionCamera::ObjectPick onCrate;
};

class InventoryGame : public tavtest::CanvasGame {
public:
    using CanvasGame::CanvasGame;
    // The player's way there: a crate bought and placed from the shop, its
    // hint put away, then the shop's balloons and the first red one, which
    // opens balloon mode (a how-to first, the first time: OK).
    void BlowBalloonsBesideABoughtCrate(BalloonOverCrate& out)
    {
        Start();
        ASSERT_TRUE(StepUntilHas("_root.main_menu.btn_shop"));
        StepUntilInputOpen();
        std::vector<DynamicObject*> cratesBefore;
        DynamicObject::FindAllBySpecName(&cratesBefore, "Crate");
        Tap(966, 222);  // the main menu's shop button
        Driver().Step(4);
        ASSERT_TRUE(tavtest::BuyAndPlaceCrates(*this));
        Tap(512, 494);  // the crates' hint, put away
        Driver().Step(120);
        ASSERT_FALSE(Visible("_root.inventory.place"));

        StepUntilInputOpen();
        Tap(966, 222);  // the shop again
        Driver().Step(4);
        Tap(ShopTabX(4), kShopTabY);  // the balloons
        Driver().Step(4);
        out.owned = Owned("balloon_red");
        ASSERT_GT(out.owned, 0) << "the player has no red balloons";
        Tap(ShopCellX(0), kShopCellY);
        Driver().Step(4);
        ASSERT_TRUE(Visible("_root.inventory.balloon"));
        if (StepUntilHas("_root.scr_popup.body", 120)) {
            StepUntilInputOpen();
            Tap(512, 495);
            Driver().Step(30);
        }
        StepUntilInputOpen();

        std::vector<DynamicObject*> crates;
        DynamicObject::FindAllBySpecName(&crates, "Crate");
        for (DynamicObject* c : crates) {
            if (out.crate || std::find(cratesBefore.begin(), cratesBefore.end(), c) != cratesBefore.end())
                continue;
            if (tavtest::ObjectPixel(*c, 1024, 768, &out.overCrate) && out.overCrate.y < 600 &&
                tavtest::GameCamera().PickObject(out.overCrate.x, out.overCrate.y, 1, &out.onCrate) ==
                    static_cast<void*>(c))
                out.crate = c;
        }
        ASSERT_NE(out.crate, nullptr) << "no placed crate shows its middle";
    }
    void Shot(const char* name)
    {
        platform::gl::PixelImage image;
        ASSERT_TRUE(tavtest::ReadPicture(image));
        if (const char* folder = std::getenv("TUMBO_INVENTORY_PNG_DIR")) {
            std::string error;
            WritePng(std::string(folder) + "/" + name + ".png", image, error);
        }
    }
    // The player's way to the dressing: a tap on the courtyard's clothes
    // chest, where the camera shows the middle of it. False when it does
    // not show or the customisation does not open.
    bool OpenTheClothesChest()
    {
        const DynamicObject* chest = DynamicObject::FindBySpecName("ClothesChest");
        platform::shell::Point at;
        if (!chest || !tavtest::ObjectPixel(*chest, 1024, 768, &at))
            return false;
        StepUntilInputOpen();
        Tap(at.x, at.y);
        return StepUntilHas("_root.scr_customisation");
    }
    int32_t Owned(const char* id)
    {
        UserProfile* profile = ProfileManager::GetProfile();
        return profile && profile->inventory ? profile->inventory->GetItemCount(TavStringT(id), false) : -1;
    }
};

TEST(InventoryGameTest, TheShopButtonOpensTheInventoryAndABuyTapPaysAndOpensThePlacePanel)
{
    InventoryGame game;
    game.Start();
    CurrencyManager::AddCoins(500, CurrencyManager::kSourceUncounted);
    ASSERT_TRUE(game.StepUntilHas("_root.inventory"));
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
    game.StepUntilInputOpen();
    const uint32_t view = game.Pixel(500, 420);
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    EXPECT_NE(game.Pixel(500, 420), view);
    // The shop group's tabs, the currency packs listed first.
    // Tabs show their category's name, not its id.
    EXPECT_EQ(game.Text("_root.inventory.panel.tabs.cat0.title.text"), "Gems and coins");
    EXPECT_EQ(game.Text("_root.inventory.panel.tabs.cat3.title.text"), "Fun");
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "A pouch of gems");
    game.Shot("inventory_open");
    game.Tap(ShopTabX(3), kShopTabY);  // "Fun"
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Crates");
    // Cards show the price with its amount, or the level a locked one opens at.
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.status.text"), "60 coins");
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item1.title.text"), "Basketball hoop");
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item1.status.text"), "Opens at level 3");
    game.Shot("inventory_fun");
    const int32_t coins = CurrencyManager::GetCoins();
    const int32_t owned = game.Owned("crate_small");
    game.Tap(ShopCellX(0), kShopCellY);  // the crates: their details
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "60 coins");
    // Open at the player's level: no level gate is explained.
    EXPECT_EQ(game.Text("_root.inventory.details.lock.text"), "");
    // What a session with them yields, a single coin as one.
    EXPECT_EQ(game.Text("_root.inventory.details.yields.text"), "2 XP  1 coin");
    game.Shot("inventory_details");
    game.Tap(262 + 115, 400 + 40);  // slot 1: buy for coins
    game.Driver().Step(6);
    EXPECT_EQ(CurrencyManager::GetCoins(), coins - 60);
    // Three crates bought, one taken out to be placed.
    EXPECT_EQ(game.Owned("crate_small"), owned + 2);
    EXPECT_TRUE(ObjectPlacementManager::HasSelected());
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    EXPECT_FALSE(game.Visible("_root.inventory.panel"));
    game.Shot("inventory_place");
    // Placing it (the crates' how-to read when it came over the panel): the
    // next crate comes up to be placed.
    game.PutAwayThePopup();
    game.Tap(282 + 70, 674 + 28);
    game.Driver().Step(6);
    EXPECT_EQ(game.Owned("crate_small"), owned + 1);
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    game.Tap(602 + 70, 674 + 28);  // cancel: the copy goes back
    game.Driver().Step(6);
    EXPECT_EQ(game.Owned("crate_small"), owned + 2);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
}

// The sum of two colours' red, green and blue differences.
int ColourDistance(uint32_t a, uint32_t b)
{
    int distance = 0;
    for (int shift : {0, 8, 16})
        distance += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return distance;
}

// How many of a 7 x 7 grid of points 8 pixels apart around (x, y) show a
// colour more than `away` from `back`: a picture drawn there covers nearly
// all of them, a bare face only the few a short text crosses.
int PaintedAround(tavtest::CanvasGame& game, int x, int y, uint32_t back, int away = 48)
{
    int painted = 0;
    for (int dy = -24; dy <= 24; dy += 8) {
        for (int dx = -24; dx <= 24; dx += 8)
            painted += ColourDistance(game.Pixel(x + dx, y + dy), back) > away ? 1 : 0;
    }
    return painted;
}

// The shop opened by the main menu's button once the HUD takes touches, as a
// player opens it, given `refreshes` to draw.
void OpenTheShop(InventoryGame& game, int refreshes = 4)
{
    ASSERT_TRUE(game.StepUntilHas("_root.inventory"));
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
    game.StepUntilInputOpen();
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(refreshes);
}

// The shop opened by the main menu's button, then its balloons tab.
void OpenTheShopsBalloons(InventoryGame& game, int refreshes)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheShop(game));
    game.Tap(ShopTabX(4), kShopTabY);  // the balloons
    game.Driver().Step(refreshes);
}

TEST(InventoryGameTest, EveryShopTabShowsItsPictureAndALockedTabsBoxShowsTheLockedOne)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShop(game, 10));
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    // The row shows seven tabs; its right arrow brings the next one in
    // until the last shows. Each tab's picture sits in the middle of its
    // top, 64 pixels square, where a locked tab writes its level over it.
    std::vector<std::string> looked;
    std::string bare;
    int pets = -1;
    for (int page = 0; page < 16; ++page) {
        for (int k = 0; game.Has(("_root.inventory.panel.tabs.cat" + std::to_string(k)).c_str()); ++k) {
            const std::string tab = "_root.inventory.panel.tabs.cat" + std::to_string(k);
            const std::string title = game.Text(tab + ".title.text");
            if (!game.Visible(tab) || std::find(looked.begin(), looked.end(), title) != looked.end())
                continue;
            const int left = 70 + static_cast<int>(game.Get(tab + "._x").GetNumber());
            const uint32_t face = game.Pixel(left + 6, 110 + 60);  // beside the picture
            // A locked tab's picture is faded into the face, to a third.
            const bool locked = game.Visible(tab + ".lockLabel");
            const int painted = PaintedAround(game, left + 24 + 32, 110 + 6 + 32, face, locked ? 12 : 48);
            looked.push_back(title);
            if (painted < 40)
                bare += " " + title + " (" + std::to_string(painted) + " of 49)";
            if (title == "Pets")
                pets = left + 56;
        }
        if (!game.Visible("_root.inventory.panel.btn_right"))
            break;
        game.Tap(140 + 30, 620 + 30);  // the row's right arrow
        game.Driver().Step(10);
    }
    EXPECT_GE(looked.size(), 12u) << "the arrows never brought the last tabs in";
    EXPECT_EQ(bare, "") << "tabs that show no picture";

    // The pets open at level 2, above the returning player's: their tab
    // opens the box that says so, with the category's locked picture.
    ASSERT_GT(pets, 0) << "no Pets tab";
    game.StepUntilInputOpen();
    game.Tap(static_cast<float>(pets), tavtest::kShopTabY);
    game.Driver().Step(10);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.name.text"), "Pets");
    EXPECT_EQ(game.Words("_root.inventory.details.lock.text"), "Opens at level");
    EXPECT_EQ(game.Text("_root.inventory.details.lockLevel.text"), "2");
    const uint32_t back = game.Pixel(232 + 10, 590 - 20);  // the box's back, below its words
    EXPECT_GE(PaintedAround(game, 262 + 32, 190 + 32, back), 40) << "the box shows no picture";
}

// A returning player below the cart's level taps its tab: the box that
// opens names the category, what it holds and the level it opens at. The
// locked tab and its box say that level in the words a locked card uses
// ("Opens at level 3", in the player's language), where they said "Lv 3",
// a short form in English whatever the language.
TEST(InventoryGameTest, TheLockedCartTabsBoxSaysWhatTheCartCategoryHolds)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShop(game));
    const std::string tab = "_root.inventory.panel.tabs.cat6";
    ASSERT_EQ(game.Text(tab + ".title.text"), "Cart");
    EXPECT_TRUE(game.Visible(tab + ".lockLabel"));
    EXPECT_EQ(game.Words(tab + ".lockLabel.text"), "Opens at level");
    EXPECT_EQ(game.Text(tab + ".lock.text"), "3");
    // An open tab says nothing of a level.
    EXPECT_FALSE(game.Visible("_root.inventory.panel.tabs.cat3.lockLabel"));
    EXPECT_EQ(game.Text("_root.inventory.panel.tabs.cat3.lock.text"), "");
    // The locked tab's picture is faded into its face, so the white words
    // read over it (the cart's light body sits right under them): a point
    // of the picture clear of the words, against the same point of the
    // picture the box below shows in full.
    const int left = 70 + 6 * 124;
    const uint32_t face = game.Pixel(left + 6, 110 + 60);
    const uint32_t faded = game.Pixel(left + 24 + 12, 110 + 6 + 12);

    game.Tap(ShopTabX(6), kShopTabY);
    game.Driver().Step(10);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.name.text"), "Cart");
    EXPECT_EQ(game.Words("_root.inventory.details.description.text"), "Everything for the cart.");
    EXPECT_EQ(game.Words("_root.inventory.details.lock.text"), "Opens at level");
    EXPECT_EQ(game.Text("_root.inventory.details.lockLevel.text"), "3");
    const uint32_t full = game.Pixel(262 + 12, 190 + 12);
    ASSERT_GT(ColourDistance(full, face), 60) << "the box's picture is the tab's face colour";
    EXPECT_LE(ColourDistance(faded, face), ColourDistance(full, face) / 2) << "the locked tab's picture is not faded";
    EXPECT_GE(ColourDistance(faded, full), ColourDistance(full, face) / 2) << "the locked tab's picture is not faded";
}

// The shop's balloons tab sells red and blue balloons: each card's picture
// shows a balloon of its colour in the middle of its top, where both showed
// the same one.
TEST(InventoryGameTest, TheRedAndTheBlueBalloonsCardsShowABalloonOfTheirColour)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShopsBalloons(game, 10));
    ASSERT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Red balloons");
    ASSERT_EQ(game.Text("_root.inventory.panel.grid.item1.title.text"), "Blue balloons");
    // A card's picture is 64 pixels square, its top 16 pixels into the
    // card; the balloon's middle is 26 pixels down it.
    const auto balloon = [&](int card) {
        return game.Pixel(static_cast<int>(ShopCellX(card)), 236 + 16 + 26);
    };
    const auto channels = [](uint32_t c) {
        return std::array<int, 3>{static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF),
                                  static_cast<int>(c & 0xFF)};
    };
    const std::array<int, 3> red = channels(balloon(0));
    const std::array<int, 3> blue = channels(balloon(1));
    EXPECT_GT(red[0], red[1] + 80) << "red balloons: " << red[0] << ", " << red[1] << ", " << red[2];
    EXPECT_GT(red[0], red[2] + 80) << "red balloons: " << red[0] << ", " << red[1] << ", " << red[2];
    EXPECT_GT(blue[2], blue[0] + 80) << "blue balloons: " << blue[0] << ", " << blue[1] << ", " << blue[2];
    EXPECT_GT(blue[2], blue[1] + 40) << "blue balloons: " << blue[0] << ", " << blue[1] << ", " << blue[2];
}

TEST(InventoryGameTest, AnOwnedBalloonOpensBalloonModeWithTheBalloonsLeftAndDoneEndsIt)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShop(game));
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(4), kShopTabY);  // the balloons
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Red balloons");
    const int32_t owned = game.Owned("balloon_red");
    ASSERT_GT(owned, 0) << "a new player has red balloons";
    game.Tap(ShopCellX(0), kShopCellY);  // owned: used at once
    game.Driver().Step(4);
    // The balloon panel replaces the shop, with the balloons left.
    ASSERT_TRUE(game.Visible("_root.inventory.balloon"));
    EXPECT_FALSE(game.Visible("_root.inventory.panel"));
    EXPECT_EQ(game.Text("_root.inventory.balloon.count.text"), std::to_string(owned));
    game.Shot("inventory_balloons");
    // Done (once the balloons' how-to, when it came with the mode, is read):
    // back to the play view, out of balloon mode.
    game.PutAwayThePopup();
    game.StepUntilInputOpen();
    game.Tap(540 + 55, 660 + 28);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Visible("_root.inventory.balloon"));
}

// The trampolines standing in the courtyard, whose floor is 16 m x 12 m about
// the origin with its top at y = 0.
std::vector<QMP::Vector3> Trampolines()
{
    std::vector<QMP::Vector3> at;
    const TavArray<DynamicObject*>& all = DynamicObject::GetAllObjects();
    for (uint32_t i = 0; i < all.GetCount(); ++i) {
        const DynamicObject* o = all[i];
        if (o && o->GetSpecification() && std::strcmp(o->GetSpecification()->name.CStr(), "Trampoline") == 0)
            at.push_back(o->GetPosition());
    }
    return at;
}

// The farthest a balloon's knot gets from its string's end: the string's
// length and the 0.1 m a stretched string gives before it snaps the balloon
// back. A balloon just snapped back sits on that bound, to a float's
// rounding (1.0999999 m one run, 1.1000000 m the next).
constexpr float kFarthestKnot = Balloon::kStringLength + 0.1f + 1.0e-5f;

// A carried balloon's frame: its knot above the floor and no further from
// its string's end than the string is long; the knot, and the pixel of the
// string's end.
void ExpectCarriedOnItsString(Balloon& balloon, int frame, pp::Vec3* outKnot, platform::shell::Point* outEnd)
{
    const pp::Vec3 knot = balloon.GetBody()->globalPose().p;
    const pp::Vec3 end = balloon.GetAnchor();
    EXPECT_GT(knot.y, 0.0f) << "frame " << frame;
    EXPECT_LT((knot - end).length(), kFarthestKnot) << "frame " << frame;
    *outKnot = knot;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(end.x, end.y, end.z), 1024, 768, outEnd));
}

// Puts finger 1 down at `at` in balloon mode; the balloon it starts there,
// within 40 refreshes (null when none comes).
Balloon* StartBlowingUp(InventoryGame& game, platform::shell::Point at)
{
    const int32_t before = Balloon::GetListCount();
    game.Driver().TouchBegan(1, at);
    Balloon* balloon = nullptr;
    for (int i = 0; i < 40 && !balloon; ++i) {
        game.Driver().Step(1);
        if (Balloon::GetListCount() == before + 1)
            for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
                balloon = b;
    }
    return balloon;
}

// The balloons' how-to, the first time a player takes out a balloon: its
// words end clear of its picture at their right, 24 pixels or more short of
// it (they ran to 11 pixels of it, and a longer line ran under it).
TEST(InventoryGameTest, TheBalloonsHowToKeepsItsWordsClearOfItsPicture)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShopsBalloons(game, 4));
    game.Tap(ShopCellX(0), kShopCellY);
    game.Driver().Step(4);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.body"));
    for (int i = 0; i < 300 && game.Text("_root.scr_popup.body.text").empty(); ++i)
        game.Driver().Step(1);
    ASSERT_EQ(game.Text("_root.scr_popup.body.text"), "Hold a finger on the floor to blow up a balloon.");
    ASSERT_TRUE(game.Visible("_root.scr_popup.image"));
    game.StepUntilInputOpen();
    game.Driver().Step(2);

    // The words' white ink and the picture's pixels (anything but the
    // panel's dark blue-grey) on the popup's rows of words, right of its
    // left margin (the stage is the screen here).
    const int top = static_cast<int>(game.Get("_root.scr_popup.body._y").GetNumber());
    const int left = static_cast<int>(game.Get("_root.scr_popup.body._x").GetNumber());
    const int pictureLeft = static_cast<int>(game.Get("_root.scr_popup.image._x").GetNumber());
    platform::gl::PixelImage picture;
    ASSERT_TRUE(tavtest::ReadPicture(picture));
    int inkRight = -1, pictureFirst = 10000;
    for (int y = top; y < top + 110; ++y)
        for (int x = left; x < 762; ++x) {
            const uint32_t abgr = picture.PixelAt(x, y);
            const int r = static_cast<int>(abgr & 0xFF), g = static_cast<int>((abgr >> 8) & 0xFF),
                      b = static_cast<int>((abgr >> 16) & 0xFF);
            if (x >= pictureLeft - 4) {
                if (std::abs(r - 0x20) + std::abs(g - 0x28) + std::abs(b - 0x38) > 60)
                    pictureFirst = std::min(pictureFirst, x);
            } else if (r > 200 && g > 200 && b > 200) {
                inkRight = std::max(inkRight, x);
            }
        }
    ASSERT_GT(inkRight, left) << "the words show no ink";
    ASSERT_LT(pictureFirst, 762) << "the picture does not show";
    EXPECT_GE(pictureFirst - inkRight, 24) << "the words end at x " << inkRight << ", the picture starts at x "
                                           << pictureFirst;
}

// The balloon mode the inventory opens: a finger held on the floor behind
// the Tumbo blows up one of the player's red balloons under it; once it is
// full it is taken from the inventory, and the finger lifted lets it fly
// off.
TEST(InventoryGameTest, InBalloonModeAFingerHeldOnTheFloorBlowsUpABalloonUnderItAndLetsItGo)
{
    InventoryGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(OpenTheShopsBalloons(game, 4));
    const int32_t owned = game.Owned("balloon_red");
    ASSERT_GT(owned, 0) << "a new player has red balloons";
    game.Tap(ShopCellX(0), kShopCellY);
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.balloon"));
    // The first time, a how-to comes up over the balloon bar first: OK.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.body"));
    for (int i = 0; i < 300 && game.Text("_root.scr_popup.body.text").empty(); ++i)
        game.Driver().Step(1);
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Hold a finger on the floor to blow up a balloon.");
    game.StepUntilInputOpen();
    game.Shot("balloon_howto");
    game.Tap(512, 495);
    game.Driver().Step(30);
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    game.StepUntilInputOpen();

    // Open ground behind the Tumbo, above the balloon bar.
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 root = tumbo->GetRootPosition();
    platform::shell::Point at;
    bool open = false;
    for (const auto& [dx, dz] : {std::pair{1.5f, -3.0f}, std::pair{-1.5f, -3.0f}, std::pair{1.0f, -4.0f},
                                 std::pair{-1.0f, -4.0f}, std::pair{2.0f, -2.0f}, std::pair{-2.0f, -2.0f}}) {
        if (tavtest::ScreenPixel(QMP::Vector3(root.x + dx, 0.0f, root.z + dz), 1024, 768, &at) && at.y < 600 &&
            IsOpenGround(at.x, at.y)) {
            open = true;
            break;
        }
    }
    ASSERT_TRUE(open);

    // The held finger starts a balloon under it that grows there.
    Balloon* balloon = StartBlowingUp(game, at);
    ASSERT_NE(balloon, nullptr);
    game.Driver().Step(10);
    ASSERT_NE(balloon->GetBody(), nullptr);
    // It grows where the finger is: straight above the point the finger
    // holds on the screen, its middle a little up from the floor.
    const platform::physics::Vec3 growing = balloon->GetBody()->globalPose().p;
    platform::shell::Point shown;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(growing.x, growing.y, growing.z), 1024, 768, &shown));
    EXPECT_LT(std::fabs(shown.x - at.x), 12.0f) << shown.x << ", " << shown.y;
    EXPECT_GE(at.y - shown.y, -2.0f) << shown.x << ", " << shown.y;
    EXPECT_LT(at.y - shown.y, 100.0f) << shown.x << ", " << shown.y;
    EXPECT_GE(growing.y, 0.0f);
    EXPECT_GT(balloon->GetInflation(), 0.0f);
    EXPECT_LT(balloon->GetInflation(), 1.0f);
    EXPECT_FALSE(balloon->IsActive());

    // Full after a second: it takes its balloon from the inventory and the
    // bar counts one fewer.
    game.Driver().Step(80);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_EQ(game.Owned("balloon_red"), owned - 1);

    // The finger lifted lets it go: untied, it floats free, well above the
    // floor.
    game.Driver().TouchEnded(1);
    game.Driver().Step(4);
    EXPECT_FALSE(balloon->IsAttached());
    EXPECT_TRUE(balloon->IsActive());
    game.Driver().Step(60);
    EXPECT_FALSE(balloon->IsAttached());
    EXPECT_GT(balloon->GetBody()->globalPose().p.y, 0.8f);
    EXPECT_EQ(game.Text("_root.inventory.balloon.count.text"), std::to_string(owned - 1));
}

// A crate bought and placed, then one of the player's red balloons blown up
// on open ground and carried by its string, the finger still down, over the
// crate's side, where the finger is lifted: the string is tied to the crate
// at the knot point on top of its lid (its attach locator), not on the side
// the finger let go over, so that balloons lift a crate level. All the way
// there the string's end stays under the finger and the balloon floats above
// the floor, a string's length from it at most; once tied, the string brings
// the balloon to the crate, not the crate to the balloon: the crate stays on
// what it stands on.
TEST(InventoryGameTest, ABalloonLetGoOverACrateIsTiedAtTheKnotOnItsLid)
{
    // The placed crate's middle shows beside the Tumbo risen from its
    // press-ups (kPressUpsStart); where the quickest walk-on ends the Tumbo
    // stands in front of it.
    InventoryGame game(tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kPressUpsStart});
    BalloonOverCrate scene;
    ASSERT_NO_FATAL_FAILURE(game.BlowBalloonsBesideABoughtCrate(scene));
    DynamicObject* crate = scene.crate;
    const platform::shell::Point overCrate = scene.overCrate;
    const InteractionCamera::ObjectPick& onCrate = scene.onCrate;
    const pp::Transform pose = crate->GetPhysics()->GetRootActor()->globalPose();
    const pp::Vec3 lid = pose.transform(pp::Vec3{0.0f, 0.3f, 0.0f});
    const pp::Vec3 side{onCrate.hitPoint.x, onCrate.hitPoint.y, onCrate.hitPoint.z};
    ASSERT_GT((side - lid).length(), 0.2f) << "the finger is let go over the lid's middle";

    // Open ground near the crate on the screen, above the balloon bar.
    platform::shell::Point at;
    bool open = false;
    float nearest = 1.0e9f;
    for (int y = 200; y < 600; y += 25)
        for (int x = 60; x < 980; x += 25) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float d = std::hypot(fx - overCrate.x, fy - overCrate.y);
            if (d < 120.0f || d >= nearest || !IsOpenGround(fx, fy))
                continue;
            at = {fx, fy};
            nearest = d;
            open = true;
        }
    ASSERT_TRUE(open) << "no open ground beside the crate";

    // Blown up under the finger.
    Balloon* balloon = StartBlowingUp(game, at);
    ASSERT_NE(balloon, nullptr);
    game.Driver().Step(90);
    ASSERT_TRUE(balloon->IsActive()) << "the balloon is not full";
    // Full, it is on its string under the resting finger; let go once it
    // has stopped rising to the string's length (a balloon let go while it
    // shoots up is flicked away), it floats up to its own height; the
    // balloon bar's Done ends the balloon mode, and a finger held on the
    // middle of the floating balloon takes it once the finger has rested
    // there for the hold time, and carries it by its string over the crate,
    // where it is lifted.
    for (int i = 0; i < 120 && balloon->GetBody()->linearVelocity().y > 0.25f; ++i)
        game.Driver().Step(1);
    ASSERT_LE(balloon->GetBody()->linearVelocity().y, 0.25f) << "the balloon does not settle on its string";
    game.Driver().TouchEnded(1);
    game.Driver().Step(2);
    game.Tap(540 + 55, 660 + 28);
    game.Driver().Step(4);
    ASSERT_FALSE(game.Visible("_root.inventory.balloon"));
    // Let go, it still rises some 30 to 40 cm to the height it floats at,
    // at first a third of a metre a second: nearly its radius in the hold
    // time, out from under a finger put on its middle then. Floating there,
    // it drifts less than a quarter of its radius in the hold time.
    const float radius = ShapeFilters::SphereRadius(*balloon->GetBody(), 0);
    ASSERT_GT(radius, 0.05f) << "the balloon is not blown up";
    const float floatingSpeed = 0.25f * radius / TouchManager::kHoldTime;
    for (int i = 0; i < 600 && balloon->GetBody()->linearVelocity().length() >= floatingSpeed; ++i)
        game.Driver().Step(1);
    ASSERT_LT(balloon->GetBody()->linearVelocity().length(), floatingSpeed) << "the balloon does not come to float";
    const pp::Vec3 middle = balloon->GetBody()->globalPose().transform(pp::Vec3{0.0f, radius, 0.0f});
    platform::shell::Point onBalloon;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(middle.x, middle.y, middle.z), 1024, 768, &onBalloon));
    game.Driver().TouchBegan(1, onBalloon);
    // The finger resting there takes the balloon a moment after the hold
    // time (the game steps every other refresh).
    const int holdRefreshes = static_cast<int>(std::ceil(TouchManager::kHoldTime * game.Driver().Config().refreshRate));
    for (int i = 0; i < 2 * holdRefreshes && balloon->GetAttachKind() != Balloon::kAttachPoint; ++i)
        game.Driver().Step(1);
    ASSERT_EQ(balloon->GetAttachKind(), Balloon::kAttachPoint) << "the finger held on the balloon does not take it";
    const pp::Vec3 crateAt = crate->GetPhysics()->GetRootActor()->globalPose().p;
    float worstOffFinger = 0.0f;
    int carried = 0;
    for (int i = 1; i <= 40; ++i) {
        const float t = static_cast<float>(i) / 40.0f;
        const platform::shell::Point finger{onBalloon.x + (overCrate.x - onBalloon.x) * t,
                                            onBalloon.y + (overCrate.y - onBalloon.y) * t};
        game.Driver().TouchMoved(1, finger);
        game.Driver().Step(1);
        ASSERT_EQ(balloon->GetAttachKind(), Balloon::kAttachPoint) << "the finger does not carry the balloon, frame " << i;
        ++carried;
        pp::Vec3 knot;
        platform::shell::Point shown;
        ASSERT_NO_FATAL_FAILURE(ExpectCarriedOnItsString(*balloon, i, &knot, &shown));
        // The string's end where the finger is (a frame behind it at most),
        // once it has left the balloon's knot, where the hold took it.
        if (carried > 2)
            worstOffFinger = std::max(worstOffFinger, std::hypot(shown.x - finger.x, shown.y - finger.y));
        // The crate is not touched by the carry.
        EXPECT_LT((crate->GetPhysics()->GetRootActor()->globalPose().p - crateAt).length(), 0.05f) << "frame " << i;
    }
    EXPECT_GT(carried, 20);
    EXPECT_LT(worstOffFinger, 24.0f) << "the string's end strays from the finger";
    game.Driver().Step(10);
    game.Driver().TouchEnded(1);
    for (int i = 0; i < 10 && balloon->GetAttachKind() != Balloon::kAttachObject; ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(balloon->IsAttached()) << "the balloon was not tied";
    EXPECT_EQ(balloon->GetAttachKind(), Balloon::kAttachObject);
    EXPECT_EQ(balloon->GetHolder(), static_cast<const void*>(crate));
    // The string's end on the lid's knot, in the crate's own frame (the
    // string pulls the crate as soon as it is tied).
    const pp::Transform now = crate->GetPhysics()->GetRootActor()->globalPose();
    const pp::Vec3 tied = now.transformInv(balloon->GetAnchor());
    const pp::Vec3 touched = pose.transformInv(side);
    std::printf("let go over (%.2f, %.2f, %.2f) in the crate's frame; tied at (%.2f, %.2f, %.2f)\n", double(touched.x),
                double(touched.y), double(touched.z), double(tied.x), double(tied.y), double(tied.z));
    EXPECT_LT((tied - pp::Vec3{0.0f, 0.3f, 0.0f}).length(), 0.01f) << "the string is not tied at the crate's knot";
    // The crate stays on what it stands on: the balloon comes to it, and the
    // string never pulls it faster than a few centimetres a frame.
    pp::Vec3 last = crate->GetPhysics()->GetRootActor()->globalPose().p;
    for (int i = 0; i < 60; ++i) {
        game.Driver().Step(1);
        const pp::Vec3 moved = crate->GetPhysics()->GetRootActor()->globalPose().p;
        EXPECT_LT((moved - last).length(), 0.05f) << "frame " << i;
        EXPECT_GT(moved.y, crateAt.y - 0.05f) << "frame " << i;
        last = moved;
        EXPECT_LT((balloon->GetBody()->globalPose().p - balloon->GetAnchor()).length(), kFarthestKnot)
            << "frame " << i;
    }
    EXPECT_LT((last - crateAt).length(), 0.1f);
}

// A crate bought and placed, then, in balloon mode, a finger held on open
// ground across the courtyard from it blows up a balloon and, while it is
// still growing, is dragged over the crate: the finger carries the balloon
// off by its string. All the way the string's end is where the finger is on
// the screen and the balloon floats above the floor, a string's length from
// the end at most; lifted over the crate, the finger ties the balloon to it.
TEST(InventoryGameTest, AFingerThatBlowsUpABalloonAndMovesCarriesItByItsStringAndTiesItWhereItLifts)
{
    // As above: from the press-ups start.
    InventoryGame game(tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kPressUpsStart});
    BalloonOverCrate scene;
    ASSERT_NO_FATAL_FAILURE(game.BlowBalloonsBesideABoughtCrate(scene));
    const int32_t owned = scene.owned;
    DynamicObject* crate = scene.crate;
    platform::shell::Point& overCrate = scene.overCrate;

    // Open ground as far across the screen from the crate as there is,
    // above the balloon bar.
    platform::shell::Point at;
    bool open = false;
    float farthest = 0.0f;
    for (int y = 200; y < 620; y += 20)
        for (int x = 40; x < 1000; x += 20) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float d = std::hypot(fx - overCrate.x, fy - overCrate.y);
            if (d <= farthest || !IsOpenGround(fx, fy))
                continue;
            at = {fx, fy};
            farthest = d;
            open = true;
        }
    std::printf("from (%.0f, %.0f) to the crate at (%.0f, %.0f)\n", double(at.x), double(at.y), double(overCrate.x),
                double(overCrate.y));
    ASSERT_TRUE(open) << "no open ground on the screen";
    ASSERT_GT(farthest, 300.0f) << "no open ground across the screen from the crate";

    // Held: a balloon grows under the finger, still small when it moves.
    Balloon* balloon = StartBlowingUp(game, at);
    ASSERT_NE(balloon, nullptr);
    game.Driver().Step(10);
    ASSERT_FALSE(balloon->IsActive()) << "the balloon is full before the finger moves";
    const float inflation = balloon->GetInflation();
    EXPECT_GT(inflation, 0.0f);

    const pp::Vec3 crateAt = crate->GetPhysics()->GetRootActor()->globalPose().p;
    float worstOffFinger = 0.0f;
    float lowest = 1.0e9f;
    int carried = 0;
    // The camera keeps the carried balloon in view, so the finger makes for
    // where the crate's top is on the screen now, in an arc up off the
    // floor.
    const auto crateTop = [&](platform::shell::Point* out) {
        const pp::Vec3 top = crate->GetPhysics()->GetRootActor()->globalPose().transform(pp::Vec3{0.0f, 0.2f, 0.0f});
        return tavtest::ScreenPixel(QMP::Vector3(top.x, top.y, top.z), 1024, 768, out);
    };
    constexpr int kSteps = 90;
    constexpr float kArc = 150.0f;
    platform::shell::Point base = at;
    platform::shell::Point finger = at;
    for (int i = 1; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kSteps);
        platform::shell::Point target = overCrate;
        if (crateTop(&target))
            overCrate = target;
        const float left = static_cast<float>(kSteps - i + 1);
        base = {base.x + (overCrate.x - base.x) / left, base.y + (overCrate.y - base.y) / left};
        const platform::shell::Point before = finger;
        finger = {base.x, base.y - kArc * std::sin(3.14159265f * t)};
        game.Driver().TouchMoved(1, finger);
        game.Driver().Step(1);
        // The hand-over comes once the finger has gone 50 pixels.
        if (balloon->GetAttachKind() != Balloon::kAttachPoint) {
            ASSERT_LT(i, 15) << "the finger does not carry the balloon off";
            continue;
        }
        ++carried;
        pp::Vec3 knot;
        platform::shell::Point shown;
        ASSERT_NO_FATAL_FAILURE(ExpectCarriedOnItsString(*balloon, i, &knot, &shown));
        lowest = std::min(lowest, knot.y);
        // Where the finger is, or a frame behind it.
        const float off = std::min(std::hypot(shown.x - finger.x, shown.y - finger.y),
                                   std::hypot(shown.x - before.x, shown.y - before.y));
        if (carried > 2)
            worstOffFinger = std::max(worstOffFinger, off);
        // Halfway, the red balloon shows on the screen just over the end
        // of its string.
        if (i == kSteps / 2) {
            platform::shell::Point seen;
            ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(knot.x, knot.y, knot.z), 1024, 768, &seen));
            platform::gl::PixelImage image;
            ASSERT_TRUE(tavtest::ReadPicture(image));
            int red = 0;
            for (int dy = -40; dy <= 0; dy += 2)
                for (int dx = -30; dx <= 30; dx += 2) {
                    const uint32_t abgr = image.PixelAt(static_cast<int>(seen.x) + dx, static_cast<int>(seen.y) + dy);
                    red += (abgr & 0xFF) > 150 && ((abgr >> 8) & 0xFF) < 90 && ((abgr >> 16) & 0xFF) < 90 ? 1 : 0;
                }
            EXPECT_GT(red, 40) << "no red balloon over its string's end";
            game.Shot("balloon_carried");
        }
    }
    std::printf("carried %d of %d frames; the string's end at most %.1f px off the finger; the balloon at least "
                "%.2f m up\n",
                carried, kSteps, double(worstOffFinger), double(lowest));
    EXPECT_GT(carried, kSteps / 2);
    EXPECT_LT(worstOffFinger, 24.0f) << "the string's end strays from the finger";
    // It kept growing on the way.
    EXPECT_GT(balloon->GetInflation(), inflation);
    // Kept on the crate a moment, and lifted there.
    for (int i = 0; i < 10; ++i) {
        if (crateTop(&overCrate))
            game.Driver().TouchMoved(1, overCrate);
        game.Driver().Step(1);
    }
    game.Driver().TouchEnded(1);
    for (int i = 0; i < 10 && balloon->GetAttachKind() != Balloon::kAttachObject; ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(balloon->IsAttached()) << "the balloon was not tied";
    EXPECT_EQ(balloon->GetAttachKind(), Balloon::kAttachObject);
    EXPECT_EQ(balloon->GetHolder(), static_cast<const void*>(crate));
    EXPECT_LT((crate->GetPhysics()->GetRootActor()->globalPose().p - crateAt).length(), 0.1f);
    // Tied and full, it stays up over the crate, the balloon bar counting
    // the one it took.
    game.Driver().Step(90);
    EXPECT_TRUE(balloon->IsActive());
    EXPECT_TRUE(balloon->IsAttached());
    EXPECT_GT(balloon->GetBody()->globalPose().p.y, crateAt.y);
    EXPECT_EQ(game.Owned("balloon_red"), owned - 1);
    EXPECT_EQ(game.Text("_root.inventory.balloon.count.text"), std::to_string(owned - 1));
}

TEST(InventoryGameTest, TheOwnedTrampolineAndABoughtOneArePlacedOneAPressAndThePanelCloses)
{
    InventoryGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntilHas("_root.inventory"));
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
    game.StepUntilInputOpen();
    const size_t standing = Trampolines().size();
    // A new player owns one trampoline besides the one in the courtyard.
    ASSERT_EQ(game.Owned("trampoline_wooden"), 1);
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(1), kShopTabY);  // "Trampolines"
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Trampoline");
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.status.text"), "Owned");
    // A tap on the owned card takes it out to be placed.
    game.Tap(ShopCellX(0), kShopCellY);
    game.Driver().Step(6);
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(game.Owned("trampoline_wooden"), 0);
    EXPECT_EQ(Trampolines().size(), standing + 1);
    // The trampoline's how-to comes over the place panel with the take-out;
    // its OK gives the panel back.
    ASSERT_TRUE(game.Has("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Tap the trampoline and Tumbo bounces on it.");
    ASSERT_TRUE(game.PutAwayThePopup());
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(6);
    // One placed, no copy left: the panel closes and nothing else appears.
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(Trampolines().size(), standing + 1);
    game.Tap(282 + 70, 674 + 28);  // where Place was: nothing more drops
    game.Driver().Step(6);
    EXPECT_EQ(Trampolines().size(), standing + 1);

    // Buying another: 250 coins, more than a new player's 100.
    CurrencyManager::AddCoins(200, CurrencyManager::kSourceUncounted);
    game.Tap(966, 222);
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(1), kShopTabY);
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.status.text"), "250 coins");
    const int32_t coins = CurrencyManager::GetCoins();
    game.Tap(ShopCellX(0), kShopCellY);  // not owned now: its details
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "250 coins");
    // Read once, the trampoline's how-to does not come again.
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    game.StepUntilInputOpen();
    game.Tap(262 + 115, 400 + 40);  // slot 1: buy for coins
    game.Driver().Step(6);
    EXPECT_EQ(CurrencyManager::GetCoins(), coins - 250);
    EXPECT_TRUE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(Trampolines().size(), standing + 2);
    EXPECT_FALSE(game.PutAwayThePopup());
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(game.Owned("trampoline_wooden"), 0);
    const std::vector<QMP::Vector3> placed = Trampolines();
    ASSERT_EQ(placed.size(), standing + 2);
    for (const QMP::Vector3& p : placed) {
        EXPECT_LT(std::abs(p.x), 8.0f) << p.x;
        EXPECT_LT(std::abs(p.z), 6.0f) << p.z;
        // On the floor, or on the one placed before at the same spot.
        EXPECT_GT(p.y, -0.1f);
        EXPECT_LT(p.y, 1.0f) << p.x << " " << p.z;
    }
}

TEST(InventoryGameTest, WhatCleanUpTakesAwayALevelOnePlayerPutsBack)
{
    InventoryGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntilHas("_root.inventory"));
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
    game.StepUntilInputOpen();
    ASSERT_EQ(DynamicObject::CountBySpecName("PunchBag"), 1);
    ASSERT_EQ(DynamicObject::CountBySpecName("Dummy"), 1);
    // The courtyard's own gate, ball and log go too, and come back as theirs.
    struct Taken {
        const char* spec;
        const char* item;
        const char* title;
    };
    const Taken others[] = {{"Gate", "gate_wooden", "Gate"}, {"Ball", "ball_striped", "Striped ball"},
                            {"Log", "log_wooden", "Log"}};
    // Only what was never used goes back (a returning player's Tumbo may have
    // worn the gate down already); the log, which the test puts back, is new.
    std::vector<bool> unused;
    for (const Taken& taken : others) {
        ASSERT_EQ(DynamicObject::CountBySpecName(taken.spec), 1) << taken.spec;
        const ObjectUsage* usage = DynamicObject::FindBySpecName(taken.spec)->GetObjectUsage();
        unused.push_back(usage && usage->GetUsedPercent() <= 0.0f);
    }
    ASSERT_TRUE(unused.back()) << "the log";
    const int32_t bags = game.Owned("punchingbag_wooden");
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    game.Tap(700 + 90, 626 + 27);  // "Clean up"
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.cleanup"));
    game.Tap(302 + 90, 400 + 30);  // yes
    game.Driver().Step(10);
    EXPECT_EQ(DynamicObject::CountBySpecName("PunchBag"), 0);
    EXPECT_EQ(DynamicObject::CountBySpecName("Dummy"), 0);
    EXPECT_EQ(game.Owned("punchingbag_wooden"), bags + 1);
    EXPECT_EQ(game.Owned("punchdummy_wooden"), 1);
    // The training tab opens for what the player owns, even at level 1.
    if (!game.Visible("_root.inventory.panel")) {
        game.Tap(966, 222);
        game.Driver().Step(4);
    }
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(2), kShopTabY);  // "Training"
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Punch bag");
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item1.status.text"), "Owned");
    game.Tap(ShopCellX(1), kShopCellY);  // the dummy: out to be placed
    game.Driver().Step(6);
    ASSERT_TRUE(game.Visible("_root.inventory.place"));
    // The dummy's how-to, when it comes over the place panel with its first
    // take-out, read first.
    const bool dummyHowTo = game.PutAwayThePopup();
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(6);
    EXPECT_EQ(DynamicObject::CountBySpecName("Dummy"), 1);
    EXPECT_EQ(game.Owned("punchdummy_wooden"), 0);

    // The others wait, owned, on the Fun tab; the log goes back (once the
    // dummy's how-to is read, if it did not come before the placement).
    for (size_t i = 0; i < std::size(others); ++i) {
        EXPECT_EQ(DynamicObject::CountBySpecName(others[i].spec), 0) << others[i].spec;
        EXPECT_EQ(game.Owned(others[i].item), unused[i] ? 1 : 0) << others[i].item;
    }
    if (!dummyHowTo && game.StepUntilHas("_root.scr_popup")) {
        game.StepUntilInputOpen();
        game.Tap(512, 495);  // its OK
        game.Driver().Step(6);
    }
    game.StepUntilInputOpen();
    game.Tap(966, 222);
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(3), kShopTabY);  // "Fun"
    game.Driver().Step(4);
    int log = -1;
    for (int n = 0; n < 10; ++n) {
        const std::string card = "_root.inventory.panel.grid.item" + std::to_string(n);
        for (size_t i = 0; i < std::size(others); ++i)
            if (unused[i] && game.Text(card + ".title.text") == others[i].title) {
                EXPECT_EQ(game.Text(card + ".status.text"), "Owned") << others[i].title;
                if (std::strcmp(others[i].spec, "Log") == 0)
                    log = n;
            }
    }
    ASSERT_GE(log, 0);
    game.Tap(ShopCellX(log), ShopCellY(log));
    game.Driver().Step(6);
    ASSERT_TRUE(game.Visible("_root.inventory.place"));
    game.PutAwayThePopup();  // the log's, the first time
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(6);
    EXPECT_EQ(DynamicObject::CountBySpecName("Log"), 1);
    EXPECT_EQ(game.Owned("log_wooden"), 0);
}

// The title shown on card n of the grid.
std::string CardTitle(InventoryGame& game, int n)
{
    return game.Text("_root.inventory.panel.grid.item" + std::to_string(n) + ".title.text");
}

// The card of that title on the open tab (-1: none).
int FindCard(InventoryGame& game, const char* title)
{
    for (int n = 0; n < 10; ++n)
        if (CardTitle(game, n) == title)
            return n;
    return -1;
}

TEST(InventoryGameTest, TheRoundaboutPullCartAndClimbingBlockAreSoldAndABoughtCartStandsInTheCourtyard)
{
    InventoryGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntilHas("_root.inventory"));
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_shop"));
    game.StepUntilInputOpen();
    ASSERT_EQ(DynamicObject::CountBySpecName("PullCart"), 0);
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    game.Tap(ShopTabX(2), kShopTabY);  // "Training"
    game.Driver().Step(4);
    const int block = FindCard(game, "Climbing block");
    ASSERT_GE(block, 0);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item" + std::to_string(block) + ".status.text"),
              "Opens at level 2");
    game.Tap(ShopTabX(3), kShopTabY);  // "Fun"
    game.Driver().Step(4);
    const int roundabout = FindCard(game, "Roundabout");
    ASSERT_GE(roundabout, 0);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item" + std::to_string(roundabout) + ".status.text"),
              "Opens at level 2");
    const int cart = FindCard(game, "Pull cart");
    ASSERT_GE(cart, 0);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item" + std::to_string(cart) + ".status.text"), "150 coins");

    // A new player's 100 coins and 50 more: the cart is bought and placed.
    CurrencyManager::AddCoins(50, CurrencyManager::kSourceUncounted);
    const int32_t coins = CurrencyManager::GetCoins();
    game.Tap(ShopCellX(cart), ShopCellY(cart));  // its details
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    game.StepUntilInputOpen();
    game.Tap(262 + 115, 400 + 40);  // slot 1: buy for coins
    game.Driver().Step(6);
    EXPECT_EQ(CurrencyManager::GetCoins(), coins - 150);
    ASSERT_TRUE(game.Visible("_root.inventory.place"));
    game.PutAwayThePopup();  // the cart's, the first time
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(DynamicObject::CountBySpecName("PullCart"), 1);
    EXPECT_EQ(game.Owned("pullcart"), 0);
}

TEST(InventoryGameTest, AColourTapPreviewsOnTheTumboAndTheDetailsCloseRestoresIt)
{
    InventoryGame game;
    game.Start();
    const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    ASSERT_NE(uniform, nullptr);
    const std::string belt = uniform->GetBelt().ID.CStr();
    ASSERT_TRUE(game.OpenTheClothesChest());
    game.Driver().Step(6);
    ASSERT_TRUE(game.Visible("_root.inventory.panel"));
    EXPECT_EQ(game.Text("_root.inventory.panel.tabs.cat2.title.text"), "");  // no titles while dressing
    game.StepUntilInputOpen();
    game.Tap(ShopTabX(2), kShopTabY);  // the belts
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item1.title.text"), "Yellow belt");
    game.Shot("customise_belts");
    game.Tap(ShopCellX(1), kShopCellY);  // the yellow belt, not owned: a preview
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    EXPECT_STREQ(uniform->GetBelt().ID.CStr(), "BELT_YELLOW");
    EXPECT_STRNE(belt.c_str(), "BELT_YELLOW");
    game.Shot("customise_preview");
    game.Tap(722 + 30, 160 + 30);  // the details' close button
    game.Driver().Step(4);
    EXPECT_FALSE(game.Visible("_root.inventory.details"));
    EXPECT_EQ(uniform->GetBelt().ID.CStr(), belt);
    game.Shot("customise_restored");
}

// A key of the customisation screen's keyboard (the keys' clip stands at
// 182, 420; keys are 60 x 52, 66 pixels apart): its centre on the screen.
struct Key {
    float x;
    float y;
};
constexpr Key Letter(int row, int index)
{
    return {182.0f + static_cast<float>(row * 32 + index * 66) + 30.0f, 420.0f + static_cast<float>(row * 58) + 26.0f};
}
constexpr Key kKeyB = Letter(2, 4);
constexpr Key kKeyO = Letter(0, 8);
constexpr Key kKeyDelete = {182.0f + 526.0f + 63.0f, 420.0f + 116.0f + 26.0f};
constexpr Key kKeyDone = {182.0f + 60.0f, 420.0f + 174.0f + 26.0f};

TEST(InventoryGameTest, RenameByFingerTypesOnTheScreensKeysAndTheNameShows)
{
    InventoryGame game;
    game.Start();
    ASSERT_TRUE(game.OpenTheClothesChest());
    game.Driver().Step(6);
    game.Tap(900 + 30, 70 + 30);  // the inventory's close button
    game.Driver().Step(4);
    game.StepUntilInputOpen();
    EXPECT_FALSE(game.Visible("_root.scr_customisation.keys"));
    game.Tap(262 + 290 + 50, 684 + 16 + 26);  // "Rename"
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.scr_customisation.keys"));
    const auto press = [&game](Key key) {
        game.Tap(key.x, key.y);
        game.Driver().Step(3);
    };
    for (int i = 0; i < 12; ++i)
        press(kKeyDelete);
    EXPECT_EQ(game.Text("_root.scr_customisation.panel.name.text"), "");
    for (Key key : {kKeyB, kKeyO, kKeyB, kKeyO})
        press(key);
    EXPECT_EQ(game.Text("_root.scr_customisation.panel.name.text"), "BOBO");
    game.Shot("rename_keys");
    press(kKeyDone);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Visible("_root.scr_customisation.keys"));
    EXPECT_STREQ(CharacterUniform::GetPlayerUniform()->GetName().CStr(), "BOBO");
    EXPECT_EQ(game.Text("_root.scr_customisation.panel.name.text"), "BOBO");
}

TEST(InventoryGameTest, TextTypedIntoTheTextFieldRenamesTheTumboAndTheNameIsKept)
{
    tavtest::TempDir kept;
    {
        InventoryGame game;
        game.Start();
        ASSERT_TRUE(game.OpenTheClothesChest());
        game.Driver().Step(6);
        // The dress button opened the inventory over it; the name shows above.
        game.Tap(900 + 30, 70 + 30);  // the inventory's close button
        game.Driver().Step(4);
        game.StepUntilInputOpen();
        game.Tap(262 + 290 + 50, 684 + 16 + 26);  // "Rename"
        game.Driver().Step(2);
        ASSERT_TRUE(TavKeyboard::IsRunning());
        platform::shell::TextField* field = TavKeyboard::GetTextField();
        ASSERT_NE(field, nullptr);
        while (!field->text.empty())
            field->DeleteBackward();
        field->Type("Bobo");
        game.Driver().Step(2);
        field->PressReturn();
        game.Driver().Step(4);
        EXPECT_STREQ(CharacterUniform::GetPlayerUniform()->GetName().CStr(), "Bobo");
        EXPECT_EQ(game.Text("_root.scr_customisation.panel.name.text"), "Bobo");
        game.Shot("renamed");
        game.Stop();
        std::filesystem::copy(game.Folder() / "data", kept.Path() / "data", std::filesystem::copy_options::recursive);
    }
    InventoryGame again;
    std::filesystem::copy(kept.Path() / "data", again.Folder() / "data", std::filesystem::copy_options::recursive);
    again.Start();
    ASSERT_NE(CharacterUniform::GetPlayerUniform(), nullptr);
    EXPECT_STREQ(CharacterUniform::GetPlayerUniform()->GetName().CStr(), "Bobo");
    ASSERT_TRUE(again.OpenTheClothesChest());
    again.Driver().Step(6);
    EXPECT_EQ(again.Text("_root.scr_customisation.panel.name.text"), "Bobo");
}

} // namespace
