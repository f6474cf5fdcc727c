/*
 * Tests building movies in memory, with no files on disk. The first test runs a table of good and
 * broken sources through BuildMovie and looks at the result, the first problem and the output
 * string. The second builds a screen whose script calls the prelude's helpers, loads it with the
 * flashui library and reads variables back to see what the helpers did. Both start from the small
 * sources below, and the broken ones are made by cutting a piece out of them.
 */
#include "UiMovieTool.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

namespace uimovie {
namespace {

// The least a screen needs: an empty object is enough for "codeobj", as only its kind is checked.
const std::string kScreen =
    R"({"uiMovie":1,"stage":{"width":100,"height":100},"root":{"type":"clip","members":{"codeobj":{}}}})";
const std::string kCanvas = R"({"uiMovie":1,"stage":{"width":100,"height":100},
 "root":{"type":"clip","children":[{"type":"clip","name":"mc_debug"}]}})";
// Holds the four texts the canvas role searches for. Each of the first two statements ends in a
// line break, so one can be cut out whole and leave valid Lua.
const std::string kCanvasScript =
    "_root.LoadScreen = function(id) _root.flashMan.LoadMovie(id, _root.createEmptyMovieClip(id)) end\n"
    "_root.UnloadScreen = function(id) end\n"
    "_root.flashManager = Object(); _root.flashManager.Deinitialise = function() end";

// Cuts the first match from a copy, leaving the shared constants whole. A part that is not there
// fails the expectation, and erase then throws for the npos position, so a stale case cannot pass
// unnoticed.
std::string Without(std::string s, const std::string& part)
{
    const size_t at = s.find(part);
    EXPECT_NE(at, std::string::npos);
    return s.erase(at, part.size());
}

TEST(UiMovieTool, BuildsWhatPassesAndRefusesBrokenContracts)
{
    // In a failing case, problem is a piece of text that must occur in the first reported line, so
    // each source should break one rule only.
    struct Case {
        const char* name;
        std::string desc, lua;
        Role role;
        const char* problem;  // null: builds
    } cases[] = {
        {"screen", kScreen, "self.codeobj.x = 1", Role::Screen, nullptr},
        {"canvas", kCanvas, kCanvasScript, Role::Canvas, nullptr},
        {"screen without codeobj", Without(kScreen, R"(,"members":{"codeobj":{}})"), "", Role::Screen, "codeobj"},
        {"bad Lua", kScreen, "function (", Role::Any, "does not compile"},
        {"canvas without mc_debug", Without(kCanvas, R"({"type":"clip","name":"mc_debug"})"), kCanvasScript,
         Role::Canvas, "mc_debug"},
        {"canvas without UnloadScreen", kCanvas, Without(kCanvasScript, "_root.UnloadScreen = function(id) end\n"),
         Role::Canvas, "UnloadScreen"},
        {"not a movie", "{}", "", Role::Any, "uiMovie"},
    };
    for (const Case& c : cases) {
        // A marker value: finding it again after a refused build proves that outMovie was not
        // written.
        std::string movie = "untouched";
        std::vector<std::string> problems;
        const bool ok = BuildMovie(c.desc, c.lua, "m.gfx", c.role, &movie, &problems);
        EXPECT_EQ(ok, c.problem == nullptr) << c.name;
        if (c.problem) {
            // Must stop the test when the list is empty, because the next line reads problems[0].
            ASSERT_FALSE(problems.empty()) << c.name;
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.name << ": " << problems[0];
            EXPECT_EQ(movie, "untouched") << c.name;
        } else {
            // What BuildMovie returned must also pass as a movie file on its own, as the check
            // command would see it.
            EXPECT_TRUE(ValidateMovie(movie, "m.gfx", c.role, &problems)) << c.name;
        }
    }
}

// A screen built with the prelude, run by the kit.
TEST(UiMovieTool, ThePreludeGivesEveryScriptItsHelpersAndTemplates)
{
    // Five rows go into a list that is asked to start at 9 and show 2, placed from y 100 with 30
    // between rows. The result is kept in a variable so it can be read from outside.
    const std::string script =
        "ui.invokable(self, 'HideMe', function() self._visible = false end)\n"
        "ui.panel(self, 'back', 10, 20, 300, 200)\n"
        "ui.label(self, 'title', 12, 24, 'Hi')\n"
        "local rows = {}\n"
        "for i = 1, 5 do rows[i] = ui.label(self, 'row' .. i, 0, 0, 'row') end\n"
        "_root.firstShown = ui.list(rows, 9, 2, 100, 30)\n";
    std::string movie;
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildMovie(kScreen, script, "s.gfx", Role::Screen, &movie, &problems))
        << (problems.empty() ? "" : problems[0]);
    // The states hold plain pointers to log and files, so both are declared before the loader and
    // outlive it.
    platform::flashui::testing::RecordingLog log;
    platform::flashui::testing::MemoryFileOpener files;
    platform::flashui::LoaderStates states;
    states.log = &log;
    states.fileOpener = &files;
    states.scriptLimits.processorSeconds = 30;
    platform::flashui::Loader loader(states);
    auto def = loader.CreateMovieDefFromBytes(movie, "s.gfx");
    ASSERT_TRUE(def);
    auto instance = def->CreateInstance();
    instance->Advance(0);
    // Logged errors fail the test with their own text, which explains the failures of the value
    // checks that would follow.
    for (const auto& [level, text] : log.lines)
        EXPECT_NE(level, platform::flashui::LogLevel::Error) << text;
    platform::flashui::Value v;
    // One ui.invokable call must make the function reachable both on the clip and through its
    // codeobj.
    EXPECT_TRUE(instance->GetVariable("HideMe", &v));
    EXPECT_TRUE(instance->GetVariable("codeobj.HideMe", &v));
    // The panel's width of 300 comes back as its horizontal scale.
    ASSERT_TRUE(instance->GetVariable("back._xscale", &v));
    EXPECT_EQ(v.GetNumber(), 300.0);
    // A label is a clip whose text sits in a child named "t".
    ASSERT_TRUE(instance->GetVariable("title.t.text", &v));
    EXPECT_EQ(v.GetString(), "Hi");
    // Asked for row 9 of five, two at a time: rows 4 and 5 are shown.
    ASSERT_TRUE(instance->GetVariable("firstShown", &v));
    // The returned position counts the rows skipped: 5 rows less 2 shown caps the asked 9 at 3, so
    // rows 4 and 5 are visible.
    EXPECT_EQ(v.GetInt(), 3);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(instance->GetVariable("row" + std::to_string(i) + "._visible", &v));
        EXPECT_EQ(v.GetBool(), i >= 4) << i;
    }
    // Row 5 is the second one shown, so it sits one step below the top: 100 + 30 = 130.
    ASSERT_TRUE(instance->GetVariable("row5._y", &v));
    EXPECT_EQ(v.GetNumber(), 130.0);
    // Called through codeobj, the function still hides the root clip, since it closed over the
    // script's self.
    EXPECT_TRUE(instance->Invoke("codeobj.HideMe"));
    ASSERT_TRUE(instance->GetVariable("_visible", &v));
    EXPECT_FALSE(v.GetBool());
}

}  // namespace
}  // namespace uimovie
