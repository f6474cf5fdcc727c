/*
 * Runs two independent state machines, each stepped by its Update, which sends messages to the
 * animation network and waits for its flags to confirm them. Taps reach the sneeze through
 * HandlesGesture, between updates, and can change the state the next Update sees.
 */
#include "Routine_Sneeze.h"

#include "RoutineSteps.h"

using namespace RoutineSteps;

void Routine_Sneeze::OnActivate()
{
    m_state = 0;
    // The w of 1 marks a point, while the facing's w of 0 marks a direction.
    m_spot = Services().GetPosition();
    m_spot.w = 1.0f;
    m_spotFacing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    m_interest = RegisterLookInterest(kInterestNone);
    m_startWait.Reset();
}

void Routine_Sneeze::OnDeactivate()
{
    ReleaseInterest(m_interest);
}

void Routine_Sneeze::Update(float dt)
{
    switch (m_state) {
    case 0:
        // The move goes to where the character stands: it only turns.
        switch (Walk(m_spot, m_spotFacing, 0, dt, GetKind())) {
        case WalkResult::kArrived:
            m_state = 1;
            break;
        case WalkResult::kFailed:
            m_state = 4;
            break;
        case WalkResult::kWalking:
            break;
        }
        break;
    case 1:
        if (m_startWait.Expired(dt, GetKind()))
            m_state = 4;
        else if (InMain(Flag::kIdleIdle))
            Send("Sneeze");
        else if (InMain(Flag::kSneeze))
            m_state = 2;
        break;
    case 2:
        if (InMain(Flag::kIdleIdle))
            m_state = 3;
        break;
    // The sneeze is tested first, so the routine finishes only on an update that finds the idle
    // without it.
    case 3:
        if (InMain(Flag::kSneeze))
            Send("Stop");
        else if (InMain(Flag::kIdleIdle))
            m_state = 4;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

bool Routine_Sneeze::HandlesGesture(int32_t gesture) const
{
    // A touch that misses the head is still reported as handled, but has no effect.
    if (!Services().GestureHitsHead(gesture))
        return true;
    if (m_state == 2) {
        if (InMain(Flag::kSneeze)) {
            // The state stays at 2 here; Update moves on once the network is back in its idle.
            Send("SneezeFail");
            Post(kEventFailed, GetKind());
        }
        return true;
    }
    // Before the sneeze starts a tap calls it off, without the director's
    // stop request (that flag stays clear). Later taps change nothing.
    const_cast<Routine_Sneeze*>(this)->OnStopRequested();
    return true;
}

void Routine_Sneeze::OnStopRequested()
{
    // Only the turn can be cut short; from state 1 on the sneeze runs its course.
    if (m_state != 0)
        return;
    Services().StopNavigator();
    m_state = 4;
}

void Routine_Yoga::OnActivate()
{
    m_state = 0;
    // A draw of 0.5 gives 22.5 s. The time runs down only in state 1, so getting into the pose is
    // not counted.
    m_duration = 15.0f + 15.0f * Services().RandomFloat();
    m_startWait.Reset();
}

void Routine_Yoga::Update(float dt)
{
    switch (m_state) {
    case 0:
        if (m_startWait.Expired(dt, GetKind())) {
            m_state = 3;
        } else if (InMain(Flag::kIdle)) {
            Send("DoRoutine");
            Services().SetParameter("ControlParameters|RoutineType", 9.0f);
        } else if (InUnion(Flag::kYoga)) {
            m_state = 1;
        } else {
            // Neither idle nor yoga: whatever plays is asked to end, so that the idle can take
            // "DoRoutine".
            Send("Stop");
        }
        break;
    case 1:
        if (InUnion(Flag::kYoga)) {
            m_duration -= dt;
            if (m_duration <= 0.0f)
                m_state = 2;
        } else {
            m_state = 3;
        }
        break;
    case 2:
        if (InMain(Flag::kYoga))
            Send("Stop");
        else
            m_state = 3;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Yoga::OnStopRequested()
{
    // Once yoga has begun, a zero duration makes the next Update choose state 2, which sends
    // "Stop" before finishing.
    if (m_state == 0)
        m_state = 3;
    else
        m_duration = 0.0f;
}
