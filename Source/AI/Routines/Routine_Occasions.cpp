/*
 * Each routine here is a small state machine stepped by Update: it asks the animation network for
 * something, reads the network's flags to learn that it has begun or ended, and calls SetDone from
 * the default case on an update after the finished state was set. A start wait bounds the time a
 * request may go unanswered, so an ignored one ends the routine instead of hanging it. OnActivate
 * resets both state and wait, which lets the same routine object run again.
 */
#include "Routine_Occasions.h"

#include "DriveMode.h"

namespace {

constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagIntro = 17;
constexpr uint32_t kFlagBored = 19;
constexpr uint32_t kFlagCelebrating = 78;


} // namespace

// --- Enter world.

void Routine_EnterWorld::OnActivate()
{
    Services().SetStateMachineState("AnimationStates", "AnimationStates|Entrance");
    m_state = kEntering;
    m_startWait.Reset();
}

void Routine_EnterWorld::Update(float dt)
{
    Services().SuppressDrive(DriveMode::kAllRequests);
    switch (m_state) {
    case kEntering:
        if (InMain(kFlagIntro))
            m_state = kWaitingForIdle;
        else if (m_startWait.Expired(dt, GetKind()))
            m_state = kFinished;
        break;
    // Idle counts only after the intro flag has been seen; tested any earlier, an idle pose before
    // the entrance would end the routine at once.
    case kWaitingForIdle:
        if (InMain(kFlagIdle))
            m_state = kFinished;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

// --- Bored.

Routine_Bored::~Routine_Bored()
{
    ReleaseInterest(m_lookInterest);
}

void Routine_Bored::OnActivate()
{
    RoutineServices& services = Services();
    // The spot is the character's own position, so settling is mainly a turn to face +z.
    m_target = services.GetPosition();
    m_target.w = 1.0f;
    m_facing = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    m_state = kSettling;
    m_startWait.Reset();
    services.StopNavigator();
    // Releases a handle left from an earlier activation before it is overwritten, or that interest
    // could no longer be given back.
    ReleaseInterest(m_lookInterest);
    m_lookInterest = RegisterLookInterest(RoutineSteps::kInterestNone);
}

void Routine_Bored::OnDeactivate()
{
    ReleaseInterest(m_lookInterest);
}

void Routine_Bored::Update(float dt)
{
    switch (m_state) {
    case kSettling:
        if (IsAt(m_target, m_facing)) {
            Services().StopNavigator();
            m_state = kAsking;
        }
        else if (Walk(m_target, m_facing, RoutineSteps::kMoveWalkToSpot, dt, GetKind()) !=
                 RoutineSteps::WalkResult::kWalking) {
            // Settled near the spot, or not getting there: bored where it
            // stands.
            Services().StopNavigator();
            m_state = kAsking;
        }
        break;
    case kAsking:
        // The flag is tested before the wait, so a pause that begins on the very update the wait
        // runs out still counts. Until then the request is repeated on each update.
        if (InUnion(kFlagBored))
            m_state = kPlaying;
        else if (m_startWait.Expired(dt, GetKind()))
            m_state = kFinished;
        else
            Send("Bored");
        break;
    case kPlaying:
        if (!InUnion(kFlagBored))
            m_state = kFinished;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

// Only the settling walk is cut short. Once the pause is asked for, a stop changes nothing here
// and the routine ends through the flag or the wait.
void Routine_Bored::OnStopRequested()
{
    if (m_state == kSettling) {
        Services().StopNavigator();
        m_state = kFinished;
    }
}

// --- Celebrate.

void Routine_Celebrate::Prepare(const RoutineRequest& request)
{
    m_target = request.position;
    m_target.w = 1.0f;
    m_facing = request.direction;
}

void Routine_Celebrate::OnActivate()
{
    m_state = kWalking;
    m_startWait.Reset();
}

void Routine_Celebrate::Update(float dt)
{
    switch (m_state) {
    case kWalking:
        if (IsAt(m_target, m_facing)) {
            m_state = kAsking;
            break;
        }
        switch (Walk(m_target, m_facing, 0, dt, GetKind())) {
        case RoutineSteps::WalkResult::kArrived:
            m_state = kAsking;
            break;
        // Unlike the bored pause, a walk that fails ends the routine without the animation.
        case RoutineSteps::WalkResult::kFailed:
            m_state = kFinished;
            break;
        case RoutineSteps::WalkResult::kWalking:
            break;
        }
        break;
    case kAsking:
        if (InMain(kFlagCelebrating)) {
            m_state = kCelebrating;
            break;
        }
        if (m_startWait.Expired(dt, GetKind())) {
            m_state = kFinished;
            break;
        }
        // Asked for only from idle, but the wait above runs down in other poses too.
        if (InMain(kFlagIdle))
            Send("Celebrate");
        break;
    case kCelebrating:
        Services().SuppressDrive(DriveMode::kAllRequests);
        if (InMain(kFlagIdle))
            m_state = kEnding;
        break;
    case kEnding:
        // Idle and celebrating can both be set: then Stop is sent and the routine finishes in the
        // same update.
        if (InMain(kFlagCelebrating))
            Send("Stop");
        if (InMain(kFlagIdle))
            m_state = kFinished;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Celebrate::BackgroundUpdate(float)
{
    // Once asked for, the celebration stays on top, where the character stands.
    AIDirector* director = GetDirector();
    if (director->IsRoutineStacked(GetKind()))
        director->RequestCelebrate(Services().GetPosition(), QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f));
}
