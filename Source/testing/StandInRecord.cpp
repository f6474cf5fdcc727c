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

// The records' save requests while no profile sync handles them.
class RecordingProfileSync final : public ProfileSync::Target {
public:
    bool IsActive() override { return g_answers.profileSyncActive; }
    int32_t RequestSave() override
    {
        Record("ProfileSync::RequestSave");
        return 0;
    }
};
RecordingProfileSync g_profileSync;

} // namespace

void SetRecorder(Recorder recorder)
{
    g_recorder = recorder;
    // The metadata's reads are part of the log a test pins.
    void (*hook)(int32_t) = nullptr;
    if (recorder)
        hook = [](int32_t section) { RecordF("GameMetadata::GetSection", "%d", section); };
    GameMetadata::SetReadHook(hook);
    // So are the records' save requests while no profile sync handles them.
    ProfileSync::SetTarget(recorder ? &g_profileSync : nullptr);
}

void Record(const char* call)
{
    if (Recorder recorder = g_recorder)
        recorder(call);
}

void RecordF(const char* call, const char* format, ...)
{
    Recorder recorder = g_recorder;
    if (!recorder)
        return;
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
    item->name = item->identifier;
    item->xpcap = xpcap;
    item->cadence = cadence;
    auto price = std::make_unique<ShoppingItemPrice>();
    price->unlockLevel = unlockLevel;
    item->prices.push_back(std::move(price));
    return ShoppingInventory::GetCatalogue().AddItem("Shop", category, std::move(item));
}

namespace {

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

// The placed items the test set, over the game installed before (none: an
// empty game's answers).
class StandInShoppingWorld final : public ShoppingHooks {
public:
    int64_t GetTimerTime() const override { return inner ? inner->GetTimerTime() : 0; }
    int32_t GetPlayerLevel() const override { return inner ? inner->GetPlayerLevel() : 0; }
    int32_t GetOwnedCount(const char* itemId) const override { return inner ? inner->GetOwnedCount(itemId) : 0; }
    uint32_t GetSessionCount(const char* itemId) const override { return inner ? inner->GetSessionCount(itemId) : 0; }
    void LoadCartUpgrades(const TavDictionaryEntry* category) override
    {
        if (inner)
            inner->LoadCartUpgrades(category);
    }
    void ClearCartUpgrades() override
    {
        if (inner)
            inner->ClearCartUpgrades();
    }
    bool GetLocalizedPrice(const char* productId, TavStringT* outPrice) const override
    {
        return inner && inner->GetLocalizedPrice(productId, outPrice);
    }
    bool GetPlacedObjects(const char* itemId, std::vector<ShoppingPlacedObject>* out) const override
    {
        return StandInPlacedObjects(itemId, out);
    }
    bool HasPlacedObject(const char* itemId) const override { return StandInHasPlacedObject(itemId); }

    ShoppingHooks* inner = nullptr;
};
StandInShoppingWorld g_shoppingWorld;

void InstallWorldHooks(bool on)
{
    const bool installed = ShoppingInventory::GetHooks() == &g_shoppingWorld;
    if (on == installed)
        return;
    if (on) {
        g_shoppingWorld.inner = ShoppingInventory::GetHooks();
        ShoppingInventory::SetHooks(&g_shoppingWorld);
    } else {
        ShoppingInventory::SetHooks(g_shoppingWorld.inner);
        g_shoppingWorld.inner = nullptr;
    }
}

} // namespace

void PlaceWorldItem(const char* itemId, bool ready)
{
    InstallWorldHooks(true);
    g_answers.worldItems.push_back({itemId ? itemId : "", ready});
}

void ResetWorldItems()
{
    g_answers.worldItems.clear();
}

void ResetAnswers()
{
    g_answers = Answers{};
    GameMetadata::SetSectionOverride(0, nullptr);
    g_baseMetadata.reset();
    GameMetadata::Deinitialise();
    GameMetadata::SetUpdated(false);
    ShoppingInventory::Clear();
    InstallWorldHooks(false);
}

} // namespace standins
