// The program driven as a player drives it, from the outside: the build's
// own program run headless from an empty data folder with a touch script,
// its screenshot, photos and saved profile read back.

#include "CanvasGame.h"
#include "HeadlessGame.h"
#include "PlatformImage.h"
#include "PngWriter.h"
#include "TempDir.h"
#include "TouchTracker.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the program in a folder of its own: the script (when given)
// written there, the data folder under it, the last frame as shot.png.
struct ProgramRun
{
    std::filesystem::path folder;
    int status = -1;

    std::filesystem::path Data() const { return folder / "data"; }
    std::filesystem::path Shot() const { return folder / "shot.png"; }
    std::string Err() const { return ReadFile(folder / "err.txt"); }
    std::string Profile() const
    {
        return ReadFile(Data() / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile");
    }
};

ProgramRun RunProgram(const std::filesystem::path& folder, const std::string& script, const std::string& options)
{
    ProgramRun run;
    run.folder = folder;
    std::filesystem::create_directories(folder);
    std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --data-dir '" + run.Data().string() +
                          "' --screenshot '" + run.Shot().string() + "' " + options;
    if (!script.empty()) {
        std::ofstream(folder / "script.txt") << script;
        command += " --touch-script '" + (folder / "script.txt").string() + "'";
    }
    command += " > '" + (folder / "out.txt").string() + "' 2> '" + (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Several runs at once (each its own process): the machine's cores share
// the wait.
std::vector<ProgramRun> RunPrograms(const std::filesystem::path& folder,
                             const std::vector<std::pair<std::string, std::string>>& scriptsAndOptions)
{
    std::vector<std::future<ProgramRun>> pending;
    for (size_t i = 0; i < scriptsAndOptions.size(); ++i)
        pending.push_back(std::async(std::launch::async, RunProgram, folder / ("run" + std::to_string(i)),
                                     scriptsAndOptions[i].first, scriptsAndOptions[i].second));
    std::vector<ProgramRun> runs;
    for (auto& run : pending)
        runs.push_back(run.get());
    return runs;
}

platform::gl::PixelImage ReadShot(const ProgramRun& run)
{
    platform::gl::PixelImage image;
    std::string error;
    EXPECT_TRUE(ReadPng(run.Shot().string(), image, error)) << error << "\n" << run.Err();
    return image;
}

struct Rgb
{
    int r, g, b;
};

Rgb ColourOf(uint32_t pixel)
{
    return Rgb{static_cast<int>(pixel & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>((pixel >> 16) & 0xFF)};
}

// Pixels of a rectangle (fractions of the image) that `is` picks.
template <typename Is>
int Count(const platform::gl::PixelImage& image, double left, double top, double right, double bottom, Is is)
{
    int n = 0;
    for (int y = static_cast<int>(top * image.height); y < static_cast<int>(bottom * image.height); ++y)
        for (int x = static_cast<int>(left * image.width); x < static_cast<int>(right * image.width); ++x)
            n += is(ColourOf(image.PixelAt(x, y))) ? 1 : 0;
    return n;
}

// The overlay's bones are a saturated yellow.
bool IsBone(Rgb c)
{
    return c.r > 230 && c.g > 190 && c.b < 60;
}

// Its text is pure white.
bool IsTextWhite(Rgb c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// The profile with what differs between two runs of the same input left
// out: the clock stamps the game's trusted time reads from the machine's
// clock (seconds since 1970) and the checksum, which covers them and the
// install's own id.
std::string WithoutStampsAndIds(const std::string& profile)
{
    static const std::regex kStamps("\"([a-z_]*time[a-z_]*)\":[0-9]{9,}");
    static const std::regex kChecksum("\"sec\":\"[0-9a-f]*\"");
    return std::regex_replace(std::regex_replace(profile, kStamps, "\"$1\":_"), kChecksum, "\"sec\":_");
}

// The screen is 512 x 384 pixels at one pixel a point: the canvas's
// 1024 x 768 stage at half size. The HUD's Menu button sits at (966, 102) on
// the stage.
constexpr const char* kScreen = "--size 512x384 --scale 1";
constexpr const char* kTapTheMenuButton = "# the HUD's Menu button, tapped\n"
                                          "30 1 483 51 down\n"
                                          "34 1 483 51 up\n";

// The settings panel: a dark blue-grey, bluer than it is red.
bool IsSettingsPanel(Rgb c)
{
    return c.r < 0x40 && c.g < 0x48 && c.b < 0x60 && c.b > c.r;
}

TEST(TouchScriptGameTest, AScriptsTapOnTheMenuButtonOpensTheSettingsAndTwoSeededRunsAreTheSame)
{
    tavtest::TempDir folder;
    const std::string options = std::string(kScreen) + " --frames 300 --seed 3";
    const std::vector<ProgramRun> runs = RunPrograms(folder.Path(), {{kTapTheMenuButton, options}, {kTapTheMenuButton, options}});
    ASSERT_EQ(runs[0].status, 0) << runs[0].Err();
    ASSERT_EQ(runs[1].status, 0) << runs[1].Err();
    const platform::gl::PixelImage shot = ReadShot(runs[0]);
    ASSERT_EQ(shot.width, 512);
    // The panel covers the middle of the view: below its buttons and between
    // its two columns.
    EXPECT_TRUE(IsSettingsPanel(ColourOf(shot.PixelAt(256, 320)))) << std::hex << shot.PixelAt(256, 320);
    EXPECT_TRUE(IsSettingsPanel(ColourOf(shot.PixelAt(224, 100)))) << std::hex << shot.PixelAt(224, 100);

    // The same frames, byte for byte, and the same saved profile but for
    // its clock stamps and the install's checksum.
    EXPECT_EQ(ReadFile(runs[0].Shot()), ReadFile(runs[1].Shot()));
    const std::string profile = runs[0].Profile();
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(WithoutStampsAndIds(profile), WithoutStampsAndIds(runs[1].Profile()));
}

// Three runs of the same seeded script, which takes a photo (the P key):
// the default run, one with --debug-overlay, and one with the overlay
// hidden again by F3 before the main game's first frame.
TEST(TouchScriptGameTest, TheDebugOverlayShowsOnlyWhenAskedForAndNeverInAPhoto)
{
    tavtest::TempDir folder;
    const std::string options = std::string(kScreen) + " --frames 240 --seed 5";
    const std::string photo = "90 key P\n";
    const std::vector<ProgramRun> runs = RunPrograms(
        folder.Path(), {{photo, options}, {photo, options + " --debug-overlay"}, {"0 key F3\n" + photo, options + " --debug-overlay"}});
    for (const ProgramRun& run : runs)
        ASSERT_EQ(run.status, 0) << run.Err();
    const platform::gl::PixelImage plain = ReadShot(runs[0]);
    const platform::gl::PixelImage overlay = ReadShot(runs[1]);
    ASSERT_EQ(plain.width, 512);
    ASSERT_EQ(overlay.width, 512);
    // The bones over the Tumbo in the middle of the courtyard, and the lines
    // of text from the bottom left corner up.
    const auto bones = [](const platform::gl::PixelImage& image) {
        return Count(image, 0.35, 0.45, 0.65, 0.9, IsBone);
    };
    const auto text = [](const platform::gl::PixelImage& image) {
        return Count(image, 0.0, 1.0 - 160.0 / 384.0, 0.3, 1.0, IsTextWhite);
    };
    EXPECT_EQ(bones(plain), 0);
    EXPECT_GT(bones(overlay), 50);
    EXPECT_GT(text(overlay), text(plain) + 200);
    // Hidden by the key, the overlay leaves the frame as if never shown.
    EXPECT_EQ(ReadFile(runs[2].Shot()), ReadFile(runs[0].Shot()));

    // The photo is the game's alone: the same bytes whether the overlay
    // showed or not.
    const std::filesystem::path screens = "data/Documents/Screens";
    for (const char* name : {"0.jpg", "0_share.jpg"}) {
        SCOPED_TRACE(name);
        const std::string plainPhoto = ReadFile(runs[0].Data() / screens / name);
        ASSERT_FALSE(plainPhoto.empty()) << "no photo taken";
        EXPECT_EQ(ReadFile(runs[1].Data() / screens / name), plainPhoto);
    }
    std::string error;
    const auto image = platform::shell::LoadPlatformImage(runs[1].Data() / screens / "0.jpg", &error);
    ASSERT_TRUE(image) << error;
    EXPECT_GT(image->width, 0u);
}

// The test harness plays a script as the program does: nothing of it before
// its frame, counted from the main game's first frame however long the
// loading took.
TEST(TouchScriptGameTest, TheHarnessPlaysAScriptFromTheMainGamesFirstFrameAsTheProgramDoes)
{
    tavtest::HeadlessGame game({.pixelWidth = 512, .pixelHeight = 384, .touchScript = kTapTheMenuButton});
    game.Launch();
    // Returns after the refresh of the main game's first frame: the next
    // one plays frame 0.
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 3000));
    const auto settingsShown = [] {
        TavFlashManagerMovie* canvas = UICanvas::GetCanvasMovie();
        platform::flashui::Movie* movie = canvas && canvas->GetInstance() ? canvas->GetInstance()->GetKitMovie() : nullptr;
        return movie && movie->GetVariable("_root.settings", nullptr);
    };
    game.Driver().Step(30);
    EXPECT_EQ(game.App().Touches().ActiveCount(), 0u);
    game.Driver().Step(1);
    EXPECT_EQ(game.App().Touches().ActiveCount(), 1u) << "the finger goes down at frame 30";
    EXPECT_FALSE(settingsShown());
    game.Driver().Step(4);
    EXPECT_EQ(game.App().Touches().ActiveCount(), 0u) << "and lifts at frame 34";
    // The settings' movie is read within the refresh that opens it: the
    // screen comes the same refreshes later on every run (ten seconds of
    // them at most).
    for (int i = 0; i < 10 * 60 && !settingsShown(); ++i)
        game.Driver().Step(1);
    EXPECT_TRUE(settingsShown());
    game.App().Terminate();
}

TEST(TouchScriptGameTest, AMalformedScriptOrSeedStopsTheProgramBeforeItStarts)
{
    tavtest::TempDir folder;
    struct Case {
        const char* script;
        const char* options;
        const char* error;
    };
    const Case cases[] = {
        {"0 1 10 10 down\n# lifted\n5 1 10 10 lift\n", "",
         "script.txt line 3: the action 'lift' is not down, move or up"},
        {"4 key S\n2 key S\n", "", "script.txt line 2: frame 2 comes before the frame of the line above (4)"},
        {"", "--seed 60", "--seed needs a whole number from 0 to 59"},
        {"", "--seed x", "--seed needs a whole number from 0 to 59"},
        {"", "--touch-script /nonexistent/script.txt", "/nonexistent/script.txt: cannot be read"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ProgramRun run = RunProgram(folder.Path() / std::to_string(index++), c.script, std::string(c.options) + " --frames 1");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.Err().find(c.error), std::string::npos) << run.Err();
        // Nothing started: no frame, no data folder.
        EXPECT_FALSE(std::filesystem::exists(run.Shot()));
        EXPECT_FALSE(std::filesystem::exists(run.Data()));
    }
}

} // namespace
