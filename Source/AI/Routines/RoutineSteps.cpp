/*
 * Walks the character to a spot frame by frame and judges where the walk ended, and keeps two
 * counters that let a routine stop trying. The free functions hold no state of their own; they act
 * on the services passed in. StartWait and ShortWalks remember between calls, so their owner has
 * to Reset them before a new attempt.
 */
#include "RoutineSteps.h"

#include "AIHelpers.h"
#include "GameEvents.h"
#include "TavDebug.h"

#include <cstring>

bool RoutineSteps::IsAt(const RoutineServices& services, const QMP::Vector3& spot, const QMP::Vector3& facing)
{
    return AIHelpers::IsWithinDistanceAndFacing(services.GetPosition(), services.GetForward(), spot, facing, 0.1f,
                                                10.0f);
}

RoutineSteps::WalkResult RoutineSteps::MoveOutcome(const RoutineServices& services, const QMP::Vector3& spot,
                                                   const QMP::Vector3& facing)
{
    return IsAt(services, spot, facing) || services.HasNavigatorArrived() ? WalkResult::kArrived : WalkResult::kFailed;
}

RoutineSteps::WalkResult RoutineSteps::Walk(RoutineServices& services, const QMP::Vector3& spot,
                                            const QMP::Vector3& facing, uint32_t flags, float dt, int32_t routineKind)
{
    if (services.GetNavigatorState() == -1) {
        // The frame that sends the navigator does not step it; stepping begins with the next call.
        services.GoTo(spot, facing, flags);
        return WalkResult::kWalking;
    }
    services.UpdateNavigator(dt);
    if (services.GetNavigatorState() != 2)
        return WalkResult::kWalking;
    const WalkResult outcome = MoveOutcome(services, spot, facing);
    if (outcome == WalkResult::kFailed) {
        // Only a failed walk stops the navigator here; after an arrival it is left as it is.
        services.StopNavigator();
        const QMP::Vector3 at = services.GetPosition();
        TavDebug::Printf("%s: the walk to (%.2f, %.2f) ended at (%.2f, %.2f), not there; the routine goes on without it",
                         AIHelpers::GetRoutineKindName(routineKind), static_cast<double>(spot.x),
                         static_cast<double>(spot.z), static_cast<double>(at.x), static_cast<double>(at.z));
    }
    return outcome;
}

uint32_t RoutineSteps::RegisterLookInterest(RoutineServices& services, int32_t type, DynamicObject* object)
{
    return services.RegisterInterest(type, true, 0.0f, 1000.0f, object);
}

void RoutineSteps::ReleaseInterest(RoutineServices& services, uint32_t& handle)
{
    if (handle != 0)
        services.UnregisterInterest(handle);
    // Zero means no interest is held, so a second release does nothing.
    handle = 0;
}

void RoutineSteps::Post(int32_t id, int32_t value)
{
    GameEventInt event(value);
    GameEvents::Broadcast1(id, &event);
}

bool RoutineSteps::IsLevel(const RoutineServices& services, const char* name)
{
    const char* level = services.GetLevelName();
    // A null level name matches nothing, and the comparison is case-sensitive.
    return level && std::strcmp(level, name) == 0;
}

bool RoutineSteps::StartWait::Expired(float dt, int32_t routineKind)
{
    // Taken before the time is added, so only the crossing frame prints: 4.9 s plus 0.2 s gives
    // 5.1 and the message, while later frames return true silently.
    const bool wasWaiting = m_time < kStartPatience;
    m_time += dt;
    if (m_time < kStartPatience)
        return false;
    if (wasWaiting)
        TavDebug::Printf("%s: the animation network did not take the routine's animation up; it ends",
                         AIHelpers::GetRoutineKindName(routineKind));
    return true;
}

bool RoutineSteps::ShortWalks::GiveUp(const QMP::Vector3& spot, const QMP::Vector3& at, int32_t routineKind)
{
    const float dx = spot.x - m_spot.x;
    const float dz = spot.z - m_spot.z;
    // Squared distances are compared: a spot moved 0.4 m gives 0.16 against 0.09 and restarts the
    // count.
    if (m_count == 0 || dx * dx + dz * dz > kSameSpot * kSameSpot)
        m_count = 0;
    // The reference spot moves with each call, so small shifts between walks do not add up to a
    // new spot.
    m_spot = spot;
    if (++m_count < kGiveUpAfter)
        return false;
    TavDebug::Printf("%s: %d walks to (%.2f, %.2f) ended short of it, the last at (%.2f, %.2f); the routine gives it up",
                     AIHelpers::GetRoutineKindName(routineKind), static_cast<int>(m_count),
                     static_cast<double>(spot.x), static_cast<double>(spot.z), static_cast<double>(at.x),
                     static_cast<double>(at.z));
    return true;
}
