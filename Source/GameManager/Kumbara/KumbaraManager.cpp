/*
 * Builds feats from a JSON-like file, wires their requirements to one tracker per kind, and runs
 * them. Game events go to the trackers; Update then steps the trackers, lets the feats read their
 * requirements, and rewards and resets the completed ones. Trackers have to exist before feats are
 * loaded, because loading asks them for value types and registers requirements with them. All
 * state is file-wide, and Deinitialise returns it to its start.
 */
#include "Kumbara/KumbaraManager.h"

#include "Kumbara/KumbaraCombo.h"
#include "Kumbara/KumbaraFeat.h"
#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraTrackerContacts.h"
#include "Kumbara/KumbaraTrackerPose.h"
#include "Kumbara/KumbaraWorld.h"
#include "Quests/InvestigatoryAchievement.h"

#include "GameEvents.h"
#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool g_initialised = false;
// Indexed by tracker kind, which is also the number a requirement carries.
std::unique_ptr<KumbaraTracker> g_trackers[kKumbaraTrackerKindCount];
// Update and OnObjectRemoved call every slot without a null test on the strength of this flag, so
// a new tracker kind must also be created in CreateTrackers.
bool g_hasTrackers = false;
// Owns the feats and through them the requirements; the trackers are handed plain pointers to
// those, and combo entries point at the feats.
std::vector<std::unique_ptr<KumbaraFeat>> g_feats; // in file order
KumbaraCombo g_combo;
float g_levelSkewMultiplier = KumbaraManager::kDefaultLevelSkewMultiplier;
// Holds 63 characters and the terminator; a longer feat name is cut.
char g_lastFeat[64] = {};

void CreateTrackers()
{
    g_trackers[kKumbaraProd] = std::make_unique<KumbaraTrackerProd>();
    g_trackers[kKumbaraThrow] = std::make_unique<KumbaraTrackerThrow>();
    g_trackers[kKumbaraDragged] = std::make_unique<KumbaraTrackerDragged>();
    g_trackers[kKumbaraAirtime] = std::make_unique<KumbaraTrackerAirtime>();
    g_trackers[kKumbaraDistance] = std::make_unique<KumbaraTrackerDistance>();
    g_trackers[kKumbaraHandGrab] = std::make_unique<KumbaraTrackerHandGrab>();
    g_trackers[kKumbaraFlip] = std::make_unique<KumbaraTrackerFlip>();
    g_trackers[kKumbaraPose] = std::make_unique<KumbaraTrackerPose>();
    g_trackers[kKumbaraHit] = std::make_unique<KumbaraTrackerHit>();
    g_trackers[kKumbaraLaunched] = std::make_unique<KumbaraTrackerLaunched>();
    g_trackers[kKumbaraBalance] = std::make_unique<KumbaraTrackerBalance>();
    g_trackers[kKumbaraFeatComplete] = std::make_unique<KumbaraTrackerFeatComplete>();
    g_trackers[kKumbaraPunchedEntity] = std::make_unique<KumbaraTrackerPunchedEntity>();
    g_trackers[kKumbaraWaypoints] = std::make_unique<KumbaraTrackerWaypoints>();
    g_trackers[kKumbaraLand] = std::make_unique<KumbaraTrackerLand>();
    g_hasTrackers = true;
}

// A number member as a finite float; false when absent, not a number or not
// finite.
bool ReadNumber(const TavJSONValue* object, const char* key, float& out)
{
    float value = 0.0f;
    // The output is left alone on failure, so callers keep the default they put there beforehand.
    if (!JsonHelpers::GetFloat(object, key, &value) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// The integer a required value gives: truncated toward zero, held within
// the int range.
int32_t ToRequiredInt(float value)
{
    // Compared as a double, which holds both int limits exactly, before the cast, because casting
    // an out-of-range value is undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    // ReadNumber has already refused NaN.
    const double t = std::trunc(static_cast<double>(value));
    if (t >= 2147483647.0)
        return 2147483647;
    if (t <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(t);
}

struct PendingRequirement {
    std::unique_ptr<KumbaraRequirement> requirement;
    int32_t kind = -1;
};

// The requirement of one "Trackers" object; null (with a log) when the feat
// must be refused.
std::unique_ptr<KumbaraRequirement> ReadRequirement(const TavJSONValue* object, const TavStringT& featName,
                                                    size_t index)
{
    TavStringT event("");
    // The event name, a known kind and the required value are compulsory; missing one refuses the
    // whole feat, not just this tracker.
    if (!object || object->type != kTavJSONObject || !JsonHelpers::GetString(object, "Event", &event)) {
        TavDebug::Printf("KumbaraManager: feat \"%s\" tracker %zu has no \"Event\"; the feat is refused",
                         featName.CStr(), index);
        return nullptr;
    }
    const int32_t kind = KumbaraTrackerKinds::FindByName(event.CStr());
    if (kind < 0) {
        TavDebug::Printf("KumbaraManager: feat \"%s\" tracker %zu names no tracker kind (\"%s\"); the feat is refused",
                         featName.CStr(), index, event.CStr());
        return nullptr;
    }
    TavStringT styleText("");
    JsonHelpers::GetString(object, "TrackerStyle", &styleText);
    const int32_t style = KumbaraTrackerKinds::GetStyle(styleText.CStr());
    // The default when the file does not say: an update of this requirement keeps its feat active.
    bool keepsActive = true;
    JsonHelpers::GetBool(object, "UpdateKeepsFeatActive", &keepsActive);
    float required = 0.0f;
    if (!ReadNumber(object, "RequiredValue", required)) {
        TavDebug::Printf("KumbaraManager: feat \"%s\" tracker %zu has no number \"RequiredValue\"; the feat is refused",
                         featName.CStr(), index);
        return nullptr;
    }
    // Asks the live tracker first and falls back to the kind table when the trackers have not been
    // created.
    const int32_t valueType = KumbaraManager::GetTracker(kind) ? KumbaraManager::GetTracker(kind)->GetValueType()
                                                               : KumbaraTrackerKinds::GetValueType(kind);
    std::unique_ptr<KumbaraRequirement> r;
    // Every value type other than float is handled as an integer, with the required value
    // truncated.
    if (valueType == kKumbaraValueFloat)
        r = std::make_unique<KumbaraRequirementFloat>(kind, style, required, keepsActive);
    else
        r = std::make_unique<KumbaraRequirementInt>(kind, style, ToRequiredInt(required), keepsActive);
    const TavJSONValue* list = nullptr;
    // Filters are optional. A malformed pair is passed over and the requirement is kept without
    // it.
    if (JsonHelpers::GetArray(object, "UserDataList", &list)) {
        for (size_t i = 0; i < list->count; ++i) {
            const TavJSONValue* pair = list->values[i];
            if (pair->type != kTavJSONArray || pair->count < 2 || pair->values[0]->type != kTavJSONString ||
                pair->values[1]->type != kTavJSONString)
                continue;
            const char* value = pair->values[1]->string;
            // A leading "!" inverts the filter and is not part of the hashed name: "!abc" adds a
            // negated filter on the hash of "abc".
            const bool negate = value[0] == '!';
            r->AddFilter(TavHashId(pair->values[0]->string).GetId(), TavHashId(negate ? value + 1 : value).GetId(),
                         negate);
        }
    }
    return r;
}

// One feat object, or null (with a log) when it is refused.
std::unique_ptr<KumbaraFeat> ReadFeat(const TavJSONValue* object, size_t index)
{
    if (object->type != kTavJSONObject) {
        TavDebug::Printf("KumbaraManager: feat %zu is not an object; skipped", index);
        return nullptr;
    }
    KumbaraFeatSettings settings;
    JsonHelpers::GetString(object, "Name", &settings.name);
    // Missing text is logged but does not refuse the feat, unlike a missing reset duration or
    // tracker list.
    if (!JsonHelpers::GetString(object, "TextID", &settings.textId))
        TavDebug::Printf("KumbaraManager: Feats must have text (feat \"%s\")", settings.name.CStr());
    TavStringT textTracker("");
    // -1 stands for no text tracker, whether the member is absent or its name is unknown.
    const int32_t textKind = JsonHelpers::GetString(object, "TextTracker", &textTracker)
                                 ? KumbaraTrackerKinds::FindByName(textTracker.CStr())
                                 : -1;
    if (!ReadNumber(object, "InactiveResetDuration", settings.inactiveResetDuration)) {
        TavDebug::Printf("KumbaraManager: feat \"%s\" has no number \"InactiveResetDuration\"; refused",
                         settings.name.CStr());
        return nullptr;
    }
    const TavJSONValue* score = nullptr;
    // Optional; without it the feat keeps the score style none and the value 0.
    if (JsonHelpers::GetObject(object, "ScoreData", &score)) {
        TavStringT style("");
        JsonHelpers::GetString(score, "Style", &style);
        settings.scoreStyle = KumbaraTrackerKinds::GetScoreStyle(style.CStr());
        ReadNumber(score, "Value", settings.scoreValue);
    }
    JsonHelpers::GetString(object, "BreadcrumbShopID", &settings.breadcrumbShopId);

    const TavJSONValue* trackers = nullptr;
    // Checked before the feat is built, so AddRequirement below cannot meet its limit and its
    // result needs no test.
    if (!JsonHelpers::GetArray(object, "Trackers", &trackers) || trackers->count == 0 ||
        trackers->count > static_cast<size_t>(KumbaraFeat::kMaxRequirements)) {
        TavDebug::Printf("KumbaraManager: feat \"%s\" needs one to %d trackers, has %zu; refused", settings.name.CStr(),
                         KumbaraFeat::kMaxRequirements, trackers ? trackers->count : size_t{0});
        return nullptr;
    }
    auto feat = std::make_unique<KumbaraFeat>(settings);
    // File order matters: the first tracker listed becomes the feat's trigger.
    for (size_t i = 0; i < trackers->count; ++i) {
        std::unique_ptr<KumbaraRequirement> r = ReadRequirement(trackers->values[i], settings.name, i);
        if (!r)
            return nullptr;
        feat->AddRequirement(std::move(r));
    }
    // Has to follow the loop, because it searches the requirements already added.
    if (textKind != -1)
        feat->SetTextRequirement(textKind);
    return feat;
}

} // namespace

void KumbaraManager::FindFeatPlace(const KumbaraFeat& feat, float out[3])
{
    // The origin is the answer when neither the filtered entity nor Tumbo gives a position.
    out[0] = out[1] = out[2] = 0.0f;
    KumbaraWorld& world = KumbaraTracker::World();
    const KumbaraRequirement* trigger = feat.GetTrigger();
    if (trigger) {
        const uint32_t userData = KumbaraIds::Get().userData;
        for (const KumbaraUserData& f : trigger->GetFilters()) {
            // A negated filter says what the entity must not be, so it cannot name a place.
            if (f.key != userData || f.negate)
                continue;
            if (const void* entity = world.FindByKind(f.value))
                if (world.GetPosition(entity, out))
                    return;
            // Only the first usable filter is tried; if its entity is missing or has no position,
            // Tumbo's place is used.
            break;
        }
    }
    if (const void* tumbo = world.GetTumbo())
        world.GetPosition(tumbo, out);
}

namespace {

void OnCompleted(const KumbaraFeat& feat)
{
    float place[3];
    KumbaraManager::FindFeatPlace(feat, place);
    // Comes before the total is read below, so the broadcast carries the figure as it stands after
    // this award.
    InvestigatoryAchievement::Award(place, true, 1);
    // Copied, so the name stays readable after the feat itself is gone.
    std::snprintf(g_lastFeat, sizeof g_lastFeat, "%s", feat.GetName().CStr());
    GameEventString name(feat.GetName());
    GameEventString tumbo("Tumbo");
    GameEventInt total(InvestigatoryAchievement::GetGrantedXp());
    GameEvents::Broadcast3(84, &name, &tumbo, &total);
}

} // namespace

void KumbaraManager::Initialise()
{
    TavDictionary file;
    // A file that fails to load gives a null root: the manager still starts, with trackers but
    // without feats. The dictionary lives until the call returns, so the root is valid throughout
    // loading.
    InitialiseWithFeats(file.Load(kFeatsPath, nullptr, nullptr, nullptr, nullptr, nullptr) ? file.GetRoot()
                                                                                            : nullptr);
}

void KumbaraManager::InitialiseWithFeats(const TavDictionaryEntry* root)
{
    // Starting from empty makes a repeated call a clean restart and not a second set of feats.
    Deinitialise();
    CreateTrackers();
    LoadFeats(root);
    // Set last, so game events that arrive during loading are ignored.
    g_initialised = true;
}

void KumbaraManager::Deinitialise()
{
    g_initialised = false;
    g_feats.clear();
    // Emptied along with the feats because its entries point at them.
    g_combo.Clear();
    for (auto& t : g_trackers)
        t.reset();
    g_hasTrackers = false;
    g_levelSkewMultiplier = kDefaultLevelSkewMultiplier;
    g_lastFeat[0] = 0;
}

bool KumbaraManager::IsInitialised()
{
    return g_initialised;
}

int32_t KumbaraManager::LoadFeats(const TavDictionaryEntry* root)
{
    // Null means that no file was loaded; the list and the multiplier stay as they are.
    if (!root)
        return 0;
    TavJSON document;
    if (!JsonHelpers::DictionaryToJSON(root, &document) || !document.GetRoot() ||
        document.GetRoot()->type != kTavJSONObject) {
        TavDebug::Printf("KumbaraManager: %s is not a JSON object; no feats", kFeatsPath);
        return 0;
    }
    const TavJSONValue* json = document.GetRoot();
    // Optional: without a finite number the multiplier keeps its present value and loading goes
    // on.
    if (!ReadNumber(json, "LevelSkewMultiplier", g_levelSkewMultiplier))
        TavDebug::Printf("KumbaraManager: no number \"LevelSkewMultiplier\"; it stays %g",
                         static_cast<double>(g_levelSkewMultiplier));
    const TavJSONValue* feats = nullptr;
    // Reached after the multiplier is read, so a file without feats can still set it.
    if (!JsonHelpers::GetArray(json, "Feats", &feats))
        return 0;
    int32_t loaded = 0;
    for (size_t i = 0; i < feats->count; ++i) {
        std::unique_ptr<KumbaraFeat> feat = ReadFeat(feats->values[i], i);
        // A refused feat costs only itself. With three feats in the file and the second refused,
        // the result is 2 and the third gets index 1 in g_feats.
        if (!feat)
            continue;
        if (g_hasTrackers)
            for (int32_t r = 0; r < feat->GetRequirementCount(); ++r) {
                KumbaraRequirement* requirement = feat->GetRequirement(r);
                // The pointer stays valid after the move below, since moving the unique_ptr does
                // not move the feat or its requirements.
                g_trackers[requirement->GetTracker()]->AddRequirement(requirement);
            }
        g_feats.push_back(std::move(feat));
        ++loaded;
    }
    return loaded;
}

void KumbaraManager::Update(float dt)
{
    if (!g_hasTrackers)
        return;
    // Trackers go first so that the feats see this frame's values and not those of the frame
    // before.
    for (auto& t : g_trackers)
        t->Update(dt);
    // A separate pass: every feat is stepped before the first completion sends its event.
    for (auto& feat : g_feats)
        feat->Update(dt);
    // By index: a completion's event reaches trackers, never the feat list.
    for (size_t i = 0; i < g_feats.size(); ++i) {
        KumbaraFeat& feat = *g_feats[i];
        if (feat.IsComplete()) {
            // The entry is made before Reset, which would clear the total it records.
            g_combo.Add(KumbaraCombo::CreateFeatComplete(feat));
            OnCompleted(feat);
            feat.Reset();
        } else if (feat.ShouldReset()) {
            // A failed attempt starts over without an award, an event or a combo entry.
            feat.Reset();
        }
    }
    // Runs after the additions, so a new entry's window loses this frame's dt at once: 3 seconds
    // become 2.9 with a dt of 0.1.
    g_combo.Update(dt);
}

void KumbaraManager::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Lets the game's event dispatch call this at any time, before Initialise and after
    // Deinitialise included.
    if (!g_initialised)
        return;
    for (auto& t : g_trackers)
        if (t)
            t->OnGameEvent(id, values, count);
}

void KumbaraManager::OnObjectRemoved(const void* object)
{
    if (!g_hasTrackers)
        return;
    // Passed to every tracker because this code does not know which of them refer to the object.
    for (auto& t : g_trackers)
        t->OnObjectRemoved(object);
}

void KumbaraManager::RenderDebug()
{
    g_combo.RenderDebug();
}

TavStringT KumbaraManager::GetBreadcrumbShopId(const char* featName)
{
    if (featName)
        for (const auto& feat : g_feats)
            if (std::strcmp(feat->GetName().CStr(), featName) == 0)
                return feat->GetBreadcrumbShopId();
    return TavStringT("");
}

float KumbaraManager::GetLevelSkewMultiplier()
{
    return g_levelSkewMultiplier;
}

int32_t KumbaraManager::GetFeatCount()
{
    return static_cast<int32_t>(g_feats.size());
}

KumbaraFeat* KumbaraManager::GetFeat(int32_t index)
{
    // An index out of range, negative included, gives null. The feat remains owned by the manager
    // and is gone after Deinitialise.
    return index >= 0 && static_cast<size_t>(index) < g_feats.size() ? g_feats[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

KumbaraTracker* KumbaraManager::GetTracker(int32_t kind)
{
    // Also null for a valid kind while the trackers do not exist, which ReadRequirement relies on.
    return kind >= 0 && kind < kKumbaraTrackerKindCount ? g_trackers[kind].get() : nullptr;
}

const KumbaraCombo& KumbaraManager::GetCombo()
{
    return g_combo;
}

const char* KumbaraManager::GetLastFeatName()
{
    // The shared buffer itself: its text changes with the next completion and is emptied by
    // Deinitialise, so a caller that keeps it must copy it.
    return g_lastFeat;
}

void KumbaraManager::FormatStatus(char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // Cut to the given size and always terminated. Before the first completion it reads "Feat:
    // none  Combo: 0".
    std::snprintf(out, size, "Feat: %s  Combo: %zu", g_lastFeat[0] ? g_lastFeat : "none", g_combo.GetEntries().size());
}
