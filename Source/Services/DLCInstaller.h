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

// What DLCInstaller asks of the game and of the service. GameMain installs
// the game's side; a null game entry does nothing. The service entries are the
// service's own; tests replace them.
struct DLCInstallerHooks {
    // "popup_dlc_install" with the bundle's text (null: the default text
    // key); its close calls DLCInstaller::OnInstallPopupClosed.
    void (*showInstallPopup)(const char* body) = nullptr;
    // "popup_dlc_install_error".
    void (*showErrorPopup)() = nullptr;
    void (*requestRestart)() = nullptr;
    // The content salts (content version text, salt) of the online settings.
    const std::vector<std::pair<std::string, std::string>>* (*contentSalts)() = &TavSvcs::GetContentSalts;
    // The content service's operations.
    int32_t (*requestInstall)(int32_t bundleId, TavSvcsDLCInstallResult* result) = &TavSvcsDLC::RequestInstall;
    int32_t (*activateInstalledBundle)(const FileSecuritySalts& salts) = &TavSvcsDLC::ActivateInstalledBundle;
};

namespace DLCInstaller {

enum PromptState : int32_t {
    kIdle = 0,
    kPopupShown = 1,
    kInstallWanted = 2,
    kRestartRequested = 3,
};

void SetHooks(const DLCInstallerHooks& hooks);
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
