/*
 * Connects the downloadable-content installer to the game: the part made in the slot registers
 * itself as DLCInstaller's game side, answers its requests through the pop-up and restart calls,
 * and clears that registration on destruction.
 */
#include "GameContentPrompts.h"

#include "DLCInstaller.h"
#include "FlowManager.h"
#include "GameManager.h"

namespace {

// The arguments are ignored, so the installer hears only that the pop-up closed, whichever button
// closed it.
void OnInstallPopupResult(const char*, int32_t, void*)
{
    DLCInstaller::OnInstallPopupClosed();
}

// The game's side of the downloadable content: its pop-ups and restart;
// the service's operations are the service's own.
class ProgramContentPrompts final : public DLCInstallerGame, public CompositionPart {
public:
    ~ProgramContentPrompts() override { DLCInstaller::SetGame(nullptr); }
    void ShowInstallPopup(const char* body) override { GameManager::ShowResetPopup(body, &OnInstallPopupResult); }
    void ShowErrorPopup() override
    {
        static const char* const kButtons[] = {"TXT_OK"};
        FlowManager::QueuePopupUnique("popup_dlc_install_error", "TXT_DLC_TITLE", "TXT_DLC_ERROR", kButtons, 1, nullptr,
                                      nullptr, false, nullptr, 0, nullptr, nullptr, false);
    }
    void RequestRestart() override { GameManager::RequestRestart(); }
};

} // namespace

void InstallContentPrompts(CompositionPartPtr& slot)
{
    DLCInstaller::SetGame(&MadePart<ProgramContentPrompts>(slot));
}
