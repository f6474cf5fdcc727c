/*
 * Lets the breadcrumbs and the idle hints put their questions to the running game. Two small
 * adapters pass these on to the profile's timers, the quest, minigame and placement managers or
 * the renderer, and they store no answers, so a reply is as fresh as the call. Both live in one
 * part held by the caller's slot. Install binds the profile first and then hands out pointers into
 * that part, so the slot has to last as long as the hints ask.
 */
#include "GameHintFacts.h"

#include "Breadcrumbs.h"
#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "GameRender.h"
#include "IdleHints.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileSource.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "TavDevice.h"
#include "TavString.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"

#include <vector>

namespace {

// Looked up again at each call rather than kept. It may be null, and the callers below then answer
// 0.
const TimerManager* Timers()
{
    return UserProfile::GetTimerManager();
}

// What the breadcrumbs ask: the play timers, the quests, the minigames and
// the cart upgrades.
class ProgramBreadcrumbFacts final : public Breadcrumbs::Facts {
public:
    int32_t GetSessionCount() override { return Timers() ? Timers()->GetTotalPlaySessions() : 0; }
    int64_t GetLastTrainingSeconds() override { return Timers() ? Timers()->GetLastTrainingDuration() : int64_t{0}; }
    int64_t GetLastQuestCompletionTime() override
    {
        return Timers() ? Timers()->GetQuestLastCompleteTime() : int64_t{0};
    }
    int64_t GetQuestPauseRemaining() override
    {
        return QuestManager::IsPauseRunning() ? static_cast<int64_t>(QuestManager::GetRemainingPauseTime()) : int64_t{0};
    }
    bool WasQuestsScreenViewed() override { return QuestManager::GetViewed(); }
    bool IsQuestCompleteOrResolved(const char* id) override
    {
        // A null id, or one for which no quest is found, answers false.
        const Quest* quest = id ? QuestManager::FindQuest(id) : nullptr;
        return quest && QuestManager::IsQuestCompleteOrResolved(quest);
    }
    void GetQuestHighlightIds(std::vector<TavStringT>* out) override
    {
        // Ids are added to whatever the caller's list already holds, and null entries in the
        // active list are skipped.
        for (const Quest* quest : QuestManager::ActiveList())
            if (quest)
                out->push_back(quest->GetHighlightItemId());
    }
    bool IsMinigameActive() override { return MinigameManager::GetActiveMinigame() != nullptr; }
    // An upgrade is worth a crumb when it rates above the player's upgrade
    // of its kind.
    bool IsCartUpgradeBetter(const char* item) override
    {
        const CartUpgrades* carts = profile->GetCartUpgrades();
        if (!item || !carts)
            return false;
        const TavStringT type(CraftingManager::GetCartUpgradeType(item));
        // The comparison is strict: with a level of 2, an item rated 3 is better and one rated 2
        // is not.
        return CraftingManager::GetCartUpgradeRating(item) > carts->GetLevel(type);
    }
    const ProfileSource& GetProfileSource() override { return *profile; }

    // Starts non-null, so GetProfileSource can return a reference even before Install sets the
    // real profile.
    const ProfileSource* profile = &ProfileSource::None();
};

// What the idle hints read: the minigames, the world's camera, placement, the
// frame and the screen.
class ProgramIdleHintEnvironment final : public IdleHints::Environment {
public:
    const Tav3dCamera* GetMainCamera() override { return &GameRender::GetWorldCamera(); }
    bool IsPlacementActive() override { return ObjectPlacementManager::IsActive(); }
    bool WasFrameRendered() override { return GameRender::WasFrameRendered(); }
    bool IsMinigameRunning() override { return MinigameManager::GetActiveMinigame() != nullptr; }
    // Inside a training minigame, its own prompt replaces the idle hints.
    void GetMinigamePrompt(IdleHints::HintRecord* out) override
    {
        // With no active minigame the record stays as the caller passed it.
        if (Minigame* minigame = MinigameManager::GetActiveMinigame())
            minigame->FillPrompt(out);
    }
    int32_t GetScreenWidth() override { return static_cast<int32_t>(TavDevice::GetScreenWidth()); }
    int32_t GetScreenHeight() override { return static_cast<int32_t>(TavDevice::GetScreenHeight()); }
};

struct HintFacts final : public CompositionPart {
    ProgramBreadcrumbFacts breadcrumbs;
    ProgramIdleHintEnvironment idleHints;
};

} // namespace

void GameHintFacts::Install(CompositionPartPtr& slot, const ProfileSource& profile)
{
    HintFacts& part = MadePart<HintFacts>(slot);
    part.breadcrumbs.profile = &profile;
    Breadcrumbs::SetFacts(&part.breadcrumbs);
    IdleHints::SetEnvironment(&part.idleHints);
}
