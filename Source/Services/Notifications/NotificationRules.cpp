// The schedule rules: no reminder too soon after the player left, none too
// close to its neighbour, not too many a day in total or of one type; the
// more important types win, and single-repair reminders give way to a
// pending "all repairs done" one. A reminder that has to give way moves later
// while its type allows and is dropped otherwise.
//
// A record whose key names no type ranks below every known type and counts
// only against the daily total: it has no per-type limit of its own.

#include "Notifications.h"

#include "internal/NotificationManager.h"

#include <vector>

namespace {

constexpr int64_t kDaySeconds = 86400;

struct Window {
    int64_t start = 0;
    int64_t end = 0;
};

// Window 0 runs from now to now + 86400 s, both ends included; each later
// window starts 1 s after the end of the one before and is 86400 s long.
Window WindowAt(int64_t now, int64_t index)
{
    if (index == 0)
        return {now, now + kDaySeconds};
    return {now + index * kDaySeconds + 1, now + (index + 1) * kDaySeconds};
}

// The index of the window holding the time; -1 before now.
int64_t WindowIndexOf(int64_t now, int64_t time)
{
    if (time < now)
        return -1;
    const int64_t after = time - now;
    return after <= kDaySeconds ? 0 : (after - 1) / kDaySeconds;
}

// The importance of a record: its type's order, below every known type when
// it has none.
int32_t OrderOf(const notifications::Manager& manager, const NotificationData& record)
{
    if (record.type < 0 || record.type >= Notifications::kTypeCount)
        return -1;
    return manager.settings.types[record.type].order;
}

// The records of the window (of one type, or every type for -1), in schedule
// order.
void CollectInWindow(const notifications::Manager& manager, const Window& window, int32_t type,
                     std::vector<NotificationData*>& out)
{
    out.clear();
    for (const auto& record : manager.schedule) {
        if (type != -1 && record->type != type)
            continue;
        if (record->dueTime > window.end)
            break;
        if (record->dueTime >= window.start)
            out.push_back(record.get());
    }
}

// The lowest order; among equal orders the later due time; among equal due
// times the first met.
NotificationData* LeastImportant(const notifications::Manager& manager, const std::vector<NotificationData*>& records)
{
    NotificationData* least = nullptr;
    for (NotificationData* record : records) {
        if (!least) {
            least = record;
            continue;
        }
        const int32_t order = OrderOf(manager, *record);
        const int32_t leastOrder = OrderOf(manager, *least);
        if (order < leastOrder || (order == leastOrder && record->dueTime > least->dueTime))
            least = record;
    }
    return least;
}

bool RedundantRepairs(NotificationManager& owner, notifications::Manager& manager)
{
    const NotificationData* all = nullptr;
    for (const auto& record : manager.schedule) {
        if (record->type == Notifications::kTypeRepairAllItemsFixed) {
            all = record.get();
            break;
        }
    }
    if (!all)
        return false;
    for (const auto& record : manager.schedule) {
        const bool single = record->type == Notifications::kTypeRepairTraining ||
                            record->type == Notifications::kTypeRepairGeneral;
        if (single && record->dueTime >= all->dueTime) {
            owner.TakeScheduled(record.get());
            return true;
        }
    }
    return false;
}

bool MinimumTime(notifications::Manager& manager, int64_t now)
{
    if (manager.schedule.empty())
        return false;
    NotificationData& first = *manager.schedule.front();
    const int64_t earliest = now + manager.settings.minNotificationTime;
    if (first.dueTime >= earliest)
        return false;
    first.dueTime = earliest + 1;
    return true;
}

bool MinimumGap(NotificationManager& owner, notifications::Manager& manager)
{
    const int64_t delta = manager.settings.minNotificationsDelta;
    for (size_t i = 1; i < manager.schedule.size(); ++i) {
        NotificationData* previous = manager.schedule[i - 1].get();
        NotificationData* record = manager.schedule[i].get();
        if (record->dueTime - previous->dueTime >= delta)
            continue;
        const int32_t previousOrder = OrderOf(manager, *previous);
        const int32_t order = OrderOf(manager, *record);
        const bool previousGives =
            previousOrder < order || (previousOrder == order && previous->dueTime > record->dueTime);
        NotificationData* giver = previousGives ? previous : record;
        const NotificationData* other = previousGives ? record : previous;
        owner.Postpone(giver, other->dueTime + delta + 1);
        return true;
    }
    return false;
}

// The windows are walked in order while their start is earlier than the
// last record's due time; windows without records cannot exceed a limit, so
// the walk jumps from one record's window to the next.
bool DailyTotal(NotificationManager& owner, notifications::Manager& manager, int64_t now, std::vector<NotificationData*>& collected)
{
    if (manager.schedule.empty())
        return false;
    const int64_t last = manager.schedule.back()->dueTime;
    int64_t checked = -1;
    for (const auto& record : manager.schedule) {
        const int64_t index = WindowIndexOf(now, record->dueTime);
        if (index <= checked)
            continue;
        checked = index;
        const Window window = WindowAt(now, index);
        if (window.start >= last)
            break;
        CollectInWindow(manager, window, -1, collected);
        if (static_cast<int64_t>(collected.size()) > manager.settings.maxNotificationsPerDay) {
            owner.Postpone(LeastImportant(manager, collected), window.end + 1);
            return true;
        }
    }
    return false;
}

bool DailyPerType(NotificationManager& owner, notifications::Manager& manager, int64_t now, std::vector<NotificationData*>& collected)
{
    for (size_t i = 0; i < manager.schedule.size(); ++i) {
        const NotificationData& record = *manager.schedule[i];
        // Unknown types have no per-type limit; a record due before now lies
        // in no window.
        if (record.type < 0 || record.type >= Notifications::kTypeCount)
            continue;
        const int64_t index = WindowIndexOf(now, record.dueTime);
        if (index < 0)
            continue;
        const Window window = WindowAt(now, index);
        CollectInWindow(manager, window, record.type, collected);
        if (static_cast<int64_t>(collected.size()) > manager.settings.types[record.type].maxPerDay) {
            owner.Postpone(LeastImportant(manager, collected), window.end + 1);
            return true;
        }
    }
    return false;
}

} // namespace

bool NotificationManager::ApplyScheduleRules()
{
    notifications::Manager* manager = State();
    if (!manager || manager->schedule.empty())
        return true;
    if (RedundantRepairs(*this, *manager))
        return false;
    const int64_t now = Now();
    if (MinimumTime(*manager, now))
        return false;
    if (MinimumGap(*this, *manager))
        return false;
    std::vector<NotificationData*> collected;
    collected.reserve(5);
    if (DailyTotal(*this, *manager, now, collected))
        return false;
    if (DailyPerType(*this, *manager, now, collected))
        return false;
    return true;
}

void NotificationManager::Postpone(NotificationData* record, int64_t dueTime)
{
    notifications::Manager* manager = State();
    if (!manager || !record)
        return;
    std::unique_ptr<NotificationData> taken = TakeScheduled(record);
    if (!taken)
        return;
    const bool known = taken->type >= 0 && taken->type < Notifications::kTypeCount;
    if (known && taken->moveCount < manager->settings.types[taken->type].retries) {
        ++taken->moveCount;
        taken->dueTime = dueTime;
        InsertScheduled(std::move(taken));
    }
    // Otherwise the reminder is dropped with the taken record.
}
