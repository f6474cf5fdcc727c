// Hostile JSON as the "Training" section and as the minigames' data
// files: the readers keep their defaults for what they cannot use, a Kumbara
// session always ends, and no getter answers a NaN.

#include "Minigames/Minigame_Deflect.h"
#include "Minigames/Minigame_Dummy.h"
#include "Minigames/Minigame_Kumbara.h"
#include "Minigames/Minigame_Punchbag.h"
#include "Minigames/TrainingData.h"

#include "TavDictionary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary section;
    if (!section.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    Minigame_Kumbara::LoadFrom(section.GetRoot());
    const float duration = Minigame_Kumbara::GetSessionDuration();
    Check(duration > 0.0f && std::isfinite(duration));
    Minigame_Punchbag::LoadFrom(section.GetRoot());
    MinigameData::LoadDummyDataFrom(section.GetRoot());
    Minigame_Deflect::LoadFrom(section.GetRoot());
    (void)Minigame_Deflect::GetSettings();

    TrainingData::Load(section.GetRoot());
    for (const char* item : {"bag", "punchingbag_wooden", ""}) {
        Check(!std::isnan(TrainingData::GetSessionFraction(item)));
        const float competency = TrainingData::GetItemCompetency(item);
        Check(competency >= 0.0f && competency <= 1.0f);
        (void)TrainingData::GetMaxLateralBounceStrength(item);
        TavStringT group;
        if (TrainingData::GetItemGroup(item, &group))
            (void)TrainingData::GetGroupSuccessfulMoves(group.CStr());
    }
    for (int32_t type = 0; type <= 6; ++type)
        (void)TrainingData::GetConsecutiveMoveIntervalSize(type);
    TrainingData::Deinitialise();
    return 0;
}
