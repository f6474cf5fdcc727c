#include "GameHintFacts.h"

#include "Breadcrumbs.h"
#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "GameRender.h"
#include "IdleHints.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileManager.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "TavDevice.h"
#include "TavString.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"

#include <vector>

namespace {

const TimerManager* Timers()
{
    return UserProfile::GetTimerManager();
}

void InstallBreadcrumbFacts()
{
    Breadcrumbs::Facts facts;
    facts.sessionCount = [] { return Timers() ? Timers()->GetTotalPlaySessions() : 0; };
    facts.lastTrainingSeconds = [] { return Timers() ? Timers()->GetLastTrainingDuration() : int64_t{0}; };
    facts.lastQuestCompletionTime = [] { return Timers() ? Timers()->GetQuestLastCompleteTime() : int64_t{0}; };
    facts.questPauseRemaining = [] {
        return QuestManager::IsPauseRunning() ? static_cast<int64_t>(QuestManager::GetRemainingPauseTime()) : int64_t{0};
    };
    facts.questsScreenViewed = QuestManager::GetViewed;
    facts.isQuestCompleteOrResolved = [](const char* id) {
        const Quest* quest = id ? QuestManager::FindQuest(id) : nullptr;
        return quest && QuestManager::IsQuestCompleteOrResolved(quest);
    };
    facts.questHighlightIds = [](std::vector<TavStringT>* out) {
        for (const Quest* quest : QuestManager::ActiveList())
            if (quest)
                out->push_back(quest->GetHighlightItemId());
    };
    facts.minigameActive = [] { return MinigameManager::GetActiveMinigame() != nullptr; };
    // An upgrade is worth a crumb when it rates above the player's upgrade
    // of its kind.
    facts.cartUpgradeIsBetter = [](const char* item) {
        const UserProfile* profile = ProfileManager::GetProfile();
        if (!item || !profile || !profile->cartUpgrades)
            return false;
        const TavStringT type(CraftingManager::GetCartUpgradeType(item));
        return CraftingManager::GetCartUpgradeRating(item) > profile->cartUpgrades->GetLevel(type);
    };
    Breadcrumbs::SetFacts(facts);
}

void InstallIdleHintEnvironment()
{
    IdleHints::Environment environment;
    // Inside a training minigame, its own prompt replaces the idle hints.
    environment.minigameRunning = [] { return MinigameManager::GetActiveMinigame() != nullptr; };
    environment.minigamePrompt = [](IdleHints::HintRecord* out) {
        if (Minigame* minigame = MinigameManager::GetActiveMinigame())
            minigame->FillPrompt(out);
    };
    environment.mainCamera = [] { return &GameRender::GetWorldCamera(); };
    environment.placementActive = ObjectPlacementManager::IsActive;
    environment.frameRendered = GameRender::WasFrameRendered;
    environment.screenWidth = [] { return static_cast<int32_t>(TavDevice::GetScreenWidth()); };
    environment.screenHeight = [] { return static_cast<int32_t>(TavDevice::GetScreenHeight()); };
    IdleHints::SetEnvironment(environment);
}

} // namespace

void GameHintFacts::Install()
{
    InstallBreadcrumbFacts();
    InstallIdleHintEnvironment();
}
