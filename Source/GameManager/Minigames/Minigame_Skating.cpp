/*
 * Keeps the Tumbo skating on the rink it was handed: an update that finds another routine running
 * requests skating again and stops the navigator, and the session stops once the rink is gone.
 */
#include "Minigames/Minigame_Skating.h"

#include "Minigames/MinigameManager.h"

#include "Routines/PlayerRoutines.h"
#include "CharacterNavigator.h"
#include "SubScreenXP.h"

namespace {

constexpr int32_t kSkatingRoutine = 32;

} // namespace

void Minigame_Skating::OnObjectRemoved(DynamicObject* object)
{
    if (object && object == m_rink) {
        m_rink = nullptr;
        MinigameManager::StopActiveMinigame();
    }
}

void Minigame_Skating::SetItem(const MinigameItem* item)
{
    // A reference of another kind leaves m_rink as it was, so a session that never got a rink
    // stops on its next update.
    if (!item || item->GetKind() != kRinkHandle)
        return;
    m_rink = item->GetObject();
    SubScreenXP::ShowDamage("winter_icerink", 0.0f, 0.0f, true, false);
}

void Minigame_Skating::OnUpdate(float)
{
    if (!m_rink) {
        MinigameManager::StopActiveMinigame();
        return;
    }
    // The Tumbo goes on skating while the session runs.
    if (GetPlayerRoutines().GetCurrentRoutineKind() != kSkatingRoutine) {
        GetPlayerRoutines().RequestSkating();
        if (CharacterNavigator* navigator = GetPlayerRoutines().GetNavigator())
            navigator->Stop();
    }
}
