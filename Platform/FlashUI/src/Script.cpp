// Movie behaviour in Lua 5.4: proxies for kit objects, globals, limits.
#include "internal/Script.h"

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <algorithm>
#include <cstring>

namespace platform::flashui {

int BudgetLeft(lua_State* L);

namespace {

constexpr const char* kProxyMeta = "flashui.object";
constexpr int kHookEvery = 1000;
constexpr int kMaxTableDepth = 32;
constexpr size_t kMaxTableEntries = 1u << 16;

struct Proxy {
    Object* obj;
    Object* self;  // the object a function was fetched from, or null
};

ScriptHost* HostOf(lua_State* L) { return *static_cast<ScriptHost**>(lua_getextraspace(L)); }

Proxy* ToProxy(lua_State* L, int index) { return static_cast<Proxy*>(luaL_testudata(L, index, kProxyMeta)); }

void PushProxy(lua_State* L, Object* obj, Object* self)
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
    const Value v = std::move(host->scratchResult);
    host->scratchResult = Value();
    if (v.IsFunction()) {
        host->scratchResult = v;  // keeps it alive while the proxy is made
        PushProxy(L, v.GetObject(), p->obj);
        host->scratchResult = Value();
    } else {
        host->scratchResult = v;
        host->Push(host->scratchResult);
        host->scratchResult = Value();
    }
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
        if (i >= 0 && i < (1 << 24))
            Value(p->obj).SetElement(static_cast<uint32_t>(i), host->scratchResult);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t n = 0;
        const char* k = lua_tolstring(L, 2, &n);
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
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        args.push_back(host->ToValue(i + 2));
    Value result;
    Ref<Object> fn(p->obj);
    const Value self = p->self ? Value(p->self) : Value();
    static_cast<Function*>(fn.Get())->Call(self, args, &result);
    host->scratchResult = std::move(result);
    args.clear();
    fn = Ref<Object>();
    host->Push(host->scratchResult);
    host->scratchResult = Value();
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
    Proxy* p = ToProxy(L, 1);
    const std::string s = p && p->obj ? Value(p->obj).ToString() : std::string("[released]");
    lua_pushlstring(L, s.data(), s.size());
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
    std::vector<Value> args;
    for (int i = 3; i <= lua_gettop(L); ++i)
        args.push_back(host->ToValue(i));
    host->scratchResult = host->ToValue(1);
    const int32_t id = host->GetMovie()->AddInterval(host->scratchResult, ms / 1000.0, std::move(args));
    host->scratchResult = Value();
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
    host->scratchResult = host->GetMovie()->CreateObject("Object");
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

int NewArray(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    host->scratchResult = host->GetMovie()->CreateArray();
    for (int i = 1; i <= lua_gettop(L); ++i)
        host->scratchResult.PushBack(host->ToValue(i));
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

int NewClipLoader(lua_State* L)
{
    ScriptHost* host = HostOf(L);
    host->scratchResult = host->GetMovie()->CreateObject("MovieClipLoader");
    host->Push(host->scratchResult);
    host->scratchResult = Value();
    return 1;
}

// pcall and xpcall that let a budget error through: once a script is out of
// budget, catching the error must not let it run on.
int GuardedPcall(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!BudgetLeft(L))
        return luaL_error(L, "the script ran past its instruction budget and was stopped");
    return lua_gettop(L);
}

int OpenLibraries(lua_State* L)
{
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_settop(L, 0);
    // No way to run text or files that are not part of the movie.
    for (const char* name : {"load", "loadfile", "dofile", "require"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    for (const char* name : {"pcall", "xpcall"}) {
        lua_getglobal(L, name);
        lua_pushcclosure(L, GuardedPcall, 1);
        lua_setglobal(L, name);
    }
    // No way to turn bytecode back into functions either.
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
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
    return 0;
}

}  // namespace

int BudgetLeft(lua_State* L) { return HostOf(L)->remaining_ > 0; }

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
    if (host->limit_ && host->used_ - osize + nsize > host->limit_)
        return nullptr;
    void* p = ptr ? host->allocator_->Realloc(ptr, osize, nsize, alignof(std::max_align_t))
                  : host->allocator_->Alloc(nsize, alignof(std::max_align_t));
    if (p)
        host->used_ += nsize - osize;
    return p;
}

void ScriptHost::Hook(lua_State* L, lua_Debug*)
{
    ScriptHost* host = HostOf(L);
    host->remaining_ -= kHookEvery;
    if (host->remaining_ < 0)
        luaL_error(L, "the script ran past its instruction budget and was stopped");
}

bool ScriptHost::Open(Movie& movie, Allocator& allocator, size_t memoryLimit, int64_t instructionBudget)
{
    movie_ = &movie;
    allocator_ = &allocator;
    limit_ = memoryLimit;
    budget_ = instructionBudget > 0 ? instructionBudget : 1;
    L_ = lua_newstate(&ScriptHost::LuaAlloc, this);
    if (!L_)
        return false;
    *static_cast<ScriptHost**>(lua_getextraspace(L_)) = this;
    // Opening the libraries allocates; do it protected so a refusal is an
    // answer, not an abort.
    lua_pushcfunction(L_, OpenLibraries);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        Close();
        return false;
    }
    lua_pushcfunction(L_, SetRootGlobals);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        Close();
        return false;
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
}

void ScriptHost::Unref(int ref)
{
    if (L_)
        luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

bool ScriptHost::Protected(int nargs, Value* outResult, const char* what)
{
    if (depth_ == 0)
        remaining_ = budget_;
    ++depth_;
    const int status = lua_pcall(L_, nargs, 1, 0);
    --depth_;
    if (status != LUA_OK) {
        const char* msg = lua_tostring(L_, -1);
        std::string text = std::string("script error in ") + what + ": " +
                           (status == LUA_ERRMEM ? "not enough memory" : msg ? msg : "(no message)");
        lua_pop(L_, 1);
        movie_->Trace(LogLevel::Error, text);
        if (outResult)
            *outResult = Value();
        return false;
    }
    if (outResult)
        *outResult = ToValue(-1);
    lua_pop(L_, 1);
    return true;
}

bool ScriptHost::RunChunk(const std::string& source, const std::string& chunkName, const Value& self)
{
    if (!L_)
        return false;
    // `self` is the clip the chunk belongs to; on the first line so that
    // line numbers in messages match the file's script.
    const std::string text = "local self = ...; " + source;
    const std::string name = "=" + chunkName;
    if (luaL_loadbufferx(L_, text.data(), text.size(), name.c_str(), "t") != LUA_OK) {
        const char* msg = lua_tostring(L_, -1);
        movie_->Trace(LogLevel::Error, std::string("script does not compile: ") + (msg ? msg : "not enough memory"));
        lua_pop(L_, 1);
        return false;
    }
    scratchResult = self;
    Push(scratchResult);
    scratchResult = Value();
    return Protected(1, nullptr, chunkName.c_str());
}

bool ScriptHost::CallRef(int ref, const Value& self, std::span<const Value> args, Value* outResult)
{
    if (!L_) {
        if (outResult)
            *outResult = Value();
        return false;
    }
    if (!lua_checkstack(L_, static_cast<int>(args.size()) + 8) || args.size() > 200) {
        movie_->Trace(LogLevel::Error, "script call with too many arguments");
        return false;
    }
    // `this` is the object the function was called on, for the call's length.
    lua_getglobal(L_, "this");
    const int saved = luaL_ref(L_, LUA_REGISTRYINDEX);
    Push(self);
    lua_setglobal(L_, "this");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
    for (const Value& a : args)
        Push(a);
    const bool ok = Protected(static_cast<int>(args.size()), outResult, "a function");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, saved);
    lua_setglobal(L_, "this");
    luaL_unref(L_, LUA_REGISTRYINDEX, saved);
    return ok;
}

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

Value ScriptHost::ToValue(int index, int depth)
{
    index = lua_absindex(L_, index);
    switch (lua_type(L_, index)) {
    case LUA_TBOOLEAN: return Value(lua_toboolean(L_, index) != 0);
    case LUA_TNUMBER:
        if (lua_isinteger(L_, index))
            return Value(static_cast<int64_t>(lua_tointeger(L_, index)));
        return Value(static_cast<double>(lua_tonumber(L_, index)));
    case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L_, index, &n);
        return Value(std::string_view(s, n));
    }
    case LUA_TUSERDATA:
        if (Proxy* p = ToProxy(L_, index))
            return Value(p->obj);
        return Value();
    case LUA_TFUNCTION: {
        lua_pushvalue(L_, index);
        const int ref = luaL_ref(L_, LUA_REGISTRYINDEX);
        return Value(static_cast<Object*>(new ScriptFunction(movie_, this, ref)));
    }
    case LUA_TTABLE: {
        if (depth >= kMaxTableDepth || !lua_checkstack(L_, 4))
            return Value();
        // Sequences 1..n become arrays (0-based on the kit side); other
        // tables objects with their keys sorted, since Lua keeps no order.
        std::vector<std::pair<std::string, int>> keys;
        lua_Integer maxInt = 0;
        size_t count = 0;
        bool allInts = true;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            ++count;
            if (lua_isinteger(L_, -2)) {
                maxInt = std::max(maxInt, lua_tointeger(L_, -2));
                if (lua_tointeger(L_, -2) < 1)
                    allInts = false;
            } else {
                allInts = false;
            }
            lua_pop(L_, 1);
            if (count > kMaxTableEntries)
                break;
        }
        if (count > kMaxTableEntries)
            return Value();
        if (count > 0 && allInts && static_cast<size_t>(maxInt) == count) {
            Value arr = movie_->CreateArray();
            for (lua_Integer i = 1; i <= maxInt; ++i) {
                lua_rawgeti(L_, index, i);
                arr.PushBack(ToValue(-1, depth + 1));
                lua_pop(L_, 1);
            }
            return arr;
        }
        std::vector<std::string> names;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            lua_pop(L_, 1);
            if (lua_type(L_, -1) == LUA_TSTRING) {
                size_t n = 0;
                const char* s = lua_tolstring(L_, -1, &n);
                names.emplace_back(s, n);
            } else if (lua_isinteger(L_, -1)) {
                names.push_back(std::to_string(lua_tointeger(L_, -1)));
            }
        }
        std::sort(names.begin(), names.end());
        Value obj = movie_->CreateObject("Object");
        for (const std::string& name : names) {
            lua_pushlstring(L_, name.data(), name.size());
            if (lua_rawget(L_, index) == LUA_TNIL) {
                lua_pop(L_, 1);
                // An integer key: fetch by number.
                char* end = nullptr;
                const long long k = std::strtoll(name.c_str(), &end, 10);
                lua_rawgeti(L_, index, static_cast<lua_Integer>(k));
            }
            obj.SetMember(name, ToValue(-1, depth + 1));
            lua_pop(L_, 1);
        }
        return obj;
    }
    default: return Value();
    }
}

bool ScriptFunction::Call(const Value& self, std::span<const Value> args, Value* outResult)
{
    Ref<Function> keep(this);
    return host_->CallRef(ref_, self, args, outResult);
}

ScriptFunction::~ScriptFunction() { host_->Unref(ref_); }

}  // namespace platform::flashui
