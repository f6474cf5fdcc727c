#include "PlayerRoutines.h"

#include "AIDirector.h"
#include "FightingRoutines.h"
#include "Routine_Recovery.h"
#include "Routine_Trampoline.h"

namespace {

PlayerRoutines::GestureTarget* g_gestureTarget = nullptr;

QMP::Vector3 Vec(const float v[3])
{
    return QMP::Vector3(v[0], v[1], v[2]);
}

AIRoutine* RoutineOf(int32_t kind)
{
    AIDirector* director = AIDirector::GetPlayer();
    return director ? director->GetRoutine(kind) : nullptr;
}

} // namespace

AIDirector* PlayerRoutines::GetDirector()
{
    return AIDirector::GetPlayer();
}

int32_t PlayerRoutines::GetCurrentRoutineKind()
{
    const AIDirector* director = AIDirector::GetPlayer();
    return director ? director->GetCurrentRoutineKind() : 0;
}

bool PlayerRoutines::HasRoutine(int32_t kind)
{
    return RoutineOf(kind) != nullptr;
}

bool PlayerRoutines::IsRoutineActive(int32_t kind)
{
    const AIRoutine* routine = RoutineOf(kind);
    return routine && routine->IsActive();
}

DynamicObject* PlayerRoutines::GetRoutineTarget(int32_t kind)
{
    const AIRoutine* routine = RoutineOf(kind);
    return routine ? routine->GetTargetObject() : nullptr;
}

bool PlayerRoutines::IsTrampolineOccupied(const DynamicObject* trampoline)
{
    const auto* routine = dynamic_cast<const Routine_Trampoline*>(RoutineOf(RoutineKind::kTrampoline));
    return routine && routine->IsTrampolineOccupied(trampoline);
}

bool PlayerRoutines::CancelRoutine(int32_t kind, bool immediately)
{
    AIDirector* director = AIDirector::GetPlayer();
    return director && director->CancelRoutine(kind, immediately);
}

void PlayerRoutines::InitialiseOnce(int32_t kind)
{
    AIDirector* director = AIDirector::GetPlayer();
    AIRoutine* current = director ? director->GetCurrentRoutine() : nullptr;
    if (current && director->GetCurrentRoutineKind() == kind)
        current->RequestStop();
}

void PlayerRoutines::RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestMoveTo(Vec(target), Vec(facing), run, moveParameter, 0.0f);
}

void PlayerRoutines::RequestScrubFloor(const float position[3], const float facing[3])
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestScrubFloor(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestSleep(const float direction[3])
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestSleep(Vec(direction));
}

void PlayerRoutines::RequestPressups(const float position[3], const float facing[3])
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestPressups(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestMeditate(const float position[3], const float facing[3])
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestMeditate(Vec(position), Vec(facing));
}

void PlayerRoutines::RequestHighFive()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestHighFive();
}

void PlayerRoutines::RequestSneeze()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestSneeze();
}

void PlayerRoutines::RequestOpenFloorTraining()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestOpenFloorTraining();
}

void PlayerRoutines::RequestYoga()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestYoga();
}

void PlayerRoutines::RequestDummy(DynamicObject* dummy)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestDummy(dummy);
}

void PlayerRoutines::RequestPunchBag(DynamicObject* bag)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestPunchBag(bag);
}

void PlayerRoutines::RequestSkating()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestSkating();
}

void PlayerRoutines::RequestTrampoline(DynamicObject* trampoline)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestTrampoline(trampoline);
}

void PlayerRoutines::RequestDeflect()
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestDeflect();
}

void PlayerRoutines::RequestInterestingObject(DynamicObject* object)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestInterestingObject(object);
}

void PlayerRoutines::RequestObjectInteract(DynamicObject* object)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestObjectInteract(object);
}

void PlayerRoutines::RequestRecovery(int32_t setUp, int32_t limb, int32_t extra)
{
    if (AIDirector* director = AIDirector::GetPlayer())
        director->RequestRecovery(static_cast<float>(setUp), static_cast<float>(limb), static_cast<float>(extra));
}

void PlayerRoutines::SetGetUpVariation(int32_t variation)
{
    if (auto* recovery = dynamic_cast<Routine_Recovery*>(RoutineOf(RoutineKind::kRecovery)))
        recovery->SetGetUpVariation(variation);
}

void PlayerRoutines::GetEntryPosition(float outOffset[3])
{
    const AIDirector* director = AIDirector::GetPlayer();
    const QMP::Vector3 entry = director ? director->GetPlacement().entryPosition : TumboPlacement().entryPosition;
    outOffset[0] = entry.x;
    outOffset[1] = entry.y;
    outOffset[2] = entry.z;
}

DynamicObject* PlayerRoutines::FindActivePunchBag()
{
    const auto* punchBag = dynamic_cast<const Routine_PunchBag*>(RoutineOf(RoutineKind::kPunchBag));
    return punchBag ? punchBag->FindActivePunchBag() : nullptr;
}

CharacterNavigator* PlayerRoutines::GetNavigator()
{
    const AIDirector* director = AIDirector::GetPlayer();
    return director ? director->GetNavigator() : nullptr;
}

void PlayerRoutines::SetGestureTarget(GestureTarget* target)
{
    g_gestureTarget = target;
}

bool PlayerRoutines::CurrentRoutineHandlesGesture(const void* touch)
{
    AIDirector* director = AIDirector::GetPlayer();
    return director && g_gestureTarget && g_gestureTarget->OfferGesture(*director, touch);
}
