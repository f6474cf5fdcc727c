/*
 * Connects the notification manager to a fake game and device that keep their state in one
 * FakeGame: tests write the inputs there, and device calls, queued popups and chosen game events
 * are recorded there. InstallFakes must run before Manager() is used, and Start writes the bundle
 * files before it initialises the manager. TearDown stops the manager while its file system and
 * fakes still exist, and only then removes them.
 */
#include "NotificationsFixture.h"

#include "TavDictionary.h"

#include <algorithm>
#include <sstream>

namespace notificationtest {

namespace {

FakeGame g_game;

void OnEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != 145 && id != 149 && id != 150)
        return;
    // A missing argument, or a first one that is not a bool, is recorded as false, just like a
    // real false.
    const auto* flag = count > 0 ? dynamic_cast<const GameEventBool*>(values[0]) : nullptr;
    g_game.events.emplace_back(id, flag && flag->value);
}

const GameEvents::Listener kListeners[] = {{OnEvent, nullptr, false}};

} // namespace

FakeGame& Game()
{
    return g_game;
}

namespace {

// The recording game and device over the fake game's state.
class RecordingGame final : public NotificationGame, public NotificationDevice {
public:
    int64_t GetNow() override { return g_game.now; }
    // An empty list gives 0, which also avoids a modulo by zero. Otherwise the list repeats: {4,
    // 9, 0} gives 4 again on the fourth call.
    uint32_t NextRandom() override
    {
        if (g_game.randoms.empty())
            return uint32_t{0};
        const uint32_t value = g_game.randoms[g_game.nextRandom % g_game.randoms.size()];
        ++g_game.nextRandom;
        return value;
    }
    void GetEventTimers(std::vector<NotificationTimer>& out) override { out = g_game.timers; }
    int64_t GetLastTimeSlept() override { return g_game.lastTimeSlept; }
    bool HasProfile() override { return g_game.hasProfile; }
    bool GetRepairName(const char* itemId, TavStringT* out) override
    {
        const auto found = g_game.repairNames.find(itemId);
        if (found == g_game.repairNames.end())
            return false;
        out->AssignCString(found->second.c_str());
        return true;
    }
    // The answer is how often the id is listed: 0 for an item that is not, 1 for one listed once.
    int32_t GetTrainingType(const char* itemId) override
    {
        return static_cast<int32_t>(std::count(g_game.trainingItems.begin(), g_game.trainingItems.end(), itemId));
    }
    int32_t GetRepairQueueCount() override { return g_game.repairQueueCount; }
    int64_t GetRepairQueueSeconds() override { return g_game.repairQueueSeconds; }
    // The time is written even without a quest, so the caller has to go by the return value.
    bool GetQuestFreeSkipTime(int64_t* out) override
    {
        *out = g_game.questFreeSkipTime;
        return g_game.hasQuest;
    }
    int32_t GetPushDisplayCount() override { return g_game.displayCount; }
    void QueuePopup(const NotificationPopup& popup) override
    {
        QueuedPopup queued;
        queued.name = popup.name;
        queued.priority = popup.priority;
        queued.title = popup.title;
        queued.body = popup.body;
        // At most two buttons are copied, whatever buttonCount says.
        for (int32_t i = 0; i < popup.buttonCount && i < 2; ++i)
            queued.buttons.emplace_back(popup.buttons[i]);
        queued.closeButton = popup.closeButton;
        queued.result = popup.result;
        queued.context = popup.context;
        g_game.popups.push_back(queued);
    }

    void Schedule(const TavLocalNotification& notification) override
    {
        DeviceNotification record;
        record.id = notification.notificationId.CStr();
        record.body = notification.alertBody.CStr();
        record.action = notification.alertAction.CStr();
        record.sound = notification.soundName.CStr();
        record.fireDelay = notification.fireDelay;
        record.payload = notification.payload.CStr();
        g_game.scheduled.push_back(record);
    }
    void Cancel(const TavStringT& id) override
    {
        std::erase_if(g_game.scheduled, [&](const DeviceNotification& n) { return n.id == id.CStr(); });
    }
    void CancelAll() override
    {
        g_game.scheduled.clear();
        ++g_game.cancelAllCount;
    }
    void SetBadgeNumber(int32_t number) override { g_game.badges.push_back(number); }
};

// Holds no state of its own, so one object can serve each test's new manager as both game and
// device.
RecordingGame g_recording;
std::unique_ptr<NotificationManager> g_manager;

} // namespace

// Usable between InstallFakes and RemoveFakes; outside them g_manager is null.
NotificationManager& Manager()
{
    return *g_manager;
}

void InstallFakes()
{
    g_game = FakeGame();
    g_manager = std::make_unique<NotificationManager>();
    Manager().SetGame(&g_recording);
    Manager().SetDevice(&g_recording);

    GameEvents::SetListeners(kListeners);
    TavNotifications::SetKeychain({});
    TavNotifications::Reset();
}

void RemoveFakes()
{
    g_manager.reset();
    GameEvents::SetListeners({});
    TavNotifications::Reset();
}

void NotificationsTest::SetUp()
{
    InstallFakes();
    TavFile::SetResourceDirectory(m_bundle.Str().c_str());
    TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
}

// Deinitialise also runs here for tests that have called it already or never called Start, so it
// has to bear both.
void NotificationsTest::TearDown()
{
    Manager().Deinitialise();
    Manager().SetRequestOnBoot(true);
    TavFile::ShutdownFileSystem();
    RemoveFakes();
}

void NotificationsTest::WriteBundle(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = m_bundle.Path() / "Media/Notifications" / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the manager reads the file.
    std::ofstream(path) << text;
}

void NotificationsTest::WriteDocument(const std::string& name, const std::string& text)
{
    std::ofstream(m_documents.Path() / name) << text;
}

// A missing file reads as an empty string; HasDocument tells it from an empty one.
std::string NotificationsTest::ReadDocument(const std::string& name) const
{
    std::ifstream in(m_documents.Path() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool NotificationsTest::HasDocument(const std::string& name) const
{
    return std::filesystem::exists(m_documents.Path() / name);
}

void NotificationsTest::Start(const std::string& config, const std::string& templates)
{
    WriteBundle("NotificationManagerConfig.json", config);
    WriteBundle("templates.json", templates);
    Manager().Initialise();
}

// Keeps the schedule's own order, so comparing the result checks the order too. A record due
// before kNow gets a negative offset.
std::vector<std::pair<std::string, int64_t>> Schedule()
{
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& record : Manager().GetSchedule())
        out.emplace_back(record->key.CStr(), record->dueTime - kNow);
    return out;
}

// The bound turns rules that would keep moving a record for ever into a failed test instead of a
// hang.
bool Settle()
{
    for (int32_t pass = 0; pass < 100000; ++pass)
        if (Manager().ApplyScheduleRules())
            return true;
    return false;
}

} // namespace notificationtest
