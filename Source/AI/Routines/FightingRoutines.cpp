/*
 * Picks and holds the object each of three fighting routines goes for, out of a fixed table of
 * candidates. A request fills the table or names the wanted object, UpdateTargets then keeps,
 * drops or replaces the target, and SetCurrentDummy, SetCurrentBag or SetTarget carries out the
 * change. Target changes have to go through those setters, because they move the world's marks,
 * tell the base class through SetTargetObject and reset the hit state together. The tables and the
 * remembered targets are plain pointers, so OnObjectRemoved has to clear them when an object goes
 * away. Nearly everything known about an object is asked of the FightingWorld, which may be null.
 */
#include "FightingRoutines.h"

#include "GameEvents.h"
#include "MinigameType.h"

namespace {

// The seconds a routine stays on a target before it looks for a better one.
constexpr float kRechooseTime = 5.0f;

// Squared distances are enough here, since callers only compare them with each other.
float DistanceSquared(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return (a - b).magnitudeSquared();
}

// The whole table is searched for the object before a free slot is filled. Removals leave holes,
// so with {null, B} a single pass adding B would put it in slot 0 and hold it twice. A full table
// drops the object without notice.
template <int32_t N>
void AddCandidate(DynamicObject* (&slots)[N], DynamicObject* object)
{
    if (!object)
        return;
    for (DynamicObject* slot : slots)
        if (slot == object)
            return;
    for (DynamicObject*& slot : slots)
        if (!slot) {
            slot = object;
            return;
        }
}

} // namespace

// --- Dummy.

bool Routine_Dummy::IsDummyUsable(const DynamicObject*, float)
{
    return true;
}

bool Routine_Dummy::Accepts(const RoutineRequest& request) const
{
    FightingWorld* w = GetWorld();
    return IsDummyUsable(request.object, w ? w->GetRootPosition().y : 0.0f);
}

void Routine_Dummy::AddDummy(DynamicObject* dummy)
{
    AddCandidate(m_candidates, dummy);
}

DynamicObject* Routine_Dummy::GetCandidate(int32_t index) const
{
    return index >= 0 && index < kMaxCandidates ? m_candidates[index] : nullptr;
}

// The old dummy's marks are taken off before m_currentDummy is overwritten, as nothing else here
// remembers who carries them. Null just gives the target up; m_lastDummy then keeps its value so
// that events can still name the dummy.
void Routine_Dummy::SetCurrentDummy(DynamicObject* dummy)
{
    FightingWorld* w = GetWorld();
    if (m_currentDummy && w) {
        w->SetTargeted(m_currentDummy, false);
        w->SetNavigationFlag(m_currentDummy, false);
    }
    m_currentDummy = dummy;
    if (dummy)
        m_lastDummy = dummy;
    SetTargetObject(dummy);
    m_targetTime = 0.0f;
    if (dummy && w) {
        w->SetTargeted(dummy, true);
        w->SetNavigationFlag(dummy, true);
    }
    ResetTargetHitState();
}

void Routine_Dummy::OnActivate()
{
    // Cleared before UpdateTargets runs, so a value left from an earlier activation cannot make it
    // request a stop at once.
    m_training = false;
    SetCurrentDummy(m_requestedDummy);
    UpdateTargets(0.0f);
    if (FightingWorld* w = GetWorld()) {
        w->StartMinigame(kMinigameDummy);
        // Read back from the world rather than assumed, so it is true only if the dummy minigame
        // really is the active one after the call.
        m_training = w->GetActiveMinigame() == kMinigameDummy;
    }
    Routine_Fighting::OnActivate();
}

void Routine_Dummy::UpdateTargets(float dt)
{
    FightingWorld* w = GetWorld();
    if (!w)
        return;
    // The fight is the dummy's training: once the training is over, the
    // Tumbo lowers its guard and goes back to its idle rather than fight on
    // with nothing to train.
    if (m_training && w->GetActiveMinigame() != kMinigameDummy) {
        // Clearing the flag first makes this a single request per activation, not one every frame.
        m_training = false;
        if (!IsStopRequested())
            RequestStop();
    }
    if (m_currentDummy && w->IsPlacementObject(m_currentDummy))
        SetCurrentDummy(nullptr);
    if (m_currentDummy)
        m_targetTime += dt;
    const bool minigame = w->GetActiveMinigame() == kMinigameDummy;
    const bool outside =
        minigame && m_currentDummy && !w->IsInsideMinigameZone(w->GetObjectPosition(m_currentDummy));
    // A target is kept for 5 seconds unless it leaves the minigame zone. If the later search picks
    // the same dummy again the time is not reset, so from then on the search runs every frame
    // until another dummy wins.
    if (m_currentDummy && m_targetTime < kRechooseTime && !outside)
        return;
    const QMP::Vector3 reference = minigame ? w->GetMinigameZoneCentre() : w->GetRootPosition();
    const float height = w->GetRootPosition().y;
    DynamicObject* winner = nullptr;
    float best = 0.0f;
    for (DynamicObject* candidate : m_candidates) {
        if (!candidate || !IsDummyUsable(candidate, height) || w->IsPlacementObject(candidate))
            continue;
        const QMP::Vector3 position = w->GetObjectPosition(candidate);
        if (minigame && !w->IsInsideMinigameZone(position))
            continue;
        const float distance = DistanceSquared(reference, position);
        // The first usable candidate wins whatever best holds; on equal distances the later slot
        // wins.
        if (!winner || distance <= best) {
            winner = candidate;
            best = distance;
        }
    }
    // Without a winner the current dummy stays, even one outside the zone.
    if (winner && winner != m_currentDummy)
        SetCurrentDummy(winner);
}

void Routine_Dummy::OnObjectRemoved(DynamicObject* object)
{
    if (!object)
        return;
    for (DynamicObject*& slot : m_candidates) {
        if (slot != object)
            continue;
        if (m_currentDummy == object)
            SetCurrentDummy(nullptr);
        slot = nullptr;
    }
    // SetCurrentDummy(nullptr) leaves m_lastDummy alone, so it has to be cleared here or
    // PostRoutineEvent would ask for the name of a removed object.
    if (m_lastDummy == object)
        m_lastDummy = nullptr;
    if (m_requestedDummy == object)
        m_requestedDummy = nullptr;
    // One remaining candidate is enough to keep the routine; with an empty table it is cancelled
    // and its minigame stopped.
    for (DynamicObject* slot : m_candidates)
        if (slot)
            return;
    GetDirector()->CancelRoutine(RoutineKind::kDummy, true);
    FightingWorld* w = GetWorld();
    if (w && w->GetActiveMinigame() == kMinigameDummy)
        w->StopActiveMinigame();
}

void Routine_Dummy::PostRoutineEvent(int32_t id)
{
    FightingWorld* w = GetWorld();
    if (m_lastDummy && w)
        PostKindEvent(id, w->GetObjectName(m_lastDummy));
}

// --- Punch bag.

void Routine_PunchBag::Prepare(const RoutineRequest& request)
{
    SetPunchBag(request.object);
    AddPunchBag(request.object);
}

void Routine_PunchBag::AddPunchBag(DynamicObject* bag)
{
    AddCandidate(m_candidates, bag);
}

DynamicObject* Routine_PunchBag::GetCandidate(int32_t index) const
{
    return index >= 0 && index < kMaxCandidates ? m_candidates[index] : nullptr;
}

bool Routine_PunchBag::IsBusy(const DynamicObject* bag) const
{
    FightingWorld* w = GetWorld();
    if (!w || !bag || w->IsPlacementObject(bag))
        return false;
    // Two balloons are not enough, three are.
    return w->IsBeingInteractedWith(bag) || w->CountBalloons(bag) > 2;
}

DynamicObject* Routine_PunchBag::FindActivePunchBag() const
{
    for (DynamicObject* bag : m_candidates)
        if (bag && IsBusy(bag))
            return bag;
    return nullptr;
}

// With alsoLast false the bag only stops being a candidate and target, and m_lastBag can still
// name it in events. True is for a bag that is going away, when no pointer to it may stay. The
// null check matters because empty slots are null and would match.
void Routine_PunchBag::RemoveCandidate(DynamicObject* bag, bool alsoLast)
{
    if (!bag)
        return;
    for (DynamicObject*& slot : m_candidates) {
        if (slot != bag)
            continue;
        if (m_currentBag == bag)
            SetCurrentBag(nullptr);
        slot = nullptr;
    }
    if (alsoLast && m_lastBag == bag)
        m_lastBag = nullptr;
    if (alsoLast && m_requestedBag == bag)
        m_requestedBag = nullptr;
}

void Routine_PunchBag::SetCurrentBag(DynamicObject* bag)
{
    FightingWorld* w = GetWorld();
    if (m_currentBag && w)
        w->SetTargeted(m_currentBag, false);
    m_currentBag = bag;
    SetTargetObject(bag);
    m_targetTime = 0.0f;
    if (bag && w)
        w->SetTargeted(bag, true);
    // Unlike the dummy routine, this keeps the first bag taken until RemoveCandidate clears it;
    // later bags do not replace it.
    if (bag && !m_lastBag)
        m_lastBag = bag;
    ResetTargetHitState();
}

void Routine_PunchBag::OnActivate()
{
    SetCurrentBag(m_requestedBag);
    // Runs before the minigame starts. A requested bag that is not busy is dropped here, and
    // unless the punch bag minigame is already active no other is chosen until a later update.
    UpdateTargets(0.0f);
    if (FightingWorld* w = GetWorld())
        w->StartMinigame(kMinigamePunchbag);
    Routine_Fighting::OnActivate();
}

void Routine_PunchBag::UpdateTargets(float dt)
{
    FightingWorld* w = GetWorld();
    if (!w)
        return;
    if (m_currentBag) {
        const bool busy = IsBusy(m_currentBag);
        // The director leaves the routine alone while the player holds the bag.
        SetStarted(!busy);
        // Taking the bag out of the table also keeps it from winning the search below. The call
        // may clear m_currentBag, hence the second test of it.
        if (!busy)
            RemoveCandidate(m_currentBag, false);
        if (m_currentBag)
            m_targetTime += dt;
    }
    const bool minigame = w->GetActiveMinigame() == kMinigamePunchbag;
    if (m_currentBag && m_targetTime < kRechooseTime &&
        !(minigame && !w->IsInsideMinigameZone(w->GetObjectPosition(m_currentBag))))
        return;
    if (!minigame)
        return;
    const QMP::Vector3 character = w->GetRootPosition();
    DynamicObject* winner = nullptr;
    float best = 0.0f;
    for (DynamicObject* bag : m_candidates) {
        if (!bag)
            continue;
        const QMP::Vector3 handle = w->GetObjectPosition(bag);
        if (!w->IsInsideMinigameZone(handle))
            continue;
        const float distance = DistanceSquared(character, handle);
        if (!winner || distance <= best) {
            winner = bag;
            best = distance;
        }
    }
    if (winner && winner != m_currentBag)
        SetCurrentBag(winner);
}

void Routine_PunchBag::PostRoutineEvent(int32_t id)
{
    FightingWorld* w = GetWorld();
    DynamicObject* bag = m_currentBag ? m_currentBag : m_lastBag;
    if (bag && w)
        PostKindEvent(id, w->GetObjectName(bag));
}

// --- Any dynamic object.

void Routine_HitDynamicObject::SetTargets(DynamicObject* const* objects, int32_t count)
{
    // Adds to the candidates already there; a null list adds nothing.
    for (int32_t i = 0; objects && i < count; ++i)
        AddCandidate(m_candidates, objects[i]);
}

void Routine_HitDynamicObject::ClearTargets()
{
    // Has to come first: SetTarget stores the target it gives up in m_previousTarget, which the
    // next line then clears.
    SetTarget(nullptr);
    m_previousTarget = nullptr;
    for (DynamicObject*& slot : m_candidates)
        slot = nullptr;
}

bool Routine_HitDynamicObject::IsHittable(const DynamicObject* object) const
{
    FightingWorld* w = GetWorld();
    if (!object || !w || !w->IsHittableEnabled(object) || w->IsPlacementObject(object) || w->IsDestroyed(object))
        return false;
    const float countdown = w->GetDestroyCountdown(object);
    // An object about to be destroyed is not worth a strike: a countdown of 5 rules it out, while
    // -1 (none running), 0 and 10 or more do not.
    return !(countdown > 0.0f) || countdown >= 10.0f;
}

DynamicObject* Routine_HitDynamicObject::FindNearestTarget() const
{
    FightingWorld* w = GetWorld();
    if (!w)
        return nullptr;
    const QMP::Vector3 character = w->GetRootPosition();
    DynamicObject* winner = nullptr;
    float best = 0.0f;
    for (DynamicObject* candidate : m_candidates) {
        if (!candidate || !IsHittable(candidate))
            continue;
        const float distance = DistanceSquared(character, w->GetObjectPosition(candidate));
        if (!winner || distance <= best) {
            winner = candidate;
            best = distance;
        }
    }
    return winner;
}

DynamicObject* Routine_HitDynamicObject::GetCandidate(int32_t index) const
{
    return index >= 0 && index < kMaxCandidates ? m_candidates[index] : nullptr;
}

int32_t Routine_HitDynamicObject::CountCandidates() const
{
    int32_t count = 0;
    for (DynamicObject* candidate : m_candidates)
        count += candidate ? 1 : 0;
    return count;
}

bool Routine_HitDynamicObject::AnyHittableCandidate() const
{
    for (DynamicObject* candidate : m_candidates)
        if (candidate && IsHittable(candidate))
            return true;
    return false;
}

void Routine_HitDynamicObject::SetTarget(DynamicObject* object)
{
    FightingWorld* w = GetWorld();
    DynamicObject* old = GetTargetObject();
    // The target given up is remembered, however the routine lost it: the
    // blow of a thrown crate both asks for the hit and knocks the Tumbo
    // over, so the recovery takes over from the hit at once, and once idle
    // again the Tumbo goes back for the crate (its time on it running on).
    if (old)
        m_previousTarget = old;
    if (old && w) {
        w->SetTargeted(old, false);
        bool flag = false;
        if (w->GetNavigationFlag(old, &flag)) {
            // The flag moves along with the target: an old target's true is saved, cleared on it
            // and given to the next target, even if there is none for a while in between.
            m_savedNavigationFlag = flag;
            w->SetNavigationFlag(old, false);
        }
    }
    SetTargetObject(object);
    // Taking the remembered object back lets its time run on; any other object starts from 0.
    if (object != m_previousTarget)
        m_targetTime = 0.0f;
    if (object) {
        if (w) {
            w->SetTargeted(object, true);
            bool flag = false;
            if (w->GetNavigationFlag(object, &flag)) {
                w->SetNavigationFlag(object, m_savedNavigationFlag);
                m_lastTargeted = object;
            }
        }
        GameEventInt kind(RoutineKind::kHitDynamicObject);
        GameEventString name(w ? w->GetSpecificationName(object) : "");
        GameEvents::Broadcast2(kEventTargetTaken, &kind, &name);
    }
    ResetTargetHitState();
}

// Works on the remembered target: once the director is idle and the object can be hit, it is
// requested again as a list of one. Each request restarts the time, so the 120 seconds have to
// pass without a new one before everything is forgotten. Holding the character forgets it at once.
void Routine_HitDynamicObject::BackgroundUpdate(float dt)
{
    FightingWorld* w = GetWorld();
    if (!w)
        return;
    const bool held = w->IsCharacterHeld();
    if (!m_previousTarget) {
        if (held)
            ClearTargets();
        return;
    }
    m_targetTime += dt;
    if (held || m_targetTime >= 120.0f) {
        ClearTargets();
        return;
    }
    if (GetDirector()->GetCurrentRoutineKind() == RoutineKind::kIdle && IsHittable(m_previousTarget)) {
        DynamicObject* again[1] = {m_previousTarget};
        GetDirector()->RequestHitDynamicObject(again, 1);
        m_targetTime = 0.0f;
    }
}

void Routine_HitDynamicObject::UpdateTargets(float dt)
{
    DynamicObject* target = GetTargetObject();
    if (target && !IsHittable(target)) {
        SetTarget(nullptr);
        m_previousTarget = target;
        target = nullptr;
    }
    if (target) {
        m_targetTime += dt;
        // Between 5 and 20 seconds a nearer object can take over and restart the time. If none
        // does, the routine gives up its target and the whole table at 20.
        if (m_targetTime >= 20.0f) {
            ClearTargets();
            return;
        }
        if (m_targetTime < kRechooseTime)
            return;
    }
    DynamicObject* nearest = FindNearestTarget();
    if (nearest && nearest != target)
        SetTarget(nearest);
}

void Routine_HitDynamicObject::OnObjectRemoved(DynamicObject* object)
{
    if (!object)
        return;
    for (DynamicObject*& slot : m_candidates)
        if (slot == object)
            slot = nullptr;
    if (object == m_previousTarget || object == GetTargetObject()) {
        GameEventInt kind(RoutineKind::kHitDynamicObject);
        GameEvents::Broadcast1(kEventTargetGone, &kind);
        SetTarget(nullptr);
        // Cleared after SetTarget, which would otherwise leave the removed object remembered for
        // BackgroundUpdate to request again.
        m_previousTarget = nullptr;
    }
    if (m_lastTargeted == object)
        m_lastTargeted = nullptr;
    if (CountCandidates() == 0)
        GetDirector()->CancelRoutine(RoutineKind::kHitDynamicObject, true);
}
