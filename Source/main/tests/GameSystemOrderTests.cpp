// The one order the game's systems start and stop in, pinned call by call.

#include "GameSystemOrder.h"


#include "Breadcrumbs.h"
#include "Fonts/GameFonts.h"
#include "GameBoot.h"
#include "GameEngine.h"
#include "GameEvents.h"
#include "GameManager.h"
#include "Kumbara/KumbaraManager.h"
#include "Minigames/MinigameManager.h"
#include "ProfileManager.h"
#include "UserProfile.h"
#include "RecordingEngine.h"
#include "StandInLog.h"
#include "StandInRecord.h"

#include "Quests/QuestManager.h"
#include "Timer/GameTime.h"
#include "TavFile.h"
#include "TempDir.h"

#include "Audio/AudioListeners.h"
#include "Audio/EntityAudio.h"
#include "Audio/ScaleformAudio.h"
#include "Scene/Volumes/TargetVolumeManager.h"
#include "TavTranslator.h"
#include "Translations.h"
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "LoadingScreen.h"
#include "RenderCatalogues.h"
#include "WorldFixtures.h"

#include <string>
#include <vector>

namespace {

// The game's font slots are real; their fonts here are tokens that are never
// drawn with, made and destroyed on the call log so that the order shows
// where the start-up loads and the shut-down frees them.
int g_fontTokens[GameFonts::kSlotCount];
int g_nextFontToken = 0;

TavFont* RecordFontCreate(const char* name)
{
    standins::RecordF("TavFont::Create", "%s", name);
    return reinterpret_cast<TavFont*>(&g_fontTokens[g_nextFontToken++ % GameFonts::kSlotCount]);
}

void RecordFontDestroy(TavFont*)
{
    standins::Record("TavFont::Destroy");
}

class GameSystemOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::SetDocumentsDirectory(m_temp.Str().c_str());
        TavFile::SetCacheDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        GameBoot::Reset();
        standins::Reset();
        // Only the systems' own calls: no listener hears the events.
        GameEvents::SetListeners({});
        GameBoot::DeviceFacts facts;
        facts.deviceClass = 3;
        facts.screenWidth = 1136;
        GameBoot::SetDeviceFactsOverride(&facts);
        standins::GetAnswers().gameTime = 100;
        GameTime::SetClock([]() -> int64_t { return standins::GetAnswers().gameTime; });
        standins::SetRecording(true);
        RecordingEngine::Install();
        // The boot makes the font slots before the game starts.
        GameFonts::SetFontFactory(RecordFontCreate, RecordFontDestroy);
        GameFonts::Initialise();
        // The boot's level table: one level.
        worldtest::WriteLevelsFile(m_temp.Path());
        GameWorldSpec::Initialise();
    }
    void TearDown() override
    {
        // Tokens are never read: the slots are emptied before the table goes.
        for (int32_t slot = 0; slot < GameFonts::kSlotCount; ++slot)
            GameFonts::UnloadFont(slot);
        GameFonts::Deinitialise();
        GameFonts::SetFontFactory(nullptr, nullptr);
        // The world it made armed the breadcrumbs' event handling.
        Breadcrumbs::ResetAll();
        GameWorldSpec::Deinitialise();
        GameTime::SetClock(nullptr);
        GameTime::Deinitialise();
        GameBoot::Reset();
        standins::Reset();
        GameSystemOrder::ComposeEngine(nullptr);
        TavFile::ShutdownFileSystem();
    }

    tavtest::TempDir m_temp;
};

bool NoCrash()
{
    return false;
}

} // namespace

TEST_F(GameSystemOrderTest, InitialiseAndDeinitialiseGameRunTheSystemsInOrder)
{
    // A first run (no DOCUMENTS:first.run) on a large screen, not restarting.
    const std::vector<std::string> initialise = {
        // The font slots 1 and 3 (a large screen).
        "TavFont::Create(Media\\Fonts\\BlueHighway_24)",
        "TavFont::Create(Media\\Fonts\\Cancun_32)",
        // (The render manager's assets start here; being real it records
        // nothing: its catalogues exist afterwards.)
        "TavKinetra::CreatePhysicsScene",
        // (The variation tracker starts here; being real it records nothing.)
        // The social networking manager's enabled setting.
        "GameMetadata::GetSection(21)",
        // The social record's incentives and limits.
        "GameMetadata::GetSection(21)",
        // The push prompt's boot flag reads the "Base" section.
        "GameMetadata::GetSection(0)",
        // The sleep routine's tuning, then the sleep rewards read the "Sleep" section.
        "GameMetadata::GetSection(12)",
        "GameMetadata::GetSection(12)",
        // Progression reads the "Level" section; the unlock catalogue
        // "Unlockables", then "Moves".
        "GameMetadata::GetSection(1)",
        // The quest manager's global data, then its term section (twice:
        // the acts, then the terms).
        "GameMetadata::GetSection(9)",
        "GameMetadata::GetSection(9)",
        "GameMetadata::GetSection(13)",
        "GameMetadata::GetSection(10)",
        // The crafting data: "Consumables", then "TradeAgreements".
        "GameMetadata::GetSection(14)",
        "GameMetadata::GetSection(11)",
        // The profile takes the Base section's starting currencies.
        "GameMetadata::GetSection(0)",
        "SubScreenCurrency::SetCurrency(100, 50)",
        // The wait prices: the "Waits" section with its listener.
        "GameMetadata::GetSection(2)",
        "GameMetadata::GetSection(0)",
        // The per-level rewards: the "Level" section with its listener.
        "GameMetadata::GetSection(1)",
        // The resource names: the "Resource" section with its listener.
        "GameMetadata::GetSection(16)",
        // The training tuning: the "Training" section with its listener.
        "GameMetadata::GetSection(15)",
        // The droppables' tuning from the Base section.
        "GameMetadata::GetSection(0)",
        // The analytics read the "Metrics" section with their listener, the
        // marketing manager the "Marketing" section.
        "GameMetadata::GetSection(17)",
        "GameMetadata::GetSection(20)",
        // The crumbs read the "BreadCrumbs" section.
        "GameMetadata::GetSection(18)",
        // The onboarding's step data.
        "GameMetadata::GetSection(19)",
        // The profile's load shows its balances and the inventory's crumbs.
        "SubScreenCurrency::SetCurrency(100, 50)",
        "SubScreenCurrency::SetCurrency(100, 50)",
        "SubScreenInventory::Highlight",
        // (The real minigame manager starts here, then the interaction
        // list; being real they record nothing.)
        // (The trampoline data, the punch bag's moves and the dummy table
        // load here, then the fighting data; being real they record
        // nothing.)
        // (The held-item ids load here; being real they record nothing.)
        // (The notifications start here; being real they record nothing.)
        // (The Kumbara manager starts here; being real it records nothing.)
        "TavKinetra::LoadNetworkDefinitions",
        "SomatraPool::Initialise(1)",
        // (The render manager starts here; being real it records nothing.)
        // (The animal manager starts here, then the sonar movie loads; being
        // real they record nothing.)
        // (The navigation is built here, once the world's objects are in
        // it; the path finder being real, it records nothing.)
        // (The camera manager builds the main camera here; being real it
        // records nothing.)
    };
    EXPECT_FALSE(Translations::IsLoaded());
    GameSystemOrder::InitialiseGame(NoCrash);
    EXPECT_EQ(standins::Calls(), initialise);
    EXPECT_TRUE(GameManager::HasWorld());
    EXPECT_TRUE(GameWorld::IsPopulated());
    EXPECT_EQ(LoadingScreen::GetTargetProgress(), 100.0f);
    EXPECT_TRUE(GameFonts::IsFontLoaded(1));
    EXPECT_FALSE(GameFonts::IsFontLoaded(2));
    EXPECT_TRUE(GameFonts::IsFontLoaded(3));
    EXPECT_NE(RenderAssetCatalogue::GetInstance(), nullptr);
    EXPECT_NE(RendererCatalogue::GetInstance(), nullptr);
    EXPECT_TRUE(MinigameManager::IsInitialised());
    EXPECT_TRUE(KumbaraManager::IsInitialised());
    ASSERT_NE(ProfileManager::GetProfile(), nullptr);
    EXPECT_TRUE(QuestManager::Exists());
    // The first world creation starts a play session.
    EXPECT_EQ(ProfileManager::GetProfile()->stats.sessionCount, 1);
    // The text databases (no manifest in this bundle) are started after the
    // fonts: the translator's markup is the game's.
    EXPECT_TRUE(Translations::IsLoaded());
    EXPECT_STREQ(TavTranslator::GetOpenToken().CStr(), "%(");

    // Not restarting; the online services keep running.
    const std::vector<std::string> deinitialise = {
        // (The snow machines' shared snow goes first, then the sonar movie
        // is freed, then the animal manager stops; being real they record
        // nothing.)
        // (The objects' renderers, then the render manager and every
        // renderable, then the shadow set go here; being real they record
        // nothing.)
        // (the real Kumbara manager shuts down here)
        // (the real minigame manager shuts down here)
        // (the real notifications shut down here)
        // (The camera manager tears the main camera down here.)
        // (The trampoline data, the punch bag's moves, the dummy table and
        // the held-item ids are freed here; being real they record nothing.)
        "SomatraPool::Shutdown",
        "TavKinetra::UnloadNetworkDefinitions",
        // (The variation tracker is released here.)
        // Slots 1 and 3 are freed; slot 2 was never loaded.
        "TavFont::Destroy",
        "TavFont::Destroy",
    };
    ASSERT_NE(GameSystemOrder::GetTimerManager(), nullptr);
    GameTime::StartEventTimer(kTimerSleep, 600, "sleep", 0);
    standins::Clear();
    GameSystemOrder::DeinitialiseGame();
    EXPECT_EQ(standins::Calls(), deinitialise);
    for (int32_t slot = 0; slot < GameFonts::kSlotCount; ++slot)
        EXPECT_FALSE(GameFonts::IsFontLoaded(slot)) << slot;
    EXPECT_EQ(RenderAssetCatalogue::GetInstance(), nullptr);
    EXPECT_EQ(RendererCatalogue::GetInstance(), nullptr);
    EXPECT_FALSE(MinigameManager::IsInitialised());
    EXPECT_EQ(ProfileManager::GetProfile(), nullptr);
    EXPECT_FALSE(Translations::IsLoaded());
    // The event timers and the timer manager go with the game.
    EXPECT_EQ(GameTime::GetTimerCount(), 0);
    EXPECT_EQ(GameSystemOrder::GetTimerManager(), nullptr);
    EXPECT_FALSE(GameManager::HasWorld());
    EXPECT_FALSE(QuestManager::Exists());
}
