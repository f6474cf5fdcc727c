/*
 * Keeps a list of call texts in the order they arrive, which tests compare with what they expect.
 * SetRecording connects two feeds: the recorder behind Record and RecordF, and a display observer
 * that turns heads-up display calls into such records. Both end in Append, which stores the text
 * and then tells an optional hook. The readers hand out copies or counts taken under the same
 * lock.
 */
#include "StandInLog.h"
#include "FakePlayer.h"

#include "HudLink.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace standins {

namespace {

// Guards g_calls alone; the hook and the flag are atomics and are read without it.
std::mutex g_mutex;
std::vector<std::string> g_calls;
std::atomic<RecordHook> g_hook{nullptr};
std::atomic<bool> g_recording{false};

// Stores the entry first, so a hook that reads the log already finds the call it is told about.
void Append(std::string entry)
{
    {
        // The inner scope frees the lock before the hook runs. The mutex is not recursive, so a
        // hook calling Calls or Count would otherwise lock it twice on one thread.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.push_back(entry);
    }
    // The pointer is read once into a local, so another thread clearing the hook between the test
    // and the call cannot make this call a null pointer.
    if (RecordHook hook = g_hook)
        hook(entry);
}

// The heads-up display's calls, logged under the screens' names; its answers
// are not heard.
class HudLog final : public HudLink::Display {
public:
    void CurrencyChanged(int32_t coins, int32_t gems) override
    {
        // The space after the comma is part of the entry, as in
        // "SubScreenCurrency::SetCurrency(100, 50)"; expected texts must match it exactly.
        RecordF("SubScreenCurrency::SetCurrency", "%d, %d", coins, gems);
    }
    void CurrencyReward() override { Record("SubScreenCurrency::MarkDirty"); }
    void ShowHint(const char* id) override { RecordF("SubScreenHint::ShowHint", "%s", id); }
    void HideHint() override { Record("SubScreenHint::HideMe"); }
    void UpdateHint(const float anchor[2], const float target[4]) override
    {
        // Only the first two of the target's four values reach the log.
        RecordF("SubScreenHint::UpdateHint", "%g,%g,%g,%g", static_cast<double>(anchor[0]),
                static_cast<double>(anchor[1]), static_cast<double>(target[0]), static_cast<double>(target[1]));
    }
    void HighlightCamera(bool on) override { RecordF("SubScreenCamera::HighlightCamera", "%d", on ? 1 : 0); }
    void ShowCamera(bool show) override { Record(show ? "SubScreenCamera::ShowMe" : "SubScreenCamera::HideMe"); }
    void ShowCurrency(bool show) override
    {
        Record(show ? "SubScreenCurrency::ShowMe" : "SubScreenCurrency::HideMe");
    }
    void CreateStar(int32_t before, int32_t after) override
    {
        RecordF("SubScreenStarProgress::CreateStar", "%d,%d", before, after);
    }
    void ShowGain(float x, float y, int32_t amount, const char* kind) override
    {
        RecordF("ScreenGeneratorCollect::ShowGain", "%g,%g,%d,%s", static_cast<double>(x), static_cast<double>(y),
                amount, kind);
    }
    void CloseCollectPanel() override { Record("ScreenGeneratorCollect::Close"); }
    // Logs the name alone; the answer callback is not called, so a test that needs an answer must
    // give it by other means.
    void ShowPopup(const TavDictionary*, HudLink::PopupAnswer, void*) override { Record("ScreenPopup::ShowPopup"); }
    void HidePopup() override { Record("ScreenPopup::HideMe"); }
    void InventoryHighlight() override { Record("SubScreenInventory::Highlight"); }
    void ShowInventory(bool show) override
    {
        Record(show ? "SubScreenInventory::ShowMe" : "SubScreenInventory::HideMe");
    }
    void InventoryPurchaseData(int64_t seconds) override
    {
        // The cast makes the argument match %lld on platforms where int64_t is a plain long.
        RecordF("SubScreenInventory::UpdatePurchaseData", "%lld", static_cast<long long>(seconds));
    }
    const char* InventoryCategory(int32_t) const override { return nullptr; }
    void InventoryTimerExpired(int32_t id) override { RecordF("SubScreenInventory::UpdateItemForTimer", "%d", id); }
    // Reports no rows and leaves the out pointer unwritten, so a caller must go by the count.
    int32_t InventoryRepairRows(const HudLink::RepairRow**) override { return 0; }
    void InventoryUpdateItem(int32_t category, int32_t item, bool running) override
    {
        RecordF("SubScreenInventory::UpdateSingleItem", "%d,%d,%d", category, item, running ? 1 : 0);
    }
    void InventoryEndInteractiveMode() override { Record("SubScreenInventory::EndInteractiveMode"); }
    int32_t InventoryCountUnlocks(const char* item, int32_t all) const override
    {
        // A query that leaves an entry as well, so asking for the count shows up in an expected
        // call list.
        RecordF("SubScreenInventory::CountUnlocksForItem", "%s,%d", item, all);
        return 0;
    }
    int32_t InventoryUnlockProgress(const char* item, int32_t level) const override
    {
        RecordF("SubScreenInventory::GetUnlockProgressPercent", "%s,%d", item, level);
        return 0;
    }
    void InventoryRepairNotification(const char* item) override
    {
        RecordF("SubScreenInventory::ShowRepairNotification", "%s", item);
    }
    void InventoryRefreshCategory() override { Record("SubScreenInventory::RefreshCurrentCategory"); }
    void InventoryCloseDetails(const char* item) override
    {
        RecordF("SubScreenInventory::CloseLargePopup", "%s", item);
    }
    void InventoryPlaceModeForItem(const char* item) override
    {
        RecordF("SubScreenInventory::OpenPlaceModeForItem", "%s", item);
    }
    void InventoryPlacementAction() override { Record("SubScreenInventory::PlacementAction"); }
};
HudLog g_hudLog;

} // namespace

void SetRecording(bool on)
{
    // This flag only feeds IsRecording; Append does not test it. What starts and stops the log is
    // setting the recorder and the observer below. Entries already stored stay until Clear.
    g_recording = on;
    SetRecorder(on ? Append : nullptr);
    // The screens' callers are tested by what reached the display.
    HudLink::SetObserver(on ? &g_hudLog : nullptr);
}

bool IsRecording()
{
    return g_recording;
}

std::vector<std::string> Calls()
{
    // Returns a copy made under the lock, so a later Clear or new call does not change what the
    // caller holds.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

std::vector<std::string> CallsStartingWith(const char* prefix)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> result;
    const size_t length = std::strlen(prefix);
    for (const std::string& call : g_calls) {
        // compare cuts the length to what the entry has, so an entry shorter than the prefix is
        // simply unequal. An empty prefix matches every entry.
        if (call.compare(0, length, prefix) == 0)
            result.push_back(call);
    }
    return result;
}

size_t Count(const char* call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t count = 0;
    // The whole text must match, arguments included: "SomatraPool::Initialise" does not count an
    // entry "SomatraPool::Initialise(1)".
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
    // Both feeds are disconnected before the list is emptied, so calls made during the remaining
    // steps do not start a new log.
    SetRecording(false);
    SetRecordHook(nullptr);
    Clear();
    ResetAnswers();
    ResetFakePlayer();
}

} // namespace standins
