// The courtyard's core items in the whole program, headless: the coop,
// squirrel house, bee hive, coin chest, sleeping bag, signpost and clothes
// chest stand where the courtyard's file puts them; a coop without its cart
// upgrade is only its plot (no body), gains its first level and its body
// when the upgrade arrives, with eggs waiting tells on its beat, and opens
// the egg cart's collect panel when touched.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "CartUpgrades.h"
#include "Core/CoreItem.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameRenderWiring.h"
#include "ProfileManager.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/RenderCartItem.h"
#include "Tav3dInstance.h"
#include "Resource/ResourceGenerator.h"
#include "ScreenGeneratorCollect.h"
#include "UserProfile.h"

#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 400));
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
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(item);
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
    auto* plot = dynamic_cast<RenderCartItem*>(GameRenderWiring::FindObjectRenderer(coop));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetShownLevel(), 0);
    EXPECT_EQ(plot->GetCurrentModel(), plot->GetBaseModel());
    CoreItem* chest = Find("ClothesChest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetLevel(), 1);
    auto* chestCart = dynamic_cast<RenderCartItem*>(GameRenderWiring::FindObjectRenderer(chest));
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
    auto* cart = dynamic_cast<RenderCartItem*>(GameRenderWiring::FindObjectRenderer(coop));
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
    game.Driver().Step(2);
    EXPECT_TRUE(ScreenGeneratorCollect::IsOpen());
    ASSERT_NE(ScreenGeneratorCollect::GetResourceName(), nullptr);
    EXPECT_STREQ(ScreenGeneratorCollect::GetResourceName()->CStr(), "egg");
}

} // namespace coreitemgame
