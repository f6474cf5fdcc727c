#include "AIState_MoveTo.h"

#include "AnimationStateFlag.h"
#include "RoutineSteps.h"

void AIState_MoveTo::Configure(const QMP::Vector3& position, const QMP::Vector3& facing, uint32_t flags,
                               int32_t mode)
{
    m_configured = true;
    m_position = position;
    m_facing = facing;
    m_flags = flags;
    m_mode = mode;
}

int32_t AIState_MoveTo::Update(float dt)
{
    RoutineServices& services = Services();
    if (services.GetNavigatorState() == -1) {
        services.GoTo(m_position, m_facing, m_flags);
        return 0;
    }
    services.UpdateNavigator(dt);
    if (services.GetNavigatorState() != 2)
        return 0;
    const bool shortOfIt = MoveOutcome(m_position, m_facing) == RoutineSteps::WalkResult::kFailed;
    services.StopNavigator();
    // Walked again to a spot the last walk got no nearer to, the character
    // would shuffle at it for good: the routine goes on from where it
    // stands.
    if (shortOfIt && m_shortWalks.GiveUp(m_position, services.GetPosition(), GetRoutine()->GetKind()))
        return 1;
    return InMain(IDLE_IDLE) ? 1 : 0;
}

int32_t AIState_MoveTo::Exit()
{
    m_configured = false;
    m_shortWalks.Reset();
    return 1;
}
