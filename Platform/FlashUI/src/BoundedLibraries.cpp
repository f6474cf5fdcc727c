// String and table functions for movie scripts that count the work they do
// in C. Lua's own versions run without the instruction hook: a backtracking
// pattern, an empty string repeated 2^63 times or a table shift over a
// length a metamethod made up would hold the frame for good. These keep the
// Lua 5.4 behaviour of the functions they replace (pattern syntax, results,
// errors) and take their steps from the script's budget, so the budget and
// the time bound stop them like any other script work.
#include "internal/Script.h"

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>

#include <cctype>
#include <cstdint>
#include <cstring>

namespace platform::flashui {

namespace {

// Longest pattern and subject the pattern functions take.
constexpr size_t kMaxPatternBytes = 4096;
constexpr size_t kMaxSubjectBytes = 16u << 20;
constexpr int kMaxCaptures = 32;
// How deep DoMatch may nest through captures, repeats and optional items. Each nested call uses C
// stack, so running out raises "pattern too complex" instead of overflowing it.
constexpr int kMaxMatchDepth = 200;
// Steps are counted locally and charged to the budget in batches.
constexpr int64_t kChargeEvery = 4096;
// Most matching steps one call takes (one find, match, gsub or gmatch
// iteration): a few milliseconds of work. A pattern that backtracks past it
// fails its call at once, so a hostile pattern costs the frame that little
// and not the whole budget or time bound.
constexpr int64_t kMaxCallSteps = 1'000'000;
// An empty result may be asked for this many times at most.
constexpr lua_Integer kMaxEmptyRepeats = 1 << 16;
constexpr char kEscape = '%';
// A pattern without any of these characters can match only itself, so find may hand it to
// PlainFind.
constexpr const char* kSpecials = "^$*+?.([%-";

// Stored in a capture's len in place of a length. Both markers are negative, so they can't be
// confused with a real length, which is zero or more.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;

// Working state of one pattern call. The three pointers refer to bytes inside Lua strings and own
// nothing, so those strings must stay reachable. depth counts down the nesting still allowed and
// level is the number of captures opened. steps holds work not yet charged, while callSteps is the
// running total checked against kMaxCallSteps.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    ScriptHost* host;
    int depth;
    int level;
    int64_t steps;
    int64_t callSteps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// The host pointer sits in the state's extra space. Lua copies the main thread's extra space into
// new coroutines, so this also works when L is a coroutine.
ScriptHost& HostOf(lua_State* L) { return **static_cast<ScriptHost**>(lua_getextraspace(L)); }

void Settle(MatchState* ms);

// Adds n steps to both counters. The 1,000,000th step of a call still passes and the next one
// raises a Lua error, which does not return here. Otherwise the batch goes to the host once it
// reaches 4096.
void Step(MatchState* ms, int64_t n = 1)
{
    ms->steps += n;
    ms->callSteps += n;
    if (ms->callSteps > kMaxCallSteps) {
        // The error leaves this call for good, so the uncharged steps must reach the budget first.
        Settle(ms);
        luaL_error(ms->L, "a pattern call took more than %d matching steps and was stopped",
                   static_cast<int>(kMaxCallSteps));
    }
    if (ms->steps >= kChargeEvery) {
        const int64_t steps = ms->steps;
        // Cleared before Charge, so that the same steps can't be charged twice if Charge leaves by
        // an error.
        ms->steps = 0;
        ms->host->Charge(ms->L, steps);
    }
}

// Charges what is left of the current batch. Callers use it before returning results or running
// script code, because up to 4095 steps may still be uncharged. callSteps stays as it is, so
// settling does not extend the limit of the call.
void Settle(MatchState* ms)
{
    const int64_t steps = ms->steps;
    ms->steps = 0;
    if (steps > 0)
        ms->host->Charge(ms->L, steps);
}

// Set once per call, while Reset runs before each start position. callSteps is cleared only here
// and in GmatchNext, so the step limit covers all start positions of a call together.
void Prepare(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp)
{
    ms->L = L;
    ms->host = &HostOf(L);
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patEnd = p + lp;
    ms->steps = 0;
    ms->callSteps = 0;
}

// Drops captures left from the last attempt and restores the full nesting allowance. level and
// depth are not set by Prepare, so this must run before DoMatch.
void Reset(MatchState* ms)
{
    ms->level = 0;
    ms->depth = kMaxMatchDepth;
}

const char* CheckedSubject(lua_State* L, int arg, size_t* len)
{
    const char* s = luaL_checklstring(L, arg, len);
    if (*len > kMaxSubjectBytes)
        luaL_error(L, "pattern functions take strings of up to %d bytes", static_cast<int>(kMaxSubjectBytes));
    return s;
}

const char* CheckedPattern(lua_State* L, int arg, size_t* len)
{
    const char* p = luaL_checklstring(L, arg, len);
    if (*len > kMaxPatternBytes)
        luaL_error(L, "patterns are limited to %d bytes", static_cast<int>(kMaxPatternBytes));
    return p;
}

// Turns the digit of a back reference into a capture index: '1' gives 0. '0' gives -1 and is
// refused, as is a capture not opened yet or still open, since its length is unknown.
int CheckCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Searches from the newest capture down, so a ')' closes the innermost open one. In "(a(b))" the
// first ')' closes capture 1 and the second closes capture 0.
int CaptureToClose(MatchState* ms)
{
    for (int level = ms->level - 1; level >= 0; --level)
        if (ms->capture[level].len == kCapUnfinished)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just past one pattern item: a plain character, an escape pair or a whole
// set. A repeat mark, if present, is at that position. Reading there is valid even at the
// pattern's end, because Lua strings carry a terminating zero.
const char* ClassEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (p == ms->patEnd)
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        // The body runs before the test for ']', so a ']' right after '[' or '[^' is an ordinary
        // member: "[]]" is a set that holds ']'.
        do {
            if (p == ms->patEnd)
                luaL_error(ms->L, "malformed pattern (missing ']')");
            // An escaped character is skipped together with its '%', so "%]" does not close the
            // set.
            if (*(p++) == kEscape && p < ms->patEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

// c must be in the unsigned char range, as the ctype functions require. A letter that names no
// class, or a punctuation mark, matches only itself, which is how "%." means a dot.
bool MatchClass(int c, int cl)
{
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    default: return cl == c;
    }
    // An upper-case class letter is the complement: 'D' is looked up as 'd' and accepts what
    // isdigit rejects.
    return std::isupper(cl) ? !res : res;
}

// p at '[', ec at the closing ']'.
bool MatchBracketClass(MatchState* ms, int c, const char* p, const char* ec)
{
    // Testing a set scans its members, so a long set costs more than one step. A set with ec 4
    // bytes after p costs 1 step, and one with ec 160 bytes after p costs 11.
    Step(ms, 1 + (ec - p) / 16);
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        ++p;
    }
    // sig is the answer when a member matches, and its opposite is the answer when none does, so
    // '^' needs no separate scan.
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // For "a-z", p moves from 'a' to 'z' and the lower bound is read back at p - 2. The
            // test p + 2 < ec keeps a '-' just before the closing bracket an ordinary character,
            // as in "[a-]".
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject character against the item from p to ep, where ep comes from ClassEnd, so ep -
// 1 is the ']' of a set. The end of the subject matches nothing, not even '.', and this stops the
// loops in MaxExpand and MinExpand.
bool SingleMatch(MatchState* ms, const char* s, const char* p, const char* ep)
{
    if (s >= ms->srcEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return MatchBracketClass(ms, c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* DoMatch(MatchState* ms, const char* s, const char* p);

// Handles %bxy, with p at x. On the subject "(a(b)c)" and "%b()", open goes 1, 2, 1, 0 and the
// result is the position after the last ')'. The scan is a plain loop, so it is charged afterwards
// at one step per 8 bytes.
const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (p >= ms->patEnd - 1)
        luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->srcEnd || *s != *p)
        return nullptr;
    const char b = *p, e = *(p + 1);
    int open = 1;
    const char* start = s;
    while (++s < ms->srcEnd) {
        // The closing character is tested first, so when both delimiters are the same the next
        // occurrence closes the pair instead of nesting.
        if (*s == e) {
            if (--open == 0) {
                Step(ms, (s - start) / 8);
                return s + 1;
            }
        } else if (*s == b) {
            ++open;
        }
    }
    Step(ms, (s - start) / 8);
    return nullptr;
}

// Greedy repeat. It first counts how many characters the item can take, then tries the rest of the
// pattern, at ep + 1, after the longest run. For "a*ab" on "aaab", i reaches 3, the rest "ab"
// fails there, and it matches with i at 2. The depth used does not grow with i, because each
// DoMatch returns before the next try.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0;
    while (SingleMatch(ms, s + i, p, ep)) {
        ++i;
        Step(ms);
    }
    // Longest first, then back off one at a time.
    while (i >= 0) {
        Step(ms);
        if (const char* res = DoMatch(ms, s + i, ep + 1))
            return res;
        --i;
    }
    return nullptr;
}

// Lazy repeat: the rest of the pattern is tried before another character is taken, so the shortest
// run wins. It fails once the item no longer matches, which includes reaching the end of the
// subject.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        Step(ms);
        if (const char* res = DoMatch(ms, s, ep + 1))
            return res;
        if (!SingleMatch(ms, s, p, ep))
            return nullptr;
        ++s;
    }
}

// Records a capture and matches the rest of the pattern inside this call. If the rest fails, level
// is lowered again, so that another branch of the backtracking does not see this capture.
const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    if (ms->level >= kMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].len = what;
    ++ms->level;
    const char* res = DoMatch(ms, s, p);
    if (!res)
        --ms->level;
    return res;
}

// Closes the innermost open capture, then matches the rest. On failure the capture is marked open
// again, because a caller backing off may reach the same ')' at another subject position and must
// find it open.
const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = DoMatch(ms, s, p);
    if (!res)
        ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l)
{
    l = CheckCapture(ms, l);
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    Step(ms, static_cast<int64_t>(len / 16));
    if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Lua's pattern matcher, one counted step per call and per position tried.
const char* DoMatch(MatchState* ms, const char* s, const char* p)
{
    if (ms->depth-- == 0)
        luaL_error(ms->L, "pattern too complex");
    Step(ms);
    for (;;) {
        if (p == ms->patEnd)
            break;
        switch (*p) {
        case '(':
            // "()" records only a position. p + 2 skips both brackets, so no ')' is left for
            // EndCapture to handle.
            if (*(p + 1) == ')')
                s = StartCapture(ms, s, p + 2, kCapPosition);
            else
                s = StartCapture(ms, s, p + 1, kCapUnfinished);
            goto done;
        case ')': s = EndCapture(ms, s, p + 1); goto done;
        // '$' is an anchor only as the last character of the pattern; elsewhere it goes to the
        // ordinary item path and matches itself.
        case '$':
            if (p + 1 != ms->patEnd)
                goto single;
            s = s == ms->srcEnd ? s : nullptr;
            goto done;
        case kEscape:
            switch (*(p + 1)) {
            case 'b':
                s = MatchBalance(ms, s, p + 2);
                if (s) {
                    // Skips the four bytes "%bxy" and goes on from the end of the balanced text.
                    p += 4;
                    Step(ms);
                    continue;
                }
                goto done;
            // %f matches an empty place where the previous character is outside the set and the
            // current one inside it. Both edges of the subject count as '\0'. For "%f[%a]" on
            // "1a", the place before 'a' fits: '1' is not a letter and 'a' is. s does not move.
            case 'f': {
                p += 2;
                if (*p != '[')
                    luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(ms, p);
                const int previous = s == ms->srcInit ? '\0' : static_cast<unsigned char>(*(s - 1));
                const int current = s < ms->srcEnd ? static_cast<unsigned char>(*s) : '\0';
                if (!MatchBracketClass(ms, previous, p, ep - 1) && MatchBracketClass(ms, current, p, ep - 1)) {
                    p = ep;
                    Step(ms);
                    continue;
                }
                s = nullptr;
                goto done;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (s) {
                    p += 2;
                    Step(ms);
                    continue;
                }
                goto done;
            default: goto single;
            }
        default:
        single: {
            const char* ep = ClassEnd(ms, p);
            if (!SingleMatch(ms, s, p, ep)) {
                // The item does not match here, but these marks allow zero repeats, so the item
                // and its mark are skipped. '+' is not among them because it needs at least one
                // match.
                if (*ep == '*' || *ep == '?' || *ep == '-') {
                    p = ep + 1;
                    Step(ms);
                    continue;
                }
                s = nullptr;
                goto done;
            }
            switch (*ep) {
            case '?': {
                // Taking the character is tried first. Only if the rest then fails is the item
                // skipped, with s where it was.
                if (const char* res = DoMatch(ms, s + 1, ep + 1)) {
                    s = res;
                    goto done;
                }
                p = ep + 1;
                Step(ms);
                continue;
            }
            // One character has already matched, so the greedy repeat starts after it and may add
            // none.
            case '+': s = MaxExpand(ms, s + 1, p, ep); goto done;
            case '*': s = MaxExpand(ms, s, p, ep); goto done;
            case '-': s = MinExpand(ms, s, p, ep); goto done;
            default:
                ++s;
                p = ep;
                Step(ms);
                continue;
            }
        }
        }
    }
done:
    // Each normal exit gives back its level of depth. An error skips this, which does no harm
    // because Reset sets depth again before the next attempt.
    ++ms->depth;
    return s;
}

// Pushes capture i (the whole match when there are none and i is 0).
void PushCapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level) {
        if (i != 0)
            luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        return;
    }
    const ptrdiff_t len = ms->capture[i].len;
    if (len == kCapUnfinished)
        luaL_error(ms->L, "unfinished capture");
    if (len == kCapPosition)
        lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(len));
}

// Returns the number of values pushed. A null s, as find passes, means that a pattern without
// captures pushes nothing, since find already returns the bounds of the match.
int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    const int n = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        PushCapture(ms, i, s, e);
    return n;
}

// Turns a Lua start position into a 1-based offset. With length 5, -2 gives 5 - 2 + 1 = 4, while 0
// and -9 both give 1. A positive value beyond the end is returned unchanged, so callers must
// compare it with the length.
size_t StartOffset(lua_Integer pos, size_t len)
{
    if (pos > 0)
        return static_cast<size_t>(pos);
    if (pos == 0)
        return 1;
    if (pos < -static_cast<lua_Integer>(len))
        return 1;
    return len + static_cast<size_t>(pos) + 1;
}

bool NoSpecials(const char* p, size_t lp)
{
    // strchr also finds the terminating zero of kSpecials, so a zero byte in the pattern must be
    // let through before the search.
    for (size_t i = 0; i < lp; ++i)
        if (p[i] != '\0' && std::strchr(kSpecials, p[i]))
            return false;
    return true;
}

const char* PlainFind(MatchState* ms, const char* s, size_t ls, const char* p, size_t lp)
{
    if (lp == 0)
        return s;
    if (lp > ls)
        return nullptr;
    // One past the last place where the pattern still fits. With 10 subject bytes and 3 pattern
    // bytes there are 8 starts, 0 to 7, so the memcmp below stays inside the subject.
    const char* end = s + (ls - lp) + 1;
    // Each candidate pays for a possible memcmp over the pattern, and below also for the bytes
    // memchr skipped to reach it.
    const int64_t cost = 1 + static_cast<int64_t>(lp / 32);
    while (s < end) {
        const char* hit = static_cast<const char*>(std::memchr(s, *p, static_cast<size_t>(end - s)));
        if (!hit)
            return nullptr;
        Step(ms, cost + (hit - s) / 64);
        if (std::memcmp(hit + 1, p + 1, lp - 1) == 0)
            return hit;
        s = hit + 1;
    }
    return nullptr;
}

// Shared body of find and match. Both return a single nil when nothing matches. find returns the
// 1-based first and last position, then the captures; match returns the captures, or the whole
// match if there are none.
int FindAux(lua_State* L, bool find)
{
    size_t ls = 0, lp = 0;
    const char* s = CheckedSubject(L, 1, &ls);
    const char* p = CheckedPattern(L, 2, &lp);
    const size_t init = StartOffset(luaL_optinteger(L, 3, 1), ls) - 1;
    // init equal to ls is allowed, since an empty pattern can match at the very end. Only a start
    // beyond that gives nil.
    if (init > ls) {
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    Prepare(&ms, L, s, ls, p, lp);
    if (find && (lua_toboolean(L, 4) || NoSpecials(p, lp))) {
        const char* hit = PlainFind(&ms, s + init, ls - init, p, lp);
        Settle(&ms);
        if (hit) {
            lua_pushinteger(L, (hit - s) + 1);
            // The 0-based end, exclusive, equals the 1-based last position. Finding "b" in "abc"
            // gives hit - s = 1, so the results are 2 and 2.
            lua_pushinteger(L, static_cast<lua_Integer>((hit - s) + lp));
            return 2;
        }
    } else {
        const char* s1 = s + init;
        const bool anchor = *p == '^';
        if (anchor) {
            ++p;
            --lp;
            ms.patEnd = p + lp;
        }
        // Tries each start in turn, including the one at srcEnd, where only an empty match is
        // possible. An anchored pattern gets a single attempt.
        do {
            Reset(&ms);
            if (const char* e = DoMatch(&ms, s1, p)) {
                Settle(&ms);
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, e - s);
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, e);
            }
        } while (s1++ < ms.srcEnd && !anchor);
        Settle(&ms);
    }
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindAux(L, true); }
int Match(lua_State* L) { return FindAux(L, false); }

// Lives in a Lua userdata between iterations. src is where the next search starts and lastMatch is
// the end of the previous match, or null before the first one.
struct GmatchState {
    const char* src;
    const char* pattern;
    const char* lastMatch;
    MatchState ms;
};

int GmatchNext(lua_State* L)
{
    auto* gm = static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it, so errors
    // and results must go to the current L.
    gm->ms.L = L;
    gm->ms.host = &HostOf(L);
    // The step limit is per iteration: a long subject with many matches may take more than
    // kMaxCallSteps in total, though all steps are still charged to the budget.
    gm->ms.callSteps = 0;
    for (const char* src = gm->src; src <= gm->ms.srcEnd; ++src) {
        Reset(&gm->ms);
        const char* e = DoMatch(&gm->ms, src, gm->pattern);
        // An empty match exactly where the previous match ended is passed over. Without this test,
        // an empty match would be returned at the same place forever.
        if (e && e != gm->lastMatch) {
            gm->src = gm->lastMatch = e;
            Settle(&gm->ms);
            return PushCaptures(&gm->ms, src, e);
        }
    }
    // One past srcEnd makes the loop condition false at once, so later calls keep returning
    // nothing.
    gm->src = gm->ms.srcEnd + 1;
    Settle(&gm->ms);
    return 0;
}

// Only checks the arguments and builds the iterator; matching starts with the first call to
// GmatchNext. '^' is not treated as an anchor here and DoMatch takes it as an ordinary character.
int Gmatch(lua_State* L)
{
    size_t ls = 0, lp = 0;
    const char* s = CheckedSubject(L, 1, &ls);
    const char* p = CheckedPattern(L, 2, &lp);
    size_t init = StartOffset(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls)
        init = ls + 1;
    // Leaves exactly subject and pattern on the stack, so that with the userdata they become
    // upvalues 1, 2 and 3. GmatchNext relies on the userdata being the third.
    lua_settop(L, 2);
    auto* gm = static_cast<GmatchState*>(lua_newuserdatauv(L, sizeof(GmatchState), 0));
    Prepare(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    gm->pattern = p;
    gm->lastMatch = nullptr;
    // The subject and pattern stay alive as upvalues of the iterator.
    lua_pushcclosure(L, GmatchNext, 3);
    return 1;
}

// Copies the replacement text, expanding "%%" to a percent sign, "%0" to the whole match and "%1"
// to "%9" to captures. A '%' at the very end reads the string's terminating zero and so raises the
// error below.
void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    size_t l = 0;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, kEscape, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<size_t>(p - news));
        ++p;
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            PushCapture(ms, *p - '1', s, e);
            // A position capture is an integer. It is turned into a string and the original
            // removed, so that a single value lies on top for luaL_addvalue to take.
            luaL_tolstring(L, -1, nullptr);
            lua_remove(L, -2);
            luaL_addvalue(b);
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        l -= static_cast<size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// True when the match was replaced (false keeps the original text).
bool AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr)
{
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        // The function runs as script: settle the steps counted so far.
        Settle(ms);
        lua_pushvalue(L, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default: AddReplacement(ms, b, s, e); return true;
    }
    if (!lua_toboolean(L, -1)) {
        // Popped before adding text, because a luaL_Buffer may keep its own storage on the stack
        // and needs the stack level it left.
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

// Walks the subject once, adding replacements and unmatched characters to a buffer. The step limit
// covers the whole call, not each match.
int Gsub(lua_State* L)
{
    size_t srcl = 0, lp = 0;
    const char* src = CheckedSubject(L, 1, &srcl);
    const char* p = CheckedPattern(L, 2, &lp);
    const char* lastMatch = nullptr;
    const int tr = lua_type(L, 3);
    // The default cannot cut a call short: an empty pattern matches once before each character and
    // once at the end. gsub("hello", "", "-") gives "-h-e-l-l-o-" and 6.
    const lua_Integer maxN = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor) {
        ++p;
        --lp;
    }
    MatchState ms;
    Prepare(&ms, L, src, srcl, p, lp);
    while (n < maxN) {
        Reset(&ms);
        const char* e = DoMatch(&ms, src, p);
        // An empty match at the end of the previous one is not counted. For "%w*" on "abc" the
        // first match takes all three characters, the empty one at the end equals lastMatch, and
        // the count stays 1.
        if (e && e != lastMatch) {
            ++n;
            // AddValue stands first so that it runs for each match; the other order would skip it
            // once changed is true.
            changed = AddValue(&ms, &b, src, e, tr) || changed;
            src = lastMatch = e;
        } else if (src < ms.srcEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    Settle(&ms);
    // With no replacement made, the original string is returned and the buffer is left unused.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// string.rep that refuses a result larger than the movie's memory limit
// (Lua would loop the count through even when each piece is empty).
int Rep(lua_State* L)
{
    size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (n > 0) {
        // A memory limit of 0 means none is set; 1 GiB is used then.
        const size_t limit = HostOf(L).MemoryLimit() ? HostOf(L).MemoryLimit() : (size_t{1} << 30);
        const auto count = static_cast<unsigned long long>(n);
        // The separator is counted once per repeat although the result has one fewer, so the
        // estimate is never too low.
        const unsigned long long piece = static_cast<unsigned long long>(l) + lsep;
        if (piece == 0 && n > kMaxEmptyRepeats)
            return luaL_error(L, "string.rep: an empty string repeated more than %d times", static_cast<int>(kMaxEmptyRepeats));
        // Dividing avoids the overflow that count * piece could cause. With a limit of 2^30 and a
        // piece of 4 bytes, up to 268,435,456 repeats pass.
        if (piece > 0 && count > limit / piece)
            return luaL_error(L, "string.rep: the result would be larger than the movie's memory limit");
        HostOf(L).Charge(L, static_cast<int64_t>(count / 16));
    }
    // Upvalue 1 is the function Replace found under this name. Placed below the arguments, it is
    // called with all of them as the script passed them.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// table.insert, table.remove and table.move shift elements in C, over a
// length that __len may make up: the shifts are counted.
void ChargeCount(lua_State* L, lua_Unsigned count)
{
    // Clamped because a count above INT64_MAX would turn negative in the conversion and no longer
    // count as work.
    HostOf(L).Charge(L, count > static_cast<lua_Unsigned>(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<int64_t>(count));
}

// With two arguments the value is appended; with three, elements from pos up move one place higher
// first. Inserting at 2 in a table of 3 has e = 4, charges 2, and moves 3 to 4 and then 2 to 3.
int TableInsert(lua_State* L)
{
    const lua_Integer size = luaL_len(L, 1);
    // First empty element; wraps as Lua's own arithmetic does.
    const auto e = static_cast<lua_Integer>(static_cast<lua_Unsigned>(size) + 1u);
    lua_Integer pos = e;
    switch (lua_gettop(L)) {
    case 2: break;
    case 3: {
        pos = luaL_checkinteger(L, 2);
        // The unsigned subtraction makes one test cover both ends: pos 0 wraps to the largest
        // value and fails, and pos up to e passes.
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(e), 2,
                      "position out of bounds");
        ChargeCount(L, static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(pos));
        // Runs from the top down so that no element is overwritten before it has been moved. Each
        // geti and seti pair leaves the stack level, with the new value still on top for the final
        // lua_seti.
        for (lua_Integer i = e; i > pos; --i) {
            lua_geti(L, 1, i - 1);
            lua_seti(L, 1, i);
        }
        break;
    }
    default: return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

// Returns the removed element, moves the later ones down and clears the last place. Removing 1
// from a table of 3 charges 2, moves 2 to 1 and 3 to 2, then sets 3 to nil.
int TableRemove(lua_State* L)
{
    const lua_Integer size = luaL_len(L, 1);
    lua_Integer pos = luaL_optinteger(L, 2, size);
    // pos may also be size + 1, in which case nothing moves. The default pos equals size and skips
    // the check, so an empty table does not raise an error.
    if (pos != size)
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    if (size > pos)
        ChargeCount(L, static_cast<lua_Unsigned>(size) - static_cast<lua_Unsigned>(pos));
    // Pushed before the shift overwrites it. It stays on the stack beneath the work of the loop
    // and is the return value.
    lua_geti(L, 1, pos);
    for (; pos < size; ++pos) {
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// Charges the number of elements in f to e, both included, then lets the original do the move. An
// empty range with e below f costs nothing.
int TableMove(lua_State* L)
{
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    if (e >= f) {
        ChargeCount(L, static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(f) + 1u);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// table.sort compares in C: n log n comparisons, each possibly a C function
// the hook never sees, over a length __len may make up. The work is charged
// up front; a table with a metatable is sorted through a plain copy, so the
// length the sort sees is the one charged.
int TableSort(lua_State* L)
{
    const bool plain = lua_type(L, 1) == LUA_TTABLE && !lua_getmetatable(L, 1);
    // lua_getmetatable pushes the metatable when there is one, and it must go before the arguments
    // are passed on.
    if (!plain && lua_type(L, 1) == LUA_TTABLE)
        lua_pop(L, 1);
    const lua_Integer n = plain ? static_cast<lua_Integer>(lua_rawlen(L, 1)) : luaL_len(L, 1);
    if (n > 1) {
        // Comes before the cost loop and the copy: it keeps cost well within int64 and lets n be
        // cast to int for lua_createtable.
        luaL_argcheck(L, n < INT32_MAX, 1, "array too big");
        int64_t cost = 0;
        // Adds n once per binary digit of n. For n = 8, k runs 8, 4, 2, 1 and the cost is 32.
        for (lua_Integer k = n; k > 0; k >>= 1)
            cost += n;
        HostOf(L).Charge(L, cost);
    }
    if (plain || n <= 1) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    // Fixes the stack at table and comparator, with nil for a missing comparator, so that the
    // slots below are 3 and 4.
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));      // 3: sort
    lua_createtable(L, static_cast<int>(n), 0);  // 4: the copy
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_geti(L, 1, i);
        lua_rawseti(L, 4, i);
    }
    lua_pushvalue(L, 4);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    // Written back only after the sort returned, so an error from the comparator leaves the
    // script's table as it was. lua_seti respects __newindex.
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, 4, i);
        lua_seti(L, 1, i);
    }
    return 0;
}

// Replaces t[name] with fn, handing it the old function as its upvalue
// when keepOld is set.
void Replace(lua_State* L, const char* name, lua_CFunction fn, bool keepOld)
{
    if (keepOld) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, fn, 1);
    } else {
        lua_pushcfunction(L, fn);
    }
    lua_setfield(L, -2, name);
}

}  // namespace

// Must run after the standard string and table libraries are opened, because rep, move and sort
// wrap the functions found there. The string table is changed in place, so method calls such as
// s:find(), which Lua resolves through it, get the new versions as well.
void OpenBoundedLibraries(lua_State* L, ScriptHost&)
{
    lua_getglobal(L, "string");
    Replace(L, "find", Find, false);
    Replace(L, "match", Match, false);
    Replace(L, "gmatch", Gmatch, false);
    Replace(L, "gsub", Gsub, false);
    Replace(L, "rep", Rep, true);
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    Replace(L, "insert", TableInsert, false);
    Replace(L, "remove", TableRemove, false);
    Replace(L, "move", TableMove, true);
    Replace(L, "sort", TableSort, true);
    lua_pop(L, 1);
}

}  // namespace platform::flashui
