/*
 * Turns an event name into a dictionary of text parameters and hands both to the metrics service,
 * whose two listeners here feed the analytics and the attribution client. Event code fills the
 * shared current record and the deltas, then calls LogNamed, which walks the event's list in the
 * applied metadata section, expands group references and asks one getter per parameter. The state
 * sits in a single static MetricsState; logging, section changes and session control take one
 * recursive lock. Connect must come before anything that asks the game, the listeners' session
 * start included.
 */
#include "Metrics.h"

#include "internal/MetricsInternal.h"

#include "MarketingSettings.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "ShoppingInventory.h"
#include "TavAssert.h"
#include "TavDictionaryUtils.h"

#include "TavAnalytics.h"
#include "TavDictionary.h"
#include "TavMarketingAttribution.h"
#include "TavSvcsMetrics.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

constexpr int32_t kMetricsSection = 17;
// Group references nest at most this deep; deeper ones are left out.
constexpr int32_t kMaxGroupDepth = 8;

// The analytics client, as one of the metrics service's providers.
class MetricsAnalyticsProvider : public TavSvcsMetricsListener {
public:
    void OnSessionStart() override
    {
        const std::string& key = Game().settings().analyticsKey;
        if (!key.empty())
            TavAnalytics::StartSession(TavStringT(key.c_str()));
    }
    void OnSessionEnd() override { TavAnalytics::EndSession(); }
    void OnEvent(const char* name, const TavDictionary* parameters) override
    {
        // LogEvent takes the dictionary by reference, so a null pointer has to be stopped here.
        // The key is tested again because OnSessionStart leaves the client unstarted without one.
        if (parameters && !Game().settings().analyticsKey.empty())
            TavAnalytics::LogEvent(TavStringT(name ? name : ""), *parameters);
    }
};

// The attribution client, as the other provider.
class MetricsAttributionProvider : public TavSvcsMetricsListener {
public:
    void OnSessionStart() override
    {
        const MarketingSettings& settings = Game().settings();
        if (!settings.attributionKey.empty() && !settings.attributionSecret.empty())
            TavMarketingAttribution::StartSession(TavStringT(settings.attributionKey.c_str()),
                                                  TavStringT(settings.attributionSecret.c_str()));
    }
    void OnSessionEnd() override { TavMarketingAttribution::EndSession(); }
    void OnEvent(const char* name, const TavDictionary* parameters) override
    {
        // Asks the client itself, since OnSessionStart skips the start when either the key or the
        // secret is empty.
        if (TavMarketingAttribution::IsStarted())
            TavMarketingAttribution::LogEvent(TavStringT(name ? name : ""), parameters);
    }
};

// Everything the analytics remember between calls. The events, ftue and groups pointers lead into
// the tree that section owns, so they are valid only as long as that copy and must be dropped
// together with it.
struct MetricsState {
    // A private copy of the applied section; null while none is applied.
    TavDictionary* section = nullptr;
    const TavDictionaryEntry* events = nullptr;
    const TavDictionaryEntry* ftue = nullptr;
    // The children of "events" whose names begin with '!'.
    const TavDictionaryEntry* groups[64] = {};
    // Only groups[0] to groups[groupCount - 1] may be read; ForgetSection resets the count and
    // leaves the old pointers in the array.
    int32_t groupCount = 0;
    MetricsEventParams current;
    // The deltas and iapId are not part of the current record: MetricsEventParams::Reset does not
    // touch them, so each keeps its last value until an event sets it again or Metrics::Reset
    // clears it.
    int32_t dHrd = 0;
    int32_t dSft = 0;
    float dXP = 0.0f;
    TavStringT iapId;
    MarketingCustomisation snapshot;
    bool snapshotTaken = false;
    // Game-clock seconds from which the next in-app purchase event measures its duration.
    int64_t purchaseTimer = 0;
    MetricsAnalyticsProvider analytics;
    MetricsAttributionProvider attribution;
    bool providersRegistered = false;
    MarketingGame* game = nullptr;
};

// A function-local static is built on the first call, so the state is ready even for a caller that
// runs during static initialisation.
MetricsState& S()
{
    static MetricsState state;
    return state;
}

// Clears the pointers into the section before destroying the copy they lead into. Calling it with
// no section applied is harmless. Callers hold the lock.
void ForgetSection()
{
    MetricsState& s = S();
    s.events = nullptr;
    s.ftue = nullptr;
    s.groupCount = 0;
    if (s.section) {
        TavDictionary::Destroy(s.section);
        s.section = nullptr;
    }
}

// The child must hold a non-null string, which Fill checks first. Both sides of the comparison
// include the '!', so the text "!base" matches the group stored as "!base". Returns null for an
// unknown group.
const TavDictionaryEntry* FindGroup(const TavDictionaryEntry& child)
{
    // The last group of that name wins.
    const MetricsState& s = S();
    for (int32_t i = s.groupCount - 1; i >= 0; --i) {
        if (s.groups[i]->name == *child.stringValue)
            return s.groups[i];
    }
    return nullptr;
}

// The chain of groups being expanded right now, outermost first. It is a stack and not a list of
// all groups seen, so a group may appear twice side by side but not inside itself.
struct Expansion {
    const TavDictionaryEntry* active[kMaxGroupDepth] = {};
    int32_t depth = 0;
};

// Adds one list's parameters to the root of out, calling itself for each group reference. Children
// that are no strings, unknown groups and unknown parameter names are skipped without a message.
// With "!a" listing "!b" and "!b" listing "!a", active holds a and b when "!a" turns up again, so
// that reference is reported and left out while the rest of both lists is still added.
void Fill(const TavDictionaryEntry* list, const TavStringT& event, TavDictionary& out, Expansion& expansion)
{
    for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(list, 0); child;
         child = TavDictionaryEntry::GetNext(child)) {
        if (child->type != kTavDictionaryString || !child->stringValue)
            continue;
        const char* text = child->stringValue->CStr();
        if (text[0] == '!') {
            const TavDictionaryEntry* group = FindGroup(*child);
            if (!group)
                continue;
            bool expanding = false;
            for (int32_t i = 0; i < expansion.depth; ++i)
                expanding = expanding || expansion.active[i] == group;
            if (expanding) {
                std::printf("analytics: group \"%s\" refers to itself; left out\n", text);
                continue;
            }
            // Also guards the array: active has kMaxGroupDepth slots, so with eight groups open a
            // ninth would be written past its end.
            if (expansion.depth >= kMaxGroupDepth) {
                std::printf("analytics: groups nest deeper than %d at \"%s\"; left out\n", kMaxGroupDepth, text);
                continue;
            }
            expansion.active[expansion.depth++] = group;
            Fill(group, event, out, expansion);
            // Pops the group so that a later sibling reference to it is expanded again and not
            // taken for a cycle.
            --expansion.depth;
            continue;
        }
        const MetricsParameter* parameter = MetricsInternal::FindParameter(text);
        if (!parameter)
            continue;
        TavStringT value;
        value.Reserve(16);
        parameter->get(event, value);
        out.AddString(out.GetRoot(), text, value);
    }
}

// The session events (116, 118) may come from a state's worker thread while
// the main thread logs: one lock over the current parameters, the section
// and the hand-over to the metrics service.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

// ---- MetricsEventParams ----

MetricsEventParams::MetricsEventParams()
{
    name.Reserve(16);
    category.Reserve(16);
}

// Delegates to the default constructor first, so that the texts have their reserved storage before
// the assignment fills them.
MetricsEventParams::MetricsEventParams(const MetricsEventParams& other) : MetricsEventParams()
{
    *this = other;
}

MetricsEventParams& MetricsEventParams::operator=(const MetricsEventParams& other)
{
    // LogEvent may be handed the current record itself; without this test the texts would be
    // assigned from their own buffers.
    if (&other == this)
        return *this;
    pairs = other.pairs;
    name.AssignCString(other.name.CStr(), static_cast<int32_t>(other.name.GetLength()));
    category.AssignCString(other.category.CStr(), static_cast<int32_t>(other.category.GetLength()));
    dur = other.dur;
    success = other.success;
    return *this;
}

void MetricsEventParams::Reset()
{
    name.AssignCString("");
    category.AssignCString("");
    dur = 0.0f;
    success = 0;
}

// ---- Internal helpers ----

void MetricsInternal::SetDeltaHard(int32_t value)
{
    S().dHrd = value;
}

void MetricsInternal::SetDeltaSoft(int32_t value)
{
    S().dSft = value;
}

void MetricsInternal::SetDeltaXP(float value)
{
    S().dXP = value;
}

void MetricsInternal::SetIapId(const char* text)
{
    S().iapId.AssignCString(OrEmpty(text));
}

// Game-clock time in seconds, the same clock SetPurchaseTimer and the cleanup time use.
int64_t MetricsInternal::Now()
{
    return Game().now();
}

MarketingStats MetricsInternal::Stats()
{
    MarketingStats stats;
    Game().stats(stats);
    return stats;
}

// Reads one event value without trusting the sender: a null array, an index at or past count, a
// null element or a value of another type all give 0. The other three readers work alike with
// their own defaults.
int32_t MetricsInternal::IntAt(GameEventValue* const* values, int32_t count, int32_t index)
{
    const auto* v = values && index < count ? dynamic_cast<const GameEventInt*>(values[index]) : nullptr;
    return v ? v->value : 0;
}

float MetricsInternal::FloatAt(GameEventValue* const* values, int32_t count, int32_t index)
{
    const auto* v = values && index < count ? dynamic_cast<const GameEventFloat*>(values[index]) : nullptr;
    return v ? v->value : 0.0f;
}

bool MetricsInternal::BoolAt(GameEventValue* const* values, int32_t count, int32_t index)
{
    const auto* v = values && index < count ? dynamic_cast<const GameEventBool*>(values[index]) : nullptr;
    return v && v->value;
}

// The text belongs to the event value, so the pointer must not be kept once the event has been
// handled.
const char* MetricsInternal::TextAt(GameEventValue* const* values, int32_t count, int32_t index)
{
    const auto* v = values && index < count ? dynamic_cast<const GameEventString*>(values[index]) : nullptr;
    return v ? v->value.CStr() : "";
}

// The last step of every event: the current record, deltas and iapId must be filled before the
// call, because the getters read them while the dictionary is built. Without an "events" section
// the event is dropped; with one, an event it does not list is still logged, with an empty
// dictionary.
void MetricsInternal::LogNamed(const char* event)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const MetricsState& s = S();
    if (!s.events)
        return;
    const TavStringT name(event);
    TavDictionary parameters(nullptr, kTavDictionaryObject);
    Metrics::BuildParameters(name, parameters);
    if (TavSvcsMetrics::IsInitialised())
        TavSvcsMetrics::LogEvent(event, &parameters);
}

// ---- Metrics ----

void Metrics::Start()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    MetricsState& s = S();
    if (!TavSvcsMetrics::IsInitialised())
        return;
    // A running session is ended first, so calling Start twice restarts the session instead of
    // stacking a second one.
    if (TavSvcsMetrics::IsSessionActive())
        TavSvcsMetrics::Stop();
    // Both providers live in the static state, so the pointers stay good for the whole session.
    TavSvcsMetricsListener* const providers[2] = {&s.analytics, &s.attribution};
    TavSvcsMetrics::Start(providers, 2);
    s.providersRegistered = true;
}

void Metrics::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    MetricsState& s = S();
    if (TavSvcsMetrics::IsInitialised() && TavSvcsMetrics::IsSessionActive())
        TavSvcsMetrics::Stop();
    s.providersRegistered = false;
    ForgetSection();
}

void Metrics::RegisterMetadata()
{
    MetricsInternal::Game().trace("Metrics::RegisterMetadata");
    // GetSection both registers the listener and returns the present section; a null result is
    // ignored by SetMetadata, and the listener can apply the section later.
    SetMetadata(GameMetadata::GetSection(kMetricsSection, &Metrics::SetMetadata));
}

void Metrics::SetMetadata(const TavDictionaryEntry* section)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // A null section keeps the one already applied.
    if (!section)
        return;
    MetricsState& s = S();
    // Copy first: the section may be the answer we are replacing.
    TavDictionary* copy = TavDictionary::Create(nullptr, kTavDictionaryObject);
    TavDictionaryEntry::AddCopy(copy->GetRoot(), section);
    const TavDictionaryEntry* root = TavDictionaryEntry::GetEntryByIndex(copy->GetRoot(), 0);
    ForgetSection();
    s.section = copy;
    if (!root)
        return;
    s.events = TavDictionaryEntry::GetEntry(root, "events", 1);
    if (s.events) {
        for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(s.events, 0); child;
             child = TavDictionaryEntry::GetNext(child)) {
            // Groups share the "events" object with the event lists; only the leading '!' tells
            // them apart.
            if (child->name.CStr()[0] != '!')
                continue;
            if (s.groupCount == static_cast<int32_t>(std::size(s.groups))) {
                std::printf("analytics: more than %zu parameter groups; the rest are left out\n", std::size(s.groups));
                break;
            }
            s.groups[s.groupCount++] = child;
        }
    }
    s.ftue = TavDictionaryEntry::GetEntry(root, "ftue", 1);
}

bool Metrics::IsAnalyticsLoaded()
{
    return S().events != nullptr;
}

void Metrics::LogEvent(const TavStringT& event, const MetricsEventParams& params)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    S().current = params;
    MetricsInternal::LogNamed(event.CStr());
}

void Metrics::LogEvent(const char* event, const MetricsEventParams& params)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    S().current = params;
    if (event)
        MetricsInternal::LogNamed(event);
}

// The returned text lies in the applied section, so it must be used before the section is replaced
// or forgotten.
const char* Metrics::GetFtueEventName(const char* key)
{
    const MetricsState& s = S();
    if (!s.ftue || !key)
        return nullptr;
    const char* found = nullptr;
    for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(s.ftue, 0); child;
         child = TavDictionaryEntry::GetNext(child)) {
        // No early exit, since the last child of that name decides: after "k":"a" and then "k":5
        // the result is null, not "a".
        if (child->name == key)
            found = child->type == kTavDictionaryString && child->stringValue ? child->stringValue->CStr() : nullptr;
    }
    return found;
}

void Metrics::LogAdView(const TavDictionaryEntry* event, int32_t seconds)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    MetricsEventParams& p = S().current;
    p.Reset();
    // A null event is still logged, with empty texts, success 0 and the seconds.
    if (event) {
        TavDictionaryUtils::GetString(event, "Location", &p.name);
        TavDictionaryUtils::GetString(event, "Ad provider", &p.category);
        TavStringT clicked;
        TavDictionaryUtils::GetString(event, "Clicked", &clicked);
        p.success = clicked == "True" ? 1 : 0;
    }
    p.dur = static_cast<float>(seconds);
    MetricsInternal::LogNamed("adView");
}

void Metrics::LogCleanUpEvent(int32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    MetricsEventParams& p = S().current;
    p.Reset();
    const int64_t now = MetricsInternal::Now();
    // The old cleanup time has to be read before setCleanupTime replaces it: with the last one at
    // 1000 and now 1060, dur is 60.
    p.dur = static_cast<float>(now - MetricsInternal::Stats().cleanupTime);
    p.success = count;
    MetricsInternal::Game().setCleanupTime(now);
    MetricsInternal::LogNamed("cleanUp");
}

// Hands out the shared record itself, not a copy; OnGameEvent holds the lock from filling it until
// the event is logged.
MetricsEventParams& Metrics::GetCurrentParams()
{
    return S().current;
}

int32_t Metrics::GetDeltaHard()
{
    return S().dHrd;
}

int32_t Metrics::GetDeltaSoft()
{
    return S().dSft;
}

float Metrics::GetDeltaXP()
{
    return S().dXP;
}

const TavStringT& Metrics::GetIapId()
{
    return S().iapId;
}

void Metrics::SetPurchaseTimer(int64_t seconds)
{
    S().purchaseTimer = seconds;
}

void Metrics::BuildParameters(const TavStringT& event, TavDictionary& out)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const MetricsState& s = S();
    if (!s.events)
        return;
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntryByString(s.events, event, 1);
    if (!list)
        return;
    Expansion expansion;
    Fill(list, event, out, expansion);
}

void Metrics::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    MetricsState& s = S();
    // Ends the session only when Start of this module began it.
    if (s.providersRegistered && TavSvcsMetrics::IsInitialised() && TavSvcsMetrics::IsSessionActive())
        TavSvcsMetrics::Stop();
    s.providersRegistered = false;
    ForgetSection();
    // MetricsEventParams::Reset keeps the pairs, so they are freed separately.
    s.current.pairs.FreeStorage();
    s.current.Reset();
    s.dHrd = 0;
    s.dSft = 0;
    s.dXP = 0.0f;
    s.iapId.AssignCString("");
    s.snapshot = MarketingCustomisation{};
    s.snapshotTaken = false;
    s.purchaseTimer = 0;
}

void Metrics::Connect(MarketingGame& game)
{
    S().game = &game;
}

namespace MetricsInternal {

// Stops with a fatal error when Connect has not run, since there is no default game to fall back
// on.
MarketingGame& Game()
{
    MarketingGame* game = S().game;
    if (!game)
        TAV_FATAL("the analytics asked the game before they were connected to one");
    return *game;
}

std::recursive_mutex& MetricsLock()
{
    return Lock();
}
// This and the next two accessors give the event code writable references into the shared state;
// use them under MetricsLock.
MarketingCustomisation& Snapshot()
{
    return S().snapshot;
}
bool& SnapshotTaken()
{
    return S().snapshotTaken;
}
int64_t& PurchaseTimer()
{
    return S().purchaseTimer;
}
} // namespace MetricsInternal
