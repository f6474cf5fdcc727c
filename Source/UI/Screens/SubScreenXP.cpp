/*
 * Drives the experience bar's movie from state kept in one static State, so that static class
 * functions work without an instance. Data runs two ways: Update and the class functions invoke
 * the movie, and the movie calls back through the handlers OnMovieLoaded registers. Boost calls
 * pass through a thread check; those from other threads are queued by Post and replayed by
 * RunPending at the next Update. A shown boost holds one of two groups by name, kept even with no
 * movie loaded. Level and experience go out when they differ from the last values stored.
 */
#include "SubScreenXP.h"

#include "IconForFlash.h"
#include "ProfileManager.h"
#include "Progression.h"

#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavDebug.h"
#include "TavMemory.h"
#include "TavScaleform.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using screenkit::Value;

struct SkillSlotRecord {
    int32_t pending = 0;  // 1: pending
    float countdown = 0.0f;
    int32_t value = 0;
};

// Boost work that arrived off the main thread, done by the next Update.
// Fixed room: nothing is allocated when a worker posts.
struct PendingBoost {
    enum Kind : uint8_t { kShow, kUpdate, kHide } kind = kShow;
    // Held in place with its terminator, so the longest name that fits has 63 characters.
    char name[64] = {};
    // The caller's second argument: applying for kShow, progress for kUpdate, announce for kHide.
    int32_t argument = 0;
};
constexpr size_t kPendingRoom = 32;

struct State {
    SubScreenMovieObject movie;
    // Needed to create objects for the movie; null while no movie is loaded, which also makes
    // CanInvoke answer false.
    TavScaleformMovie* engineMovie = nullptr;
    int32_t lastLevel = -1;
    // The value as sent, already capped at the level's threshold, not the raw experience. -1 in
    // both fields stands for nothing sent yet.
    int32_t lastXp = -1;
    bool reward = false;
    // An empty name marks a free group. Indexes are 0 and 1 here, while the movie knows the same
    // groups as 1 and 2.
    TavStringT groups[SubScreenXP::kBoostGroups] = {TavStringT(""), TavStringT("")};
    // Each group's progress notice, made once for the movie it goes to: a
    // boost's bar moves every time its share of the time left changes, and
    // a notice made for each move would allocate in the frame.
    Value progress[SubScreenXP::kBoostGroups];
    TavStringT iconCache{""};
    SkillSlotRecord skillSlots[SubScreenXP::kSkillSlots];
    // Guards pending and pendingCount only; the other fields belong to the main thread and are
    // used without it.
    std::mutex pendingLock;
    std::array<PendingBoost, kPendingRoom> pending{};
    size_t pendingCount = 0;
};

State& S()
{
    // Constructed on first use, which the language makes safe even when two threads get here
    // together.
    static State state;
    return state;
}

// Set by the constructor, cleared by the destructor and not owned. The helpers below test it, so
// calls made with no bar around find no effects.
SubScreenXP::Game* g_game = nullptr;
void (*g_observer)(const char* call) = nullptr;

void Observe(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Observe(const char* format, ...)
{
    if (!g_observer)
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_observer(text);
}

bool OnMainThread()
{
    // Without a game there is nobody to ask, so the caller does its work directly instead of
    // queueing it.
    return !g_game || g_game->IsMainThread();
}

int32_t EffectOf(const TavStringT& name)
{
    if (name.IsEmpty() || !g_game)
        return SubScreenXP::kEffectNone;
    return g_game->EffectOf(name.CStr());
}

float TimeLeft(int32_t effect)
{
    return g_game && effect != SubScreenXP::kEffectNone ? g_game->TimeLeft(effect) : 0.0f;
}

void EndEffect(int32_t effect, int32_t announce, int32_t restore, int32_t replaced)
{
    if (g_game && effect != SubScreenXP::kEffectNone)
        g_game->EndEffect(effect, announce, restore, replaced);
}

bool InSet(int32_t effect, std::initializer_list<int32_t> set)
{
    return std::find(set.begin(), set.end(), effect) != set.end();
}

// Whether a new effect pushes out a running one (an effect that cannot run
// beside it).
bool Conflicts(int32_t incoming, int32_t held)
{
    // The relation is symmetric, so a change to one case needs its counterpart: 8 lists 5, and 5
    // lists 8. Effects 2, 3 and 4 also conflict with themselves, so showing one again first frees
    // its old group; 5 to 8 do not, and a repeat simply keeps its group. An unknown effect lands
    // in the default and pushes nothing out.
    switch (incoming) {
    case SubScreenXP::kEffectBumblo:
        return InSet(held, {2, 3, 4, 8});
    case SubScreenXP::kEffectUnconscious:
    case SubScreenXP::kEffectFreeze:
        return InSet(held, {2, 3, 4, 7, 8});
    case SubScreenXP::kEffectDizzy:
    case SubScreenXP::kEffectAntigravity:
        return InSet(held, {7, 8});
    case SubScreenXP::kEffectAngry:
        return InSet(held, {3, 4, 5, 6});
    case SubScreenXP::kEffectTumboJuice:
        return InSet(held, {2, 3, 4, 5, 6});
    default:
        return false;
    }
}

// The notices belong to the movie they were made for.
void ForgetProgressNotices()
{
    // An undefined value is what DoUpdateBoost tests for to make a notice anew. Keeping one across
    // a reload would hand the new movie an object of the old one.
    for (Value& notice : S().progress)
        notice = Value();
}

bool CanInvoke()
{
    // Both parts are needed: the engine movie to create the argument object, the clip to receive
    // the call.
    return OnMainThread() && S().engineMovie && S().movie.IsSet();
}

Value NewObject()
{
    // Undefined without a movie; callers test for that before setting members.
    return S().engineMovie ? screenkit::NewObject(S().engineMovie->GetKitMovie()) : Value();
}

const char* IconPath(const char* name)
{
    const TavStringT* icon = IconForFlash::GetIcon(name);
    return icon ? icon->CStr() : "";
}

// Hides group g's notice (when the movie is there) and frees the group.
void HideGroup(int32_t g, int32_t announce)
{
    // Only the message depends on the movie. The group is freed either way, so the bookkeeping
    // stays right while the bar is hidden.
    if (CanInvoke()) {
        Value data = NewObject();
        if (!data.IsUndefined()) {
            data.SetMember("bGroup", Value(g + 1));
            // The flag is inverted on its way to the movie: announce 0 becomes silentHide true.
            data.SetMember("silentHide", Value(announce == 0));
            const Value args[] = {data};
            S().movie.Invoke("HideBoost", args);
        }
    }
    // This wipes the name by which the effect is looked up, so callers that end the effect do so
    // before calling here.
    S().groups[g] = TavStringT("");
}

int32_t AssignBoostGroup(const TavStringT& name, int32_t applying, bool* outReplaced)
{
    // Works in a fixed order: free the groups whose effects conflict with the new one, reuse a
    // group already holding this name, take the first free group, and only then push one out. With
    // applying 0 the notices are still rearranged, but no running effect is ended.
    State& s = S();
    const int32_t incoming = EffectOf(name);
    for (int32_t g = 0; g < SubScreenXP::kBoostGroups; ++g) {
        if (s.groups[g].IsEmpty())
            continue;
        const int32_t held = EffectOf(s.groups[g]);
        if (!Conflicts(incoming, held))
            continue;
        if (applying) {
            // The restore flag is 0 only when both effects are among 2, 3 and 4: incoming 4 over
            // held 3 passes 0, incoming 7 over held 3 passes 1.
            const bool bothStrong = InSet(incoming, {2, 3, 4}) && InSet(held, {2, 3, 4});
            EndEffect(held, 1, bothStrong ? 0 : 1, 0);
            // Compared before HideGroup below clears the name.
            if (s.groups[g] == name)
                *outReplaced = true;
        }
        HideGroup(g, 1);
    }
    // A name whose effect conflicts with itself has lost its group by now and may move. With group
    // 0 free and the name in group 1, the loop above frees group 1 and the next loop picks group
    // 0.
    for (int32_t g = 0; g < SubScreenXP::kBoostGroups; ++g)
        if (!s.groups[g].IsEmpty() && s.groups[g] == name)
            return g;
    for (int32_t g = 0; g < SubScreenXP::kBoostGroups; ++g)
        if (s.groups[g].IsEmpty()) {
            s.groups[g] = name;
            return g;
        }
    // Both held: the one with less time left goes (group 1 on a tie); a
    // consumable of no known effect is passed over.
    int32_t chosen = 0;
    float least = 0.0f;
    // Lets the first known effect win whatever its time; compared with the initial 0.0 alone, no
    // positive time would ever be less.
    bool found = false;
    for (int32_t g = 0; g < SubScreenXP::kBoostGroups; ++g) {
        const int32_t effect = EffectOf(s.groups[g]);
        if (effect == SubScreenXP::kEffectNone)
            continue;
        const float left = TimeLeft(effect);
        // Strictly less, so a tie keeps the lower index. With 12 seconds left in group 0 and 4 in
        // group 1, the choice goes 0, then 1. If neither effect is known, group 0 is taken.
        if (!found || left < least) {
            chosen = g;
            least = left;
            found = true;
        }
    }
    if (applying) {
        // The one place that passes replaced as 1: the held effect gives way for lack of room, not
        // because of a conflict.
        EndEffect(EffectOf(s.groups[chosen]), 1, 1, 1);
        if (s.groups[chosen] == name)
            *outReplaced = true;
    }
    HideGroup(chosen, 1);
    s.groups[chosen] = name;
    return chosen;
}

int32_t GroupOf(const TavStringT& name)
{
    // Free groups hold the empty name, so without this test an empty argument would match one of
    // them.
    if (name.IsEmpty())
        return -1;
    for (int32_t g = 0; g < SubScreenXP::kBoostGroups; ++g)
        if (S().groups[g] == name)
            return g;
    return -1;
}

bool DoShowBoost(const TavStringT& name, int32_t applying)
{
    bool replaced = false;
    // Done before the movie check, so a boost started while the bar is hidden still takes its
    // group and the answer is the same.
    const int32_t g = AssignBoostGroup(name, applying, &replaced);
    if (!CanInvoke())
        return replaced;
    Value data = NewObject();
    if (data.IsUndefined())
        return replaced;
    int32_t xp = 0;
    // The member is left out altogether when the shop has no such item.
    if (g_game && g_game->ShopXpYield(name.CStr(), &xp))
        data.SetMember("bXPreward", Value(xp));
    data.SetMember("bImage", Value(IconPath(name.CStr())));
    data.SetMember("bGroup", Value(g + 1));
    // A notice starts with a full bar; later UpdateBoost calls move it.
    data.SetMember("bProgress", Value(100));
    const Value args[] = {data};
    S().movie.Invoke("ShowBoost", args);
    return replaced;
}

void DoUpdateBoost(const TavStringT& name, int32_t progress)
{
    const int32_t g = GroupOf(name);
    // A boost that was pushed out of its group, or never had one, is skipped without a message.
    if (g < 0 || !CanInvoke())
        return;
    // A reference, so the object made below stays in the state for the next call. The group number
    // is set once because the array position fixes it; only the progress changes after that.
    Value& data = S().progress[g];
    if (data.IsUndefined()) {
        data = NewObject();
        if (data.IsUndefined())
            return;
        data.SetMember("bGroup", Value(g + 1));
    }
    data.SetMember("bProgress", Value(progress));
    const Value args[] = {data};
    S().movie.Invoke("UpdateBoost", args);
}

void DoHideBoost(const TavStringT& name, int32_t announce)
{
    // Takes away the notice only. The effect on the character is not ended here.
    const int32_t g = GroupOf(name);
    if (g >= 0)
        HideGroup(g, announce);
}

// Keeps a boost call for the main thread; false when there is no room.
bool Post(PendingBoost::Kind kind, const TavStringT& name, int32_t argument)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.pendingLock);
    const size_t length = std::strlen(name.CStr());
    // A name of 64 characters or more is refused rather than cut, since a shortened name would
    // match no group or the wrong one.
    if (s.pendingCount == kPendingRoom || length >= sizeof(PendingBoost::name))
        return false;
    PendingBoost& p = s.pending[s.pendingCount++];
    p.kind = kind;
    // The extra byte carries the terminator.
    std::memcpy(p.name, name.CStr(), length + 1);
    p.argument = argument;
    return true;
}

void PostOrDrop(PendingBoost::Kind kind, const TavStringT& name, int32_t argument)
{
    // The calling thread never waits for room: a call that cannot be queued is logged and lost.
    if (!Post(kind, name, argument))
        TavDebug::Printf("SubScreenXP: boost call for \"%s\" dropped (no room for work off the main thread)\n",
                         name.CStr());
}

void RunPending()
{
    State& s = S();
    std::array<PendingBoost, kPendingRoom> work;
    size_t count = 0;
    {
        // The lock is held just for the copy, so workers can go on posting while the main thread
        // runs the calls. Anything they add meanwhile waits for the next RunPending.
        std::lock_guard<std::mutex> lock(s.pendingLock);
        count = s.pendingCount;
        std::copy_n(s.pending.begin(), count, work.begin());
        s.pendingCount = 0;
    }
    // Replayed in the order of posting, so an update posted after its show finds the group already
    // assigned.
    for (size_t i = 0; i < count; ++i) {
        const TavStringT name(work[i].name);
        switch (work[i].kind) {
        case PendingBoost::kShow:
            // The answer is dropped, as ShowBoost already returned false to the posting thread.
            DoShowBoost(name, work[i].argument);
            break;
        case PendingBoost::kUpdate:
            DoUpdateBoost(name, work[i].argument);
            break;
        case PendingBoost::kHide:
            DoHideBoost(name, work[i].argument);
            break;
        }
    }
}

int32_t IntArgument(const Value* args, uint32_t count)
{
    // -1 stands for any unusable argument; it is neither a valid slot nor a valid group, so both
    // callers ignore it.
    if (!args || count == 0)
        return -1;
    if (!args[0].IsNumeric())
        return -1;
    // Anything a movie can send: only numbers an int holds are indexes.
    const double n = args[0].GetNumber();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    // Casting a double outside the range of int would be undefined. Fractions are cut towards
    // zero: 1.9 gives 1.
    if (!(n > -2147483648.0 && n < 2147483648.0))
        return -1;
    return static_cast<int32_t>(n);
}

// Bound to the movie calls that need no work here: SessionEnd, SkillClicked and SkillAdded.
void OnNothing(SubScreenXP&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
               uint32_t)
{
}

void OnSkillSlotAvailable(SubScreenXP&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                          const Value* args, uint32_t count)
{
    const int32_t slot = IntArgument(args, count);
    if (slot >= 0 && slot < SubScreenXP::kSkillSlots)
        S().skillSlots[slot].pending = 0;
}

void OnGetTutorialData(SubScreenXP&, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie*,
                       const Value&, const Value*, uint32_t)
{
    SubScreen::AnswerTutorialDataFull(g_game, movie, outResult, g_game && g_game->Hidden());
}

void OnDamageBarHidden(SubScreenXP&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                       uint32_t)
{
    if (g_game)
        g_game->AbortActiveMinigame();
}

void OnUserEndMinigame(SubScreenXP&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                       uint32_t)
{
    if (g_game) {
        g_game->AbortActiveMinigame();
        g_game->SetRandomDelayForFactoryType("IceRink");
    }
}

void OnGetTrainingIcon(SubScreenXP&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
                       const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = SubScreenXP::GetTrainingIcon(kitMovie);
}

void OnCancelBoost(SubScreenXP&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                   uint32_t count)
{
    SubScreenXP::CancelBoost(IntArgument(args, count));
}

} // namespace

SubScreenXP::SubScreenXP(Game* game) : SubScreen("Media/UI/Canvas/common/xp_menu.swf")
{
    g_game = game;
}

SubScreenXP::~SubScreenXP()
{
    // The state is static and outlives the bar, so everything tied to the movie is let go here.
    // The group names and queued calls stay until ResetBoosts.
    g_game = nullptr;
    S().movie.Release();
    S().engineMovie = nullptr;
    ForgetProgressNotices();
}

void SubScreenXP::SetCallObserver(void (*observer)(const char* call))
{
    g_observer = observer;
}

void SubScreenXP::ShowMe()
{
    Observe("SubScreenXP::ShowMe");
    S().movie.Invoke("ShowMe");
}

void SubScreenXP::HideMe()
{
    Observe("SubScreenXP::HideMe");
    S().movie.Invoke("HideMe");
}

void SubScreenXP::TutorialPass()
{
    Observe("SubScreenXP::TutorialPass");
    S().movie.Invoke("TutorialPass");
}

void SubScreenXP::ShowDamage(const TavStringT& item, float start, float update, bool hasClose, bool hasProgressBar)
{
    // Reported ahead of the checks, so the observer also hears calls that go on to do nothing.
    Observe("SubScreenXP::ShowDamage(%s,%g,%g,%d,%d)", item.CStr(), static_cast<double>(start),
            static_cast<double>(update), hasClose ? 1 : 0, hasProgressBar ? 1 : 0);
    if (item.IsEmpty() || !S().movie.IsSet())
        return;
    Value data = NewObject();
    if (data.IsUndefined())
        return;
    data.SetMember("dBarStart", Value(static_cast<double>(start)));
    data.SetMember("dBarUpdate", Value(static_cast<double>(update)));
    data.SetMember("dIcon", Value(IconPath(item.CStr())));
    data.SetMember("dHasClose", Value(hasClose));
    data.SetMember("dHasProgressBar", Value(hasProgressBar));
    const Value args[] = {data};
    S().movie.Invoke("DamageShow", args);
}

void SubScreenXP::DamageFlash()
{
    Observe("SubScreenXP::DamageFlash");
    S().movie.Invoke("DamageFlash");
}

void SubScreenXP::DamageHide()
{
    Observe("SubScreenXP::DamageHide");
    S().movie.Invoke("DamageHide");
}

bool SubScreenXP::ShowBoost(const TavStringT& consumable, int32_t applying)
{
    // The whole call is queued, not just the message to the movie, because assigning a group
    // touches state that has no lock.
    if (!OnMainThread()) {
        PostOrDrop(PendingBoost::kShow, consumable, applying);
        return false;
    }
    return DoShowBoost(consumable, applying);
}

void SubScreenXP::UpdateBoost(const TavStringT& consumable, int32_t progress)
{
    if (!OnMainThread()) {
        PostOrDrop(PendingBoost::kUpdate, consumable, progress);
        return;
    }
    DoUpdateBoost(consumable, progress);
}

void SubScreenXP::HideBoost(const TavStringT& consumable, int32_t announce)
{
    if (!OnMainThread()) {
        PostOrDrop(PendingBoost::kHide, consumable, announce);
        return;
    }
    DoHideBoost(consumable, announce);
}

void SubScreenXP::HideAllBoosts()
{
    Observe("SubScreenXP::HideAllBoosts");
    for (int32_t g = 0; g < kBoostGroups; ++g) {
        if (S().groups[g].IsEmpty())
            continue;
        // Ended without announcement but with restore set, and looked up while the group still has
        // its name.
        EndEffect(EffectOf(S().groups[g]), 0, 1, 0);
        HideGroup(g, 0);
    }
}

void SubScreenXP::ShowActiveBoosts()
{
    Observe("SubScreenXP::ShowActiveBoosts");
    const SubScreenXP* bar = UICanvas::FindScreen<SubScreenXP>();
    if (!bar || !bar->IsShown() || !g_game || !g_game->PlayerExists())
        return;
    // The order matters when more effects run than there are groups, or when two conflict: a later
    // entry can push out an earlier one. With 4 and 8 both running, 4 is shown first and 8 then
    // takes its notice away.
    static const int32_t kOrder[] = {kEffectFreeze,     kEffectUnconscious, kEffectBumblo, kEffectAntigravity,
                                     kEffectAngry,      kEffectTumboJuice,  kEffectDizzy};
    for (int32_t effect : kOrder) {
        if (TimeLeft(effect) <= 0.0f)
            continue;
        if (const char* name = g_game->ConsumableByEffect(effect))
            ShowBoost(TavStringT(name), 0);
    }
}

void SubScreenXP::MarkDirty()
{
    Observe("SubScreenXP::MarkDirty");
    // Only sets the flag. Unlike ForceRefresh it causes no message by itself; the flag waits for
    // the next change of level or experience.
    S().reward = true;
}

void SubScreenXP::ForceRefresh(bool reward)
{
    S().reward = reward;
    // Spoils the comparison in Update: a stored 250 becomes 249, so an unchanged 250 counts as new
    // and is sent.
    S().lastXp -= 1;
}

const TavStringT& SubScreenXP::GetBoostGroup(int32_t group)
{
    static const TavStringT kNone("");
    // The reference points at the live group, so its text changes when the group is freed or
    // reassigned; copy it to keep it.
    return group >= 0 && group < kBoostGroups ? S().groups[group] : kNone;
}

void SubScreenXP::ResetBoosts()
{
    // Clears the bookkeeping alone: no effect is ended and the movie is not told to hide anything.
    State& s = S();
    for (TavStringT& g : s.groups)
        g = TavStringT("");
    std::lock_guard<std::mutex> lock(s.pendingLock);
    s.pendingCount = 0;
}

void SubScreenXP::CancelBoost(int32_t group)
{
    // The movie shows two groups; any other number names nothing.
    if (group != 1 && group != 2)
        return;
    // The movie counts from 1, so its group 2 is index 1 here.
    const int32_t g = group - 1;
    EndEffect(EffectOf(S().groups[g]), 1, 1, 0);
    HideGroup(g, 1);
    if (g_game)
        g_game->PlayAudio("POTIONCANCEL");
}

Value SubScreenXP::GetTrainingIcon(platform::flashui::Movie* movie)
{
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    if (const char* item = g_game ? g_game->ActiveMinigameItemId() : nullptr) {
        // The cache changes only when an icon is found, so the last one is still answered after
        // the minigame has ended or for an item without an icon.
        if (const TavStringT* icon = IconForFlash::GetIcon(item))
            S().iconCache = *icon;
    }
    if (!S().iconCache.IsEmpty())
        data.SetMember("iconImage", Value(S().iconCache.CStr()));
    return data;
}

void SubScreenXP::OnMovieLoaded(TavFlashManagerEvent& event)
{
    // Dropped before the new movie is stored, so no notice made for the old one can reach it.
    ForgetProgressNotices();
    S().engineMovie = event.movie;
    S().movie.Set(TakeClip(event));
    // A movie loaded anew (the canvas is made again after a level change)
    // shows no level or progress until it is told them: the next update
    // sends both, whatever the last movie showed.
    S().lastLevel = -1;
    S().lastXp = -1;
    // Names and callbacks are matched by position, so a new entry has to go to the same place in
    // both tables.
    static const char* const kNames[] = {"SessionEnd",      "SkillSlotAvailable", "SkillClicked",
                                         "SkillAdded",      "GetTutorialData",    "DamageBarHidden",
                                         "UserEndMinigame", "GetTrainingIcon",    "CancelBoost"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnNothing>,         screenkit::Bound<OnSkillSlotAvailable>,
        screenkit::Bound<OnNothing>,         screenkit::Bound<OnNothing>,
        screenkit::Bound<OnGetTutorialData>, screenkit::Bound<OnDamageBarHidden>,
        screenkit::Bound<OnUserEndMinigame>, screenkit::Bound<OnGetTrainingIcon>,
        screenkit::Bound<OnCancelBoost>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenXP::Update(float timeStep)
{
    // Runs before the shown check, so calls from other threads are carried out and their room is
    // freed while the bar is hidden as well.
    RunPending();
    if (!IsShown())
        return;
    State& s = S();
    for (int32_t i = 0; i < kSkillSlots; ++i) {
        SkillSlotRecord& slot = s.skillSlots[i];
        if (slot.pending != 1)
            continue;
        slot.countdown -= timeStep;
        if (slot.countdown <= 0.0f) {
            const Value args[] = {Value(static_cast<double>(i)), Value(static_cast<double>(slot.value))};
            s.movie.Invoke("SessionEnd", args);
        }
    }
    // Without a profile all three stay 0, and the bar shows level 0 with no progress.
    int32_t level = 0;
    int32_t shown = 0;
    int32_t threshold = 0;
    if (ProfileManager::GetProfile()) {
        level = Progression::GetLevel();
        const int32_t xp = Progression::GetXp();
        const std::vector<int32_t>& table = Progression::LevelTable();
        // The table is indexed by the current level. With a table of 100 and 300, level 1 and 250
        // experience shows 250 of 300, and 350 is capped to 300. Level 2 is past the end, so 350
        // becomes both value and threshold, which gives a full bar and avoids reading outside the
        // table.
        if (level >= 0 && static_cast<size_t>(level) < table.size()) {
            threshold = table[static_cast<size_t>(level)];
            shown = std::min(xp, threshold);
        } else {
            threshold = xp;
            shown = xp;
        }
    }
    // The threshold needs no comparison of its own: it follows from the level, or past the table
    // from the experience.
    if (shown == s.lastXp && level == s.lastLevel)
        return;
    s.lastXp = shown;
    s.lastLevel = level;
    const Value args[] = {Value(static_cast<double>(level)), Value(static_cast<double>(shown)),
                          Value(static_cast<double>(threshold)), Value(s.reward)};
    s.movie.Invoke("SetXP", args);
    // Cleared once sent, so one request marks one message.
    s.reward = false;
}

void SubScreenXP::OnShow()
{
    // Builds the notices again from the effects still running, since the movie that showed them
    // before may be gone.
    ShowActiveBoosts();
}

void SubScreenXP::OnHide()
{
    State& s = S();
    // Same release as in the destructor, but the group names survive, so a boost shown again can
    // find its old group. A reward flag not yet sent is dropped.
    s.engineMovie = nullptr;
    s.movie.Release();
    ForgetProgressNotices();
    s.lastLevel = -1;
    s.lastXp = -1;
    s.reward = false;
}
