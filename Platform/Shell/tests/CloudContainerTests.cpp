/*
 * Tests the cloud container's file versions and its metadata query on real files below a temporary
 * directory. The fixture points the container's static root there before each test and resets it
 * afterwards, so one test's root does not reach the next. The version tests store conflicting
 * copies of an item and follow them through listing, resolving, replacing, removal and a move into
 * the container. The query test makes display refreshes by hand and counts the result lists its
 * callback receives.
 */
#include "Application.h"
#include "ApplicationDelegate.h"
#include "CloudContainer.h"
#include "HeadlessDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace shell = platform::shell;

namespace {

class CloudContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::CloudContainer::Reset();
        shell::CloudContainer::SetRoot(m_dir.Path() / "iCloud");
        // The root must be set before this lookup, as the returned folder depends on it; the
        // result is dereferenced unchecked, so a container has to exist by now.
        m_documents = *shell::CloudContainer::URLForUbiquityContainer(nullptr) / "Documents";
        std::filesystem::create_directories(m_documents);
    }
    void TearDown() override { shell::CloudContainer::Reset(); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next line of a test reads it. An existing file is overwritten.
    static void Write(const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    tavtest::TempDir m_dir;
    std::filesystem::path m_documents;
};

class Quiet : public shell::ApplicationDelegate {
public:
    bool DidFinishLaunching(shell::Application&, const shell::LaunchOptions&) override { return true; }
};

TEST_F(CloudContainerTest, AConflictingWriteKeepsAnUnresolvedVersionOutOfTheListing)
{
    const std::filesystem::path item = m_documents / "save.dat";
    std::string error;
    // The item does not exist yet, so there is nothing to conflict with and the call is refused.
    EXPECT_FALSE(shell::FileVersions::AddConflictingVersion(item, "theirs", error));
    Write(item, "mine");
    ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(item, "theirs", error)) << error;
    ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(item, "later", error)) << error;

    const shell::FileVersion current = shell::FileVersions::CurrentVersionOfItem(item);
    EXPECT_TRUE(current.current);
    EXPECT_EQ(current.url, item);
    // Versions are expected in the order they were added: "theirs", then "later".
    std::vector<shell::FileVersion> others = shell::FileVersions::OtherVersionsOfItem(item);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(Read(others[0].url), "theirs");
    EXPECT_EQ(Read(others[1].url), "later");
    EXPECT_FALSE(others[0].current);
    EXPECT_TRUE(others[0].unresolvedConflict);
    // Only the item itself is in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_documents), std::filesystem::directory_iterator()), 1);

    // Marking changes both the object passed in and the stored state: the fresh lookup below finds
    // only one of the two versions still unresolved.
    shell::FileVersions::MarkResolved(others[0]);
    EXPECT_FALSE(others[0].unresolvedConflict);
    EXPECT_EQ(shell::FileVersions::UnresolvedConflictVersionsOfItem(item).size(), 1u);

    ASSERT_TRUE(shell::FileVersions::ReplaceItem(others[1], error)) << error;
    EXPECT_EQ(Read(item), "later");
    ASSERT_TRUE(shell::FileVersions::RemoveOtherVersionsOfItem(item, error)) << error;
    EXPECT_TRUE(shell::FileVersions::OtherVersionsOfItem(item).empty());
}

// Names in the versions folder that are not six digits (a synced stray, an
// editor's backup) are neither versions nor a number to count on from.
TEST_F(CloudContainerTest, StrayNamesInTheVersionsFolderAreIgnored)
{
    const std::filesystem::path item = m_documents / "save.dat";
    Write(item, "mine");
    std::string error;
    ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(item, "theirs", error)) << error;
    // The folder is taken from a listed version's path, so the test need not know where versions
    // are kept. With an empty list, at() throws and fails the test instead of reading out of
    // bounds.
    const std::filesystem::path folder = shell::FileVersions::OtherVersionsOfItem(item).at(0).url.parent_path();
    for (const char* stray : {"zzz", "notes.txt", "12345", "00000x", "1234567", "99999999999999999999", "-00001"})
        Write(folder / stray, "stray");
    // Version 000000 exists already, so this one must become 000001. Counting on from 1234567
    // would give another name, and the twenty-digit stray is too large for a 64-bit integer.
    ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(item, "later", error)) << error;
    const std::vector<shell::FileVersion> others = shell::FileVersions::OtherVersionsOfItem(item);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].url.filename(), "000000");
    EXPECT_EQ(others[1].url.filename(), "000001");
    EXPECT_EQ(Read(others[1].url), "later");
}

TEST_F(CloudContainerTest, VersionsMoveWithTheItem)
{
    const std::filesystem::path local = m_dir.Path() / "local.dat";
    Write(local, "mine");
    std::string error;
    // An item outside the container can have versions too; the move below has to take them along,
    // leaving none listed under the old path.
    ASSERT_TRUE(shell::FileVersions::AddConflictingVersion(local, "theirs", error));
    ASSERT_TRUE(shell::CloudContainer::SetUbiquitous(true, local, m_documents / "local.dat", error)) << error;
    EXPECT_TRUE(shell::FileVersions::OtherVersionsOfItem(local).empty());
    EXPECT_EQ(shell::FileVersions::OtherVersionsOfItem(m_documents / "local.dat").size(), 1u);
}

TEST_F(CloudContainerTest, AStartedQueryHearsChangesOnDisplayRefreshes)
{
    shell::HeadlessDriver driver;
    Quiet delegate;
    shell::Application app(driver, delegate);
    app.Launch();

    // Written before the query starts, so that the first gathering already has a result to report.
    Write(m_documents / "a", "1");
    std::vector<std::vector<std::string>> heard;
    shell::MetadataQuery query(m_documents, [&](shell::MetadataQuery& q) { heard.push_back(q.Results()); });
    EXPECT_FALSE(query.Poll()); // not started
    // Start calls back before it returns; the count of one also shows that the earlier Poll
    // reported nothing.
    query.Start();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::vector<std::string>{"a"});

    app.DisplayRefresh();
    EXPECT_EQ(heard.size(), 1u); // nothing changed

    Write(m_documents / "b", "2");
    app.DisplayRefresh();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (std::vector<std::string>{"a", "b"}));

    // A change to a modification time counts too.
    std::filesystem::last_write_time(m_documents / "a",
                                     std::filesystem::last_write_time(m_documents / "a") - std::chrono::hours(1));
    // Updates are turned off before any refresh has seen the new time. The change is held back,
    // not lost: the count stays at 2, then reaches 3 on the first refresh after updates are
    // enabled again.
    query.DisableUpdates();
    app.DisplayRefresh();
    EXPECT_EQ(heard.size(), 2u);
    query.EnableUpdates();
    app.DisplayRefresh();
    EXPECT_EQ(heard.size(), 3u);

    // Once stopped, the query no longer reacts to refreshes, so the new file "c" leaves the count
    // at 3.
    query.Stop();
    Write(m_documents / "c", "3");
    app.DisplayRefresh();
    EXPECT_EQ(heard.size(), 3u);
}

} // namespace
