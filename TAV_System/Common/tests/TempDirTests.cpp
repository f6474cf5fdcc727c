#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int CountEntries(const std::filesystem::path& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Children that stop without running destructors leave their folders inside
// this process's session folder, which goes when this process exits, instead
// of beside it in the system's temporary folder.
TEST(TempDirDeathTest, FoldersOfStoppedChildrenStayInTheSession)
{
    const std::filesystem::path session = tavtest::TempDir::SessionFolder();
    ASSERT_TRUE(std::filesystem::is_directory(session));
    {
        tavtest::TempDir mine;
        EXPECT_EQ(mine.Path().parent_path(), session);
    }
    const int before = CountEntries(session);

    // A re-executed death test.
    EXPECT_DEATH(
        {
            tavtest::TempDir left;
            std::abort();
        },
        "");
    // A forked child that crashes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tavtest::TempDir left;
        std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);

    EXPECT_EQ(CountEntries(session), before + 2);
    // The session folder outlives both children.
    EXPECT_TRUE(std::filesystem::is_directory(session));
}

} // namespace
