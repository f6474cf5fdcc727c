/*
 * Runs the services client and the installed content hooks through one shared lifecycle.
 * Initialise reads the settings and sets g_online, which gates the client's work in Start, Update
 * and Stop, while the hooks run online or offline. The client's part comes before the hook, except
 * in Shutdown, where the hook runs while the client is still up. The settings file and the hooks
 * have to be set before Initialise to count there. Update also works through the client's messages
 * and makes the profile choices that would otherwise wait for a player.
 */
#include "OnlineServices.h"

#include "ProfileSync.h"

#include "StandInRecord.h"
#include "TavCrashLogger.h"
#include "TavFile.h"
#include "TavSvcs.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsMetrics.h"
#include "TavSvcsProfileChangesets.h"
#include "TavSvcsDLC.h"
#include "TavSvcsSettings.h"

#include <cstdio>
#include <string>

namespace {

// Empty means the default path; StartServicesClient also uses this to tell a file that was asked
// for from one that is merely looked for.
std::string g_settingsFile;
bool g_online = false;
OnlineServicesContentHooks g_content;

// Gives short status text for the overlay. Both change states read the same there, and a state
// outside the list gives a question mark instead of failing.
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
    // A file set by the caller wins. Otherwise the documents folder is used, or the working
    // directory when that folder is null, which gives "./online.json".
    const std::string path = !g_settingsFile.empty()
                                 ? g_settingsFile
                                 : std::string(TavFile::GetDocumentsDirectory() ? TavFile::GetDocumentsDirectory()
                                                                                  : ".") +
                                       "/online.json";
    TavSvcsSettings settings;
    const TavSvcsSettingsFile::Status status = TavSvcsSettingsFile::Load(path.c_str(), settings);
    // A missing default file is the ordinary offline case. A missing file that was set explicitly
    // falls through to the next check, so its path and status are printed.
    if (status == TavSvcsSettingsFile::kMissing && g_settingsFile.empty()) {
        std::printf("online services: offline (no portal configured)\n");
        return;
    }
    if (status != TavSvcsSettingsFile::kLoaded) {
        std::printf("online services: offline (%s: %s)\n", path.c_str(), TavSvcsSettingsFile::DescribeStatus(status));
        return;
    }
    // Set before the client starts, so the crash logger has its address even if Initialise then
    // answers false.
    if (!settings.crashLoggerURL.empty())
        TavCrashLogger::SetURL(settings.crashLoggerURL.c_str());
    TavSvcsCoreSettings core;
    core.online = settings;
    // The flag follows the client's own answer: loaded settings alone do not make the program
    // online.
    g_online = TavSvcs::Initialise(core);
    std::printf("online services: %s (%s)\n", g_online ? "on" : "offline", settings.portalURL.c_str());
}

} // namespace

// The hooks are copied, so the caller's struct need not outlive the call, but later changes to it
// have no effect here.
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
    // With no buffer or no room nothing is written, not even a terminator.
    if (!out || capacity == 0)
        return;
    if (!g_online || !TavSvcs::IsInitialised()) {
        std::snprintf(out, capacity, "online: offline");
        return;
    }
    const char* coreId = TavSvcs::GetCoreId();
    const char* content = TavSvcsDLC::GetVersion();
    // The content part appears only when the version text is not empty. snprintf returns the
    // length the full text needs, not what fitted: a 60-character line in a 40-byte buffer returns
    // 60.
    const int written = content[0] ? std::snprintf(out, capacity, "online: %s, core id %s, content %s",
                                             StateName(TavSvcs::GetState()), coreId ? coreId : "none", content)
                             : std::snprintf(out, capacity, "online: %s, core id %s", StateName(TavSvcs::GetState()),
                                             coreId ? coreId : "none");
    int used = written;
    // Appending needs used to be below capacity. Without that test a cut line would put the write
    // position past the buffer and make the unsigned remainder wrap to a huge size.
    if (TavSvcsGameProfile::IsLoaded() && used > 0 && static_cast<size_t>(used) < capacity) {
        const TavSvcsProfileRecord record = TavSvcsGameProfile::GetRecord();
        const int more =
            std::snprintf(out + used, capacity - static_cast<size_t>(used), ", profile %lld r%lld",
                          static_cast<long long>(record.entry.id), static_cast<long long>(record.entry.revisionVersion));
        // A failed format leaves the length as it was. A cut profile part pushes it to capacity or
        // beyond, so the shop part is then skipped.
        used = more > 0 ? used + more : used;
    }
    const char* shop = TavSvcsGameShop::GetCurrentShopId();
    if (shop[0] && used > 0 && static_cast<size_t>(used) < capacity)
        std::snprintf(out + used, capacity - static_cast<size_t>(used), ", shop %s", shop);
}

void OnlineServices::Initialise()
{
    standins::Record("OnlineServices::Initialise");
    StartServicesClient();
    // Runs even when the client stayed offline, and after it was started, so the hook can already
    // use it when online.
    if (g_content.initialise)
        g_content.initialise();
}

void OnlineServices::Shutdown()
{
    standins::Record("OnlineServices::Shutdown");
    // The content side closes first, while the client it may depend on is still initialised.
    if (g_content.shutdown)
        g_content.shutdown();
    TavSvcs::Deinitialise();
    g_online = false;
}

void OnlineServices::Start()
{
    standins::Record("OnlineServices::Start");
    if (g_online) {
        // The shop's catalogue (the cached one of this version, else the
        // bundle's) and an analytics session, until the game's own shop and
        // analytics take them over.
        TavSvcsGameShop::LoadData("Media/Metadata/shop.json");
        // A session that is already active is left running, so calling Start again does not open a
        // second one.
        if (TavSvcsMetrics::IsInitialised() && !TavSvcsMetrics::IsSessionActive())
            TavSvcsMetrics::Start(nullptr, 0);
    }
    if (g_content.start)
        g_content.start();
}

// Answers 1 at once; the seconds are only recorded and nothing is waited for.
int32_t OnlineServices::WaitForPortal([[maybe_unused]] float seconds)
{
    standins::RecordF("OnlineServices::WaitForPortal", "%g", static_cast<double>(seconds));
    return 1;
}

namespace {

// Makes the choice a profile message asks for. Update still passes the same message to
// ProcessMessage afterwards.
void ChooseForThePlayer(const TavSvcsProfileMessage& profile)
{
    switch (profile.GetType()) {
    case TavSvcsProfileMessage::kProfileList:
        // Entry 0 exists only when the list is not empty; an empty list leaves the choice unmade.
        if (profile.GetProfileList()->GetCount() > 0)
            TavSvcsGameProfile::AcceptRemote(profile.GetProfileList()->GetEntry(0));
        break;
    case TavSvcsProfileMessage::kConflict:
        TavSvcsGameProfile::AcceptLocal();
        break;
    case TavSvcsProfileMessage::kChangesets: {
        TavSvcsProfileChangesetList applied;
        // A save is asked for only when the call succeeds and at least one changeset was applied,
        // so an empty result causes no needless save.
        if (TavSvcsGameProfile::ApplyChangesets(&applied) && applied.GetCount() > 0)
            ProfileSync::RequestSave();
        break;
    }
    default:
        break;
    }
}

} // namespace

void OnlineServices::Update([[maybe_unused]] float dt)
{
    standins::RecordF("OnlineServices::Update", "%g", static_cast<double>(dt));
    if (g_online) {
        TavSvcs::Update(dt);
        // No hub reads the messages yet. Content messages go to the content
        // prompts (one they refuse stays pending for a later frame); the
        // others are handed back to their services. The profile's choices
        // are made for the player so that its sync never waits for a screen
        // that is not built: this device's profile is kept (the list names it
        // first, and a conflict keeps the device's data) and waiting
        // changesets are applied.
        TavSvcsMessage* message = TavSvcs::GetFirstMessage();
        while (message) {
            // With no onMessage hook a content message takes the ordinary path to ProcessMessage
            // below.
            if (message->GetType() == TavSvcsMessage::kDLC && g_content.onMessage &&
                !g_content.onMessage(message->GetDLCMessage())) {
                // The loop goes on from the returned message, and the continue keeps a refused
                // message from also reaching ProcessMessage.
                message = TavSvcs::RemoveMessage(message);
                continue;
            }
            if (const auto* profile = static_cast<const TavSvcsProfileMessage*>(message->GetProfileMessage()))
                ChooseForThePlayer(*profile);
            // A newer catalogue is taken at once.
            if (message->GetType() == TavSvcsMessage::kShop &&
                TavSvcsGameShop::GetMessageType(static_cast<TavSvcsShopMessage*>(message->GetShopMessage())) == 1)
                TavSvcsGameShop::TakeNewCatalogue();
            message = TavSvcs::ProcessMessage(message);
        }
    }
    // Runs after the messages, so the prompts update in the same frame in which they received one;
    // offline it still runs.
    if (g_content.update)
        g_content.update();
}

void OnlineServices::Stop()
{
    standins::Record("OnlineServices::Stop");
    // The online flag is tested first, so the metrics are not asked about a session when the
    // client never started.
    if (g_online && TavSvcsMetrics::IsSessionActive())
        TavSvcsMetrics::Stop();
    if (g_content.stop)
        g_content.stop();
}

// Leaves the client, the metrics session and the hooks as they are; Stop and Shutdown are what end
// them.
void OnlineServices::StopAll()
{
    standins::Record("OnlineServices::StopAll");
}
