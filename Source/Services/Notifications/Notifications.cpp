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

notifications::Manager* g_manager = nullptr;
NotificationGame* g_game = nullptr;
TavNotificationDevice g_engineDevice;
NotificationDevice* g_device = &g_engineDevice;

void ToDeviceSchedule(const TavLocalNotification& notification)
{
    g_device->Schedule(notification);
}

void ToDeviceCancel(const TavStringT& id)
{
    g_device->Cancel(id);
}

void ToDeviceCancelAll()
{
    g_device->CancelAll();
}

void ToDeviceSetBadge(int32_t number)
{
    g_device->SetBadgeNumber(number);
}

constexpr int32_t kAppCallbackPriority = 2;

constexpr const char* kTypeNames[Notifications::kTypeCount] = {
    "questFreeToSkip", "situation", "questPause", "repair_AllItemsFixed",
    "repair_tr",       "repair_gen", "resource",  "sleep",
};

// Whether a and b agree over the shorter of their lengths.
bool AgreeOverShorter(const char* a, size_t aLength, const char* b, size_t bLength)
{
    return std::memcmp(a, b, std::min(aLength, bLength)) == 0;
}

// A text key ("TXT_" agreeing over the shorter length, so the empty text too)
// becomes its translation when there is one.
TavStringT Localise(const TavStringT& text)
{
    static constexpr char kPrefix[] = "TXT_";
    if (!AgreeOverShorter(text.CStr(), text.GetLength(), kPrefix, sizeof(kPrefix) - 1))
        return text;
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
    if (notificationjson::ReadInteger(root, "maxNotificationsPerDay", &value))
        settings.maxNotificationsPerDay = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    ReadSeconds(root, "minNotificationsDelta", &settings.minNotificationsDelta);

    const TavDictionaryEntry* types = TavDictionaryEntry::GetEntry(root, "types", 1);
    if (types && types->type == kTavDictionaryArray) {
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
            if (TavDictionaryEntry::GetEntry(manager.templates.GetRoot(), name.CStr(), 1))
                settings.situationNames.push_back(name);
        }
    }

    if (notificationjson::ReadInteger(root, "numRepairsForPopup", &value))
        settings.numRepairsForPopup = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    if (notificationjson::ReadInteger(root, "numPermissionRequests", &value))
        settings.numPermissionRequests = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    notificationjson::ReadString(root, "permissionRequestTermID", &settings.permissionRequestTermID);
    if (notificationjson::ReadInteger(root, "sleepRemindTime", &settings.sleepRemindTime)) {
        settings.sleepRemindTime = ClampSeconds(settings.sleepRemindTime);
        settings.hasSleepRemindTime = true;
    }
}

// Hands one record to the device: a text picked from its messages and
// translated, its description as the payload.
void ScheduleOnDevice(const NotificationData& record, int64_t now)
{
    ToDeviceCancel(record.key);
    TavStringT text = record.message;
    if (!record.messages.empty())
        text = record.messages[notifications::NextRandom() % record.messages.size()];

    TavLocalNotification device;
    device.notificationId = record.key;
    device.alertBody = Localise(text);
    device.alertAction.AssignCString("Open App");
    device.soundName.AssignCString("default");
    device.fireDelay = static_cast<float>(record.dueTime - now);
    device.badgeNumber = 0;
    if (!record.customSound.IsEmpty())
        device.soundName = record.customSound;
    if (!record.customActionText.IsEmpty())
        device.alertAction = Localise(record.customActionText);

    TavDictionary payload;
    record.WriteToJSON(payload, payload.GetRoot());
    payload.WriteToString(&device.payload, nullptr, 0);
    ToDeviceSchedule(device);
}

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
void Receive(notifications::Manager& manager, const char* payload, bool opened)
{
    TavDictionary parsed;
    notificationjson::ParseObject(payload, payload ? std::strlen(payload) : 0, &parsed);
    manager.current.ReadFromJSON(parsed.GetRoot());
    Notifications::DispatchSituations();
    if (opened)
        manager.opened = true;
}

// A situation reminder names a start scenario in its data.
bool IsSituationPayload(const char* payload)
{
    TavDictionary parsed;
    if (!notificationjson::ParseObject(payload, payload ? std::strlen(payload) : 0, &parsed))
        return false;
    return TavDictionaryEntry::GetEntryFromPath(parsed.GetRoot(), "data|gamestate|situation", 1) != nullptr;
}

// Walks "DOCUMENTS:notifications.json" up to the last element due by now.
const TavDictionaryEntry* LastFired(const TavDictionary& file)
{
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(file.GetRoot(), "notifications", 1);
    if (!list || list->type != kTavDictionaryArray)
        return nullptr;
    const int64_t now = notifications::Now();
    const TavDictionaryEntry* fired = nullptr;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        int64_t due = 0;
        notificationjson::ReadInteger(element, "dueTime", &due);
        if (due > now)
            break;
        fired = element;
    }
    return fired;
}

} // namespace

namespace notifications {

Manager* Get()
{
    return g_manager;
}

int64_t Now()
{
    return g_game ? std::clamp<int64_t>(g_game->GetNow(), -kMaxSeconds, kMaxSeconds) : 0;
}

uint32_t NextRandom()
{
    return g_game ? g_game->NextRandom() : Notifications::EngineRandom();
}

std::unique_ptr<NotificationData> TakeScheduled(const NotificationData* record)
{
    if (!g_manager)
        return nullptr;
    auto& schedule = g_manager->schedule;
    for (auto it = schedule.begin(); it != schedule.end(); ++it) {
        if (it->get() == record) {
            std::unique_ptr<NotificationData> taken = std::move(*it);
            schedule.erase(it);
            return taken;
        }
    }
    return nullptr;
}

} // namespace notifications

const char* Notifications::GetTypeName(int32_t type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

void Notifications::SetGame(NotificationGame* game)
{
    g_game = game;
}

NotificationGame* Notifications::GetGame()
{
    return g_game;
}

void Notifications::SetDevice(NotificationDevice* device)
{
    g_device = device ? device : &g_engineDevice;
}

void Notifications::Initialise()
{
    if (g_manager)
        Deinitialise();
    g_manager = TAV_NEW(&s_memoryId) notifications::Manager;
    TavAppCallback::Add(kTavAppEventEnteredBackground, OnEnterBackground, kAppCallbackPriority);
    TavAppCallback::Add(kTavAppEventTerminating, OnEnterBackground, kAppCallbackPriority);
    TavAppCallback::Add(kTavAppEventEnteringForeground, OnEnterForeground, kAppCallbackPriority);
    TavNotifications::SetLocalNotificationCallback(OnLocalNotification);
    TavNotifications::SetRemoteNotificationCallback(OnRemoteNotification);

    TavDictionary templates;
    if (notificationjson::LoadObject(kTemplatesPath, &templates))
        ReadTemplates(templates.GetRoot());
    else
        TavDebug::Printf("Notifications: %s is missing or not a JSON object; no templates", kTemplatesPath);
    TavDictionary config;
    if (notificationjson::LoadObject(kConfigPath, &config))
        ReadConfiguration(config.GetRoot());
    else
        TavDebug::Printf("Notifications: %s is missing or not a JSON object; the defaults apply", kConfigPath);
    ToDeviceSetBadge(0);
}

void Notifications::Deinitialise()
{
    if (!g_manager)
        return;
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnEnterBackground);
    TavAppCallback::Remove(kTavAppEventTerminating, OnEnterBackground);
    TavAppCallback::Remove(kTavAppEventEnteringForeground, OnEnterForeground);
    if (TavNotifications::GetLocalNotificationCallback() == OnLocalNotification)
        TavNotifications::SetLocalNotificationCallback(nullptr);
    if (TavNotifications::GetRemoteNotificationCallback() == OnRemoteNotification)
        TavNotifications::SetRemoteNotificationCallback(nullptr);
    TAV_DELETE(g_manager);
    g_manager = nullptr;
}

bool Notifications::IsInitialised()
{
    return g_manager != nullptr;
}

void Notifications::ReadTemplates(const TavDictionaryEntry* root)
{
    if (!g_manager)
        return;
    g_manager->templates.Clear();
    if (!root || root->type != kTavDictionaryObject)
        return;
    for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(root, 0); member;
         member = TavDictionaryEntry::GetNext(member))
        TavDictionaryEntry::AddCopy(g_manager->templates.GetRoot(), member);
}

void Notifications::ReadConfiguration(const TavDictionaryEntry* root)
{
    if (g_manager && root && root->type == kTavDictionaryObject)
        ReadSettings(*g_manager, root);
}

Notifications::Settings* Notifications::GetSettings()
{
    return g_manager ? &g_manager->settings : nullptr;
}

void Notifications::RegisterSituation(const char* name, SituationHandler handler)
{
    if (!g_manager)
        return;
    notifications::SituationEntry entry;
    entry.name.AssignCString(name ? name : "");
    entry.handler = handler;
    g_manager->registry.push_back(entry);
}

bool Notifications::WasOpenedFromNotification()
{
    return g_manager && g_manager->opened;
}

const TavStringT& Notifications::GetOpenedNotificationKey()
{
    static const TavStringT kEmpty;
    return g_manager ? g_manager->current.key : kEmpty;
}

NotificationData* Notifications::GetCurrentNotification()
{
    return g_manager ? &g_manager->current : nullptr;
}

int32_t Notifications::GetNumPermissionRequests()
{
    return g_manager ? g_manager->settings.numPermissionRequests : -1;
}

int32_t Notifications::GetNumPlacedLastPass()
{
    return g_manager ? g_manager->placedLastPass : 0;
}

void Notifications::GetLastFiredDueTime(int64_t* outDueTime)
{
    *outDueTime = 0;
    TavDictionary file;
    if (!notificationjson::LoadObject(kSchedulePath, &file))
        return;
    if (const TavDictionaryEntry* fired = LastFired(file))
        notificationjson::ReadInteger(fired, "dueTime", outDueTime);
}

void Notifications::GetLastFiredKey(TavStringT* outKey)
{
    outKey->AssignCString("N/A");
    TavDictionary file;
    if (!notificationjson::LoadObject(kSchedulePath, &file))
        return;
    if (const TavDictionaryEntry* fired = LastFired(file))
        notificationjson::ReadString(fired, "key", outKey);
}

int32_t Notifications::GetTypeOfKey(const TavStringT& key)
{
    return GetTypeOfKey(key.CStr());
}

int32_t Notifications::GetTypeOfKey(const char* key)
{
    const size_t length = key ? std::strlen(key) : 0;
    for (int32_t type = 0; type < kTypeCount; ++type)
        if (AgreeOverShorter(key ? key : "", length, kTypeNames[type], std::strlen(kTypeNames[type])))
            return type;
    return kTypeUnknown;
}

std::unique_ptr<NotificationData> Notifications::CreateNotificationData(const char* templateName)
{
    if (!g_manager || !templateName)
        return nullptr;
    const TavDictionaryEntry* source = TavDictionaryEntry::GetEntry(g_manager->templates.GetRoot(), templateName, 1);
    if (!source)
        return nullptr;
    auto record = std::make_unique<NotificationData>();
    record->dueTime = notifications::Now();
    record->ReadFromJSON(source->type == kTavDictionaryObject ? source : nullptr);
    return record;
}

void Notifications::InsertScheduled(std::unique_ptr<NotificationData> record)
{
    if (!g_manager || !record)
        return;
    auto& schedule = g_manager->schedule;
    const auto later = std::find_if(schedule.begin(), schedule.end(),
                                    [&](const auto& other) { return other->dueTime > record->dueTime; });
    schedule.insert(later, std::move(record));
}

std::span<const std::unique_ptr<NotificationData>> Notifications::GetSchedule()
{
    if (!g_manager)
        return {};
    return g_manager->schedule;
}

void Notifications::ClearSchedule()
{
    if (g_manager)
        g_manager->schedule.clear();
}

void Notifications::OnEnterBackground(int32_t, const TavAppCallbackData*)
{
    RebuildSchedule();
}

void Notifications::RebuildSchedule()
{
    if (!g_manager)
        return;
    g_manager->opened = false;
    ToDeviceCancelAll();
    g_manager->schedule.clear();

    AddSituationNotifications();
    AddSleepNotification();
    AddResourceNotifications();
    AddRepairNotifications();
    AddQuestSkipNotification();
    while (!ApplyScheduleRules()) {
    }

    const int64_t now = notifications::Now();
    int32_t handed = 0;
    for (const auto& record : g_manager->schedule) {
        if (handed == kDeviceLimit)
            break;
        ScheduleOnDevice(*record, now);
        ++handed;
    }
    g_manager->placedLastPass = handed;
    WriteScheduleFile(*g_manager);
    g_manager->schedule.clear();
}

void Notifications::OnEnterForeground(int32_t, const TavAppCallbackData*)
{
    ToDeviceCancelAll();
    ToDeviceSetBadge(0);
}

void Notifications::OnLocalNotification(const char* payload, int32_t mode)
{
    if (!g_manager)
        return;
    const bool notInForeground = mode != 0;
    // A situation reminder that arrives during play would restage the
    // character under the player's hands.
    if (!notInForeground && IsSituationPayload(payload))
        return;
    Receive(*g_manager, payload, notInForeground);
}

int32_t Notifications::OnRemoteNotification(const char* payload, int32_t mode)
{
    if (!g_manager || mode == 3)
        return 1;
    // A pushed reminder is filtered as a local one is.
    if (mode == 0 && IsSituationPayload(payload))
        return 1;
    Receive(*g_manager, payload, mode != 0);
    return 1;
}

void Notifications::DispatchSituations()
{
    if (!g_manager)
        return;
    notifications::Manager& manager = *g_manager;
    manager.dispatching = &manager.current;
    const TavStringT& key = manager.current.key;
    // A handler may register another; walk by index over the entries present
    // when dispatch began.
    const size_t count = manager.registry.size();
    for (size_t i = 0; i < count; ++i) {
        const notifications::SituationEntry& entry = manager.registry[i];
        const size_t n = std::min<size_t>(entry.name.GetLength(), key.GetLength());
        if (std::memcmp(key.CStr(), entry.name.CStr(), n) != 0 || n != entry.name.GetLength())
            continue;
        if (entry.handler)
            entry.handler(manager.current.GetData().GetRoot());
    }
    manager.dispatching = nullptr;
}
