/*
 * Lets the notification manager and the rate-the-app prompt ask the game questions and queue
 * popups through one object held in a composition slot. Each question is answered at the moment it
 * is asked, from the clock, the timers, the current quest, the object specifications or the
 * profile, and no answer is cached here. Popups from both sides pass through one helper that
 * builds a flow event and queues it. The installer gives the object its profile source first and
 * then hands its address to both users.
 */
#include "GameNotificationsWiring.h"

#include "Currency/SleepRewards.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "IconForFlash.h"
#include "InventoryManager.h"
#include "Notifications.h"
#include "ProfileSource.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "RateTheApp.h"
#include "ScreenSettings.h"
#include "UICanvas.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include <cstring>
#include <vector>

namespace {

// The result callback and its context go into the event untouched, so the context must still be
// valid when the popup is answered. When no event comes back, nothing is queued and the caller is
// not told.
void QueueFlowPopup(const char* name, int32_t priority, const char* title, const char* body,
                    const char* const* buttons, int32_t buttonCount, bool closeButton, const char* icon,
                    PopupResultCallback result, void* context)
{
    PopupFlowEvent* event = FlowEvents::CreatePopupEvent(name, priority, title, body, buttons, buttonCount, result,
                                                         context, closeButton, icon, 0, nullptr, nullptr, false);
    if (event)
        FlowManager::QueueEvent(event);
}

// Appends to out without clearing it and keeps the sorted order. The remaining time is a snapshot
// taken at this call, so a list that is kept goes stale.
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
    // The item's own repair type wins over its factory type. An unknown item returns false and
    // leaves out as it was.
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
    // The position in this table sets the answer, which is the index plus one: "Dummy" at index 1
    // gives 2, and 0 is left to mean no training item. Reordering the names changes the numbers
    // callers get. The comparison is exact, including case.
    const char* const kTraining[] = {"PunchBag", "Dummy", "Trampoline", "Ball"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(factory, kTraining[i]) == 0)
            return i + 1;
    return 0;
}

bool QuestFreeSkipTime(int64_t* out)
{
    // There is a time to report only while a started quest still has to wait. No quest, an
    // activation time below 1 or a skip that is already free all give false, with out unwritten.
    const Quest* quest = QuestManager::GetCurrentQuest();
    if (!quest || quest->GetTimeActivated() < 1)
        return false;
    const int64_t freeAfter = QuestManager::GetSkipFreeSeconds();
    if (quest->IsSkipFree(freeAfter, GameTime::GetCurrentTime()))
        return false;
    *out = quest->GetFreeSkipTime(freeAfter);
    return true;
}

// The notifications' view of the game: the game clock and the engine's
// random numbers, the event timers, the sleep, the profile's repairs and
// push prompts, the objects' specs, the current quest and the flow's popups.
class ProgramNotificationGame final : public NotificationGame, public RateTheAppGame, public CompositionPart {
public:
    // RateTheApp keeps a plain pointer to this object, so it is cleared before the object goes.
    ~ProgramNotificationGame() override { RateTheApp::SetGame(nullptr); }

    // RateTheAppGame
    void QueuePopup(const RateTheAppPopup& popup) override
    {
        // These popups have a fixed count of two buttons, so popup.buttons must hold at least two
        // entries.
        QueueFlowPopup(popup.name, popup.priority, popup.title, popup.body, popup.buttons, 2, popup.closeButton,
                       popup.icon, popup.result, popup.context);
    }
    void RebuildSettingsMenu() override
    {
        if (auto* settings = UICanvas::FindScreen<ScreenSettings>())
            settings->CreateMenu();
    }
    const char* Icon(const char* name) override
    {
        // The text returned belongs to the icon's own string, so the caller must not free it. An
        // unknown name gives null.
        const TavStringT* icon = IconForFlash::GetIcon(name);
        return icon ? icon->CStr() : nullptr;
    }

    // NotificationGame
    int64_t GetNow() override { return GameTime::GetCurrentTime(); }
    uint32_t NextRandom() override { return Notifications::EngineRandom(); }
    void GetEventTimers(std::vector<NotificationTimer>& out) override { EventTimers(out); }
    int64_t GetLastTimeSlept() override { return SleepRewards::GetState().lastTimeSlept; }
    bool HasProfile() override { return profile->Current() != nullptr; }
    bool GetRepairName(const char* itemId, TavStringT* out) override { return RepairName(itemId, out); }
    int32_t GetTrainingType(const char* itemId) override { return TrainingType(itemId); }
    int32_t GetRepairQueueCount() override
    {
        // Without an inventory the queue counts as empty, the same answer as an inventory with
        // nothing to repair.
        const InventoryManager* inventory = profile->GetInventory();
        return inventory ? static_cast<int32_t>(inventory->repairQueue.size()) : 0;
    }
    int64_t GetRepairQueueSeconds() override
    {
        const InventoryManager* inventory = profile->GetInventory();
        return inventory ? static_cast<int64_t>(inventory->GetTimeUntilRepairsDone()) : int64_t{0};
    }
    bool GetQuestFreeSkipTime(int64_t* out) override { return QuestFreeSkipTime(out); }
    int32_t GetPushDisplayCount() override
    {
        const UserProfile* current = profile->Current();
        return current ? current->stats.pushnDisplayCount : 0;
    }
    // The flow's popup answers with the result and context the
    // notifications gave.
    void QueuePopup(const NotificationPopup& popup) override
    {
        QueueFlowPopup(popup.name, popup.priority, popup.title, popup.body, popup.buttons, popup.buttonCount,
                       popup.closeButton, nullptr, popup.result, popup.context);
    }

    // The profile whose repairs and statistics the notifications read.
    const ProfileSource* profile = &ProfileSource::None();
};

} // namespace

void InstallNotifications(CompositionPartPtr& slot, NotificationManager& notifications, const ProfileSource& profile)
{
    ProgramNotificationGame& game = MadePart<ProgramNotificationGame>(slot);
    // Set before the game is handed out, so that the first question already reads this source and
    // not the None default.
    game.profile = &profile;
    notifications.SetGame(&game);

    RateTheApp::SetGame(&game);
}
