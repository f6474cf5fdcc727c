/*
 * Checks that the local profile sync keeps the profile in its file, sets damaged files aside and
 * copes with saves that overlap or fail. Each test loads the default profile, changes the
 * inventory, then reads the file or a reopened profile to see what was written. Adding an item
 * saves by itself, and ProfileSync::Shutdown saves once more. A new session is that Shutdown
 * followed by Reopen, and damage is planted between the two.
 */
#include "ProfileSyncLocal.h"

#include "ProfileFixture.h"

#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "UserProfile.h"

#include "StandInLog.h"

#include "TavFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

using profiletest::ProfileFixture;

// Reads in binary so that bytes can be compared exactly; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProfileSyncTest : public ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
        // The default has no balloons, so a count of 0 after a load shows that the game fell back
        // to it.
        WriteDefaultProfile(R"({"world":"Courtyard","ITEMS":[],"inventory":[{"id":"suittype1"}]})");
    }
    void TearDown() override
    {
        // Shutdown still saves, so it has to run before the fixture takes the profile away.
        ProfileSync::Shutdown();
        ProfileFixture::TearDown();
    }

    std::filesystem::path Folder() const { return m_documents.Path() / "TavSvcsData/1/Game/Profile"; }
    std::filesystem::path File() const { return Folder() / "Tumbo.profile"; }

    // A new session: the profile made again and loaded from the file.
    void Restart()
    {
        ProfileSync::Shutdown();
        Reopen();
    }
    // The same after the shutdown save.
    void Reopen()
    {
        // The old profile is thrown away first, so whatever a test finds afterwards came from the
        // file.
        ProfileManager::Deinitialise();
        ProfileManager::Initialise();
        ProfileSync::Load(ProfileManager::Source());
    }
    int32_t Balloons() { return Profile().inventory->GetItemCount(TavStringT("balloon_red"), true); }

    tavtest::TempDir m_documents;
};

TEST_F(ProfileSyncTest, TheProfileIsKeptAcrossSessions)
{
    ProfileSync::Load(ProfileManager::Source());
    ASSERT_TRUE(std::filesystem::exists(File()));
    EXPECT_TRUE(ProfileSync::IsActive());
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 2, 1);
    // A plain field write, which reaches the file through the save at the start of Restart.
    Profile().inventory->coins = 321;
    Profile().balanceChanged = true;
    Restart();
    EXPECT_EQ(Balloons(), 2);
    EXPECT_EQ(Profile().inventory->coins, 321);
    EXPECT_FALSE(ProfileSync::TakeDamagedNotice());
    // The profile and its good copy.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 2);
}

TEST_F(ProfileSyncTest, DamagedFilesAreKeptAsideAndTheGameStartsFromTheDefaults)
{
    ProfileSync::Load(ProfileManager::Source());
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 2, 1);
    ProfileSync::Shutdown();
    const std::string good = ReadAll(File());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string changed = good;
    // Turns "balloon_red" into "baXloon_red": the length and the JSON stay valid, so only a check
    // over the content can notice it.
    changed[changed.find("balloon_red") + 2] = 'X';
    std::string wrongSec = good;
    // The searched text is 7 characters long, so this is the first character of the value;
    // flipping its lowest bit turns a '4' into a '5', for example.
    wrongSec[wrongSec.find("\"sec\":\"") + 7] ^= 1;
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 30)},
        {"a changed byte", changed},
        {"a wrong sec", wrongSec},
    };
    // Numbers the files kept aside, 1 to 3. With the profile and its good copy the folder holds 5
    // files in the end.
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // Must come before the damaged bytes are written, as its save would overwrite them. For
        // the same reason Reopen follows and not Restart.
        ProfileSync::Shutdown();
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << c.bytes;
        // Without its good copy (that fallback is the profile service's).
        std::filesystem::remove(Folder() / "Tumbo.profile.good");
        Reopen();
        const std::filesystem::path aside = Folder() / ("Tumbo.profile.damaged-" + std::to_string(n));
        EXPECT_EQ(ReadAll(aside), c.bytes) << c.what;           // kept unchanged
        EXPECT_EQ(Balloons(), 0) << c.what;                      // the default profile
        EXPECT_TRUE(std::filesystem::exists(File())) << c.what; // a fresh one beside it
        EXPECT_TRUE(ProfileSync::TakeDamagedNotice()) << c.what;
        EXPECT_FALSE(ProfileSync::TakeDamagedNotice()) << c.what; // once
    }
    // All the damaged files are still there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 5);
    // The fresh default loads normally.
    Restart();
    EXPECT_FALSE(ProfileSync::TakeDamagedNotice());
}

TEST_F(ProfileSyncTest, TwoRequestsInOneFrameWriteTheLaterState)
{
    ProfileSync::Load(ProfileManager::Source());
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 1, 1);
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 1, 1);
    // No frame has run and no save was asked for by hand; both additions are already in the file.
    const std::string bytes = ReadAll(File());
    EXPECT_NE(bytes.find(R"({"id":"balloon_red","quantity":2})"), std::string::npos);
}

// A request made while a commit runs (here: from inside the profile's save)
// is not lost: it is committed when the running one ends.
TEST_F(ProfileSyncTest, ARequestDuringACommitIsCommittedAfterIt)
{
    ProfileSync::Load(ProfileManager::Source());
    const int32_t before = ProfileSync::GetCommitCount();
    static bool s_requested = false;
    // A static outlives the test, so it is set again by hand for a repeated run in the same
    // process.
    s_requested = false;
    standins::SetRecordHook([](const std::string& entry) {
        // The second commit saves the tracker too; without the flag the hook would ask for another
        // commit each time.
        if (entry == "VariationTracker::Save" && !s_requested) {
            s_requested = true;
            ProfileManager::GetProfile()->inventory->coins = 777;
            ProfileSync::RequestSave();
        }
    });
    ProfileSync::RequestSave();
    standins::SetRecordHook(nullptr);
    // One commit for the request below the hook and one for the request made inside it, which
    // carries the 777 coins.
    EXPECT_EQ(ProfileSync::GetCommitCount(), before + 2);
    EXPECT_NE(ReadAll(File()).find(R"("coins":777)"), std::string::npos);
}

TEST_F(ProfileSyncTest, AFailedWriteKeepsTheFileAndTheNextRequestWrites)
{
    ProfileSync::Load(ProfileManager::Source());
    const std::string before = ReadAll(File());
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write fail with an error instead.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, to 16 bytes, so it can be raised again afterwards.
    tight.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 1, 1);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ProfileSync::GetFailedCommitCount() > 0, true);
    EXPECT_EQ(ReadAll(File()), before);
    Profile().inventory->AddItemToInventory(TavStringT("balloon_red"), 1, 1);
    // The quantity is 2 because the first balloon stayed in memory when its write failed, and this
    // write carries both.
    EXPECT_NE(ReadAll(File()).find(R"({"id":"balloon_red","quantity":2})"), std::string::npos);
}

} // namespace
