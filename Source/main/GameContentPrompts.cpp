#include "GameContentPrompts.h"

#include "DLCInstaller.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "OnlineServices.h"

namespace {

void OnInstallPopupResult(const char*, int32_t)
{
    DLCInstaller::OnInstallPopupClosed();
}

void ShowInstallPopup(const char* body)
{
    GameManager::ShowResetPopup(body, &OnInstallPopupResult);
}

void ShowErrorPopup()
{
    static const char* const kButtons[] = {"TXT_OK"};
    FlowManager::QueuePopupUnique("popup_dlc_install_error", "TXT_DLC_TITLE", "TXT_DLC_ERROR", kButtons, 1, nullptr,
                                  nullptr, false, nullptr, 0, nullptr, nullptr, false);
}

bool OnContentMessage(const void* message)
{
    return DLCInstaller::OnServiceMessage(static_cast<const TavSvcsDLCMessage*>(message));
}

} // namespace

void InstallContentPrompts()
{
    DLCInstallerHooks installer;
    installer.showInstallPopup = &ShowInstallPopup;
    installer.showErrorPopup = &ShowErrorPopup;
    installer.requestRestart = &GameManager::RequestRestart;
    DLCInstaller::SetHooks(installer);

    OnlineServicesContentHooks hub;
    hub.initialise = &DLCInstaller::Initialise;
    hub.start = &DLCInstaller::Start;
    hub.stop = &DLCInstaller::Stop;
    hub.shutdown = &DLCInstaller::Shutdown;
    hub.update = &DLCInstaller::Update;
    hub.onMessage = &OnContentMessage;
    OnlineServices::SetContentHooks(hub);
}
