/*
 * Drives the profile service's static calls against real files in a temporary folder and compares
 * the bytes on disk with what the service reports. For the file tests a fixture initialises the
 * service and registers a fake game; saving pulls the game's export into a record, and loading
 * checks the stored record and pushes its data back into the game. Most damage is made by hand
 * from a known whole file, so that a single stage of the load can fail. Later tests interrupt
 * writing itself with a read-only folder, a file size limit and a killed process. Two tests at the
 * end of the file use the storage layer and the string escaping directly, without the fixture.
 */
#include "TavSvcsCommon.h"
#include "TavSvcsGameProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// First part of the text under each digest. Records written by hand must use the same value that
// SetUp gives the service, or loading ends in kDigestMismatch.
constexpr const char* kDevice = "device-42";

// A file that can't be opened gives an empty string, just as an empty file does, so a test that
// must tell them apart has to check for existence itself.
std::string GameProfileReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Doesn't create the folder: a test that writes before any save has to call create_directories
// first, because a failed open goes unreported here. The stream is flushed and closed on return,
// so the service can read the file straight away.
void GameProfileWriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A game profile that exports a fixed document (or a numbered one) and keeps
// what it imports as text.
class FakeGameProfile : public TavSvcsGameProfileInterface {
public:
    // Parsed again at each export, so it must be valid JSON. Tests change it between saves to give
    // the service something new to write.
    std::string exportText = R"({"coins":100})";
    // Makes Load return false after it has recorded the import; ProfileLoad then reports
    // kImportRefused.
    bool refuseImport = false;
    std::string imported;
    int32_t importedVersion = 0;
    // Stays 0 when a load fails before reaching the game, which shows that data with a bad digest
    // is not handed over.
    int32_t importCount = 0;
    // The mode the service passed on, which is not the argument of ProfileSave: ProfileSave(0)
    // arrives as 2 and ProfileSave(1) as 1.
    int32_t lastExportMode = 0;

    // Fills the service's document by parsing exportText into its root. The version 2 set here is
    // what the record stores as gamedataVersion and what Load gets back.
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t mode) override
    {
        lastExportMode = mode;
        *outVersion = 2;
        return document->LoadFromString(exportText.c_str(), exportText.size(), document->GetRoot()) == 1;
    }
    // Records the call before deciding the result, so a refused import is still counted and its
    // text kept.
    bool Load(int32_t version, TavDictionary* document, int32_t) override
    {
        ++importCount;
        importedVersion = version;
        TavStringT text;
        document->WriteToString(&text, document->GetRoot(), 1);
        imported = text.CStr();
        return !refuseImport;
    }
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// folder and a fake game in its default state.
class ProfileFileTest : public ::testing::Test {
protected:
    // The documents directory is set first so that the service works inside the temporary folder
    // from Initialise on. No storage key is given, so files start with the plain marker '\n' that
    // StoredFile also writes.
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsGameProfileSettings settings;
        settings.deviceIdentifier = kDevice;
        settings.deviceName = "desk";
        TavSvcsGameProfile::Initialise(settings);
        TavSvcsGameProfile::SetGameProfile(&m_game);
    }
    // Runs before the fixture's members are destroyed, so the service is shut down while the
    // registered m_game still exists.
    void TearDown() override { TavSvcsGameProfile::Deinitialise(); }

    // Absent in a new temporary folder; the first save creates it, and tests that write a file by
    // hand create it themselves.
    std::filesystem::path FolderPath() const { return m_folder.Path() / "TavSvcsData/1/Game/Profile"; }
    std::filesystem::path FilePath() const { return FolderPath() / "Tumbo.profile"; }
    std::filesystem::path GoodCopyPath() const { return FolderPath() / "Tumbo.profile.good"; }

    // The known record behind the fixed digests below. Changing the id, the revision version,
    // gamedataVersion or gamedata changes those digests too. lastChangeset keeps its default of
    // -1, and the quote in the username makes the writer escape it.
    static TavSvcsProfileRecord SampleRecord()
    {
        TavSvcsProfileRecord record;
        record.entry.id = 17;
        record.entry.username.AssignCString("Tum\"bo");
        record.entry.revisionVersion = 3;
        record.entry.revisionTimestamp = 1700000000;
        record.entry.device.AssignCString("desk");
        record.gamedataVersion = 2;
        record.gamedata.AssignCString(R"({"coins":100})");
        return record;
    }

    // The record as stored: the plain marker, then the text.
    static std::string StoredFile(const TavSvcsProfileRecord& record)
    {
        TavStringT text;
        TavSvcsGameProfile::WriteRecordText(record, kDevice, true, &text);
        return std::string(1, '\n') + text.CStr();
    }

    tavtest::TempDir m_folder;
    FakeGameProfile m_game;
};

TEST_F(ProfileFileTest, RecordTextIsExactAndItsDigestIsOpenSslsSha1)
{
    // The hashed parts are joined without separators, so the text under the digest is
    // device-42173-12{"coins":100}. The username, the timestamp and the device name "desk" are not
    // part of it.
    TavStringT text;
    TavSvcsGameProfile::WriteRecordText(SampleRecord(), kDevice, true, &text);
    // sha1("device-42" "17" "3" "-1" "2" '{"coins":100}'), as `openssl sha1` gives it.
    EXPECT_STREQ(text.CStr(), R"({"id":17,"username":"Tum\"bo","revision":{"version":3,"timestamp":1700000000,)"
                              R"("device":"desk"},"gamedataVersion":2,"gamedata":{"coins":100},)"
                              R"("sec":"b4b8ae802fed820dd191f29ea11a12f4a90ddeb0","lastChangeset":-1})");
    // Room for 40 hex digits and the closing zero. The true argument selects the older digest,
    // which leaves out lastChangeset and gamedataVersion: device-42173{"coins":100}.
    char older[41];
    TavSvcsGameProfile::ComputeDigest(SampleRecord(), kDevice, true, older);
    EXPECT_STREQ(older, "5d2a788447334dca992a030563879e02e93a570b"); // sha1("device-42" "17" "3" '{"coins":100}')
}

TEST_F(ProfileFileTest, SaveWritesTheMarkerAndTheRecordAndNothingElse)
{
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_EQ(m_game.lastExportMode, 2);
    const std::string bytes = GameProfileReadAll(FilePath());
    // Only these three fields are set, because a first save has no identity yet: id, username,
    // revision version and lastChangeset must come out at their defaults.
    TavSvcsProfileRecord expected;
    expected.entry.device.AssignCString("desk");
    expected.gamedataVersion = 2;
    expected.gamedata.AssignCString(R"({"coins":100})");
    EXPECT_EQ(bytes, StoredFile(expected));
    struct stat info {};
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    // Only the owner may read or write the profile.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The good copy beside it holds the same bytes; nothing else is left in
    // the folder (no temporary file).
    EXPECT_EQ(GameProfileReadAll(GoodCopyPath()), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FolderPath()), {}), 2);
}

TEST_F(ProfileFileTest, SavedFileLoadsBackIntoTheGame)
{
    // Covers an empty array, a fraction and an escaped slash. The comparison below is on text, so
    // member order and the spelling \/ must survive both directions.
    m_game.exportText = R"({"world":"level1","ITEMS":[],"coins":100,"ratio":0.5,"name":"a\/b"})";
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(1), 1);
    EXPECT_EQ(m_game.lastExportMode, 1);
    // Starts at a value other than the expected one, so the check passes only if the load really
    // sets it.
    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kMissing;
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 1);
    EXPECT_EQ(status, TavSvcsGameProfile::kLoaded);
    EXPECT_EQ(m_game.importedVersion, 2);
    EXPECT_EQ(m_game.imported, R"({"world":"level1","ITEMS":[],"coins":100,"ratio":0.5,"name":"a\/b"})");
}

// A fresh save starts a new record (no server identity); a regular save
// keeps the record's identity and replaces only the game's data.
TEST_F(ProfileFileTest, FreshSavesResetTheRecordRegularSavesKeepIt)
{
    TavSvcsProfileRecord record = SampleRecord();
    // Differs from the default -1, so a kept value can be told from a reset one.
    record.lastChangeset = 57;
    TavSvcsGameProfile::SetRecordForTest(record);
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().entry.id, 17);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().lastChangeset, 57);
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1); // its digest covers the kept fields
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(1), 1);
    EXPECT_EQ(m_game.lastExportMode, 1);
    const TavSvcsProfileRecord fresh = TavSvcsGameProfile::GetRecord();
    EXPECT_EQ(fresh.entry.id, -1);
    EXPECT_EQ(fresh.entry.revisionVersion, 0);
    EXPECT_EQ(fresh.lastChangeset, -1);
    EXPECT_TRUE(fresh.entry.username.IsEmpty());
    EXPECT_STREQ(fresh.entry.device.CStr(), "desk");
    EXPECT_EQ(fresh.gamedataVersion, 2);
}

TEST_F(ProfileFileTest, OlderDigestAndMissingLastChangesetLoad)
{
    TavSvcsProfileRecord record = SampleRecord();
    char hex[41];
    TavSvcsGameProfile::ComputeDigest(record, kDevice, true, hex);
    TavStringT text;
    TavSvcsGameProfile::WriteRecordText(record, kDevice, false, &text);
    std::string older(text.CStr());
    // size() - 1 is the position of the closing brace, so the digest becomes the last member:
    // {...,"gamedata":{"coins":100}} turns into {...,"gamedata":{"coins":100},"sec":"5d2a..."}.
    older.insert(older.size() - 1, std::string(",\"sec\":\"") + hex + "\"");
    std::filesystem::create_directories(FolderPath());
    GameProfileWriteAll(FilePath(), "\n" + older);
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().lastChangeset, -1);
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().entry.id, 17);
    EXPECT_EQ(m_game.imported, R"({"coins":100})");
}

// The digest is checked over the gamedata bytes as stored: a writer that
// spells a number differently still verifies, and any change fails.
TEST_F(ProfileFileTest, DigestCoversTheStoredGamedataBytes)
{
    TavSvcsProfileRecord record = SampleRecord();
    // Parsing and writing this again could give 1.5 and [1]. A digest taken over such rewritten
    // text would no longer match the one stored in the file.
    record.gamedata.AssignCString(R"({"coins":1.50,"b":[ 1 ]})");
    std::filesystem::create_directories(FolderPath());
    GameProfileWriteAll(FilePath(), StoredFile(record));
    ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(), 1);
}

// Each case changes one place and leaves the rest of the file, including its old digest, as it
// was. No save runs in this test, so there is no good copy that could turn a failed check into a
// successful load.
TEST_F(ProfileFileTest, AChangeToAnyHashedFieldFailsTheCheck)
{
    const std::string good = StoredFile(SampleRecord());
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // The spacing case means the same JSON as before and must still fail, since bytes are compared
    // and not values. The last case alters the digest instead of a field it covers.
    const Case cases[] = {
        {"id", R"("id":17)", R"("id":18)"},
        {"version", R"("version":3)", R"("version":4)"},
        {"gamedataVersion", R"("gamedataVersion":2)", R"("gamedataVersion":3)"},
        {"lastChangeset", R"("lastChangeset":-1)", R"("lastChangeset":5)"},
        {"gamedata", R"("coins":100)", R"("coins":101)"},
        {"gamedata spacing", R"({"coins":100})", R"({"coins": 100})"},
        {"sec", "b4b8ae", "b4b8af"},
    };
    std::filesystem::create_directories(FolderPath());
    for (const Case& c : cases) {
        std::string bad = good;
        const size_t at = bad.find(c.from);
        // Guards the replace below, which would throw on npos if the record's text no longer held
        // the searched part.
        ASSERT_NE(at, std::string::npos) << c.what;
        bad.replace(at, std::strlen(c.from), c.to);
        GameProfileWriteAll(FilePath(), bad);
        TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kLoaded;
        EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0) << c.what;
        EXPECT_EQ(status, TavSvcsGameProfile::kDigestMismatch) << c.what;
        EXPECT_EQ(GameProfileReadAll(FilePath()), bad) << c.what; // never changed
    }
    EXPECT_EQ(m_game.importCount, 0);
}

TEST_F(ProfileFileTest, AFileFromAnotherDeviceIsRefused)
{
    TavStringT text;
    // The text never spells out the device identifier; it enters only through the digest. All
    // visible fields are therefore the usual ones, and the digest alone gives the file away.
    TavSvcsGameProfile::WriteRecordText(SampleRecord(), "another-device", true, &text);
    std::filesystem::create_directories(FolderPath());
    GameProfileWriteAll(FilePath(), std::string("\n") + text.CStr());
    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kLoaded;
    EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0);
    EXPECT_EQ(status, TavSvcsGameProfile::kDigestMismatch);
}

TEST_F(ProfileFileTest, DamagedFilesAreReportedByKind)
{
    const std::string good = StoredFile(SampleRecord());
    struct Case {
        const char* what;
        std::string bytes;
        TavSvcsGameProfile::LoadStatus status;
    };
    // The cases follow the order of the load's checks: marker, JSON, members. The ones with
    // "sec":"x" would fail the digest as well, so kMissingMember shows that members are checked
    // before it. Marker 20 is unreadable here because the service has no storage key.
    const Case cases[] = {
        {"empty", "", TavSvcsGameProfile::kUnreadable},
        {"keyed marker", std::string(1, char(20)) + good.substr(1), TavSvcsGameProfile::kUnreadable},
        {"no marker", good.substr(1), TavSvcsGameProfile::kUnreadable},
        {"truncated", good.substr(0, good.size() / 2), TavSvcsGameProfile::kNotJSON},
        {"not an object", "\n[1,2]", TavSvcsGameProfile::kNotJSON},
        {"no sec", "\n{\"id\":1,\"username\":\"\",\"revision\":{\"version\":0,\"timestamp\":0,\"device\":\"\"},"
                   "\"gamedataVersion\":2,\"gamedata\":{}}",
         TavSvcsGameProfile::kMissingMember},
        {"id not an integer", "\n{\"id\":1.5,\"username\":\"\",\"revision\":{\"version\":0,\"timestamp\":0,"
                              "\"device\":\"\"},\"gamedataVersion\":2,\"gamedata\":{},\"sec\":\"x\"}",
         TavSvcsGameProfile::kMissingMember},
        {"gamedata an array", "\n{\"id\":1,\"username\":\"\",\"revision\":{\"version\":0,\"timestamp\":0,"
                              "\"device\":\"\"},\"gamedataVersion\":2,\"gamedata\":[],\"sec\":\"x\"}",
         TavSvcsGameProfile::kMissingMember},
    };
    std::filesystem::create_directories(FolderPath());
    for (const Case& c : cases) {
        GameProfileWriteAll(FilePath(), c.bytes);
        TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kLoaded;
        EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(GameProfileReadAll(FilePath()), c.bytes) << c.what;
    }
    std::filesystem::remove(FilePath());
    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kLoaded;
    EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0);
    EXPECT_EQ(status, TavSvcsGameProfile::kMissing);

    // An intact file gets past all the checks on its contents, so the only thing left to fail is
    // the game's own import.
    GameProfileWriteAll(FilePath(), good);
    m_game.refuseImport = true;
    EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0);
    EXPECT_EQ(status, TavSvcsGameProfile::kImportRefused);
}

// Whatever damaged the file (or took it away), the next load is the last
// good copy's, the damaged file is kept aside as it was, and the fallback is
// told once. Without a good copy the damage is reported as before.
TEST_F(ProfileFileTest, ADamagedFileFallsBackToTheLastGoodCopy)
{
    // Creates both the profile and its good copy, which the cases below rely on.
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    const std::string good = GameProfileReadAll(FilePath());
    std::string flipped = good;
    // Turns the o of coins into O. The file is still valid JSON with all its members, so only the
    // digest can notice the change.
    flipped[flipped.find("coins") + 1] ^= 0x20;
    std::string wrongSec = good;
    // The searched text is 7 characters long, so this lands on the first digit of the digest and
    // changes it without changing the length.
    wrongSec[wrongSec.find("\"sec\":\"") + 7] ^= 1;
    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: the file removed
        TavSvcsGameProfile::LoadStatus status;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), TavSvcsGameProfile::kNotJSON},
        {"empty", std::string(), TavSvcsGameProfile::kUnreadable},
        {"a flipped byte", flipped, TavSvcsGameProfile::kDigestMismatch},
        {"a wrong digest", wrongSec, TavSvcsGameProfile::kDigestMismatch},
        {"missing", std::nullopt, TavSvcsGameProfile::kMissing},
    };
    // Counts the files moved aside, because their numbers go on rising across the cases: truncated
    // gets 1, empty 2, the flipped byte 3 and the wrong digest 4. The missing file leaves nothing
    // to move and takes no number.
    int aside = 0;
    for (const Case& c : cases) {
        if (c.bytes)
            GameProfileWriteAll(FilePath(), *c.bytes);
        else
            std::filesystem::remove(FilePath());
        // Without this, the text from the previous round would satisfy the check even if nothing
        // was imported.
        m_game.imported.clear();
        TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kMissing;
        EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 1) << c.what;
        EXPECT_EQ(status, TavSvcsGameProfile::kLoaded) << c.what;
        EXPECT_EQ(m_game.imported, R"({"coins":100})") << c.what;
        EXPECT_TRUE(TavSvcsGameProfile::TakeRestoredFromGoodCopy()) << c.what;
        // The first call cleared the flag, so a caller can tell the player once and not again.
        EXPECT_FALSE(TavSvcsGameProfile::TakeRestoredFromGoodCopy()) << c.what;
        if (c.bytes) {
            ++aside;
            EXPECT_EQ(GameProfileReadAll(FolderPath() / ("Tumbo.profile.damaged-" + std::to_string(aside))), *c.bytes)
                << c.what;
        }
        EXPECT_EQ(GameProfileReadAll(GoodCopyPath()), good) << c.what;
        // The next save writes the profile again from what was loaded.
        ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1) << c.what;
        // Also restores the starting point for the next case: an intact profile beside an intact
        // good copy.
        EXPECT_EQ(GameProfileReadAll(FilePath()), good) << c.what;
    }

    // A damaged good copy is no fallback: the damage is reported and both
    // files stay as they are.
    GameProfileWriteAll(FilePath(), wrongSec);
    GameProfileWriteAll(GoodCopyPath(), flipped);
    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kLoaded;
    EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(&status), 0);
    EXPECT_EQ(status, TavSvcsGameProfile::kDigestMismatch);
    EXPECT_FALSE(TavSvcsGameProfile::TakeRestoredFromGoodCopy());
    EXPECT_EQ(GameProfileReadAll(FilePath()), wrongSec);
    EXPECT_EQ(GameProfileReadAll(GoodCopyPath()), flipped);
}

TEST_F(ProfileFileTest, KeepAsideFindsAFreeName)
{
    std::filesystem::create_directories(FolderPath());
    // Neither text is a valid profile: the file is moved whatever it holds. The second round finds
    // the name ending in 1 taken and uses 2.
    for (const char* bytes : {"first", "second"}) {
        GameProfileWriteAll(FilePath(), bytes);
        TavStringT aside;
        ASSERT_EQ(TavSvcsGameProfile::KeepProfileFileAside(&aside), 1);
        EXPECT_FALSE(std::filesystem::exists(FilePath()));
    }
    EXPECT_EQ(GameProfileReadAll(FolderPath() / "Tumbo.profile.damaged-1"), "first");
    EXPECT_EQ(GameProfileReadAll(FolderPath() / "Tumbo.profile.damaged-2"), "second");
}

TEST_F(ProfileFileTest, AFailedWriteKeepsThePreviousFileByteForByte)
{
    // Root ignores the folder's permissions, so the save below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    const std::string before = GameProfileReadAll(FilePath());
    ::chmod(FolderPath().c_str(), 0500);
    m_game.exportText = R"({"coins":5})";
    // Without write permission on the folder no new file can be created or renamed there, though
    // the existing file itself stays writable. The unchanged bytes below therefore also show that
    // the service doesn't fall back to writing in place.
    EXPECT_EQ(TavSvcsGameProfile::ProfileSave(0), 0);
    ::chmod(FolderPath().c_str(), 0700);
    EXPECT_EQ(GameProfileReadAll(FilePath()), before);
    EXPECT_EQ(GameProfileReadAll(GoodCopyPath()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FolderPath()), {}), 2);
    // The next request writes.
    EXPECT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_NE(GameProfileReadAll(FilePath()).find(R"({"coins":5})"), std::string::npos);
}

// A full disk: writes beyond a few bytes fail (a file size limit, which holds
// for every user).
TEST_F(ProfileFileTest, AFullDiskKeepsThePreviousFileAndTheNextRequestWrites)
{
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    const std::string before = GameProfileReadAll(FilePath());
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error instead, as it would on a full disk.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, so an ordinary user may raise it again afterwards. 16 bytes
    // is less than any record needs.
    tight.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    m_game.exportText = R"({"coins":5})";
    // Kept in a variable and checked only after the limit and the handler are restored, so that
    // the test's own output isn't written under the 16 byte limit.
    const int32_t result = TavSvcsGameProfile::ProfileSave(0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GameProfileReadAll(FilePath()), before);
    EXPECT_EQ(GameProfileReadAll(GoodCopyPath()), before);
    // Still just the profile and its good copy: the partly written temporary file has been
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FolderPath()), {}), 2);
    EXPECT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    EXPECT_NE(GameProfileReadAll(FilePath()).find(R"({"coins":5})"), std::string::npos);
}

TEST(StorageData, MarkersAndKeys)
{
    tavtest::TempDir folder;
    const std::string path = (folder.Path() / "data.bin").string();
    TavStringT noKey;
    TavStringT key("secret");
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(path.c_str(), "abc", 3, noKey));
    EXPECT_EQ(GameProfileReadAll(path), std::string("\nabc"));
    // Deliberately wrong starting values, so the checks below show that the load sets both
    // outputs.
    void* data = reinterpret_cast<void*>(1);
    uint32_t size = 99;
    ASSERT_TRUE(TavSvcsCommon::StorageDataLoad(path.c_str(), &data, &size, noKey));
    EXPECT_EQ(size, 3u);
    // Relies on a zero byte after the data, which the load adds; the reported size of 3 counts
    // neither it nor the marker.
    EXPECT_STREQ(static_cast<const char*>(data), "abc");
    TavSvcsCommon::StorageDataFree(data);
    // A keyed save replaces the file with marker 20 and transformed bytes,
    // which read back only with the key.
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(path.c_str(), "xyz", 3, key));
    const std::string keyed = GameProfileReadAll(path);
    // One marker byte and three data bytes: the transformation keeps the length.
    ASSERT_EQ(keyed.size(), 4u);
    EXPECT_EQ(keyed[0], char(20));
    EXPECT_NE(keyed.substr(1), "xyz");
    ASSERT_TRUE(TavSvcsCommon::StorageDataLoad(path.c_str(), &data, &size, key));
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(static_cast<const char*>(data), "xyz");
    TavSvcsCommon::StorageDataFree(data);
    // A failed load clears both outputs, so the pointer to the block freed just above doesn't
    // linger and there is nothing to free.
    EXPECT_FALSE(TavSvcsCommon::StorageDataLoad(path.c_str(), &data, &size, noKey));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(StorageData, EscapesJsonStrings)
{
    TavStringT out;
    TavSvcsCommon::EscapeJSONString(TavStringT("a\"b\\c/d\n\t\x01\xc3\xa9"), out);
    EXPECT_STREQ(out.CStr(), "a\\\"b\\\\c\\/d\\n\\t\\u0001\xc3\xa9");
}

// A process saving in a loop is killed at random moments: the file is always
// one complete saved version, never a mix or a fragment.
TEST_F(ProfileFileTest, KilledWhileSavingLeavesOneCompleteVersion)
{
    // Gives the first rounds a complete file to find even if the child is killed before its first
    // save finishes.
    ASSERT_EQ(TavSvcsGameProfile::ProfileSave(0), 1);
    // A fixed seed repeats the same delays in each run, though where in a save the kill lands
    // still depends on scheduling.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    for (int round = 0; round < 50; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child works on its own copy of m_game, so the parent's export text is untouched. It
        // never leaves this loop, so it never reaches TearDown or removes the shared folder;
        // SIGKILL ends it without running destructors.
        if (child == 0) {
            for (int n = 0;; ++n) {
                // Each version is a different size, so a mix shows.
                m_game.exportText = "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(n % 4096, 'x') + "\"}";
                TavSvcsGameProfile::ProfileSave(0);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        // Waiting for the child to be gone means nothing is writing any more when the parent
        // loads.
        int status = 0;
        ::waitpid(child, &status, 0);
        TavSvcsGameProfile::LoadStatus loaded = TavSvcsGameProfile::kMissing;
        ASSERT_EQ(TavSvcsGameProfile::ProfileLoad(&loaded), 1) << "round " << round << ": "
                                                               << TavSvcsGameProfile::DescribeLoadStatus(loaded);
        const std::string& text = m_game.imported;
        // The first save's text is still valid as long as no child has completed a save; after
        // that, a version from this or an earlier round is found.
        if (text != R"({"coins":100})") {
            // {"n": is 5 characters long, and stoul stops at the comma after the number. The whole
            // text is then rebuilt from n and compared: n = 4098 must have a pad of 4098 % 4096 =
            // 2 characters.
            const size_t n = std::stoul(text.substr(5));
            EXPECT_EQ(text, "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(n % 4096, 'x') + "\"}");
        }
    }
    // Temporary files of killed saves may remain; they never replace the file.
}

} // namespace
