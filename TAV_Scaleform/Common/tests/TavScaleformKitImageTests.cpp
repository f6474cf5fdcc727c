// The kit loading a movie's images through the engine's bridges and image
// handlers, headless: every image becomes a texture of its file's size on
// the recording backend.

#include "ImageHandlers/TavDDS_ImageFile.h"
#include "ImageHandlers/TavPNG_ImageFile.h"
#include "ImageHandlers/TavPVR_ImageFile.h"
#include "ImageHandlers/TavTGA_ImageFile.h"
#include "TavScaleformFile.h"
#include "TavScaleformURLBuilder.h"

#include "ImageHandlerTestSupport.h"
#include "TavFile.h"
#include "TavScaleformImageFixtures.h"
#include "TempDir.h"
#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace tavscaleformtesting;
using namespace platform::flashui;

// The engine's resource directory is a bundle folder inside the temporary directory, so the
// relative paths in the tests, such as "Media/UI/m.gfx", resolve to files the test has just
// written. TearDown runs before the members are destroyed, so the file system is shut down while
// its directories still exist.
class KitImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash is needed because Write joins m_bundle and the name as plain strings.
        m_bundle = (m_dir.Path() / "bundle").string() + "/";
        // An ofstream creates a file but no folders, so the whole path has to exist before the
        // first Write.
        std::filesystem::create_directories(m_bundle + "Media/UI/images");
        TavFile::SetResourceDirectory(m_bundle.c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    }
    void TearDown() override { TavFile::ShutdownFileSystem(); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // when Write returns.
    void Write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(m_bundle + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                static_cast<std::streamsize>(bytes.size()));
    }

    tavtest::TempDir m_dir;
    std::string m_bundle;
};

// The four images all differ in size, so a recorded "texture WxH" tells which file, and so which
// handler, it came from.
TEST_F(KitImageTest, AMovieDrawsOneTexturePerHandlerAtTheFilesSizes)
{
    PngSpec png;
    png.width = 5;
    png.height = 3;
    png.rows = Pattern(5 * 3 * 4);
    Write("Media/UI/images/a.png", WritePNG(png));
    DdsSpec dds;
    dds.width = 8;
    dds.height = 4;
    // 8 x 4 is 32 pixels in 16 bytes, four bits a pixel, while the other three images hold four
    // bytes a pixel.
    dds.data = Pattern(16);
    Write("Media/UI/images/b.dds", WriteDDS(dds));
    PvrSpec pvr;
    pvr.pixelFormat = PvrLayout("rgba", 8);
    pvr.width = 6;
    pvr.height = 2;
    pvr.data = Pattern(6 * 2 * 4);
    Write("Media/UI/images/c.pvr", WritePVR(pvr));
    TgaSpec tga;
    tga.width = 7;
    tga.height = 1;
    tga.data = Pattern(7 * 4);
    Write("Media/UI/images/d.tga", WriteTGA(tga));
    // The export declares 14x2 for a file that is 7x1, and the other images are placed at 10x10.
    // Only a texture sized from the file itself gives the numbers expected below.
    const std::string movie = R"({"uiMovie":1,"stage":{"width":100,"height":100},
        "exports":[{"name":"tga","width":14,"height":2,"file":"images/d.tga"}],
        "root":{"type":"clip","children":[
          {"type":"image","name":"a","w":10,"h":10,"image":{"src":"images/a.png"}},
          {"type":"image","name":"b","w":10,"h":10,"image":{"src":"images/b.dds"}},
          {"type":"image","name":"c","w":10,"h":10,"image":{"src":"images/c.pvr"}},
          {"type":"image","name":"d","w":14,"h":2,"image":{"export":"tga"}}]}})";
    Write("Media/UI/m.gfx", Bytes(movie.begin(), movie.end()));

    // The loader states hold plain pointers to these objects, so they are declared before the
    // loader and destroyed after it.
    TavScaleformFileOpener opener;
    TavScaleformURLBuilder urls;
    TavDDS_ImageFile ddsHandler(&handlertest::NoFormats);
    TavPVR_ImageFile pvrHandler(&handlertest::NoFormats);
    platform::flashui::testing::RecordingLog log;
    LoaderStates states;
    states.fileOpener = &opener;
    states.urlBuilder = &urls;
    states.log = &log;
    states.imageHandlers = {&pvrHandler, &ddsHandler, &TavTGA_ImageFile::Get(), &TavPNG_ImageFile::Get()};
    Loader loader(states);
    std::string path;
    // The location names a .swf, but the built path ends in .gfx, which is the name the movie was
    // written under.
    ASSERT_TRUE(urls.BuildURL(UrlLocation{"m.swf", "Media/UI/"}, &path));
    EXPECT_EQ(path, "Media/UI/m.gfx");
    Ref<MovieDef> def = loader.CreateMovieDef(path);
    ASSERT_TRUE(def);
    Ref<Movie> m = def->CreateInstance();
    m->Advance(0);
    platform::flashui::testing::RecordingBackend backend;
    m->Display(backend);
    // The message is evaluated only when the check fails, that is when the log has at least one
    // line, so front() is never called on an empty log.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().second;
    std::vector<std::string> textures;
    for (const std::string& call : backend.calls)
        if (call.rfind("texture ", 0) == 0)
            textures.push_back(call);
    // Comparing the whole list also checks the order, which is that of the root's children, and
    // that no image is made into a texture twice.
    EXPECT_EQ(textures, (std::vector<std::string>{"texture 5x3", "texture 8x4", "texture 6x2", "texture 7x1"}));
    const size_t quads = static_cast<size_t>(std::count_if(backend.calls.begin(), backend.calls.end(),
                                                           [](const std::string& c) { return c.rfind("quad 0 ", 0) == 0; }));
    EXPECT_EQ(quads, 0u) << "every image draws with its texture";
}

TEST_F(KitImageTest, AMissingImageIsTheFatalStopNamingIt)
{
    // This style runs the test binary again for the child process, which repeats the body up to
    // the death statement instead of forking in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string movie = R"({"uiMovie":1,"stage":{"width":10,"height":10},
        "root":{"type":"clip","children":[{"type":"image","name":"a","w":1,"h":1,"image":{"src":"gone.png"}}]}})";
    Write("Media/UI/m.gfx", Bytes(movie.begin(), movie.end()));
    TavScaleformFileOpener opener;
    TavScaleformURLBuilder urls;
    LoaderStates states;
    states.fileOpener = &opener;
    states.urlBuilder = &urls;
    states.imageHandlers = {&TavPNG_ImageFile::Get()};
    Loader loader(states);
    Ref<MovieDef> def = loader.CreateMovieDef("Media/UI/m.gfx");
    // The definition loads although its image is missing: the file is first asked for in Advance,
    // so only that call belongs inside EXPECT_DEATH. The message shows "gone.png" resolved against
    // the movie's own folder.
    ASSERT_TRUE(def);
    Ref<Movie> m = def->CreateInstance();
    EXPECT_DEATH(m->Advance(0), "UI file not found: Media/UI/gone.png");
}

}  // namespace
