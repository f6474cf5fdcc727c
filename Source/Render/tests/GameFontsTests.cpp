// The game's font slots: which slots load, replacing and emptying a slot, a
// missing font file, and a worker loading while the main thread polls.

#include "Fonts/GameFonts.h"

#include "FontFixtures.h"
#include "HeadlessScreen.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names in the order the factory finished waiting for them, not the order of the requests. It is a
// plain vector, so a test with a worker reads it only after joining that worker.
std::vector<std::string> g_created;
int g_destroyed = 0;
// While set, the factory waits until the test lets it finish.
std::atomic<bool> g_holdCreation = false;
// Set on entry to the factory, so a test can tell that a load has reached font creation.
std::atomic<bool> g_creating = false;

// Raises g_creating before it waits, since the threaded test releases the hold only after seeing
// that flag. The name is recorded after the wait, and the font is built from fixture bytes, so no
// font file is needed.
TavFont* MakeFixtureFont(const char* name)
{
    g_creating = true;
    while (g_holdCreation)
        std::this_thread::yield();
    g_created.emplace_back(name);
    const std::vector<uint8_t> bytes = tavtest::FontFixture().Bytes();
    return TavFont::CreateFromMemory(bytes.data(), bytes.size(), nullptr, nullptr);
}

void DestroyFixtureFont(TavFont* font)
{
    ++g_destroyed;
    TavFont::Destroy(font);
}

class GameFontsTest : public ::testing::Test {
protected:
    // The counters and flags are globals shared by the tests, so each test clears them before the
    // factory that changes them is installed.
    void SetUp() override
    {
        g_created.clear();
        g_destroyed = 0;
        g_holdCreation = false;
        g_creating = false;
        GameFonts::SetFontFactory(MakeFixtureFont, DestroyFixtureFont);
        GameFonts::Initialise();
    }
    // Deinitialise comes first so that fonts still loaded go through DestroyFixtureFont, the
    // partner of the function that made them.
    void TearDown() override
    {
        GameFonts::Deinitialise();
        GameFonts::SetFontFactory(nullptr, nullptr);
    }
};

TEST_F(GameFontsTest, SlotZeroAndSlotsOutsideTheTableNeverLoad)
{
    for (int32_t slot : {0, -1, 4})
        GameFonts::LoadFont(slot, "Media\\Fonts\\BlueHighway_24");
    // An empty list shows that the slot is refused before the factory is called, not that a font
    // was made and then dropped.
    EXPECT_TRUE(g_created.empty());
    for (int32_t slot : {0, -1, 4}) {
        EXPECT_FALSE(GameFonts::IsFontLoaded(slot)) << slot;
        EXPECT_EQ(GameFonts::GetFont(slot), nullptr) << slot;
    }
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    EXPECT_TRUE(GameFonts::IsFontLoaded(1));
    EXPECT_FALSE(GameFonts::IsFontLoaded(0));
}

TEST_F(GameFontsTest, ReloadingASlotReplacesItsFontAndUnloadingEmptiesIt)
{
    GameFonts::UnloadFont(2);
    EXPECT_EQ(g_destroyed, 0);
    GameFonts::LoadFont(2, "Media\\Fonts\\Cancun_16");
    TavFont* first = GameFonts::GetFont(2);
    ASSERT_NE(first, nullptr);
    GameFonts::LoadFont(2, "Media\\Fonts\\Cancun_16");
    EXPECT_NE(GameFonts::GetFont(2), nullptr);
    // The count proves the replacement. Comparing the new pointer with the first would not,
    // because a new font may be given the freed address.
    EXPECT_EQ(g_destroyed, 1);
    GameFonts::UnloadFont(2);
    EXPECT_FALSE(GameFonts::IsFontLoaded(2));
    EXPECT_EQ(g_destroyed, 2);
    GameFonts::UnloadFont(2);
    EXPECT_EQ(g_destroyed, 2);

    // Shut-down destroys what is still loaded.
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    GameFonts::LoadFont(3, "Media\\Fonts\\Cancun_32");
    GameFonts::Deinitialise();
    // One from the reload, one from the unload, none from unloading the empty slot, and two from
    // shut-down with slots 1 and 3 loaded: 4.
    EXPECT_EQ(g_destroyed, 4);
    EXPECT_FALSE(GameFonts::IsFontLoaded(1));
    // Outside Initialise ... Deinitialise nothing loads.
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    EXPECT_EQ(GameFonts::GetFont(1), nullptr);
}

TEST_F(GameFontsTest, AWorkerLoadsWhileTheMainThreadPolls)
{
    // Set before the thread starts, or the worker could run through the factory before the main
    // thread polls.
    g_holdCreation = true;
    std::thread worker([] {
        GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
        GameFonts::LoadFont(3, "Media\\Fonts\\Cancun_32");
    });
    while (!g_creating)
        std::this_thread::yield();
    // The worker is inside the font creation, outside the lock: the main
    // thread's test answers at once, and false.
    EXPECT_FALSE(GameFonts::IsFontLoaded(1));
    EXPECT_FALSE(GameFonts::IsFontLoaded(3));
    g_holdCreation = false;
    // The worker fills slot 1 before slot 3, so once slot 3 reports loaded, slot 1 must be loaded
    // too.
    while (!GameFonts::IsFontLoaded(3))
        std::this_thread::yield();
    EXPECT_TRUE(GameFonts::IsFontLoaded(1));
    ASSERT_NE(GameFonts::GetFont(3), nullptr);
    EXPECT_TRUE(GameFonts::GetFont(3)->HasGlyph('A'));
    worker.join();
    EXPECT_EQ(g_created, (std::vector<std::string>{"Media\\Fonts\\BlueHighway_24", "Media\\Fonts\\Cancun_32"}));
}

// Runs without the fixture, so no fixture factory is installed and the load looks for a file in an
// empty temporary directory.
TEST(GameFontsFiles, AMissingFontFileLeavesItsSlotEmpty)
{
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    GameFonts::Initialise();
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    EXPECT_FALSE(GameFonts::IsFontLoaded(1));
    GameFonts::Deinitialise();
    TavFile::ShutdownFileSystem();
}

} // namespace

namespace {

// The bundle's three fonts, read by the engine through their slot names.
TEST(GameFontsFiles, TheBundlesFontsLoadIntoTheirSlots)
{
    // Started before any global state is set up, so a skip leaves nothing to undo.
    HeadlessScreen screen;
    if (!screen.Start(16, 16))
        GTEST_SKIP() << "no headless GL context";
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    GameFonts::Initialise();
    GameFonts::LoadFont(1, "Media\\Fonts\\BlueHighway_24");
    GameFonts::LoadFont(2, "Media\\Fonts\\Cancun_16");
    GameFonts::LoadFont(3, "Media\\Fonts\\Cancun_32");
    for (int32_t slot = 1; slot <= 3; ++slot) {
        // Stops the test on an empty slot, because the next lines dereference its font.
        ASSERT_TRUE(GameFonts::IsFontLoaded(slot)) << slot;
        EXPECT_TRUE(GameFonts::GetFont(slot)->HasGlyph('A')) << slot;
        EXPECT_TRUE(GameFonts::GetFont(slot)->HasGlyph('?')) << slot;
    }
    // The larger size draws taller lines.
    EXPECT_GT(GameFonts::GetFont(3)->lineHeight, GameFonts::GetFont(2)->lineHeight);
    // Taken down in reverse order of set-up: the fonts go while the file system and the GL context
    // still exist.
    GameFonts::Deinitialise();
    EXPECT_FALSE(GameFonts::IsFontLoaded(1));
    TavFile::ShutdownFileSystem();
    screen.Stop();
}

} // namespace
