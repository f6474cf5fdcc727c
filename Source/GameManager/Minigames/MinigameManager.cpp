/*
 * Owns the six training minigames and passes frames, events and messages to the one that is
 * running. StartMinigame ends the current session before it begins another, and the stop functions
 * lead back to Minigame::End. The state is global to the file: g_active names the running
 * minigame, while g_sessionStarted outlives it until an Update without a session does the closing
 * work. Initialise must come before any start, since it fills the slots.
 */
#include "Minigames/MinigameManager.h"

#include "Minigames/Minigame_Deflect.h"
#include "Minigames/Minigame_Dummy.h"
#include "Minigames/Minigame_Kumbara.h"
#include "Minigames/Minigame_Punchbag.h"
#include "Minigames/Minigame_Skating.h"
#include "Minigames/Minigame_Trampoline.h"

#include "Routines/PlayerRoutines.h"
#include "Audio/NamedSounds.h"
#include "FlowManager.h"
#include "GameEvents.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "ProfileSource.h"
#include "Quests/ResourceSources.h"
#include "HudLink.h"
#include "SubScreenXP.h"
#include "PlayerSource.h"
#include "UserProfile.h"

#include <cmath>
#include <memory>

namespace {

// Must agree with the slots SlotOf returns and with those Initialise fills.
constexpr int32_t kSlotCount = 6;
// Routine kinds the training minigames drive.
constexpr int32_t kPunchBagRoutine = 13;
constexpr int32_t kDeflectRoutine = 15;
constexpr int32_t kDummyRoutine = 18;
constexpr int32_t kTrampolineRoutine = 9;

bool g_initialised = false;
// Stays set after a session ends, so that Update can do the closing work once, outside the
// session's own calls.
bool g_sessionStarted = false;
// The percentage last shown by Update. -1 means none yet, and it differs from any real percentage
// once rounded up, so the next one is shown.
float g_shownProgress = -1.0f;
// Punch bag, trampoline, deflect, dummy, Kumbara session, skating.
std::unique_ptr<Minigame> g_minigames[kSlotCount];
// Points at one of g_minigames and owns nothing.
Minigame* g_active = nullptr;
// The player's director the sessions drive, handed in with Initialise.
const PlayerRoutines* g_routines = &PlayerRoutines::None();

// kMinigameNone and unknown types give -1, which GetMinigame turns into null.
int32_t SlotOf(int32_t type)
{
    switch (type) {
    case kMinigamePunchbag: return 0;
    case kMinigameTrampoline: return 1;
    case kMinigameDeflect: return 2;
    case kMinigameDummy: return 3;
    case kMinigameKumbara: return 4;
    case kMinigameSkating: return 5;
    default: return -1;
    }
}

bool HasSeenDeflectInstructions(const Minigame& deflect)
{
    // Without an inventory the instructions count as not seen.
    const InventoryManager* inventory = deflect.GetProfileSource().GetInventory();
    return inventory && inventory->HasSeenInstructions(TavStringT("instructiondeflection"));
}

} // namespace

namespace MinigameManager {

// The sources are kept by address, not copied, so they must outlive the minigames that use them.
void Initialise(const ProfileSource& profile, const PlayerSource& player, const PlayerRoutines& routines,
                DeflectRoutineSource& deflectRoutines, TrampolineRoutineSource& trampolineRoutines)
{
    g_routines = &routines;
    g_sessionStarted = false;
    g_active = nullptr;
    g_shownProgress = -1.0f;
    Minigame_Punchbag::LoadData();
    g_minigames[0] = std::make_unique<Minigame_Punchbag>();
    g_minigames[1] = std::make_unique<Minigame_Trampoline>(trampolineRoutines);
    Minigame_Deflect::LoadData();
    auto deflect = std::make_unique<Minigame_Deflect>(deflectRoutines);
    // Needs the concrete type, so it comes before the move below, which leaves deflect empty.
    Minigame_Deflect::InstallProjectileHandlers(*deflect);
    g_minigames[2] = std::move(deflect);
    g_minigames[3] = std::make_unique<Minigame_Dummy>();
    Minigame_Kumbara::LoadData();
    g_minigames[4] = std::make_unique<Minigame_Kumbara>();
    g_minigames[5] = std::make_unique<Minigame_Skating>();
    // Assumes that no slot is empty: a new slot must be filled above before this loop reaches it.
    for (std::unique_ptr<Minigame>& minigame : g_minigames) {
        minigame->SetProfileSource(profile);
        minigame->SetPlayerSource(player);
        minigame->SetPlayerRoutines(routines);
    }
    g_initialised = true;
}

void Deinitialise()
{
    for (std::unique_ptr<Minigame>& minigame : g_minigames) {
        // A running session is ended properly before its minigame is destroyed, so its rewards and
        // its request to save are not lost.
        if (minigame && minigame->IsActive())
            minigame->End();
        minigame.reset();
    }
    Minigame_Deflect::RemoveProjectileHandlers();
    g_active = nullptr;
    g_initialised = false;
}

bool IsInitialised()
{
    return g_initialised;
}

Minigame* GetMinigame(int32_t type)
{
    const int32_t slot = SlotOf(type);
    return slot >= 0 ? g_minigames[slot].get() : nullptr;
}

Minigame* GetActiveMinigame()
{
    return g_active;
}

int32_t GetActiveMinigameType()
{
    return g_active ? g_active->GetType() : kMinigameNone;
}

// Also serves to stop: kMinigameNone aborts the running session and then finds no minigame to
// begin.
void StartMinigame(int32_t type, const MinigameItem* item)
{
    const int32_t current = GetActiveMinigameType();
    // A running skating session refuses both a change and a stop from here; it has to be ended
    // through AbortActiveMinigame or StopActiveMinigame.
    if (type == current || current == kMinigameSkating)
        return;
    if (g_active) {
        if (type == kMinigameNone) {
            GameEventInt aborted(current);
            // Sent before the abort, while the active minigame can still be asked for. Switching
            // to another type does not send it.
            GameEvents::Broadcast1(103, &aborted);
        }
        AbortActiveMinigame();
    }
    Minigame* minigame = GetMinigame(type);
    // Tested after the old session was aborted, so a start refused here leaves no minigame
    // running.
    if (!minigame || minigame->GetPlayerSource().GetConsumableEffectTime("Angry") > 0.0f)
        return;
    // Set before Begin, so that code called from there already finds this minigame as the active
    // one.
    g_active = minigame;
    // The item has to be in place first, because Begin takes the competency and the training
    // record from it.
    if (item)
        minigame->SetItem(item);
    minigame->Begin();
    g_sessionStarted = true;
    g_shownProgress = -1.0f;
    FlowManager::RemoveEventsNamed("hi5");
    if (type != kMinigameSkating && !(type == kMinigameDeflect && !HasSeenDeflectInstructions(*minigame)))
        NamedSounds::Play("MINIGAMESTART");
    GameEventInt started(type);
    GameEvents::Broadcast1(102, &started);
    if (minigame->HasItemSpec()) {
        if (const ObjectUsage* record = minigame->GetTrainingProgress())
            SubScreenXP::ShowDamage(minigame->GetItemShopName(), 0.0f, Minigame::GetProgressPercent(*record), true,
                                    true);
    }
}

void AbortActiveMinigame()
{
    // The routines are cancelled while the session still exists; its end follows as the last step.
    for (const int32_t kind : {kPunchBagRoutine, kDummyRoutine, kDeflectRoutine, kTrampolineRoutine})
        g_routines->CancelRoutine(kind, true);
    const int32_t current = g_routines->GetCurrentRoutineKind();
    if (current == kPunchBagRoutine || current == kDummyRoutine)
        g_routines->InitialiseOnce(current);
    StopActiveMinigame();
}

void StopActiveMinigame()
{
    // The ending session's events still see it running; an end reached again
    // from inside them ends nothing twice.
    Minigame* stopping = g_active;
    if (!stopping)
        return;
    if (stopping->IsActive())
        stopping->End();
    // The end's events may start another minigame. That nested start clears g_active and sets its
    // own, which this test then leaves alone.
    if (g_active == stopping)
        g_active = nullptr;
}

void Update(float dt)
{
    Minigame_Deflect::DestroyBrokenBalls();
    if (g_active) {
        g_active->Update(dt);
        // Asked again because the minigame's own update may have ended the session.
        ObjectUsage* record = g_active ? g_active->GetTrainingProgress() : nullptr;
        if (record) {
            const float percent = Minigame::GetProgressPercent(*record);
            // Compares whole percents, rounded up, to avoid showing the same number each frame.
            // After 41.2 is shown, 41.9 also rounds to 42 and is skipped, while 42.1 rounds to 43
            // and is shown as a step from 41.2.
            if (static_cast<int32_t>(std::ceil(percent)) != static_cast<int32_t>(std::ceil(g_shownProgress)) &&
                g_active->HasItemSpec()) {
                SubScreenXP::ShowDamage(g_active->GetItemShopName(), std::max(0.0f, g_shownProgress), percent, true,
                                        true);
                g_shownProgress = percent;
            }
        }
        // A session that ends during this frame gets its closing work in a later call, once no
        // minigame is active.
        return;
    }
    if (g_sessionStarted) {
        // A level reached during the session is announced now.
        ResourceSources::CheckForLevelUp(kReasonMinigameEnd);
        SubScreenXP::DamageHide();
        HudLink::HideHint();
        g_sessionStarted = false;
        g_shownProgress = -1.0f;
    }
}

// The cached records point into inventory entries, so this has to run before those entries are
// replaced. Sessions go on and look their record up again.
void ClearItems()
{
    for (std::unique_ptr<Minigame>& minigame : g_minigames)
        if (minigame)
            minigame->ForgetTrainingRecord();
    g_shownProgress = -1.0f;
}

void ResetShownProgress()
{
    g_shownProgress = -1.0f;
}

void OnObjectRemoved(DynamicObject* object)
{
    if (g_active)
        g_active->OnObjectRemoved(object);
}

void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (g_active)
        g_active->OnGameEvent(id, values, count);
    // The active minigame is tested again because its own handler may just have ended the session.
    if (id != 83 || count < 1 || !g_active)
        return;
    const auto* potion = dynamic_cast<const GameEventString*>(values[0]);
    if (!potion || !(potion->value == "potion_tumbojuice"))
        return;
    // The training routines read the session's competency as they go.
    g_active->SetCompetency(g_active->ComputeCompetency());
}

void OnCharacterMessage(int32_t message, void* data, float value)
{
    if (g_active)
        g_active->OnCharacterMessage(message, data, value);
}

// May look the record up and so set its number of moves, as GetTrainingProgress does.
ObjectUsage* GetActiveTrainingProgress()
{
    return g_active ? g_active->GetTrainingProgress() : nullptr;
}

} // namespace MinigameManager
