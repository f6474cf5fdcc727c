/*
 * Turns a tap or a stored move request into a queue of sub-states and steps that queue on each
 * update. A target elsewhere queues a turn, a walk to the edge and a jump; a tap on the object
 * underfoot ends up with a hotspot walk and a rest. The sub-states drive the navigator and the
 * animation network themselves and report 1 when a step is complete, 0 while it is not. The edge
 * walk can replace the whole queue through its owner when it finds no edge or is blocked.
 */
#include "Routine_OnHighPlace.h"

#include "AIState_MoveTo.h"
#include "AnimationStateFlag.h"
#include "ObjectRoutineWorld.h"
#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>

using namespace RoutineSteps;

namespace {

// A move straight to the spot, off the navigation mesh.
constexpr uint32_t kDirectMove = 0x80;
// A hotspot path never has more points than this (the query keeps finding
// new ones only while the object has them).
constexpr int32_t kMaxPathPoints = 64;

const QMP::Vector3 kDown(0.0f, -1.0f, 0.0f, 0.0f);

// The horizontal direction from a to b, normalised (w = 0); (0, 0, 1) when
// degenerate.
QMP::Vector3 FlatDirection(const QMP::Vector3& from, const QMP::Vector3& to)
{
    const float x = to.x - from.x;
    const float z = to.z - from.z;
    const float length = std::sqrt(x * x + z * z);
    // Written as a negated comparison so that a NaN length takes the fallback as well as a tiny
    // one.
    if (!(length > 1e-6f))
        return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    const QMP::Vector3 d(x / length, 0.0f, z / length, 0.0f);
    // Catches a length that overflowed: with x = 1e20 the square exceeds a float, the length is
    // infinite and the division leaves (0, 0, 0), which is no direction.
    return d.x * d.x + d.z * d.z < 0.5f ? QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f) : d;
}

// A character whose forward vector is vertical has no horizontal part to normalise and gets +z
// instead of a division by zero.
QMP::Vector3 FlatForward(const RoutineServices& services)
{
    const QMP::Vector3 f = services.GetForward();
    const float length = std::sqrt(f.x * f.x + f.z * f.z);
    if (!(length > 1e-6f))
        return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    return QMP::Vector3(f.x / length, 0.0f, f.z / length, 0.0f);
}

// The direction is not normalised here, so t is a distance only when d has unit length.
QMP::Vector3 Along(const QMP::Vector3& p, const QMP::Vector3& d, float t)
{
    return QMP::Vector3(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z, 1.0f);
}

// Exact comparison: it recognises a hotspot only when the query returns the very same coordinates
// again.
bool SamePoint(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// --- The routine.

Routine_OnHighPlace::Routine_OnHighPlace(AIDirector& director) : Routine(director)
{
    Tumbo* character = director.GetCharacter();
    // Added in the order of StateIndex. GetState's results are cast to concrete classes by index
    // further down, so each index must keep its class.
    m_states.AddState(new OnHighPlaceState_Rest(this, character));
    m_states.AddState(new OnHighPlaceState_WalkToEdge(this, character));
    m_states.AddState(new AIState_MoveTo(kMoveTo, this, character));
    m_states.AddState(new OnHighPlaceState_Jump(this, character));
    m_states.AddState(new OnHighPlaceState_TurnTowards(this, character));
    m_states.AddState(new OnHighPlaceState_FollowHotspots(this, character));
    SetStarted(true);
}

Routine_OnHighPlace::~Routine_OnHighPlace()
{
    HideMarker();
    if (m_destinationInterest != 0)
        ObjectWorld().UnregisterInterest(m_destinationInterest);
}

void Routine_OnHighPlace::Prepare(const RoutineRequest& request)
{
    if (request.operation == RoutineRequest::kHighPlaceTarget)
        SetTarget(request.position);
    else if (request.operation == RoutineRequest::kSetup)
        Setup();
}

void Routine_OnHighPlace::Setup()
{
    Send("Walk_To_Flip");
}

void Routine_OnHighPlace::SetTarget(const QMP::Vector3& position)
{
    // Only stores the target, which OnActivate reads. A second call replaces the first and
    // restarts its lifetime.
    m_pendingTarget = position;
    m_hasPendingTarget = true;
    m_pendingTargetTime = kPendingTargetLife;
}

void Routine_OnHighPlace::HideMarker()
{
    // Several paths hide the marker, so the flag lets only the first call after a ShowMarker reach
    // the world.
    if (!m_markerShown)
        return;
    m_markerShown = false;
    ObjectWorld().HideMarker();
}

void Routine_OnHighPlace::UpdateHeldObject()
{
    if (m_standingObject)
        ObjectWorld().NotifyStrike(m_standingObject, 0);
}

void Routine_OnHighPlace::ReleaseObject(DynamicObject* other)
{
    if (m_standingObject && other && other != m_standingObject)
        ObjectWorld().NotifyStrike(other, 1);
}

void Routine_OnHighPlace::OnObjectRemoved(DynamicObject* object)
{
    // The pointer is cleared at once so that no later call uses a removed object; the flag makes
    // the next Update end the routine instead of carrying on with nothing underfoot.
    if (object && object == m_standingObject) {
        m_standingObjectRemoved = true;
        m_standingObject = nullptr;
    }
}

void Routine_OnHighPlace::OnActivate()
{
    SetStarted(true);
    // A removal seen in an earlier activation must not end this one at once.
    m_standingObjectRemoved = false;
    ObjectRoutineWorld& world = ObjectWorld();
    m_standingObject = world.GetStandingObject();
    if (m_hasPendingTarget) {
        GoToPosition(m_pendingTarget);
    } else {
        m_states.Reset();
        m_states.RequestState(kRest);
    }
    ObjectRoutineWorld::PostEvent(kEventStarted, GetKind(),
                                  m_standingObject ? world.GetSpecificationName(m_standingObject) : std::string());
}

void Routine_OnHighPlace::OnDeactivate()
{
    ObjectRoutineWorld& world = ObjectWorld();
    if (m_standingObject)
        world.SetRadarMarks(m_standingObject, false, false);
    if (m_destinationInterest != 0)
        world.UnregisterInterest(m_destinationInterest);
    m_destinationInterest = 0;
    // A marker left standing would point at a place nobody is heading for.
    HideMarker();
}

void Routine_OnHighPlace::BackgroundUpdate(float dt)
{
    // The clock runs down whether or not a target is pending; the flag decides if that matters.
    // With steps of 0.5, a life of 3.0 reaches 0.0 after six updates and the target is dropped on
    // the seventh, since the test is strict.
    m_pendingTargetTime -= dt;
    if (m_hasPendingTarget && m_pendingTargetTime < 0.0f)
        m_hasPendingTarget = false;
}

void Routine_OnHighPlace::Update(float dt)
{
    ObjectRoutineWorld& world = ObjectWorld();
    if (m_standingObjectRemoved) {
        SetDone();
    } else {
        if (DynamicObject* under = world.GetStandingObject())
            world.SetRadarMarks(under, true, true);
        m_states.Update(dt);
    }
    // Comes after the sub-states have run, so locomotion they leave going is stopped too when
    // there is no object underfoot.
    if (!m_standingObject && InMain(LOCOMOTION))
        Send("Stop");
}

bool Routine_OnHighPlace::HandlesGesture(int32_t gesture) const
{
    // The director asks through its const contract; handling a tap changes
    // the routine's plan.
    return const_cast<Routine_OnHighPlace*>(this)->HandleGesture(gesture);
}

bool Routine_OnHighPlace::HandleGesture(int32_t gesture)
{
    if (m_states.GetQueuedCount() == 0)
        return false;
    ObjectRoutineWorld& world = ObjectWorld();
    DynamicObject* object = world.PickObject(gesture);
    if (object) {
        // A flagged object leaves the tap to others and the present plan untouched.
        if (world.GetSpecificationFlag(object, "IgnoreJumpingOnThisObject", false))
            return false;
        GoToObject(object);
    } else {
        QMP::Vector3 hit;
        // A ray that hits nothing still counts as handled: the tap is used up and the plan stays
        // as it was.
        if (!world.RaycastFromScreen(gesture, kScreenRayFilter, &hit))
            return true;
        GoToPosition(hit);
    }
    ObjectRoutineWorld::PostEvent(kEventTapped, GetKind(), object ? world.GetSpecificationName(object) : std::string());
    return true;
}

void Routine_OnHighPlace::GoToPosition(const QMP::Vector3& p)
{
    RoutineServices& services = Services();
    ObjectRoutineWorld& world = ObjectWorld();
    m_hasPendingTarget = false;
    // The old walk must end first. The turn's Enter waits for a navigator at -1 and an idle
    // character, so a move still running would hold up the new queue.
    services.StopNavigator();
    Send("Stop");
    m_states.Reset();
    // The turn and the jump each keep their own copy of the target. The edge walk takes none: it
    // goes the way the character faces once the turn is over, so the turn has to be queued before
    // it.
    static_cast<OnHighPlaceState_TurnTowards*>(m_states.GetState(kTurnTowards))->SetTarget(p);
    static_cast<OnHighPlaceState_Jump*>(m_states.GetState(kJump))->SetTarget(p);
    m_states.RequestState(kTurnTowards);
    m_states.RequestState(kWalkToEdge);
    m_states.RequestState(kJump);
    world.ShowMarker(p, kMarkerRadius);
    m_markerShown = true;
    // The old interest goes before the handle is overwritten, so at most one destination is
    // registered at a time.
    if (m_destinationInterest != 0)
        world.UnregisterInterest(m_destinationInterest);
    m_destinationInterest = world.RegisterDestinationInterest(QMP::Vector3(p.x, 0.0f, p.z, 1.0f));
}

void Routine_OnHighPlace::GoToObject(DynamicObject* object)
{
    ObjectRoutineWorld& world = ObjectWorld();
    ObjectRoutineWorld::Bounds bounds;
    const QMP::Vector3 centre =
        world.GetBounds(object, &bounds) ? bounds.centre : Services().GetObjectPosition(object);
    // Done for the object underfoot as well: it stops the current move and registers the
    // destination, and only the marker and the queue are replaced below.
    GoToPosition(centre);
    if (object != m_standingObject)
        return;
    // The tap was on what the character stands on: walk there over it.
    HideMarker();
    const QMP::Vector3 here = Services().GetPosition();
    std::vector<QMP::Vector3> path;
    QMP::Vector3 goal;
    // The goal is the hotspot nearest the object's centre. The loop below collects hotspots by
    // nearness to the character, passing the path so far to leave those out, and ends with the
    // goal. With hotspots 1, 2 and 3 away and the second one the goal, the path holds the first
    // two.
    const bool hasGoal = world.FindNearestHotspot(object, centre, kHotspotMask, {}, &goal);
    QMP::Vector3 next;
    while (static_cast<int32_t>(path.size()) < kMaxPathPoints &&
           world.FindNearestHotspot(object, here, kHotspotMask, path, &next)) {
        path.push_back(next);
        if (hasGoal && SamePoint(next, goal))
            break;
    }
    m_states.Reset();
    // Without a hotspot the character simply rests where it is.
    if (!path.empty()) {
        static_cast<OnHighPlaceState_FollowHotspots*>(m_states.GetState(kFollowHotspots))->SetPath(path);
        m_states.RequestState(kFollowHotspots);
    }
    m_states.RequestState(kRest);
}

void Routine_OnHighPlace::TurnAwayAndRest(const QMP::Vector3& towards)
{
    // Called from inside the edge walk, whose own queue this throws away, so that state returns 0
    // straight afterwards. The points passed in lie far along +z, which makes the turn end close
    // to +z from anywhere near the origin: from (3, 0, 2) toward (0, 0, 100) the direction is
    // about (-0.03, 0, 1).
    m_states.Reset();
    static_cast<OnHighPlaceState_TurnTowards*>(m_states.GetState(kTurnTowards))->SetTarget(towards);
    m_states.RequestState(kTurnTowards);
    m_states.RequestState(kRest);
}

// --- Walk to the edge.

bool OnHighPlaceState_WalkToEdge::FindEdge(const ObjectRoutineWorld& world, const QMP::Vector3& s,
                                           const QMP::Vector3& f, QMP::Vector3* outEdge)
{
    // The march starts 0.15 ahead and 0.15 up. With a down ray of 0.3 it feels 0.15 below the
    // starting height, so a shallower step down does not count as an edge.
    QMP::Vector3 probe(s.x + 0.15f * f.x, s.y + 0.15f, s.z + 0.15f * f.z, 1.0f);
    const float originX = probe.x;
    const float originZ = probe.z;
    float reach = 0.0f;
    // Nothing ahead within the ray: the march may go the ray's whole length.
    if (!world.CastRay(probe, f, kForwardRayLength, &reach))
        reach = kForwardRayLength;
    float distance = 0.0f;
    for (int32_t i = 0; i < kMaxSteps; ++i) {
        const float along = static_cast<float>(i) * kStep;
        if (along > reach)
            break;
        probe.x = originX + along * f.x;
        probe.z = originZ + along * f.z;
        // The first miss decides. A miss at i = 30 lies 0.15 + 0.30 = 0.45 ahead of the start,
        // while the returned edge is (30 + 4) * 0.01 = 0.34 ahead: the probe's lead of 0.15 is not
        // part of it.
        if (!world.CastRay(probe, kDown, kDownRayLength, &distance)) {
            *outEdge = Along(s, f, static_cast<float>(i + 4) * kStep);
            return true;
        }
    }
    return false;
}

int32_t OnHighPlaceState_WalkToEdge::Enter()
{
    // Direction and edge are taken once, on entry, and stay fixed for the whole walk.
    m_direction = FlatForward(Services());
    if (FindEdge(ObjectWorld(), Services().GetPosition(), m_direction, &m_edge))
        return 1;
    m_owner->TurnAwayAndRest(QMP::Vector3(0.0f, 0.0f, 100.0f, 1.0f));
    return 0;
}

int32_t OnHighPlaceState_WalkToEdge::Update(float dt)
{
    RoutineServices& services = Services();
    // An unused navigator means the walk has not been started; this update starts it and later
    // ones step it.
    if (services.GetNavigatorState() == -1) {
        services.GoTo(m_edge, m_direction, kDirectMove);
        return 0;
    }
    services.UpdateNavigator(dt);
    // Something in front of the head: the way to the edge is blocked.
    const ObjectRoutineWorld& world = ObjectWorld();
    const QMP::Vector3 head = world.GetJointPosition(ObjectRoutineWorld::kHeadTop);
    const QMP::Vector3 ankle = world.GetJointPosition(ObjectRoutineWorld::kLeftAnkle);
    // The ray drops from 0.8 ahead of the head over 60% of the head-to-ankle height. With the head
    // at 1.5 and the ankle at 0.1 it is 0.84 long and ends at 0.66, so lower things do not block
    // the way. A head level with or below the ankle skips the test.
    const float probe = 0.6f * (head.y - ankle.y);
    float distance = 0.0f;
    if (probe > 0.0f && world.CastRay(Along(head, FlatForward(Services()), 0.8f), kDown, probe, &distance)) {
        services.StopNavigator();
        Send("Stop");
        m_owner->TurnAwayAndRest(QMP::Vector3(0.0f, 0.0f, 1000.0f, 1.0f));
        m_owner->HideMarker();
        return 0;
    }
    if (services.GetNavigatorState() == 2) {
        services.StopNavigator();
        return 1;
    }
    return 0;
}

// --- Jump.

int32_t OnHighPlaceState_Jump::Enter()
{
    RoutineServices& services = Services();
    const QMP::Vector3 here = services.GetPosition();
    const float dx = m_target.x - here.x;
    const float dz = m_target.z - here.z;
    // The flip's length as a share of a full one, measured horizontally: 1.4 away gives 0.5, and
    // 2.8 or more gives 1.
    m_jumpDistance = std::clamp(std::sqrt(dx * dx + dz * dz) / kFullJump, 0.0f, 1.0f);
    // Entry is complete only when the flip is seen playing. Until then it is asked for from idle,
    // with the distance set before the event so that the flip starts with the right length.
    if (InMain(FORWARD_FLIP))
        return 1;
    if (InMain(IDLE) && InMain(IDLE_IDLE)) {
        services.SetParameter("ControlParameters|JumpDistance", m_jumpDistance);
        Send("ForwardFlip");
    }
    return 0;
}

int32_t OnHighPlaceState_Jump::Update(float)
{
    DynamicObject* object = m_owner->GetStandingObject();
    // Null once the object has been removed, and then there is nothing to push.
    if (!object)
        return 0;
    ObjectRoutineWorld& world = ObjectWorld();
    world.SetRadarMarks(object, true, true);
    // The take-off kicks what the character leaves backwards.
    const QMP::Vector3 f = FlatForward(Services());
    world.PushObject(object, QMP::Vector3(-f.x * kPushImpulse, 0.0f, -f.z * kPushImpulse, 0.0f));
    return 0;
}

int32_t OnHighPlaceState_Jump::Exit()
{
    m_jumpDistance = -1.0f;
    return 1;
}

// --- Turn towards.

int32_t OnHighPlaceState_TurnTowards::Enter()
{
    RoutineServices& services = Services();
    // Position and facing are taken only when the character stands idle with a free navigator,
    // since a start point read in mid-walk would pull it back.
    if (!InMain(IDLE_IDLE) || services.GetNavigatorState() != -1)
        return 0;
    m_timeLeft = kPatience;
    m_start = services.GetPosition();
    m_facing = FlatDirection(m_start, m_target);
    return 1;
}

int32_t OnHighPlaceState_TurnTowards::Update(float dt)
{
    RoutineServices& services = Services();
    if (services.GetNavigatorState() == -1) {
        // Going to its own position with a new facing turns the character on the spot.
        services.GoTo(m_start, m_facing, kDirectMove);
        return 0;
    }
    m_timeLeft -= dt;
    services.UpdateNavigator(dt);
    const QMP::Vector3 f = FlatForward(Services());
    // A cosine of 0.999 is about 2.6 degrees. Running out of patience also completes the step, so
    // a turn that never gets there cannot hold up the queue.
    if (f.x * m_facing.x + f.z * m_facing.z > kFacedCosine || m_timeLeft < 0.0f) {
        services.StopNavigator();
        return 1;
    }
    return 0;
}

// --- Follow hotspots.

int32_t OnHighPlaceState_FollowHotspots::Update(float dt)
{
    RoutineServices& services = Services();
    // Arrival only frees the navigator; the next point is taken on the following update. The step
    // is complete when the navigator is free and the list is empty.
    if (services.GetNavigatorState() != -1) {
        services.UpdateNavigator(dt);
        if (services.GetNavigatorState() == 2)
            services.StopNavigator();
        return 0;
    }
    if (m_positions.empty())
        return 1;
    const QMP::Vector3 next = m_positions.front();
    // The path is used up as it is walked, so each run needs a new SetPath.
    m_positions.erase(m_positions.begin());
    services.GoTo(next, FlatDirection(services.GetPosition(), next), kDirectMove);
    return 0;
}
