/*
 * Connects the game to the online services: it starts a client from a settings file, passes
 * lifecycle calls on to the game object and GameServices, and hands the client's messages to
 * whoever handles them. The state sits in one Module reached through M(), and Running() decides
 * whether the client is driven at all. Initialise reads the settings and starts the client,
 * WaitForPortal can block until the first answers are in, and Update then does the work of each
 * frame. The game, a scripted client and the settings path are read during Initialise, so they
 * have to be set before it. Without a game object or usable settings the calls still work and skip
 * the parts that need them.
 */
#include "OnlineServices.h"

#include "GameMetadata.h"
#include "GameServices.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavNotifications.h"
#include "TavSvcs.h"
#include "TavSvcsDLC.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsPortal.h"
#include "TavSvcsSettings.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The product name the services' stored files and requests already carry
// (the profile file, the metadata version file, the portal's hash): kept so
// that a player's stored data is found again.
constexpr const char* kProductName = "Tumbo";
// The same step in two units, one for sleeping and one for counting; change both together or
// WaitForPortal misjudges its time limit.
constexpr uint32_t kWaitStepMicroseconds = 100000;
constexpr int32_t kWaitStepMilliseconds = 100;

struct Module {
    std::string settingsFile;
    // Holds the text behind the pointer that GetSettingsPath returns for the default path.
    std::string defaultSettingsFile;
    // The client was started from the online settings.
    bool online = false;
    // A scripted client was given (tests): it runs without a start.
    bool scripted = false;
    // The settings the hub keeps: the security frame for the crash logger's
    // address and the store link of the forced-update popup.
    TavSvcsSettings settings;
    std::string updateLink;
    // Set once the game has delivered a device token; from then on Update stops asking for it.
    bool tokenSent = false;
    OnlineServicesGame* game = nullptr;
    TavSvcsOnlineClient engineClient;
    // Points into this same object by default, so a copied Module would still use the first one's
    // client. SetClient turns null back into this default, which is why callers don't test it.
    OnlineServicesClient* client = &engineClient;
};

// The module is built on first use, so setters called early during startup find it ready.
Module& M()
{
    static Module s_module;
    return s_module;
}

// A scripted client counts as running although online stays false, so tests can drive updates
// without a settings file.
bool Running()
{
    return M().online || M().scripted;
}

// The client's operations, through the seam.
OnlineServicesClient& Client()
{
    return *M().client;
}
int32_t ClientUpdate(float dt)
{
    return Client().Update(dt);
}
TavSvcsMessage* FirstMessage()
{
    return Client().GetFirstMessage();
}
// For a message that has been dealt with; returns the next one to look at.
TavSvcsMessage* HandBack(TavSvcsMessage* message)
{
    return Client().ProcessMessage(message);
}
// For a message that nobody has handled yet; returns the next one, just as HandBack does, so a
// loop can use either.
TavSvcsMessage* LeavePending(TavSvcsMessage* message)
{
    return Client().RemoveMessage(message);
}

bool Tracing()
{
    return M().game && M().game->TracesCalls();
}

void Trace(const char* call, const char* argument = nullptr)
{
    if (Tracing())
        M().game->Trace(call, argument);
}

// The number is formatted only when somebody traces. %g keeps six significant digits, so a step of
// 0.1f appears as "0.1" and not with its float tail.
void TraceValue(const char* call, float value)
{
    if (!Tracing())
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    M().game->Trace(call, text);
}

const char* StateName(int32_t state)
{
    switch (state) {
    case TavSvcs::kStateNoUser: return "no user";
    case TavSvcs::kStateSigningIn: return "signing in";
    // Both changes call for the same reaction, so they share one label.
    case TavSvcs::kStateCoreIdChanged:
    case TavSvcs::kStateUserChanged: return "restart needed";
    case TavSvcs::kStateConnected: return "connected";
    default: return "?";
    }
}

// The hub's own member of the online settings file: the store link the
// forced-update popup opens. Kept only when the security frame accepts it.
std::string ReadUpdateLink(const std::string& path, const TavSvcsSettings& settings)
{
    TavDictionary file;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return {};
    std::string text;
    char buffer[4096];
    size_t got = 0;
    // Reading stops once 1 MiB has been collected, so an oversized file reaches the parser cut
    // short instead of filling memory.
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() < 1024 * 1024)
        text.append(buffer, got);
    std::fclose(in);
    if (file.LoadFromString(text.data(), text.size(), file.GetRoot()) != 1)
        return {};
    TavStringT link;
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(file.GetRoot(), "updateLink", 1);
    if (!entry || TavDictionaryEntry::GetString(entry, &link) != 1)
        return {};
    std::string value(link.CStr(), link.GetLength());
    if (!TavSvcsSettingsFile::IsURLAllowed(settings, value)) {
        std::printf("online services: the update link %s is not allowed; the update popup opens nothing\n",
                    value.c_str());
        return {};
    }
    return value;
}

// Starts the services client from the online settings; offline (nothing
// sent, the crash logger included) without them. The keys come only from
// that file.
void StartServicesClient()
{
    Module& m = M();
    const char* documents = TavFile::GetDocumentsDirectory();
    // A path set by SetSettingsFile wins. Otherwise it is online.json in the documents directory,
    // or "./online.json" when there is no such directory.
    const std::string path = !m.settingsFile.empty() ? m.settingsFile : std::string(documents ? documents : ".") +
                                                                             "/online.json";
    TavSvcsSettings settings;
    const TavSvcsSettingsFile::Status status = TavSvcsSettingsFile::Load(path.c_str(), settings);
    // A missing default file is the ordinary offline case. A missing file that was named
    // explicitly falls through to the next check, which prints its path and status.
    if (status == TavSvcsSettingsFile::kMissing && m.settingsFile.empty()) {
        std::printf("online services: offline (no portal configured)\n");
        return;
    }
    if (status != TavSvcsSettingsFile::kLoaded) {
        std::printf("online services: offline (%s: %s)\n", path.c_str(), TavSvcsSettingsFile::DescribeStatus(status));
        return;
    }
    // Done before Initialise, so the crash logger already has its address while the client starts.
    if (!settings.crashLoggerURL.empty())
        m.client->SetCrashLoggerURL(settings.crashLoggerURL.c_str());
    m.updateLink = ReadUpdateLink(path, settings);
    TavSvcsCoreSettings core;
    core.online = settings;
    core.productName = kProductName;
    core.serviceFlags = kTavSvcsAllServices;
    // Kept for ApplyPortalConfiguration, which later checks the portal's logging address against
    // these same settings.
    m.settings = settings;
    m.online = m.client->Initialise(core);
    std::printf("online services: %s (%s)\n", m.online ? "on" : "offline", settings.portalURL.c_str());
}

// A new portal configuration: marketing rules, purchases, then the crash
// logger's address and core id.
void ApplyPortalConfiguration()
{
    Module& m = M();
    const TavDictionaryEntry* adRules = m.client->GetPortalObject("adRules");
    if (m.game) {
        m.game->ApplyAdRules(adRules);
        m.game->EnablePurchasesOnlineSession();
    }
    const char* logging = m.client->GetPortalURL("logging");
    if (logging && logging[0]) {
        // The portal's reply may name any host: the crash logs (with the
        // core id) go only where the online settings allow.
        if (TavSvcsSettingsFile::IsURLAllowed(m.settings, logging)) {
            m.client->SetCrashLoggerURL(logging);
        } else {
            TavDebug::Printf("online services: the portal's logging address %s is not allowed; the crash logger "
                             "keeps its own",
                             logging);
        }
    }
    // The core id is passed on even when the portal's logging address was missing or refused,
    // because the logger then still uses its earlier address.
    const char* coreId = m.client->GetCoreId();
    if (coreId && coreId[0])
        m.client->SetCrashLoggerCoreId(coreId);
}

void QueueUpdatePopup()
{
    if (M().game)
        M().game->QueuePopup(OnlineServices::kUpdatePopup, "TXT_UPDATE_TITLE", "TXT_UPDATE_MESSAGE", "TXT_OK",
                             &OnlineServices::OpenUpdateLink, nullptr);
}

// A portal message without a portal part is no forced update and is treated as a configuration.
bool IsForcedUpdate(const TavSvcsMessage* message)
{
    const TavSvcsPortalMessage* portal = message->GetPortalMessage();
    return portal && portal->IsForceClientUpdate();
}

void ProcessMessages()
{
    Module& m = M();
    TavSvcsMessage* message = FirstMessage();
    while (message) {
        // Starts false for each message, so types without a case, and content messages while no
        // game is set, stay pending.
        bool handled = false;
        switch (message->GetType()) {
        case TavSvcsMessage::kPortal:
            if (IsForcedUpdate(message)) {
                // Offered again every frame while the portal keeps the flag,
                // so the popup returns once closed.
                QueueUpdatePopup();
            } else {
                ApplyPortalConfiguration();
                handled = true;
            }
            break;
        case TavSvcsMessage::kDLC:
            handled = m.game && m.game->OnContentMessage(message->GetDLCMessage());
            break;
        case TavSvcsMessage::kProfile: handled = GameServices::OnProfileMessage(message->GetProfileMessage()); break;
        case TavSvcsMessage::kShop: handled = GameServices::OnShopMessage(message->GetShopMessage()); break;
        default: break;
        }
        // Both calls return the following message. Leaving a branch without one of them would make
        // the loop handle the same message forever.
        message = handled ? HandBack(message) : LeavePending(message);
    }
}

} // namespace

// The hub keeps only the pointer and never deletes it, so the object must outlive its use here or
// be detached with null.
void OnlineServices::SetGame(OnlineServicesGame* game)
{
    M().game = game;
}

// Null brings back the built-in client and ends scripted mode. The online flag is left alone, so
// switch clients before Initialise.
void OnlineServices::SetClient(OnlineServicesClient* client)
{
    Module& m = M();
    m.client = client ? client : &m.engineClient;
    m.scripted = client != nullptr;
}

void OnlineServices::SleepMicroseconds(uint32_t microseconds)
{
    usleep(microseconds);
}

void OnlineServices::SetSettingsFile(const char* path)
{
    M().settingsFile = path ? path : "";
}

// The pointer refers to a string in the module; copy it if it has to survive a later call here or
// to SetSettingsFile.
const char* OnlineServices::GetSettingsPath()
{
    Module& m = M();
    if (m.settingsFile.empty()) {
        const char* documents = TavFile::GetDocumentsDirectory();
        m.defaultSettingsFile = std::string(documents ? documents : ".") + "/online.json";
        return m.defaultSettingsFile.c_str();
    }
    return m.settingsFile.c_str();
}

// Builds the line piece by piece and cuts it at the capacity. It asks the engine's services
// directly, so a scripted client that was never started shows as offline.
void OnlineServices::FormatStatus(char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    if (!M().online || !TavSvcs::IsInitialised()) {
        std::snprintf(out, capacity, "online: offline");
        return;
    }
    const char* coreId = TavSvcs::GetCoreId();
    const char* content = TavSvcsDLC::GetVersion();
    const int written = content[0] ? std::snprintf(out, capacity, "online: %s, core id %s, content %s",
                                                   StateName(TavSvcs::GetState()), coreId ? coreId : "none", content)
                                   : std::snprintf(out, capacity, "online: %s, core id %s",
                                                   StateName(TavSvcs::GetState()), coreId ? coreId : "none");
    int used = written;
    // snprintf returns the length it wanted, not what fitted. "online: connected, core id none"
    // needs 31 characters: with a capacity of 20 the test fails and nothing is added, where the
    // subtraction would otherwise wrap to a huge size.
    if (TavSvcsGameProfile::IsLoaded() && used > 0 && static_cast<size_t>(used) < capacity) {
        const TavSvcsProfileRecord record = TavSvcsGameProfile::GetRecord();
        const int more = std::snprintf(out + used, capacity - static_cast<size_t>(used), ", profile %lld r%lld",
                                       static_cast<long long>(record.entry.id),
                                       static_cast<long long>(record.entry.revisionVersion));
        used = more > 0 ? used + more : used;
    }
    const char* shop = TavSvcsGameShop::GetCurrentShopId();
    if (shop[0] && used > 0 && static_cast<size_t>(used) < capacity)
        std::snprintf(out + used, capacity - static_cast<size_t>(used), ", shop %s", shop);
}

// The client is tried first, but the game's content, purchases and metrics start whether or not it
// came online.
void OnlineServices::Initialise()
{
    Module& m = M();
    Trace("OnlineServices::Initialise");
    StartServicesClient();
    if (m.game) {
        m.game->InitialiseContent();
        m.game->InitialisePurchases(kProductName);
        m.game->StartMetrics();
    }
    // A player who already went through the push prompt gets a fresh token.
    if (TavNotifications::IsRegistered())
        TavNotifications::RegisterForRemoteNotifications();
}

void OnlineServices::Shutdown()
{
    Module& m = M();
    Trace("OnlineServices::Shutdown");
    if (m.game) {
        m.game->ShutdownPurchases();
        m.game->ShutdownContent();
        m.game->StopMetrics();
    }
    // A scripted client was never initialised here, so only an online one is closed. Clearing the
    // flag afterwards keeps a second Shutdown from closing it again.
    if (m.online)
        m.client->Deinitialise();
    m.online = false;
}

void OnlineServices::Start()
{
    Module& m = M();
    Trace("OnlineServices::Start");
    // GameServices starts before the content and Game Center; Stop takes them down in the opposite
    // order.
    GameServices::Start();
    if (m.game) {
        m.game->StartContent();
        m.game->StartGameCenter();
    }
}

// Blocks in steps of 100 ms until the portal is reachable and both the metadata and the shop are
// settled, or until time runs out. Returns the number of steps taken, 0 when no client runs.
int32_t OnlineServices::WaitForPortal(float seconds)
{
    Module& m = M();
    TraceValue("OnlineServices::WaitForPortal", seconds);
    // Without a client (no online settings) there is nothing to wait for.
    if (!Running())
        return 0;
    // The limit is checked after a step, so 0.25 seconds gives 250 ms and ends after the third
    // step at 300. Zero or a negative time still runs one step.
    const int32_t limit = seconds > 0.0f ? static_cast<int32_t>(seconds * 1000.0f) : 0;
    int32_t elapsed = 0;
    int32_t steps = 0;
    bool requested = false;
    bool metadataDone = false;
    bool shopAnswered = false;
    for (;;) {
        // Sleeping goes through the client, so a scripted one can replace the real delay. Elapsed
        // time is counted in steps, not measured.
        m.client->SleepMicroseconds(kWaitStepMicroseconds);
        ++steps;
        const int32_t state = ClientUpdate(kWaitStepMilliseconds / 1000.0f);
        // Portal messages are applied here; a shop message says the shop has
        // answered; everything else waits for the per-frame update.
        TavSvcsMessage* message = FirstMessage();
        while (message) {
            if (message->GetType() == TavSvcsMessage::kPortal) {
                ApplyPortalConfiguration();
                message = HandBack(message);
                continue;
            }
            // The message is only noted here and stays pending, so ProcessMessages can still pass
            // it to GameServices.
            if (message->GetType() == TavSvcsMessage::kShop)
                shopAnswered = true;
            message = LeavePending(message);
        }
        elapsed += kWaitStepMilliseconds;
        // These endings come before the test for a reachable portal; an unreachable portal or a
        // needed restart would otherwise be waited on until the limit.
        if (elapsed >= limit || !GameServices::IsStarted() || state == TavSvcs::kPortalUnreachable ||
            state == TavSvcs::kRestartNeeded)
            break;
        if (state != TavSvcs::kPortalReachable)
            continue;
        const bool shopLoaded = GameServices::IsShopLoaded();
        if (GameMetadata::IsInitialised()) {
            // A refused request counts as finished (none runs) and is asked
            // for again on the next step.
            if (!requested)
                requested = GameMetadata::RequestUpdate() == 1;
            GameMetadata::Update();
            if (!GameMetadata::IsUpdating())
                metadataDone = true;
        } else {
            metadataDone = true;
        }
        // A loaded shop is waited for until its message arrives. If no shop is loaded there is
        // nothing to wait for, and the line below counts it as answered for good.
        if (shopLoaded && !shopAnswered)
            continue;
        shopAnswered = true;
        if (metadataDone)
            break;
    }
    return steps;
}

void OnlineServices::LoadProfile()
{
    GameServices::LoadProfile();
}

void OnlineServices::UnloadProfile()
{
    GameServices::UnloadProfile();
}

// Runs one frame. The client is updated before ProcessMessages, so messages it raises in this call
// can be handled in the same frame; the profile update comes last and also runs offline.
void OnlineServices::Update(float dt)
{
    Module& m = M();
    TraceValue("OnlineServices::Update", dt);
    if (!m.tokenSent && m.game) {
        char token[256];
        if (m.game->GetDeviceToken(token, sizeof token)) {
            if (Running())
                m.client->SetPushToken(token, true, true, true);
            m.tokenSent = true;
        }
    }
    if (m.game) {
        m.game->UpdateGameCenter();
        m.game->UpdateSocial();
    }
    if (Running()) {
        const int32_t state = ClientUpdate(dt);
        if (state == TavSvcs::kRestartNeeded) {
            if (m.game)
                m.game->ShowGameCenterResetPopup();
        } else if (state == TavSvcs::kPortalReachable) {
            // Called on each frame in which the client reports the portal as reachable, not just
            // on the change, so the receiver has to cope with repeats.
            GameServices::OnPortalOnline();
        }
    }
    if (m.game) {
        m.game->UpdateContent();
        m.game->UpdatePurchases();
    }
    if (Running())
        ProcessMessages();
    GameServices::UpdateProfile();
}

void OnlineServices::Stop()
{
    Module& m = M();
    Trace("OnlineServices::Stop");
    if (m.game) {
        m.game->StopGameCenter();
        m.game->StopContent();
    }
    GameServices::Stop();
}

// Stops the running services, then brings content and metrics up again. The client is not
// deinitialised and online keeps its value, so later Updates still drive it; purchases are not
// touched.
void OnlineServices::StopAll()
{
    Module& m = M();
    Trace("OnlineServices::StopAll");
    if (m.game) {
        m.game->StopMetrics();
        m.game->ShutdownContent();
    }
    if (m.online)
        TavSvcs::StopServices();
    if (m.game) {
        m.game->InitialiseContent();
        m.game->StartMetrics();
    }
}

// Result callback of the forced-update popup. The button and context are ignored, so whatever
// answer arrives opens the link, provided ReadUpdateLink accepted one.
void OnlineServices::OpenUpdateLink(const char*, int32_t, void*)
{
    Module& m = M();
    if (m.updateLink.empty() || !m.game)
        return;
    m.game->OpenURL(m.updateLink.c_str());
}

bool OnlineServices::WasTokenSent()
{
    return M().tokenSent;
}

// Puts back the state a test may have changed, except the settings path, which
// SetSettingsFile(nullptr) clears. The client is not closed here, and with online cleared a later
// Shutdown won't close it either, so call Shutdown first.
void OnlineServices::ResetForTesting()
{
    Module& m = M();
    m.tokenSent = false;
    m.online = false;
    m.scripted = false;
    m.settings = TavSvcsSettings{};
    m.updateLink.clear();
    m.game = nullptr;
    m.client = &m.engineClient;
}

