#include "Collectable.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "CraftingItem.h"

#include "CraftingManager.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameEvents.h"
#include "GameParticleFiles.h"
#include "InventoryManager.h"
#include "PhysicsContact.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "TestObjects.h"
#include "UserProfile.h"
#include "VFX/RenderParticle.h"
#include "WorldFixtures.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavParticleEffectInstance.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_paid;
std::vector<std::string> g_events;
worldtest::TestEntity* g_player = nullptr;

// Writes the id and then each value after a comma, so 27 with "acorn" and 3 becomes "27,acorn,3".
// Values that are neither string nor int leave no trace in the text.
void RecordEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        if (const auto* s = dynamic_cast<const GameEventString*>(values[i]))
            text += "," + std::string(s->value.CStr());
        else if (const auto* n = dynamic_cast<const GameEventInt*>(values[i]))
            text += "," + std::to_string(n->value);
    }
    g_events.push_back(text);
}
const GameEvents::Listener kListeners[] = {{RecordEvent}};

// The systems above the world: the test's player and, as the program's world
// answers it, the game's profile.
class PlayerWorld final : public DynamicObjectWorld {
public:
    // Reads g_player at each call, so the world follows whatever player the fixture has set.
    Entity* GetPlayerEntity() const override { return static_cast<Entity*>(g_player); }
    const ProfileSource& GetProfileSource() const override { return ProfileManager::Source(); }
};

// What collecting pays, recorded in order.
class PaymentsWorld final : public CollectableWorld {
public:
    void AddCoins(int32_t amount, int32_t kind) override
    {
        g_paid.push_back("coins " + std::to_string(amount) + "," + std::to_string(kind));
    }
    void AddGems(int32_t amount, int32_t kind) override
    {
        g_paid.push_back("gems " + std::to_string(amount) + "," + std::to_string(kind));
    }
    // The position is dropped; only the amount is recorded, as in "fly 25".
    void ShowCoinsFlyUp(const float*, int32_t amount) override { g_paid.push_back("fly " + std::to_string(amount)); }
};

// The table entries of the engine's live particle instances, oldest first.
std::vector<int32_t> LiveParticleIds()
{
    std::vector<int32_t> ids;
    // std::stoi reads the leading number of each entry and throws if there is none, which fails
    // the test.
    for (const std::string& live : rendertest::LiveGameParticles())
        ids.push_back(std::stoi(live));
    return ids;
}

// Gives each test its own resource directory, profile, player and particle table. Objects are
// created through the real type factory, with the outside systems replaced by recorders.
class CollectableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        // Uses the directory set as the resource directory above, so a spec written by a test can
        // be loaded by its Media path.
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        Collectable::RegisterTypes();
        g_paid.clear();
        g_events.clear();
        m_player = std::make_unique<worldtest::TestEntity>();
        g_player = m_player.get();
        m_plainFactory.Register();
        Collectable::SetWorld(&m_payments);
        // The game's particle table, as the program loads it.
        rendertest::WriteGameParticleFiles(m_resources.Path());
        // Comes after the files are written, as it reads the table from them.
        GameRenderParticle::Initialise(false);
        GameEvents::SetListeners(kListeners);
    }
    void TearDown() override
    {
        // Listeners go first, so nothing sent during the teardown is recorded.
        GameEvents::SetListeners({});
        Collectable::SetWorld(nullptr);
        m_plainFactory.Unregister();
        // The creators are static; cleared here, they do not carry over into the next test.
        for (DynamicObject::Type type : {DynamicObject::Type::kCoins, DynamicObject::Type::kGems,
                                         DynamicObject::Type::kCrafting})
            DynamicObject::SetTypeCreator(type, nullptr);
        // The objects go while the player and the particle system still exist.
        m_objects.reset();
        m_player.reset();
        g_player = nullptr;
        // After the objects, which release the instances they keep.
        TavParticleEffectInstance::DestroyAll();
        GameRenderParticle::Deinitialise();
        // Records and cart upgrades are static too. A leftover upgrade would put a limit on a
        // later test's items.
        CraftingManager::Shutdown();
        CraftingManager::ClearCartUpgrades();
        CraftingItem::ForgetLoggedNames();
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }

    // A coin made by the factory with the given creation settings (JSON).
    Collectable* Coin(const std::string& settings, const char* factoryType = "Coins")
    {
        TavDictionary dictionary;
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
        EXPECT_EQ(dictionary.LoadFromString(settings.c_str(), settings.size(), nullptr), 1);
        worldtest::TestSpec spec;
        spec.name = "ST_Coin";
        spec.factoryType = factoryType;
        DynamicObjectSpecification* objectSpec = m_objects->Register(spec);
        DynamicObject* object =
            DynamicObject::CreateFromSpecification(objectSpec, platform::physics::Transform(), dictionary.GetRoot());
        // Holds for the factory types used here, "Coins" and "Gems".
        return static_cast<Collectable*>(object);
    }
    // Calls the contact handler directly with a default contact, so no physics step is needed.
    void Touch(Collectable* collectable, Entity* other)
    {
        PhysicsContact contact;
        collectable->OnContact(&contact, other, 0);
    }

    tavtest::TempDir m_resources;
    PlayerWorld m_world;
    // Takes m_world by reference, so m_world must stay declared before it: members are built in
    // order and destroyed in reverse.
    PlainObjectFactory m_plainFactory{m_world};
    PaymentsWorld m_payments;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::unique_ptr<worldtest::TestEntity> m_player;
};

// Nine updates of one second stay below the 10 seconds; the tenth reaches them and collects.
TEST_F(CollectableTest, ACoinCollectsItselfOnTheUpdateItsTimerPasses)
{
    Collectable* coin = Coin(R"({"AUTO_COLLECT_TIME": 10.0, "COLLECT_VALUE": 25})");
    ASSERT_EQ(coin->GetType(), DynamicObject::Type::kCoins);
    EXPECT_EQ(coin->GetValue(), 25);
    for (int i = 0; i < 9; ++i)
        coin->Update(1.0f);
    EXPECT_TRUE(g_paid.empty());
    EXPECT_FALSE(coin->IsDestroyed());
    coin->Update(1.0f);
    // The payment comes before the fly-up, and each happens once.
    EXPECT_EQ(g_paid, (std::vector<std::string>{"coins 25,2", "fly 25"}));
    EXPECT_TRUE(coin->IsCollected());
    EXPECT_TRUE(coin->IsDestroyed());
    // Compares the whole list, so any other particle still alive would fail the test.
    EXPECT_EQ(LiveParticleIds(), std::vector<int32_t>{static_cast<int32_t>(ParticleEffectId::CollectablePickup)});
    EXPECT_STREQ(coin->GetLastObjectAnimation(), "OBJECT_DISSAPPEAR_GROUND");
    // A second collection pays nothing.
    EXPECT_EQ(coin->Collect(), 0);
    coin->Update(1.0f);
    // Still the two entries from the first collection: neither Collect nor another update pays
    // again.
    EXPECT_EQ(g_paid.size(), 2u);
}

// Uses two equal coins with a 1.5 second contact time: one is touched, the other tapped. Their
// values 3 and 4 tell the payments apart.
TEST_F(CollectableTest, TheContactTimeSuppressesContactButNotTaps)
{
    Collectable* coin = Coin(R"({"COLLISION_COLLECTION_ACTIVE_TIME": 1.5, "COLLECT_VALUE": 3})");
    Collectable* tapped = Coin(R"({"COLLISION_COLLECTION_ACTIVE_TIME": 1.5, "COLLECT_VALUE": 4})");
    // Active until the first update starts the timer.
    EXPECT_TRUE(coin->IsContactCollectionActive());
    coin->Update(0.5f);
    tapped->Update(0.5f);
    Touch(coin, g_player);
    EXPECT_FALSE(coin->IsCollected());
    tapped->OnTapped();
    EXPECT_TRUE(tapped->IsCollected());
    // Brings the time to 0.5 + 0.9 = 1.4, just short of 1.5; the next 0.1 reaches it.
    coin->Update(0.9f);
    Touch(coin, g_player);
    EXPECT_FALSE(coin->IsCollected());
    coin->Update(0.1f);
    EXPECT_TRUE(coin->IsContactCollectionActive());
    // Another entity's touch does nothing; the player's collects.
    worldtest::TestEntity other;
    Touch(coin, &other);
    EXPECT_FALSE(coin->IsCollected());
    Touch(coin, g_player);
    EXPECT_TRUE(coin->IsCollected());
    // The tapped coin comes first, as the tap worked while contact was still suppressed.
    EXPECT_EQ(g_paid, (std::vector<std::string>{"coins 4,2", "fly 4", "coins 3,2", "fly 3"}));
}

// The coin is worth 0: it is collected and destroyed but leaves no payment, so the gem's entry
// stands alone. The second CollectAll adds nothing.
TEST_F(CollectableTest, GemsPayGemsAndCollectAllCollectsEachOnce)
{
    Collectable* gem = Coin(R"({"COLLECT_VALUE": 2})", "Gems");
    Collectable* coin = Coin(R"({"COLLECT_VALUE": 0})");
    ASSERT_EQ(gem->GetType(), DynamicObject::Type::kGems);
    EXPECT_EQ(Collectable::GetAll().size(), 2u);
    Collectable::CollectAll();
    Collectable::CollectAll();
    EXPECT_EQ(g_paid, std::vector<std::string>{"gems 2,2"});
    EXPECT_TRUE(coin->IsDestroyed());
    // Collectables are never taken by the bulk removal of placed objects.
    EXPECT_FALSE(gem->IsRemovable());
}

TEST_F(CollectableTest, ACraftingItemStaysWhileTheCartIsFull)
{
    CraftingManager::AddConsumable(Consumable("egg", "Media/Objects/Egg.spec", Consumable::kNone, 0, 0));
    // The quantity of 2 is the limit that OnCollected compares with the count held.
    CraftingManager::AddCartUpgrade({.identifier = {}, .type = TavStringT("egg"), .rating = 1, .quantity = 2});
    worldtest::TestSpec spec;
    spec.name = "ST_Egg";
    spec.factoryType = "Crafting";
    // Written to the path the consumable names, because CreateByName loads the spec by that path.
    m_objects->WriteSpec("Media/Objects/Egg.spec", spec);
    const float at[3] = {0.0f, 1.0f, 0.0f};
    CraftingItem* first = CraftingItem::CreateByName(at, "egg");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "egg");
    EXPECT_EQ(CraftingItem::GetAll().size(), 1u);
    CraftingItem* second = CraftingItem::CreateByName(at, "egg");
    CraftingItem* third = CraftingItem::CreateByName(at, "egg");
    EXPECT_EQ(first->Collect(), 1);
    EXPECT_EQ(second->Collect(), 1);
    // Drops the events of the first two items, so the empty check below speaks for the third
    // alone.
    g_events.clear();
    // Two held: the third is refused, stays collectable and sends nothing.
    EXPECT_EQ(third->Collect(), 0);
    EXPECT_TRUE(third->IsCollectable());
    EXPECT_FALSE(third->IsDestroyed());
    EXPECT_TRUE(g_events.empty());
    // The refused item did not change the count.
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("egg"), true), 2);
    // A name without a crafting record gives null.
    EXPECT_EQ(CraftingItem::CreateByName(at, "nothing"), nullptr);
}

// No cart upgrade is added for "acorn", so OnCollected finds no limit and all three items go into
// the inventory.
TEST_F(CollectableTest, ACraftingItemWithoutACartUpgradeIsStillCollected)
{
    CraftingManager::AddConsumable(Consumable("acorn", "Media/Objects/Acorn.spec", Consumable::kNone, 0, 0));
    worldtest::TestSpec spec;
    spec.name = "ST_Acorn";
    spec.factoryType = "Crafting";
    m_objects->WriteSpec("Media/Objects/Acorn.spec", spec);
    const float at[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        CraftingItem* item = CraftingItem::CreateByName(at, "acorn");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Collect(), 1);
    }
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("acorn"), true), 3);
    // Each added item is announced with the new count, then the item goes.
    ASSERT_GE(g_events.size(), 2u);
    // Index size - 2 needs at least two events, which the assertion before it ensures.
    EXPECT_EQ(g_events[g_events.size() - 2], "27,acorn,3");
    // The last event carries the spec's name, not the item's. Its place after the inventory event
    // shows that the item is added before it is removed.
    EXPECT_EQ(g_events.back(), "66,ST_Acorn");
}

// Calls the pure computation with a height, a pulse phase and an animation time, so no object is
// needed. A negative time is used for the cases without the disappear animation.
TEST_F(CollectableTest, TheGroundGlowFadesAsTheObjectRises)
{
    struct Case {
        float bottom;
        float intensity;
    };
    // The values fit a line from 1 at height 0 to 0 at 0.2, flat on both sides: 0.1 gives 1 - 0.1
    // / 0.2 = 0.5.
    const Case cases[] = {{-0.5f, 1.0f}, {0.0f, 1.0f}, {0.1f, 0.5f}, {0.2f, 0.0f}, {0.7f, 0.0f}};
    for (const Case& c : cases) {
        const Collectable::GroundGlow glow = Collectable::ComputeGroundGlow(c.bottom, 0.0f, -1.0f);
        EXPECT_NEAR(glow.intensity, c.intensity, 1e-5f) << c.bottom;
        // The size does not change with the height, and alpha stays 1 even when the glow has faded
        // to black.
        EXPECT_NEAR(glow.halfSize, 0.21f * 1.0325f, 1e-5f);
        EXPECT_NEAR(glow.colour[2], 0.65f * c.intensity, 1e-5f);
        EXPECT_FLOAT_EQ(glow.colour[3], 1.0f);
    }
    // A quarter phase: the pulse at its brightest, the size at its middle.
    const Collectable::GroundGlow quarter = Collectable::ComputeGroundGlow(0.0f, 0.25f, -1.0f);
    // Above 1, so the pulse must not be clamped to the resting intensity.
    EXPECT_NEAR(quarter.intensity, 1.125f, 1e-5f);
    EXPECT_NEAR(quarter.halfSize, 0.21f, 1e-5f);
    // The disappear animation: orange at a quarter, black at its end.
    const Collectable::GroundGlow flash = Collectable::ComputeGroundGlow(0.0f, 0.0f, 0.25f);
    EXPECT_NEAR(flash.colour[0], 1.0f, 1e-5f);
    EXPECT_NEAR(flash.colour[1], 0.6f, 1e-5f);
    const Collectable::GroundGlow end = Collectable::ComputeGroundGlow(0.0f, 0.0f, 1.0f);
    // Fading out means a black colour, not a transparent one: alpha is still 1 at the end.
    EXPECT_NEAR(end.colour[0], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(end.colour[3], 1.0f);
}

} // namespace
