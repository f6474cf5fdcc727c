/*
 * Turns the game state into device reminders when the app leaves the foreground, and hands a
 * received reminder to the registered situation handlers when it comes back. Initialise creates
 * the shared state, then loads the templates and after them the configuration; most calls do
 * nothing or return a neutral value until it has run. A background or terminating event rebuilds
 * the schedule from the sources, applies the rules, passes the first records to the device and
 * saves keys with due times to a file. A received payload becomes the current notification, and
 * its key selects the handlers to run.
 */
#include "Notifications.h"

#include "internal/NotificationJson.h"
#include "internal/NotificationManager.h"

#include "TavAppCallback.h"
#include "TavDebug.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavNotifications.h"
#include "TavRandom.h"
#include "TavTranslator.h"

#include <algorithm>
#include <cstring>

uint32_t Notifications::EngineRandom()
{
    return static_cast<uint32_t>(TavRandom::GlobalNext());
}

void Notifications::DeviceSchedule(const TavLocalNotification& notification)
{
    TavNotifications::ScheduleLocalNotification(notification);
}

void Notifications::DeviceCancel(const TavStringT& id)
{
    TavNotifications::CancelLocalNotification(id);
}

void Notifications::DeviceCancelAll()
{
    TavNotifications::CancelAllLocalNotifications();
}

void Notifications::DeviceSetBadgeNumber(int32_t number)
{
    TavNotifications::SetBadgeNumber(number);
}

namespace {

TavMemoryId s_memoryId("Notifications");

constexpr int32_t kAppCallbackPriority = 2;

// The position is the type number that GetTypeOfKey returns and that indexes settings.types, so
// the order has to match the type constants. A name missing from the list would leave a null
// pointer, which GetTypeOfKey would pass to strlen.
constexpr const char* kTypeNames[Notifications::kTypeCount] = {
    "questFreeToSkip", "situation", "questPause", "repair_AllItemsFixed",
    "repair_tr",       "repair_gen", "resource",  "sleep",
};

// Whether a and b agree over the shorter of their lengths.
bool AgreeOverShorter(const char* a, size_t aLength, const char* b, size_t bLength)
{
    // The shorter length keeps memcmp inside both texts. With a length of 0 it compares nothing
    // and reports agreement.
    return std::memcmp(a, b, std::min(aLength, bLength)) == 0;
}

// A text key ("TXT_" agreeing over the shorter length, so the empty text too)
// becomes its translation when there is one.
TavStringT Localise(const TavStringT& text)
{
    static constexpr char kPrefix[] = "TXT_";
    if (!AgreeOverShorter(text.CStr(), text.GetLength(), kPrefix, sizeof(kPrefix) - 1))
        return text;
    // A key without a translation is shown as it stands.
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(text.CStr());
    return entry && entry->text ? *entry->text : text;
}

// Durations from the configuration are kept within about 34,000 years, so
// that due-time arithmetic cannot overflow.
int64_t ClampSeconds(int64_t seconds)
{
    return std::clamp<int64_t>(seconds, -notifications::kMaxSeconds, notifications::kMaxSeconds);
}

void ReadSeconds(const TavDictionaryEntry* root, const char* name, int64_t* out)
{
    if (notificationjson::ReadInteger(root, name, out))
        *out = ClampSeconds(*out);
}

void ReadSettings(notifications::Manager& manager, const TavDictionaryEntry* root)
{
    Notifications::Settings& settings = manager.settings;
    const TavDictionaryEntry* dueTimes = TavDictionaryEntry::GetEntry(root, "situationDueTimes", 1);
    if (dueTimes && dueTimes->type == kTavDictionaryArray) {
        // Cleared once the array is known to be present, so without one the earlier due times
        // stay. Zero offsets are left out: [0, 3600, 7200] gives 3600 and 7200.
        settings.situationDueTimes.clear();
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(dueTimes, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            int64_t offset = 0;
            if (notificationjson::EntryInteger(element, &offset) && offset != 0)
                settings.situationDueTimes.push_back(ClampSeconds(offset));
        }
    }

    ReadSeconds(root, "minNotificationTime", &settings.minNotificationTime);
    ReadSeconds(root, "maxExpireTime", &settings.maxExpireTime);
    int64_t value = 0;
    // Clamped before the cast, so a value outside 32 bits ends at the nearest limit instead of
    // wrapping.
    if (notificationjson::ReadInteger(root, "maxNotificationsPerDay", &value))
        settings.maxNotificationsPerDay = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    ReadSeconds(root, "minNotificationsDelta", &settings.minNotificationsDelta);

    const TavDictionaryEntry* types = TavDictionaryEntry::GetEntry(root, "types", 1);
    if (types && types->type == kTavDictionaryArray) {
        // Counted ahead of the main loop because the order of an element depends on how many there
        // are: of 3 elements the first gets 2, the next 1 and the last 0. Elements with an unknown
        // key count too.
        uint32_t count = 0;
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(types, 0); e;
             e = TavDictionaryEntry::GetNext(e))
            ++count;
        uint32_t index = 0;
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(types, 0); element;
             element = TavDictionaryEntry::GetNext(element), ++index) {
            TavStringT key;
            int64_t retries = 0;
            int64_t maxPerDay = 10;
            notificationjson::ReadString(element, "key", &key);
            notificationjson::ReadInteger(element, "retries", &retries);
            notificationjson::ReadInteger(element, "maxPerDay", &maxPerDay);
            const int32_t type = Notifications::GetTypeOfKey(key);
            if (type < 0)
                continue;
            // Stored as unsigned 8-bit values; the first element is the most
            // important.
            Notifications::TypeRule& rule = settings.types[type];
            // The low 8 bits are kept, so the value wraps instead of clamping: -1 becomes 255 and
            // 300 becomes 44.
            rule.retries = static_cast<uint8_t>(static_cast<uint64_t>(retries) & 0xFFu);
            rule.maxPerDay = static_cast<uint8_t>(static_cast<uint64_t>(maxPerDay) & 0xFFu);
            rule.order = static_cast<uint8_t>((count - 1 - index) & 0xFFu);
        }
    }

    const TavDictionaryEntry* situations = TavDictionaryEntry::GetEntry(root, "tumboSituations", 1);
    if (situations && situations->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(situations, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            TavStringT name;
            if (element->type != kTavDictionaryString || !TavDictionaryEntry::GetString(element, &name))
                continue;
            // A situation without a template is left out, since no record could be made for it
            // later. This is why the templates have to be loaded before the configuration.
            if (TavDictionaryEntry::GetEntry(manager.templates.GetRoot(), name.CStr(), 1))
                settings.situationNames.push_back(name);
        }
    }

    if (notificationjson::ReadInteger(root, "numRepairsForPopup", &value))
        settings.numRepairsForPopup = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    if (notificationjson::ReadInteger(root, "numPermissionRequests", &value))
        settings.numPermissionRequests = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    notificationjson::ReadString(root, "permissionRequestTermID", &settings.permissionRequestTermID);
    // The flag records that a value was given. Without it AddSleepNotification adds nothing,
    // whatever the number holds.
    if (notificationjson::ReadInteger(root, "sleepRemindTime", &settings.sleepRemindTime)) {
        settings.sleepRemindTime = ClampSeconds(settings.sleepRemindTime);
        settings.hasSleepRemindTime = true;
    }
}

// Hands one record to the device: a text picked from its messages and
// translated, its description as the payload.
void ScheduleOnDevice(NotificationManager& owner, const NotificationData& record, int64_t now)
{
    // The key is also the device's id for the reminder, so an earlier one with the same key is
    // withdrawn before this one is scheduled.
    owner.Device().Cancel(record.key);
    TavStringT text = record.message;
    // The single message is the fallback. The check also keeps the modulo below from dividing by
    // zero.
    if (!record.messages.empty())
        text = record.messages[owner.NextRandom() % record.messages.size()];

    TavLocalNotification device;
    device.notificationId = record.key;
    device.alertBody = Localise(text);
    device.alertAction.AssignCString("Open App");
    device.soundName.AssignCString("default");
    // The device takes a delay, not a point in time: due at 1600 with now at 1000 gives 600
    // seconds.
    device.fireDelay = static_cast<float>(record.dueTime - now);
    device.badgeNumber = 0;
    if (!record.customSound.IsEmpty())
        device.soundName = record.customSound;
    if (!record.customActionText.IsEmpty())
        device.alertAction = Localise(record.customActionText);

    TavDictionary payload;
    // The record travels with the reminder, so that Receive can rebuild it from the payload when
    // it comes back.
    record.WriteToJSON(payload, payload.GetRoot());
    payload.WriteToString(&device.payload, nullptr, 0);
    owner.Device().Schedule(device);
}

// Writes the records in schedule order, earliest first as InsertScheduled places them; LastFired
// depends on that order. The file lists the whole schedule, including records beyond the device
// limit.
void WriteScheduleFile(const notifications::Manager& manager)
{
    TavDictionary file;
    TavDictionaryEntry* list = file.AddArray(file.GetRoot(), "notifications");
    for (const auto& record : manager.schedule) {
        TavDictionaryEntry* element = file.AddObject(list, nullptr);
        file.AddString(element, "key", record->key);
        file.AddInt64(element, "dueTime", record->dueTime);
    }
    if (!file.Save(Notifications::kSchedulePath, nullptr, nullptr, nullptr, nullptr, nullptr))
        TavDebug::Printf("Notifications: could not write %s", Notifications::kSchedulePath);
}

// Reads the payload into the current notification and dispatches it.
void Receive(NotificationManager& owner, notifications::Manager& manager, const char* payload, bool opened)
{
    TavDictionary parsed;
    notificationjson::ParseObject(payload, payload ? std::strlen(payload) : 0, &parsed);
    manager.current.ReadFromJSON(parsed.GetRoot());
    owner.DispatchSituations();
    // Set after the dispatch, so a handler that asks WasOpenedFromNotification still sees the
    // earlier value. It stays set until the next RebuildSchedule or Deinitialise.
    if (opened)
        manager.opened = true;
}

// A situation reminder names a start scenario in its data.
bool IsSituationPayload(const char* payload)
{
    TavDictionary parsed;
    if (!notificationjson::ParseObject(payload, payload ? std::strlen(payload) : 0, &parsed))
        return false;
    // The value found there does not matter, just that the path exists.
    return TavDictionaryEntry::GetEntryFromPath(parsed.GetRoot(), "data|gamestate|situation", 1) != nullptr;
}

// Walks "DOCUMENTS:notifications.json" up to the last element due by now.
const TavDictionaryEntry* LastFired(const TavDictionary& file, int64_t now)
{
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(file.GetRoot(), "notifications", 1);
    if (!list || list->type != kTavDictionaryArray)
        return nullptr;
    const TavDictionaryEntry* fired = nullptr;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        int64_t due = 0;
        notificationjson::ReadInteger(element, "dueTime", &due);
        // Entries are in due order, so the first later one ends the walk: for 100, 200 and 300
        // with now at 250, the entry at 200 is returned. The pointer leads into the caller's
        // dictionary, which has to outlive it.
        if (due > now)
            break;
        fired = element;
    }
    return fired;
}

} // namespace

int64_t NotificationManager::Now()
{
    // Clamped like the configured durations, so that adding an offset to it cannot overflow.
    // Without a game the time is 0.
    return m_game ? std::clamp<int64_t>(m_game->GetNow(), -notifications::kMaxSeconds, notifications::kMaxSeconds) : 0;
}

uint32_t NotificationManager::NextRandom()
{
    return m_game ? m_game->NextRandom() : Notifications::EngineRandom();
}

// Takes the record out of the schedule and gives its ownership to the caller. It is found by
// address, not by key, so of two records with the same key the right one goes. Null means it was
// not in the schedule.
std::unique_ptr<NotificationData> NotificationManager::TakeScheduled(const NotificationData* record)
{
    if (!m_manager)
        return nullptr;
    auto& schedule = m_manager->schedule;
    for (auto it = schedule.begin(); it != schedule.end(); ++it) {
        if (it->get() == record) {
            // Moved out before the erase, which would otherwise destroy the record.
            std::unique_ptr<NotificationData> taken = std::move(*it);
            schedule.erase(it);
            return taken;
        }
    }
    return nullptr;
}

const char* Notifications::GetTypeName(int32_t type)
{
    // A number outside the table, such as kTypeUnknown, gives an empty text and not null.
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

NotificationManager::NotificationManager() = default;

NotificationManager::~NotificationManager()
{
    // Takes this object off the listener lists, so that no callback reaches it after its end.
    Deinitialise();
}

void NotificationManager::SetGame(NotificationGame* game)
{
    m_game = game;
}

NotificationGame* NotificationManager::GetGame()
{
    return m_game;
}

void NotificationManager::SetDevice(NotificationDevice* device)
{
    // Null goes back to the built-in device, so m_device can be used without a check after this
    // call.
    m_device = device ? device : &m_engineDevice;
}

void NotificationManager::OnAppEvent(int32_t event, const TavAppCallbackData* data)
{
    // The other two events registered in Initialise, entered background and terminating, both lead
    // to a rebuild.
    if (event == kTavAppEventEnteringForeground)
        OnEnterForeground(event, data);
    else
        OnEnterBackground(event, data);
}

void NotificationManager::Initialise()
{
    // A second call starts over: settings, templates and registered situations of the first are
    // dropped, and the listeners are not added twice.
    if (m_manager)
        Deinitialise();
    m_manager.reset(TAV_NEW(&s_memoryId) notifications::Manager);
    TavAppCallback::AddListener(kTavAppEventEnteredBackground, this, kAppCallbackPriority);
    TavAppCallback::AddListener(kTavAppEventTerminating, this, kAppCallbackPriority);
    TavAppCallback::AddListener(kTavAppEventEnteringForeground, this, kAppCallbackPriority);
    TavNotifications::SetListener(this);

    TavDictionary templates;
    // Loaded before the configuration, because ReadSettings keeps just those situation names that
    // have a template. Both readers need m_manager, so it is created above.
    if (notificationjson::LoadObject(Notifications::kTemplatesPath, &templates))
        ReadTemplates(templates.GetRoot());
    else
        TavDebug::Printf("Notifications: %s is missing or not a JSON object; no templates", Notifications::kTemplatesPath);
    TavDictionary config;
    if (notificationjson::LoadObject(Notifications::kConfigPath, &config))
        ReadConfiguration(config.GetRoot());
    else
        TavDebug::Printf("Notifications: %s is missing or not a JSON object; the defaults apply", Notifications::kConfigPath);
    m_device->SetBadgeNumber(0);
}

void NotificationManager::Deinitialise()
{
    if (!m_manager)
        return;
    TavAppCallback::RemoveListener(kTavAppEventEnteredBackground, this);
    TavAppCallback::RemoveListener(kTavAppEventTerminating, this);
    TavAppCallback::RemoveListener(kTavAppEventEnteringForeground, this);
    // Another object may have become the listener since; it is left in place.
    if (TavNotifications::GetListener() == this)
        TavNotifications::SetListener(nullptr);
    m_manager.reset();
}

bool NotificationManager::IsInitialised()
{
    return m_manager != nullptr;
}

void NotificationManager::ReadTemplates(const TavDictionaryEntry* root)
{
    if (!m_manager)
        return;
    // Cleared before the root is checked, so a null root or one that is not an object leaves no
    // templates at all.
    m_manager->templates.Clear();
    if (!root || root->type != kTavDictionaryObject)
        return;
    for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(root, 0); member;
         member = TavDictionaryEntry::GetNext(member))
        TavDictionaryEntry::AddCopy(m_manager->templates.GetRoot(), member);
}

void NotificationManager::ReadConfiguration(const TavDictionaryEntry* root)
{
    if (m_manager && root && root->type == kTavDictionaryObject)
        ReadSettings(*m_manager, root);
}

Notifications::Settings* NotificationManager::GetSettings()
{
    return m_manager ? &m_manager->settings : nullptr;
}

// Entries live in the shared state, so register after Initialise, and again after each restart.
// The same name may be registered more than once, and each entry's handler runs. A null name is
// stored as empty, and an empty name matches any key.
void NotificationManager::RegisterSituation(const char* name, Notifications::SituationHandler handler)
{
    if (!m_manager)
        return;
    notifications::SituationEntry entry;
    entry.name.AssignCString(name ? name : "");
    entry.handler = handler;
    m_manager->registry.push_back(entry);
}

bool NotificationManager::WasOpenedFromNotification()
{
    return m_manager && m_manager->opened;
}

// The reference leads into the shared state and changes with the next received notification; after
// Deinitialise it is no longer valid. Before Initialise it refers to a constant empty text.
const TavStringT& NotificationManager::GetOpenedNotificationKey()
{
    static const TavStringT kEmpty;
    return m_manager ? m_manager->current.key : kEmpty;
}

NotificationData* NotificationManager::GetCurrentNotification()
{
    return m_manager ? &m_manager->current : nullptr;
}

int32_t NotificationManager::GetNumPermissionRequests()
{
    // -1 tells "not initialised" apart from a configured count of 0.
    return m_manager ? m_manager->settings.numPermissionRequests : -1;
}

int32_t NotificationManager::GetNumPlacedLastPass()
{
    return m_manager ? m_manager->placedLastPass : 0;
}

// Reads the saved file and not the schedule in memory, which RebuildSchedule leaves empty. The
// result is 0 when there is no file or nothing in it has come due.
void NotificationManager::GetLastFiredDueTime(int64_t* outDueTime)
{
    *outDueTime = 0;
    TavDictionary file;
    if (!notificationjson::LoadObject(Notifications::kSchedulePath, &file))
        return;
    if (const TavDictionaryEntry* fired = LastFired(file, Now()))
        notificationjson::ReadInteger(fired, "dueTime", outDueTime);
}

void NotificationManager::GetLastFiredKey(TavStringT* outKey)
{
    // Stays as the answer when the file cannot be loaded or no entry is due yet.
    outKey->AssignCString("N/A");
    TavDictionary file;
    if (!notificationjson::LoadObject(Notifications::kSchedulePath, &file))
        return;
    if (const TavDictionaryEntry* fired = LastFired(file, Now()))
        notificationjson::ReadString(fired, "key", outKey);
}

int32_t Notifications::GetTypeOfKey(const TavStringT& key)
{
    return GetTypeOfKey(key.CStr());
}

int32_t Notifications::GetTypeOfKey(const char* key)
{
    const size_t length = key ? std::strlen(key) : 0;
    // The first name that agrees wins, so the table order decides for short keys:
    // "repair_gen_sword" gives the type of "repair_gen", while a bare "repair" agrees first with
    // "repair_AllItemsFixed". An empty or null key agrees with the very first name.
    for (int32_t type = 0; type < kTypeCount; ++type)
        if (AgreeOverShorter(key ? key : "", length, kTypeNames[type], std::strlen(kTypeNames[type])))
            return type;
    return kTypeUnknown;
}

// Returns a new record owned by the caller, not yet in the schedule; InsertScheduled has to
// follow. Null means there is no shared state, no name or no such template.
std::unique_ptr<NotificationData> NotificationManager::CreateNotificationData(const char* templateName)
{
    if (!m_manager || !templateName)
        return nullptr;
    const TavDictionaryEntry* source = TavDictionaryEntry::GetEntry(m_manager->templates.GetRoot(), templateName, 1);
    if (!source)
        return nullptr;
    auto record = std::make_unique<NotificationData>();
    record->dueTime = Now();
    // A template that exists but is not an object still gives a record, read from null.
    record->ReadFromJSON(source->type == kTavDictionaryObject ? source : nullptr);
    return record;
}

void NotificationManager::InsertScheduled(std::unique_ptr<NotificationData> record)
{
    if (!m_manager || !record)
        return;
    auto& schedule = m_manager->schedule;
    // Finds the first strictly later record, so the schedule stays sorted and equal times keep
    // their order of arrival: 20 put into 10, 20, 30 lands just before 30. The search has to
    // finish before the move below, as it reads the record's due time.
    const auto later = std::find_if(schedule.begin(), schedule.end(),
                                    [&](const auto& other) { return other->dueTime > record->dueTime; });
    schedule.insert(later, std::move(record));
}

// The view is valid until the schedule is next changed, so do not insert or remove records while
// walking it.
std::span<const std::unique_ptr<NotificationData>> NotificationManager::GetSchedule()
{
    if (!m_manager)
        return {};
    return m_manager->schedule;
}

void NotificationManager::ClearSchedule()
{
    if (m_manager)
        m_manager->schedule.clear();
}

void NotificationManager::OnEnterBackground(int32_t, const TavAppCallbackData*)
{
    RebuildSchedule();
}

// The order matters: old reminders are withdrawn from the device first, then the sources fill an
// empty schedule, the rules trim it, and only then is it handed over and saved. Clearing it at the
// start keeps records from elsewhere out of this pass.
void NotificationManager::RebuildSchedule()
{
    if (!m_manager)
        return;
    m_manager->opened = false;
    m_device->CancelAll();
    m_manager->schedule.clear();

    AddSituationNotifications();
    AddSleepNotification();
    AddResourceNotifications();
    AddRepairNotifications();
    AddQuestSkipNotification();
    // The rules are applied again until a pass returns true.
    while (!ApplyScheduleRules()) {
    }

    // Read once, so that the delays of all records are counted from the same moment.
    const int64_t now = Now();
    int32_t handed = 0;
    for (const auto& record : m_manager->schedule) {
        // Records past the limit are not handed over. The schedule is sorted by due time, so the
        // later ones are those left out.
        if (handed == Notifications::kDeviceLimit)
            break;
        ScheduleOnDevice(*this, *record, now);
        ++handed;
    }
    m_manager->placedLastPass = handed;
    // Saved before the clear below, which destroys the records.
    WriteScheduleFile(*m_manager);
    m_manager->schedule.clear();
}

// Reminders still waiting on the device are withdrawn while the player is in the game; the next
// background event makes new ones. The saved schedule file is not touched, so GetLastFiredKey can
// still read it.
void NotificationManager::OnEnterForeground(int32_t, const TavAppCallbackData*)
{
    m_device->CancelAll();
    m_device->SetBadgeNumber(0);
}

void NotificationManager::OnLocalNotification(const char* payload, int32_t mode)
{
    if (!m_manager)
        return;
    const bool notInForeground = mode != 0;
    // A situation reminder that arrives during play would restage the
    // character under the player's hands.
    if (!notInForeground && IsSituationPayload(payload))
        return;
    Receive(*this, *m_manager, payload, notInForeground);
}

int32_t NotificationManager::OnRemoteNotification(const char* payload, int32_t mode)
{
    // The result is 1 on each path, whether the payload was used or dropped.
    if (!m_manager || mode == 3)
        return 1;
    // A pushed reminder is filtered as a local one is.
    if (mode == 0 && IsSituationPayload(payload))
        return 1;
    Receive(*this, *m_manager, payload, mode != 0);
    return 1;
}

void NotificationManager::DispatchSituations()
{
    if (!m_manager)
        return;
    notifications::Manager& manager = *m_manager;
    // Marks the current notification as being dispatched while the handlers run; it is reset to
    // null after the loop.
    manager.dispatching = &manager.current;
    const TavStringT& key = manager.current.key;
    // A handler may register another; walk by index over the entries present
    // when dispatch began.
    const size_t count = manager.registry.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched anew for each index, since a handler that registers a situation may make the
        // vector move its entries. Do not use this reference after the handler call.
        const notifications::SituationEntry& entry = manager.registry[i];
        const size_t n = std::min<size_t>(entry.name.GetLength(), key.GetLength());
        // The whole name has to be a prefix of the key. "situation" matches "situation_bath", but
        // "situation_bath" does not match "situation", because just 9 of its 14 characters could
        // be compared. The loop goes on after a match, so several handlers can run for one key.
        if (std::memcmp(key.CStr(), entry.name.CStr(), n) != 0 || n != entry.name.GetLength())
            continue;
        if (entry.handler)
            entry.handler(manager.current.GetData().GetRoot());
    }
    manager.dispatching = nullptr;
}
