// Hostile bytes as a marketing reader's input. The first byte chooses the
// reader: 0 the Marketing section (then the rules run over it), 1 the
// Metrics section (then every listed event is built), 2 the online
// settings' marketing members.

#include "MarketingGameAbsent.h"
#include "MarketingManager.h"
#include "MarketingSettings.h"
#include "Metrics.h"

#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

namespace {

void Marketing(const TavDictionaryEntry* root)
{
    MarketingManager::SetMetadataFrom(root);
    MarketingManager::AdoptPendingRules();
    MarketingManager::Update();
    for (int32_t id : {7, 64, 89, 100, 104, 116, 122, 144})
        MarketingManager::OnGameEvent(id, nullptr, 0);
    int context = 0;
    MarketingManager::OnScreenTransition(&context, TavStringT("scr_shop"), TavStringT("scr_home"));
    MarketingManager::OnScreenTransition(&context, TavStringT("x"), TavStringT("*"));
    MarketingManager::CanShowOfferWall("EarnGemsInShop");
    MarketingManager::TriggerLocation("EarnGemsInShop");
    MarketingManager::IsInstantRepairVideoAvailable();
    MarketingManager::ShowInstantRepairVideo();
}

void Analytics(const TavDictionaryEntry* root)
{
    Metrics::SetMetadata(root);
    const TavDictionaryEntry* events = TavDictionaryEntry::GetEntry(root, "events", 1);
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(events, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        TavDictionary out(nullptr, kTavDictionaryObject);
        Metrics::BuildParameters(e->name, out);
    }
    Metrics::GetFtueEventName("intro_done");
    Metrics::LogEvent("lvlUp", MetricsEventParams{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        // The sections alone are under test: a game that knows nothing.
        static MarketingGameAbsent game;
        MarketingManager::Connect(game);
        MarketingManager::Initialise();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0:
    case 1: {
        TavDictionary document(nullptr, kTavDictionaryObject);
        if (!document.LoadFromString(text, length, nullptr))
            return 0;
        if (data[0] % 3 == 0)
            Marketing(document.GetRoot());
        else
            Analytics(document.GetRoot());
        break;
    }
    default: {
        MarketingSettings settings;
        MarketingSettingsFile::Parse(text, length, settings);
        break;
    }
    }
    return 0;
}
