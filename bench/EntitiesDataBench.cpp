// The per-frame refresh of the placed-objects record (EntitiesData::
// UpdateFromWorld: the world's 200 saved objects written into the live world
// dictionary and that written to text) against the baseline of writing the
// same prepared dictionary to text. Goal: at most twice the baseline.
// Measure in a Release build: the sanitised Debug build times the checks.

#include "EntitiesData.h"
#include "ProfileManager.h"

#include "GameRecordHooks.h"
#include "PlacedObjects.h"
#include "QuietRecordGame.h"
#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 200;

void PlaceObjects()
{
    standins::ResetAnswers();
    for (int i = 0; i < kObjects; ++i) {
        const float x = static_cast<float>(i) * 0.5f;
        standins::GetAnswers().placedObjects.push_back({i % 2 ? "balloon_red" : "punchingbag_wooden", {x, 0.0f, -x}});
    }
}

void BM_UpdateFromWorld(benchmark::State& state)
{
    PlaceObjects();
    struct PlacedObjectsGame : QuietRecordGame {
        void SaveWorldObjects(TavDictionary* dictionary) override { standins::SavePlacedObjects(dictionary); }
    } game;
    ProfileManager::Initialise({&game});
    for (auto _ : state)
        EntitiesData::UpdateFromWorld();
    ProfileManager::Deinitialise();
    EntitiesData::ResetWorld();
    standins::ResetAnswers();
}
BENCHMARK(BM_UpdateFromWorld);

// Baseline: the same dictionary, prepared once, written to text each time.
void BM_WritePreparedDictionary(benchmark::State& state)
{
    PlaceObjects();
    TavDictionary dictionary(nullptr, kTavDictionaryObject);
    standins::SavePlacedObjects(&dictionary);
    TavStringT text;
    for (auto _ : state) {
        text.Clear();
        dictionary.WriteToString(&text, dictionary.GetRoot(), 0);
        benchmark::DoNotOptimize(text.CStr());
    }
    standins::ResetAnswers();
}
BENCHMARK(BM_WritePreparedDictionary);

} // namespace

