// The anim_network_names command as the build runs it: exit status and the
// refusals on standard error.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The arguments pass through the shell, so callers quote the paths they build in. Each run
// truncates errorFile, so ReadText afterwards sees the messages of the latest run alone.
int RunCommand(const std::string& arguments, const std::filesystem::path& errorFile)
{
    const std::string command =
        std::string(ANIM_NETWORK_NAMES_COMMAND) + " " + arguments + " 2> '" + errorFile.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A command that did not exit by itself
    // gives -1, which none of the expected codes 0, 1 and 2 can match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Exit status 0 means the unit was written, 1 that the lists were refused, and 2 that the
// arguments themselves do not fit together. The steps share one errors file and one good output
// folder.
TEST(AnimNetworkNamesCommand, WritesTheUnitOrRefusesWithFileAndLine)
{
    tavtest::TempDir dir;
    const std::filesystem::path errors = dir.Path() / "errors.txt";
    const std::filesystem::path out = dir.Path() / "out";
    const std::string lists = ANIM_NETWORK_LISTS_DIR;
    const std::string good = "--network main --requests '" + lists + "/main_requests.txt' --nodes '" + lists +
                             "/main_nodes.txt' --out '" + out.string() + "'";
    ASSERT_EQ(RunCommand(good, errors), 0) << ReadText(errors);
    EXPECT_TRUE(std::filesystem::exists(out / "AnimNetworkIdsMain.h"));
    EXPECT_TRUE(std::filesystem::exists(out / "AnimNetworkIdsMain.cpp"));

    // The node list with one read mark dropped in the head-look group.
    std::ifstream in(lists + "/main_nodes.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string spoiled = text.str();
    // The leading newline ties the match to the start of a line, so a longer index that ends in
    // 1310 cannot match.
    const std::string line = "\n1310 r DeflectLeft|Deflect_Left|Bumblo_palm_out_mid\n";
    const size_t at = spoiled.find(line);
    ASSERT_NE(at, std::string::npos);
    // Offset 0 is the newline, 1 to 4 hold 1310 and 5 is the space, so offset 6 is the read mark.
    // Changing it in place leaves 14 marks in a slice that needs 15.
    spoiled[at + 6] = '-';
    const std::filesystem::path nodes = dir.Path() / "nodes.txt";
    std::ofstream(nodes, std::ios::binary) << spoiled;
    // A folder of its own, because out already holds files from the good run and could not show
    // that a refusal writes nothing.
    const std::filesystem::path otherOut = dir.Path() / "other";
    EXPECT_EQ(RunCommand("--network main --requests '" + lists + "/main_requests.txt' --nodes '" + nodes.string() +
                      "' --out '" + otherOut.string() + "'",
                  errors),
              1);
    const std::string message = ReadText(errors);
    EXPECT_NE(message.find(nodes.string() + ":"), std::string::npos) << message;
    EXPECT_NE(message.find("entries 1291 to 1445 mark 14 as read; game code reads 15"), std::string::npos)
        << message;
    EXPECT_FALSE(std::filesystem::exists(otherOut));

    // An unknown network is an argument error, unlike the known network below.
    EXPECT_EQ(RunCommand("--network heron --requests a --nodes b --out c", errors), 2);
    EXPECT_EQ(RunCommand("--network chicken --requests a --nodes b --out c", errors), 1); // known; no lists
    // The event names take one list, and only it.
    ASSERT_EQ(RunCommand("--network events --names '" + lists + "/event_names.txt' --out '" + out.string() + "'",
                         errors),
              0)
        << ReadText(errors);
    EXPECT_TRUE(std::filesystem::exists(out / "AnimEventNames.h"));
    EXPECT_EQ(RunCommand("--network events --requests a --nodes b --out c", errors), 2);
    EXPECT_EQ(RunCommand("--network main --names a --out c", errors), 2);
    EXPECT_EQ(RunCommand("--network main --requests a", errors), 2);
}
