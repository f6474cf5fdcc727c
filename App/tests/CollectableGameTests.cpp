// Collectables and placement in the whole program, headless: coins dropped
// by the debug command fall onto the courtyard and come to rest, and a tap
// at the pixel where the main camera shows one collects it (the coin goes
// and its coins reach the player's purse); a crate taken into placement
// hangs just above the ground and, confirmed, drops and rests.

#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Collectable.h"
#include "Currency/CurrencyManager.h"
#include "DynamicObject/DynamicObject.h"
#include "GameDebugCommands.h"
#include "GameWorld.h"
#include "ObjectPlacement/ObjectPlacementManager.h"

#include "TavAppCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace collectablegame {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

std::vector<Collectable*> LiveCoins()
{
    std::vector<Collectable*> coins;
    for (Collectable* c : Collectable::GetAll())
        if (c->GetType() == DynamicObject::Type::kCoins && !c->IsDestroyed())
            coins.push_back(c);
    return coins;
}

bool Pixel(const QMP::Vector3& p, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(p, kWidth, kHeight, out);
}

void Frames(platform::shell::HeadlessDriver& driver, int frames)
{
    driver.Step(2 * frames);
}

TEST(CollectableGameTest, DroppedCoinsFallComeToRestAndATapCollectsOne)
{
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 60);

    // The debug command, as the application hands on the C key's address.
    TavAppCallbackData url{};
    url.text = kDropCoinsCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    std::vector<Collectable*> coins = LiveCoins();
    ASSERT_EQ(coins.size(), 3u);
    const float dropped = coins[0]->GetPosition().y;
    EXPECT_GT(dropped, 1.3f);

    // They fall and come to rest on the ground, each glowing under it.
    Frames(game.Driver(), 90);
    coins = LiveCoins();
    ASSERT_EQ(coins.size(), 3u);
    for (Collectable* coin : coins) {
        const QMP::Vector3 p = coin->GetPosition();
        EXPECT_LT(p.y, 0.2f);
        EXPECT_GT(p.y, -0.05f);
        QMP::Vector3 v;
        coin->GetLinearVelocity(&v);
        EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.05f);
        float min[3];
        float max[3];
        coin->GetWorldBounds(min, max);
        EXPECT_GT(Collectable::ComputeGroundGlow(min[1], coin->GetGlowPhase(), -1.0f).intensity, 0.5f);
    }

    // A tap on the first coin collects it, and only it.
    Collectable* tapped = coins[0];
    const int32_t purse = CurrencyManager::GetCoins();
    platform::shell::Point at;
    ASSERT_TRUE(Pixel(tapped->GetPosition(), &at));
    game.Driver().TouchBegan(1, at);
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    Frames(game.Driver(), 5);
    EXPECT_EQ(CurrencyManager::GetCoins(), purse + 5);
    EXPECT_EQ(LiveCoins().size(), 2u);
    game.App().Terminate();
}

TEST(PlacementGameTest, ACrateTakenIntoPlacementAndConfirmedFallsAndRests)
{
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);

    TavAppCallbackData url{};
    url.text = kPlaceCrateCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    DynamicObject* crate = ObjectPlacementManager::GetSelected();
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->GetSpecificationName(), "Crate");
    EXPECT_TRUE(ObjectPlacementManager::IsActive());

    // Held on its carrier, it hangs just above the ground.
    Frames(game.Driver(), 45);
    float min[3];
    float max[3];
    crate->GetWorldBounds(min, max);
    EXPECT_NEAR(min[1], ObjectPlacementManager::kRestHeight, 0.03f);

    url.text = kConfirmPlacementCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    EXPECT_FALSE(ObjectPlacementManager::IsActive());
    EXPECT_FALSE(crate->IsDestroyed());
    // Let go, it drops onto the ground and stays there.
    Frames(game.Driver(), 60);
    crate->GetWorldBounds(min, max);
    EXPECT_NEAR(min[1], 0.0f, 0.03f);
    QMP::Vector3 v;
    crate->GetLinearVelocity(&v);
    EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.05f);
    game.App().Terminate();
}

} // namespace collectablegame
