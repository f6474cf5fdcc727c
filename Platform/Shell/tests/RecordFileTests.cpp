/*
 * Tests the helpers beneath the shell's record files. Escaping, unescaping and splitting turn
 * fields into tab-separated lines and back, while ReplaceFile and ReplacePrivateFile put whole
 * files in place. The file tests read the result back from a temporary folder, after failed writes
 * as well as good ones.
 */
#include "internal/RecordFile.h"
#include "PrivateFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace platform::shell::internal;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(RecordFileTest, FieldsSurviveEscapingWithTheirSeparators)
{
    // The "back\slash\t" case holds a real backslash followed by the letter t, which must come
    // back as those two characters and not as a tab.
    const std::string cases[] = {"", "plain", "tab\there", "two\nlines\r\n", "back\\slash\\t", "é ü 日本", "\\"};
    for (const std::string& text : cases) {
        const std::string escaped = EscapeField(text);
        // A raw tab would split the field in two and a raw line end would cut the record short.
        EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos) << text;
        std::string back;
        ASSERT_TRUE(UnescapeField(escaped, back)) << text;
        EXPECT_EQ(back, text);
    }
}

TEST(RecordFileTest, BrokenEscapesAreRefused)
{
    std::string out;
    // A backslash at the very end has nothing to escape, and q is not a known escape. Both fail
    // rather than being passed through as they are.
    EXPECT_FALSE(UnescapeField("ends with \\", out));
    EXPECT_FALSE(UnescapeField("unknown \\q", out));
}

TEST(RecordFileTest, LinesSplitAtEveryTab)
{
    EXPECT_EQ(SplitFields("a\tb\t\tc"), (std::vector<std::string>{"a", "b", "", "c"}));
    // There is always one more field than there are tabs, so an empty line gives one empty field
    // and "a" with a tab after it gives two.
    EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitFields("a\t"), (std::vector<std::string>{"a", ""}));
}

TEST(RecordFileTest, ReplacingWritesTheWholeFileAndLeavesNoTemporary)
{
    tavtest::TempDir folder;
    // Neither of these two folders exists yet; ReplaceFile has to create both.
    const std::filesystem::path sub = folder.Path() / "made" / "here";
    ASSERT_TRUE(ReplaceFile(sub, "records.txt", "first\n"));
    ASSERT_TRUE(ReplaceFile(sub, "records.txt", "second\n"));
    EXPECT_EQ(ReadAll(sub / "records.txt"), "second\n");
    EXPECT_FALSE(std::filesystem::exists(sub / "records.txt.tmp"));
}

TEST(RecordFileTest, AFailedReplaceKeepsThePreviousFile)
{
    tavtest::TempDir folder;
    ASSERT_TRUE(ReplaceFile(folder.Path(), "records.txt", "kept\n"));
    // A folder where the temporary file must go makes the write fail.
    std::filesystem::create_directory(folder.Path() / "records.txt.tmp");
    EXPECT_FALSE(ReplaceFile(folder.Path(), "records.txt", "lost\n"));
    // The failure comes before the old file is touched, so its text is unchanged.
    EXPECT_EQ(ReadAll(folder.Path() / "records.txt"), "kept\n");
}

// The sandboxes' receipts and scores go through the same writer: only the
// user may read what it leaves, and a missing folder is an error, not a file
// written somewhere else.
TEST(RecordFileTest, PrivateFilesAreTheUsersOnlyAndNeedTheirFolder)
{
    tavtest::TempDir folder;
    const std::filesystem::path path = folder.Path() / "queue.json";
    ASSERT_TRUE(platform::shell::ReplacePrivateFile(path, std::string(70000, 'x')));
    EXPECT_EQ(ReadAll(path).size(), 70000u);
    const auto permissions = std::filesystem::status(path).permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_FALSE(platform::shell::ReplacePrivateFile(folder.Path() / "absent" / "queue.json", "lost"));
    // Unlike ReplaceFile, the private writer must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "absent"));
}
