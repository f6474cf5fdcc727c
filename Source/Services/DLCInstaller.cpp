#include "DLCInstaller.h"

#include "TavSvcs.h"
#include "TavSvcsDLC.h"

#include <cstdlib>

namespace {

constexpr int32_t kSaltCapacity = 4;

struct InstallerState {
    DLCInstallerGame* game = nullptr;
    int32_t prompt = DLCInstaller::kIdle;
    int32_t bundleId = -1;
    // The bundle this run installed and activated (-1: none). The service may
    // announce a bundle again while its pop-up is up; that announcement waits
    // through the restart and would ask for content already in use.
    int32_t installedBundleId = -1;
    TavSvcsDLCInstallResult request;
    FileSecuritySalts salts{kSaltCapacity};
    bool initialised = false;
};

InstallerState& State()
{
    static InstallerState state;
    return state;
}

DLCInstallerGame& InstallerGame()
{
    static DLCInstallerGame none;
    DLCInstallerGame* game = State().game;
    return game ? *game : none;
}

int32_t RequestInstall(int32_t bundleId, TavSvcsDLCInstallResult* result)
{
    return InstallerGame().RequestInstall(bundleId, result);
}

int32_t Activate()
{
    return InstallerGame().ActivateInstalledBundle(State().salts);
}

// The salts of the online settings for the content versions 1 to 3; none
// is built into the program.
void LoadSalts()
{
    InstallerState& state = State();
    state.salts.Clear();
    const auto* salts = InstallerGame().ContentSalts();
    if (!salts)
        return;
    for (int32_t version = 1; version <= 3; ++version)
        for (const auto& [text, salt] : *salts)
            if (std::atoi(text.c_str()) == version)
                state.salts.Add(salt.c_str(), version);
}

} // namespace

namespace DLCInstaller {

void SetGame(DLCInstallerGame* game)
{
    State().game = game;
}

void Initialise()
{
    InstallerState& state = State();
    state.prompt = kIdle;
    LoadSalts();
    Activate();
    state.initialised = true;
}

void Start()
{
    State().prompt = kIdle;
}

void Stop() {}

void Shutdown()
{
    State().installedBundleId = -1;
    State().salts.Clear();
    State().initialised = false;
}

bool OnServiceMessage(const TavSvcsDLCMessage* message)
{
    InstallerState& state = State();
    if (!message || message->GetState() != TavSvcsDLCMessage::kUpdateAvailable)
        return false;
    if (state.prompt != kIdle)
        return false;
    // Taken without a word: its content is already installed.
    if (message->GetBundleId() == state.installedBundleId)
        return true;
    state.prompt = kPopupShown;
    state.bundleId = message->GetBundleId();
    InstallerGame().ShowInstallPopup(message->GetNotificationText());
    return true;
}

void OnInstallPopupClosed()
{
    if (State().prompt == kPopupShown)
        State().prompt = kInstallWanted;
}

void Update()
{
    InstallerState& state = State();
    switch (state.request.GetState()) {
    case TavSvcsDLCInstallResult::kIdle:
        // A busy service refuses; the next frame asks again.
        if (state.prompt == kInstallWanted)
            RequestInstall(state.bundleId, &state.request);
        break;
    case TavSvcsDLCInstallResult::kPending:
        break;
    case TavSvcsDLCInstallResult::kInstalled:
        if (Activate() == 1) {
            state.installedBundleId = state.bundleId;
            InstallerGame().RequestRestart();
            state.prompt = kRestartRequested;
        } else {
            InstallerGame().ShowErrorPopup();
            state.prompt = kIdle;
        }
        state.request.Reset();
        break;
    case TavSvcsDLCInstallResult::kMoveFailed:
    case TavSvcsDLCInstallResult::kRefused:
    case TavSvcsDLCInstallResult::kCancelled:
        // No bundle came of it: back to idle, so the bundle is offered again
        // when the next check finds it ready.
        state.request.Reset();
        state.prompt = kIdle;
        break;
    default:
        break;
    }
}

bool IsInitialised()
{
    return State().initialised;
}

int32_t GetPromptState()
{
    return State().prompt;
}

const TavSvcsDLCInstallResult& GetRequest()
{
    return State().request;
}

} // namespace DLCInstaller
