/*
 * Turns a readable description and Lua source into movie text, and checks such text against the
 * rules of its role. BuildMovie parses the description, puts in the script, adds the prelude's
 * templates, writes the result out and passes it through ValidateMovie, so a built movie meets the
 * same checks as one read from disk. Scripts are compiled but not run, so what a canvas script
 * provides is judged by searching its text. Problems gather as lines of text and the return value
 * says whether there were none.
 */
#include "UiMovieTool.h"

#include "UiMoviePrelude.h"

#include "platform/flashui/MovieFile.h"

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>

#include <memory>

namespace uimovie {

using namespace platform::flashui;

namespace {

// Deleter for unique_ptr, which skips it for a null pointer, so lua_close only gets a state that
// was created.
struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// Compiles (does not run) a script; the error text when it does not compile.
bool Compiles(const std::string& source, const std::string& name, std::string* outError)
{
    // A new state for each script, with no libraries opened: compiling does not look up globals,
    // so unknown names pass here.
    std::unique_ptr<lua_State, LuaCloser> L(luaL_newstate());
    if (!L) {
        *outError = "not enough memory to compile";
        return false;
    }
    // The prefix makes self a local taken from the chunk's first argument. It adds no line break,
    // so line numbers in Lua's messages still match the script's text.
    const std::string text = "local self = ...; " + source;
    // A leading "=" makes Lua show the rest as the chunk name as it stands, instead of quoting it
    // as source.
    const std::string chunk = "=" + name;
    if (luaL_loadbufferx(L.get(), text.data(), text.size(), chunk.c_str(), "t") != LUA_OK) {
        // The message belongs to the Lua state, so it is copied into outError before L closes the
        // state on return.
        const char* msg = lua_tostring(L.get(), -1);
        *outError = msg ? msg : "does not compile";
        return false;
    }
    return true;
}

// Walks the tree parent first, adding to the path as it goes, so a bad script in child "row" of
// "m.gfx" is reported under "m.gfx/row". A failure does not stop the walk: every broken script
// below the node is listed.
void CheckScripts(const NodeDesc& node, const std::string& where, std::vector<std::string>& problems)
{
    std::string error;
    if (!node.script.empty() && !Compiles(node.script, where, &error))
        problems.push_back(where + ": script does not compile: " + error);
    for (const NodeDesc& c : node.children)
        CheckScripts(c, where + "/" + c.name, problems);
}

// Looks only at the node's own members, not its children's. A member with the right name but
// another kind, such as a number, does not count.
bool HasObjectMember(const NodeDesc& node, const char* name)
{
    for (const auto& [k, v] : node.members)
        if (k == name && v.kind == LiteralValue::Kind::Object)
            return true;
    return false;
}

}  // namespace

bool ValidateMovie(std::string_view movie, std::string_view path, Role role, std::vector<std::string>* outProblems)
{
    // Gathered apart from outProblems, which may be null or already hold lines from earlier calls;
    // the result must depend on this movie alone.
    std::vector<std::string> problems;
    const std::string p(path);
    MovieDesc d;
    std::string error;
    // An unreadable movie yields just the reader's error, since the later checks need a filled
    // description.
    if (!ReadMovieDesc(movie, path, &d, &error)) {
        problems.push_back(error);
    } else {
        std::string scriptError;
        if (!d.script.empty() && !Compiles(d.script, p, &scriptError))
            problems.push_back(p + ": script does not compile: " + scriptError);
        CheckScripts(d.root, p, problems);
        for (const auto& [name, node] : d.library)
            CheckScripts(node, p + ":library/" + name, problems);
        // An exact, case-sensitive search of the top-level script only; scripts on nodes are not
        // looked at. "UnloadScreen" does not satisfy the search for "LoadScreen", because its "l"
        // is small.
        auto needs = [&](const char* text, const char* why) {
            if (d.script.find(text) == std::string::npos)
                problems.push_back(p + ": " + why);
        };
        if (role == Role::Screen && !HasObjectMember(d.root, "codeobj"))
            problems.push_back(p + ": a screen's root needs an object member \"codeobj\"");
        if (role == Role::Canvas) {
            needs("LoadScreen", "the canvas must provide _root.LoadScreen(id)");
            needs("UnloadScreen", "the canvas must provide _root.UnloadScreen(id)");
            needs("flashMan.LoadMovie(", "the canvas loads screens through _root.flashMan.LoadMovie(url, target)");
            needs("Deinitialise", "the canvas must define _root.flashManager.Deinitialise()");
            // Only direct children of the root count, so an "mc_debug" nested deeper still leaves
            // the problem reported.
            bool debug = false;
            for (const NodeDesc& c : d.root.children)
                debug = debug || c.name == "mc_debug";
            if (!debug)
                problems.push_back(p + ": the canvas root needs a child \"mc_debug\"");
        }
    }
    const bool ok = problems.empty();
    if (outProblems)
        outProblems->insert(outProblems->end(), problems.begin(), problems.end());
    return ok;
}

// outMovie must not be null, while outProblems may be. Each failing step returns before outMovie
// is assigned.
bool BuildMovie(std::string_view description, std::string_view luaSource, std::string_view path, Role role,
                std::string* outMovie, std::vector<std::string>* outProblems)
{
    MovieDesc d;
    std::string error;
    if (!ReadMovieDesc(description, path, &d, &error)) {
        if (outProblems)
            outProblems->push_back(error);
        return false;
    }
    // An empty source keeps the script the description came with, and then no prelude is added.
    // Otherwise the description's script is replaced, and the line break keeps the prelude's last
    // line from running into the source.
    if (!luaSource.empty())
        d.script = std::string(kPreludeLua) + "\n" + std::string(luaSource);
    // The templates the prelude attaches, unless the movie has its own.
    MovieDesc templates;
    std::string templateError;
    if (!ReadMovieDesc(kPreludeTemplates, "prelude/templates.json", &templates, &templateError)) {
        if (outProblems)
            outProblems->push_back("the prelude's templates: " + templateError);
        return false;
    }
    // emplace leaves an entry that is already there, so this has to follow the reading of the
    // movie's own library.
    for (auto& [name, node] : templates.library)
        d.library.emplace(name, node);
    // The written text is checked, not d, so the bytes handed to the caller are the very ones that
    // were read back and passed.
    std::string movie = WriteMovieDesc(d);
    if (!ValidateMovie(movie, path, role, outProblems))
        return false;
    *outMovie = std::move(movie);
    return true;
}

std::string_view GetPrelude()
{
    return kPreludeLua;
}

}  // namespace uimovie
