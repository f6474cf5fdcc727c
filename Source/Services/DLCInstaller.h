#pragma once

// The game's side of the downloadable content service: when the service
// announces a ready bundle it shows the install pop-up, has the service
// install the bundle once the player has closed it, activates the installed
// bundle with the content salts and asks the game to restart; a failed
// activation shows the error pop-up. At every set-up it activates the
// bundle that is already installed.
//
// Prompt states: 0 idle, 1 install pop-up shown, 2 pop-up closed (install
// wanted), 3 activated and restart requested. An install that ends without
// a bundle (moved-in failure, refused, cancelled) returns the prompt to idle,
// so the bundle is offered again after the next check instead of being asked
// for every frame. An announcement of the bundle the prompt has installed
// and activated (one that came while its pop-up was up and waited through
// the restart) is taken without a pop-up.
//
// Main thread only, except Start, Stop and the set-up after a full stop,
// which run on the game's state worker while the main thread only shows the
// loading screen.

#include "TavSvcs.h"
#include "TavSvcsDLC.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What DLCInstaller asks of the game and of the service. The program
// implements the game's side; left as they are the game's answers do
// nothing and the service's are the service's own (tests replace them).
class DLCInstallerGame {
public:
    virtual ~DLCInstallerGame() = default;
    // "popup_dlc_install" with the bundle's text (null: the default text
    // key); its close calls DLCInstaller::OnInstallPopupClosed.
    virtual void ShowInstallPopup(const char* /*body*/) {}
    // "popup_dlc_install_error".
    virtual void ShowErrorPopup() {}
    virtual void RequestRestart() {}
    // The content salts (content version text, salt) of the online settings.
    // optional: the online settings' own salts are the real ones
    virtual const std::vector<std::pair<std::string, std::string>>* ContentSalts()
    {
        return TavSvcs::GetContentSalts();
    }
    // The content service's operations.
    virtual int32_t RequestInstall(int32_t bundleId, TavSvcsDLCInstallResult* result)
    {
        return TavSvcsDLC::RequestInstall(bundleId, result);
    }
    virtual int32_t ActivateInstalledBundle(const FileSecuritySalts& salts)
    {
        return TavSvcsDLC::ActivateInstalledBundle(salts);
    }
};

namespace DLCInstaller {

enum PromptState : int32_t {
    kIdle = 0,
    kPopupShown = 1,
    kInstallWanted = 2,
    kRestartRequested = 3,
};

// The game (not owned; it outlives its use); null: the answers above.
void SetGame(DLCInstallerGame* game);
// Prompt idle, the salts from the settings, and the installed bundle
// activated (its result is not used).
void Initialise();
void Start();
void Stop();
void Shutdown();
// True when the message was taken; a message refused stays pending.
bool OnServiceMessage(const TavSvcsDLCMessage* message);
void OnInstallPopupClosed();
// Once a frame.
void Update();
bool IsInitialised();
int32_t GetPromptState();
// The install request's record (tests).
const TavSvcsDLCInstallResult& GetRequest();

} // namespace DLCInstaller
