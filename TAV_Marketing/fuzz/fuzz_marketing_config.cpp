// Hostile bytes as a marketing configuration: parsed as the manager reads
// the shipped file and the portal's object, applied, then every block is
// selected against so that the arrays the configuration built are walked.

#include "TavDictionary.h"
#include "TavMarketingManager.h"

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
    TavMarketingManager::GetOfferWallData(1, TavStringT("Gems"), &out);
    TavMarketingManager::Reset();
    return 0;
}
