// Hostile bytes as a marketing configuration: parsed as the manager reads
// the shipped file and the portal's object, applied, then every block is
// selected against so that the arrays the configuration built are walked,
// and an offer-wall template it holds is turned into a page address.

#include "TavDictionary.h"
#include "TavMarketingManager.h"
#include "TavMarketingOfferWall_HTML5.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary configuration;
    configuration.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr);
    TavMarketingManager::SetPortalConfiguration(configuration.GetRoot());
    TavMarketingManager::SetCriteriaValue(TavStringT("playerLevel"), 3);
    TavMarketingManager::UpdateTimePeriods();
    TavMarketingManager::IsProviderAllowedForLocation(1, TavStringT("Reward"));
    TavStringT out;
    if (TavMarketingManager::GetOfferWallData(1, TavStringT("Gems"), &out)) {
        // A template from the configuration becomes a page address.
        TavMarketingUserIdentity user{TavStringT("c/1"), TavStringT("p#2")};
        TavMarketingOfferWall_HTML5::BuildPageAddress(out, user);
    }
    TavMarketingManager::Reset();
    return 0;
}
