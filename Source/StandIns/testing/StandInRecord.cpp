#include "StandInRecord.h"

#include "ShoppingInventory.h"
#include "ShoppingHooks.h"

#include "GameMetadata.h"
#include "ProfileSync.h"
#include "TavDictionary.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace standins {

namespace {

std::atomic<Recorder> g_recorder{nullptr};
Answers g_answers;
std::unique_ptr<TavDictionary> g_baseMetadata;

} // namespace

void SetRecorder(Recorder recorder)
{
    g_recorder = recorder;
    // The metadata's reads are part of the log a test pins.
    void (*hook)(int32_t) = nullptr;
    // Null stays in place when recording ends, which removes the read hook.
    if (recorder)
        hook = [](int32_t section) { RecordF("GameMetadata::GetSection", "%d", section); };
    GameMetadata::SetReadHook(hook);
    // So are the records' save requests while no profile sync handles them.
    ProfileSync::Handlers handlers;
    if (recorder) {
        handlers.requestSave = []() -> int32_t {
            Record("ProfileSync::RequestSave");
            return 0;
        };
        // Reads the answer at each call, so a test may change it after recording has started.
        handlers.isActive = [] { return g_answers.profileSyncActive; };
    }
    ProfileSync::SetHandlers(handlers);
}

void Record(const char* call)
{
    // The local copy keeps the tested pointer and the called one the same if another thread swaps
    // the recorder.
    if (Recorder recorder = g_recorder)
        recorder(call);
}

void RecordF(const char* call, const char* format, ...)
{
    Recorder recorder = g_recorder;
    if (!recorder)
        return;
    // Arguments beyond 255 characters are cut off; the call's name is added outside this buffer
    // and stays whole.
    char arguments[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(arguments, sizeof(arguments), format, list);
    va_end(list);
    std::string entry = call;
    entry += '(';
    entry += arguments;
    entry += ')';
    recorder(std::move(entry));
}

Answers& GetAnswers()
{
    return g_answers;
}

TavDictionary& GetBaseMetadata()
{
    // Made on first use and then overrides section 0; the dictionary stays owned here, and
    // ResetAnswers ends the life of the returned reference.
    if (!g_baseMetadata) {
        g_baseMetadata = std::make_unique<TavDictionary>();
        GameMetadata::SetSectionOverride(0, g_baseMetadata.get());
    }
    return *g_baseMetadata;
}

ShoppingItem& AddShopItem(const char* category, const char* id, uint32_t xpcap, uint32_t cadence, int32_t unlockLevel)
{
    auto item = std::make_unique<ShoppingItem>();
    item->identifier = TavStringT(id);
    // The name repeats the identifier, and the item gets exactly one price, which carries the
    // unlock level.
    item->name = item->identifier;
    item->xpcap = xpcap;
    item->cadence = cadence;
    auto price = std::make_unique<ShoppingItemPrice>();
    price->unlockLevel = unlockLevel;
    item->prices.push_back(std::move(price));
    return ShoppingInventory::GetCatalogue().AddItem("Shop", category, std::move(item));
}

namespace {

// Appends one object per matching entry without clearing out, so an item placed twice yields two.
// The result tells whether there was a match.
bool StandInPlacedObjects(const char* itemId, std::vector<ShoppingPlacedObject>* out)
{
    bool specified = false;
    for (const Answers::WorldItem& placed : g_answers.worldItems) {
        if (placed.id != itemId)
            continue;
        specified = true;
        ShoppingPlacedObject object;
        object.onScreen = placed.ready;
        out->push_back(object);
    }
    return specified;
}

bool StandInHasPlacedObject(const char* itemId)
{
    for (const Answers::WorldItem& placed : g_answers.worldItems)
        if (placed.id == itemId)
            return true;
    return false;
}

void InstallWorldHooks(bool on)
{
    // Starts from the current hooks so that the others survive the change.
    ShoppingHooks hooks = ShoppingInventory::GetHooks();
    const bool installed = hooks.placedObjects == StandInPlacedObjects;
    // Also leaves another provider's placedObjects hook alone when these were not installed.
    if (on == installed)
        return;
    hooks.placedObjects = on ? StandInPlacedObjects : nullptr;
    hooks.hasPlacedObject = on ? StandInHasPlacedObject : nullptr;
    ShoppingInventory::SetHooks(hooks);
}

} // namespace

void PlaceWorldItem(const char* itemId, bool ready)
{
    InstallWorldHooks(true);
    g_answers.worldItems.push_back({itemId ? itemId : "", ready});
}

void ResetWorldItems()
{
    // The hooks stay installed and now find nothing; ResetAnswers removes them.
    g_answers.worldItems.clear();
}

void ResetAnswers()
{
    g_answers = Answers{};
    // The override must go before the dictionary is freed, or GameMetadata would keep a dangling
    // pointer.
    GameMetadata::SetSectionOverride(0, nullptr);
    g_baseMetadata.reset();
    GameMetadata::Deinitialise();
    GameMetadata::SetUpdated(false);
    ShoppingInventory::Clear();
    InstallWorldHooks(false);
}

} // namespace standins
