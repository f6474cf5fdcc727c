/*
 * Runs a training session around the dummy that routine 18 targets. The constructor loads the ring
 * settings into one file-wide record, OnBegin places the shared ring from it, and OnUpdate then
 * updates the ring, looks for a dummy inside and recolours it. Strikes arrive through OnStrike,
 * which records them and may end the session, as OnUpdate does once the usage record is used up.
 * m_dummyInZone links the steps: UpdateDummyInZone has to set it before ShowTargetZone or
 * FillPrompt reads it.
 */
#include "Minigames/Minigame_Dummy.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"

#include "Routines/PlayerRoutines.h"
#include "DynamicObject/DynamicObject.h"
#include "GameEvents.h"
#include "ObjectUsage.h"
#include "PunchBag/PunchBag.h"
#include "VFX/Render2DEffect.h"

#include "TavDictionary.h"

#include <algorithm>

namespace {

constexpr const char* kDataPath = "Media/GlobalData/Minigames.json";
// Used for the target lookup, the check in OnUpdate and the filter on posted events, so all three
// keep meaning the same routine.
constexpr int32_t kDummyRoutine = 18;

MinigameData::Dummy g_dummy;

// The dummy the routine fights; null without one.
DynamicObject* RoutineDummy(const PlayerRoutines& routines)
{
    // This does not ask whether the routine is running, so OnUpdate can still pass the target on
    // after the Tumbo has changed to another routine.
    return routines.GetRoutineTarget(kDummyRoutine);
}

} // namespace

void MinigameData::LoadDummyData()
{
    TavDictionary file;
    LoadDummyDataFrom(file.Load(kDataPath, nullptr, nullptr, nullptr, nullptr, nullptr) ? file.GetRoot() : nullptr);
}

void MinigameData::LoadDummyDataFrom(const TavDictionaryEntry* root)
{
    // These three start again from zero on each load, but xpOrbValue carries over: after a load
    // that gave 5, a file without "XpOrbValue" leaves 5, while a missing "ZoneRadius" gives 0.
    g_dummy.zoneRadius = 0.0f;
    g_dummy.zoneRelocateTime = 0.0f;
    g_dummy.numConsecutiveStrikesForXpOrb = 0;
    if (!root)
        return;
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryFromPath(root, "Dummy|PunchingDummy", 1);
    if (!entry || entry->type != kTavDictionaryObject)
        return;
    // Takes a float or an integer entry and reports whether it found one; otherwise the output
    // keeps what it held, which is how the values set above act as defaults.
    const auto number = [entry](const char* key, float* out) {
        const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(entry, key, 1);
        if (value && value->type == kTavDictionaryFloat)
            *out = value->floatValue;
        else if (value && value->type == kTavDictionaryInt)
            *out = static_cast<float>(value->intValue);
        else
            return false;
        return true;
    };
    number("ZoneRadius", &g_dummy.zoneRadius);
    number("ZoneRelocateTime", &g_dummy.zoneRelocateTime);
    number("XpOrbValue", &g_dummy.xpOrbValue);
    float strikes = 0.0f;
    // The range test comes before the cast because converting a float outside int32_t is undefined
    // in C++. 5.9 becomes 5, while 3e9 or a NaN, which fails both comparisons, becomes 0.
    if (number("NumConsecutiveStrikesForXpOrb", &strikes))
        g_dummy.numConsecutiveStrikesForXpOrb =
            strikes > -2147483648.0f && strikes < 2147483648.0f ? static_cast<int32_t>(strikes) : 0;
}

const MinigameData::Dummy& MinigameData::GetDummy()
{
    return g_dummy;
}

Minigame_Dummy::Minigame_Dummy()
{
    MinigameData::LoadDummyData();
}

DynamicObject* Minigame_Dummy::GetItem() const
{
    return RoutineDummy(GetPlayerRoutines());
}

bool Minigame_Dummy::GetUnlockGroupName(TavStringT* out) const
{
    // The dummy's moves share the punch bag's unlock group.
    *out = TavStringT(PunchBag::GetMovesUnlockableGroupName());
    return true;
}

void Minigame_Dummy::FindDummies(std::vector<DynamicObject*>* out)
{
    DynamicObject::FindAllByFactoryType("Dummy", out);
}

void Minigame_Dummy::UpdateDummyInZone()
{
    m_dummyInZone = false;
    std::vector<DynamicObject*> dummies;
    FindDummies(&dummies);
    for (const DynamicObject* dummy : dummies)
        if (IsInsideZone(dummy)) {
            m_dummyInZone = true;
            break;
        }
}

void Minigame_Dummy::ShowTargetZone(float dt)
{
    // The blend share is twice the frame time, capped at 1 so that a long frame cannot overshoot
    // the colour: 0.016 s moves 3.2 % of the way, 0.5 s or more all of it. A zero or negative dt
    // changes nothing.
    const float k = dt > 0.0f ? std::min(2.0f * dt, 1.0f) : 0.0f;
    BlendZoneColour(m_dummyInZone ? MinigameZone::GetDefaultColour() : MinigameZone::GetWarningColour(), k);
}

void Minigame_Dummy::OnBegin()
{
    const MinigameData::Dummy& data = MinigameData::GetDummy();
    DynamicObject* dummy = GetItem();
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (dummy)
        dummy->GetRootPosition(position);
    // The ring lies at height 0 whatever the height of the dummy's root. Without a dummy it is
    // placed at the origin.
    position[1] = 0.0f;
    MinigameZone& zone = GetSharedZone();
    zone.Activate(position, data.zoneRadius, data.zoneRelocateTime, false, false);
    zone.SetLevelScaling(true);
    zone.SetSideOffset(true);
    zone.SetScaleRadius(true);
    zone.SetScaleInterval(true);
    zone.SetBaseRadius(3.0f);
    zone.SetBaseInterval(16.0f);
    zone.ApplyLevelScaling();
    zone.SetName("Dummy Zone");
    if (zone.HasSideOffset()) {
        // Beside the dummy, towards the middle of the courtyard.
        float centre[4];
        std::copy(position, position + 4, centre);
        // The shift uses the radius from the file and goes against the sign of x. With a radius of
        // 1.25, a dummy at x = 2 puts the centre at 0.75 and one at x = -2 at -0.75; x = 0 counts
        // as positive and gives -1.25.
        centre[0] += position[0] >= 0.0f ? -data.zoneRadius : data.zoneRadius;
        zone.SetCentre(centre);
    }
    UpdateDummyInZone();
    // Ten seconds give a share of 1, so the ring opens in its proper colour instead of fading in
    // from the one the last user of the shared zone left.
    ShowTargetZone(10.0f);
    RegisterFrameTarget();
    m_hintPending = dummy && IdleHints::HasPendingHint(dummy->GetSpecificationName());
}

void Minigame_Dummy::OnUpdate(float dt)
{
    GetSharedZone().Update(dt, GetPlayerSource());
    // Tested after the zone's update, so the flag and the colour belong to the ring's place in
    // this frame.
    UpdateDummyInZone();
    ShowTargetZone(dt);
    const ObjectUsage* record = GetTrainingProgress();
    if (record && record->IsUsedUp()) {
        MinigameManager::StopActiveMinigame();
        // Leaving here keeps the code below from sending the Tumbo back to a dummy whose training
        // has just ended.
        return;
    }
    if (GetPlayerRoutines().GetCurrentRoutineKind() != kDummyRoutine) {
        // The Tumbo goes back to the dummy.
        GetPlayerRoutines().RequestDummy(RoutineDummy(GetPlayerRoutines()));
    }
}

void Minigame_Dummy::OnStrike(DynamicObject* dummy, const float position[4], const float*, bool qualityMove)
{
    if (!IsActive())
        return;
    // The move is recorded before IsTrainingDone is asked, so the strike that completes the
    // training also ends it. Strikes that arrive outside an active session are dropped above.
    RecordSuccessfulMove(position, qualityMove);
    RenderStrikeImpact::Create(position, qualityMove);
    GameEvents::Broadcast(20, nullptr, 0);
    GetSharedZone().StartPulse();
    if (dummy && IsTrainingDone())
        MinigameManager::StopActiveMinigame();
}

bool Minigame_Dummy::IsTrainingDone()
{
    if (const ObjectUsage* record = GetTrainingProgress())
        return record->IsUsedUp();
    // A dummy the player has no record of (the courtyard's own, which came
    // with the world and not from the inventory) trains for as many strikes
    // as a training of it takes the player now, and counts nothing: without
    // this end the Tumbo, sent back to it whenever it left, fought it for
    // ever.
    return GetSessionMoves() >= BuildTrainingProgress();
}

void Minigame_Dummy::OnEnd()
{
    UnregisterFrameTarget();
    GetSharedZone().Deactivate();
    const DynamicObject* dummy = GetItem();
    // The hint is completed only if the dummy was used up. A session broken off earlier leaves it
    // uncompleted, so a later OnBegin can find it pending again.
    if (m_hintPending && dummy && dummy->GetObjectUsage() && dummy->GetObjectUsage()->IsUsedUp()) {
        m_hintPending = false;
        IdleHints::CompleteHintForSpec(dummy->GetSpecificationName());
    }
}

void Minigame_Dummy::FillPrompt(IdleHints::HintRecord* prompt)
{
    // Set first, so that each early return below leaves the prompt switched off.
    prompt->kind = IdleHints::kNone;
    if (!m_hintPending || m_dummyInZone)
        return;
    std::vector<DynamicObject*> dummies;
    FindDummies(&dummies);
    const float* centre = GetSharedZone().GetCentre();
    const DynamicObject* nearest = nullptr;
    float best = 0.0f;
    for (const DynamicObject* dummy : dummies) {
        float position[4];
        dummy->GetRootPosition(position);
        const float dx = position[0] - centre[0];
        const float dz = position[2] - centre[2];
        // Squared distance over the ground, height left out; comparing squares needs no root.
        // Offsets of 3 and 4 give 25, which loses to 2 and 4 with 20. On a tie the dummy found
        // first stays.
        const float distance = dx * dx + dz * dz;
        if (!nearest || distance < best) {
            nearest = dummy;
            best = distance;
        }
    }
    if (!nearest)
        return;
    float from[4];
    nearest->GetRootPosition(from);
    prompt->kind = IdleHints::kPointAndTarget;
    std::copy(from, from + 3, prompt->anchor);
    prompt->target[0] = centre[0];
    // The target takes the dummy's own height, so the drag shown runs level instead of down to the
    // ring on the floor.
    prompt->target[1] = from[1];
    prompt->target[2] = centre[2];
    prompt->textId = "mc_hold";
}

void Minigame_Dummy::PostRoutineEvent(int32_t id, const DynamicObject* object) const
{
    PostRoutineEventName(id, object ? object->GetName() : "");
}

void Minigame_Dummy::PostRoutineEventName(int32_t id, const char* name) const
{
    PostWhileRoutine(kDummyRoutine, id, name);
}
