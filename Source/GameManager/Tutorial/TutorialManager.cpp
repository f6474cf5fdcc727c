/*
 * Keeps the tutorials, the current one and the player's restrictions in file-wide variables behind
 * static methods. Initialise fills the list, StartTutorial picks the current tutorial by name, and
 * Update and OnGameEvent forward to that one alone until CompleteTutorial or Deinitialise clears
 * it. CompleteTutorial also lifts the restrictions and brings the HUD back.
 */
#include "Tutorial/TutorialManager.h"

#include "HudLink.h"
#include "Tutorial/Onboarding.h"
#include "Tutorial/Tutorial.h"

#include "CameraManager.h"
#include "GameEvents.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "QuestProgress.h"
#include "SubScreenQuests.h"
#include "SubScreenXP.h"
#include "UserProfile.h"

#include "TavDebug.h"

#include <vector>

namespace {

std::vector<Tutorial*> g_tutorials;
Tutorial* g_current = nullptr;
TutorialInteractionPermissions g_permissions;
TutorialHudFlags g_hud;

} // namespace

void TutorialManager::Initialise(const ProfileSource& profile)
{
    // A repeated Initialise keeps the existing tutorials and the current one, but gives them the
    // new profile source and resets both sets of switches.
    if (g_tutorials.empty())
        g_tutorials.push_back(new Onboarding());
    for (Tutorial* tutorial : g_tutorials)
        tutorial->SetProfileSource(profile);
    g_permissions = TutorialInteractionPermissions{};
    g_hud = TutorialHudFlags{};
}

void TutorialManager::Deinitialise()
{
    // Cleared before the deletes, so g_current never points at a deleted tutorial.
    g_current = nullptr;
    for (Tutorial* tutorial : g_tutorials)
        delete tutorial;
    g_tutorials.clear();
}

void TutorialManager::StartTutorial(const char* name, const char* savedState)
{
    for (Tutorial* tutorial : g_tutorials) {
        // A null name matches nothing and falls through to the log line.
        if (name && tutorial->GetName() == name) {
            // Set before Start, so code that Start runs already finds this tutorial through
            // GetCurrentTutorial.
            g_current = tutorial;
            tutorial->Start(savedState ? savedState : "");
            return;
        }
    }
    TavDebug::Printf("TutorialManager: no tutorial \"%s\"; none starts", name ? name : "");
}

void TutorialManager::Update(float dt)
{
    if (g_current)
        g_current->Update(dt);
}

void TutorialManager::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (g_current)
        g_current->OnGameEvent(id, args, count);
}

void TutorialManager::CompleteTutorial()
{
    // Only a current tutorial completes; it knows the profile it writes.
    UserProfile* profile = g_current ? g_current->GetProfileSource().Current() : nullptr;
    // Without a profile only the record is skipped; the HUD, the event and the save request still
    // follow.
    if (profile) {
        profile->tutorial->AddCompleted(g_current->GetName());
        profile->tutorial->SetActive(nullptr, nullptr);
    }
    g_permissions = TutorialInteractionPermissions{};
    g_hud.inventoryHidden = false;
    HudLink::ShowInventory(true);
    if (g_hud.pauseHidden) {
        g_hud.pauseHidden = false;
        HudLink::ShowCamera(true);
    }
    if (g_hud.xpBarHidden) {
        g_hud.xpBarHidden = false;
        SubScreenXP::TutorialPass();
        SubScreenXP::ShowMe();
    }
    g_hud.questHidden = false;
    SubScreenQuests::ShowMe();
    g_hud.currencyHidden = false;
    HudLink::ShowCurrency(true);
    CameraManager::SetMainState(0);
    // Sent while g_current is still set, so handlers see IsRunning() return true.
    GameEvents::Broadcast(kTutorialCompleted, nullptr, 0);
    // Discards permission changes that handlers made during the broadcast.
    g_permissions = TutorialInteractionPermissions{};
    g_current = nullptr;
    // Requested once g_current is null, so GetStateToSave no longer reports a state.
    ProfileSync::RequestSave();
}

bool TutorialManager::IsRunning()
{
    return g_current != nullptr;
}

Tutorial* TutorialManager::GetCurrentTutorial()
{
    return g_current;
}

bool TutorialManager::GetStateToSave(TavStringT* outState)
{
    if (!g_current || !outState)
        return false;
    // Neither getter may return null, because the first character is read below. With pending ""
    // and current "B" the result is "B".
    const char* pending = g_current->GetPendingState();
    const char* current = g_current->GetCurrentState();
    *outState = TavStringT(pending[0] ? pending : current[0] ? current : g_current->GetFirstState());
    return true;
}

TutorialInteractionPermissions& TutorialManager::Permissions()
{
    // Callers write through this reference; their changes last until Initialise or
    // CompleteTutorial resets them.
    return g_permissions;
}

const TutorialHudFlags& TutorialManager::HudFlags()
{
    return g_hud;
}

void TutorialManager::SetInventoryButtonHidden(bool hidden)
{
    g_hud.inventoryHidden = hidden;
    HudLink::ShowInventory(!hidden);
}

void TutorialManager::SetQuestButtonHidden(bool hidden)
{
    g_hud.questHidden = hidden;
    hidden ? SubScreenQuests::HideMe() : SubScreenQuests::ShowMe();
}

void TutorialManager::SetCurrencyButtonHidden(bool hidden)
{
    g_hud.currencyHidden = hidden;
    HudLink::ShowCurrency(!hidden);
}

void TutorialManager::SetPauseButtonHidden(bool hidden, bool applyNow)
{
    // An unchanged flag returns before the HUD call, even with applyNow set.
    if (hidden == g_hud.pauseHidden)
        return;
    g_hud.pauseHidden = hidden;
    if (applyNow)
        HudLink::ShowCamera(!hidden);
}

void TutorialManager::SetXPBarHidden(bool hidden, bool applyNow)
{
    if (hidden == g_hud.xpBarHidden)
        return;
    g_hud.xpBarHidden = hidden;
    // Without applyNow only the flag changes and the sub-screen is left as it is.
    if (applyNow) {
        SubScreenXP::TutorialPass();
        hidden ? SubScreenXP::HideMe() : SubScreenXP::ShowMe();
    }
}
