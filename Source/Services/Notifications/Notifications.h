#pragma once

// Local notifications: reminders the device shows while the game is not in
// the foreground.
//
// Nothing is scheduled while the game runs. When the application goes to the
// background (or terminates) the manager rebuilds a schedule from the game
// state (random situations, the sleep reminder, resource generators,
// repairs, the free quest skip), settles it against the spacing and daily
// limits of the schedule rules, hands the 32 earliest to the device and
// records the whole schedule in "DOCUMENTS:notifications.json". Coming back
// to the foreground cancels every scheduled reminder. A notification carries
// its own description as a JSON payload; when the player opens the game
// through one it is read back and handed to every situation handler whose
// name begins the notification's key.
//
// The manager also holds the settings of the push-permission prompt and
// shows it (after a quest term, after repairs, from the settings screen).
//
// The game state the sources read, the clock, the random numbers and the
// popup queue reach the manager through a NotificationGame, which the
// program hands its NotificationManager at start-up; tests hand their own.
// Main thread only.

#include "NotificationData.h"

#include "TavAppCallback.h"
#include "TavNotifications.h"
#include "TavString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct TavDictionaryEntry;

// An event timer as the sources see it.
struct NotificationTimer {
    int32_t kind = 0;   // 1 repair (its name is the item's shop id), 2 resource generator
    TavStringT name;
    int64_t remaining = 0; // seconds left; negative once overdue
};

// A popup the manager asks the game to queue. The result callback gets 1
// for the first button, 2 for the second and 0 when the popup was closed,
// with the popup's own context.
struct NotificationPopup {
    const char* name = "";
    int32_t priority = 1;
    const char* title = "";
    const char* body = "";
    const char* buttons[2] = {"", ""};
    int32_t buttonCount = 2;
    bool closeButton = false;
    void (*result)(const char* data, int32_t button, void* context) = nullptr;
    void* context = nullptr;
};

namespace Notifications {
// The next value of the engine's global generator, cut to 32 bits.
uint32_t EngineRandom();
// The device's notification centre (TavNotifications's).
void DeviceSchedule(const TavLocalNotification& notification);
void DeviceCancel(const TavStringT& id);
void DeviceCancelAll();
void DeviceSetBadgeNumber(int32_t number);
} // namespace Notifications

// The game as the notifications see it. The manager sits below the game, so
// the program hands it one implementation (NotificationManager::SetGame);
// tests hand their own. Without one the clock reads 0, the random numbers are
// the engine's, there are no timers, no sleep, no profile, no quest, a
// display count 0, and a popup is not queued.
class NotificationGame {
public:
    virtual ~NotificationGame() = default;

    // The game clock in seconds.
    virtual int64_t GetNow() = 0;
    // The next unsigned 32-bit random value (the program: the engine's,
    // Notifications::EngineRandom).
    virtual uint32_t NextRandom() = 0;
    // Every event timer, in the clock's sorted order, appended to out.
    virtual void GetEventTimers(std::vector<NotificationTimer>& out) = 0;
    // Game-clock seconds of the last time the character slept; below 1 when
    // it never did.
    virtual int64_t GetLastTimeSlept() = 0;
    // Whether the player's profile exists.
    virtual bool HasProfile() = 0;
    // The repair name of the item with this shop id (its object spec's
    // repair type, else its factory type); false when it has no object spec.
    virtual bool GetRepairName(const char* itemId, TavStringT* out) = 0;
    // Non-zero for a training item (punch bag, dummy, trampoline, ball).
    virtual int32_t GetTrainingType(const char* itemId) = 0;
    // Items in the profile's repair queue, and the seconds until all of them
    // are repaired.
    virtual int32_t GetRepairQueueCount() = 0;
    virtual int64_t GetRepairQueueSeconds() = 0;
    // The current quest's free-skip time; false without an activated quest
    // or when skipping it is already free.
    virtual bool GetQuestFreeSkipTime(int64_t* outTime) = 0;
    // The profile statistics' count of automatic push prompts shown.
    virtual int32_t GetPushDisplayCount() = 0;
    virtual void QueuePopup(const NotificationPopup& popup) = 0;
};

// The device's local notifications. The manager uses TavNotificationDevice
// (the shell's notification centre) unless a test gives one that records.
class NotificationDevice {
public:
    virtual ~NotificationDevice() = default;

    virtual void Schedule(const TavLocalNotification& notification) = 0;
    virtual void Cancel(const TavStringT& id) = 0;
    virtual void CancelAll() = 0;
    virtual void SetBadgeNumber(int32_t number) = 0;
};

// The engine's TavNotifications.
class TavNotificationDevice final : public NotificationDevice {
public:
    void Schedule(const TavLocalNotification& notification) override { Notifications::DeviceSchedule(notification); }
    void Cancel(const TavStringT& id) override { Notifications::DeviceCancel(id); }
    void CancelAll() override { Notifications::DeviceCancelAll(); }
    void SetBadgeNumber(int32_t number) override { Notifications::DeviceSetBadgeNumber(number); }
};

namespace Notifications {

inline constexpr const char* kConfigPath = "Media/Notifications/NotificationManagerConfig.json";
inline constexpr const char* kTemplatesPath = "Media/Notifications/templates.json";
inline constexpr const char* kSchedulePath = "DOCUMENTS:notifications.json";
inline constexpr const char* kSituationsPath = "DOCUMENTS:Situations.json";
inline constexpr int32_t kTypeCount = 8;
// At most this many reminders are handed to the device.
inline constexpr int32_t kDeviceLimit = 32;
// Timers closer than this to their end get no reminder.
inline constexpr int64_t kMinRepairSeconds = 1200;

// The types' names (key prefixes), tried in this order.
enum Type : int32_t {
    kTypeUnknown = -1,
    kTypeQuestFreeToSkip = 0,
    kTypeSituation = 1,
    kTypeQuestPause = 2,
    kTypeRepairAllItemsFixed = 3,
    kTypeRepairTraining = 4,
    kTypeRepairGeneral = 5,
    kTypeResource = 6,
    kTypeSleep = 7,
};
const char* GetTypeName(int32_t type);

// Per type: how often a reminder may be moved later, how many a day, and
// its importance (higher is more important).
struct TypeRule {
    uint8_t retries = 0;
    uint8_t maxPerDay = 10;
    uint8_t order = 0;
};

// The configuration's values (seconds unless said).
struct Settings {
    int64_t minNotificationTime = 300;
    int64_t maxExpireTime = 259200;
    int32_t maxNotificationsPerDay = 10;
    int64_t minNotificationsDelta = 600;
    int32_t numPermissionRequests = 2;
    TavStringT permissionRequestTermID;
    int32_t numRepairsForPopup = 2;
    // Set only by the configuration; without it no sleep reminder is made.
    bool hasSleepRemindTime = false;
    int64_t sleepRemindTime = 0;
    TypeRule types[kTypeCount];
    std::vector<TavStringT> situationNames;
    std::vector<int64_t> situationDueTimes;
};

// A situation handler, called with the notification's data object.
using SituationHandler = void (*)(const TavDictionaryEntry* data);

// The type of a key: the first type name that agrees with the key over the
// shorter of their lengths, else -1 (so the empty key is type 0).
int32_t GetTypeOfKey(const TavStringT& key);
int32_t GetTypeOfKey(const char* key);

} // namespace Notifications

namespace notifications {
struct Manager;
} // namespace notifications

// The local notifications of one game: the manager, its game and device, and
// the push prompt's flags. The composition owns one for the process (the
// request-on-boot flag is kept across the manager's re-initialisations) and
// hands it to the parts that open situations or ask for the prompt.
class NotificationManager final : private TavAppListener, private TavNotificationListener {
public:
    NotificationManager();
    ~NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // The game the manager asks; borrowed, installed until replaced. Null:
    // nobody. GetGame answers the one installed (null without one).
    void SetGame(NotificationGame* game);
    NotificationGame* GetGame();
    // The device (tests), borrowed until replaced. Null: the engine's.
    void SetDevice(NotificationDevice* device);

    // Creates the manager: callbacks for the background, termination and
    // foreground events and for received notifications, the templates and the
    // configuration read (a missing or unreadable file leaves the templates empty
    // or the defaults in force), the badge cleared. Destroy with Deinitialise.
    void Initialise();
    // Removes the callbacks and destroys the manager; nothing without one.
    void Deinitialise();
    bool IsInitialised();

    // Reads a parsed templates file's root (replacing the templates) and a
    // parsed configuration's root over the current settings. Need a manager.
    void ReadTemplates(const TavDictionaryEntry* root);
    void ReadConfiguration(const TavDictionaryEntry* root);
    // Null without a manager.
    Notifications::Settings* GetSettings();

    // Appends (name, handler) to the registry; names may repeat.
    void RegisterSituation(const char* name, Notifications::SituationHandler handler);
    // The opened flag: the game was opened through a notification (or a due
    // situation) since it last went to the background. False without a manager.
    bool WasOpenedFromNotification();
    // The key of the last notification received or applied ("" without one).
    const TavStringT& GetOpenedNotificationKey();
    // The last notification received or applied; null without a manager.
    NotificationData* GetCurrentNotification();
    // Analytics: numPermissionRequests (-1 without a manager), and the due time
    // and key of the last reminder of "DOCUMENTS:notifications.json" that has
    // fired by now (0 and "N/A" when none has or there is no file).
    int32_t GetNumPermissionRequests();
    // The reminders the last schedule rebuild placed on the device (at most the
    // device's 32; 0 before the first rebuild or without a manager).
    int32_t GetNumPlacedLastPass();
    void GetLastFiredDueTime(int64_t* outDueTime);
    void GetLastFiredKey(TavStringT* outKey);

    // The schedule: records by due time, earliest first; equal due times keep
    // their insertion order. Empty while the game runs.
    std::unique_ptr<NotificationData> CreateNotificationData(const char* templateName);
    void InsertScheduled(std::unique_ptr<NotificationData> record);
    std::span<const std::unique_ptr<NotificationData>> GetSchedule();
    void ClearSchedule();

    // The sources, in the order the rebuild runs them.
    void AddSituationNotifications();
    void AddSleepNotification();
    void AddResourceNotifications();
    void AddRepairNotifications();
    void AddQuestSkipNotification();

    // One pass of the schedule rules: true when nothing had to change, false
    // after one change.
    bool ApplyScheduleRules();
    // Moves the record later while its type allows, else drops it.
    void Postpone(NotificationData* record, int64_t dueTime);

    // Application events.
    void OnEnterBackground(int32_t event, const TavAppCallbackData* data);
    void OnEnterForeground(int32_t event, const TavAppCallbackData* data);
    // The rebuild itself (what the background event runs).
    void RebuildSchedule();

    // Received notifications. mode 0 arrived while the game ran, 1 opened while
    // inactive, 2 launched the game. A situation reminder arriving while the game
    // runs is ignored, local or remote; remote mode 3 is ignored. The remote
    // callback answers 1.
    void OnLocalNotification(const char* payload, int32_t mode) override;
    int32_t OnRemoteNotification(const char* payload, int32_t mode) override;
    // Hands the current notification to every handler whose name begins its key.
    void DispatchSituations();

    // The latest situation of "DOCUMENTS:Situations.json" that came due by now
    // (game-clock seconds), applied as an opened notification unless the last
    // one is older than maxExpireTime; the file is deleted in every case.
    void ApplyDueSituation(int64_t now);

    // The push-permission prompt. The boot's check (on the initialisation
    // worker) decides; the registration it asks for is made by
    // RegisterPendingPermission on the main thread.
    void CheckPermissionOnBoot();
    void RegisterPendingPermission();
    bool RequestPermissionIfNeeded(const TavStringT& termId);
    bool RequestPermissionIfNeeded(const char* termId);
    bool AskPermissionAfterRepairs(int32_t repairCount);
    void ShowPermissionPopup(bool automatic);
    void OnPermissionPopupClosed(int32_t button);
    // The request-on-boot flag (true until the Base section says otherwise;
    // kept across re-initialisations).
    bool GetRequestOnBoot();
    void SetRequestOnBoot(bool value);

    // The manager's state for its own files (null without a manager).
    notifications::Manager* State() { return m_manager.get(); }
    // The game clock (within the manager's range) and the next random value
    // through the installed game.
    int64_t Now();
    uint32_t NextRandom();
    // Takes the record out of the schedule and hands it back (null when it
    // is not in it).
    std::unique_ptr<NotificationData> TakeScheduled(const NotificationData* record);
    NotificationDevice& Device() { return *m_device; }

private:
    void OnAppEvent(int32_t event, const TavAppCallbackData* data) override;

    std::unique_ptr<notifications::Manager> m_manager;
    NotificationGame* m_game = nullptr;
    TavNotificationDevice m_engineDevice;
    NotificationDevice* m_device = &m_engineDevice;
    // True until the Base section says otherwise.
    bool m_requestOnBoot = true;
    // The boot decided to register; the engine's notifications are
    // main-thread only and the boot runs on the initialisation worker.
    bool m_registrationPending = false;
};
