/*
 * Turns the trampoline routine's events into training moves. A jump peak or a quality jump only
 * sets a flag; the bounce that follows reads the flags, records the move and clears them. Each
 * update follows the routine to its trampoline, or requests the routine again when none is active,
 * then moves the rings and the prompt state. The ring around the trampoline is one static object
 * shared between instances, while the target ring belongs to its instance. The static pickers
 * answer from the training and unlock tables and touch no session state.
 */
#include "Minigames/Minigame_Trampoline.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/TrainingData.h"

#include "Routines/PlayerRoutines.h"
#include "DynamicObject/DynamicObject.h"
#include "GameEvents.h"
#include "VFX/RenderParticle.h"
#include "ObjectUsage.h"
#include "TrampolineRoutineView.h"
#include "PlayerSource.h"
#include "TrainingProgressionData.h"
#include "UnlockManager.h"

#include "TavHash.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kHipTracker = 0;
// The ring floats this far above the bed so that it is not hidden by it.
constexpr float kRingLift = 0.03f;
// The ring's radius moves at most this share of its base radius per frame.
constexpr float kRadiusStepShare = 0.1f;
// A full pulse of 1 is gone after half a second.
constexpr float kPulseFall = 2.0f; // per second
constexpr int32_t kBounceParticles = 6;
// A fast drag of the held trampoline hides the prompt, m/s.
constexpr float kDragSpeed = 1.1f;
constexpr float kInsideColour[4] = {0.5f, 1.0f, 0.5f, 0.75f};
constexpr float kOutsideColour[4] = {1.0f, 0.5f, 0.5f, 0.75f};

bool Bounds(const DynamicObject* trampoline, float outMin[3], float outMax[3])
{
    // A null trampoline gives false and leaves both corners unset, so callers must test the result
    // before they read them.
    return trampoline && Trampoline::GetMainActorBounds(trampoline, outMin, outMax);
}

const char* ShopName(const DynamicObject* trampoline)
{
    return trampoline && trampoline->HasSpecification() ? trampoline->GetShopName() : "";
}

float Blend(float low, float high, const DynamicObject* trampoline)
{
    // Linear between the two values: low 0.2, high 0.6 and a session fraction of 0.5 give 0.4. The
    // fraction is not clamped here.
    return low + (high - low) * TrainingData::GetSessionFraction(ShopName(trampoline));
}

// Whether the description is an item unlock of this trampoline.
bool IsItemUnlockOf(const UnlockDescription& description, const char* shopName)
{
    return description.type == kUnlockTrainingSession && description.UnlockItem == shopName;
}

// The moves the routine may pick, in table order.
template <class Accept>
const Trampoline::MoveEntry* PickMove(Accept accept)
{
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    std::vector<const Trampoline::MoveEntry*> candidates;
    for (const Trampoline::MoveEntry& move : Trampoline::GetData().moves) {
        const TavStringT name(move.unlockableItemName.c_str());
        const UnlockDescription* description = UnlockManager::GetUnlockDescription(group, name);
        // A move without an unlock description is no candidate, whatever accept would say about
        // it.
        if (description && accept(*description, UnlockManager::IsUnlocked(group, name)))
            candidates.push_back(&move);
    }
    if (candidates.empty())
        return nullptr;
    // The remainder keeps the index inside the list: a draw of 10 with 4 candidates picks index 2.
    // The empty list has to be turned away first, because a remainder by zero is undefined.
    return candidates[TavRandom::GlobalGetUInt16() % candidates.size()];
}

bool IsFirstArgumentKind(void* data, int32_t kind)
{
    auto* const* values = static_cast<GameEventValue* const*>(data);
    // The cast gives null for a null first argument and for one that is not an integer, so both
    // count as another routine's event.
    const auto* first = values ? dynamic_cast<const GameEventInt*>(values[0]) : nullptr;
    return first && first->value == kind;
}

} // namespace

uint32_t Minigame_Trampoline::BounceEvent()
{
    static const uint32_t hash = TavHashCString("GAME_EVENT_ROUTINE_BOUNCE");
    return hash;
}

uint32_t Minigame_Trampoline::DeactivatedEvent()
{
    static const uint32_t hash = TavHashCString("GAME_EVENT_ROUTINE_DEACTIVATED");
    return hash;
}

uint32_t Minigame_Trampoline::JumpPeakEvent()
{
    static const uint32_t hash = TavHashCString("GAME_EVENT_ROUTINE_JUMP_PEAK_ACHIEVED");
    return hash;
}

uint32_t Minigame_Trampoline::QualityJumpEvent()
{
    static const uint32_t hash = TavHashCString("GAME_EVENT_ROUTINE_QUALITY_JUMP_BEGIN");
    return hash;
}

Minigame_Trampoline::Minigame_Trampoline(TrampolineRoutineSource& routines) : m_routines(routines)
{
}

Minigame_Trampoline::~Minigame_Trampoline() = default;

MinigameZone& Minigame_Trampoline::GetTrampolineZone()
{
    static MinigameZone zone;
    return zone;
}

void Minigame_Trampoline::OnObjectRemoved(DynamicObject* object)
{
    // Without the null test, a null object would match a session that has no trampoline yet and
    // end it.
    if (object && object == m_trampoline) {
        // Cleared before the stop, so that nothing the stop runs can reach the removed object
        // through this member.
        m_trampoline = nullptr;
        MinigameManager::StopActiveMinigame();
    }
}

void Minigame_Trampoline::SetItem(const MinigameItem* item)
{
    if (!item || item->GetKind() != kObjectHandle || !item->GetObject())
        return;
    DynamicObject* object = item->GetObject();
    if (!std::strstr(object->GetName(), "Trampoline"))
        return;
    m_trampoline = object;
}

bool Minigame_Trampoline::GetUnlockGroupName(TavStringT* out) const
{
    *out = TavStringT(Trampoline::GetMovesUnlockableGroupName());
    return true;
}

float Minigame_Trampoline::GetLateralBounceNoise(const DynamicObject* trampoline)
{
    const char* name = ShopName(trampoline);
    return Blend(TrainingData::GetMinLateralBounceNoise(name), TrainingData::GetMaxLateralBounceNoise(name), trampoline);
}

float Minigame_Trampoline::GetLateralBounceStrength(const DynamicObject* trampoline)
{
    const char* name = ShopName(trampoline);
    return Blend(TrainingData::GetMinLateralBounceStrength(name), TrainingData::GetMaxLateralBounceStrength(name),
                 trampoline);
}

const Trampoline::GetOnEntry* Minigame_Trampoline::GetGetOnForMastery(const DynamicObject* trampoline)
{
    const std::vector<Trampoline::GetOnEntry>& table = Trampoline::GetData().getOns;
    if (table.empty())
        return nullptr;
    const int32_t count = static_cast<int32_t>(table.size());
    const float fraction = TrainingData::GetSessionFraction(ShopName(trampoline));
    // Splits the fraction into equal bands, one per entry: with 4 entries, 0.6 gives 2.4 and so
    // index 2. A fraction of 1 would give 4, one past the end, and is held to index 3.
    const int32_t index = std::min(count - 1, static_cast<int32_t>(fraction * static_cast<float>(count)));
    return &table[static_cast<size_t>(std::max(index, 0))];
}

const Trampoline::MoveEntry* Minigame_Trampoline::PickGeneralMove(const DynamicObject* trampoline)
{
    const char* shopName = ShopName(trampoline);
    return PickMove([shopName](const UnlockDescription& description, bool unlocked) {
        // This trampoline's own training unlocks are left out here, even when unlocked;
        // PickItemMove is the one that offers them.
        return !IsItemUnlockOf(description, shopName) && unlocked;
    });
}

const Trampoline::MoveEntry* Minigame_Trampoline::PickItemMove(const DynamicObject* trampoline,
                                                                const PlayerSource& player)
{
    const char* shopName = ShopName(trampoline);
    // TumboJuice lets the Tumbo show any move, locked or another item's.
    const bool juiced = player.GetConsumableEffectTime("TumboJuice") > 0.0f;
    return PickMove([shopName, juiced](const UnlockDescription& description, bool unlocked) {
        return juiced || (IsItemUnlockOf(description, shopName) && unlocked);
    });
}

const Trampoline::MoveEntry* Minigame_Trampoline::FindMasteryMove(const DynamicObject* trampoline)
{
    const TavStringT shopName(ShopName(trampoline));
    const int32_t sessions = static_cast<int32_t>(TrainingProgressionData::GetSessionCount(shopName.CStr()));
    // Only an unlock due exactly one session ahead counts: after 4 sessions the next level must be
    // 5. If it is 7, there is nothing to show yet.
    if (UnlockManager::GetNextUnlockLevelForItem(shopName, sessions) != sessions + 1)
        return nullptr;
    TavStringT next("");
    UnlockManager::GetNextUnlockForItem(&next, shopName, sessions, false);
    if (next.IsEmpty())
        return nullptr;
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    for (const Trampoline::MoveEntry& move : Trampoline::GetData().moves) {
        const UnlockDescription* description =
            UnlockManager::GetUnlockDescription(group, TavStringT(move.unlockableItemName.c_str()));
        // The unlock is matched by its description's name, so a next unlock that is not a move in
        // the table falls through to null.
        if (description && description->Name == next)
            return &move;
    }
    return nullptr;
}

void Minigame_Trampoline::ActivateZone(const DynamicObject* trampoline)
{
    float low[3];
    float high[3];
    if (!Bounds(trampoline, low, high))
        return;
    // The middle of the bounds in x and z, at a fixed height of 0: bounds from 1 to 3 in x give 2.
    const float position[4] = {0.5f * (low[0] + high[0]), 0.0f, 0.5f * (low[2] + high[2]), 1.0f};
    MinigameZone& zone = GetTrampolineZone();
    // This runs on every update with a trampoline, so a ring that is already active is only moved
    // along with it.
    if (zone.IsActive())
        zone.SetCentre(position);
    else
        zone.Activate(position, kZoneRadius, 0.0f, false, false);
}

void Minigame_Trampoline::OnBegin()
{
    RegisterFrameTarget();
    ActivateZone(m_trampoline);
    MinigameZone& zone = GetTrampolineZone();
    zone.SetLevelScaling(false);
    m_targetZone.SetLevelScaling(false);
    zone.SetName("Trampoline Zone");
    m_targetZone.SetName("Trampoline Target Zone");
    // SetItem may have refused its reference, so a session can begin without a trampoline; an
    // update then takes it from the active routine.
    if (m_trampoline)
        m_trampoline->PlayEffect("Pulse-MiniGameActivate");
    m_hintPending = m_trampoline && IdleHints::HasPendingHint(m_trampoline->GetSpecificationName());
    m_promptState = 0;
}

bool Minigame_Trampoline::TrainingUsedUp()
{
    const ObjectUsage* record = GetTrainingProgress();
    // A missing progress record counts as not used up, so it does not end the session.
    return record && record->IsUsedUp();
}

void Minigame_Trampoline::OnUpdate(float dt)
{
    TrampolineRoutineView* routine = m_routines.FindActive();
    if (routine) {
        // The Tumbo moved on to another trampoline: train that one now.
        if (routine->GetTrampoline() != m_trampoline) {
            m_trampoline = routine->GetTrampoline();
            // Called after the assignment, because GetItem answers from m_trampoline and would
            // otherwise still give the old item.
            OnItemChanged();
        }
    } else if (TrainingUsedUp()) {
        // Reached only while no routine is active, so a running one is not cut off here; the jump
        // peak event makes the same check during a routine.
        MinigameManager::StopActiveMinigame();
    } else if (m_trampoline) {
        GetPlayerRoutines().RequestTrampoline(m_trampoline);
    }
    // Tested again because the stop above may have run OnEnd, which clears the trampoline and
    // takes its ring down.
    if (m_trampoline)
        ActivateZone(m_trampoline);
    UpdateZone(dt);
    UpdatePromptState();
}

bool Minigame_Trampoline::TargetCentre(float out[4]) const
{
    float low[3];
    float high[3];
    float hip[3];
    if (!Bounds(m_trampoline, low, high) || !GetPlayerSource().GetJointTrackerPosition(kHipTracker, hip))
        return false;
    out[0] = hip[0];
    // The ring follows the hip in x and z only. Its height comes from the top of the bounds: 0.8
    // gives 0.83, however high the Tumbo jumps.
    out[1] = high[1] + kRingLift;
    out[2] = hip[2];
    out[3] = 1.0f;
    return true;
}

void Minigame_Trampoline::ChooseTargetColour()
{
    float low[3];
    float high[3];
    float hip[3];
    if (!Bounds(m_trampoline, low, high) || !GetPlayerSource().GetJointTrackerPosition(kHipTracker, hip))
        return;
    const float dx = hip[0] - 0.5f * (low[0] + high[0]);
    const float dz = hip[2] - 0.5f * (low[2] + high[2]);
    // Measured in the ground plane, so the height of a jump does not matter. Offsets of 0.3 and
    // 0.4 give 0.5, inside a bed radius of 0.6; a distance equal to the radius counts as outside.
    const bool inside = std::sqrt(dx * dx + dz * dz) < Trampoline::GetBedRadius(m_trampoline);
    m_targetZone.SetColour(inside ? kInsideColour : kOutsideColour);
}

void Minigame_Trampoline::ActivateTargetZone()
{
    // An active ring is left alone, so every bounce can call this.
    if (m_targetZone.IsActive() || !m_trampoline)
        return;
    float centre[4];
    if (!TargetCentre(centre))
        return;
    // The radius runs from 0.4 at pulse 0 to 0.6 at pulse 1. OnBounce raises the pulse only after
    // this call, so a ring opened at pulse 0 starts narrow and widens over the next updates.
    m_targetZone.Activate(centre, kTargetRadius * (1.0f + 0.5f * m_bouncePulse), 0.0f, true, false);
    ChooseTargetColour();
}

void Minigame_Trampoline::UpdateZone(float dt)
{
    if (!m_targetZone.IsActive())
        return;
    float centre[4];
    // When the hip or the bounds cannot be read, the ring stays at its last centre.
    if (m_trampoline && TargetCentre(centre))
        m_targetZone.SetCentre(centre);
    // Eased by frames, not by time: the step stays small on a long frame.
    const float wanted = kTargetRadius * (1.0f + 0.5f * m_bouncePulse);
    const float limit = kRadiusStepShare * kTargetRadius;
    // The limit is 0.04 per call: with 0.4 shown and 0.6 wanted, the difference of 0.2 is cut and
    // the radius is set to 0.44. Shrinking is held to the same step.
    const float step = std::clamp(wanted - m_targetZone.GetShownRadius(), -limit, limit);
    m_targetZone.SetRadius(m_targetZone.GetShownRadius() + step);
    if (m_trampoline)
        ChooseTargetColour();
    // Lowered after the radius was worked out, so the first update after a bounce aims at the full
    // width. The clamp stops a long frame from taking the pulse below 0.
    m_bouncePulse = std::clamp(m_bouncePulse - kPulseFall * dt, 0.0f, 1.0f);
    m_targetZone.Update(dt, GetPlayerSource());
}

void Minigame_Trampoline::UpdatePromptState()
{
    if (!m_hintPending)
        return;
    const TrampolineRoutineView* routine = m_routines.FindActive();
    const bool held = m_trampoline && Trampoline::IsHeldByPlayer(m_trampoline);
    // State 0 waits for the routine's first bounce, 2 lets the prompt show, and 3 hides it from a
    // fast drag until the trampoline is let go.
    switch (m_promptState) {
    case 0:
        if (routine && routine->GetBounceCount() >= 1)
            m_promptState = 2;
        break;
    case 2:
        if (held) {
            float velocity[3];
            Trampoline::GetLinearVelocity(m_trampoline, velocity);
            // Only speed along x counts, in either direction; lifting the trampoline or moving it
            // in depth does not hide the prompt.
            if (std::fabs(velocity[0]) > kDragSpeed)
                m_promptState = 3;
        }
        break;
    case 3:
        if (!held)
            m_promptState = 2;
        break;
    default:
        break;
    }
}

void Minigame_Trampoline::FillPrompt(IdleHints::HintRecord* prompt)
{
    // Set first, so that each early return below leaves the record without a prompt.
    prompt->kind = IdleHints::kNone;
    const TrampolineRoutineView* routine = m_routines.FindActive();
    if (!m_hintPending || !routine || m_promptState != 2 || routine->GetState() != TrampolineRoutineView::kStateOnTrampoline ||
        !m_trampoline)
        return;
    // Static, so that the pointer handed to the record stays valid after the return.
    static const TavStringT clip("mc_drag");
    float position[4];
    m_trampoline->GetRootPosition(position);
    std::copy(position, position + 3, prompt->anchor);
    prompt->kind = IdleHints::kPoint;
    prompt->textId = clip.CStr();
}

void Minigame_Trampoline::OnCharacterMessage(int32_t message, void* data, float)
{
    if (!IsFirstArgumentKind(data, TrampolineRoutineView::kKind))
        return;
    // The event hashes are unsigned, while a hash with its top bit set arrives here as a negative
    // message; the cast makes the two comparable.
    const auto hash = static_cast<uint32_t>(message);
    if (hash == BounceEvent()) {
        OnBounce();
    } else if (hash == DeactivatedEvent()) {
        if (m_targetZone.IsActive()) {
            m_bouncePulse = 0.0f;
            m_targetZone.Deactivate();
        }
        // Leaving the routine breaks the chain, and a peak or quality flag from an unfinished jump
        // must not count for the first bounce of the next visit.
        m_qualityJump = m_peakReached = false;
        ResetConsecutiveMoves();
        // Asked again because a bounce may have cleared the flag when the training was completed.
        if (m_trampoline)
            m_hintPending = IdleHints::HasPendingHint(m_trampoline->GetSpecificationName());
    } else if (hash == JumpPeakEvent()) {
        m_peakReached = true;
        // The bounce that brings the usage value to zero only flags the routine. The session is
        // stopped at a later peak, or by an update once no routine is active.
        if (TrainingUsedUp())
            MinigameManager::StopActiveMinigame();
    } else if (hash == QualityJumpEvent()) {
        m_qualityJump = true;
    }
}

void Minigame_Trampoline::OnBounce()
{
    // Comes first because the centre used below for the move and the particles is read from this
    // ring.
    ActivateTargetZone();
    m_bouncePulse = 1.0f;
    if (!m_peakReached) {
        // A bounce that never reached its peak breaks the chain.
        ResetConsecutiveMoves();
        m_qualityJump = false;
        return;
    }
    const float* centre = m_targetZone.GetCentre();
    RecordSuccessfulMove(centre, m_qualityJump);
    if (!m_qualityJump) {
        static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        GameRenderParticle::Emit(kBounceParticles, kWhite, centre, 1.0f, 2.0f, true);
    }
    // Looked up after the move is recorded, since recording can end the session.
    if (TrampolineRoutineView* routine = m_routines.FindActive()) {
        // Both flags are cleared before the record is read, so an earlier bounce's answer does not
        // linger when there is no record.
        routine->SetGeneralMoveFlag(false);
        routine->SetIntervalFlag(false);
        if (const ObjectUsage* record = GetTrainingProgress()) {
            if (record->GetUsageValue() > 0.0f) {
                // Asks about the coming move, not the one just recorded: with 4 in a row so far,
                // it tests 5.
                routine->SetIntervalFlag(IsMoveIntervalComplete(GetConsecutiveMoves() + 1));
            } else {
                routine->SetTrainingCompleteFlag(true);
                m_hintPending = false;
                if (m_trampoline)
                    IdleHints::CompleteHintForSpec(m_trampoline->GetSpecificationName());
            }
        }
    }
    // The trampoline may be gone by now (a move can end the session).
    const char* name = m_trampoline ? m_trampoline->GetSpecificationName() : kDefaultItemName;
    GameEventString item(name);
    GameEvents::Broadcast1(11, &item);
    // Event 11 goes out for every bounce that counted, this one only from the second in a row.
    if (GetConsecutiveMoves() >= 2)
        GameEvents::Broadcast1(44, &item);
    // Cleared last, as the quality flag is needed above; the next bounce must earn a peak of its
    // own to count.
    m_qualityJump = m_peakReached = false;
}

void Minigame_Trampoline::OnEnd()
{
    UnregisterFrameTarget();
    if (m_targetZone.IsActive()) {
        // UpdateZone does not lower the pulse while the ring is inactive, so a leftover would make
        // the next ring open too wide.
        m_bouncePulse = 0.0f;
        m_targetZone.Deactivate();
    }
    m_qualityJump = m_peakReached = false;
    m_trampoline = nullptr;
    // This ring is static and outlives the instance, so it would stay active after the session if
    // it were not taken down here.
    GetTrampolineZone().Deactivate();
}
