// Hostile bytes as the marketing settings file: read into the counters and
// period starts, then written back; what is written must read back to the
// same values.

#include "TavDictionary.h"
#include "TavMarketingManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary settings;
    if (settings.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr) &&
        settings.GetRoot()->type == kTavDictionaryObject)
        TavMarketingManager::ReadSettings(settings);
    const int32_t impressions = TavMarketingManager::GetImpressionsInTimePeriod();
    const int64_t start = TavMarketingManager::GetImpressionTimePeriodStart();
    TavDictionary written;
    TavMarketingManager::WriteSettings(written);
    TavMarketingManager::Reset();
    TavMarketingManager::ReadSettings(written);
    if (TavMarketingManager::GetImpressionsInTimePeriod() != impressions ||
        TavMarketingManager::GetImpressionTimePeriodStart() != start)
        std::abort();
    TavMarketingManager::Reset();
    return 0;
}
