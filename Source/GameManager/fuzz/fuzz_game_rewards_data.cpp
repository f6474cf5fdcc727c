// Hostile JSON as the Level, Sleep and BreadCrumbs sections, as a profile
// document with the sleep and crumb records, and as the start-scenario file;
// the readers must skip what they cannot use and keep working: the tables
// answer, the records save and load again, a scenario is chosen or none.

#include "Breadcrumbs.h"
#include "Currency/CurrencyManager.h"
#include "Currency/SleepRewards.h"
#include "Progression.h"
#include "Quests/InvestigatoryAchievement.h"
#include "StartScenarios.h"
#include "Timer/GameTime.h"

#include "TavDictionary.h"
#include "TavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    TavFile::SetResourceDirectory("/nonexistent-tumbo-fuzz-bundle");
    TavFile::InitialiseFileSystem();
    GameTime::SetClock([]() -> int64_t { return 1700000000; });
    Progression::LevelTable() = {100, 200, 0, 400};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    TavDictionary document;
    if (!document.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    const TavDictionaryEntry* root = document.GetRoot();

    CurrencyManager::ApplyLevelSection(root);
    if (CurrencyManager::LevelRewards().size() != Progression::LevelTable().size())
        std::abort();
    InvestigatoryAchievement::ApplyLevelSection(root);
    InvestigatoryAchievement::Reset();

    SleepRewards::LoadRewardTable(root);
    for (int32_t day = -2; day < 40; day += 3) {
        SleepRewards::GetRewardAmountForDay(day);
        if (SleepRewards::GetRewardTypeForDay(day) > 2)
            std::abort();
    }
    SleepRewards::Load(root);
    TavDictionary sleep;
    SleepRewards::Save(sleep.GetRoot());
    SleepRewards::Load(sleep.GetRoot());

    Breadcrumbs::LoadMetadata(root);
    Breadcrumbs::Load(root);
    Breadcrumbs::OnWorldCreated();
    Breadcrumbs::HasGemCrumb("CartUpgrades", "");
    Breadcrumbs::HasGemCrumb("CartUpgrades", "cart_wheels2");
    Breadcrumbs::HasNewItemCrumbs();
    Breadcrumbs::Update(6.0f);
    TavDictionary crumbs;
    Breadcrumbs::Save(crumbs.GetRoot());
    Breadcrumbs::Load(crumbs.GetRoot());
    Breadcrumbs::ResetAll();

    StartScenarios::LoadFrom(root);
    const int32_t chosen = StartScenarios::ChooseStartScenario();
    if (chosen >= static_cast<int32_t>(StartScenarios::GetScenarios().size()))
        std::abort();
    StartScenarios::Reset();
    return 0;
}
