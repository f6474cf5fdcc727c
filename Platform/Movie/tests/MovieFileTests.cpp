// The movie file header checks and the asset reader's frames and states.

#include "AssetReader.h"
#include "MovieFileWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace platform::movie;

// A failed write is recorded against the running test but does not stop it, so the caller may
// still get back whatever the writer had put into the vector.
std::vector<uint8_t> Bytes(const moviewriter::MovieSpec& spec)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(moviewriter::WriteMovieBytes(spec, &out, &error)) << error;
    return out;
}

// Stores the value in place, lowest byte first: 240'001 is 0x0003A981 and lands as 81 A9 03 00.
// The vector must already reach at + 4, because operator[] does not check the range.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every case edits a fresh copy of a valid 3 x 2 movie with two frames, so one case cannot spoil
// the next. The unchanged first case shows that the refusals come from the edits and not from the
// base movie.
TEST(MovieFile, HeaderChecks)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool ok;
    };
    // The rate is held in thousandths, so 240'001 is just past 240 frames per second. The last row
    // claims 4096 x 4096 x 4 = 2^26 bytes a frame and 2^20 frames, 2^46 bytes in all; the low 32
    // bits of that are 0, so a size worked out in 32 bits would ask for no pixel data.
    const Case cases[] = {
        {"as written", [](std::vector<uint8_t>&) {}, true},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, false},
        {"version 2", [](std::vector<uint8_t>& b) { Put32(b, 4, 2); }, false},
        {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 8, 0); }, false},
        {"width 4097", [](std::vector<uint8_t>& b) { Put32(b, 8, 4097); }, false},
        {"height 0", [](std::vector<uint8_t>& b) { Put32(b, 12, 0); }, false},
        {"frame rate 0", [](std::vector<uint8_t>& b) { Put32(b, 16, 0); }, false},
        {"frame rate above 240", [](std::vector<uint8_t>& b) { Put32(b, 16, 240'001); }, false},
        {"one frame more than stored", [](std::vector<uint8_t>& b) { Put32(b, 20, 3); }, false},
        {"a huge frame count", [](std::vector<uint8_t>& b) { Put32(b, 20, 0xFFFFFFFF); }, false},
        {"two tracks", [](std::vector<uint8_t>& b) { Put32(b, 24, 2); }, false},
        {"no track but frames", [](std::vector<uint8_t>& b) { Put32(b, 24, 0); }, false},
        {"reserved set", [](std::vector<uint8_t>& b) { Put32(b, 28, 1); }, false},
        {"a byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        {"a byte extra", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(31); }, false},
        {"width x height overflowing 32 bits", [](std::vector<uint8_t>& b) { Put32(b, 8, 4096), Put32(b, 12, 4096), Put32(b, 20, 1 << 20); }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bytes(moviewriter::PatternMovie(3, 2, 2));
        c.change(bytes);
        std::string error;
        auto asset = Asset::FromBytes(std::string(bytes.begin(), bytes.end()), &error);
        // Result and message have to agree: a refusal gives a null asset together with some error
        // text, a success gives an asset and leaves the text empty.
        EXPECT_EQ(asset != nullptr, c.ok) << c.name;
        EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
    }
}

// Follows one reader through its whole life, from Unknown through Reading to Completed, and checks
// each frame against the spec that the file was written from.
TEST(MovieFile, ReaderHandsOutEveryFrameAsBGRAThenCompletes)
{
    tavtest::TempDir dir;
    const std::string path = dir.Str() + "/m.tmov";
    const moviewriter::MovieSpec spec = moviewriter::PatternMovie(4, 3, 3);
    std::string error;
    ASSERT_TRUE(moviewriter::WriteMovieFile(path, spec, &error)) << error;
    std::shared_ptr<Asset> asset = Asset::Open(path, &error);
    ASSERT_TRUE(asset) << error;
    EXPECT_FALSE(TrackOutput::ForFirstVideoTrack(asset, 0x34324152)) << "only 32-bit BGRA";
    std::unique_ptr<TrackOutput> output = TrackOutput::ForFirstVideoTrack(asset, kPixelFormat32BGRA);
    ASSERT_TRUE(output);
    AssetReader reader(asset);
    EXPECT_FALSE(output->CopyNextSampleBuffer()) << "nothing before reading starts";
    ASSERT_TRUE(reader.AddOutput(*output));
    EXPECT_EQ(reader.Status(), ReaderStatus::Unknown);
    ASSERT_TRUE(reader.StartReading());
    // A second start is turned down without disturbing the one under way, so the state is still
    // Reading afterwards.
    EXPECT_FALSE(reader.StartReading());
    EXPECT_EQ(reader.Status(), ReaderStatus::Reading);
    for (size_t i = 0; i < 3; ++i) {
        std::unique_ptr<SampleBuffer> sample = output->CopyNextSampleBuffer();
        ASSERT_TRUE(sample) << i;
        PixelBuffer& pixels = sample->ImageBuffer();
        EXPECT_EQ(pixels.Width(), 4);
        EXPECT_EQ(pixels.Height(), 3);
        EXPECT_EQ(pixels.PixelFormat(), kPixelFormat32BGRA);
        EXPECT_EQ(pixels.BaseAddress(), nullptr) << "only while locked";
        pixels.LockBaseAddress();
        ASSERT_NE(pixels.BaseAddress(), nullptr);
        // 4 x 3 pixels of 4 bytes make 48 bytes. Comparing them as one run relies on rows of
        // exactly 16 bytes with no padding between them.
        EXPECT_EQ(std::vector<uint8_t>(pixels.BaseAddress(), pixels.BaseAddress() + 48), spec.frames[i]);
        pixels.UnlockBaseAddress();
        // Times count from the start of the movie at 30 frames per second, so the three frames are
        // due at 0, 1/30 and 2/30 s.
        EXPECT_DOUBLE_EQ(sample->PresentationTime(), i / 30.0);
    }
    // Handing out the last frame does not complete the reader. Only the next call, which finds no
    // frame and returns null, moves it on, so a caller has to read until null to see Completed.
    EXPECT_EQ(reader.Status(), ReaderStatus::Reading);
    EXPECT_FALSE(output->CopyNextSampleBuffer());
    EXPECT_EQ(reader.Status(), ReaderStatus::Completed);
}

// The ways a reader ends other than by running out of frames: nothing to read, cancelled halfway,
// and a frame that cannot be fetched.
TEST(MovieFile, NoVideoTrackCancelAndFailure)
{
    // A movie without a track or frames is still a valid file and opens. The missing track shows
    // only when an output is asked for, which gives null, or when reading is started, which leaves
    // the reader Failed.
    moviewriter::MovieSpec silent;
    silent.width = silent.height = 2;
    silent.videoTracks = 0;
    const std::vector<uint8_t> bytes = Bytes(silent);
    auto asset = Asset::FromBytes(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(asset);
    EXPECT_FALSE(TrackOutput::ForFirstVideoTrack(asset, kPixelFormat32BGRA));
    AssetReader empty(asset);
    EXPECT_FALSE(empty.StartReading());
    EXPECT_EQ(empty.Status(), ReaderStatus::Failed);

    const std::vector<uint8_t> movie = Bytes(moviewriter::PatternMovie(2, 2, 5));
    auto video = Asset::FromBytes(std::string(movie.begin(), movie.end()));
    auto output = TrackOutput::ForFirstVideoTrack(video, kPixelFormat32BGRA);
    AssetReader reader(video);
    reader.AddOutput(*output);
    reader.StartReading();
    EXPECT_TRUE(output->CopyNextSampleBuffer());
    // Four of the five frames are still unread here, so the null that follows comes from the
    // cancel and not from the end of the movie.
    reader.CancelReading();
    EXPECT_EQ(reader.Status(), ReaderStatus::Cancelled);
    EXPECT_FALSE(output->CopyNextSampleBuffer());

    // A file cut short after it was opened: the frame cannot be read.
    tavtest::TempDir dir;
    const std::string path = dir.Str() + "/cut.tmov";
    std::string error;
    ASSERT_TRUE(moviewriter::WriteMovieFile(path, moviewriter::PatternMovie(2, 2, 2), &error));
    auto onDisk = Asset::Open(path, &error);
    ASSERT_TRUE(onDisk) << error;
    // The file is cut after Open has passed its size check, since a short file would be refused
    // there. The header runs to byte 32 and a 2 x 2 frame takes 16 bytes, so 40 bytes leave at
    // most 8 for pixels, less than the first frame needs.
    std::filesystem::resize_file(path, 40);
    auto cutOutput = TrackOutput::ForFirstVideoTrack(onDisk, kPixelFormat32BGRA);
    AssetReader cutReader(onDisk);
    cutReader.AddOutput(*cutOutput);
    cutReader.StartReading();
    EXPECT_FALSE(cutOutput->CopyNextSampleBuffer());
    EXPECT_EQ(cutReader.Status(), ReaderStatus::Failed);
    EXPECT_FALSE(Asset::Open(dir.Str() + "/none.tmov", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace

#include "CountingNew.h"

namespace {

// Samples are given back through ReleaseSampleBuffer instead of being dropped, which lets the
// output use them again. Letting the pointer go out of scope would free the sample and make the
// next frame allocate.
TEST(MovieFile, ASteadyStreamAllocatesNothingPerFrame)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(moviewriter::WriteMovieBytes(moviewriter::PatternMovie(8, 8, 6), &bytes, &error)) << error;
    auto asset = platform::movie::Asset::FromBytes(std::string(bytes.begin(), bytes.end()));
    auto output = platform::movie::TrackOutput::ForFirstVideoTrack(asset, platform::movie::kPixelFormat32BGRA);
    platform::movie::AssetReader reader(asset);
    reader.AddOutput(*output);
    reader.StartReading();
    output->ReleaseSampleBuffer(output->CopyNextSampleBuffer());  // warm-up
    const uint64_t before = TavTest::newCalls();
    // The warm-up took frame 0, so the counted loop sees frames 1 to 4 of the 6 and does not touch
    // the end of the movie.
    for (int i = 0; i < 4; ++i) {
        auto sample = output->CopyNextSampleBuffer();
        ASSERT_TRUE(sample);
        sample->ImageBuffer().LockBaseAddress();
        EXPECT_EQ(sample->ImageBuffer().BaseAddress()[0], i + 1);  // blue = frame index
        sample->ImageBuffer().UnlockBaseAddress();
        output->ReleaseSampleBuffer(std::move(sample));
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
}

}  // namespace
