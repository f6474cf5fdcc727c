/*
 * Raises conflicts on a CloudDelegate whose container lies in a temporary folder, and checks what
 * reaches the callback and what stays on disk. The fixture establishes shared.dat with the default
 * text, AddConflict puts other versions beside it, and handling the conflict calls Collect, which
 * copies the result into file-level globals for the expectations. SetUp clears those globals, so
 * no test sees the calls of an earlier one. The resolving tests take their choice from
 * ConflictVersions, after HandleConflict has run.
 */
#include "CloudContainer.h"
#include "CloudDelegate.h"
#include "CloudHelper.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shell = platform::shell;

namespace {

std::vector<std::string> g_table;
int32_t g_count = -1;
int32_t g_failed = -1;
int g_calls = 0;

// Builds each string from pointer and length, so the data needs no terminator and the copies
// outlive the table. With a count of 0 the table pointer is not touched.
void Collect(const TavCloudVersionData* table, int32_t count, int32_t failed)
{
    g_table.clear();
    for (int32_t i = 0; i < count; ++i)
        g_table.emplace_back(reinterpret_cast<const char*>(table[i].data), table[i].length);
    g_count = count;
    g_failed = failed;
    ++g_calls;
}

class CloudDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::CloudContainer::Reset();
        shell::CloudContainer::SetRoot(m_dir.Path() / "iCloud");
        std::filesystem::create_directories(m_dir.Path() / "docs");
        TavFile::SetDocumentsDirectory((m_dir.Path() / "docs").c_str());
        g_table.clear();
        // -1 tells "not called yet" from the count of 0 that a failure reports.
        g_count = g_failed = -1;
        g_calls = 0;
        // Needs the container root and the documents folder set above; a failure here skips the
        // test body.
        ASSERT_TRUE(m_delegate.EstablishDocument("shared.dat"));
        m_delegate.SetCloudCallback(Collect);
        m_item = CloudHelper::UbiquityDocumentsFileURL("shared.dat");
    }
    void TearDown() override { shell::CloudContainer::Reset(); }
    void AddConflict(const std::string& content)
    {
        std::string error;
        ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(m_item, content, error)) << error;
    }
    std::string Read() const
    {
        std::ifstream in(m_item);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    tavtest::TempDir m_dir;
    CloudDelegate m_delegate;
    std::filesystem::path m_item;
};

TEST_F(CloudDelegateTest, AConflictCollectsTheCurrentVersionFirstThenTheOthers)
{
    AddConflict("theirs");
    AddConflict("another");
    m_delegate.DocumentStateChanged(CloudDocument::kStateInConflict);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_failed, 0);
    EXPECT_EQ(g_count, 3);
    EXPECT_EQ(g_table, (std::vector<std::string>{CloudDelegate::kDefaultData, "theirs", "another"}));
    ASSERT_EQ(m_delegate.ConflictVersions().size(), 3u);
    EXPECT_TRUE(m_delegate.ConflictVersions()[0].current);
    EXPECT_TRUE(m_delegate.ConflictVersions()[1].unresolvedConflict);
}

TEST_F(CloudDelegateTest, AConflictCollectsAtMostTheTableSize)
{
    for (int i = 0; i < CloudDelegate::kMaxVersions + 5; ++i)
        AddConflict("v" + std::to_string(i));
    m_delegate.HandleConflict();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_failed, 0);
    EXPECT_EQ(g_count, CloudDelegate::kMaxVersions);
    EXPECT_EQ(g_table.front(), CloudDelegate::kDefaultData);
    // Slot 0 is the current version, so conflict v0 sits in slot 1 and the last slot, kMaxVersions
    // - 1, holds number kMaxVersions - 2. The six later ones are dropped.
    EXPECT_EQ(g_table.back(), "v" + std::to_string(CloudDelegate::kMaxVersions - 2));
}

TEST_F(CloudDelegateTest, ResolvingToAnOtherVersionReplacesTheFileAndRemovesTheRest)
{
    AddConflict("theirs");
    AddConflict("another");
    m_delegate.HandleConflict();
    // A copy, so the choice does not hang on the delegate's list while it resolves. Index 1 is
    // "theirs", the first conflict added.
    const shell::FileVersion chosen = m_delegate.ConflictVersions()[1];
    m_delegate.ResolveConflictsToVersion(chosen);
    EXPECT_EQ(Read(), "theirs");
    EXPECT_TRUE(shell::FileVersions::OtherVersionsOfItem(m_item).empty());
    EXPECT_TRUE(shell::FileVersions::UnresolvedConflictVersionsOfItem(m_item).empty());
}

TEST_F(CloudDelegateTest, ResolvingToTheCurrentVersionKeepsTheFile)
{
    AddConflict("theirs");
    m_delegate.HandleConflict();
    m_delegate.ResolveConflictsToVersion(m_delegate.ConflictVersions()[0]);
    EXPECT_EQ(Read(), CloudDelegate::kDefaultData);
    EXPECT_TRUE(shell::FileVersions::OtherVersionsOfItem(m_item).empty());
}

TEST_F(CloudDelegateTest, AMissingVersionEndsWithTheFailureCall)
{
    AddConflict("theirs");
    // The conflict stays recorded while the current file is gone: the callback still comes once,
    // with no partial table.
    std::filesystem::remove(m_item);
    m_delegate.HandleConflict();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_failed, 1);
    EXPECT_EQ(g_count, 0);
}

} // namespace
