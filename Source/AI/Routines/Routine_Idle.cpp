/*
 * Keeps the character walking to m_destination and idling there until m_duration has passed.
 * Update first checks for a high place, then for the entrance animation, and only then steps the
 * state machine. Idling does at most one thing per update: finish, hand over, play a variation or
 * correct the distance to the camera. Such a correction only rewrites m_destination and goes back
 * to kMoving, so it takes the same path through GoTo and kArrived as a requested move.
 */
#include "Routine_Idle.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "VariationTracker.h"

#include "TavRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kMain = AnimNetworkInstance::kMainFlags;

// Height is ignored. The result stays squared, so callers compare it with a squared radius or take
// the root themselves.
float HorizontalDistanceSquared(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

Routine_Idle::Routine_Idle(AIDirector& director, float duration)
    : Routine(director), m_body(RoutineCharacter::For(director)), m_duration(duration)
{
}

// The override is looked up on each call, so setting or removing one takes effect at the next
// call.
RoutineCharacter& Routine_Idle::Body() const
{
    RoutineCharacter* override = RoutineCharacter::GetOverride();
    return override ? *override : *m_body;
}

bool Routine_Idle::CanMove() const
{
    RoutineGame* const game = Game();
    if (game && game->IsMinigameActive())
        return false;
    return GetDirector()->GetCurrentRoutineKind() != RoutineKind::kSleep;
}

bool Routine_Idle::Accepts(const RoutineRequest& request) const
{
    return request.operation != RoutineRequest::kMoveTo || CanMove();
}

void Routine_Idle::Prepare(const RoutineRequest& request)
{
    if (request.operation == RoutineRequest::kMoveTo)
        SetDestination(request.position, request.direction, request.duration, request.run);
}

void Routine_Idle::GoTo()
{
    CharacterNavigator* navigator = GetDirector()->GetNavigator();
    if (!navigator)
        return;
    // Keeps the navigator's other move flags and changes only the marker bit. It is cleared
    // explicitly, or a marker left on by an earlier move would show again.
    uint32_t flags = navigator->GetMoveFlags();
    if (m_showMarker)
        flags |= CharacterNavigator::kShowMarker;
    else
        flags &= ~CharacterNavigator::kShowMarker;
    navigator->GoTo(m_destination, m_facing, flags, navigator->GetPathMode(), 0.8f, 10.0f);
}

void Routine_Idle::SetDestination(const QMP::Vector3& position, const QMP::Vector3& facing, float duration,
                                  bool showMarker)
{
    // Stored before the early return below: m_hasDestination is what makes OnActivate keep this
    // destination, facing and duration.
    m_destination = position;
    m_facing = facing;
    m_showMarker = showMarker;
    m_hasDestination = true;
    m_duration = duration;
    CharacterNavigator* navigator = GetDirector()->GetNavigator();
    // Another routine owns the navigator while it runs: the destination
    // waits for this routine's next activation.
    if (GetDirector()->GetCurrentRoutineKind() != RoutineKind::kIdle)
        return;
    // Offsets of 0.3 and 0.2 give 0.13, below 0.4 squared = 0.16, and count as arrived.
    if (HorizontalDistanceSquared(Body().GetPosition(), position) < kArrivalRadius * kArrivalRadius) {
        if (navigator)
            navigator->Stop();
        // An idling character walks the arrival sequence again.
        m_state = m_state == kMoving ? kStopping : kMoving;
        return;
    }
    const bool idleNavigator = !navigator || navigator->GetState() == CharacterNavigator::kIdle;
    // A walk already under way is redirected instead of started anew.
    if (m_state == kMoving) {
        if (idleNavigator)
            GoTo();
        else
            navigator->SetDestination(position, facing);
        return;
    }
    m_state = kMoving;
    if (idleNavigator) {
        GoTo();
        return;
    }
    navigator->Update(0.0f);
    if (navigator->GetState() == CharacterNavigator::kMoveOver) {
        navigator->Stop();
        m_state = kArrived;
    }
}

void Routine_Idle::OnActivate()
{
    m_state = kMoving;
    m_idleTime = 0.0f;
    if (!m_hasDestination) {
        m_destination = Body().GetPosition();
        m_showMarker = false;
        m_facing = QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f);
        m_hasDestination = true;
        m_duration = kActivationDuration;
    }
}

void Routine_Idle::OnDeactivate()
{
    // Without this the next activation would walk back to the old destination instead of staying
    // where the character stands.
    m_hasDestination = false;
}

void Routine_Idle::BackgroundUpdate(float)
{
    AIDirector& director = *GetDirector();
    if (director.GetStack().size() >= 2 && director.GetCurrentRoutineKind() == RoutineKind::kIdle)
        director.CancelRoutine(RoutineKind::kIdle, false);
}

void Routine_Idle::OnStopRequested()
{
    // Relies on the order of State: only kStopping and kMoving can have a walk to stop. Later
    // states just use up their idle time.
    if (m_state > kMoving)
        m_idleTime = m_duration;
    else if (CharacterNavigator* navigator = GetDirector()->GetNavigator())
        navigator->Stop();
    m_state = kDone;
    SetDone();
}

void Routine_Idle::Update(float dt)
{
    RoutineCharacter& body = Body();
    if (!IsStopRequested()) {
        const float y = body.GetPosition().y;
        // Above 1.6 any shape underfoot counts; from just over 0.2 up to and including 1.6 only a
        // climbable one does. At 1.0 a plain shape therefore leaves the character idling.
        if ((y > kHighPlace && body.StandsOnShape()) ||
            (y > kClimbableHeight && y <= kHighPlace && body.StandsOnClimbable())) {
            GetDirector()->RequestOnHighPlace();
            RequestStop();
            return;
        }
    }
    // While the entrance flag is up, this overrides whatever state was set before, even kFinishing
    // from the previous update.
    if (body.HasFlag(kMain, ENTRANCE)) {
        m_state = kIdling;
        Idling(dt);
        SetStarted(true);
        return;
    }
    switch (m_state) {
    case kStopping:
        if (body.HasFlag(kMain, LOCOMOTION)) {
            body.SetControlParameter("ControlParameters|AngleIn", 0.0f);
            body.SendRequest("Stop", true);
        }
        else if (body.HasFlag(kMain, IDLE_IDLE)) {
            m_state = kMoving;
        }
        break;
    case kMoving: {
        CharacterNavigator* navigator = GetDirector()->GetNavigator();
        // Nothing to walk with: the character is where it is going.
        if (!navigator) {
            m_state = kArrived;
            break;
        }
        // This update only starts the walk; the navigator is advanced from the next one on.
        if (navigator->GetState() == CharacterNavigator::kIdle) {
            GoTo();
        }
        else {
            navigator->Update(dt);
            if (navigator->GetState() == CharacterNavigator::kMoveOver) {
                navigator->Stop();
                m_state = kArrived;
            }
        }
        break;
    }
    case kArrived:
        // Cleared in each update until the idle flag shows, so the time spent coming to a halt is
        // not counted as idling.
        m_idleTime = 0.0f;
        m_wanderTimer = 0.0f;
        if (body.HasFlag(kMain, IDLE))
            m_state = kIdling;
        else
            body.SendRequest("Stop", true);
        break;
    case kIdling:
        Idling(dt);
        break;
    case kFinishing:
        if (body.HasFlag(kMain, IDLE_IDLE))
            m_state = kDone;
        break;
    case kDone:
        SetDone();
        break;
    default:
        break;
    }
    SetStarted(true);
}

void Routine_Idle::Idling(float dt)
{
    RoutineCharacter& body = Body();
    RoutineGame* const game = Game();
    m_idleTime += dt;
    m_wanderTimer += dt;
    const bool tutorial = game && game->IsTutorialCurrent();
    body.SetControlParameter("ControlParameters|DoIdleVariants", tutorial ? 0.0f : 1.0f);
    // Tested first, so an expired duration wins over a variation that is due in the same update.
    if (m_idleTime >= m_duration) {
        m_state = kFinishing;
        return;
    }
    if (VariationTracker::IsVariationRoutinePending()) {
        GetDirector()->RequestHighFive();
        return;
    }
    if (VariationTracker::IsIdleVariationDue()) {
        // Read before PickIdleVariation is called, so the animation and the tracker get the same
        // index.
        const int32_t index = VariationTracker::GetIdleVariationIndex();
        body.SendRequest("IdleVariant", true);
        body.SetControlParameter("ControlParameters|IdleType", static_cast<float>(index));
        VariationTracker::PickIdleVariation(index);
        return;
    }
    if (VariationTracker::IsVariationRoutineDue()) {
        // The slot is started before the tracker advances; the other way round the current slot
        // would be skipped.
        StartVariationSlot(VariationTracker::GetIdleVariationSlot());
        VariationTracker::AdvanceIdleVariationSlot();
        return;
    }
    if (game && game->IsPlacementActive())
        return;

    QMP::Vector3 camera(0.0f, 0.0f, 0.0f, 1.0f);
    if (game)
        game->GetCameraPosition(&camera);
    const QMP::Vector3 hip = body.GetJointPosition(Tumbo::kTrackerHip);
    const float d = std::sqrt(HorizontalDistanceSquared(hip, camera));
    const TumboPlacement& placement = GetDirector()->GetPlacement();
    const float minimum = placement.distance[TumboPositioning::kDefaultMinZ];
    const float maximum = placement.distance[TumboPositioning::kDefaultMaxZ];
    // Being too far is tested only every 8 s, being too near in all other updates that get this
    // far.
    if (m_wanderTimer > kWanderTestPeriod) {
        m_wanderTimer = 0.0f;
        if (d > maximum) {
            // Aims 0.25 inside the limit: with the camera at z = 0 and a maximum of 3, the goal is
            // z = -2.75, so the character does not stop right on the edge.
            m_destination = QMP::Vector3(camera.x, camera.y, camera.z + 0.25f - maximum, 1.0f);
            m_state = kMoving;
        }
    }
    else if (d < minimum) {
        m_destination = QMP::Vector3(camera.x, camera.y, camera.z - minimum, 1.0f);
        m_state = kMoving;
    }
}

// Slot 6 is played by Idle itself, the other known slots are requested from the director, and an
// unknown slot does nothing.
void Routine_Idle::StartVariationSlot(int32_t slot)
{
    AIDirector& director = *GetDirector();
    RoutineCharacter& body = Body();
    const QMP::Vector3 position = body.GetPosition();
    const QMP::Vector3 forward = body.GetForward();
    switch (slot) {
    case 0:
        director.RequestTapScreen();
        break;
    case 1:
        director.RequestPressups(position, forward);
        break;
    case 2:
        director.RequestMeditate(position, forward);
        break;
    case 3:
        director.RequestOpenFloorTraining();
        break;
    case 4:
        director.RequestInvestigate();
        break;
    case 5:
        director.RequestSneeze();
        break;
    case 6:
        body.SendRequest("BumbloIdle", true);
        body.SetControlParameter("ControlParameters|IdleType", TavRandom::GlobalGetFloat());
        break;
    case 7:
        director.RequestYoga();
        break;
    case 8: {
        QMP::Vector3 at = position;
        // Moves the start forward to z = 4 at least: 2 becomes 4, 5 stays.
        at.z = std::max(at.z, 4.0f);
        const float r = TavRandom::GlobalGetFloatSigned();
        const float length = std::sqrt(r * r + 1.0f);
        // The direction has unit length and points toward negative z, turned sideways by the draw:
        // r = 1 gives about (0.71, 0, -0.71).
        director.RequestBackflip(at, QMP::Vector3(r / length, 0.0f, -1.0f / length, 0.0f));
        break;
    }
    default:
        break;
    }
}
