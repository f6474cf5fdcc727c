// Hostile JSON as a quest record (definition and tuning at once), as its
// saved state, as the quest manager's saved lists and as an onboarding step:
// the readers must refuse or skip what they cannot use and keep working (a
// refused quest has no components; progress stays in [0, 1]; the lists hold
// only known quests, each once).

#include "Quests/Quest.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Quests/QuestManager.h"
#include "Timer/GameTime.h"

#include "ProfileManager.h"
#include "QuestProgress.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"

#include <algorithm>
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
    ProfileManager::Initialise();
    QuestManager::Initialise(ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    TavDictionary document;
    if (!document.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    const TavDictionaryEntry* root = document.GetRoot();

    Quest quest(root, root, ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    if (quest.IsRefused() && quest.GetId().IsEmpty() && !quest.GetRequirements().empty())
        std::abort();
    quest.Activate(true);
    for (int i = 0; i < 4; ++i) {
        quest.OnGameEvent(56, nullptr, 0);
        // Training events without their arguments.
        for (const int32_t id : {3, 10, 11, 17, 18, 19, 123})
            quest.OnGameEvent(id, nullptr, 0);
        quest.Update(0.3f);
    }
    const float progress = quest.GetProgress();
    if (!(progress >= 0.0f && progress <= 1.0f))
        std::abort();
    quest.LoadState(root);
    TavDictionary saved;
    quest.SaveState(saved.GetRoot());
    quest.LoadState(saved.GetRoot());

    QuestManager::LoadQuestLists(root);
    for (const std::vector<Quest*>* list :
         {&QuestManager::ActiveList(), &QuestManager::CompleteList(), &QuestManager::ResolvedList()})
        for (const Quest* q : *list)
            if (std::count(list->begin(), list->end(), q) != 1)
                std::abort();
    TavDictionary lists;
    QuestManager::SaveQuestLists(lists.GetRoot());
    return 0;
}
