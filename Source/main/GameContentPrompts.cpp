#include "GameContentPrompts.h"

#include "DLCInstaller.h"
#include "FlowManager.h"
#include "GameManager.h"

namespace {

void OnInstallPopupResult(const char*, int32_t, void*)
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

} // namespace

void InstallContentPrompts()
{
    DLCInstallerHooks installer;
    installer.showInstallPopup = &ShowInstallPopup;
    installer.showErrorPopup = &ShowErrorPopup;
    installer.requestRestart = &GameManager::RequestRestart;
    DLCInstaller::SetHooks(installer);
}
