/*
 * Follows a user list through loading, saving, migration and rebuilding, with
 * TavSvcsData/users.dir and the numbered user folders beside it as the shared state. Load refuses
 * a list whose "sec" digest does not fit its contents; Save(true) then moves that file aside and
 * builds a list with an entry for every user folder. Activate chooses or creates the entry of a
 * user, and Save(false) writes the result. The digest is worked out here separately with OpenSSL,
 * so the expected texts do not depend on the code being tested.
 */
#include "TavSvcsUsers.h"

#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsersDevice = "device-42";
// Spacing and member order matter, because this text is both hashed and compared byte for byte
// with the file.
const std::string kFreshUsers = R"("users":{"1":{"id":"","name":"","src":"unknown"}})";

std::string UsersSha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr), 1);
    std::string hex;
    // Two digits and the terminator. %02x keeps a leading zero, so byte 0x0a gives "0a"; the 20
    // bytes of a SHA-1 digest give 40 characters.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// "sec" of a list: version, users and active members, then the device.
std::string Sec(const std::string& version, const std::string& users, const std::string& active,
                const char* device = kUsersDevice)
{
    // The parts are joined without commas, and the version comes first here although the document
    // writes it last.
    return UsersSha1Hex(version + users + active + device);
}

std::string UsersReadAll(const std::filesystem::path& path)
{
    // Binary mode, since the first byte is a marker and the tests compare exact contents.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void UsersWriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    // Creates missing parents as well, so a profile several folders down can be written in one
    // call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TavSvcsUser User(const char* id, const char* name, int32_t source)
{
    TavSvcsUser user;
    user.id.AssignCString(id);
    user.name.AssignCString(name);
    user.source = source;
    return user;
}

class UserListTest : public ::testing::Test {
protected:
    // m_folder is a member and so exists before SetUp runs. Each test resolves "DOCUMENTS:" paths
    // inside a temporary folder of its own.
    void SetUp() override { TavFile::SetDocumentsDirectory(m_folder.Str().c_str()); }

    TavSvcsUserListSettings Settings(const char* key = "", const char* device = kUsersDevice) const
    {
        TavSvcsUserListSettings settings;
        settings.storageKey = key;
        settings.deviceIdentifier = device;
        return settings;
    }
    std::filesystem::path Data() const { return m_folder.Path() / "TavSvcsData"; }
    std::filesystem::path ListFile() const { return Data() / "users.dir"; }

    // The start-up sequence: load, or rebuild when that fails.
    static bool Start(TavSvcsUserList& list) { return list.Load() || list.Save(true); }

    tavtest::TempDir m_folder;
};

TEST_F(UserListTest, AFreshStartWritesTheDefaultListWithItsSec)
{
    TavSvcsUserList list(Settings());
    // There is no list in a new folder. The false result is the caller's cue to go on with
    // Save(true).
    EXPECT_FALSE(list.Load());
    ASSERT_TRUE(list.Save(true));
    const std::string sec = Sec("\"version\":2", kFreshUsers, "\"active\":\"1\"");
    // The leading newline is the marker byte of a readable list; the document proper starts after
    // it. A keyed list begins with 0x14 instead.
    EXPECT_EQ(UsersReadAll(ListFile()), "\n{" + kFreshUsers + ",\"active\":\"1\",\"sec\":\"" + sec + "\",\"version\":2}");
    // Entry "1" is active, yet it has no id, which counts as no user.
    EXPECT_EQ(list.GetState(), TavSvcsUserList::kStateNoUser);
    EXPECT_STREQ(list.GetUserFolder().CStr(), "DOCUMENTS:TavSvcsData/1");
    EXPECT_EQ(list.GetActiveUser().source, TavSvcsUser::kSourceUnknown);

    struct stat info {};
    ASSERT_EQ(::stat(Data().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: only the owner may enter the
    // folder or read the list.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(ListFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TavSvcsUserList again(Settings());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetState(), TavSvcsUserList::kStateNoUser);
    EXPECT_STREQ(again.GetActiveKey().CStr(), "1");
}

TEST_F(UserListTest, SignInsTakeEntryOneThenNewKeysAndSwitchingBackReusesTheKey)
{
    TavSvcsUserList list(Settings());
    ASSERT_TRUE(Start(list));
    // Users are found by id. Alice fills the empty entry 1, Bob gets the new key 2, Alice returns
    // to 1, Carol gets 3, and Bob comes back to 2 under the new name Robert.
    const struct {
        TavSvcsUser user;
        const char* key;
    } steps[] = {
        {User("alice", "Alice", 1), "1"},   {User("bob", "Bob", 3), "2"},       {User("alice", "Alice", 1), "1"},
        {User("carol", "Carol", 0), "3"},   {User("bob", "Robert", 3), "2"},
    };
    for (const auto& step : steps) {
        list.Activate(step.user);
        ASSERT_TRUE(list.Save(false));
        EXPECT_STREQ(list.GetActiveKey().CStr(), step.key) << step.user.id.CStr();
        EXPECT_EQ(list.GetUserFolder(), TavStringT((std::string("DOCUMENTS:TavSvcsData/") + step.key).c_str()));

        // A second object reads the file, so the checks below rest on what was written and not on
        // the state in memory.
        TavSvcsUserList reread(Settings());
        ASSERT_TRUE(reread.Load()) << step.user.id.CStr();
        EXPECT_EQ(reread.GetState(), TavSvcsUserList::kStateConnected);
        EXPECT_STREQ(reread.GetActiveKey().CStr(), step.key);
        EXPECT_EQ(reread.GetActiveUser().id, step.user.id);
        EXPECT_EQ(reread.GetActiveUser().name, step.user.name);
        EXPECT_EQ(reread.GetActiveUser().source, step.user.source);
    }
    TavStringT text;
    list.WriteDocument(text);
    // The new name has replaced "Bob" within the same entry, and source 3 is written as the word
    // "gamecenter".
    EXPECT_NE(std::string(text.CStr()).find(R"("2":{"id":"bob","name":"Robert","src":"gamecenter"})"),
              std::string::npos)
        << text.CStr();
}

TEST_F(UserListTest, VersionOneMigratesKeepingKeysAndActive)
{
    // Version 1 entries hold nothing but a "upid". Migration turns it into the id and fills in an
    // empty name and the source "unknown".
    const std::string users = R"("users":{"1":{"upid":"u-one"},"2":{"upid":"u-two"}})";
    const std::string active = "\"active\":\"2\"";
    const std::string text =
        "{" + users + "," + active + ",\"sec\":\"" + Sec("\"version\":1", users, active) + "\",\"version\":1}";
    std::filesystem::create_directories(Data());
    // The text goes in without a marker; the newline in front of it in the later comparison comes
    // from this call.
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(ListFile().c_str(), text.data(), text.size(), TavStringT("")));

    TavSvcsUserList list(Settings());
    ASSERT_TRUE(list.Load());
    EXPECT_STREQ(list.GetActiveKey().CStr(), "2");
    EXPECT_STREQ(list.GetActiveUser().id.CStr(), "u-two");
    EXPECT_EQ(list.GetState(), TavSvcsUserList::kStateConnected);
    EXPECT_EQ(UsersReadAll(ListFile()), "\n" + text) << "a migrated list is written by the next save only";

    ASSERT_TRUE(list.Save(false));
    TavSvcsUserList reread(Settings());
    ASSERT_TRUE(reread.Load());
    TavStringT written;
    reread.WriteDocument(written);
    // The digest has to be made again, as both the version part and the users part it covers have
    // changed.
    const std::string migrated = R"("users":{"1":{"id":"u-one","name":"","src":"unknown"},)"
                                 R"("2":{"id":"u-two","name":"","src":"unknown"}})";
    EXPECT_EQ(std::string(written.CStr()), "{" + migrated + "," + active + ",\"sec\":\"" +
                                               Sec("\"version\":2", migrated, active) + "\",\"version\":2}");
}

// The services' folders of three users, with a stored profile in each.
void MakeUserFolders(const std::filesystem::path& data, std::initializer_list<const char*> keys)
{
    // Each profile names its own key, so folders that were swapped or overwritten would show up in
    // the later comparison.
    for (const char* key : keys)
        UsersWriteAll(data / key / "Game/Profile/Tumbo.profile", std::string("\nprofile of ") + key);
}

void ExpectUserFoldersIntact(const std::filesystem::path& data, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        EXPECT_EQ(UsersReadAll(data / key / "Game/Profile/Tumbo.profile"), std::string("\nprofile of ") + key) << key;
}

TEST_F(UserListTest, AnUnreadableListIsMovedAsideAndRebuiltFromTheUserFolders)
{
    TavSvcsUserList writer(Settings());
    ASSERT_TRUE(Start(writer));
    writer.Activate(User("alice", "Alice", 1));
    // Activations add up in memory, and the single save below writes all three entries.
    writer.Activate(User("bob", "Bob", 1));
    writer.Activate(User("carol", "Carol", 1));
    ASSERT_TRUE(writer.Save(false));
    MakeUserFolders(Data(), {"1", "2", "3"});
    const std::string good = UsersReadAll(ListFile());

    // Each row is refused for its own reason. For "another device" the bytes are untouched, but
    // the device is part of the digest, so device-43 yields a different one. The empty file still
    // exists, and so it too has to be moved aside.
    const struct {
        const char* what;
        std::string bytes;
        const char* key;
        const char* device;
    } cases[] = {
        {"one changed character in users", [&] {
             std::string bytes = good;
             // Turning the id "bob" into "Bob" leaves valid JSON of the same length, so only the
             // digest can reveal it.
             bytes[bytes.find("bob")] = 'B';
             return bytes;
         }(), "", kUsersDevice},
        {"another device", good, "", "device-43"},
        {"not JSON", good.substr(0, good.size() / 2), "", kUsersDevice},
        {"a keyed list read without the key", std::string(1, '\x14') + good.substr(1), "", kUsersDevice},
        {"unknown marker", "\x0b" + good.substr(1), "", kUsersDevice},
        {"no sec", "\n{\"users\":{},\"active\":\"1\",\"version\":2}", "", kUsersDevice},
        {"empty", "", "", kUsersDevice},
    };
    for (const auto& c : cases) {
        // Without this the second row's list would be moved to users.dir.bad.1, and the comparison
        // below would read the first row's bytes.
        std::filesystem::remove_all(Data() / "users.dir.bad");
        UsersWriteAll(ListFile(), c.bytes);
        TavSvcsUserList list(Settings(c.key, c.device));
        EXPECT_FALSE(list.Load()) << c.what;
        ASSERT_TRUE(list.Save(true)) << c.what;
        EXPECT_EQ(UsersReadAll(Data() / "users.dir.bad"), c.bytes) << c.what << ": the old list is kept";
        ExpectUserFoldersIntact(Data(), {"1", "2", "3"});
        EXPECT_EQ(list.GetState(), TavSvcsUserList::kStateNoUser) << c.what;
        EXPECT_STREQ(list.GetActiveKey().CStr(), "1");

        // Every folder has an entry: new users never land on another's data.
        TavSvcsUserList rebuilt(Settings(c.key, c.device));
        ASSERT_TRUE(rebuilt.Load()) << c.what;
        rebuilt.Activate(User("dave", "Dave", 0));
        EXPECT_STREQ(rebuilt.GetActiveKey().CStr(), "1") << "the first empty entry";
        // The rebuilt list has empty entries 1, 2 and 3 from the folders. Dave took 1, Erin and
        // Frank take 2 and 3, and Gina finds none empty and gets the new key 4.
        rebuilt.Activate(User("erin", "Erin", 0));
        rebuilt.Activate(User("frank", "Frank", 0));
        rebuilt.Activate(User("gina", "Gina", 0));
        EXPECT_STREQ(rebuilt.GetActiveKey().CStr(), "4") << c.what;
    }
}

TEST_F(UserListTest, ListsMovedAsideAreNeverOverwritten)
{
    for (int round = 0; round < 3; ++round) {
        // Replaces the sound list that the previous round's Save(true) wrote, so every round has
        // another bad file to move.
        UsersWriteAll(ListFile(), "bad " + std::to_string(round));
        TavSvcsUserList list(Settings());
        ASSERT_FALSE(list.Load());
        ASSERT_TRUE(list.Save(true));
    }
    // The oldest file keeps the plain name and later ones get the next free number.
    EXPECT_EQ(UsersReadAll(Data() / "users.dir.bad"), "bad 0");
    EXPECT_EQ(UsersReadAll(Data() / "users.dir.bad.1"), "bad 1");
    EXPECT_EQ(UsersReadAll(Data() / "users.dir.bad.2"), "bad 2");
}

TEST_F(UserListTest, GapsBetweenUserFoldersGetEntriesSoNoKeyIsShared)
{
    // Folder 2 is missing, yet it gets an entry: were it skipped, the second user would not
    // receive key 2. The fourth user goes past the highest folder to 4.
    MakeUserFolders(Data(), {"1", "3"});
    // Names that are not user keys may stand beside the user folders; the keys handed out still
    // run from 1 to 4.
    std::filesystem::create_directories(Data() / "Shared");
    std::filesystem::create_directories(Data() / "007");
    TavSvcsUserList list(Settings());
    ASSERT_TRUE(Start(list));
    const char* expected[] = {"1", "2", "3", "4"};
    const char* ids[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        list.Activate(User(ids[i], "", 0));
        EXPECT_STREQ(list.GetActiveKey().CStr(), expected[i]);
    }
    ExpectUserFoldersIntact(Data(), {"1", "3"});
}

TEST_F(UserListTest, TheProfileInFolderOneSurvivesAFirstStartWithoutAList)
{
    MakeUserFolders(Data(), {"1"});
    TavSvcsUserList list(Settings());
    // Load fails for want of a file, so Start goes on to the rebuild, which must leave the
    // existing folder alone.
    ASSERT_TRUE(Start(list));
    ExpectUserFoldersIntact(Data(), {"1"});
    EXPECT_STREQ(list.GetUserFolder().CStr(), "DOCUMENTS:TavSvcsData/1");
    EXPECT_FALSE(std::filesystem::exists(Data() / "users.dir.bad")) << "nothing to move aside";
    // The first sign-in takes entry 1, and with it the profile's folder.
    list.Activate(User("alice", "Alice", 1));
    EXPECT_STREQ(list.GetUserFolder().CStr(), "DOCUMENTS:TavSvcsData/1");
}

TEST_F(UserListTest, AKeyedListNeedsItsKey)
{
    TavSvcsUserList list(Settings("storage-key"));
    ASSERT_TRUE(Start(list));
    list.Activate(User("alice", "Alice", 1));
    ASSERT_TRUE(list.Save(false));
    const std::string bytes = UsersReadAll(ListFile());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], '\x14');
    // The id cannot be read in the stored bytes.
    EXPECT_EQ(bytes.find("alice"), std::string::npos);
    TavSvcsUserList keyed(Settings("storage-key"));
    EXPECT_TRUE(keyed.Load());
    // The same bytes are refused when the settings lack the key they were written with.
    TavSvcsUserList plain(Settings(""));
    EXPECT_FALSE(plain.Load());
}

TEST_F(UserListTest, AnActiveKeyThatIsNotAFolderNameIsRefused)
{
    // A key becomes the last part of the user's folder path, so "../../x" would lead out of the
    // data folder. "0", an empty key and "01" with its leading zero are refused too.
    for (const char* key : {"../../x", "0", "", "01"}) {
        const std::string users = std::string("\"users\":{\"") + key + R"(":{"id":"a","name":"","src":"email"}})";
        const std::string active = std::string("\"active\":\"") + key + "\"";
        // The digest is correct for these contents, so a refusal can only come from the key
        // itself.
        const std::string text =
            "{" + users + "," + active + ",\"sec\":\"" + Sec("\"version\":2", users, active) + "\",\"version\":2}";
        TavSvcsUserList list(Settings());
        EXPECT_FALSE(list.LoadFromText(text.data(), text.size())) << key;
    }
}

} // namespace
