// Hostile movies against the kit's defaults: each script that once froze
// the program, aborted it, grew its memory without bound or read the host's
// files is refused with a logged reason while the process, the movie and its
// memory limit hold.
#include "KitFixture.h"

#include <gtest/gtest.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace platform::flashui {
namespace {

namespace fs = std::filesystem;

// Bytes the process has allocated now: an outside view of what a movie holds.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A movie folder inside a temporary folder, with a secret file beside it.
//   <tmp>/secret.txt          outside the movie's folder
//   <tmp>/ui/main.gfx         the movie's own path (never read)
//   <tmp>/ui/child.gfx        a good movie
//   <tmp>/ui/notes.gfx        secret text that is no movie
//   <tmp>/ui/big.gfx          more than a movie file may hold
//   <tmp>/ui/pipe.gfx         a named pipe with no writer
constexpr const char* kSecret = "TOPSECRET-CONTENT";

class MovieFolder {
public:
    MovieFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "flashui-limits-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        fs::create_directories(root_ / "ui");
        Write(root_ / "secret.txt", kSecret);
        Write(root_ / "ui/child.gfx", Kit::Json("", "_root.childRan = true"));
        Write(root_ / "ui/notes.gfx", std::string(kSecret) + " {");
        Write(root_ / "ui/big.gfx", std::string((1u << 20) + 16, ' '));
        mkfifo((root_ / "ui/pipe.gfx").c_str(), 0600);
    }
    ~MovieFolder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string MoviePath() const { return (root_ / "ui/main.gfx").string(); }
    std::string SecretPath() const { return (root_ / "secret.txt").string(); }

private:
    static void Write(const fs::path& p, const std::string& bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fs::path root_;
};

// Every hostile movie also has `codeobj.ping`, so the test can see that the
// movie still answers the game afterwards, and records load errors in `errs`.
std::string HostileMovie(const std::string& attack)
{
    return Kit::Json(R"({"type":"clip","name":"holder"})",
                     "self.codeobj.ping = function() return 42 end\n"
                     "self.errs = ''\n"
                     "local watcher = Object()\n"
                     "watcher.onLoadError = function(c, e) self.errs = self.errs .. e .. ';' end\n"
                     "watcher.onLoadInit = function(c) self.errs = self.errs .. 'init;' end\n"
                     "self.loader = MovieClipLoader()\n"
                     "self.loader.addListener(watcher)\n" +
                         attack);
}

std::string Load(const std::string& url) { return "self.loader.loadClip('" + url + "', self.holder)"; }

const std::string kBacktrack = "string.rep('a', 3000), string.rep('a*', 20) .. 'b'";
const char* const kPatternStopped = "a pattern call took more than";

struct Hostile {
    const char* name;
    std::string attack;
    const char* refusal;  // what the log names; null: nothing is refused
    const char* errs = "";  // load errors the movie saw
    double processorSeconds = 30;
    bool stopsScripts = false;
};

TEST(ScriptLimits, HostileMoviesAreRefusedAndTheProcessTheMovieAndTheMemoryLimitHold)
{
    MovieFolder folder;
    const Hostile cases[] = {
        // Freezes: finalisers, collector control, C loops the hook never sees.
        {"finaliser", "setmetatable({}, {__gc = function() while true do end end})", "finalisers (__gc)"},
        {"collector", "collectgarbage()", "collectgarbage"},
        {"empty repeat", "string.rep('', math.maxinteger)", "empty string repeated"},
        {"huge repeat", "string.rep('ab', 1 << 40, ',')", "memory limit"},
        {"backtracking find", "string.find(" + kBacktrack + ")", kPatternStopped},
        {"backtracking match", "string.match(" + kBacktrack + ")", kPatternStopped},
        {"backtracking gmatch", "for _ in string.gmatch(" + kBacktrack + ") do end", kPatternStopped},
        {"backtracking gsub", "string.gsub(" + kBacktrack + ", 'x')", kPatternStopped},
        {"backtracking method", "local s = string.rep('a', 3000); s:find(string.rep('a*', 20) .. 'b')",
         kPatternStopped},
        {"long pattern", "string.find('a', string.rep('%a', 3000))", "patterns are limited"},
        {"table.move", "table.move({}, 1, math.maxinteger - 1, 2)", "instruction budget"},
        {"table.insert",
         "table.insert(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1, 'x')",
         "instruction budget"},
        {"table.remove", "table.remove(setmetatable({}, {__len = function() return math.maxinteger end}), 1)",
         "instruction budget"},
        {"table.sort", "table.sort(setmetatable({}, {__len = function() return (1 << 31) - 2 end}), rawequal)",
         "instruction budget"},
        {"time bound", "self.onEnterFrame = function() for i = 1, 1e8 do end end", "time bound", "", 1e-6,
         true},
        // Aborts: memory full while a global keeps `this`.
        {"memory full",
         "self.onEnterFrame = function() keep = this; hog = hog or {}\n"
         "  while true do hog[#hog + 1] = string.rep('x', 4000) .. #hog end end",
         "not enough memory"},
        // One budget per frame, whatever the number of entries.
        {"looping intervals", "for i = 1, 2000 do setInterval(function() while true do end end, 1) end",
         "remaining script handlers are skipped"},
        {"looping clips",
         "for i = 1, 200 do local c = self.createEmptyMovieClip('c' .. i)\n"
         "  c.onEnterFrame = function() while true do end end end",
         "remaining script handlers are skipped"},
        // Conversions: shared tables stay shared; too many entries refused.
        {"shared tables", "local t = {1}; for i = 1, 20 do t = {t, t} end; self.codeobj.big = t", nullptr},
        {"too many entries", "local t = {} for i = 1, 100000 do t[i] = i end; self.codeobj.list = t",
         "more than 65536 entries"},
        // Kit objects count and their cycles are collected.
        // (Whichever fills first, the objects or the proxies scripts hold.)
        {"object cycles", "self.onEnterFrame = function() for i = 1, 300000 do local o = Object(); o.me = o end end",
         "not enough memory"},
        {"long strings in objects",
         "self.onEnterFrame = function() local s = string.rep('y', 1 << 20)\n"
         "  for i = 1, 1000 do local o = Object(); o.s = s; o.me = o end end",
         "not enough memory for the movie's objects"},
        // The host's files: only the movie's folder, and no telling what exists.
        {"device", Load("/dev/zero"), "cannot open", "URLNotFound;"},
        {"absolute path", Load(folder.SecretPath()), "cannot open", "URLNotFound;"},
        {"parent folder", Load("../secret.txt"), "cannot open", "URLNotFound;"},
        {"scheme", Load("file:secret.txt"), "cannot open", "URLNotFound;"},
        {"pipe", Load("pipe.gfx"), "cannot open", "URLNotFound;"},
        {"too large", Load("big.gfx"), "cannot open", "URLNotFound;"},
        {"missing", Load("missing.gfx"), "cannot open", "URLNotFound;"},
        {"not a movie", Load("notes.gfx"), "not a movie file", "LoadNeverCompleted;"},
        {"inside the folder", Load("child.gfx"), nullptr, "init;"},
    };
    const ScriptLimits defaults;
    const MemoryParams memory;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingLog log;
        LoaderStates states;  // the kit's default bridges and limits
        states.log = &log;
        states.scriptLimits.processorSeconds = c.processorSeconds;
        Loader loader(states);
        const size_t heapBefore = HeapInUse();
        std::string error;
        Ref<MovieDef> def = loader.CreateMovieDefFromBytes(HostileMovie(c.attack), folder.MoviePath(), &error);
        ASSERT_TRUE(def) << error;
        Ref<Movie> m = def->CreateInstance(memory);
        ASSERT_TRUE(m);
        for (int frame = 0; frame < 3; ++frame) {
            const uint64_t steps = m->ScriptStepsRun();
            m->Advance(frame == 0 ? 0.0f : 0.1f);
            // The frame's scripts together stay within one budget.
            EXPECT_LE(m->ScriptStepsRun() - steps, static_cast<uint64_t>(defaults.instructionBudget));
            EXPECT_LE(m->MemoryInUse(), memory.scriptMemoryLimit);
            EXPECT_LE(HeapInUse() - std::min(HeapInUse(), heapBefore), memory.scriptMemoryLimit / 2 * 3);
        }
        if (c.refusal) {
            EXPECT_TRUE(log.Contains(c.refusal)) << (log.lines.empty() ? "" : log.lines.back().second);
        } else {
            EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.lines.front().second;
        }
        EXPECT_FALSE(log.Contains(kSecret));
        EXPECT_EQ(Get(*m, "errs").GetString(), c.errs);
        EXPECT_EQ(m->ScriptsStopped(), c.stopsScripts);
        // The movie still answers the game, unless its scripts were stopped.
        Value pong;
        m->Invoke("codeobj.ping", {}, &pong);
        EXPECT_EQ(pong.GetInt(), c.stopsScripts ? 0 : 42);
    }
    // A movie that behaves runs on in the same process.
    testing::RecordingLog log;
    LoaderStates states;
    states.log = &log;
    states.scriptLimits.processorSeconds = 30;
    Loader loader(states);
    Ref<Movie> m = loader.CreateMovieDefFromBytes(
                             Kit::Json("", "self.frames = 0\nself.onEnterFrame = function() self.frames = self.frames + 1 end"),
                             folder.MoviePath())
                       ->CreateInstance();
    for (int frame = 0; frame < 4; ++frame)
        m->Advance(frame == 0 ? 0.0f : 0.1f);
    EXPECT_EQ(Get(*m, "frames").GetInt(), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// A pattern call that backtracks without end fails at once, in its own
// handler: each frame's handler runs up to the call, the frame spends a small
// part of its budget on it, and the movie's scripts go on (no time bound or
// budget stops them).
TEST(ScriptLimits, AHostilePatternFailsItsHandlerAtOnceAndTheMovieGoesOn)
{
    MovieFolder folder;
    testing::RecordingLog log;
    LoaderStates states;
    states.log = &log;
    states.scriptLimits.processorSeconds = 30;
    Loader loader(states);
    Ref<Movie> m = loader.CreateMovieDefFromBytes(
                             Kit::Json("", "self.frames = 0\nself.onEnterFrame = function() self.frames = self.frames + 1\n"
                                           "  string.find(" + kBacktrack + ") self.frames = 1000 end"),
                             folder.MoviePath())
                       ->CreateInstance();
    ASSERT_TRUE(m);
    const ScriptLimits defaults;
    for (int frame = 0; frame < 4; ++frame) {
        const uint64_t steps = m->ScriptStepsRun();
        m->Advance(frame == 0 ? 0.0f : 0.1f);
        EXPECT_LT(m->ScriptStepsRun() - steps, static_cast<uint64_t>(defaults.instructionBudget / 10)) << frame;
    }
    EXPECT_EQ(Get(*m, "frames").GetInt(), 3);
    size_t refusals = 0;
    for (const auto& line : log.lines)
        refusals += line.second.find(kPatternStopped) != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 3u);
    EXPECT_FALSE(m->ScriptsStopped());
    EXPECT_FALSE(log.Contains("time bound"));
    EXPECT_FALSE(log.Contains("instruction budget"));
}

// The counted pattern functions answer as Lua's own do: the same chunk runs
// in a plain Lua state and in a movie, and every result (or the fact of an
// error) must agree.
TEST(ScriptLimits, PatternFunctionsAnswerAsLuasOwn)
{
    const std::string chunk = R"LUA(
local function ser(...)
  local t = {}
  for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
  return '(' .. table.concat(t, ',') .. ')'
end
local function try(f, ...)
  local r = table.pack(pcall(f, ...))
  if not r[1] then return 'ERR' end
  return ser(table.unpack(r, 2, r.n))
end
local cases = {
  {'hello world', 'o'}, {'hello world', 'l+'}, {'hello world', '(h)(e)'}, {'hello', '()ll()'},
  {'hello world', '^(%w+)'}, {'hello world', '%w+$'}, {'  x = 10 ', '(%w+)%s*=%s*(%w+)'},
  {'THE (quick) fox', '%((%a+)%)'}, {'f(a(b)c)d', '%b()'}, {'THE (quick) fox', '%f[%a]%a+'},
  {'abc', '[a-b]+'}, {'abc', '[^a]+'}, {'a.b', '%.'}, {'a+b', 'a+b', 1, true}, {'aaa', 'a-b'},
  {'aaab', 'a-b'}, {'abab', '(ab)%1'}, {'x', '[%]'}, {'x', '%'}, {'x', '(()'}, {'x', '%1'},
  {'hello', '', 10}, {'hello', 'l', -2}, {'', ''}, {'abc', '.-'}, {'key=val;k2=v2', '(%w+)=(%w+)'},
  {'a,b,,c', '([^,]*)'}, {'abc', 'a?b?c?d?'}, {'[x]', '[]]'}, {'a-b', '[a-]+'}, {'%d', '%%d'},
  {'hello', '(l)(l)', 1}, {'hello', 'x*'}, {'one two  three', '%s*(%S+)'}, {'A1b2C3', '%u%d'},
  {'A1b2C3', '[%l%d]+'}, {'tab\there', '%c'}, {'x=1, y=2', '(%w)=(%d)', 3}, {'aaa', '^a', 2},
  {'abc', 'b', 100}, {'abc', 'b', -100}, {'end$', '$'}, {'end$', 'd$'}, {'a$b', 'a$b'},
  {'f(x)', '%b', 1}, {'THE', '%f[%l]'}, {'x', '[a'}, {'xyz', '.', 0}, {'aaa', 'a*?'},
  {'hello', '%w+', 2, true}, {'a.b.c', '.', 1, true}, {'0x1F', '%x+'}, {'p.q', '%p'},
}
local out = {}
for i, c in ipairs(cases) do
  local s, p, init, plain = c[1], c[2], c[3], c[4]
  out[#out + 1] = i .. ' find' .. try(string.find, s, p, init, plain)
  out[#out + 1] = i .. ' match' .. try(string.match, s, p, init)
  out[#out + 1] = i .. ' gmatch' .. try(function()
    local all = {}
    for a, b in string.gmatch(s, p, init) do all[#all + 1] = ser(a, b) end
    return table.concat(all)
  end)
  out[#out + 1] = i .. ' gsub' .. try(string.gsub, s, p, '<%0>')
  out[#out + 1] = i .. ' gsub1' .. try(string.gsub, s, p, '[%1]', 2)
  out[#out + 1] = i .. ' gsubf' .. try(string.gsub, s, p, function(...) return ser(...) end)
  out[#out + 1] = i .. ' gsubt' .. try(string.gsub, s, p, {hello = 'HI', l = false, o = 7})
  out[#out + 1] = i .. ' method' .. try(function() return s:find(p, init, plain) end)
end
out[#out + 1] = 'rep' .. try(string.rep, 'ab', 3, ',') .. try(string.rep, 'x', 0) .. try(string.rep, 'x', -1)
local t = {5, 3, 9, 1}
table.sort(t); out[#out + 1] = 'sort' .. ser(table.unpack(t))
table.sort(t, function(a, b) return a > b end); out[#out + 1] = 'sortf' .. ser(table.unpack(t))
table.insert(t, 4); table.insert(t, 1, 0); out[#out + 1] = 'insert' .. ser(table.unpack(t))
out[#out + 1] = 'remove' .. ser(table.remove(t), table.remove(t, 1), table.unpack(t))
out[#out + 1] = 'move' .. ser(table.unpack(table.move({1, 2, 3}, 1, 3, 2)))
out[#out + 1] = 'errors' .. try(table.insert, {}, 5, 1) .. try(table.insert, {}) .. try(table.remove, {1}, 5)
return table.concat(out, '\n')
)LUA";
    lua_State* L = luaL_newstate();
    ASSERT_TRUE(L);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << lua_tostring(L, -1);
    const std::string expected = lua_tostring(L, -1);
    lua_close(L);

    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json("", "self.out = (function() " + chunk + " end)()"));
    m->Advance(0);
    EXPECT_FALSE(kit.LoggedError());
    const std::string got = Get(*m, "out").GetString();
    // Line by line, so that a difference names its case.
    std::istringstream a(expected), b(got);
    std::string la, lb;
    while (std::getline(a, la)) {
        std::getline(b, lb);
        EXPECT_EQ(lb, la);
    }
    EXPECT_FALSE(std::getline(b, lb)) << lb;
}

TEST(ScriptLimits, ABudgetSpentSkipsTheFramesRemainingHandlersWithOneLineAndTheNextFrameRuns)
{
    Kit kit(100000);
    Ref<Movie> m = kit.Make(Kit::Json("", "self.runs = 0\n"
                                          "for i = 1, 50 do local c = self.createEmptyMovieClip('c' .. i)\n"
                                          "  c.onEnterFrame = function() self.runs = self.runs + 1\n"
                                          "    if i == 1 and self.runs == 1 then while true do end end end end"));
    m->Advance(0);
    m->Advance(0.1f);  // clip 1 spins: the other 49 wait
    EXPECT_EQ(Get(*m, "runs").GetInt(), 1);
    size_t skipped = 0;
    for (const auto& line : kit.log.lines)
        skipped += line.second.find("skipped") != std::string::npos;
    EXPECT_EQ(skipped, 1u);
    m->Advance(0.1f);  // a new frame, a new budget: all 50 run
    EXPECT_EQ(Get(*m, "runs").GetInt(), 51);
}

TEST(ScriptLimits, TablesConvertOncePerTableWithSharingAndCyclesKept)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json("", "local leaf = {1, 2}\n"
                                          "local t = {leaf, leaf}\n"
                                          "local c = {name = 'c'}; c.me = c; c.list = {c}\n"
                                          "self.codeobj.shared = t\n"
                                          "self.codeobj.cycle = c\n"
                                          "local deep = {1}; for i = 1, 20 do deep = {deep, deep} end\n"
                                          "self.codeobj.deep = deep"));
    m->Advance(0);
    EXPECT_FALSE(kit.LoggedError());
    const Value shared = Get(*m, "codeobj.shared");
    Value a, b;
    ASSERT_TRUE(shared.GetElement(0, &a));
    ASSERT_TRUE(shared.GetElement(1, &b));
    EXPECT_TRUE(a.IsArray());
    EXPECT_TRUE(a.StrictEquals(b));  // one kit array for the one table
    const Value cycle = Get(*m, "codeobj.cycle");
    EXPECT_TRUE(Get(*m, "codeobj.cycle.me").StrictEquals(cycle));
    EXPECT_TRUE(Get(*m, "codeobj.cycle.list").GetArraySize() == 1);
    Value first;
    Get(*m, "codeobj.cycle.list").GetElement(0, &first);
    EXPECT_TRUE(first.StrictEquals(cycle));
    EXPECT_EQ(testing::Describe(Get(*m, "codeobj.cycle.name")), "\"c\"");
    // 2^21 arrays without sharing; 21 with it.
    EXPECT_LT(m->ObjectBytes(), size_t{1} << 20);
}

TEST(ScriptLimits, UnreachableCyclesAreCollectedAndWhatIsHeldStays)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json("", "self.codeobj.makeCycles = function(n)\n"
                                          "  for i = 1, n do local a, b = Object(), Array(); a.b = b; b[0] = a end end\n"
                                          "self.codeobj.makeClipCycle = function()\n"
                                          "  local c = self.createEmptyMovieClip('gone'); local d = c.createEmptyMovieClip('d')\n"
                                          "  d.up = c; c.remove() end\n"
                                          "local kept = Object(); kept.me = kept; self.kept = kept\n"
                                          "self.codeobj.held = function() local h = Object(); h.me = h; h.tag = 'held'; return h end"));
    m->Advance(0);
    Value held;
    ASSERT_TRUE(m->Invoke("codeobj.held", {}, &held));
    m->CollectCycles();
    const size_t base = m->ObjectBytes();
    const Value n[] = {Value(20000)};
    ASSERT_TRUE(m->Invoke("codeobj.makeCycles", n));
    ASSERT_TRUE(m->Invoke("codeobj.makeClipCycle"));  // a removed clip and its child hold each other
    EXPECT_GT(m->ObjectBytes(), base + 20000 * 2 * sizeof(Object));
    m->CollectCycles();
    EXPECT_EQ(m->ObjectBytes(), base);
    // A cycle reached from _root and one the host holds both stay whole.
    EXPECT_TRUE(Get(*m, "kept.me").StrictEquals(Get(*m, "kept")));
    Value me;
    ASSERT_TRUE(held.GetMember("me", &me));
    EXPECT_TRUE(me.StrictEquals(held));
    Value tag;
    EXPECT_TRUE(held.GetMember("tag", &tag));
    EXPECT_EQ(tag.GetString(), "held");
    // Advancing collects on its own once the objects have grown.
    ASSERT_TRUE(m->Invoke("codeobj.makeCycles", n));
    for (int i = 0; i < 2; ++i)
        m->Advance(0.1f);
    EXPECT_EQ(m->ObjectBytes(), base);
}

TEST(ScriptLimits, TheDefaultResolverKeepsNamesInsideTheMoviesFolder)
{
    UrlBuilder& urls = DefaultUrlBuilder();
    struct Case {
        const char* name;
        const char* expected;  // null: refused
    } cases[] = {
        {"child.gfx", "Media/UI/child.gfx"},
        {"sub/child.gfx", "Media/UI/sub/child.gfx"},
        {"a..b.gfx", "Media/UI/a..b.gfx"},
        {"", nullptr},
        {"/etc/hostname", nullptr},
        {"../secret.txt", nullptr},
        {"sub/../../secret.txt", nullptr},
        {"sub/..", nullptr},
        {"..", nullptr},
        {"C:secret.txt", nullptr},
        {"file:///etc/hostname", nullptr},
        {"sub\\..\\secret.txt", nullptr},
        {"line\nbreak.gfx", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        const bool ok = urls.BuildURL({c.name, "Media/UI/"}, &path);
        EXPECT_EQ(ok, c.expected != nullptr) << c.name;
        if (c.expected && ok) {
            EXPECT_EQ(path, c.expected);
        }
    }
}

TEST(ScriptLimits, TheDefaultOpenerReadsOnlyPlainFilesWithinTheLimit)
{
    MovieFolder folder;
    FileOpener& files = DefaultFileOpener();
    std::unique_ptr<File> secret = files.OpenFile(folder.SecretPath());
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->GetLength(), static_cast<int64_t>(std::strlen(kSecret)));
    const std::string folderPath = fs::path(folder.SecretPath()).parent_path().string();
    for (const std::string& refused : {std::string("/dev/zero"), folderPath + "/ui/pipe.gfx", folderPath + "/ui",
                                       folderPath + "/none.gfx"})
        EXPECT_FALSE(files.OpenFile(refused)) << refused;
}

}  // namespace
}  // namespace platform::flashui
