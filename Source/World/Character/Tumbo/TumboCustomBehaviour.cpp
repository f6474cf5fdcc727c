/*
 * Runs a short stack of actions against the host character, one phase step per Update, with the
 * back element first. The actions poll the host's flags and repeat their requests until its state
 * changes. The stack owns its actions and deletes them when they finish or are replaced.
 */
#include "TumboCustomBehaviour.h"

#include "AnimationStateFlag.h"
#include "GameWorld.h"
#include "Tumbo.h"

namespace {

// The routines a checked request does not interrupt: Panic, Sleep,
// Trampoline, PunchBag, Deflect, Dummy, OnHighPlace.
bool IsBusyKind(int32_t kind)
{
    switch (kind) {
    case 7:
    case 8:
    case 9:
    case 13:
    case 15:
    case 18:
    case 29:
        return true;
    default:
        return false;
    }
}

constexpr int32_t kIdleKind = 6;

} // namespace

int32_t TumboActionWait::Update(float dt)
{
    m_timeLeft -= dt;
    // Exactly zero still waits: 0.5 seconds at steps of 0.25 completes on the third call.
    return m_timeLeft < 0.0f ? 1 : 0;
}

int32_t TumboActionGoToIdle::Update(float)
{
    // Both flags and the idle routine are needed. Whichever is lacking is requested again each
    // frame, so either may arrive first.
    const bool idleIdle = m_host.HasMainFlag(IDLE) && m_host.HasMainFlag(IDLE_IDLE);
    if (m_host.GetCurrentRoutineKind() == kIdleKind && idleIdle)
        return 1;
    if (m_host.GetCurrentRoutineKind() != kIdleKind)
        m_host.RequestStopCurrentRoutine();
    if (!idleIdle)
        m_host.SendRequest(TumboCustomBehaviour::kStopRequest);
    return 0;
}

int32_t TumboActionPlayAnimation::Update(float)
{
    switch (m_state) {
    case 0:
        if (m_host.HasMainFlag(CUSTOM_BEHAVIOUR)) {
            m_state = 1;
            return 0;
        }
        // The index is set before the request, so that it is in place when the network starts the
        // state.
        m_host.SetControlParameter(TumboCustomBehaviour::kAnimIndexParameter, static_cast<float>(m_animationIndex));
        m_host.SendRequest(TumboCustomBehaviour::kStartRequest);
        return 0;
    case 1:
        return m_host.HasMainFlag(IDLE_IDLE) ? 1 : 0;
    default:
        return 1;
    }
}

TumboCustomBehaviour::TumboCustomBehaviour(CustomBehaviourHost& host) : m_host(host)
{
    // Room for the longest sequence, so that a request allocates nothing.
    m_actions.reserve(4);
}

TumboCustomBehaviour::~TumboCustomBehaviour()
{
    Clear();
}

void TumboCustomBehaviour::Clear()
{
    for (TumboAction* action : m_actions)
        delete action;
    m_actions.clear();
    m_phase = 0;
}

bool TumboCustomBehaviour::Refused(int32_t check) const
{
    return check == 1 && IsBusyKind(m_host.GetCurrentRoutineKind());
}

TumboCustomBehaviour* TumboCustomBehaviour::OfPlayer()
{
    // The cast gives null both without a player character and when it is not a Tumbo.
    Tumbo* tumbo = dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
    return tumbo ? &tumbo->GetCustomBehaviour() : nullptr;
}

int32_t TumboCustomBehaviour::PlayAnimation(int32_t animationIndex, float delay, int32_t check)
{
    // Refusal comes before Clear, so a refused request leaves the running sequence untouched.
    if (Refused(check))
        return 0;
    auto* play = new TumboActionPlayAnimation(m_host, animationIndex);
    auto* goToIdle = new TumboActionGoToIdle(m_host);
    Clear();
    // Pushed in reverse order of running: the optional wait ends on top, then the return to idle,
    // then the animation.
    m_actions.push_back(play);
    m_actions.push_back(goToIdle);
    if (delay > 0.0f)
        m_actions.push_back(new TumboActionWait(delay));
    return 1;
}

int32_t TumboCustomBehaviour::GoToIdle(int32_t check)
{
    if (Refused(check))
        return 0;
    Clear();
    m_actions.push_back(new TumboActionGoToIdle(m_host));
    return 1;
}

void TumboCustomBehaviour::Update(float dt)
{
    if (m_actions.empty())
        return;
    TumboAction* top = m_actions.back();
    // Even an action that completes at once takes three updates: start, update and finish.
    switch (m_phase) {
    case 0:
        if (top->Start() == 1)
            m_phase = 1;
        break;
    case 1:
        if (top->Update(dt) == 1)
            m_phase = 2;
        break;
    default:
        if (top->Finish() == 1) {
            delete top;
            m_actions.pop_back();
            // Resetting the phase makes the next action begin with Start on the following update.
            m_phase = 0;
        }
        break;
    }
}
