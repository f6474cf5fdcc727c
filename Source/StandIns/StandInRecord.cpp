/*
 * Passes call entries to the installed recorder and owns the answers and the base metadata. Record
 * and RecordF do nothing without a recorder. GetBaseMetadata creates the section on first use and
 * registers it with GameMetadata, and ResetAnswers undoes that and resets the other systems'
 * state. The recorder itself survives ResetAnswers.
 */
#include "StandInRecord.h"

#include "AIDirector.h"
#include "AnimalManager.h"
#include "Balloon.h"
#include "Pathfinder.h"
#include "Tumbo.h"

#include "CraftingManager.h"
#include "ShoppingInventory.h"

#include "GameMetadata.h"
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
    // Reading section 0 is then logged as "GameMetadata::GetSection(0)". A null recorder leaves
    // the hook null, which removes it.
    if (recorder)
        hook = [](int32_t section) { RecordF("GameMetadata::GetSection", "%d", section); };
    GameMetadata::SetReadHook(hook);
}

void Record(const char* call)
{
    if (Recorder recorder = g_recorder)
        recorder(call);
}

void RecordF(const char* call, const char* format, ...)
{
    // Loaded once, so a recorder removed by another thread meanwhile cannot turn the call below
    // into a null call.
    Recorder recorder = g_recorder;
    if (!recorder)
        return;
    char arguments[256];
    va_list list;
    va_start(list, format);
    // The buffer holds 255 characters of arguments; longer text is cut.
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
        // GameMetadata is given a raw pointer; ownership stays with g_baseMetadata.
        GameMetadata::SetSectionOverride(0, g_baseMetadata.get());
    }
    return *g_baseMetadata;
}

// Adding two items to category "a" creates one category listing both, in the order added. Ids are
// not checked for duplicates. The returned reference lets the caller fill in the remaining fields.
ShoppingItem& AddShopItem(const char* category, const char* id, uint32_t xpcap, uint32_t cadence)
{
    Answers& answers = GetAnswers();
    ShoppingItem& item = answers.shopItems.emplace_back();
    item.id = id;
    item.category = category;
    item.xpcap = xpcap;
    item.cadence = cadence;
    ShopCategory* found = nullptr;
    for (ShopCategory& existing : answers.shopCategories) {
        if (existing.name == category)
            found = &existing;
    }
    if (!found) {
        answers.shopCategories.push_back(ShopCategory{category, {}, {}});
        found = &answers.shopCategories.back();
    }
    // The category points at the catalogue's item, so later changes to the item show through both.
    found->items.push_back(&item);
    return item;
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
    CraftingManager::ClearCartUpgrades();
    AIDirector::ResetStandIn();
    Tumbo::ResetStandIn();
    AnimalManager::ResetStandIn();
    Balloon::ResetStandIn();
    Pathfinder::ResetStandIn();
}

} // namespace standins
