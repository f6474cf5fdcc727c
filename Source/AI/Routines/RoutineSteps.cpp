#include "RoutineSteps.h"

#include "AIHelpers.h"
#include "GameEvents.h"
#include "TavDebug.h"

#include <cstring>

bool RoutineSteps::IsAt(const QMP::Vector3& spot, const QMP::Vector3& facing)
{
    const RoutineServices& services = RoutineServices::Get();
    return AIHelpers::IsWithinDistanceAndFacing(services.GetPosition(), services.GetForward(), spot, facing, 0.1f,
                                                10.0f);
}

bool RoutineSteps::Walk(const QMP::Vector3& spot, const QMP::Vector3& facing, uint32_t flags, float dt)
{
    RoutineServices& services = RoutineServices::Get();
    if (services.GetNavigatorState() == -1) {
        services.GoTo(spot, facing, flags);
        return false;
    }
    services.UpdateNavigator(dt);
    return services.GetNavigatorState() == 2 && IsAt(spot, facing);
}

uint32_t RoutineSteps::RegisterLookInterest(int32_t type, DynamicObject* object)
{
    return RoutineServices::Get().RegisterInterest(type, true, 0.0f, 1000.0f, object);
}

void RoutineSteps::ReleaseInterest(uint32_t& handle)
{
    if (handle != 0)
        RoutineServices::Get().UnregisterInterest(handle);
    handle = 0;
}

void RoutineSteps::Post(int32_t id, int32_t value)
{
    GameEventInt event(value);
    GameEvents::Broadcast1(id, &event);
}

bool RoutineSteps::IsLevel(const char* name)
{
    const char* level = RoutineServices::Get().GetLevelName();
    return level && std::strcmp(level, name) == 0;
}

bool RoutineSteps::StartWait::Expired(float dt, int32_t routineKind)
{
    const bool wasWaiting = m_time < kStartPatience;
    m_time += dt;
    if (m_time < kStartPatience)
        return false;
    if (wasWaiting)
        TavDebug::Printf("%s: the animation network did not take the routine's animation up; it ends",
                         AIHelpers::GetRoutineKindName(routineKind));
    return true;
}
