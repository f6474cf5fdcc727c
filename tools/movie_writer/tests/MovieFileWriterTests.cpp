// The movie writer: the header and frames it writes read back through the
// platform's reader; bad specs write nothing.

#include "MovieFileWriter.h"

#include "AssetReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace moviewriter;

TEST(MovieFileWriter, WritesHeaderAndFramesTheReaderAccepts)
{
    // Width, height and frame count all differ, so swapped header fields would show.
    const MovieSpec spec = PatternMovie(3, 2, 4, 25'000);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteMovieBytes(spec, &bytes, &error)) << error;
    ASSERT_EQ(bytes.size(), 32u + 4 * 3 * 2 * 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TMOV");
    EXPECT_EQ(bytes[8], 3);
    EXPECT_EQ(bytes[12], 2);
    // 25000 does not fit one byte: 168 | 97 << 8. The other fields checked here are small enough
    // for their lowest byte alone.
    EXPECT_EQ(bytes[16] | bytes[17] << 8, 25'000);
    EXPECT_EQ(bytes[20], 4);
    EXPECT_EQ(bytes[24], 1);
    auto asset = platform::movie::Asset::FromBytes(std::string(bytes.begin(), bytes.end()), &error);
    ASSERT_TRUE(asset) << error;
    // 25000 thousandths is 25 frames a second, so 4 frames last 0.16 s.
    EXPECT_DOUBLE_EQ(asset->Info().DurationSeconds(), 4 / 25.0);
    std::vector<uint8_t> frame(3 * 2 * 4);
    // Reading the last frame also proves the offset past the three before it; its blue bytes are
    // all 3.
    ASSERT_TRUE(asset->ReadFrame(3, frame.data()));
    EXPECT_EQ(frame, spec.frames[3]);
}

TEST(MovieFileWriter, RefusesBadSpecsAndWritesNothing)
{
    struct Case {
        const char* name;
        MovieSpec spec;
    };
    MovieSpec shortFrame = PatternMovie(2, 2, 2);
    // The second frame is cut to 15 of its 16 bytes, so a check of the first frame alone would
    // miss it.
    shortFrame.frames[1].pop_back();
    MovieSpec noTrackWithFrames = PatternMovie(2, 2, 1);
    noTrackWithFrames.videoTracks = 0;
    // The two size cases carry no frames, which leaves the side length as the only thing to
    // refuse.
    const Case cases[] = {
        {"a frame one byte short", shortFrame},
        {"frames without a video track", noTrackWithFrames},
        {"width 0", PatternMovie(0, 2, 0)},
        {"too wide", PatternMovie(4097, 1, 0)},
        {"frame rate 0", PatternMovie(2, 2, 1, 0)},
    };
    tavtest::TempDir dir;
    const std::string path = dir.Str() + "/m.tmov";
    for (const Case& c : cases) {
        // Filled beforehand so the test can tell an untouched output from one that was cleared.
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(WriteMovieBytes(c.spec, &bytes, &error)) << c.name;
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(WriteMovieFile(path, c.spec, &error)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    std::string error;
    ASSERT_TRUE(WriteMovieFile(path, PatternMovie(2, 2, 1), &error)) << error;
    // One 2 x 2 frame is 16 bytes after the 32-byte header.
    EXPECT_EQ(std::filesystem::file_size(path), 32u + 16);
    // The spec is valid here, so the failure comes from the disk: the writer does not create
    // missing folders.
    EXPECT_FALSE(WriteMovieFile(dir.Str() + "/missing/folder/m.tmov", PatternMovie(2, 2, 1), &error));
}

}  // namespace
