#pragma once

// Movie files from readable sources, and the checks a movie must pass before
// the game can use it.

#include <string>
#include <string_view>
#include <vector>

namespace uimovie {

// What a movie is for; each role has its own contracts with the game.
//  Canvas: the top-level movie that loads every screen. Its script provides
//   _root.LoadScreen and _root.UnloadScreen, loads through
//   _root.flashMan.LoadMovie(url, target), defines
//   _root.flashManager.Deinitialise, and its root has a child "mc_debug".
//  Screen: a movie loaded into the canvas; its root holds an object member
//   "codeobj" (the game registers its callbacks there).
//  Any: only the file's own checks (fields, references, script syntax).
enum class Role { Any, Canvas, Screen };

// Checks a movie file; problems are "<path>: <what>" lines. True when none.
bool ValidateMovie(std::string_view movie, std::string_view path, Role role, std::vector<std::string>* outProblems);

// Builds a movie file from a description (a movie file whose top-level
// "script" may be left out) and a Lua source for that script, then checks it.
// The script starts with the shared prelude (GetPrelude), and the library
// gains the templates the prelude attaches, unless it has its own of a name.
// Nothing is written to outMovie when a problem is found.
bool BuildMovie(std::string_view description, std::string_view luaSource, std::string_view path, Role role,
                std::string* outMovie, std::vector<std::string>* outProblems);

// The Lua every built script starts with: ui.panel, ui.label, ui.button,
// ui.list (a list scrolling by rows), ui.image (a path relative to the
// canvas folder, as the icon map gives it) and ui.invokable (a function on
// both the clip and its codeobj).
std::string_view GetPrelude();

}  // namespace uimovie
