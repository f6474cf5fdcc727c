// Hostile JSON as a profile document (the event timers and the play
// statistics), as the "Waits" and "Resource" sections, as the default spawn
// times, the resources' sounds, the bots and the belt animations; the readers must refuse or skip what they cannot use and keep working: the
// timers expire, save and load again, the wait prices stay priceable.

#include "ComparisonScene/Kardavo.h"
#include "MentorScene/MentorSceneManager.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Resource/ResourceData.h"
#include "Resource/ResourceGenerator.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"

#include "TavDictionary.h"
#include "TavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int64_t g_now = 1700000000;

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    TavFile::SetResourceDirectory("/nonexistent-tumbo-fuzz-bundle");
    TavFile::InitialiseFileSystem();
    GameTime::SetClock([] { return g_now; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    TavDictionary document;
    if (!document.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    const TavDictionaryEntry* root = document.GetRoot();

    GameTime::LoadTimers(root);
    for (int i = 0; i < 3; ++i) {
        GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
        g_now += 7200;
    }
    TavDictionary saved;
    GameTime::SaveTimers(saved.GetRoot());
    GameTime::LoadTimers(saved.GetRoot());
    GameTime::Deinitialise();

    {
        TimerManager timers;
        timers.ReadDefaultSpawnTimes(root);
        timers.LoadPlayStats(root);
        TavDictionary stats;
        timers.SavePlayStats(stats.GetRoot());
    }

    TimerManager::LoadEventsData(root);
    for (const int64_t wait : {int64_t{-1}, int64_t{0}, int64_t{59}, int64_t{3600}, int64_t{1} << 40})
        if (TimerManager::GetGemCostForWait(wait) < 0)
            std::abort();
    TimerManager::ResetWaitPrices();

    Kardavo::LoadBotsFrom(root);
    Kardavo::ClearBots();
    int32_t start = -1;
    int32_t end = -1;
    for (int32_t belts = 0; belts < 4; ++belts) {
        MentorSceneManager::ChooseAnimationsFrom(root, belts, 7u, &start, &end);
        (void)start;
        (void)end;
    }

    ResourceData::InitialiseFrom(root);
    ResourceData::OnMetadataUpdated(root);
    ResourceGenerator::Initialise();
    ResourceGenerator::Update();
    ResourceGenerator::Deinitialise();
    ResourceData::Deinitialise();
    return 0;
}
