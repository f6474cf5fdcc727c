// ui_movie_tool build <description.json> <script.lua|-> <out.gfx> [canvas|screen]
// ui_movie_tool check <movie.gfx> [canvas|screen]
// Builds a movie file from its readable sources, or checks one; problems go
// to standard error and the exit code is 1.
#include "UiMovieTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps the bytes as they are on disk. An empty file is a success with an empty
// string, so an empty Lua file acts the same as "-" in a build.
bool ReadAll(const char* path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Null means the role was left out on the command line. That, like a word other than the two known
// ones, gives Any.
uimovie::Role RoleOf(const char* text)
{
    if (!text)
        return uimovie::Role::Any;
    if (std::strcmp(text, "canvas") == 0)
        return uimovie::Role::Canvas;
    if (std::strcmp(text, "screen") == 0)
        return uimovie::Role::Screen;
    return uimovie::Role::Any;
}

// Gives the exit code as well as printing: 0 for an empty list, 1 otherwise, so the check command
// can return it for either outcome.
int Report(const std::vector<std::string>& problems)
{
    for (const std::string& p : problems)
        std::fprintf(stderr, "ui_movie_tool: %s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> problems;
    // argc counts the program name, so a build with a role, such as "ui_movie_tool build a.json
    // a.lua a.gfx screen", has 6 and one without has 5.
    if (argc >= 5 && argc <= 6 && std::strcmp(argv[1], "build") == 0) {
        std::string desc, lua, movie;
        // With "-" the file is not read and lua stays empty, which makes BuildMovie keep the
        // description's own script.
        if (!ReadAll(argv[2], &desc) || (std::strcmp(argv[3], "-") != 0 && !ReadAll(argv[3], &lua))) {
            std::fprintf(stderr, "ui_movie_tool: cannot read the sources\n");
            return 1;
        }
        // Problems are reported under the output path, not the description's. Nothing has been
        // written yet, so an earlier output file survives a failed build.
        if (!uimovie::BuildMovie(desc, lua, argv[4], RoleOf(argc == 6 ? argv[5] : nullptr), &movie, &problems))
            return Report(problems);
        // Written to a side file first so that a failed write leaves no half file.
        const std::string temp = std::string(argv[4]) + ".part";
        {
            // The inner block closes the stream before the rename below. Truncating drops what an
            // interrupted earlier run may have left in the side file.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << movie;
            // Small movies may sit in the stream's buffer until now, so flushing is what brings a
            // write error to light while it can still be reported.
            if (!out.flush()) {
                std::remove(temp.c_str());
                std::fprintf(stderr, "ui_movie_tool: cannot write %s\n", argv[4]);
                return 1;
            }
        }
        // The side file lies in the same folder as the output, so the rename need not cross file
        // systems.
        if (std::rename(temp.c_str(), argv[4]) != 0) {
            std::remove(temp.c_str());
            std::fprintf(stderr, "ui_movie_tool: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "check") == 0) {
        std::string movie;
        if (!ReadAll(argv[2], &movie)) {
            std::fprintf(stderr, "ui_movie_tool: cannot read %s\n", argv[2]);
            return 1;
        }
        uimovie::ValidateMovie(movie, argv[2], RoleOf(argc == 4 ? argv[3] : nullptr), &problems);
        return Report(problems);
    }
    // Reached for an unknown command or a wrong number of arguments. Exit code 2 tells that apart
    // from 1, used for problems and file errors.
    std::fprintf(stderr,
                 "usage: ui_movie_tool build <description.json> <script.lua|-> <out.gfx> [canvas|screen]\n"
                 "       ui_movie_tool check <movie.gfx> [canvas|screen]\n");
    return 2;
}
