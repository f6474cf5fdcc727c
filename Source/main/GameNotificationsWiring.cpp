#include "GameNotificationsWiring.h"

#include "Currency/SleepRewards.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "IconForFlash.h"
#include "InventoryManager.h"
#include "Notifications.h"
#include "ProfileManager.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "RateTheApp.h"
#include "ScreenSettings.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include <cstring>
#include <vector>

namespace {

void (*g_pushResult)(int32_t) = nullptr;
void (*g_rateResult)(int32_t) = nullptr;

void QueuePopup(const char* name, int32_t priority, const char* title, const char* body, const char* const* buttons,
                int32_t buttonCount, bool closeButton, const char* icon, PopupResultCallback result)
{
    PopupFlowEvent* event = FlowEvents::CreatePopupEvent(name, priority, title, body, buttons, buttonCount, result,
                                                         nullptr, closeButton, icon, 0, nullptr, nullptr, false);
    if (event)
        FlowManager::QueueEvent(event);
}

void EventTimers(std::vector<NotificationTimer>& out)
{
    std::vector<EventTimer*> timers;
    GameTime::GetSortedEventTimers(timers);
    for (const EventTimer* timer : timers) {
        NotificationTimer fact;
        fact.kind = timer->GetKind();
        fact.name = timer->name;
        fact.remaining = GameTime::GetTimeRemaining(timer->id);
        out.push_back(fact);
    }
}

// The item's repair name: its object spec's repair type, else its factory
// type.
bool RepairName(const char* itemId, TavStringT* out)
{
    const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByItemId(itemId);
    if (!spec)
        return false;
    *out = spec->repairType.IsEmpty() ? spec->factoryType : spec->repairType;
    return true;
}

// Training items (punch bag, dummy, trampoline, ball) by their object
// spec's factory type.
int32_t TrainingType(const char* itemId)
{
    const char* factory = DynamicObjectSpecification::GetFactoryTypeForItemId(itemId);
    if (!factory)
        return 0;
    const char* const kTraining[] = {"PunchBag", "Dummy", "Trampoline", "Ball"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(factory, kTraining[i]) == 0)
            return i + 1;
    return 0;
}

bool QuestFreeSkipTime(int64_t* out)
{
    const Quest* quest = QuestManager::GetCurrentQuest();
    if (!quest || quest->GetTimeActivated() < 1)
        return false;
    const int64_t freeAfter = QuestManager::GetSkipFreeSeconds();
    if (quest->IsSkipFree(freeAfter, GameTime::GetCurrentTime()))
        return false;
    *out = quest->GetFreeSkipTime(freeAfter);
    return true;
}

} // namespace

void InstallNotifications()
{
    NotificationGame game;
    game.now = &GameTime::GetCurrentTime;
    game.eventTimers = &EventTimers;
    game.lastTimeSlept = [] { return SleepRewards::GetState().lastTimeSlept; };
    game.hasProfile = [] { return ProfileManager::GetProfile() != nullptr; };
    game.repairName = &RepairName;
    game.trainingType = &TrainingType;
    game.repairQueueCount = [] {
        const UserProfile* profile = ProfileManager::GetProfile();
        return profile && profile->inventory ? static_cast<int32_t>(profile->inventory->repairQueue.size()) : 0;
    };
    game.repairQueueSeconds = [] {
        const UserProfile* profile = ProfileManager::GetProfile();
        return profile && profile->inventory ? static_cast<int64_t>(profile->inventory->GetTimeUntilRepairsDone())
                                             : int64_t{0};
    };
    game.questFreeSkipTime = &QuestFreeSkipTime;
    game.pushDisplayCount = [] {
        const UserProfile* profile = ProfileManager::GetProfile();
        return profile ? profile->stats.pushnDisplayCount : 0;
    };
    game.queuePopup = [](const NotificationPopup& popup) {
        g_pushResult = popup.result;
        QueuePopup(popup.name, popup.priority, popup.title, popup.body, popup.buttons, popup.buttonCount,
                   popup.closeButton, nullptr, [](const char*, int32_t button) {
                       if (g_pushResult)
                           g_pushResult(button);
                   });
    };
    Notifications::SetGame(game);

    RateTheAppHooks rate;
    rate.queuePopup = [](const RateTheAppPopup& popup) {
        g_rateResult = popup.result;
        QueuePopup(popup.name, popup.priority, popup.title, popup.body, popup.buttons, 2, popup.closeButton,
                   popup.icon, [](const char*, int32_t button) {
                       if (g_rateResult)
                           g_rateResult(button);
                   });
    };
    rate.rebuildSettingsMenu = &ScreenSettings::CreateMenu;
    rate.icon = [](const char* name) -> const char* {
        const TavStringT* icon = IconForFlash::GetIcon(name);
        return icon ? icon->CStr() : nullptr;
    };
    RateTheApp::SetHooks(rate);
}
