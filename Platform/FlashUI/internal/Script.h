#pragma once

// Private to PlatformFlashUI: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformFlashUI
#error "an internal header of PlatformFlashUI: include its public headers instead"
#endif

// The Lua side of a movie instance: one state per instance, proxies for kit
// objects, script functions kept in the registry, the memory limit, the
// instruction budget and the time bound.
//
// Every way into the state (a chunk, a call) runs inside one protected call:
// an error of any kind, a refused allocation included, is a logged script
// error and never reaches Lua's panic.

#include "platform/flashui/Movie.h"
#include "platform/flashui/Value.h"

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace platform::flashui {

class ScriptHost final : public RefCounted {
public:
    // False when the state cannot be made (memory refused).
    bool Open(Movie& movie, Allocator& allocator, size_t memoryLimit, const ScriptLimits& limits);
    // Closes the state; script functions made by it stop running.
    void Close();
    bool IsOpen() const { return L_ != nullptr; }

    // From BeginFrame to EndFrame every entry shares one instruction budget
    // and one deadline; once the budget is spent the remaining entries are
    // skipped (logged once) until EndFrame.
    void BeginFrame();
    void EndFrame();
    // True once the scripts ran past the time bound: nothing runs again.
    bool Stopped() const { return stopped_; }
    // True while a script runs (inside an entry).
    bool Running() const { return depth_ > 0; }

    // Runs a chunk with `self` bound; errors are logged. False on an error.
    bool RunChunk(const std::string& source, const std::string& chunkName, const Value& self);
    bool CallRef(int ref, const Value& self, std::span<const Value> args, Value* outResult);
    void Unref(int ref);
    // A full collection of the script heap, so that proxies nothing uses
    // drop their objects. Not from inside a script.
    void CollectGarbage();

    // Used by the Lua C functions, inside a protected call only.
    void Push(const Value& v);
    // Converts the value at index. Tables become kit arrays or objects, each
    // table once per conversion (shared tables stay shared, cycles point
    // back), with a cap on the entries; raises a Lua error on a refusal.
    Value ToValue(int index);
    Movie* GetMovie() const { return movie_; }
    size_t MemoryInUse() const { return used_; }
    // Takes `steps` from the budget; raises a Lua error once the budget is
    // spent or the deadline passed. For library functions that loop in C.
    void Charge(lua_State* L, int64_t steps);
    // False once the budget is spent or the deadline passed (or the scripts
    // were stopped): a caught error must not let the script run on.
    bool MayRun() const { return remaining_ > 0 && !timedOut_ && !stopped_; }
    bool TimedOut() const { return timedOut_ || stopped_; }
    uint64_t StepsRun() const { return stepsRun_; }
    size_t MemoryLimit() const { return limit_; }

    static void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
    static void Hook(lua_State* L, lua_Debug* ar);

    // Per-call storage for the C functions that convert arguments and call
    // kit functions: host-owned so that a Lua error unwinding past the C
    // function strands no reference. One level per nested call.
    struct CallScratch {
        std::vector<Value> args;
        Value self, result;
        Ref<Object> function;
        void Clear();
    };
    CallScratch& EnterCall();
    void LeaveCall();
    int CallLevel() const { return callLevel_; }
    // Drops the levels above `level` (after an error unwound past them).
    void UnwindCalls(int level);
    Value scratchResult;

private:
    struct Entry;
    static int RunEntry(lua_State* L);
    static int Panic(lua_State* L);
    bool Enter(Entry& entry, const char* what);
    void Convert(int index, int depth);
    // The running thread's processor time: the bound measures the scripts'
    // own work, not the time the system gave to other processes meanwhile.
    static std::chrono::nanoseconds ThreadTime();
    bool DeadlinePassed() const { return ThreadTime() > deadline_; }

    lua_State* L_ = nullptr;
    Movie* movie_ = nullptr;
    Allocator* allocator_ = nullptr;
    size_t used_ = 0, limit_ = 0;
    int64_t budget_ = 0, remaining_ = 0;
    uint64_t stepsRun_ = 0;
    std::chrono::nanoseconds timeBound_{};
    std::chrono::nanoseconds deadline_{};
    int depth_ = 0;
    bool inFrame_ = false, skipLogged_ = false, timedOut_ = false, stopped_ = false;
    // While set, the kit's own pushes may use the reserve kept back from
    // scripts, so that a script at its memory limit cannot stop them.
    bool useReserve_ = false;

    std::vector<std::unique_ptr<CallScratch>> calls_;
    int callLevel_ = 0;

    // Conversion state (see ToValue).
    std::unordered_map<const void*, Value> converted_;
    std::vector<Value> convertSlots_;
    std::vector<std::string> convertKeys_;
    size_t convertEntries_ = 0;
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

// Replaces the string and table functions that loop in C without the
// instruction hook seeing them (pattern matching, repetition, element
// shifts) with versions that count their steps against the host's budget
// and cap their sizes. Runs inside the state's opening.
void OpenBoundedLibraries(lua_State* L, ScriptHost& host);

}  // namespace platform::flashui
