/*
 * Passes calls from other systems on to whichever director the source returns at that moment,
 * looked up afresh in each call. Queries about one routine go through RoutineOf, and those that
 * need a concrete class cast its result. Requests turn float triples into vectors and hand them
 * over. Without a director, requests are dropped and queries give a fixed fallback.
 */
#include "PlayerRoutines.h"

#include "AIDirector.h"
#include "FightingRoutines.h"
#include "Routine_Recovery.h"
#include "Routine_Trampoline.h"

namespace {

// Shared by every source in the process; the director concerned is passed along with each gesture.
PlayerRoutines::GestureTarget* g_gestureTarget = nullptr;

// The array parameter is really a pointer, so the compiler does not check its length: callers must
// supply at least three floats.
QMP::Vector3 Vec(const float v[3])
{
    return QMP::Vector3(v[0], v[1], v[2]);
}

// Folds a missing director and a missing routine into one null, so callers need a single check.
AIRoutine* RoutineOf(const PlayerRoutines& source, int32_t kind)
{
    AIDirector* director = source.GetDirector();
    return director ? director->GetRoutine(kind) : nullptr;
}

// Overriding GetDirector is enough: the inherited methods all start from it and take their
// no-director path.
class NoPlayerRoutines final : public PlayerRoutines {
public:
    AIDirector* GetDirector() const override { return nullptr; }
};

} // namespace

const PlayerRoutines& PlayerRoutines::None()
{
    // Built on the first call, so it can also be used while other static objects are being
    // initialised.
    static const NoPlayerRoutines none;
    return none;
}

int32_t PlayerRoutines::GetCurrentRoutineKind() const
{
    const AIDirector* director = GetDirector();
    return director ? director->GetCurrentRoutineKind() : 0;
}

bool PlayerRoutines::HasRoutine(int32_t kind) const
{
    return RoutineOf(*this, kind) != nullptr;
}

bool PlayerRoutines::IsRoutineActive(int32_t kind) const
{
    const AIRoutine* routine = RoutineOf(*this, kind);
    return routine && routine->IsActive();
}

DynamicObject* PlayerRoutines::GetRoutineTarget(int32_t kind) const
{
    const AIRoutine* routine = RoutineOf(*this, kind);
    return routine ? routine->GetTargetObject() : nullptr;
}

bool PlayerRoutines::IsTrampolineOccupied(const DynamicObject* trampoline) const
{
    // A placeholder may be registered under this kind. The cast then gives null, as it does for a
    // missing routine, and the answer is false.
    const auto* routine = dynamic_cast<const Routine_Trampoline*>(RoutineOf(*this, RoutineKind::kTrampoline));
    return routine && routine->IsTrampolineOccupied(trampoline);
}

bool PlayerRoutines::CancelRoutine(int32_t kind, bool immediately) const
{
    AIDirector* director = GetDirector();
    return director && director->CancelRoutine(kind, immediately);
}

void PlayerRoutines::InitialiseOnce(int32_t kind) const
{
    AIDirector* director = GetDirector();
    AIRoutine* current = director ? director->GetCurrentRoutine() : nullptr;
    // Only the running routine can be stopped this way. Routine::RequestStop ignores a second call
    // in the same activation, so repeating this before the routine is deactivated has no further
    // effect.
    if (current && director->GetCurrentRoutineKind() == kind)
        current->RequestStop();
}

void PlayerRoutines::RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter) const
{
    // The director's last argument is not offered to callers and stays at zero.
    if (AIDirector* director = GetDirector())
        director->RequestMoveTo(Vec(target), Vec(facing), run, moveParameter, 0.0f);
}

void PlayerRoutines::RequestScrubFloor(const float position[3], const float facing[3]) const
{
    if (AIDirector* director = GetDirector())
        director->RequestScrubFloor(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestSleep(const float direction[3]) const
{
    if (AIDirector* director = GetDirector())
        director->RequestSleep(Vec(direction));
}

void PlayerRoutines::RequestPressups(const float position[3], const float facing[3]) const
{
    if (AIDirector* director = GetDirector())
        director->RequestPressups(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestMeditate(const float position[3], const float facing[3]) const
{
    if (AIDirector* director = GetDirector())
        director->RequestMeditate(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestHighFive() const
{
    if (AIDirector* director = GetDirector())
        director->RequestHighFive();
}

void PlayerRoutines::RequestSneeze() const
{
    if (AIDirector* director = GetDirector())
        director->RequestSneeze();
}

void PlayerRoutines::RequestOpenFloorTraining() const
{
    if (AIDirector* director = GetDirector())
        director->RequestOpenFloorTraining();
}

void PlayerRoutines::RequestYoga() const
{
    if (AIDirector* director = GetDirector())
        director->RequestYoga();
}

void PlayerRoutines::RequestDummy(DynamicObject* dummy) const
{
    // The object is handed on unchecked, null included, as in the other requests that take one.
    if (AIDirector* director = GetDirector())
        director->RequestDummy(dummy);
}

void PlayerRoutines::RequestPunchBag(DynamicObject* bag) const
{
    if (AIDirector* director = GetDirector())
        director->RequestPunchBag(bag);
}

void PlayerRoutines::RequestSkating() const
{
    if (AIDirector* director = GetDirector())
        director->RequestSkating();
}

void PlayerRoutines::RequestTrampoline(DynamicObject* trampoline) const
{
    if (AIDirector* director = GetDirector())
        director->RequestTrampoline(trampoline);
}

void PlayerRoutines::RequestDeflect() const
{
    if (AIDirector* director = GetDirector())
        director->RequestDeflect();
}

void PlayerRoutines::RequestInterestingObject(DynamicObject* object) const
{
    if (AIDirector* director = GetDirector())
        director->RequestInterestingObject(object);
}

void PlayerRoutines::RequestObjectInteract(DynamicObject* object) const
{
    if (AIDirector* director = GetDirector())
        director->RequestObjectInteract(object);
}

void PlayerRoutines::RequestRecovery(int32_t setUp, int32_t limb, int32_t extra) const
{
    // The conversion to float is exact for whole numbers up to 16,777,216 in size, so setUp 1
    // arrives as 1.0f.
    if (AIDirector* director = GetDirector())
        director->RequestRecovery(static_cast<float>(setUp), static_cast<float>(limb), static_cast<float>(extra));
}

void PlayerRoutines::SetGetUpVariation(int32_t variation) const
{
    // Takes effect only when the registered routine is a Routine_Recovery; with a placeholder the
    // variation is silently dropped.
    if (auto* recovery = dynamic_cast<Routine_Recovery*>(RoutineOf(*this, RoutineKind::kRecovery)))
        recovery->SetGetUpVariation(variation);
}

void PlayerRoutines::GetEntryPosition(float outOffset[3]) const
{
    const AIDirector* director = GetDirector();
    // A default-constructed placement supplies the fallback, so the built-in offset is not written
    // out again here. The vector is copied, which lets it outlive that temporary.
    const QMP::Vector3 entry = director ? director->GetPlacement().entryPosition : TumboPlacement().entryPosition;
    outOffset[0] = entry.x;
    outOffset[1] = entry.y;
    outOffset[2] = entry.z;
}

DynamicObject* PlayerRoutines::FindActivePunchBag() const
{
    // Needs the concrete punch-bag class, so a placeholder of this kind also answers null.
    const auto* punchBag = dynamic_cast<const Routine_PunchBag*>(RoutineOf(*this, RoutineKind::kPunchBag));
    return punchBag ? punchBag->FindActivePunchBag() : nullptr;
}

CharacterNavigator* PlayerRoutines::GetNavigator() const
{
    const AIDirector* director = GetDirector();
    return director ? director->GetNavigator() : nullptr;
}

void PlayerRoutines::SetGestureTarget(GestureTarget* target)
{
    g_gestureTarget = target;
}

bool PlayerRoutines::CurrentRoutineHandlesGesture(const void* touch) const
{
    AIDirector* director = GetDirector();
    // The checks run left to right, so the director is dereferenced only once it is known to
    // exist. The touch pointer is passed on untyped and must be of the type the installed target
    // expects.
    return director && g_gestureTarget && g_gestureTarget->OfferGesture(*director, touch);
}
