// Hostile bytes as a notification reader's input. The first byte chooses
// the reader: 0 the configuration, 1 the templates, 2 a received payload
// (local and remote, opened and during play), 3 "DOCUMENTS:Situations.json"
// applied at start. The sources and the schedule rules then run over what
// was read, so they meet the values too.

#include "Notifications.h"
#include "internal/NotificationJson.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavNotifications.h"


#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_folder;
int64_t g_now = 1000000;
uint32_t g_random = 7;

// Nothing reaches the device.
class SilentDevice final : public NotificationDevice {
public:
    void Schedule(const TavLocalNotification&) override {}
    void Cancel(const TavStringT&) override {}
    void CancelAll() override {}
    void SetBadgeNumber(int32_t) override {}
};

// A game with a resource and a repair running, a sleep just past and two
// repairs queued; no quest, no prompt shown, no popup queued.
class FuzzGame final : public NotificationGame {
public:
    int64_t GetNow() override { return g_now; }
    uint32_t NextRandom() override { return g_random = g_random * 1103515245u + 12345u; }
    void GetEventTimers(std::vector<NotificationTimer>& out) override
    {
        NotificationTimer timer;
        timer.kind = 2;
        timer.name.AssignCString("egg");
        timer.remaining = 4000;
        out.push_back(timer);
        timer.kind = 1;
        timer.name.AssignCString("dummy");
        timer.remaining = 4100;
        out.push_back(timer);
    }
    int64_t GetLastTimeSlept() override { return g_now - 10; }
    bool HasProfile() override { return true; }
    bool GetRepairName(const char*, TavStringT* out) override
    {
        out->AssignCString("Dummy");
        return true;
    }
    int32_t GetTrainingType(const char*) override { return 0; }
    int32_t GetRepairQueueCount() override { return 2; }
    int64_t GetRepairQueueSeconds() override { return int64_t{5000}; }
    bool GetQuestFreeSkipTime(int64_t*) override { return false; }
    int32_t GetPushDisplayCount() override { return 0; }
    void QueuePopup(const NotificationPopup&) override {}
};

SilentDevice g_silentDevice;
FuzzGame g_game;
NotificationManager g_notifications;

void Start()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_notifications_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(g_folder, error);
    });
    TavFile::SetResourceDirectory(g_folder.c_str());
    TavFile::SetDocumentsDirectory(g_folder.c_str());
    TavFile::InitialiseFileSystem();
    // Nothing reaches the device or the keychain.
    g_notifications.SetDevice(&g_silentDevice);
    TavNotifications::SetKeychain({});
    g_notifications.SetGame(&g_game);
    g_notifications.Initialise();
    g_notifications.RegisterSituation("situation", [](const TavDictionaryEntry*) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    *g_notifications.GetSettings() = Notifications::Settings();
    if (data[0] % 4 != 1) {
        // Templates for every source, so the rules have records to settle.
        static const char kTemplates[] =
            R"({"sleep":{"key":"sleep"},"resource_egg":{"key":"resource_egg"},)"
            R"("repair_gen_Dummy":{"key":"repair_gen_Dummy"},"repair_AllItemsFixed":{"key":"repair_AllItemsFixed"}})";
        TavDictionary templates;
        notificationjson::ParseObject(kTemplates, sizeof(kTemplates) - 1, &templates);
        g_notifications.ReadTemplates(templates.GetRoot());
    }
    switch (data[0] % 4) {
    case 0:
    case 1: {
        TavDictionary parsed;
        if (notificationjson::ParseObject(text, length, &parsed)) {
            if (data[0] % 4 == 0)
                g_notifications.ReadConfiguration(parsed.GetRoot());
            else
                g_notifications.ReadTemplates(parsed.GetRoot());
        }
        break;
    }
    case 2: {
        const std::string payload(text, length);
        g_notifications.OnLocalNotification(payload.c_str(), 0);
        g_notifications.OnLocalNotification(payload.c_str(), 1);
        g_notifications.OnRemoteNotification(payload.c_str(), 0);
        g_notifications.OnRemoteNotification(payload.c_str(), 2);
        g_notifications.GetCurrentNotification()->GetData();
        break;
    }
    default: {
        std::ofstream(g_folder + "/Situations.json", std::ios::binary).write(text, static_cast<std::streamsize>(length));
        g_notifications.ApplyDueSituation(g_now);
        break;
    }
    }
    // The rebuild without its files: sources and rules until settled.
    g_notifications.AddSleepNotification();
    g_notifications.AddResourceNotifications();
    g_notifications.AddRepairNotifications();
    for (int32_t pass = 0; pass < 100000 && !g_notifications.ApplyScheduleRules(); ++pass) {
    }
    g_notifications.ClearSchedule();
    return 0;
}
