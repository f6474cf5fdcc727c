/*
 * Turns waits into gem prices, keeps play and training totals, and refreshes the timer displays
 * when the clock second changes. The price table is shared by every TimerManager: it starts from
 * built-in entries, a usable "Wait" array replaces it whole, and GetGemCostForWait interpolates in
 * it. The play statistics belong to each object; LoadPlayStats and SavePlayStats move them to and
 * from the profile's top-level object. Play time is counted from a mark that loading, saving and
 * starting a session all move to now. The small readers at the top decide what a missing or
 * mistyped key does to its field.
 */
#include "Timer/TimerManager.h"

#include "Timer/SaturatingTime.h"

#include "GameMetadata.h"
#include "ScreenQuestPause.h"
#include "HudLink.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "UICanvas.h"
#include "Timer/GameTime.h"

#include <climits>

namespace {

constexpr int32_t kWaitsSection = 2;
constexpr const char* kDefaultTimersPath = "Media/Objects/DefaultTimers.json";

// The same table the bundle's Metadata/Waits.json holds, so that a refused
// remote table still prices waits.
std::vector<TimerManager::WaitPrice> BuiltInWaits()
{
    return {{60.0, 1}, {3600.0, 10}, {86400.0, 100}};
}

// Must hold two or more entries with strictly ascending wait times, because GetGemCostForWait
// indexes and divides without checking.
std::vector<TimerManager::WaitPrice> g_waits = BuiltInWaits();

// An integer or a float truncated toward zero; a missing key reads as 0.
int64_t WholeOrZero(const TavDictionaryEntry* object, const char* key, bool* outUsable)
{
    // The flag is only ever cleared, never set, so a caller sets it true once and can share it
    // across several reads. A missing key does not clear it.
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(object, key, 1);
    if (child && child->type == kTavDictionaryInt)
        return child->intValue;
    if (child && child->type == kTavDictionaryFloat) {
        const double value = child->floatValue;
        // Converting a double outside the 64-bit range is undefined, so the limits sit just inside
        // it. NaN fails both comparisons and ends up as unusable.
        if (value > -9.2e18 && value < 9.2e18)
            return static_cast<int64_t>(value);
    }
    if (child && outUsable)
        *outUsable = false;
    return 0;
}

// Integer or float (truncated); false leaves out as it was.
bool ReadWhole(const TavDictionaryEntry* object, const char* key, int64_t* out)
{
    // Unlike WholeOrZero, a missing key is reported as false here, so the caller can keep its
    // default or choose another value.
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(object, key, 1);
    if (!child)
        return false;
    if (child->type == kTavDictionaryInt) {
        *out = child->intValue;
        return true;
    }
    if (child->type == kTavDictionaryFloat && child->floatValue > -9.2e18f && child->floatValue < 9.2e18f) {
        *out = static_cast<int64_t>(child->floatValue);
        return true;
    }
    return false;
}

void ReadCount(const TavDictionaryEntry* object, const char* key, int32_t* out)
{
    int64_t value = 0;
    // A number that does not fit 32 bits is ignored rather than cut down, so the field keeps its
    // value.
    if (ReadWhole(object, key, &value) && value >= INT32_MIN && value <= INT32_MAX)
        *out = static_cast<int32_t>(value);
}

void ReadFloat(const TavDictionaryEntry* object, const char* key, float* out)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(object, key, 1);
    if (child && child->type == kTavDictionaryFloat)
        *out = child->floatValue;
    else if (child && child->type == kTavDictionaryInt)
        *out = static_cast<float>(child->intValue);
}

void ReadBool(const TavDictionaryEntry* object, const char* key, bool* out)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(object, key, 1);
    if (child && child->type == kTavDictionaryBool)
        *out = child->boolValue != 0;
}

// Loaded totals come from outside: additions stop at the 64-bit range's
// ends instead of wrapping.
} // namespace

TimerManager::TimerManager()
    : m_accumulationMark(GameTime::GetCurrentTime())
{
    Initialise();
}

TimerManager::~TimerManager() = default;

void TimerManager::Initialise()
{
    // Cleared before the load, so a failed read leaves an empty list and not the previous one.
    m_spawnTimes.clear();
    TavDictionary file;
    if (!file.Load(kDefaultTimersPath, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        TavDebug::Printf("TimerManager: %s is missing or not JSON; no default spawn times", kDefaultTimersPath);
        return;
    }
    ReadDefaultSpawnTimes(file.GetRoot());
}

void TimerManager::ReadDefaultSpawnTimes(const TavDictionaryEntry* root)
{
    m_spawnTimes.clear();
    const TavDictionaryEntry* spawns = TavDictionaryEntry::GetEntry(root, "Default spawn times", 1);
    if (!spawns || spawns->type != kTavDictionaryObject) {
        TavDebug::Printf("TimerManager: %s has no object \"Default spawn times\"", kDefaultTimersPath);
        return;
    }
    for (const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(spawns, 0); entry;
         entry = TavDictionaryEntry::GetNext(entry)) {
        bool usable = true;
        const int64_t seconds = WholeOrZero(spawns, entry->name.CStr(), &usable);
        // One bad entry costs only itself here, whereas LoadEventsData drops its whole table for
        // one bad entry.
        if (!usable || seconds < INT32_MIN || seconds > INT32_MAX) {
            TavDebug::Printf("TimerManager: default spawn time \"%s\" is not a number of seconds; skipped",
                             entry->name.CStr());
            continue;
        }
        SpawnTime spawn;
        spawn.name = entry->name;
        spawn.seconds = static_cast<int32_t>(seconds);
        m_spawnTimes.push_back(std::move(spawn));
    }
}

void TimerManager::RegisterWaitsListener()
{
    LoadEventsData(GameMetadata::GetSection(kWaitsSection, &TimerManager::LoadEventsData));
}

void TimerManager::LoadEventsData(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* waits = TavDictionaryEntry::GetEntry(root, "Wait", 1);
    if (!waits || waits->type != kTavDictionaryArray) {
        TavDebug::Printf("TimerManager: the \"Waits\" section has no \"Wait\" array; the wait prices stay");
        return;
    }
    // Built aside and moved into place only after every check, so an early return leaves the
    // prices in use untouched.
    std::vector<WaitPrice> table;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(waits, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        bool usable = true;
        const int64_t wait = WholeOrZero(element, "Wait Time", &usable);
        const int64_t cost = WholeOrZero(element, "Gem Cost", &usable);
        if (!usable || cost < 0 || cost > INT32_MAX) {
            TavDebug::Printf("TimerManager: a \"Waits\" entry has an unusable wait time or gem cost; the wait prices "
                             "stay");
            return;
        }
        // Compared as doubles, the form the table stores: two large integers that round to the
        // same double are refused too, which keeps the divisor in GetGemCostForWait from being
        // zero between neighbours.
        if (!table.empty() && !(static_cast<double>(wait) > table.back().waitTime)) {
            TavDebug::Printf("TimerManager: the \"Waits\" wait times do not ascend; the wait prices stay");
            return;
        }
        table.push_back({static_cast<double>(wait), static_cast<int32_t>(cost)});
    }
    if (table.size() < 2) {
        TavDebug::Printf("TimerManager: the \"Waits\" section needs two or more entries; the wait prices stay");
        return;
    }
    g_waits = std::move(table);
}

int32_t TimerManager::GetGemCostForWait(int64_t seconds)
{
    // The table always holds two or more ascending entries (LoadEventsData
    // refuses anything else).
    const std::vector<WaitPrice>& table = g_waits;
    const double x = static_cast<double>(seconds);
    size_t next = 0;
    // Finds the first entry longer than the wait. A wait equal to an entry passes it and starts
    // the next segment, where t is 0 and the price is exactly that entry's.
    while (next < table.size() && !(table[next].waitTime > x))
        ++next;
    WaitPrice from;
    WaitPrice to;
    // Below the first entry the line starts at zero seconds and zero gems, the defaults of from.
    // With the built-in table, 30 s gives 0.5 + 0.5 = 1 gem, while 29 s stays under 1 and is free.
    if (next == 0) {
        to = table[0];
    } else if (next < table.size()) {
        from = table[next - 1];
        to = table[next];
    } else {
        // Past the last entry the final segment's slope carries on. With the built-in table,
        // 172800 s gives t of about 2.04 and a price of 194 gems.
        from = table[table.size() - 2];
        to = table.back();
    }
    const float t = static_cast<float>((x - from.waitTime) / (to.waitTime - from.waitTime));
    // The added half makes the later truncation round to nearest. For 1800 s between (60, 1) and
    // (3600, 10), t is about 0.49 and the sum about 5.92, so the price is 5.
    const float cost = static_cast<float>(from.gemCost) + t * static_cast<float>(to.gemCost - from.gemCost) + 0.5f;
    // Written as a negated comparison so that NaN also returns 0.
    if (!(cost >= 1.0f))
        return 0;
    // This is the largest float below 2^31; anything above it would not fit the conversion to
    // int32_t.
    if (cost >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(cost);
}

void TimerManager::ResetWaitPrices()
{
    g_waits = BuiltInWaits();
}

// The reference is to the live table, so references to its entries do not outlive the next
// LoadEventsData that succeeds or ResetWaitPrices.
const std::vector<TimerManager::WaitPrice>& TimerManager::GetWaitPrices()
{
    return g_waits;
}

void TimerManager::BeginTrainingTime()
{
    m_trainingStart = GameTime::GetCurrentTime();
}

void TimerManager::EndTrainingTime()
{
    // Needs a BeginTrainingTime before it. The start is not cleared here, so a second call without
    // a new start would count the same stretch again.
    const int64_t duration = gametime::SaturatingSub(GameTime::GetCurrentTime(), m_trainingStart);
    m_lastTrainingDuration = duration;
    m_trainingPlayTime = gametime::SaturatingAdd(m_trainingPlayTime, duration);
    m_trainingTimeAtLevel = gametime::SaturatingAdd(m_trainingTimeAtLevel, duration);
    m_trainingEndedTired = false;
}

void TimerManager::StartPlaySession()
{
    // The time since the old mark is not added to the total; only SavePlayStats does that.
    m_accumulationMark = GameTime::GetCurrentTime();
    ++m_totalPlaySessions;
}

void TimerManager::SavePlayStats(TavDictionaryEntry* document)
{
    const int64_t now = GameTime::GetCurrentTime();
    // Adding and then moving the mark keeps repeated saves from counting time twice: with the mark
    // at 1000 and a total of 500, a save at 1060 gives 560, and one at 1075 adds only 15. This
    // happens even when there is no document to write to.
    m_totalPlayTime = gametime::SaturatingAdd(m_totalPlayTime, gametime::SaturatingSub(now, m_accumulationMark));
    m_accumulationMark = now;
    if (!document || !document->dictionary)
        return;
    TavDictionary& out = *document->dictionary;
    out.AddInt64(document, "play_start_time", m_playStartTime);
    out.AddInt64(document, "total_play_time", m_totalPlayTime);
    out.AddInt64(document, "training_play_time", m_trainingPlayTime);
    out.AddInt(document, "total_play_sessions", m_totalPlaySessions);
    out.AddInt64(document, "training_time_at_level", m_trainingTimeAtLevel);
    out.AddBool(document, "training_ended_tired", m_trainingEndedTired);
    out.AddBool(document, "training_ended_bored", m_trainingEndedBored);
    out.AddInt64(document, "quest_last_complete_time", m_questLastCompleteTime);
    out.AddFloat(document, "avg_no_dl_frametime", m_avgNoDlFrameTime);
    out.AddFloat(document, "avg_dl_frametime", m_avgDlFrameTime);
    out.AddInt(document, "no_dl_frames_avgd", m_noDlFramesAveraged);
    out.AddInt(document, "dl_frames_avgd", m_dlFramesAveraged);
}

void TimerManager::LoadPlayStats(const TavDictionaryEntry* document)
{
    // Play time counts from the load: the time before it was counted (or not
    // played) in the saved total.
    m_accumulationMark = GameTime::GetCurrentTime();
    if (!ReadWhole(document, "play_start_time", &m_playStartTime))
        m_playStartTime = GameTime::GetCurrentTime();
    ReadWhole(document, "total_play_time", &m_totalPlayTime);
    ReadWhole(document, "training_play_time", &m_trainingPlayTime);
    ReadCount(document, "total_play_sessions", &m_totalPlaySessions);
    ReadWhole(document, "training_time_at_level", &m_trainingTimeAtLevel);
    ReadBool(document, "training_ended_tired", &m_trainingEndedTired);
    ReadBool(document, "training_ended_bored", &m_trainingEndedBored);
    const TavDictionaryEntry* quest = TavDictionaryEntry::GetEntry(document, "quest_last_complete_time", 1);
    // Only an integer is accepted; a float gives 0 here, though ReadWhole would have truncated it.
    m_questLastCompleteTime = quest && quest->type == kTavDictionaryInt ? quest->intValue : 0;
    ReadFloat(document, "avg_no_dl_frametime", &m_avgNoDlFrameTime);
    ReadFloat(document, "avg_dl_frametime", &m_avgDlFrameTime);
    ReadCount(document, "no_dl_frames_avgd", &m_noDlFramesAveraged);
    ReadCount(document, "dl_frames_avgd", &m_dlFramesAveraged);
}

void TimerManager::Update()
{
    const int64_t now = GameTime::GetCurrentTime();
    // Tests for equality, not for a later time, so a clock that was set back still refreshes. The
    // value -1 means no refresh yet or a forced one, and always passes.
    if (m_lastRefresh != -1 && m_lastRefresh == now)
        return;
    const HudLink::RepairRow* items = nullptr;
    const int32_t count = HudLink::InventoryRepairRows(&items);
    for (int32_t i = 0; i < count; ++i)
        if (items[i].timerId != -1)
            HudLink::InventoryUpdateItem(items[i].category, items[i].item, true);
    ScreenQuestPause::UpdateTime(UICanvas::FindScreen<ScreenQuestPause>());
    m_lastRefresh = now;
}
