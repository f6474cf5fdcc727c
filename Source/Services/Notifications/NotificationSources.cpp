// The sources of the background rebuild: each looks at the game state and
// adds reminders made from the templates. The situation source also records
// what it picked in "DOCUMENTS:Situations.json", so that the next start can
// apply the latest one that came due while the player was away.

#include "Notifications.h"

#include "internal/NotificationJson.h"
#include "internal/NotificationManager.h"

#include "TavDebug.h"
#include "TavFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A template name: the prefix, "_" and the name.
std::string Joined(const char* prefix, const TavStringT& name)
{
    // "resource" and a timer named "wood" give "resource_wood". The result has to equal a member
    // name of the templates, since CreateNotificationData looks it up by that name.
    return std::string(prefix) + "_" + name.CStr();
}

// A name without a template adds nothing, so the sources need not check first. The due time is set
// before the insert because InsertScheduled picks the position from it.
void AddFromTemplate(NotificationManager& owner, const char* templateName, int64_t dueTime)
{
    std::unique_ptr<NotificationData> record = owner.CreateNotificationData(templateName);
    if (!record)
        return;
    record->dueTime = dueTime;
    owner.InsertScheduled(std::move(record));
}

// Without a game the list comes back empty, so a caller's loop simply does not run.
void EventTimers(NotificationManager& owner, std::vector<NotificationTimer>& out)
{
    out.clear();
    if (NotificationGame* game = owner.GetGame())
        game->GetEventTimers(out);
}

} // namespace

void NotificationManager::AddSituationNotifications()
{
    notifications::Manager* manager = State();
    if (!manager)
        return;
    const Notifications::Settings& settings = manager->settings;
    const size_t n = settings.situationNames.size();
    // Each due time takes one name. With 5 names and 3 due times, 3 names are picked; with 2 names
    // and 3 due times, the third due time goes unused. With no names k is 0, so the modulo by n
    // below never runs.
    const size_t k = std::min(n, settings.situationDueTimes.size());

    TavDictionary file;
    TavDictionaryEntry* list = file.AddArray(file.GetRoot(), "situations");
    const int64_t now = Now();
    std::vector<bool> picked(n, false);
    for (size_t i = 0; i < k; ++i) {
        // k is at most n, so an unpicked name is always found.
        size_t j = NextRandom() % n;
        // From a taken index the search steps forward and wraps: with n = 4 and index 3 taken, a
        // draw of 3 moves on to 0. No situation is picked twice in one pass.
        while (picked[j])
            j = (j + 1) % n;
        picked[j] = true;
        std::unique_ptr<NotificationData> record = CreateNotificationData(settings.situationNames[j].CStr());
        if (!record)
            continue;
        record->dueTime = now + settings.situationDueTimes[i];
        // Written before std::move gives the record away. The elements keep the order of
        // situationDueTimes, which ApplyDueSituation walks from the back.
        record->WriteToJSON(file, file.AddObject(list, nullptr));
        InsertScheduled(std::move(record));
    }
    if (!file.Save(Notifications::kSituationsPath, nullptr, nullptr, nullptr, nullptr, nullptr))
        TavDebug::Printf("Notifications: could not write %s", Notifications::kSituationsPath);
}

// The reminder falls sleepRemindTime seconds after the last sleep. Slept at 1000 with 500 to wait,
// it is due at 1500: added while now is 1499, dropped once now reaches 1500.
void NotificationManager::AddSleepNotification()
{
    notifications::Manager* manager = State();
    NotificationGame* game = GetGame();
    if (!manager || !game || !manager->settings.hasSleepRemindTime)
        return;
    const int64_t slept = std::clamp<int64_t>(game->GetLastTimeSlept(), -notifications::kMaxSeconds,
                                              notifications::kMaxSeconds);
    // Zero or a negative time counts as no recorded sleep.
    if (slept < 1)
        return;
    const int64_t due = slept + manager->settings.sleepRemindTime;
    if (due <= Now())
        return;
    AddFromTemplate(*this, "sleep", due);
}

void NotificationManager::AddResourceNotifications()
{
    if (!State())
        return;
    const int64_t now = Now();
    std::vector<NotificationTimer> timers;
    EventTimers(*this, timers);
    for (const NotificationTimer& timer : timers) {
        // A timer with 0 seconds left still passes and comes due now; a negative one is dropped.
        if (timer.kind != 2 || timer.remaining < 0)
            continue;
        AddFromTemplate(*this, Joined("resource", timer.name).c_str(),
                        now + std::min(timer.remaining, notifications::kMaxSeconds));
    }
}

void NotificationManager::AddRepairNotifications()
{
    NotificationGame* game = GetGame();
    if (!State() || !game || !game->HasProfile())
        return;
    const int64_t now = Now();
    std::vector<NotificationTimer> timers;
    EventTimers(*this, timers);
    for (const NotificationTimer& timer : timers) {
        // A timer with exactly the minimum left is kept here.
        if (timer.kind != 1 || timer.remaining < Notifications::kMinRepairSeconds)
            continue;
        TavStringT repairName;
        if (!game->GetRepairName(timer.name.CStr(), &repairName))
            continue;
        // A non-zero training type selects "repair_tr_" plus the repair name, zero selects
        // "repair_gen_" plus the name.
        const bool training = game->GetTrainingType(timer.name.CStr()) != 0;
        AddFromTemplate(*this, Joined(training ? "repair_tr" : "repair_gen", repairName).c_str(),
                        now + std::min(timer.remaining, notifications::kMaxSeconds));
    }

    // The summary reminder needs at least two queued repairs, and it comes in addition to the
    // reminders for the single timers.
    if (game->GetRepairQueueCount() < 2)
        return;
    const int64_t seconds = game->GetRepairQueueSeconds();
    if (seconds > Notifications::kMinRepairSeconds)
        AddFromTemplate(*this, "repair_AllItemsFixed", now + std::min(seconds, notifications::kMaxSeconds));
}

void NotificationManager::AddQuestSkipNotification()
{
    NotificationGame* game = GetGame();
    int64_t freeAt = 0;
    if (!State() || !game || !game->GetQuestFreeSkipTime(&freeAt))
        return;
    // The free-skip time is already a point in time, so now is not added as it is for the timers.
    AddFromTemplate(*this, "questFreeToSkip",
                    std::clamp<int64_t>(freeAt, -notifications::kMaxSeconds, notifications::kMaxSeconds));
}

// With entries due at 100, 200 and 300 and now at 250, the walk from the back passes 300 and
// applies 200; 100 is left out.
void NotificationManager::ApplyDueSituation(int64_t now)
{
    notifications::Manager* manager = State();
    if (!manager)
        return;
    now = std::clamp<int64_t>(now, -notifications::kMaxSeconds, notifications::kMaxSeconds);
    TavStringT payload;
    TavDictionary file;
    if (notificationjson::LoadObject(Notifications::kSituationsPath, &file)) {
        const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(file.GetRoot(), "situations", 1);
        std::vector<const TavDictionaryEntry*> elements;
        if (list && list->type == kTavDictionaryArray)
            for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e;
                 e = TavDictionaryEntry::GetNext(e))
                elements.push_back(e);
        if (!elements.empty()) {
            int64_t lastDue = 0;
            notificationjson::ReadInteger(elements.back(), "dueTime", &lastDue);
            // Negative while the last entry is still to come, which passes the expiry test as long
            // as maxExpireTime is not below it.
            const int64_t away = now - std::clamp<int64_t>(lastDue, -notifications::kMaxSeconds,
                                                           notifications::kMaxSeconds);
            if (away <= manager->settings.maxExpireTime) {
                for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
                    int64_t due = 0;
                    notificationjson::ReadInteger(*it, "dueTime", &due);
                    if (due <= now) {
                        if ((*it)->type == kTavDictionaryObject)
                            file.WriteToString(&payload, *it, 0);
                        break;
                    }
                }
            }
        }
    }
    // Deleted whether or not an entry was applied, and before the dispatch, so a later start does
    // not apply the same entry again.
    if (TavFile::Exists(Notifications::kSituationsPath))
        TavFile::Delete(Notifications::kSituationsPath);
    // Mode 1 marks the payload as not received in the foreground. Mode 0 would make
    // OnLocalNotification drop it as a situation.
    if (!payload.IsEmpty())
        OnLocalNotification(payload.CStr(), 1);
}
