#include <ctime>
// Movie behaviour in Lua 5.4: proxies for kit objects, globals, limits.
#include "internal/Script.h"

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::flashui {

namespace {

constexpr const char* kProxyMeta = "flashui.object";
constexpr int kHookEvery = 1000;
constexpr int kMaxTableDepth = 32;
// Entries one conversion of a script table into kit values may visit, over
// all the tables it reaches.
constexpr size_t kMaxConvertEntries = 1u << 16;
// Memory kept back from scripts for the kit's own pushes into the state.
constexpr size_t kReserveBytes = 64u << 10;
// What a kit object made from a script costs at least.
constexpr size_t kObjectCost = 256;

constexpr const char* kBudgetMessage = "the script ran past its instruction budget and was stopped";
constexpr const char* kDeadlineMessage = "the script ran past its time bound and was stopped";
constexpr const char* kObjectMemoryMessage = "not enough memory for the movie's objects";

struct Proxy {
    Object* obj;
    Object* self;  // the object a function was fetched from, or null
};

ScriptHost* HostOf(lua_State* L) { return *static_cast<ScriptHost**>(lua_getextraspace(L)); }

Proxy* ToProxy(lua_State* L, int index) { return static_cast<Proxy*>(luaL_testudata(L, index, kProxyMeta)); }

// The registry's table of the proxies scripts hold, by object (weak values:
// a proxy no script holds is collected as before).
constexpr const char* kProxyCache = "flashui.proxies";

void NewProxy(lua_State* L, Object* obj, Object* self)
{
    auto* p = static_cast<Proxy*>(lua_newuserdatauv(L, sizeof(Proxy), 0));
    p->obj = nullptr;
    p->self = nullptr;
    luaL_setmetatable(L, kProxyMeta);
    // References are taken only once the userdata exists and has its
    // finaliser, so a memory error above leaks nothing.
    obj->AddRef();
    p->obj = obj;
    if (self) {
        self->AddRef();
        p->self = self;
    }
}

// An object reached from a script again (a clip's member read every frame)
// gets the proxy it had while that is alive, not a new userdata to collect.
// A function's proxy carries the object it was fetched from and is made
// each time.
void PushProxy(lua_State* L, Object* obj, Object* self)
{
    if (self || lua_getfield(L, LUA_REGISTRYINDEX, kProxyCache) != LUA_TTABLE) {
        if (!self)
            lua_pop(L, 1);
        NewProxy(L, obj, self);
        return;
    }
    if (lua_rawgetp(L, -1, obj) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    NewProxy(L, obj, nullptr);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, obj);
    lua_remove(L, -2);
}

// Refuses what the movie's memory cannot hold before a script makes it.
void RequireMemory(lua_State* L, size_t bytes)
{
    if (!HostOf(L)->GetMovie()->HasMemoryFor(bytes))
        luaL_error(L, "%s", kObjectMemoryMessage);
}

int ProxyGc(lua_State* L)
{
    Proxy* p = ToProxy(L, 1);
    if (p) {
        if (p->obj)
            p->obj->Release();
        if (p->self)
            p->self->Release();
        p->obj = p->self = nullptr;
    }
    return 0;
}

// Pushes the member or element `key` of the proxied object.
int ProxyIndex(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    Proxy* p = ToProxy(L, 1);
    if (!p || !p->obj)
        return 0;
    host->scratchResult = Value();
    bool found = false;
    if (lua_isinteger(L, 2)) {
        const lua_Integer i = lua_tointeger(L, 2);
        if (p->obj->GetKind() == Object::Kind::Array && i >= 0) {
            const auto& e = static_cast<Array*>(p->obj)->Elements();
            if (static_cast<uint64_t>(i) < e.size()) {
                host->scratchResult = e[static_cast<size_t>(i)];
                found = true;
            }
        }
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t n = 0;
        const char* k = lua_tolstring(L, 2, &n);
        found = p->obj->GetMember(std::string_view(k, n), &host->scratchResult);
    }
    if (!found)
        return 0;
    // scratchResult keeps the value alive while it is pushed.
    if (host->scratchResult.IsFunction())
        PushProxy(L, host->scratchResult.GetObject(), p->obj);
    else
        host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

int ProxyNewIndex(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    Proxy* p = ToProxy(L, 1);
    if (!p || !p->obj)
        return 0;
    host->scratchResult = host->ToValue(3);
    if (lua_isinteger(L, 2) && p->obj->GetKind() == Object::Kind::Array) {
        const lua_Integer i = lua_tointeger(L, 2);
        if (i >= 0 && i < (1 << 24)) {
            const auto* array = static_cast<Array*>(p->obj);
            const size_t size = std::max(array->Elements().size(), static_cast<size_t>(i) + 1);
            RequireMemory(L, array->ElementGrowthBytes(size) + ValueTextBytes(host->scratchResult));
            Value(p->obj).SetElement(static_cast<uint32_t>(i), host->scratchResult);
        }
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t n = 0;
        const char* k = lua_tolstring(L, 2, &n);
        RequireMemory(L, n + p->obj->MemberGrowthBytes(1) + ValueTextBytes(host->scratchResult));
        p->obj->SetMember(std::string_view(k, n), host->scratchResult);
    }
    host->scratchResult = Value();
    return 0;
}

int ProxyCall(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    Proxy* p = ToProxy(L, 1);
    if (!p || !p->obj || p->obj->GetKind() != Object::Kind::Function)
        return luaL_error(L, "attempt to call a value that is not a function");
    const int n = lua_gettop(L) - 1;
    ScriptHost::CallScratch& call = host->EnterCall();
    call.args.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        call.args.push_back(host->ToValue(i + 2));
    call.function = Ref<Object>(p->obj);
    call.self = p->self ? Value(p->self) : Value();
    static_cast<Function*>(call.function.Get())->Call(call.self, call.args, &call.result);
    // A script the call ran may have spent the budget: this one stops too.
    if (!host->MayRun())
        return luaL_error(L, "%s", host->TimedOut() ? kDeadlineMessage : kBudgetMessage);
    host->Push(call.result);
    host->LeaveCall();
    return 1;
}

int ProxyLen(lua_State* L)
{
    Proxy* p = ToProxy(L, 1);
    lua_Integer n = 0;
    if (p && p->obj && p->obj->GetKind() == Object::Kind::Array)
        n = static_cast<lua_Integer>(static_cast<Array*>(p->obj)->Elements().size());
    lua_pushinteger(L, n);
    return 1;
}

int ProxyEq(lua_State* L)
{
    Proxy* a = ToProxy(L, 1);
    Proxy* b = ToProxy(L, 2);
    lua_pushboolean(L, a && b && a->obj == b->obj);
    return 1;
}

int ProxyToString(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    Proxy* p = ToProxy(L, 1);
    host->scratchResult = Value(p && p->obj ? Value(p->obj).ToString() : std::string("[released]"));
    lua_pushlstring(L, host->scratchResult.GetString().data(), host->scratchResult.GetString().size());
    host->scratchResult = Value();
    return 1;
}

int Trace(lua_State* L)
{
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            luaL_addchar(&b, ' ');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    HostOf(L)->GetMovie()->Trace(LogLevel::Script, std::string_view(s, len));
    return 0;
}

int FsCommand(lua_State* L)
{
    Movie* m = HostOf(L)->GetMovie();
    size_t cl = 0, al = 0;
    const char* c = luaL_optlstring(L, 1, "", &cl);
    const char* a = luaL_optlstring(L, 2, "", &al);
    if (FsCommandHandler* h = m->States().fsCommandHandler)
        h->Callback(*m, std::string_view(c, cl), std::string_view(a, al));
    return 0;
}

int SetInterval(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const lua_Number ms = luaL_checknumber(L, 2);
    if (!(ms >= 1 && ms <= 1e9))
        return luaL_error(L, "setInterval: the period is 1 ms to 1e9 ms");
    RequireMemory(L, kObjectCost);
    ScriptHost::CallScratch& call = host->EnterCall();
    for (int i = 3; i <= lua_gettop(L); ++i) {
        call.args.push_back(host->ToValue(i));
        RequireMemory(L, sizeof(Value) + ValueTextBytes(call.args.back()));
    }
    call.result = host->ToValue(1);
    const int32_t id = host->GetMovie()->AddInterval(call.result, ms / 1000.0, std::move(call.args));
    host->LeaveCall();
    lua_pushinteger(L, id);
    return 1;
}

int ClearInterval(lua_State* L)
{
    const lua_Integer id = luaL_optinteger(L, 1, 0);
    lua_pushboolean(L, id > 0 && id < INT32_MAX && HostOf(L)->GetMovie()->ClearInterval(static_cast<int32_t>(id)));
    return 1;
}

int NewObject(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    RequireMemory(L, kObjectCost);
    host->scratchResult = host->GetMovie()->CreateObject("Object");
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

int NewArray(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    RequireMemory(L, kObjectCost + static_cast<size_t>(lua_gettop(L)) * sizeof(Value));
    host->scratchResult = host->GetMovie()->CreateArray();
    host->scratchResult.GetArray()->Elements().reserve(static_cast<size_t>(lua_gettop(L)));
    for (int i = 1; i <= lua_gettop(L); ++i) {
        const Value v = host->ToValue(i);  // nothing below raises while it lives
        host->scratchResult.PushBack(v);
    }
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

int NewClipLoader(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    RequireMemory(L, 4 * kObjectCost);
    host->scratchResult = host->GetMovie()->CreateObject("MovieClipLoader");
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

// pcall and xpcall that let a budget or time-bound error through: once a
// script is out of either, catching the error must not let it run on.
int GuardedPcall(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    const int level = host->CallLevel();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // Calls the caught error unwound past leave their storage behind.
    host->UnwindCalls(level);
    if (!host->MayRun())
        return luaL_error(L, "%s", host->TimedOut() ? kDeadlineMessage : kBudgetMessage);
    return lua_gettop(L);
}

// setmetatable without finalisers: Lua runs __gc with the instruction hook
// off, inside collections and while the state closes, where nothing could
// stop a finaliser that never returns.
int SafeSetMetatable(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool hasGc = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (hasGc)
            return luaL_error(L, "setmetatable: finalisers (__gc) are not available to movie scripts");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int OpenLibraries(lua_State* L)
{
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_settop(L, 0);
    // No way to run text or files that are not part of the movie, and no
    // collector control: a script's memory is the kit's to manage.
    for (const char* name : {"load", "loadfile", "dofile", "require", "collectgarbage"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    for (const char* name : {"pcall", "xpcall"}) {
        lua_getglobal(L, name);
        lua_pushcclosure(L, GuardedPcall, 1);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, SafeSetMetatable, 1);
    lua_setglobal(L, "setmetatable");
    // No way to turn bytecode back into functions either.
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    OpenBoundedLibraries(L, *HostOf(L));
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kProxyCache);
    luaL_newmetatable(L, kProxyMeta);
    const luaL_Reg meta[] = {{"__index", ProxyIndex},       {"__newindex", ProxyNewIndex}, {"__call", ProxyCall},
                             {"__len", ProxyLen},           {"__eq", ProxyEq},             {"__gc", ProxyGc},
                             {"__tostring", ProxyToString}, {nullptr, nullptr}};
    luaL_setfuncs(L, meta, 0);
    lua_pushliteral(L, "flashui object");
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
    const luaL_Reg globals[] = {{"trace", Trace},
                                {"print", Trace},
                                {"fscommand", FsCommand},
                                {"setInterval", SetInterval},
                                {"clearInterval", ClearInterval},
                                {"Object", NewObject},
                                {"Array", NewArray},
                                {"MovieClipLoader", NewClipLoader},
                                {nullptr, nullptr}};
    lua_pushglobaltable(L);
    luaL_setfuncs(L, globals, 0);
    lua_pop(L, 1);
    return 0;
}

int SetRootGlobals(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    host->Push(Value(&host->GetMovie()->Root()));
    lua_setglobal(L, "_root");
    host->Push(Value(&host->GetMovie()->Global()));
    lua_setglobal(L, "_global");
    // `this` is set and restored around every call; its name is kept in the
    // state so that looking it up never needs new memory.
    lua_pushliteral(L, "this");
    lua_setfield(L, LUA_REGISTRYINDEX, "flashui.this");
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- memory, budget, deadline

void* ScriptHost::LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* host = static_cast<ScriptHost*>(ud);
    if (!ptr)
        osize = 0;
    if (nsize == 0) {
        if (ptr) {
            host->allocator_->Free(ptr);
            host->used_ -= osize;
        }
        return nullptr;
    }
    if (ptr && nsize <= osize) {
        // Shrinking never fails: the old block is large enough if the
        // allocator refuses.
        void* p = host->allocator_->Realloc(ptr, osize, nsize, alignof(std::max_align_t));
        if (!p)
            return ptr;
        host->used_ -= osize - nsize;
        return p;
    }
    if (host->limit_) {
        // Scripts and the movie's objects share the limit; scripts leave the
        // reserve to the kit.
        const size_t objects = host->movie_ ? host->movie_->ObjectBytes() : 0;
        const size_t reserve = host->useReserve_ ? 0 : std::min(kReserveBytes, host->limit_ / 4);
        const size_t cap = host->limit_ - reserve;
        const size_t after = host->used_ - osize + nsize;
        if (after < host->used_ - osize || after > cap || objects > cap - after)
            return nullptr;
    }
    // A library call that keeps allocating past the deadline fails here.
    if (host->depth_ > 0 && !host->useReserve_ && host->DeadlinePassed()) {
        host->timedOut_ = true;
        return nullptr;
    }
    void* p = ptr ? host->allocator_->Realloc(ptr, osize, nsize, alignof(std::max_align_t))
                  : host->allocator_->Alloc(nsize, alignof(std::max_align_t));
    if (p)
        host->used_ += nsize - osize;
    return p;
}

void ScriptHost::Hook(lua_State* L, lua_Debug*) { HostOf(L)->Charge(L, kHookEvery); }

std::chrono::nanoseconds ScriptHost::ThreadTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void ScriptHost::Charge(lua_State* L, int64_t steps)
{
    stepsRun_ += static_cast<uint64_t>(std::clamp<int64_t>(steps, 0, std::max<int64_t>(remaining_, 0)));
    remaining_ -= steps;
    if (remaining_ < 0) {
        remaining_ = 0;
        luaL_error(L, "%s", kBudgetMessage);
    }
    if (DeadlinePassed()) {
        timedOut_ = true;
        luaL_error(L, "%s", kDeadlineMessage);
    }
}

int ScriptHost::Panic(lua_State* L)
{
    // Every entry is protected, so this is a kit fault: say so, then stop.
    const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    ScriptHost* host = HostOf(L);
    if (host && host->movie_)
        host->movie_->Trace(LogLevel::Error, std::string("script state failed outside a protected call: ") + msg);
    std::fprintf(stderr, "flashui: fatal: a movie's script state failed outside a protected call: %s\n", msg);
    std::abort();
}

bool ScriptHost::Open(Movie& movie, Allocator& allocator, size_t memoryLimit, const ScriptLimits& limits)
{
    movie_ = &movie;
    allocator_ = &allocator;
    limit_ = memoryLimit;
    budget_ = limits.instructionBudget > 0 ? limits.instructionBudget : 1;
    const double seconds = limits.processorSeconds > 0 && limits.processorSeconds < 3600 ? limits.processorSeconds : 3600;
    timeBound_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    convertSlots_.resize(kMaxTableDepth + 2);
    convertKeys_.resize(kMaxTableDepth + 2);
    useReserve_ = true;
    L_ = lua_newstate(&ScriptHost::LuaAlloc, this);
    if (!L_)
        return false;
    *static_cast<ScriptHost**>(lua_getextraspace(L_)) = this;
    lua_atpanic(L_, &ScriptHost::Panic);
    // Opening the libraries allocates; do it protected so a refusal is an
    // answer, not an abort.
    for (lua_CFunction step : {OpenLibraries, SetRootGlobals}) {
        lua_pushcfunction(L_, step);
        if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
            Close();
            return false;
        }
    }
    lua_sethook(L_, &ScriptHost::Hook, LUA_MASKCOUNT, kHookEvery);
    return true;
}

void ScriptHost::Close()
{
    if (L_) {
        lua_State* L = L_;
        L_ = nullptr;
        lua_close(L);
    }
    for (auto& c : calls_)
        c->Clear();
    converted_.clear();
    convertSlots_.assign(convertSlots_.size(), Value());
    scratchResult = Value();
}

void ScriptHost::BeginFrame()
{
    inFrame_ = true;
    remaining_ = budget_;
    deadline_ = ThreadTime() + timeBound_;
    skipLogged_ = false;
}

void ScriptHost::EndFrame() { inFrame_ = false; }

void ScriptHost::CollectGarbage()
{
    if (L_ && depth_ == 0)
        lua_gc(L_, LUA_GCCOLLECT);
}

void ScriptHost::Unref(int ref)
{
    if (L_)
        luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

void ScriptHost::CallScratch::Clear()
{
    args.clear();
    self = Value();
    result = Value();
    function = Ref<Object>();
}

ScriptHost::CallScratch& ScriptHost::EnterCall()
{
    if (callLevel_ == static_cast<int>(calls_.size()))
        calls_.push_back(std::make_unique<CallScratch>());
    CallScratch& c = *calls_[static_cast<size_t>(callLevel_++)];
    c.Clear();
    return c;
}

void ScriptHost::LeaveCall()
{
    if (callLevel_ > 0)
        calls_[static_cast<size_t>(--callLevel_)]->Clear();
}

void ScriptHost::UnwindCalls(int level)
{
    while (callLevel_ > level)
        LeaveCall();
}

// ---------------------------------------------------------------- entries

struct ScriptHost::Entry {
    ScriptHost* host = nullptr;
    const std::string* source = nullptr;  // a chunk to run, or null for a call
    const std::string* chunkName = nullptr;
    int ref = LUA_NOREF;
    const Value* self = nullptr;
    std::span<const Value> args;
    Value* out = nullptr;
    bool compileError = false;
};

// Everything one entry does with the state, inside the entry's protected
// call: pushing `self` and the arguments, setting `this`, running the
// script, restoring `this` and converting the result.
int ScriptHost::RunEntry(lua_State* L)
{
    Entry& e = *static_cast<Entry*>(lua_touserdata(L, 1));
    ScriptHost& host = *e.host;
    lua_settop(L, 0);
    host.useReserve_ = true;
    int nargs = 0;
    if (e.source) {
        int status;
        {
            // `self` is the clip the chunk belongs to; on the first line so
            // that line numbers in messages match the file's script.
            const std::string text = "local self = ...; " + *e.source;
            const std::string name = "=" + *e.chunkName;
            status = luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
        }
        if (status != LUA_OK) {
            e.compileError = true;
            return lua_error(L);
        }
        host.Push(*e.self);
        nargs = 1;
    } else {
        luaL_checkstack(L, static_cast<int>(e.args.size()) + 4, "too many arguments");
        // `this` is the object the function was called on, for the call's
        // length; the outer one waits at index 1.
        lua_getglobal(L, "this");
        host.Push(*e.self);
        lua_setglobal(L, "this");
        lua_rawgeti(L, LUA_REGISTRYINDEX, e.ref);
        for (const Value& a : e.args)
            host.Push(a);
        nargs = static_cast<int>(e.args.size());
    }
    host.useReserve_ = false;
    const int status = lua_pcall(L, nargs, 1, 0);
    host.useReserve_ = true;
    if (!e.source) {
        lua_pushvalue(L, 1);
        lua_setglobal(L, "this");
    }
    if (status != LUA_OK)
        return lua_error(L);
    if (e.out)
        *e.out = host.ToValue(-1);
    return 0;
}

bool ScriptHost::Enter(Entry& e, const char* what)
{
    if (e.out)
        *e.out = Value();
    if (!L_ || stopped_)
        return false;
    if (depth_ == 0 && !inFrame_) {
        // An entry from outside a frame (an invoke, an input event).
        remaining_ = budget_;
        deadline_ = ThreadTime() + timeBound_;
    }
    if (!MayRun()) {
        if (!skipLogged_) {
            skipLogged_ = true;
            movie_->Trace(LogLevel::Error,
                          "the frame's script budget is spent: its remaining script handlers are skipped");
        }
        return false;
    }
    if (!lua_checkstack(L_, 4) || depth_ >= 100) {
        movie_->Trace(LogLevel::Error, std::string("script error in ") + what + ": calls nested too deep");
        return false;
    }
    const int level = callLevel_;
    const bool reserve = useReserve_;
    ++depth_;
    lua_pushcfunction(L_, &ScriptHost::RunEntry);
    lua_pushlightuserdata(L_, &e);
    const int status = lua_pcall(L_, 1, 0, 0);
    --depth_;
    useReserve_ = reserve;
    UnwindCalls(level);
    if (depth_ == 0) {
        converted_.clear();
        scratchResult = Value();
    }
    if (status == LUA_OK)
        return true;
    std::string text = e.compileError ? "script does not compile: " : std::string("script error in ") + what + ": ";
    // Only a string is read: turning another value into text could allocate.
    if (status == LUA_ERRMEM)
        text += "not enough memory";
    else if (lua_type(L_, -1) == LUA_TSTRING)
        text += lua_tostring(L_, -1);
    else
        text += "(no message)";
    lua_pop(L_, 1);
    movie_->Trace(LogLevel::Error, text);
    if (timedOut_ && !stopped_) {
        stopped_ = true;
        movie_->Trace(LogLevel::Error, "the movie's scripts ran past the time bound: they are stopped for good");
    }
    if (e.out)
        *e.out = Value();
    return false;
}

bool ScriptHost::RunChunk(const std::string& source, const std::string& chunkName, const Value& self)
{
    Entry e;
    e.host = this;
    e.source = &source;
    e.chunkName = &chunkName;
    e.self = &self;
    return Enter(e, chunkName.c_str());
}

bool ScriptHost::CallRef(int ref, const Value& self, std::span<const Value> args, Value* outResult)
{
    if (args.size() > 200) {
        if (outResult)
            *outResult = Value();
        movie_->Trace(LogLevel::Error, "script call with too many arguments");
        return false;
    }
    Entry e;
    e.host = this;
    e.ref = ref;
    e.self = &self;
    e.args = args;
    e.out = outResult;
    return Enter(e, "a function");
}

// ---------------------------------------------------------------- values

void ScriptHost::Push(const Value& v)
{
    switch (v.Type()) {
    case ValueType::Undefined:
    case ValueType::Null: lua_pushnil(L_); break;
    case ValueType::Bool: lua_pushboolean(L_, v.GetBool()); break;
    case ValueType::Int: lua_pushinteger(L_, v.GetInt()); break;
    case ValueType::Number: lua_pushnumber(L_, v.GetNumber()); break;
    case ValueType::String: lua_pushlstring(L_, v.GetString().data(), v.GetString().size()); break;
    default: PushProxy(L_, v.GetObject(), nullptr); break;
    }
}

Value ScriptHost::ToValue(int index)
{
    index = lua_absindex(L_, index);
    const int type = lua_type(L_, index);
    if (type != LUA_TTABLE && type != LUA_TFUNCTION) {
        Convert(index, 0);
        Value v = std::move(convertSlots_[0]);
        convertSlots_[0] = Value();
        return v;
    }
    // A conversion never runs a script, so conversions do not nest; state a
    // raised error left behind is simply dropped here.
    converted_.clear();
    convertEntries_ = 0;
    for (Value& slot : convertSlots_)
        slot = Value();
    Convert(index, 0);
    Value v = std::move(convertSlots_[0]);
    convertSlots_[0] = Value();
    converted_.clear();
    return v;
}

// Converts the value at index into convertSlots_[depth]. Everything it
// holds lives in the host, so a Lua error raised part-way (a refusal, memory)
// strands nothing.
void ScriptHost::Convert(int index, int depth)
{
    index = lua_absindex(L_, index);
    Value& out = convertSlots_[static_cast<size_t>(depth)];
    out = Value();
    switch (lua_type(L_, index)) {
    case LUA_TBOOLEAN: out = Value(lua_toboolean(L_, index) != 0); return;
    case LUA_TNUMBER:
        if (lua_isinteger(L_, index))
            out = Value(static_cast<int64_t>(lua_tointeger(L_, index)));
        else
            out = Value(static_cast<double>(lua_tonumber(L_, index)));
        return;
    case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L_, index, &n);
        RequireMemory(L_, n);
        out = Value(std::string_view(s, n));
        return;
    }
    case LUA_TUSERDATA:
        if (Proxy* p = ToProxy(L_, index))
            out = Value(p->obj);
        return;
    case LUA_TFUNCTION:
    case LUA_TTABLE: break;
    default: return;
    }
    const void* key = lua_topointer(L_, index);
    if (const auto it = converted_.find(key); it != converted_.end()) {
        out = it->second;
        return;
    }
    if (lua_type(L_, index) == LUA_TFUNCTION) {
        RequireMemory(L_, kObjectCost);
        lua_pushvalue(L_, index);
        const int ref = luaL_ref(L_, LUA_REGISTRYINDEX);
        out = Value(static_cast<Object*>(new ScriptFunction(movie_, this, ref)));
        converted_.emplace(key, out);
        return;
    }
    if (depth >= kMaxTableDepth)
        return;
    luaL_checkstack(L_, 4, "tables nested too deep");
    // Sequences 1..n become arrays (0-based on the kit side); other tables
    // objects with their keys sorted, since Lua keeps no order.
    size_t count = 0;
    lua_Integer maxInt = 0;
    bool allInts = true;
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
        lua_pop(L_, 1);
        if (lua_isinteger(L_, -1)) {
            maxInt = std::max(maxInt, lua_tointeger(L_, -1));
            if (lua_tointeger(L_, -1) < 1)
                allInts = false;
        } else {
            allInts = false;
        }
        if (++count + convertEntries_ > kMaxConvertEntries)
            luaL_error(L_, "a table handed to the movie holds more than %d entries", static_cast<int>(kMaxConvertEntries));
    }
    convertEntries_ += count;
    RequireMemory(L_, kObjectCost + count * sizeof(std::pair<std::string, Value>));
    const bool isArray = count > 0 && allInts && static_cast<size_t>(maxInt) == count;
    out = isArray ? movie_->CreateArray() : movie_->CreateObject("Object");
    converted_.emplace(key, out);
    Value& inner = convertSlots_[static_cast<size_t>(depth) + 1];
    if (isArray) {
        Array* a = out.GetArray();
        a->Elements().reserve(count);
        for (lua_Integer i = 1; i <= maxInt; ++i) {
            lua_rawgeti(L_, index, i);
            Convert(-1, depth + 1);
            a->Push(inner);
            inner = Value();
            lua_pop(L_, 1);
        }
        return;
    }
    Object* o = out.GetObject();
    o->members_.reserve(count);
    std::string& name = convertKeys_[static_cast<size_t>(depth)];
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
        if (lua_type(L_, -2) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L_, -2, &n);
            name.assign(s, n);
        } else if (lua_isinteger(L_, -2)) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(lua_tointeger(L_, -2)));
            name.assign(digits);
        } else {
            lua_pop(L_, 1);
            continue;
        }
        Convert(-1, depth + 1);
        o->SetMember(name, inner);
        inner = Value();
        lua_pop(L_, 1);
    }
    std::sort(o->members_.begin(), o->members_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool ScriptFunction::Call(const Value& self, std::span<const Value> args, Value* outResult)
{
    Ref<Function> keep(this);
    return host_->CallRef(ref_, self, args, outResult);
}

ScriptFunction::~ScriptFunction() { host_->Unref(ref_); }

}  // namespace platform::flashui
