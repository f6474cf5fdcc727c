/*
 * Checks the keychain through its public calls and, beside them, the file on disk, since the rules
 * concern both: what a call returns, and what is left in the file afterwards. The fixture points
 * the sandbox settings at a file in a temporary folder and resets the keychain around each test.
 * Several tests first store a good item, then cause a failure and compare the file's bytes with
 * those from before.
 */
#include "Keychain.h"
#include "StoreSandbox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace platform::store;

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { UseFile(dir.Str() + "/keychain.json"); }
    // The settings are shared by the whole process, so they go back to the defaults; otherwise a
    // later test would inherit this one's path.
    void TearDown() override
    {
        SetSandboxSettings(SandboxSettings{});
        ResetKeychainForTesting();
    }
    void UseFile(const std::string& path)
    {
        SandboxSettings settings;
        settings.keychainFile = path;
        SetSandboxSettings(settings);
        ResetKeychainForTesting();
    }
    // For reads that must succeed. An item that is not there is also a success, returned as
    // nullopt, which keeps "nothing stored" apart from "could not read".
    std::optional<std::string> Read(const std::string& service, const std::string& account)
    {
        std::optional<std::string> out;
        std::string error;
        EXPECT_TRUE(KeychainRead(service, account, out, &error)) << error;
        return out;
    }
    std::string Path() const { return dir.Str() + "/keychain.json"; }

    tavtest::TempDir dir;
};

TEST_F(KeychainTest, ItemsAreKeptPerServiceAndAccountInAPrivateFile)
{
    EXPECT_EQ(Read("svc", "a"), std::nullopt);
    ASSERT_TRUE(KeychainStore("svc", "a", "1", nullptr));
    ASSERT_TRUE(KeychainStore("svc", "b", "two", nullptr));
    ASSERT_TRUE(KeychainStore("other", "a", "elsewhere", nullptr));
    ASSERT_TRUE(KeychainStore("svc", "a", "replaced", nullptr));
    EXPECT_EQ(Read("svc", "a"), "replaced");
    EXPECT_EQ(Read("svc", "b"), "two");
    EXPECT_EQ(Read("other", "a"), "elsewhere");

    struct stat info {};
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file may stay beside the keychain after a store, as it could hold the same
    // passwords.
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));

    // What the file holds is what the next run reads.
    std::vector<KeychainItem> items;
    ASSERT_TRUE(ParseKeychainFile(ReadAll(Path()), items, nullptr));
    // Four stores leave three items, because the second store to "svc" and "a" replaced the first.
    EXPECT_EQ(items.size(), 3u);

    ASSERT_TRUE(KeychainDelete("svc", "a", nullptr));
    EXPECT_TRUE(KeychainDelete("svc", "a", nullptr)) << "deleting what is not there is no error";
    EXPECT_EQ(Read("svc", "a"), std::nullopt);
    EXPECT_EQ(Read("other", "a"), "elsewhere");
}

TEST_F(KeychainTest, WithoutAFileTheKeychainLastsTheRun)
{
    UseFile("");
    ASSERT_TRUE(KeychainStore("svc", "a", "5", nullptr));
    EXPECT_EQ(Read("svc", "a"), "5");
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(KeychainTest, AnUnusableFileReadsAsEmptyAndIsNeverWrittenOver)
{
    ASSERT_TRUE(KeychainStore("svc", "a", "1", nullptr));
    const std::string good = ReadAll(Path());
    // Each case spoils one thing. The last keeps the good text and changes only the mode, so the
    // refusal there can come only from the file being readable by others.
    const struct {
        const char* name;
        std::string text;
        mode_t mode;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), 0600},
        {"not JSON", "\x01\x02garbage", 0600},
        {"unknown version", R"({"keychain":2,"items":[]})", 0600},
        {"item lacks password", R"({"keychain":1,"items":[{"service":"svc","account":"a"}]})", 0600},
        {"item repeats",
         R"({"keychain":1,"items":[{"service":"s","account":"a","password":"1"},)"
         R"({"service":"s","account":"a","password":"2"}]})",
         0600},
        {"open to others", good, 0644},
    };
    // The keychain is not reset after the good store above, so the first case passes only if the
    // read goes back to the file instead of answering from what was stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the mode is set and the keychain looks at it.
            std::ofstream(Path(), std::ios::binary | std::ios::trunc) << c.text;
        }
        ::chmod(Path().c_str(), c.mode);
        // Starts with a value to show that a failed read clears it, so a caller that ignores the
        // result cannot take an old password for the stored one.
        std::optional<std::string> out = "stale";
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(KeychainRead("svc", "a", out, &error));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, std::nullopt);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(logged.find("keychain"), std::string::npos);
        EXPECT_FALSE(KeychainStore("svc", "b", "secret-value", &error));
        EXPECT_FALSE(KeychainDelete("svc", "a", &error));
        // Compared after the store and the delete, since either could have replaced the file with
        // a fresh one and lost what might still be recovered by hand.
        EXPECT_EQ(ReadAll(Path()), c.text) << "the file is kept as it was";
    }
}

TEST_F(KeychainTest, TextThatCannotBeWrittenIsRefusedAndTheFileKept)
{
    ASSERT_TRUE(KeychainStore("svc", "a", "1", nullptr));
    const std::string before = ReadAll(Path());
    std::string error;
    // These two bytes are not valid UTF-8, so they cannot stand in a JSON string.
    EXPECT_FALSE(KeychainStore("svc", "b", std::string("\xff\xfe", 2), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(Path()), before);
    // The password alone is 1048576 bytes, the largest file the sandbox reads; with the JSON
    // around it the file would be over the limit and unreadable on the next run.
    EXPECT_FALSE(KeychainStore("svc", "b", std::string(kMaxSandboxFileBytes, 'x'), &error));
    EXPECT_EQ(ReadAll(Path()), before);
}

TEST_F(KeychainTest, AFolderThatCannotBeWrittenReportsFailure)
{
    UseFile(dir.Str() + "/missing/keychain.json");
    std::string error;
    EXPECT_FALSE(KeychainStore("svc", "a", "1", &error));
    EXPECT_FALSE(error.empty());
    // A missing file reads as empty without an error, and the item whose store failed must not
    // linger in memory as if it had been kept.
    EXPECT_EQ(Read("svc", "a"), std::nullopt);
}

TEST(SandboxSettingsFile, ReadsTheKeychainFile)
{
    SandboxSettings settings;
    ASSERT_TRUE(ParseSandboxSettings(R"({"store":{"keychainFile":"/x/k.json"}})", settings, nullptr));
    EXPECT_EQ(settings.keychainFile, "/x/k.json");
    // A number in place of the path is refused, and the path read before must survive the failed
    // parse.
    EXPECT_FALSE(ParseSandboxSettings(R"({"store":{"keychainFile":3}})", settings, nullptr));
    EXPECT_EQ(settings.keychainFile, "/x/k.json");
}

} // namespace
