// The movie texture streamer over a recording device: the first frame only
// makes the texture, later frames upload, the texture goes before the
// status says finished.

#include "Movie/MovieTextureStreamer.h"

#include "Movie/TavMovie.h"
#include "MovieFileWriter.h"
#include "TavMemory.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> uploads;
};
// Global because the device functions below are lambdas without captures; SetUp replaces it for
// each test.
Recorder g_rec;
char g_fakeTexture;
// Only an address to compare with. There is no TavTexture behind it, so nothing may dereference
// it.
TavTexture* const kTexture = reinterpret_cast<TavTexture*>(&g_fakeTexture);

// Each device function appends one line to the same list, so a test can check the order of calls
// across functions as well as their arguments.
MovieTextureDevice RecordingDevice()
{
    MovieTextureDevice d;
    // Answers true, as a device whose context could be made current.
    d.makeContextCurrent = [] { g_rec.calls.push_back("current"); return true; };
    d.createTexture = [](TavMemoryId* id, int32_t w, int32_t h, int32_t levels, int32_t format, int32_t flags) {
        g_rec.calls.push_back("create " + std::string(id->GetName()) + " " + std::to_string(w) + "x" +
                              std::to_string(h) + " levels " + std::to_string(levels) + " format " +
                              std::to_string(format) + " flags " + std::to_string(flags));
        return kTexture;
    };
    d.uploadLevel = [](TavTexture* t, const void* pixels, int32_t level) {
        g_rec.calls.push_back(std::string("upload ") + (t == kTexture ? "texture" : "?") + " level " + std::to_string(level));
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        // Copies 4 x 2 pixels of 4 bytes, 32 in all, since the pointer need not stay valid after
        // the call. The size is fixed here and has to follow the movie size in the fixture.
        g_rec.uploads.emplace_back(p, p + 4 * 2 * 4);
    };
    d.destroyTexture = [](TavTexture* t) { g_rec.calls.push_back(t == kTexture ? "destroy texture" : "destroy ?"); };
    return d;
}

class StreamerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rec = {};
        std::string error;
        ASSERT_TRUE(moviewriter::WriteMovieFile(m_path, m_spec, &error)) << error;
    }
    tavtest::TempDir m_dir;
    std::string m_path = m_dir.Str() + "/clip.tmov";
    // Serves twice: SetUp writes it to the file, and the tests compare the uploaded pixels with
    // its frames. The arguments give 4 x 2 pixels and 3 frames.
    moviewriter::MovieSpec m_spec = moviewriter::PatternMovie(4, 2, 3);
};

TEST_F(StreamerTest, FirstSampleMakesTheTextureLaterSamplesUploadEndDestroysItFirst)
{
    MovieTextureStreamer streamer(m_path.c_str(), RecordingDevice());
    TavMovie movie;
    streamer.SetTavMovieRef(&movie);
    ASSERT_TRUE(streamer.HasStream());
    EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusCreated);
    EXPECT_EQ(streamer.GetTime(), 0.0);

    streamer.TextureFromAssetReaderTrack();
    EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusReading);
    EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"current", "create TAV Movie texture 4x2 levels 1 format 6 flags 80"}));
    // The streamer hands the texture over by writing it into the movie it was given, and clears
    // that field when the texture goes.
    EXPECT_EQ(movie.texture, kTexture);

    // The first request used up frame 0 to make the texture, so these two upload frames 1 and 2.
    streamer.TextureFromAssetReaderTrack();
    streamer.TextureFromAssetReaderTrack();
    ASSERT_EQ(g_rec.uploads.size(), 2u);
    EXPECT_EQ(g_rec.calls.back(), "upload texture level 0");
    EXPECT_EQ(g_rec.uploads[0], m_spec.frames[1]) << "the first frame's pixels are never uploaded";
    EXPECT_EQ(g_rec.uploads[1], m_spec.frames[2]);

    // The end: the texture goes while the status still says reading ...
    streamer.TextureFromAssetReaderTrack();
    EXPECT_EQ(g_rec.calls.back(), "destroy texture");
    EXPECT_EQ(movie.texture, nullptr);
    EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusReading);
    // ... and the next request finds the reader completed.
    streamer.TextureFromAssetReaderTrack();
    EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusFinished);
    // The five are current, create, two uploads and destroy. The finishing request therefore makes
    // no device call, and the context is made current only once.
    EXPECT_EQ(g_rec.calls.size(), 5u);
}

TEST_F(StreamerTest, StoppingFinishesAtTheNextRequest)
{
    MovieTextureStreamer streamer(m_path.c_str(), RecordingDevice());
    TavMovie movie;
    streamer.SetTavMovieRef(&movie);
    streamer.TextureFromAssetReaderTrack();
    // Stopping takes effect at the next request, which both destroys the texture and finishes. The
    // natural end above needs two requests for that.
    streamer.StopAssetReader();
    streamer.TextureFromAssetReaderTrack();
    EXPECT_EQ(g_rec.calls.back(), "destroy texture");
    EXPECT_EQ(movie.texture, nullptr);
    EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusFinished);
}

TEST_F(StreamerTest, AMovieWithoutVideoHasNoStream)
{
    moviewriter::MovieSpec silent;
    silent.width = silent.height = 2;
    // The file can still be written and opened, but it has no track to read frames from.
    silent.videoTracks = 0;
    const std::string path = m_dir.Str() + "/silent.tmov";
    std::string error;
    ASSERT_TRUE(moviewriter::WriteMovieFile(path, silent, &error)) << error;
    // A file without video and a path where no file exists have to behave alike.
    for (const std::string& p : {path, m_dir.Str() + "/missing.tmov"}) {
        MovieTextureStreamer streamer(p.c_str(), RecordingDevice());
        TavMovie movie;
        streamer.SetTavMovieRef(&movie);
        EXPECT_FALSE(streamer.HasStream()) << p;
        // With no stream the first request goes straight to finished and never calls the device.
        streamer.TextureFromAssetReaderTrack();
        EXPECT_EQ(streamer.GetStatus(), MovieTextureStreamer::kStatusFinished) << p;
        EXPECT_TRUE(g_rec.calls.empty()) << p;
        EXPECT_EQ(movie.texture, nullptr) << p;
    }
}

}  // namespace
