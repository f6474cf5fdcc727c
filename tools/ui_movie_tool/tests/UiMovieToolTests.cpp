#include "UiMovieTool.h"

#include <gtest/gtest.h>

namespace uimovie {
namespace {

const std::string kScreen =
    R"({"uiMovie":1,"stage":{"width":100,"height":100},"root":{"type":"clip","members":{"codeobj":{}}}})";
const std::string kCanvas = R"({"uiMovie":1,"stage":{"width":100,"height":100},
 "root":{"type":"clip","children":[{"type":"clip","name":"mc_debug"}]}})";
const std::string kCanvasScript =
    "_root.LoadScreen = function(id) _root.flashMan.LoadMovie(id, _root.createEmptyMovieClip(id)) end\n"
    "_root.UnloadScreen = function(id) end\n"
    "_root.flashManager = Object(); _root.flashManager.Deinitialise = function() end";

std::string Without(std::string s, const std::string& part)
{
    const size_t at = s.find(part);
    EXPECT_NE(at, std::string::npos);
    return s.erase(at, part.size());
}

TEST(UiMovieTool, BuildsWhatPassesAndRefusesBrokenContracts)
{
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
        std::string movie = "untouched";
        std::vector<std::string> problems;
        const bool ok = BuildMovie(c.desc, c.lua, "m.gfx", c.role, &movie, &problems);
        EXPECT_EQ(ok, c.problem == nullptr) << c.name;
        if (c.problem) {
            ASSERT_FALSE(problems.empty()) << c.name;
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.name << ": " << problems[0];
            EXPECT_EQ(movie, "untouched") << c.name;
        } else {
            EXPECT_TRUE(ValidateMovie(movie, "m.gfx", c.role, &problems)) << c.name;
        }
    }
}

}  // namespace
}  // namespace uimovie
