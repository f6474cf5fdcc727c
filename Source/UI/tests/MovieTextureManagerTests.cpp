// Movie info read beside the movie, and the render-target textures put in
// place of a movie's exported images while it is loaded (on a real headless
// GL device).

#include "MovieInfoManager.h"
#include "MovieTextureManager.h"

#include "HeadlessScreen.h"
#include "TavDictionary.h"
#include "TavTexture.h"
#include "UiTestKit.h"

#include <string>
#include <vector>

namespace {

using namespace uitest;

// The first tests check the pure naming rules, and the rest load this one movie through the flash
// manager and inspect the texture set made for it. A test writes photo.json beside the movie, adds
// a movie that exports matching image names, loads it and then looks the set up by movie name. The
// order matters, since the info is read on first use and kept. Sets live as long as their movie,
// so unloading is checked both by lookup and by the bytes registered on the graphics device.
constexpr const char* kPhoto = "Media/UI/Canvas/common/photo.swf";

// Everything after the first dot is dropped, so "a.b.swf" and "a.gfx" would share the key "a", and
// a name that starts with a dot has an empty key.
TEST(MovieInfoKeys, TheKeyIsTheNameUpToItsFirstDot)
{
    EXPECT_EQ(MovieInfoManager::GetMovieKey("Media/UI/Canvas/common/popup_photo.swf"),
              "Media/UI/Canvas/common/popup_photo");
    EXPECT_EQ(MovieInfoManager::GetMovieKey("a.b.swf"), "a");
    EXPECT_EQ(MovieInfoManager::GetMovieKey("plain"), "plain");
    EXPECT_EQ(MovieInfoManager::GetMovieKey(".swf"), "");
}

// The last argument tells whether the movie exports the indexed name. It decides only for a single
// texture; with a count of 2 the index is appended even when it is false.
TEST(MovieTextureNames, OneTextureTakesThePlainNameUnlessTheIndexedOneIsExported)
{
    EXPECT_EQ(MovieTextureManager::ExportName("P", 2, 0, false), "P0");
    EXPECT_EQ(MovieTextureManager::ExportName("P", 2, 1, false), "P1");
    EXPECT_EQ(MovieTextureManager::ExportName("P", 1, 0, true), "P0");
    EXPECT_EQ(MovieTextureManager::ExportName("P", 1, 0, false), "P");
}

class MovieTextureTest : public UiKitTest {
protected:
    void SetUp() override
    {
        // The GL context comes first because the textures are made on its device. A skip leaves
        // SetUp here, before the kit and the managers exist.
        if (!m_screen.Start(64, 64))
            GTEST_SKIP() << "no headless GL context on this machine";
        UiKitTest::SetUp();
        MovieInfoManager::Create();
        MovieTextureManager::Initialise();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too, so without a context this returns
        // before undoing things that were never set up.
        if (!m_screen.MakeCurrent())
            return;
        UiKitTest::TearDown();  // the movies go first: their sets with them
        // The managers go in the reverse of their creation order, the texture manager before the
        // info it reads.
        MovieTextureManager::Deinitialise();
        MovieInfoManager::Destroy();
        m_screen.Stop();
    }
    // The photo movie exporting the given images.
    void AddPhoto(const std::string& exports)
    {
        // The trailing comma is needed because the text is placed in front of further members of
        // the movie's JSON object.
        AddMovie(kPhoto, MovieJson("", "", R"("exports":[)" + exports + "],"));
    }
    static std::string Export(const char* name) { return std::string(R"({"name":")") + name + R"(","width":32,"height":32})"; }
    TavFlashManagerMovie* Load() { return TavFlashManager::LoadMovie(TavStringT(kPhoto), 1); }
    void Unload(TavFlashManagerMovie* movie)
    {
        TavFlashManager::UnloadMovie(movie);
        // A zero step gives the flash manager its pass after the unload request without moving
        // time on.
        TavFlashManager::Update(0.0f);
    }

    HeadlessScreen m_screen;
};

// The three elements cover a full one, one with fractions and a missing height, and one with a
// count of zero. Q is exported under its plain name because its count comes to one.
TEST_F(MovieTextureTest, EachElementMakesItsGroupOfTexturesInFileOrder)
{
    WriteFile("Media/UI/Canvas/common/photo.json",
              R"({"Textures":[{"Name":"P","Count":2,"Width":512,"Height":512},)"
              R"({"Name":"Q","Count":1.9,"Width":64.7},)"
              R"({"Name":"R","Count":0}]})");
    AddPhoto(Export("P0") + "," + Export("P1") + "," + Export("Q"));
    Load();
    // The movie was loaded as .swf and is found as .gfx, since both names have the same key.
    MovieTextureSet* set = MovieTextureManager::FindMovie(TavStringT("Media/UI/Canvas/common/photo.gfx"));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->groups.size(), 3u);
    // The group was written as "P", so this lookup also shows that case is ignored.
    MovieTextureGroup* p = MovieTextureManager::FindTextureGroup(set, "p");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->textures.size(), 2u);
    for (TavTexture* t : p->textures) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 512);
        EXPECT_EQ(t->height, 512);
    }
    // Q: 1.9 truncated to one texture, 64 wide, the height carried over.
    MovieTextureGroup* q = MovieTextureManager::FindTextureGroup(set, "Q");
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->textures.size(), 1u);
    EXPECT_EQ(q->width, 64);
    EXPECT_EQ(q->height, 512);
    // R: none, but still a group of the set.
    MovieTextureGroup* r = MovieTextureManager::FindTextureGroup(set, "R");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->textures.empty());
    EXPECT_EQ(MovieTextureManager::FindTextureGroup(set, "S"), nullptr);
}

TEST_F(MovieTextureTest, SwfAndGfxShareOneInfoAndOneSet)
{
    WriteFile("Media/UI/Canvas/common/photo.json", R"({"Textures":[{"Name":"P","Count":1,"Width":8,"Height":8}]})");
    TavDictionaryEntry* swf = MovieInfoManager::GetMovieInfo(TavStringT(kPhoto));
    TavDictionaryEntry* gfx = MovieInfoManager::GetMovieInfo(TavStringT("Media/UI/Canvas/common/photo.gfx"));
    EXPECT_EQ(swf, gfx);
    AddPhoto(Export("P"));
    Load();
    EXPECT_EQ(MovieTextureManager::FindMovie(TavStringT(kPhoto)),
              MovieTextureManager::FindMovie(TavStringT("Media/UI/Canvas/common/photo.gfx")));
    // Needed beside the comparison above, which two null results would pass as well.
    EXPECT_NE(MovieTextureManager::FindMovie(TavStringT(kPhoto)), nullptr);
}

TEST_F(MovieTextureTest, WithoutAnInfoFileOrTexturesAMovieGetsNoSet)
{
    AddPhoto(Export("P"));
    Load();
    EXPECT_EQ(MovieTextureManager::FindMovie(TavStringT(kPhoto)), nullptr);
    // An info file added later is not read: the info was made on first use.
    WriteFile("Media/UI/Canvas/common/photo.json", R"({"Textures":[{"Name":"P","Count":1,"Width":8,"Height":8}]})");
    TavDictionaryEntry* info = MovieInfoManager::GetMovieInfo(TavStringT(kPhoto));
    // A movie without a file still has an info entry, only one without "Textures". That kept entry
    // is why the file written later goes unnoticed.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(info, "Textures", 1), nullptr);
}

TEST_F(MovieTextureTest, LoadingAgainAfterAnUnloadMakesFreshTextures)
{
    WriteFile("Media/UI/Canvas/common/photo.json", R"({"Textures":[{"Name":"P","Count":1,"Width":16,"Height":16}]})");
    AddPhoto(Export("P"));
    TavFlashManagerMovie* movie = Load();
    MovieTextureSet* set = MovieTextureManager::FindMovie(TavStringT(kPhoto));
    ASSERT_NE(set, nullptr);
    // Measured with the texture in place, so the same figure after the second load shows that one
    // texture was made again and none was left over from the first.
    const int64_t gpuLoaded = TavGraphicsDevice::GetRegisteredGPUBytes();
    Unload(movie);
    EXPECT_EQ(MovieTextureManager::FindMovie(TavStringT(kPhoto)), nullptr);
    EXPECT_LT(TavGraphicsDevice::GetRegisteredGPUBytes(), gpuLoaded);  // the texture went
    Load();
    set = MovieTextureManager::FindMovie(TavStringT(kPhoto));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->groups.size(), 1u);
    ASSERT_EQ(set->groups[0].textures.size(), 1u);
    EXPECT_NE(set->groups[0].textures[0], nullptr);
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes(), gpuLoaded);
}

} // namespace
