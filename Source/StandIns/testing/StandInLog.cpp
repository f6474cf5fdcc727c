#include "StandInLog.h"
#include "FakePlayer.h"

#include "HudLink.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace standins {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_calls;
std::atomic<RecordHook> g_hook{nullptr};
std::atomic<bool> g_recording{false};

void Append(std::string entry)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.push_back(entry);
    }
    // Runs after the lock is released, because std::mutex is not recursive: a hook that called
    // Calls or Clear under the lock would block itself.
    if (RecordHook hook = g_hook)
        hook(entry);
}

// The heads-up display's calls, logged under the screens' names.
const HudLink::Table kHudLog = [] {
    // HudLink is given this table's address, so the table must live as long as the program.
    HudLink::Table t;
    t.currencyChanged = [](int32_t coins, int32_t gems) {
        RecordF("SubScreenCurrency::SetCurrency", "%d, %d", coins, gems);
    };
    t.currencyReward = [] { Record("SubScreenCurrency::MarkDirty"); };
    t.showHint = [](const char* id) { RecordF("SubScreenHint::ShowHint", "%s", id); };
    t.hideHint = [] { Record("SubScreenHint::HideMe"); };
    // Only the first two of the target's four values are logged: anchor (0.5, 1) with a target
    // starting 10, 20 gives "0.5,1,10,20".
    t.updateHint = [](const float anchor[2], const float target[4]) {
        RecordF("SubScreenHint::UpdateHint", "%g,%g,%g,%g", static_cast<double>(anchor[0]),
                static_cast<double>(anchor[1]), static_cast<double>(target[0]), static_cast<double>(target[1]));
    };
    t.highlightCamera = [](bool on) { RecordF("SubScreenCamera::HighlightCamera", "%d", on ? 1 : 0); };
    // The flag picks the entry's name and is not logged as an argument, so tests look for ShowMe
    // or HideMe.
    t.showCamera = [](bool show) { Record(show ? "SubScreenCamera::ShowMe" : "SubScreenCamera::HideMe"); };
    t.showCurrency = [](bool show) { Record(show ? "SubScreenCurrency::ShowMe" : "SubScreenCurrency::HideMe"); };
    t.createStar = [](int32_t before, int32_t after) {
        RecordF("SubScreenStarProgress::CreateStar", "%d,%d", before, after);
    };
    t.showGain = [](float x, float y, int32_t amount, const char* kind) {
        RecordF("ScreenGeneratorCollect::ShowGain", "%g,%g,%d,%s", static_cast<double>(x), static_cast<double>(y),
                amount, kind);
    };
    t.closeCollectPanel = [] { Record("ScreenGeneratorCollect::Close"); };
    t.showPopup = [](const TavDictionary*, HudLink::PopupAnswer, void*) { Record("ScreenPopup::ShowPopup"); };
    t.hidePopup = [] { Record("ScreenPopup::HideMe"); };
    t.inventoryHighlight = [] { Record("SubScreenInventory::Highlight"); };
    t.showInventory = [](bool show) { Record(show ? "SubScreenInventory::ShowMe" : "SubScreenInventory::HideMe"); };
    t.inventoryPurchaseData = [](int64_t seconds) {
        RecordF("SubScreenInventory::UpdatePurchaseData", "%lld", static_cast<long long>(seconds));
    };
    t.inventoryTimerExpired = [](int32_t id) { RecordF("SubScreenInventory::UpdateItemForTimer", "%d", id); };
    t.inventoryUpdateItem = [](int32_t category, int32_t item, bool running) {
        RecordF("SubScreenInventory::UpdateSingleItem", "%d,%d,%d", category, item, running ? 1 : 0);
    };
    t.inventoryEndInteractiveMode = [] { Record("SubScreenInventory::EndInteractiveMode"); };
    // Logs the question and answers 0, as the progress question below does.
    t.inventoryCountUnlocks = [](const char* item, int32_t all) {
        RecordF("SubScreenInventory::CountUnlocksForItem", "%s,%d", item, all);
        return 0;
    };
    t.inventoryUnlockProgress = [](const char* item, int32_t level) {
        RecordF("SubScreenInventory::GetUnlockProgressPercent", "%s,%d", item, level);
        return 0;
    };
    t.inventoryRepairNotification = [](const char* item) {
        RecordF("SubScreenInventory::ShowRepairNotification", "%s", item);
    };
    t.inventoryRefreshCategory = [] { Record("SubScreenInventory::RefreshCurrentCategory"); };
    t.inventoryCloseDetails = [](const char* item) { RecordF("SubScreenInventory::CloseLargePopup", "%s", item); };
    t.inventoryPlaceModeForItem = [](const char* item) {
        RecordF("SubScreenInventory::OpenPlaceModeForItem", "%s", item);
    };
    t.inventoryPlacementAction = [] { Record("SubScreenInventory::PlacementAction"); };
    return t;
}();

} // namespace

// Neither direction empties the log, so a test can stop recording and still read what was
// collected.
void SetRecording(bool on)
{
    g_recording = on;
    SetRecorder(on ? Append : nullptr);
    // The screens' callers are tested by what reached the display.
    HudLink::SetObserver(on ? &kHudLog : nullptr);
}

bool IsRecording()
{
    return g_recording;
}

// Returns a copy made under the lock, which later calls do not change.
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

std::vector<std::string> CallsStartingWith(const char* prefix)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> result;
    const size_t length = std::strlen(prefix);
    for (const std::string& call : g_calls) {
        // An entry shorter than the prefix does not match, and an empty prefix matches every
        // entry.
        if (call.compare(0, length, prefix) == 0)
            result.push_back(call);
    }
    return result;
}

// Compares whole entries, arguments included: "UserStats::AddSessionCount(1)" can be counted, but
// the bare name finds no entry that RecordF made.
size_t Count(const char* call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t count = 0;
    for (const std::string& entry : g_calls)
        count += entry == call ? 1 : 0;
    return count;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}

void SetRecordHook(RecordHook hook)
{
    g_hook = hook;
}

void Reset()
{
    // Recording stops first, so the resets below add no entries of their own to the log.
    SetRecording(false);
    SetRecordHook(nullptr);
    Clear();
    ResetAnswers();
    ResetFakePlayer();
}

} // namespace standins
