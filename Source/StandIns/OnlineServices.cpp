#include "OnlineServices.h"

#include "StandInRecord.h"
#include "TavCrashLogger.h"
#include "TavFile.h"
#include "TavSvcs.h"
#include "TavSvcsDLC.h"
#include "TavSvcsSettings.h"

#include <cstdio>
#include <string>

namespace {

std::string g_settingsFile;
bool g_online = false;
OnlineServicesContentHooks g_content;

const char* StateName(int32_t state)
{
    switch (state) {
    case TavSvcs::kStateNoUser:
        return "no user";
    case TavSvcs::kStateSigningIn:
        return "signing in";
    case TavSvcs::kStateCoreIdChanged:
    case TavSvcs::kStateUserChanged:
        return "restart needed";
    case TavSvcs::kStateConnected:
        return "connected";
    default:
        return "?";
    }
}

// Starts the services client from the online settings; offline (nothing
// sent, the crash logger included) without them.
void StartServicesClient()
{
    const std::string path = !g_settingsFile.empty()
                                 ? g_settingsFile
                                 : std::string(TavFile::GetDocumentsDirectory() ? TavFile::GetDocumentsDirectory()
                                                                                  : ".") +
                                       "/online.json";
    TavSvcsSettings settings;
    const TavSvcsSettingsFile::Status status = TavSvcsSettingsFile::Load(path.c_str(), settings);
    if (status == TavSvcsSettingsFile::kMissing && g_settingsFile.empty()) {
        std::printf("online services: offline (no portal configured)\n");
        return;
    }
    if (status != TavSvcsSettingsFile::kLoaded) {
        std::printf("online services: offline (%s: %s)\n", path.c_str(), TavSvcsSettingsFile::DescribeStatus(status));
        return;
    }
    if (!settings.crashLoggerURL.empty())
        TavCrashLogger::SetURL(settings.crashLoggerURL.c_str());
    TavSvcsCoreSettings core;
    core.online = settings;
    g_online = TavSvcs::Initialise(core);
    std::printf("online services: %s (%s)\n", g_online ? "on" : "offline", settings.portalURL.c_str());
}

} // namespace

void OnlineServices::SetContentHooks(const OnlineServicesContentHooks& hooks)
{
    g_content = hooks;
}

void OnlineServices::SetSettingsFile(const char* path)
{
    g_settingsFile = path ? path : "";
}

void OnlineServices::FormatStatus(char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    if (!g_online || !TavSvcs::IsInitialised()) {
        std::snprintf(out, capacity, "online: offline");
        return;
    }
    const char* coreId = TavSvcs::GetCoreId();
    const char* content = TavSvcsDLC::GetVersion();
    if (content[0])
        std::snprintf(out, capacity, "online: %s, core id %s, content %s", StateName(TavSvcs::GetState()),
                      coreId ? coreId : "none", content);
    else
        std::snprintf(out, capacity, "online: %s, core id %s", StateName(TavSvcs::GetState()),
                      coreId ? coreId : "none");
}

void OnlineServices::Initialise()
{
    standins::Record("OnlineServices::Initialise");
    StartServicesClient();
    if (g_content.initialise)
        g_content.initialise();
}

void OnlineServices::Shutdown()
{
    standins::Record("OnlineServices::Shutdown");
    if (g_content.shutdown)
        g_content.shutdown();
    TavSvcs::Deinitialise();
    g_online = false;
}

void OnlineServices::Start()
{
    standins::Record("OnlineServices::Start");
    if (g_content.start)
        g_content.start();
}

int32_t OnlineServices::WaitForPortal([[maybe_unused]] float seconds)
{
    standins::RecordF("OnlineServices::WaitForPortal", "%g", static_cast<double>(seconds));
    return 1;
}

void OnlineServices::Update([[maybe_unused]] float dt)
{
    standins::RecordF("OnlineServices::Update", "%g", static_cast<double>(dt));
    if (g_online) {
        TavSvcs::Update(dt);
        // Content messages go to the content prompts (one they refuse stays
        // pending for a later frame); the others are handed back to their
        // services, no hub reads them yet.
        TavSvcsMessage* message = TavSvcs::GetFirstMessage();
        while (message) {
            if (message->GetType() == TavSvcsMessage::kDLC && g_content.onMessage &&
                !g_content.onMessage(message->GetDLCMessage()))
                message = TavSvcs::RemoveMessage(message);
            else
                message = TavSvcs::ProcessMessage(message);
        }
    }
    if (g_content.update)
        g_content.update();
}

void OnlineServices::Stop()
{
    standins::Record("OnlineServices::Stop");
    if (g_content.stop)
        g_content.stop();
}

void OnlineServices::StopAll()
{
    standins::Record("OnlineServices::StopAll");
}
