#include "GameBoot.h"
#include "Fonts/GameFonts.h"
#include "GameParticles.h"

#include "GameSystemOrder.h"
#include "GameStates.h"
#include "MarketingManager.h"
#include "RecordingEngine.h"
#include "StandInLog.h"
#include "Tav3d.h"
#include "Tav3dDatabase.h"

#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TempDir.h"
#include "WorldFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives each test its own temporary directory as resources, documents and cache, so no test sees
// another's files.
class GameBootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The init reads the build revision through the file system.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        // Written into the directory that also serves as resources, before the file system starts.
        worldtest::WriteLevelsFile(m_temp.Path());
        TavFile::SetDocumentsDirectory(m_temp.Str().c_str());
        TavFile::SetCacheDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        GameBoot::Reset();
        standins::Reset();
        standins::SetRecording(true);
        RecordingEngine::Install();
        *TavGetStartUpFlags() = 0;
    }
    void TearDown() override
    {
        // The font slots are real: the next test starts without them.
        GameFonts::Deinitialise();
        GameBoot::Reset();
        standins::Reset();
        // Puts the program's own engine back, so later tests in this process don't go on
        // recording.
        GameSystemOrder::ComposeEngine(nullptr);
        TavGetAppConfig() = TavAppStartUp{};
        *TavGetStartUpFlags() = 0;
        TavFile::ShutdownFileSystem();
        TavFile::ClearFileExtensionSearch();
    }

    // Replaces the facts the boot would otherwise ask of the device. The default width of 1136 is
    // above the large-screen limit, and the default model is not one of the old ones.
    static void UseDevice(int32_t deviceClass, int32_t width = 1136, const char* model = "iPhone5,2")
    {
        GameBoot::DeviceFacts facts;
        facts.deviceClass = deviceClass;
        facts.screenWidth = width;
        facts.model = model;
        GameBoot::SetDeviceFactsOverride(&facts);
    }

    // Matches by prefix, so a test can ask whether a call was made without giving its arguments.
    static bool Called(const char* prefix) { return !standins::CallsStartingWith(prefix).empty(); }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(GameBootTest, RecordByDeviceClass)
{
    struct Case {
        int32_t deviceClass;
        int32_t level;
        bool lowEnd;
        float scale;
    };
    // Classes 1, 2 and 6 are low-end and get multisample level 0; the other classes listed get
    // level 1. Only class 8 has its scale changed.
    const Case cases[] = {
        {1, 0, true, 2.0f}, {2, 0, true, 2.0f},  {6, 0, true, 2.0f},  {0, 1, false, 2.0f},
        {3, 1, false, 2.0f}, {7, 1, false, 2.0f}, {8, 1, false, 1.5f}, {12, 1, false, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceClass);
        UseDevice(c.deviceClass);
        TavAppStartUp record;
        // The scale is an input as well as a result: from 2.0, class 8 must lower it to 1.5 and
        // the others must leave it.
        record.screenScale = 2.0f;
        uint32_t* flags = FillApplicationDescription(&record);
        EXPECT_EQ(flags, TavGetStartUpFlags());
        EXPECT_EQ(*flags, 7u); // no boot flow
        EXPECT_EQ(record.graphics.multisampleLevel, c.level);
        EXPECT_EQ(record.multisampleClassMask, 2u);
        EXPECT_EQ(record.screenScale, c.scale);
        EXPECT_EQ(GameBoot::IsLowEndDevice(), c.lowEnd);
        EXPECT_STREQ(record.applicationName, "BumbloTumbo");
        EXPECT_EQ(record.maximumUpdateRate, 60u);
        EXPECT_EQ(record.colourFormat, 3);
        EXPECT_NE(record.initCallback, nullptr);
        EXPECT_NE(record.frameCallback, nullptr);
        EXPECT_NE(record.shutdownCallback, nullptr);
        EXPECT_EQ(record.busyQuery(), 0);
    }
}

TEST_F(GameBootTest, DeviceTests)
{
    // The limit lies between these two widths: 848 is not large, 849 is.
    UseDevice(3, 848);
    EXPECT_FALSE(GameBoot::IsLargeScreen());
    UseDevice(3, 849);
    EXPECT_TRUE(GameBoot::IsLargeScreen());
    for (const char* old : {"iPad1,1", "iPod3,1", "iPod4,1", "iPhone2,1"})
        EXPECT_TRUE(GameBoot::IsOldDeviceModelName(old)) << old;
    // Near misses show that the whole name must match, including its case: "iPhone2,10" begins
    // with the old "iPhone2,1" but is not old.
    for (const char* other : {"iPad1,2", "iPod4,2", "iPhone2,10", "iPhone2", "ipad1,1", ""})
        EXPECT_FALSE(GameBoot::IsOldDeviceModelName(other)) << other;
}

TEST_F(GameBootTest, InitStartsServicesInOrderAndRequestsInitialiseGame)
{
    // Class 2 is low-end, which the texture check at the end relies on.
    UseDevice(2);
    ASSERT_EQ(GameBoot::InitCallback(), 1);
    const std::vector<std::string> calls = standins::Calls();
    const std::vector<std::string> expected = {
        "TavSoundEvent::Initialise(3145728,1,64,32)",
        "TavSoundEvent::SetMediaPath(Media\\Audio\\)",
        "TavScaleform::Initialise(0)",
        "TavScaleform::InitialiseGlyphCache(64,1.5)",
        // (The game's font slots are made here; being real they record
        // nothing: they exist afterwards.)
        "TavKinetra::Initialise",
        // (The online hub, then the marketing manager, start here.)
    };
    // The init's own calls, in order (the store manager's last).
    ASSERT_GE(calls.size(), expected.size() + 1);
    // The size check above keeps this range inside the log and leaves at least one call after it
    // for the store manager.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
    // rfind from position 0 finds the text only at the very start, so this tests the prefix and
    // leaves the arguments open.
    EXPECT_EQ(calls.back().rfind("TavIAP::InitialiseStoreManager(", 0), 0u);
    EXPECT_TRUE(GameFonts::IsInitialised());
    EXPECT_TRUE(MarketingManager::IsInitialised());
    EXPECT_EQ(GameStates::GetRequestedState(), GameStates::kInitialiseGame);
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kNone); // switches on the next frame
    // The application record asks for 60, but the init leaves the rate at 30.
    EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 30u);
    // The particles draw through the graphics device, which these tests do
    // not start: they stay off.
    ASSERT_NE(GameSystemOrder::GetBootedGame().particles, nullptr);
    EXPECT_FALSE(GameSystemOrder::GetBootedGame().particles->IsStarted());
    // So does the 3D system; the low-end device still skips the top level
    // of every model texture.
    EXPECT_EQ(Tav3d::GetShaderBackend(), nullptr);
    EXPECT_EQ(Tav3dTexture::LevelsToSkip("any", 512, 4), 1);
}

TEST_F(GameBootTest, NoMipSkipOnOtherDevices)
{
    // The same texture as in the low-end test: class 7 keeps all its levels where class 2 skips
    // one.
    UseDevice(7);
    ASSERT_EQ(GameBoot::InitCallback(), 1);
    EXPECT_EQ(Tav3dTexture::LevelsToSkip("any", 512, 4), 0);
}

TEST_F(GameBootTest, AFailedUiKitStartLeavesSoundRunningAndReturnsZero)
{
    UseDevice(3);
    // Sound still answers with success, so the init gets as far as the UI kit and stops there.
    standins::GetAnswers().scaleformInitialise = 0;
    EXPECT_EQ(GameBoot::InitCallback(), 0);
    EXPECT_TRUE(Called("TavSoundEvent::Initialise"));
    EXPECT_FALSE(Called("TavSoundEvent::Shutdown"));
    EXPECT_FALSE(Called("TavScaleform::InitialiseGlyphCache"));
    EXPECT_FALSE(GameFonts::IsInitialised());
    // A failed init requests no state, so Initialise Game is not entered.
    EXPECT_EQ(GameStates::GetRequestedState(), GameStates::kNone);
}

TEST_F(GameBootTest, AFailedSoundStartStopsBeforeTheUiKit)
{
    UseDevice(3);
    // Sound is the first service, so its failure must prevent each later one, beginning with its
    // own media path.
    standins::GetAnswers().soundInitialise = 0;
    EXPECT_EQ(GameBoot::InitCallback(), 0);
    EXPECT_FALSE(Called("TavSoundEvent::SetMediaPath"));
    EXPECT_FALSE(Called("TavScaleform::Initialise"));
}

TEST_F(GameBootTest, MiddlewareHooksChargeQmpMemory)
{
    void* block = GameBoot::tav_qmp_calloc(100);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0);
    // The reported size may exceed the request, so only the lower bound is checked.
    EXPECT_GE(GameBoot::tav_qmp_size(block), 100u);
    GameBoot::tav_qmp_free(block);
    void* aligned = GameBoot::tav_qmp_mallocAligned(48, 64);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    // Plain and aligned blocks are both released through the same function.
    GameBoot::tav_qmp_free(aligned);
}
