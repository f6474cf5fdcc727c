#pragma once

// Private to PlatformFlashUI: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformFlashUI
#error "an internal header of PlatformFlashUI: include its public headers instead"
#endif

// The Lua side of a movie instance: one state per instance, proxies for kit
// objects, script functions kept in the registry, the memory limit and the
// instruction budget.

#include "platform/flashui/Movie.h"
#include "platform/flashui/Value.h"

#include <span>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace platform::flashui {

class ScriptHost final : public RefCounted {
public:
    // False when the state cannot be made (memory refused).
    bool Open(Movie& movie, Allocator& allocator, size_t memoryLimit, int64_t instructionBudget);
    // Closes the state; script functions made by it stop running.
    void Close();
    bool IsOpen() const { return L_ != nullptr; }

    // Runs a chunk with `self` bound; errors are logged. False on an error.
    bool RunChunk(const std::string& source, const std::string& chunkName, const Value& self);
    bool CallRef(int ref, const Value& self, std::span<const Value> args, Value* outResult);
    void Unref(int ref);

    // Used by the Lua C functions.
    void Push(const Value& v);
    Value ToValue(int index, int depth = 0);
    Movie* GetMovie() const { return movie_; }
    size_t MemoryInUse() const { return used_; }

    static void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
    static void Hook(lua_State* L, lua_Debug* ar);

    // Storage owned by the host for values a C function works with, so a Lua
    // error raised while pushing results cannot strand references on the C
    // stack.
    std::vector<Value> scratchArgs;
    Value scratchResult;

private:
    bool Protected(int nargs, Value* outResult, const char* what);
    lua_State* L_ = nullptr;
    Movie* movie_ = nullptr;
    Allocator* allocator_ = nullptr;
    size_t used_ = 0, limit_ = 0;
    int64_t budget_ = 0, remaining_ = 0;
    int depth_ = 0;
    friend int BudgetLeft(lua_State* L);
};

class ScriptFunction final : public Function {
public:
    ScriptFunction(Movie* owner, ScriptHost* host, int ref) : Function(owner), host_(host), ref_(ref) {}
    bool Call(const Value& self, std::span<const Value> args, Value* outResult) override;

protected:
    ~ScriptFunction() override;

private:
    Ref<ScriptHost> host_;
    int ref_;
};

}  // namespace platform::flashui
