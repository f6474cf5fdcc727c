// The sonar: the bundle's movie starts a ripple where it is told, the ripple
// widens, fades and goes; the shown movie takes no input; without the movie
// or the UI kit every call does nothing.

#include "VFX/RenderSonar.h"

#include "TavScaleform.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using platform::flashui::Value;

// Reads the whole file byte for byte. If it cannot be opened the result is an empty string, so the
// caller must check for that before it uses the movie.
std::string BundleMovie()
{
    std::ifstream in(std::string(TAV_BUNDLE_DIR) + "/Media/UI/Canvas/common/sonar.gfx", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Kit {
    // The loader is built from states, so the file opener and the script limit have to be set
    // first.
    Kit()
    {
        states.fileOpener = &files;
        states.scriptLimits.processorSeconds = 30;
        loader = std::make_unique<platform::flashui::Loader>(states);
        TavScaleform::SetLoader(loader.get());
    }
    // The sonar lets go of its movie and definition while the loader is still set and alive. The
    // loader member itself is destroyed after this body, ahead of the states and files declared
    // above it.
    ~Kit()
    {
        RenderSonar::Deinitialise();
        TavScaleform::SetLoader(nullptr);
    }
    // A path that cannot be read fails the test under its own name, but the test runs on with the
    // number of an untouched Value.
    double Number(const std::string& path) const
    {
        Value v;
        EXPECT_TRUE(RenderSonar::GetMovie()->GetKitMovie()->GetVariable(path, &v)) << path;
        return v.GetNumber();
    }
    // An undefined variable counts as absent, so a removed ripple gives false and does not fail
    // the test, as Number would.
    bool Has(const std::string& path) const
    {
        Value v;
        return RenderSonar::GetMovie()->GetKitMovie()->GetVariable(path, &v) && !v.IsUndefined();
    }
    platform::flashui::testing::MemoryFileOpener files;
    platform::flashui::LoaderStates states;
    std::unique_ptr<platform::flashui::Loader> loader;
};

TEST(RenderSonar, ATapPointStartsARippleThereThatWidensFadesAndGoes)
{
    const std::string movie = BundleMovie();
    ASSERT_FALSE(movie.empty());
    Kit kit;
    // The bundle's .gfx bytes are served under a .swf name from memory; no file of that name is
    // read from disk.
    kit.files.files["Media/UI/Canvas/common/sonar.swf"] = movie;
    RenderSonar::Initialise();
    ASSERT_NE(RenderSonar::GetDefinition(), nullptr);
    RenderSonar::CreateSonar(1.0f, 2.0f); // not shown yet: nothing
    EXPECT_EQ(RenderSonar::GetMovie(), nullptr);

    RenderSonar::Show();
    TavScaleformMovie* shown = RenderSonar::GetMovie();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_acceptsInput, 0); // taps reach the game
    // A second Show keeps the movie that is already up, so the pointer must not change.
    RenderSonar::Show();
    EXPECT_EQ(RenderSonar::GetMovie(), shown);

    RenderSonar::CreateSonar(100.0f, 200.0f);
    EXPECT_EQ(kit.Number("_root.ripple1._x"), 100.0);
    EXPECT_EQ(kit.Number("_root.ripple1._y"), 200.0);
    EXPECT_EQ(kit.Number("_root.ripple1.kind"), 0.0);
    const double startScale = kit.Number("_root.ripple1._xscale");
    EXPECT_EQ(kit.Number("_root.ripple1._alpha"), 100.0);
    // A ring of sides round the point.
    EXPECT_TRUE(kit.Has("_root.ripple1.side0"));
    EXPECT_TRUE(kit.Has("_root.ripple1.side11"));

    platform::flashui::Movie* kitMovie = shown->GetKitMovie();
    // Twelve frames of 1/30 s make 0.4 s, by which time the alpha has dropped from 100 to below
    // 60.
    for (int frame = 0; frame < 12; ++frame)
        kitMovie->Advance(1.0f / 30.0f);
    EXPECT_GT(kit.Number("_root.ripple1._xscale"), startScale);
    EXPECT_LT(kit.Number("_root.ripple1._alpha"), 60.0);
    // A second tap runs beside the first.
    RenderSonar::CreateSonar(10.0f, 20.0f);
    EXPECT_TRUE(kit.Has("_root.ripple2"));
    // Thirty more frames add one second: the first ripple is then 1.4 s old and the second 1.0 s,
    // and both must be gone.
    for (int frame = 0; frame < 30; ++frame)
        kitMovie->Advance(1.0f / 30.0f);
    EXPECT_FALSE(kit.Has("_root.ripple1"));
    EXPECT_FALSE(kit.Has("_root.ripple2"));

    RenderSonar::Hide();
    EXPECT_EQ(RenderSonar::GetMovie(), nullptr);
    RenderSonar::Hide(); // nothing to free
    RenderSonar::Deinitialise();
    EXPECT_EQ(RenderSonar::GetDefinition(), nullptr);
    EXPECT_EQ(TavScaleform::GetList().GetCount(), 0u);
}

TEST(RenderSonar, WithoutTheMovieOrTheKitTheSonarStaysOff)
{
    {
        // The inner scope ends the Kit, so its destructor has run before the second half starts
        // with no loader.
        Kit kit; // no sonar file
        RenderSonar::Initialise();
        EXPECT_EQ(RenderSonar::GetDefinition(), nullptr);
        RenderSonar::Show();
        EXPECT_EQ(RenderSonar::GetMovie(), nullptr);
        RenderSonar::CreateSonar(100.0f, 200.0f);
        RenderSonar::Hide();
        RenderSonar::Deinitialise();
    }
    TavScaleform::SetLoader(nullptr);
    RenderSonar::Initialise();
    EXPECT_EQ(RenderSonar::GetDefinition(), nullptr);
    RenderSonar::Deinitialise();
}

} // namespace
