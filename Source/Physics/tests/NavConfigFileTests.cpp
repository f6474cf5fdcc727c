// The level's navigation configuration file.

#include "NavConfigFile.h"
#include "NavMeshGenerator.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstring>
#include <string>
#include <vector>

namespace nav_config_file_tests {

// Nearly every element has a value of its own, so two fields read into each other's place would
// show; just TumboHeight and DetailSampleError share 1. The refusal cases below edit this text by
// exact match, so a value changed here has to be changed there too.
const std::string kValid = R"(<?xml version="1.0" encoding="UTF-8"?>
<NavConfig>
  <CellSize>0.1</CellSize>
  <CellHeight>0.05</CellHeight>
  <TileSize>48</TileSize>
  <TumboHeight>1.0</TumboHeight>
  <TumboMaxClimb>0.25</TumboMaxClimb>
  <TumboRadius>0.3</TumboRadius>
  <MaxEdgeLength>12</MaxEdgeLength>
  <MaxEdgeError>1.3</MaxEdgeError>
  <RegionMinSize>8</RegionMinSize>
  <RegionMergeSize>20</RegionMergeSize>
  <DetailSampleDistance>6</DetailSampleDistance>
  <DetailSampleError>1</DetailSampleError>
  <WalkableSlopeAngle>45</WalkableSlopeAngle>
</NavConfig>)";

int32_t Parse(std::string text, NavBuildSettings* out, TavStringT* error = nullptr)
{
    // The parser is given a pointer and no length, so the copy needs its own terminating null. The
    // copy also keeps the parser's hands off the shared text.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return NavConfigFile::Parse(buffer.data(), out, error);
}

// Replaces the first occurrence only. Text that is not found fails the test, since a case would
// otherwise run on the unedited, valid file.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(NavConfigFile, ReadsEveryParameter)
{
    NavBuildSettings s;
    ASSERT_EQ(Parse(kValid, &s), 1);
    EXPECT_FLOAT_EQ(s.cellSize, 0.1f);
    EXPECT_FLOAT_EQ(s.cellHeight, 0.05f);
    EXPECT_FLOAT_EQ(s.tileSize, 48.0f);
    // The elements named Tumbo fill the fields named agent.
    EXPECT_FLOAT_EQ(s.agentHeight, 1.0f);
    EXPECT_FLOAT_EQ(s.agentClimb, 0.25f);
    EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
    EXPECT_FLOAT_EQ(s.edgeLength, 12.0f);
    EXPECT_FLOAT_EQ(s.edgeError, 1.3f);
    EXPECT_FLOAT_EQ(s.regionMinSize, 8.0f);
    EXPECT_FLOAT_EQ(s.regionMergeSize, 20.0f);
    EXPECT_FLOAT_EQ(s.detailSampleDistance, 6.0f);
    EXPECT_FLOAT_EQ(s.detailSampleError, 1.0f);
    EXPECT_FLOAT_EQ(s.walkableSlope, 45.0f);
}

TEST(NavConfigFile, RefusesBadFilesAndChangesNothing)
{
    // Apart from the first case, each is the valid file with one thing changed, so a refusal can
    // be put down to that change.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not XML", "<NavConfig><CellSize>0.1</NavConfig"},
        {"another root", Replace(Replace(kValid, "<NavConfig>", "<Nav>"), "</NavConfig>", "</Nav>")},
        {"missing element", Replace(kValid, "<TileSize>48</TileSize>", "")},
        {"repeated element", Replace(kValid, "<TileSize>48</TileSize>", "<TileSize>48</TileSize><TileSize>4</TileSize>")},
        {"not a number", Replace(kValid, "<CellSize>0.1</CellSize>", "<CellSize>fine</CellSize>")},
        {"trailing text", Replace(kValid, "<CellSize>0.1</CellSize>", "<CellSize>0.1m</CellSize>")},
        {"zero cell size", Replace(kValid, "<CellSize>0.1</CellSize>", "<CellSize>0</CellSize>")},
        {"infinite", Replace(kValid, "<CellHeight>0.05</CellHeight>", "<CellHeight>inf</CellHeight>")},
        {"not a number at all", Replace(kValid, "<TumboRadius>0.3</TumboRadius>", "<TumboRadius>nan</TumboRadius>")},
        {"negative climb", Replace(kValid, "<TumboMaxClimb>0.25</TumboMaxClimb>", "<TumboMaxClimb>-1</TumboMaxClimb>")},
        {"steeper than a wall", Replace(kValid, "<WalkableSlopeAngle>45</", "<WalkableSlopeAngle>91</")},
        {"tile wider than a byte", Replace(kValid, "<TileSize>48</TileSize>", "<TileSize>250</TileSize>")},
        {"radius too wide", Replace(kValid, "<TumboRadius>0.3</TumboRadius>", "<TumboRadius>11</TumboRadius>")},
    };
    for (const auto& c : cases) {
        NavBuildSettings s;
        // A marker value that differs from the file's 0.1. CellSize is the first element, so a
        // parser that stored values as it read them would have overwritten the 7 before it met,
        // for example, the bad TileSize.
        s.cellSize = 7.0f;
        TavStringT error;
        // The cases share these lines, so the name in the message is what tells a failing one
        // apart.
        EXPECT_EQ(Parse(c.text, &s, &error), 0) << c.name;
        EXPECT_FLOAT_EQ(s.cellSize, 7.0f) << c.name;
        EXPECT_GT(std::strlen(error.CStr()), 0u) << c.name;
    }
}

TEST(NavConfigFile, LoadsThroughTheFileLayerAndRefusesAMissingFile)
{
    tavtest::TempDir temp;
    {
        // The inner block closes the stream, which writes out its buffer before Load opens the
        // file.
        std::ofstream out(temp.Path() / "NavConfig.xml", std::ios::binary);
        out << kValid;
    }
    // The directory is set before the file system starts, and Load is then given a name relative
    // to it.
    TavFile::SetResourceDirectory(temp.Str().c_str());
    TavFile::InitialiseFileSystem();
    NavBuildSettings s;
    TavStringT error;
    // Not a fatal check, so that a failed load still reaches the shutdown at the end and does not
    // leave the file system running for later tests.
    EXPECT_EQ(NavConfigFile::Load("NavConfig.xml", &s, &error), 1) << error.CStr();
    EXPECT_FLOAT_EQ(s.tileSize, 48.0f);
    NavBuildSettings untouched;
    // As with the cell size above, 3 is neither the file's value nor one that a failed load should
    // bring, so any write would show.
    untouched.tileSize = 3.0f;
    EXPECT_EQ(NavConfigFile::Load("Missing.xml", &untouched, &error), 0);
    EXPECT_FLOAT_EQ(untouched.tileSize, 3.0f);
    EXPECT_GT(std::strlen(error.CStr()), 0u);
    TavFile::ShutdownFileSystem();
}

} // namespace nav_config_file_tests
