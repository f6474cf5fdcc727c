/*
 * Decides when an interstitial or offer wall may be shown and which provider shows it. A
 * configuration becomes a list of blocks with limits on install age, impressions, sessions and
 * named values; selection makes the last block whose limits hold active and orders the providers
 * by its priorities. The functions share one state object, which also holds the lists of
 * registered providers and offer walls. Location requests go to the registered providers, while a
 * show stops at the first one that accepts. Period counters survive between runs in a settings
 * file, which Initialise reads after the configuration.
 */
#include "TavMarketingManager.h"

#include "TavDateTime.h"
#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr int32_t kDefaultMaxSessionTotal = 9999999;
// Given to a named provider whose value isn't a number. It is larger than the defaults built on
// kDefaultPriorityBase, so such a provider sorts behind even the unnamed ones.
constexpr int32_t kNonNumberPriority = 999999;
constexpr int32_t kDefaultPriorityBase = 90000;
const char* const kSettingsPath = "DOCUMENTS:TavMarketManagerSettings.dat";

struct CriteriaValue {
    TavStringT name;
    int32_t value = 0;
};

struct ManagerState {
    // Configuration.
    TavStringT version{"0"};
    int32_t minSessionTotal = 0;
    int32_t maxSessionTotal = kDefaultMaxSessionTotal;
    std::vector<TavMarketingLocationProviders> locationProviders;
    std::vector<TavMarketingBlock> blocks;
    TavMarketingListener* listener = nullptr;

    // Selection.
    std::vector<CriteriaValue> criteriaValues;
    int32_t sessionTotal = 0;
    // The session total when the current period began; sessionTotal minus this is the number of
    // sessions in the period.
    int32_t sessionsAtStartOfLastTimePeriod = 0;
    int32_t impressionsInTimePeriod = 0;
    // Not kept in the settings file: it restarts at Initialise, at the first session of a period
    // and at each interstitial shown.
    int64_t lastImpressionTime = 0;
    int64_t impressionTimePeriodStart = 0;
    int64_t sessionTimePeriodStart = 0;
    // Set to -1 when no block qualifies. It starts at 0, so the first block counts as active from
    // loading until a selection runs.
    int32_t activeBlockIndex = 0;
    // The block whose durations measure the periods while none is active:
    // the one active last.
    int32_t periodBlockIndex = 0;

    // Locations.
    TavLinkedList<TavMarketingProvider> providers;
    TavLinkedList<TavMarketingOfferWall> offerWalls;
    int32_t locationIdCounter = 0;
    int32_t offerRequestCounter = 0;
    TavStringT productName;
    TavStringT profileId;
    TavStringT coreId;
    bool productNameSet = false;
    bool profileIdSet = false;
    bool coreIdSet = false;
    TavMarketingUserIdentity offerWallUser;

    TavMarketingManager::TimeFunction now = nullptr;
    TavMarketingManager::TimeFunction installTime = nullptr;
    // The settings file's text as last saved: an unchanged save writes nothing.
    std::string savedSettings;
};

ManagerState& State()
{
    static ManagerState state;
    return state;
}

// The range is checked on each call because replacing or clearing the blocks leaves the index as
// it was: index 2 with one block left gives null, not a stale block.
const TavMarketingBlock* ActiveBlock()
{
    ManagerState& s = State();
    if (s.activeBlockIndex < 0 || s.activeBlockIndex >= static_cast<int32_t>(s.blocks.size()))
        return nullptr;
    return &s.blocks[static_cast<size_t>(s.activeBlockIndex)];
}

// The distance without its sign, so a clock set back still counts as time passed: from 1000 to 400
// gives 600.
int64_t Elapsed(int64_t from, int64_t to)
{
    return from > to ? from - to : to - from;
}

// Limits the value before the cast, since converting a double outside the int32_t range is
// undefined: 3000000000 becomes 2147483647.
int32_t ClampToInt32(double value)
{
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// An integer, or a number with a fraction truncated toward zero.
bool ReadNumber(const TavDictionaryEntry* entry, int32_t* out)
{
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt) {
        *out = ClampToInt32(static_cast<double>(entry->intValue));
        return true;
    }
    // NaN and infinity are refused here, because the comparisons in ClampToInt32 would let NaN
    // through to the cast.
    if (entry->type == kTavDictionaryFloat && std::isfinite(entry->floatValue)) {
        *out = ClampToInt32(std::trunc(static_cast<double>(entry->floatValue)));
        return true;
    }
    return false;
}

// When the key is missing or holds no number, out is left untouched. The readers below rely on
// this to keep the defaults or earlier values already in their fields.
bool ReadNumberAt(const TavDictionaryEntry* parent, const char* key, int32_t* out)
{
    return parent && ReadNumber(TavDictionaryEntry::GetEntry(parent, key, 1), out);
}

std::vector<TavMarketingLocationProviders> ReadLocationProviders(const TavDictionaryEntry* object)
{
    std::vector<TavMarketingLocationProviders> records;
    if (!object || object->type != kTavDictionaryObject)
        return records;
    for (auto* n = object->children.GetHead(); n; n = n->next) {
        TavMarketingLocationProviders record;
        record.name = n->item->name;
        if (n->item->type == kTavDictionaryArray) {
            for (auto* e = n->item->children.GetHead(); e; e = e->next) {
                if (e->item->type != kTavDictionaryString || !e->item->stringValue)
                    continue;
                // An id of 0 means the name is unknown, and the entry is skipped.
                if (int32_t id = TavMarketingFindProviderId(e->item->stringValue->CStr()))
                    record.enabled[id] = 1;
            }
        }
        // The record is kept even if its value isn't an array or names no known provider. It then
        // enables nothing, which IsProviderAllowedForLocation treats as a refusal for that
        // location.
        records.push_back(std::move(record));
    }
    return records;
}

// Fills a freshly constructed block; limits the source doesn't give keep the values the block was
// built with.
void ReadBlock(const TavDictionaryEntry* source, TavMarketingBlock& block)
{
    ReadNumberAt(source, "timeSinceInstalled", &block.timeSinceInstalled);
    ReadNumberAt(source, "maxImpressionsInTimePeriod", &block.maxImpressionsInTimePeriod);
    ReadNumberAt(source, "impressionTimePeriodDuration", &block.impressionTimePeriodDuration);
    ReadNumberAt(source, "minImpressionIntervalTime", &block.minImpressionIntervalTime);
    if (const TavDictionaryEntry* session = TavDictionaryEntry::GetEntry(source, "session", 1);
        session && session->type == kTavDictionaryObject) {
        ReadNumberAt(session, "timePeriod", &block.sessionTimePeriod);
        ReadNumberAt(session, "min", &block.sessionMin);
        ReadNumberAt(session, "max", &block.sessionMax);
    }
    if (const TavDictionaryEntry* criteria = TavDictionaryEntry::GetEntry(source, "criteria", 1);
        criteria && criteria->type == kTavDictionaryArray) {
        for (auto* n = criteria->children.GetHead(); n; n = n->next) {
            TavMarketingCriterion criterion;
            if (n->item->type == kTavDictionaryObject) {
                TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(n->item, "name", 1), &criterion.name);
                ReadNumberAt(n->item, "min", &criterion.min);
                ReadNumberAt(n->item, "max", &criterion.max);
            }
            // An entry that isn't an object still adds a criterion with its default values.
            block.criteria.push_back(std::move(criterion));
        }
    }
    if (const TavDictionaryEntry* pairs = TavDictionaryEntry::GetEntry(source, "keyValuePairs", 1)) {
        // The block gets a copy of its own, because the source tree may go away first: Initialise
        // holds the configuration in a local dictionary.
        block.keyValuePairs = TavDictionary::Create(TavMarketingGetMemoryId(), kTavDictionaryObject);
        block.keyValuePairs->AddCopy(pairs);
    }
    if (const TavDictionaryEntry* providers = TavDictionaryEntry::GetEntry(source, "interstitialProviders", 1);
        providers && providers->type == kTavDictionaryObject) {
        for (auto* n = providers->children.GetHead(); n; n = n->next) {
            const int32_t id = TavMarketingFindProviderId(n->item->name.CStr());
            if (!id)
                continue;
            // Being named is what enables a provider; the value merely sets its place. A value of
            // 0 enables it with priority 0, and a text value enables it with kNonNumberPriority.
            block.interstitialEnabled[id] = 1;
            if (!ReadNumber(n->item, &block.interstitialPriority[id]))
                block.interstitialPriority[id] = kNonNumberPriority;
        }
    }
    if (const TavDictionaryEntry* walls = TavDictionaryEntry::GetEntry(source, "offerwallProviders", 1);
        walls && walls->type == kTavDictionaryObject) {
        for (auto* n = walls->children.GetHead(); n; n = n->next) {
            const int32_t id = TavMarketingFindOfferWallId(n->item->name.CStr());
            if (!id)
                continue;
            block.offerWallEnabled[id] = 1;
            if (!ReadNumber(n->item, &block.offerWallPriority[id]))
                block.offerWallPriority[id] = kNonNumberPriority;
        }
    }
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(source, "offerwallData", 1);
    if (!data)
        return;
    if (data->type == kTavDictionaryObject) {
        for (auto* n = data->children.GetHead(); n; n = n->next) {
            const int32_t id = TavMarketingFindOfferWallId(n->item->name.CStr());
            if (!id || n->item->type != kTavDictionaryArray)
                continue;
            for (auto* e = n->item->children.GetHead(); e; e = e->next) {
                TavMarketingOfferWallDatum datum;
                TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(e->item, "location", 1), &datum.location);
                TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(e->item, "data", 1), &datum.data);
                block.offerWallData[id].push_back(std::move(datum));
            }
        }
    }
    block.locationProviders = ReadLocationProviders(TavDictionaryEntry::GetEntry(source, "locationProviders", 1));
}

bool EqualsFolded(const TavStringT& a, const TavStringT& b)
{
    return TavMarketingEqualsFolded(a.CStr(), b.CStr());
}

// Times are stored as text, since a plain number would come back through ReadNumber clamped to 32
// bits. TimeOfHex is the reverse step, so the two must keep the same format.
std::string HexOf(int64_t seconds)
{
    TavDateTime time;
    time.TavDateTimeFromTime(seconds);
    return time.GetHexString();
}

int64_t TimeOfHex(const TavStringT& text)
{
    TavDateTime time;
    time.SetFromHexString(text.CStr());
    return time.GetTime();
}

int64_t DeviceNow()
{
    return TavDevice::GetCurrentTime();
}

int64_t DeviceInstallTime()
{
    const TavDateTime& install = TavDevice::GetInfo().installDate;
    // With 0 for an unknown install date, the age measured by IsInstalledForAtLeast is the
    // distance from time zero to now.
    return install.IsValid() ? install.GetTime() : 0;
}

} // namespace

// ---- Blocks ----

TavMarketingBlock::TavMarketingBlock()
{
    // Defaults rise with the id (90000, 90001, 90002), so providers the configuration doesn't name
    // come after those with smaller numbers and keep id order among themselves.
    for (int32_t id = 0; id < kTavMarketingProviderCount; ++id)
        interstitialPriority[id] = kDefaultPriorityBase + id;
    for (int32_t id = 0; id < kTavMarketingOfferWallCount; ++id)
        offerWallPriority[id] = kDefaultPriorityBase + id;
}

TavMarketingBlock::~TavMarketingBlock()
{
    TavDictionary::Destroy(keyValuePairs);
}

// The assignment destroys the current keyValuePairs before taking over the new one, so that field
// needs its initial value from the class declaration before this body runs.
TavMarketingBlock::TavMarketingBlock(TavMarketingBlock&& other) noexcept
{
    *this = std::move(other);
}

TavMarketingBlock& TavMarketingBlock::operator=(TavMarketingBlock&& other) noexcept
{
    // Without this test, a self-assignment would destroy the dictionary and then go on using it.
    if (this == &other)
        return *this;
    timeSinceInstalled = other.timeSinceInstalled;
    maxImpressionsInTimePeriod = other.maxImpressionsInTimePeriod;
    impressionTimePeriodDuration = other.impressionTimePeriodDuration;
    minImpressionIntervalTime = other.minImpressionIntervalTime;
    sessionTimePeriod = other.sessionTimePeriod;
    sessionMin = other.sessionMin;
    sessionMax = other.sessionMax;
    for (int32_t id = 0; id < kTavMarketingProviderCount; ++id) {
        interstitialEnabled[id] = other.interstitialEnabled[id];
        interstitialPriority[id] = other.interstitialPriority[id];
    }
    for (int32_t id = 0; id < kTavMarketingOfferWallCount; ++id) {
        offerWallEnabled[id] = other.offerWallEnabled[id];
        offerWallPriority[id] = other.offerWallPriority[id];
        offerWallData[id] = std::move(other.offerWallData[id]);
    }
    // The old dictionary goes before its pointer is overwritten, and the source's pointer is
    // cleared afterwards. One block owns the dictionary at the end; otherwise both destructors
    // would destroy it.
    TavDictionary::Destroy(keyValuePairs);
    keyValuePairs = other.keyValuePairs;
    other.keyValuePairs = nullptr;
    criteria = std::move(other.criteria);
    locationProviders = std::move(other.locationProviders);
    return *this;
}

namespace TavMarketingManager {

// ---- Time ----

void SetTimeSource(TimeFunction now, TimeFunction installTime)
{
    State().now = now;
    State().installTime = installTime;
}

int64_t Now()
{
    // Without a time source, as before SetTimeSource or after passing null, the device clock is
    // used.
    return State().now ? State().now() : DeviceNow();
}

// ---- Configuration ----

void Initialise(TavMarketingListener* listener, const TavStringT& configurationPath)
{
    ManagerState& s = State();
    s.offerWallUser.coreId.Clear();
    const int64_t now = Now();
    // Starting values for a first run. LoadSettings below may replace the two period starts with
    // saved ones, so it has to come after these lines; the last impression time stays at now.
    s.lastImpressionTime = now;
    s.impressionTimePeriodStart = now;
    s.sessionTimePeriodStart = now;
    s.listener = listener;

    TavDictionary configuration(TavMarketingGetMemoryId());
    if (TavFile::IsFileSystemStarted()) {
        TavJSON json;
        if (json.LoadFile(configurationPath.CStr()))
            configuration.LoadFromJSON(json, nullptr);
    }
    // Called even if no file was loaded: the dictionary then holds no blocks, and the blocks of an
    // earlier configuration are cleared.
    SetPortalConfiguration(configuration.GetRoot());
    LoadSettings();
}

// Blocks are replaced as a whole, while the session bounds, version and location providers change
// only if the new root has them. No block is selected here: the active index keeps its value until
// the next selection. The answer is 1 for any input, null included.
int32_t SetPortalConfiguration(const TavDictionaryEntry* root)
{
    ManagerState& s = State();
    const bool isObject = root && root->type == kTavDictionaryObject;
    if (isObject) {
        ReadNumberAt(root, "minSessionTotal", &s.minSessionTotal);
        ReadNumberAt(root, "maxSessionTotal", &s.maxSessionTotal);
        const TavDictionaryEntry* version = TavDictionaryEntry::GetEntry(root, "version", 1);
        // The state starts with version "0", so a configuration that also says "0" raises no
        // event.
        if (version && version->type == kTavDictionaryString && version->stringValue &&
            !(*version->stringValue == s.version)) {
            const TavStringT newVersion = *version->stringValue;
            if (s.listener) {
                TavDictionary parameters(TavMarketingGetMemoryId());
                parameters.AddString(nullptr, "version", newVersion);
                // The listener is told before the stored version changes, so
                // GetConfigurationVersion still gives the old one during the event and the new one
                // is in the parameters.
                s.listener->OnEvent(TavStringT("MarketingManagerConfigVersionChanged"), parameters);
            }
            s.version = newVersion;
        }
        if (const TavDictionaryEntry* providers = TavDictionaryEntry::GetEntry(root, "locationProviders", 1))
            s.locationProviders = ReadLocationProviders(providers);
    }
    s.blocks.clear();
    const TavDictionaryEntry* blocks = isObject ? TavDictionaryEntry::GetEntry(root, "blocks", 1) : nullptr;
    if (blocks && blocks->type == kTavDictionaryArray) {
        s.blocks.reserve(blocks->children.GetCount());
        for (auto* n = blocks->children.GetHead(); n; n = n->next) {
            TavMarketingBlock block;
            if (n->item->type == kTavDictionaryObject)
                ReadBlock(n->item, block);
            // An entry that isn't an object still yields a block with default values, so block
            // indexes match positions in the array.
            s.blocks.push_back(std::move(block));
        }
    }
    return 1;
}

const TavStringT& GetConfigurationVersion()
{
    return State().version;
}

void Deinitialise()
{
    // Clearing the blocks doesn't affect what is saved, since the settings hold just counters and
    // period starts. Registered providers and offer walls stay until removed or until Reset.
    State().blocks.clear();
    SaveSettings();
}

TavMarketingListener* GetListener()
{
    return State().listener;
}

void Reset()
{
    ManagerState& s = State();
    // The lists are emptied while the state still exists, because their nodes are part of the
    // providers and offer walls, which live on outside it.
    s.providers.Clear();
    s.offerWalls.Clear();
    TimeFunction now = s.now;
    TimeFunction installTime = s.installTime;
    // The state is destroyed and built again at the same address, so the function static behind
    // State() remains one live object. Pointers to blocks obtained earlier become invalid. The
    // time sources are carried over; everything else returns to its initial value.
    s.~ManagerState();
    new (&s) ManagerState();
    s.now = now;
    s.installTime = installTime;
}

int32_t GetMinSessionTotal() { return State().minSessionTotal; }
int32_t GetMaxSessionTotal() { return State().maxSessionTotal; }
const std::vector<TavMarketingLocationProviders>& GetLocationProviders() { return State().locationProviders; }
int32_t GetBlockCount() { return static_cast<int32_t>(State().blocks.size()); }

const TavMarketingBlock* GetBlock(int32_t index)
{
    if (index < 0 || index >= GetBlockCount())
        return nullptr;
    return &State().blocks[static_cast<size_t>(index)];
}

int32_t GetActiveBlockIndex() { return State().activeBlockIndex; }

// ---- Selection ----

void SetCriteriaValue(const TavStringT& name, int32_t value)
{
    ManagerState& s = State();
    CriteriaValue* found = nullptr;
    for (CriteriaValue& candidate : s.criteriaValues)
        if (EqualsFolded(candidate.name, name)) {
            found = &candidate;
            break;
        }
    if (!found) {
        s.criteriaValues.emplace_back();
        found = &s.criteriaValues.back();
    }
    // The spelling is replaced along with the value, because IsBlockSatisfied compares names with
    // == and not folded. Setting "Level" and then "level" leaves one entry, spelled "level".
    found->name = name;
    found->value = value;
}

void SetSessionTotal(int32_t total)
{
    ManagerState& s = State();
    if (total == s.sessionTotal)
        return;
    // Stored before UpdateTimePeriods, which may take it as the base of a new period and which
    // checks the blocks against it.
    s.sessionTotal = total;
    UpdateTimePeriods();
    // A base above the total, such as 12 restored from the settings with a total of 3, would make
    // the period's session count negative; it is lowered to 3, giving a count of 0.
    if (s.sessionsAtStartOfLastTimePeriod > total)
        s.sessionsAtStartOfLastTimePeriod = total;
    // The first session of a period (total 8 over base 7) restarts the impression interval, so
    // minImpressionIntervalTime is measured from the start of that session. The subtraction is
    // done in 64 bits to avoid overflow.
    if (static_cast<int64_t>(total) - s.sessionsAtStartOfLastTimePeriod == 1)
        s.lastImpressionTime = Now();
    SaveSettings();
}

void UpdateTimePeriods()
{
    ManagerState& s = State();
    const TavMarketingBlock* block = ActiveBlock();
    if (block)
        s.periodBlockIndex = s.activeBlockIndex;
    else
        block = GetBlock(s.periodBlockIndex);
    if (block) {
        const int64_t now = Now();
        // The period ends strictly after its duration: with 3600, a distance of 3600 keeps the
        // count and 3601 sets it back to 0.
        if (Elapsed(s.impressionTimePeriodStart, now) > block->impressionTimePeriodDuration) {
            s.impressionsInTimePeriod = 0;
            s.impressionTimePeriodStart = now;
        }
        if (Elapsed(s.sessionTimePeriodStart, now) > block->sessionTimePeriod) {
            // The current total becomes the new base, so the period begins with 0 sessions
            // counted.
            s.sessionsAtStartOfLastTimePeriod = s.sessionTotal;
            s.sessionTimePeriodStart = now;
            SaveSettings();
        }
    }
    // Selection comes last, so the blocks are judged by the counters after any reset above.
    SelectActiveBlock();
}

void SelectActiveBlock()
{
    ManagerState& s = State();
    s.activeBlockIndex = -1;
    // Runs from the end, so later blocks win: if blocks 0 and 2 both qualify, 2 becomes active. If
    // none does, the index stays -1 and the lists keep their present order.
    for (int32_t i = GetBlockCount() - 1; i >= 0; --i) {
        if (IsBlockSatisfied(s.blocks[static_cast<size_t>(i)])) {
            // Has to be set before sorting, since both sort functions take their priorities from
            // the active block.
            s.activeBlockIndex = i;
            s.periodBlockIndex = i;
            SortProviders();
            SortOfferWalls();
            return;
        }
    }
}

bool IsInstalledForAtLeast(int32_t seconds)
{
    const int64_t install = State().installTime ? State().installTime() : DeviceInstallTime();
    return Elapsed(install, Now()) >= seconds;
}

bool IsBlockSatisfied(const TavMarketingBlock& block)
{
    ManagerState& s = State();
    // These bounds belong to the whole configuration, so a total outside them rules out every
    // block.
    if (s.sessionTotal < s.minSessionTotal || s.sessionTotal > s.maxSessionTotal)
        return false;
    if (!IsInstalledForAtLeast(block.timeSinceInstalled))
        return false;
    // The limit is the number of impressions allowed: with 3, a count of 2 passes and a count of 3
    // fails, and with 0 the block never qualifies.
    if (s.impressionsInTimePeriod >= block.maxImpressionsInTimePeriod)
        return false;
    if (Elapsed(s.lastImpressionTime, Now()) < block.minImpressionIntervalTime)
        return false;
    // Sessions within the period, with both bounds included: total 12 over base 10 gives 2, which
    // passes for a range of 1 to 3.
    const int64_t sessions = static_cast<int64_t>(s.sessionTotal) - s.sessionsAtStartOfLastTimePeriod;
    if (sessions < block.sessionMin || sessions > block.sessionMax)
        return false;
    for (const TavMarketingCriterion& criterion : block.criteria) {
        for (const CriteriaValue& value : s.criteriaValues) {
            // The first value with the criterion's name decides. A criterion for which no value
            // has been set is passed over, so it doesn't hold the block back.
            if (value.name == criterion.name) {
                if (value.value < criterion.min || value.value > criterion.max)
                    return false;
                break;
            }
        }
    }
    return true;
}

void LoadSettings()
{
    if (!TavFile::IsFileSystemStarted())
        return;
    TavJSON json;
    if (json.LoadFile(kSettingsPath)) {
        TavDictionary settings(TavMarketingGetMemoryId());
        if (settings.LoadFromJSON(json, nullptr) && settings.GetRoot()->type == kTavDictionaryObject) {
            ReadSettings(settings);
            return;
        }
    }
    // With no usable file, the current state is written out, so the next start finds one.
    SaveSettings();
}

bool SaveSettings()
{
    if (!TavFile::IsFileSystemStarted())
        return false;
    TavDictionary settings;
    WriteSettings(settings);
    TavStringT text;
    settings.WriteToString(&text, nullptr, 0);
    return TavFile::SaveIfChanged(kSettingsPath, text.CStr(), static_cast<int32_t>(text.GetLength()),
                                  State().savedSettings) == 1;
}

// Entries missing from the file leave the state as it is, which after Initialise means a period
// that starts now.
void ReadSettings(const TavDictionary& settings)
{
    ManagerState& s = State();
    const TavDictionaryEntry* root = settings.GetRoot();
    ReadNumberAt(root, "impressionsInTimePeriod", &s.impressionsInTimePeriod);
    ReadNumberAt(root, "sessionsAtStartOfLastTimePeriod", &s.sessionsAtStartOfLastTimePeriod);
    TavStringT text;
    if (TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(root, "impressionTimePeriodStart", 1), &text))
        s.impressionTimePeriodStart = TimeOfHex(text);
    if (TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(root, "sessionTimePeriodStart", 1), &text))
        s.sessionTimePeriodStart = TimeOfHex(text);
}

// The keys must stay the same as those in ReadSettings. The session total isn't stored, so the
// caller has to supply it through SetSessionTotal in each run.
void WriteSettings(TavDictionary& settings)
{
    ManagerState& s = State();
    settings.AddInt(nullptr, "impressionsInTimePeriod", s.impressionsInTimePeriod);
    settings.AddInt(nullptr, "sessionsAtStartOfLastTimePeriod", s.sessionsAtStartOfLastTimePeriod);
    settings.AddStringUtf8(nullptr, "impressionTimePeriodStart", HexOf(s.impressionTimePeriodStart).c_str());
    settings.AddStringUtf8(nullptr, "sessionTimePeriodStart", HexOf(s.sessionTimePeriodStart).c_str());
}

namespace {

// A stable insertion sort of an intrusive list by ascending priority: no
// allocation, and of two equal priorities the earlier stays first.
template <typename T, typename Priority>
void StableSort(TavLinkedList<T>& list, Priority priority)
{
    // Everything from the head up to sortedTail is in order; the loop takes the node behind it and
    // extends that range by one.
    TavLinkedListNode<T>* sortedTail = list.GetHead();
    if (!sortedTail)
        return;
    TavLinkedListNode<T>* node = sortedTail->next;
    while (node) {
        // Read before the node is moved, because moving it changes its links.
        TavLinkedListNode<T>* next = node->next;
        TavLinkedListNode<T>* where = sortedTail;
        // Stepping back only over strictly larger priorities is what keeps equal ones in order.
        // With 5, 9, 7 the node 7 passes 9 and stops at 5, giving 5, 7, 9, and 9 remains the
        // sorted tail.
        while (where && priority(where->item) > priority(node->item))
            where = where->previous;
        if (where == sortedTail) {
            sortedTail = node;
        } else {
            list.Remove(node);
            // If the node is smaller than the whole sorted range, where is null here, and
            // InsertAfter must then put the node at the head.
            list.InsertAfter(where, node);
        }
        node = next;
    }
}

} // namespace

void SortProviders()
{
    const TavMarketingBlock* block = ActiveBlock();
    if (!block)
        return;
    StableSort(State().providers, [block](const TavMarketingProvider* p) {
        const int32_t id = p->GetProviderId();
        // An id outside the table can't be looked up and gets the largest priority, so that
        // provider goes to the end.
        return (id >= 0 && id < kTavMarketingProviderCount) ? block->interstitialPriority[id]
                                                             : std::numeric_limits<int32_t>::max();
    });
}

void SortOfferWalls()
{
    const TavMarketingBlock* block = ActiveBlock();
    if (!block)
        return;
    StableSort(State().offerWalls, [block](const TavMarketingOfferWall* w) {
        const int32_t id = w->GetOfferWallId();
        return (id >= 0 && id < kTavMarketingOfferWallCount) ? block->offerWallPriority[id]
                                                              : std::numeric_limits<int32_t>::max();
    });
}

int32_t GetSessionTotal() { return State().sessionTotal; }
int32_t GetImpressionsInTimePeriod() { return State().impressionsInTimePeriod; }
int32_t GetSessionsAtStartOfLastTimePeriod() { return State().sessionsAtStartOfLastTimePeriod; }
int64_t GetLastImpressionTime() { return State().lastImpressionTime; }
int64_t GetImpressionTimePeriodStart() { return State().impressionTimePeriodStart; }
int64_t GetSessionTimePeriodStart() { return State().sessionTimePeriodStart; }

// ---- Providers and identity ----

void AddProvider(TavMarketingProvider* provider)
{
    // The node sits inside the provider, so a provider can be in one list at a time; adding one
    // that is already linked changes nothing.
    if (!provider || provider->listNode.IsLinked())
        return;
    State().providers.Append(&provider->listNode);
    // Sorting needs two entries and an active block to supply priorities. Otherwise the new
    // provider stays at the end until a block is selected.
    if (State().providers.GetCount() >= 2 && ActiveBlock())
        SortProviders();
}

void RemoveProvider(TavMarketingProvider* provider)
{
    // The list is compared first, so a provider that was never added, or is linked elsewhere,
    // isn't taken out of a list it doesn't belong to.
    if (provider && provider->listNode.list == &State().providers)
        State().providers.Remove(&provider->listNode);
}

void AddOfferWall(TavMarketingOfferWall* offerWall)
{
    if (!offerWall || offerWall->listNode.IsLinked())
        return;
    State().offerWalls.Append(&offerWall->listNode);
    if (State().offerWalls.GetCount() >= 2 && ActiveBlock())
        SortOfferWalls();
}

void RemoveOfferWall(TavMarketingOfferWall* offerWall)
{
    if (offerWall && offerWall->listNode.list == &State().offerWalls)
        State().offerWalls.Remove(&offerWall->listNode);
}

TavMarketingProvider* GetFirstProvider()
{
    auto* head = State().providers.GetHead();
    return head ? head->item : nullptr;
}

TavMarketingProvider* GetNextProvider(const TavMarketingProvider* provider)
{
    // A provider no longer in the list gives null, which ends a walk early: a caller that removes
    // providers while walking must fetch the next one first.
    if (!provider || provider->listNode.list != &State().providers || !provider->listNode.next)
        return nullptr;
    return provider->listNode.next->item;
}

int32_t NextLocationId()
{
    return State().locationIdCounter++;
}

int32_t NextOfferRequestId()
{
    // Counted apart from location ids, and both counters start at 0, so the same number can stand
    // for a location and for an offer request.
    return State().offerRequestCounter++;
}

void SetProductName(const TavStringT& name)
{
    ManagerState& s = State();
    s.productName = name;
    s.productNameSet = true;
    // The three setters may come in any order. The call that completes a product name plus one of
    // the two ids sends the identity, and each later change sends it again.
    if (s.coreIdSet || s.profileIdSet)
        SendUserIdentity();
}

void SetProfileId(const TavStringT& id)
{
    ManagerState& s = State();
    s.profileId = id;
    // Offer walls get the ids from this copy, passed along with each offer request;
    // SendUserIdentity goes to the interstitial providers alone.
    s.offerWallUser.profileId = id;
    s.profileIdSet = true;
    if (s.productNameSet)
        SendUserIdentity();
}

void SetCoreId(const TavStringT& id)
{
    ManagerState& s = State();
    s.coreId = id;
    s.offerWallUser.coreId = id;
    s.coreIdSet = true;
    if (s.productNameSet)
        SendUserIdentity();
}

bool IsUserIdentityReady()
{
    const ManagerState& s = State();
    return s.productNameSet && (s.profileIdSet || s.coreIdSet);
}

void SendUserIdentity()
{
    ManagerState& s = State();
    // The dictionary lives just for this call, so a provider has to copy what it wants to keep.
    // Ids that haven't been set are left out instead of being sent empty.
    TavDictionary identity(TavMarketingGetMemoryId());
    identity.AddString(nullptr, "productName", s.productName);
    if (s.profileIdSet)
        identity.AddString(nullptr, "profileId", s.profileId);
    if (s.coreIdSet)
        identity.AddString(nullptr, "coreId", s.coreId);
    for (auto* n = s.providers.GetHead(); n; n = n->next)
        n->item->SetUserIdentity(identity);
}

// ---- Locations ----

int32_t RequestLocation(const TavStringT& name)
{
    ManagerState& s = State();
    // One id covers the location at all providers. It is used up even if no provider is registered
    // and the answer is kTavMarketingNoLocation.
    const int32_t id = NextLocationId();
    bool any = false;
    for (auto* n = s.providers.GetHead(); n; n = n->next) {
        TavMarketingProvider* provider = n->item;
        any = true;
        bool matched = false;
        auto* record = provider->GetLocations().GetHead();
        while (record) {
            // Fetched before the record is looked at, since DeleteLocation below may remove it
            // from the list.
            auto* next = record->next;
            if (record->item->name == name) {
                record->item->locationId = id;
                // A failed record goes, exactly that one, and is asked for
                // afresh; any other state carries the new id.
                if (record->item->state == kTavMarketingLocationFailed)
                    provider->DeleteLocation(record->item);
                else
                    matched = true;
            }
            record = next;
        }
        // Providers are handled separately: one that holds the name as ready keeps its record
        // under the new id, while one whose record failed, or that has none, is asked to load. An
        // older id for the name no longer finds the renumbered records.
        if (!matched)
            provider->RequestLocation(name, id);
    }
    return any ? id : kTavMarketingNoLocation;
}

// Merges the providers' states into one. The first state other than ready and failed wins, then
// ready, then failed: ready at one provider and requested at another gives requested. An id no
// provider knows also counts as failed.
int32_t GetLocationState(int32_t locationId)
{
    bool ready = false;
    for (auto* n = State().providers.GetHead(); n; n = n->next) {
        TavMarketingProvider* provider = n->item;
        if (!provider->HasLocation(locationId))
            continue;
        const int32_t state = provider->GetLocationState(locationId);
        if (state == kTavMarketingLocationReady)
            ready = true;
        else if (state != kTavMarketingLocationFailed)
            return state;
    }
    return ready ? kTavMarketingLocationReady : kTavMarketingLocationFailed;
}

bool IsProviderAllowedForLocation(int32_t providerId, const TavStringT& name)
{
    if (providerId < 0 || providerId >= kTavMarketingProviderCount)
        return false;
    // With no active block the check for enabled providers is skipped, and the configuration-wide
    // location records decide alone.
    const TavMarketingBlock* block = ActiveBlock();
    if (block && !block->interstitialEnabled[providerId])
        return false;
    // A location that no record names is open to the provider. A record that names it without
    // enabling the provider turns this to false, but a later record that does enable the provider
    // still wins.
    bool allowed = true;
    auto walk = [&](const std::vector<TavMarketingLocationProviders>& records) {
        for (const TavMarketingLocationProviders& record : records) {
            if (!EqualsFolded(record.name, name))
                continue;
            if (record.enabled[providerId])
                return true;
            allowed = false;
        }
        return false;
    };
    // The block's records come first, then those of the whole configuration; permission in either
    // is enough, even if the other refuses.
    if (block && walk(block->locationProviders))
        return true;
    if (walk(State().locationProviders))
        return true;
    return allowed;
}

bool ShowInterstitial(int32_t locationId)
{
    ManagerState& s = State();
    if (IsAnyProviderBusy())
        return false;
    // Selected afresh, since time and counters have moved on since the last selection. This also
    // sorts the providers for the loop below, so the block pointer has to be read afterwards.
    SelectActiveBlock();
    const TavMarketingBlock* block = ActiveBlock();
    if (!block || !IsBlockSatisfied(*block))
        return false;
    // Sent before each show, so a provider added after the identity was set has it by then.
    if (IsUserIdentityReady())
        SendUserIdentity();
    TavStringT name;
    for (auto* n = s.providers.GetHead(); n; n = n->next)
        if (const TavMarketingLocation* record = n->item->FindLocationById(locationId)) {
            // The name is needed for the location records below and comes from the first provider
            // that knows the id. If none does, it stays empty.
            name = record->name;
            break;
        }
    for (auto* n = s.providers.GetHead(); n; n = n->next) {
        TavMarketingProvider* provider = n->item;
        const int32_t id = provider->GetProviderId();
        // Id 0 is left out as well, matching the lookup by name, where 0 means no provider.
        if (id <= 0 || id >= kTavMarketingProviderCount || !block->interstitialEnabled[id])
            continue;
        if (!IsProviderAllowedForLocation(id, name))
            continue;
        // A refusal moves on to the next provider in priority order. It can have an effect of its
        // own: the interstitial adapter, asked to show an ended location, requests it again and
        // answers false.
        if (provider->ShowLocation(locationId)) {
            const int64_t now = Now();
            // The period runs from its first impression, not from the moment the count was reset,
            // so idle time before that impression doesn't shorten it.
            if (s.impressionsInTimePeriod == 0)
                s.impressionTimePeriodStart = now;
            ++s.impressionsInTimePeriod;
            s.lastImpressionTime = now;
            return true;
        }
    }
    return false;
}

void ReleaseLocation(int32_t locationId)
{
    for (auto* n = State().providers.GetHead(); n; n = n->next) {
        TavMarketingProvider* provider = n->item;
        if (!provider->HasLocation(locationId))
            continue;
        bool stopped = false;
        for (auto* r = provider->GetLocations().GetHead(); r; r = r->next) {
            TavMarketingLocation* record = r->item;
            if (record->locationId != locationId)
                continue;
            const int32_t state = record->state;
            if (state == kTavMarketingLocationFailed || state == kTavMarketingLocationClicked ||
                state == kTavMarketingLocationClosed || state == kTavMarketingLocationCompleted) {
                // Exactly one finished record goes per provider. The loop must stop here, because
                // r belongs to the deleted record.
                provider->DeleteLocation(record);
                stopped = true;
                break;
            }
            // A record still loading or ready is kept with its id, so a later RequestLocation for
            // the same name can take it over without loading again.
            if (state == kTavMarketingLocationRequested || state == kTavMarketingLocationReady) {
                stopped = true;
                break;
            }
        }
        // Reached when the records for this id are in none of the states above, such as showing.
        // They stay in the list, because the closing report still looks them up by name, but the
        // released id no longer leads to them.
        if (!stopped)
            for (auto* r = provider->GetLocations().GetHead(); r; r = r->next)
                if (r->item->locationId == locationId)
                    r->item->locationId = kTavMarketingNoLocation;
    }
}

bool IsAnyProviderBusy()
{
    for (auto* n = State().providers.GetHead(); n; n = n->next)
        if (n->item->IsShowing())
            return true;
    return false;
}

bool IsAnyProviderStarted()
{
    for (auto* n = State().providers.GetHead(); n; n = n->next)
        if (n->item->IsStarted())
            return true;
    return false;
}

// ---- Offer walls ----

int32_t GetOfferWallLocationState(int32_t locationId)
{
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->HasLocation(locationId))
            return n->item->GetLocationState(locationId);
    // An unknown id gives 0 here, whereas GetLocationState answers with the failed state.
    return 0;
}

bool ShowOfferWall(int32_t locationId)
{
    if (IsAnyOfferWallShowing())
        return false;
    // Uses the block selected last without choosing a new one, and tests whether its limits still
    // hold. Showing an offer wall changes neither the impression count nor the last impression
    // time.
    const TavMarketingBlock* block = ActiveBlock();
    if (!block || !IsBlockSatisfied(*block))
        return false;
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->ShowLocation(locationId))
            return true;
    return false;
}

void ReleaseOfferWallLocation(int32_t locationId)
{
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->HasLocation(locationId)) {
            // Just the first wall that holds the id is told to release it.
            n->item->ReleaseLocation(locationId);
            return;
        }
}

int32_t RequestOffer(const TavStringT& name, const TavStringT& parameters)
{
    auto* head = State().offerWalls.GetHead();
    if (!head)
        return kTavMarketingNoLocation;
    // Only the first wall is asked, with no location id yet. Trying the others is left to
    // RequestOfferFromNextWall.
    return head->item->RequestOffer(State().offerWallUser, name, kTavMarketingNoLocation, parameters);
}

int32_t RequestOfferFromNextWall(const TavStringT& name, int32_t offerWallId, int32_t locationId,
                                 const TavStringT& parameters)
{
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->GetOfferWallId() == offerWallId) {
            // Continues with the wall behind the given one and passes the same location id on, so
            // the request keeps its number. With walls A and B, A leads to B, while B or an
            // unknown wall id gives kTavMarketingNoLocation.
            if (!n->next)
                return kTavMarketingNoLocation;
            return n->next->item->RequestOffer(State().offerWallUser, name, locationId, parameters);
        }
    return kTavMarketingNoLocation;
}

// True for the wall after which RequestOfferFromNextWall has nobody left to ask; false if no wall
// is registered. The answer can change when the walls are sorted again.
bool IsLastOfferWall(int32_t offerWallId)
{
    auto* tail = State().offerWalls.GetTail();
    return tail && tail->item->GetOfferWallId() == offerWallId;
}

bool IsOfferWallProviderEnabled(int32_t offerWallId)
{
    const TavMarketingBlock* block = ActiveBlock();
    // Without an active block no wall counts as enabled, unlike interstitial providers, for which
    // that check is then skipped.
    return block && offerWallId >= 0 && offerWallId < kTavMarketingOfferWallCount &&
           block->offerWallEnabled[offerWallId];
}

bool GetOfferWallData(int32_t offerWallId, const TavStringT& location, TavStringT* out)
{
    const TavMarketingBlock* block = ActiveBlock();
    if (!block || offerWallId < 0 || offerWallId >= kTavMarketingOfferWallCount)
        return false;
    // If a location is listed twice, the first entry counts. A null out just asks whether there is
    // an entry, and out is left untouched if there is none.
    for (const TavMarketingOfferWallDatum& datum : block->offerWallData[offerWallId])
        if (datum.location == location) {
            if (out)
                *out = datum.data;
            return true;
        }
    return false;
}

int32_t GetOfferWallCount()
{
    return static_cast<int32_t>(State().offerWalls.GetCount());
}

// Looks at offer walls alone, so an interstitial on screen doesn't stop ShowOfferWall;
// IsAnyProviderBusy is the matching test for interstitials.
bool IsAnyOfferWallShowing()
{
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->IsShowing())
            return true;
    return false;
}

bool IsAnyOfferWallStarted()
{
    for (auto* n = State().offerWalls.GetHead(); n; n = n->next)
        if (n->item->IsStarted())
            return true;
    return false;
}

} // namespace TavMarketingManager
