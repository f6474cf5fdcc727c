#include "Routine_InterestingObject.h"

#include "AnimationStateFlag.h"
#include "DriveMode.h"
#include "CharacterNavigator.h"
#include "ObjectRoutineWorld.h"
#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>

using namespace RoutineSteps;

namespace {

constexpr const char* kHandsHolding = "ControlParameters|NumHandsHolding";
constexpr const char* kEdgeObject = "ControlParameters|ConstrainedObjectID";

} // namespace

Routine_InterestingObject::~Routine_InterestingObject()
{
    ReleaseJoints();
}

void Routine_InterestingObject::SetObject(DynamicObject* object)
{
    m_object = object && ObjectWorld().IsGrabbable(object) ? object : nullptr;
}

void Routine_InterestingObject::ReleaseJoints()
{
    ObjectRoutineWorld& world = ObjectWorld();
    for (uint32_t& joint : m_joints) {
        if (joint != 0)
            world.ReleaseJoint(joint);
        joint = 0;
    }
}

void Routine_InterestingObject::OnObjectRemoved(DynamicObject* object)
{
    if (!m_object || object != m_object)
        return;
    // The joints hold the object's actor: they go with it, now.
    ReleaseJoints();
    m_object = nullptr;
    RequestStop();
}

void Routine_InterestingObject::OnActivate()
{
    m_state = 0;
    m_holding = false;
    m_tied = false;
    m_downTime = 0.0f;
    m_arrivedInReach = false;
    m_hipsKnown = false;
    m_hipsSpeed = 0.0f;
    m_shortWalks.Reset();
}

void Routine_InterestingObject::OnDeactivate()
{
    ReleaseJoints();
    if (InUnion(BRACING))
        Send("StopBrace");
    if (InUnion(GRABBING))
        Send("StopGrab");
    m_object = nullptr;
}

void Routine_InterestingObject::OnStopRequested()
{
    if (m_state == 0) {
        Services().StopNavigator();
        m_state = 3;
    } else if (m_state == 1) {
        m_state = 2;
    } else {
        m_state = 3;
    }
}

bool Routine_InterestingObject::WithinReach(const QMP::Vector3& from, const QMP::Vector3& point)
{
    const float dx = from.x - point.x;
    const float dz = from.z - point.z;
    return dx * dx + dz * dz < kGrabReach * kGrabReach;
}

void Routine_InterestingObject::StandSpot(const QMP::Vector3& point, const QMP::Vector3& barAxis, QMP::Vector3* spot,
                                          QMP::Vector3* facing) const
{
    // The bar's outer side, across it on the ground: away from the object's
    // middle (a cart's bar stands out from its box), or toward the hips when
    // the bar runs through the middle.
    float ax = barAxis.x;
    float az = barAxis.z;
    const float length = std::sqrt(ax * ax + az * az);
    if (length > 1e-4f) {
        ax /= length;
        az /= length;
    } else {
        ax = 1.0f;
        az = 0.0f;
    }
    float nx = -az;
    float nz = ax;
    const QMP::Vector3 centre = Services().GetObjectPosition(m_object);
    float side = (point.x - centre.x) * nx + (point.z - centre.z) * nz;
    if (std::fabs(side) < 0.05f) {
        const QMP::Vector3 h = ObjectWorld().GetJointPosition(ObjectRoutineWorld::kHip);
        side = (h.x - point.x) * nx + (h.z - point.z) * nz;
    }
    if (side < 0.0f) {
        nx = -nx;
        nz = -nz;
    }
    *spot = QMP::Vector3(point.x + kStandOff * nx, point.y, point.z + kStandOff * nz, 1.0f);
    *facing = QMP::Vector3(-nx, 0.0f, -nz, 0.0f);
}

bool Routine_InterestingObject::PlacedToTake(const QMP::Vector3& point, const QMP::Vector3& barAxis) const
{
    if (m_arrivedInReach && WithinReach(m_spot, point))
        return true;
    const QMP::Vector3 h = ObjectWorld().GetJointPosition(ObjectRoutineWorld::kHip);
    if (!WithinReach(h, point))
        return false;
    // Taken side-on (the bar running along the body's facing) the hands
    // are tied one ahead of the body and one behind it, and the hold then
    // turns the body square to the bar about hands it cannot move: the
    // Tumbo folds over the bar. Square to it, on its outer side, both
    // hands meet it before the body.
    QMP::Vector3 spot;
    QMP::Vector3 facing;
    StandSpot(point, barAxis, &spot, &facing);
    const float out = (point.x - h.x) * facing.x + (point.z - h.z) * facing.z;
    const QMP::Vector3 forward = Services().GetForward();
    const float f = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const float square = f > 1e-4f ? (forward.x * facing.x + forward.z * facing.z) / f : 0.0f;
    return out > 0.0f && square >= std::cos(kSquareDegrees * (3.1415927f / 180.0f));
}

void Routine_InterestingObject::Update(float dt)
{
    SetStarted(true);
    ObjectRoutineWorld& world = ObjectWorld();
    if (!IsStopRequested() && (!m_object || !world.IsGrabbable(m_object))) {
        // Nothing left to grab: the stop ends an approach in this update.
        RequestStop();
        if (m_state == 3)
            SetDone();
        return;
    }
    RoutineServices& services = Services();
    switch (m_state) {
    case 0: {
        ObjectRoutineWorld::GrabPoint point;
        if (!m_object || !world.GetGrabPoint(m_object, 0, &point)) {
            m_state = 3;
            break;
        }
        const QMP::Vector3 p = point.position;
        QMP::Vector3 stand;
        QMP::Vector3 facing;
        StandSpot(p, point.axisX, &stand, &facing);
        if (services.GetNavigatorState() == -1) {
            services.GoTo(stand, facing, 0);
        } else {
            world.SetNavigatorDestination(stand, facing);
            services.UpdateNavigator(dt);
            // The walk brought the character to where it ends, the nearest
            // point the navigation reaches (an object's own bar stands in
            // it): with that spot within reach, the grab goes on from there
            // though the body stands a little short of the spot, as the
            // navigator lets an arrival.
            m_arrivedInReach = services.GetNavigatorState() == CharacterNavigator::kMoveOver &&
                               services.HasNavigatorArrived() && services.GetNavigatorDestination(&m_spot) &&
                               WithinReach(m_spot, p);
            // Taken standing: not while the rest of a step is slid under
            // the body, nor while the body still comes on after it. The
            // slide carries the root at a few metres a second (a short step
            // toward a spot further off leaves most of the way to it), and
            // a body that took the bar on the way kept that speed once the
            // hold's balance had it: it came on after its hands, its feet
            // sliding under it, into the bar, and leaned on the cart with
            // nothing to step it back over its feet until it sank.
            const QMP::Vector3 hips = world.GetJointPosition(ObjectRoutineWorld::kHip);
            if (m_hipsKnown && dt > 0.0f)
                m_hipsSpeed = std::hypot(hips.x - m_lastHips.x, hips.z - m_lastHips.z) / dt;
            m_lastHips = hips;
            m_hipsKnown = true;
            const bool placed = PlacedToTake(p, point.axisX);
            if (placed && !services.IsRootMotionRunning() && m_hipsSpeed < kTakeSpeed) {
                GrabStep();
            } else if (!placed && services.GetNavigatorState() == CharacterNavigator::kMoveOver) {
                // The walk is over out of reach (short of a spot it could not
                // get nearer, or given up on): the next update walks again
                // from here, where the object is now, rather than wait for
                // good on a move that will not go on. A second such walk to
                // the same spot got no nearer than the first: the object is
                // out of the Tumbo's reach where it stands, and the routine
                // ends as if it were gone, for the idle to take over.
                if (m_shortWalks.GiveUp(stand, services.GetPosition(), GetKind()))
                    RequestStop();
                else
                    services.StopNavigator();
            }
        }
        if (m_state == 0 && (InMain(GRABBING) || services.HasFlag(RoutineServices::kDestination, GRABBING))) {
            services.StopNavigator();
            m_state = 1;
        }
        break;
    }
    case 1:
        if ((m_holding || m_tied) && HasFallen(dt)) {
            // Fallen with its hands tied to the object, the body would lie
            // pinned to it for as long as the object stays within a metre:
            // the hands let go, and the network stops grabbing, so the body
            // is free to get up.
            ReleaseJoints();
            m_state = 2;
            break;
        }
        GrabStep();
        break;
    case 2:
        if (InUnion(BRACING))
            Send("StopBrace");
        else if (InUnion(GRABBING))
            Send("StopGrab");
        else
            m_state = 3;
        break;
    default:
        break;
    }
    if (m_state >= 0 && m_state < 3) {
        // Within the radar's reach of the object its soft drive would let the
        // walking body sag and fall short of the object, and the grab reach
        // for it from a folding body.
        services.SuppressDrive(DriveMode::Bit(DriveMode::kDriveSK));
    }
    if (m_state == 3)
        SetDone();
}

bool Routine_InterestingObject::HasFallen(float dt)
{
    const QMP::Vector3 up =
        ObjectWorld().GetJointOrientation(ObjectRoutineWorld::kHip).rotateVector(QMP::Vector3(0.0f, 1.0f, 0.0f, 0.0f));
    const bool tipped = up.y < std::cos(kDownDegrees * (3.1415927f / 180.0f));
    m_downTime = tipped ? m_downTime + dt : 0.0f;
    return m_downTime >= kDownSeconds;
}

void Routine_InterestingObject::GrabStep()
{
    QMP::Vector3 p;
    ObjectRoutineWorld::GrabPoint point;
    ObjectRoutineWorld& world = ObjectWorld();
    if (!m_object || !world.GetGrabPoint(m_object, 0, &point))
        return;
    p = point.position;
    RoutineServices& services = Services();
    const QMP::Vector3 h = world.GetJointPosition(ObjectRoutineWorld::kHip);
    const float dx = h.x - p.x;
    const float dz = h.z - p.z;
    // Placed to take it: the hips within reach before the bar and square to
    // it, or the spot the walk arrived at while the object stays in reach of
    // it.
    if (m_holding || !PlacedToTake(p, point.axisX)) {
        const float dy = h.y - p.y;
        // Tied on, the hands hold the object whether or not the network has
        // counted one of them holding yet: an object that gets away that
        // early (knocked or rolled off) would otherwise tow the Tumbo after
        // it.
        if ((m_holding || m_tied) && std::sqrt(dx * dx + dy * dy + dz * dz) > kLetGoDistance) {
            // Dragged beyond arm's reach: the hands let go of it (tied on,
            // they would hold the object and the network would count them
            // holding for as long as the player drags, the Tumbo towed
            // behind), and the network's count of holding hands falls.
            ReleaseJoints();
            if (InMain(GRABBING)) {
                if (services.GetParameter(kHandsHolding) <= 0.0f) {
                    m_state = 2;
                    Send("StopGrabFollowAnimation");
                }
            } else {
                // The object got away: walk to it again.
                m_state = 0;
                m_arrivedInReach = false;
            }
        }
    } else {
        if (!InUnion(GRABBING)) {
            Send("StartGrab");
            AttachHands();
        }
        if (InMain(GRABBING) && !InMain(IDLE_IDLE))
            services.SetStateMachineState("AnimationStates", "AnimationStates|Idle");
    }
    m_holding = m_holding || services.GetParameter(kHandsHolding) > 0.0f;
    const QMP::Vector3 up =
        world.GetJointOrientation(ObjectRoutineWorld::kHip).rotateVector(QMP::Vector3(0.0f, 1.0f, 0.0f, 0.0f));
    // The hold names the object's actor and takes the bar in its frame, so
    // that it follows the object as the hands draw it in; an edge pinned in
    // the world stayed where the bar was and the hands were pulled off it.
    ObjectRoutineWorld::HoldEdge edge;
    if (!world.GetHoldEdge(m_object, 0, up, &edge)) {
        const QMP::Vector3& a = point.edge;
        edge.start = QMP::Vector3(p.x - a.x, p.y - a.y, p.z - a.z, 1.0f);
        edge.end = QMP::Vector3(p.x + a.x, p.y + a.y, p.z + a.z, 1.0f);
        edge.normal = up;
        edge.object = 0;
    }
    services.SetParameter("ControlParameters|ShouldOffCharEdgeGrab", 1.0f);
    world.SetParameterInt(kEdgeObject, edge.object);
    world.SetParameterVector("ControlParameters|OffCharEdgeStart", edge.start);
    world.SetParameterVector("ControlParameters|OffCharEdgeEnd", edge.end);
    world.SetParameterVector("ControlParameters|OffCharEdgeNorm", edge.normal);
}

void Routine_InterestingObject::AttachHands()
{
    if (!m_object || HasJoints())
        return;
    ObjectRoutineWorld& world = ObjectWorld();
    ObjectRoutineWorld::GrabPoint point;
    if (!world.GetGrabPoint(m_object, 0, &point))
        return;
    // The hands hold the grab shape 0.6 m either side of its middle, but
    // never beyond its own ends: a shorter bar is held at its ends (hands
    // tied to points off the bar, wider apart than the arms reach, would
    // never meet them).
    const float along = std::min(kHandSpread, point.halfExtents.x);
    for (int32_t limb = 0; limb < 2; ++limb) {
        ObjectRoutineWorld::HandJoint joint;
        joint.limb = limb;
        joint.part = ObjectRoutineWorld::kLimbEnd;
        joint.object = m_object;
        joint.grabPoint = 0;
        joint.kind = ObjectRoutineWorld::kFreeTwist;
        // Tied at the hand's end (its palm), the point the grab's arms bring
        // to the bar: a point a hand's length beyond it kept the joint and
        // the arm pulling against each other, the hand a tenth of a metre or
        // more off the bar.
        joint.partOffsetDown = 0.0f;
        joint.objectOffsetX = limb == 0 ? along : -along;
        m_joints[limb] = world.CreateHandJoint(joint);
    }
    m_tied = m_tied || HasJoints();
}
