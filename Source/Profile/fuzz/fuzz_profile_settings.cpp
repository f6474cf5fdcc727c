// Hostile JSON as every settings reader of the profile's records: the Social
// section, the Base section's droppables tuning, the season gifts and the
// rate-the-app settings; the readers' results are then used.

#include "DroppablesData.h"
#include "RateTheApp.h"
#include "SocialData.h"

#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    if (size && document.LoadFromString(reinterpret_cast<const char*>(data), size, document.GetRoot())) {
        const TavDictionaryEntry* root = document.GetRoot();
        SocialData::SetMetadata(root);
        TavStringT currency;
        int32_t amount = 0;
        for (int32_t action = 0; action < 3; ++action)
            SocialData::GetIncentive(action, &currency, &amount);
        DroppablesData::SetMetadata(root);
        const float deflation = DroppablesData::GetProbabilityDeflation();
        if (deflation < DroppablesData::kMinDeflation || deflation > DroppablesData::kMaxDeflation)
            __builtin_trap();
        DroppablesData::ReadSeasonGifts(root);
        RateTheApp::ReadSettings(root);
    }
    SocialData::SetMetadata(nullptr);
    DroppablesData::Deinitialise();
    RateTheApp::Reset();
    return 0;
}
