// The profile service's storage beyond the local profile file's own format:
// the storage key, writes from two threads, another user's profile text, the
// tokens file and a damaged file at start-up.

#include "TavSvcsCommon.h"
#include "TavSvcsGameProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace profile_storage_tests {
namespace {

constexpr const char* kDevice = "device-7";

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's inode: a save replaces the file with a new one (written aside,
// then renamed over it), so a file left alone keeps its number.
ino_t Inode(const std::filesystem::path& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class Game : public TavSvcsGameProfileInterface {
public:
    std::atomic<int> coins{100};
    std::string imported;
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t) override
    {
        *outVersion = 2;
        document->AddInt(document->GetRoot(), "coins", coins.load());
        document->AddStringUtf8(document->GetRoot(), "pad", std::string(2000, 'p').c_str());
        return true;
    }
    bool Load(int32_t, TavDictionary* document, int32_t) override
    {
        TavStringT text;
        document->WriteToString(&text, document->GetRoot(), 1);
        imported = text.CStr();
        return true;
    }
};

class ProfileStorageTest : public ::testing::Test {
protected:
    void Initialise(const char* storageKey)
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsGameProfileSettings settings;
        settings.deviceIdentifier = kDevice;
        settings.deviceName = "desk";
        settings.storageKey = storageKey;
        TavSvcsGameProfile::Initialise(settings);
        TavSvcsGameProfile::SetGameProfile(&m_game);
    }
    void TearDown() override { TavSvcsGameProfile::Deinitialise(); }

    std::filesystem::path Folder() const { return m_folder.Path() / "TavSvcsData/1/Game/Profile"; }

    tavtest::TempDir m_folder;
    Game m_game;
};

TEST_F(ProfileStorageTest, WithAStorageKeyTheFileIsMarkerTwentyAndReadsBack)
{
    Initialise("storage-key");
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(1), 1);
    const std::string bytes = ReadAll(Folder() / "Tumbo.profile");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes.find("coins"), std::string::npos); // transformed
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1);
    EXPECT_NE(m_game.imported.find("\"coins\":100"), std::string::npos);
}

TEST_F(ProfileStorageTest, WorkerWritesAndMainThreadSavesNeverInterleave)
{
    Initialise("");
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(1), 1);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop)
            TavSvcsGameProfile::ProfileWrite();
    });
    for (int i = 0; i < 200; ++i) {
        m_game.coins = i;
        ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
        // Whatever the worker wrote last, the file is one whole record whose
        // digest verifies.
        ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1) << i;
    }
    stop = true;
    worker.join();
}

TEST_F(ProfileStorageTest, AnotherUsersProfileTextResetsLastChangesetAndVerifies)
{
    Initialise("");
    // Another user's file, with a number spelled the way another writer
    // would; its bytes must survive as they are.
    TavSvcsProfileRecord record;
    record.entry.id = 17;
    record.entry.revisionVersion = 3;
    record.gamedataVersion = 2;
    record.lastChangeset = 57;
    record.gamedata.AssignCString(R"({"ratio":1.50,"coins":3})");
    TavStringT text;
    TavSvcsGameProfile::WriteRecordText(record, kDevice, true, &text);
    WriteAll(m_folder.Path() / "Other/Profile/Tumbo.profile", std::string("\n") + text.CStr());
    TavStringT out;
    ASSERT_EQ(TavSvcsGameProfile::ReadProfileText("DOCUMENTS:Other", &out), 1);
    const std::string moved = out.CStr();
    EXPECT_NE(moved.find(R"("gamedata":{"ratio":1.50,"coins":3})"), std::string::npos) << moved;
    EXPECT_NE(moved.find(R"("lastChangeset":-1})"), std::string::npos) << moved;
    // Written as this user's profile, it loads: its "sec" verifies with -1.
    ASSERT_EQ(TavSvcsGameProfile::WriteProfileText("DOCUMENTS:TavSvcsData/1/Game", out), 1);
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().lastChangeset, -1);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().entry.id, 17);
    EXPECT_EQ(TavSvcsGameProfile::ReadProfileText("DOCUMENTS:Nobody", &out), 0);
}

TEST_F(ProfileStorageTest, TokensWithoutAnIdAreNeverWritten)
{
    Initialise("");
    TavSvcsProfileEntry entries[3];
    entries[0].id = -1;
    entries[1].id = 42;
    entries[1].username.AssignCString("a\"b");
    entries[1].revisionVersion = 4;
    entries[2].id = -1;
    TavSvcsGameProfile::SetTokensForTest(entries, 3);
    ASSERT_EQ(TavSvcsGameProfile::ProfileTokensSave(0), 1);
    EXPECT_EQ(ReadAll(Folder() / "Tumbo.profile.tokens"),
              std::string("\n") + R"({"profiles":[{"id":42,"username":"a\"b","revision":{"version":4,"timestamp":0,)"
                                  R"("device":""}}]})");
    ASSERT_EQ(TavSvcsGameProfile::ProfileTokensLoad(), 1);
    int32_t count = 0;
    TavSvcsProfileEntry loaded[3];
    TavSvcsGameProfile::GetTokens(loaded, 3, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(loaded[0].id, 42);
    EXPECT_STREQ(loaded[0].username.CStr(), "a\"b");
    TavSvcsGameProfile::SetTokensForTest(entries, 1);
    ASSERT_EQ(TavSvcsGameProfile::ProfileTokensSave(0), 1);
    EXPECT_EQ(ReadAll(Folder() / "Tumbo.profile.tokens"), std::string("\n") + R"({"profiles":[]})");
    WriteAll(Folder() / "Tumbo.profile.tokens", "\n{\"other\":[]}");
    EXPECT_EQ(TavSvcsGameProfile::ProfileTokensLoad(), 0);
}

TEST_F(ProfileStorageTest, ADamagedProfileIsKeptAsideAndTheServiceStartsFresh)
{
    Initialise("");
    const std::string damaged = "\n{\"id\":5,\"username\":\"x\"";
    WriteAll(Folder() / "Tumbo.profile", damaged);
    ASSERT_EQ(TavSvcsGameProfile::LoadProfile(&m_game), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetProfileId(), -1);
    const std::string aside = TavSvcsGameProfile::GetDamagedProfilePath().CStr();
    ASSERT_FALSE(aside.empty());
    char resolved[TavFile::kPathCapacity];
    ASSERT_TRUE(TavFile::ResolvePath(resolved, TavFile::kPathCapacity, aside.c_str()));
    EXPECT_EQ(ReadAll(resolved), damaged);
    EXPECT_EQ(ReadAll(Folder() / "Tumbo.profile.tokens"), std::string("\n") + R"({"profiles":[]})");
    TavSvcsGameProfile::Shutdown();
}

// A save of the record that the file and its good copy already hold writes
// neither (a quit's save right after the loading's waits for no disk); a
// changed record, or a file that no longer holds the record, is written.
TEST_F(ProfileStorageTest, ASaveWithNothingNewLeavesTheFilesAlone)
{
    Initialise("storage-key");
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(1), 1);
    const std::filesystem::path profile = Folder() / "Tumbo.profile";
    const std::filesystem::path good = Folder() / "Tumbo.profile.good";
    const ino_t profileFile = Inode(profile);
    const ino_t goodFile = Inode(good);
    ASSERT_NE(profileFile, 0u);
    ASSERT_NE(goodFile, 0u);
    EXPECT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_EQ(TavSvcsGameProfile::ProfileWrite(), 1);
    EXPECT_EQ(Inode(profile), profileFile);
    EXPECT_EQ(Inode(good), goodFile);

    m_game.coins = 7;
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_NE(Inode(profile), profileFile);
    EXPECT_NE(Inode(good), goodFile);
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1);
    EXPECT_NE(m_game.imported.find("\"coins\":7"), std::string::npos) << m_game.imported;

    // Either file damaged (or gone) under the same record: the save writes
    // both again, and both read back as the record.
    for (const std::filesystem::path& damaged : {profile, good}) {
        SCOPED_TRACE(damaged.filename().string());
        const std::string whole = ReadAll(profile);
        WriteAll(damaged, whole.substr(0, whole.size() / 2));
        ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
        EXPECT_EQ(ReadAll(profile), whole);
        EXPECT_EQ(ReadAll(good), whole);
    }
    std::filesystem::remove(good);
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_EQ(ReadAll(good), ReadAll(profile));
}

} // namespace
} // namespace profile_storage_tests
