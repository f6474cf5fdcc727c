#include "Routine_BeingTickled.h"

#include "RoutineSteps.h"

#include "Character/Tumbo/Tumbo.h"

#include <algorithm>
#include <cmath>

using namespace RoutineSteps;

namespace {

constexpr const char* kScrambleAmount = "ControlParameters|ScrambleAmount";
// Hips slower than this (m/s): the tickled-down body lies at rest.
constexpr float kRestingSpeed = 0.1f;
// The story told when the character has been tickled down long enough.
constexpr int32_t kTickledStory = 15;

} // namespace

// --- Being tickled.

Routine_BeingTickled::Routine_BeingTickled(AIDirector& director)
    : Routine(director), m_body(RoutineCharacter::For(director))
{
}

RoutineCharacter& Routine_BeingTickled::Body() const
{
    RoutineCharacter* override = RoutineCharacter::GetOverride();
    return override ? *override : *m_body;
}

float Routine_BeingTickled::GetUpTime(int32_t level)
{
    return 2.0f + (5.0f - 2.0f) * std::min(1.0f, static_cast<float>(level) / 50.0f);
}

void Routine_BeingTickled::OnActivate()
{
    m_state = 0;
    m_tickleTime = 0.0f;
    m_ticklePosted = false;
    Services().StopActiveMinigame();
}

void Routine_BeingTickled::OnDeactivate()
{
    RoutineServices& services = Services();
    services.SetParameter(kScrambleAmount, 0.0f);
    services.EnableInteractions();
    // Cut short: the listeners hear the tickling failed.
    if (m_state != 4)
        Post(kEventFailed, GetKind());
}

void Routine_BeingTickled::Update(float dt)
{
    RoutineServices& services = Services();
    if (m_state == 4) {
        SetDone();
        return;
    }
    int32_t level = 0;
    services.GetPlayerLevel(level);
    const float getUpTime = GetUpTime(level);
    // Once per tickling, when the tickle first shows.
    if (InUnion(Flag::kTickle) && !m_ticklePosted) {
        m_ticklePosted = true;
        Post(kEventStarted, GetKind());
    }
    if (!InUnion(Flag::kTickleFallen)) {
        if (!InUnion(Flag::kJogging))
            return;
        // It runs off.
        if (AIDirector* director = GetDirector())
            director->RequestPanic(QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f), 1);
        Post(kEventSucceeded, GetKind());
        m_state = 4;
        if (InUnion(Flag::kTickleGetUp))
            Send("TickleGetUp");
        services.AwardAchievement(services.GetPosition(), true, 1);
        return;
    }
    const bool wasDown = m_tickleTime < getUpTime;
    m_tickleTime += dt;
    if (wasDown && m_tickleTime >= getUpTime && services.IsStorySharingAllowed())
        services.PublishStory(kTickledStory);
    const bool heldDown = services.CountTouchInteractions() >= 2 || services.CountAttachedBalloons() >= 2;
    if (heldDown || m_tickleTime < getUpTime)
        return;
    // The scramble waits for the body to lie at rest on the ground: asked
    // for while it still sank (tickled onto its hands and knees and going
    // down), the scramble's keyframes took a body in mid-fall, the scramble
    // was over in a few frames and the body fell out of it; asked for while
    // it sat up it scrambled up from the seat, not from where it lay.
    if (!LiesAtRest())
        return;
    services.SetParameter(kScrambleAmount, 1.0f);
    Send("TickleGetUp");
    services.SetStateMachineState("AnimationStates", "AnimationStates|ScrambleGetUp|ClosestAnim1");
    services.DetachAllBalloons();
    m_state = 4;
}

bool Routine_BeingTickled::LiesAtRest() const
{
    const RoutineCharacter& body = Body();
    const QMP::Vector3 v = body.GetJointVelocity(Tumbo::kTrackerHip);
    if (v.x * v.x + v.y * v.y + v.z * v.z > kRestingSpeed * kRestingSpeed)
        return false;
    // Lying, not sitting: the torso far from upright.
    return body.TrunkTiltDegrees() > Tumbo::kKnockedOverDegrees;
}

void Routine_BeingTickled::OnStopRequested()
{
    if (m_state == 4)
        SetDone();
}

// --- Backflip.

void Routine_Backflip::Prepare(const RoutineRequest& request)
{
    m_target = QMP::Vector3(request.position.x, request.position.y, request.position.z, 1.0f);
    m_facing = request.direction;
}

void Routine_Backflip::OnActivate()
{
    // The flip belongs to the temple.
    if (!IsLevel("Temple")) {
        m_state = 4;
        return;
    }
    m_state = 0;
    m_startWait.Reset();
    Services().StopNavigator();
    m_lookInterest = RegisterLookInterest(kInterestNone);
}

void Routine_Backflip::OnDeactivate()
{
    ReleaseInterest(m_lookInterest);
}

void Routine_Backflip::Update(float dt)
{
    RoutineServices& services = Services();
    if (!IsStopRequested() && services.CountAttachedBalloons() > 0) {
        RequestStop();
        return;
    }
    switch (m_state) {
    case 0:
        switch (Walk(m_target, m_facing, kMoveFixedWalk, dt, GetKind())) {
        case WalkResult::kArrived:
            services.StopNavigator();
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
        if (m_startWait.Expired(dt, GetKind())) {
            m_state = 4;
        } else if (InUnion(Flag::kBackflip)) {
            m_state = 2;
        } else {
            Send("Backflip");
            Send("Stop");
        }
        break;
    case 2:
        if (!InUnion(Flag::kBackflip))
            m_state = 4;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Backflip::OnStopRequested()
{
    if (m_state == 0) {
        Services().StopNavigator();
        m_state = 4;
    } else {
        Send("Stop");
    }
}

// --- Custom behaviour.

void Routine_CustomBehaviour::Update(float dt)
{
    if (m_state == 0) {
        if (m_startWait.Expired(dt, GetKind())) {
            SetDone();
            return;
        }
        if (InMain(Flag::kCustomBehaviour))
            m_state = 1;
        else
            Send("StartCustomBehaviour");
        return;
    }
    if (InMain(Flag::kIdle) && InMain(Flag::kIdleIdle)) {
        SetDone();
        SetStarted(true);
    }
}
