#include "Routine_ObjectInteract.h"

#include "AnimationStateFlag.h"
#include "DriveMode.h"
#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace RoutineSteps;

namespace {

// A walk that ends exactly at the spot, short moves off the mesh allowed.
constexpr uint32_t kApproachMove = 0x60;
// Within this angle around the object the character is back at its grab
// point and may push again.
constexpr float kRepushAngle = 0.34906587f;
constexpr float kSlowSpin = 0.05f;
// The limb type of an arm.
constexpr int32_t kArmLimb = 0;

float Dot(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

Routine_ObjectInteract::~Routine_ObjectInteract()
{
    ReleaseJoints();
}

void Routine_ObjectInteract::ReleaseJoints()
{
    ObjectRoutineWorld& world = ObjectWorld();
    for (uint32_t& joint : m_joints) {
        if (joint != 0)
            world.ReleaseJoint(joint);
        joint = 0;
    }
}

void Routine_ObjectInteract::OnObjectRemoved(DynamicObject* object)
{
    if (!object || object != m_object)
        return;
    // The joints hold the object's actor: they go with it, now.
    ReleaseJoints();
    m_object = nullptr;
    RequestStop();
}

bool Routine_ObjectInteract::FindGrabSpot(QMP::Vector3* outSpot, QMP::Vector3* outDirection) const
{
    if (!m_object)
        return false;
    const ObjectRoutineWorld& world = ObjectWorld();
    RoutineServices& services = Services();
    const QMP::Vector3 here = services.GetPosition();
    const int32_t count = world.CountGrabPoints(m_object);
    bool found = false;
    float nearest = 0.0f;
    ObjectRoutineWorld::GrabPoint best;
    for (int32_t i = 0; i < count; ++i) {
        ObjectRoutineWorld::GrabPoint point;
        if (!world.GetGrabPoint(m_object, i, &point))
            continue;
        const float d = (point.position.x - here.x) * (point.position.x - here.x) +
                        (point.position.z - here.z) * (point.position.z - here.z);
        if (!found || d < nearest) {
            found = true;
            nearest = d;
            best = point;
        }
    }
    if (!found)
        return false;
    const QMP::Vector3 centre = services.GetObjectPosition(m_object);
    float x = best.position.x - centre.x;
    float z = best.position.z - centre.z;
    const float length = std::sqrt(x * x + z * z);
    if (length > 1e-6f) {
        x /= length;
        z /= length;
    } else {
        x = 0.0f;
        z = 1.0f;
    }
    const QMP::Vector3 direction(x, 0.0f, z, 1.0f);
    const float alongX = Dot(best.axisX, QMP::Vector3(x, 0.0f, z, 0.0f));
    const float alongZ = Dot(best.axisZ, QMP::Vector3(x, 0.0f, z, 0.0f));
    // The face of the grab point's shape that looks away from the object.
    const bool useX = std::fabs(alongX) > std::fabs(alongZ);
    const QMP::Vector3& axis = useX ? best.axisX : best.axisZ;
    const float offset = (useX ? best.halfExtents.x : best.halfExtents.z) * ((useX ? alongX : alongZ) < 0.0f ? -1.0f : 1.0f);
    *outSpot = QMP::Vector3(best.position.x + offset * axis.x, best.position.y + offset * axis.y,
                            best.position.z + offset * axis.z, 1.0f);
    *outDirection = direction;
    return true;
}

void Routine_ObjectInteract::OnActivate()
{
    RoutineServices& services = Services();
    services.StopNavigator();
    m_state = kApproach;
    m_idleTime = m_spinTime = m_dragElapsed = 0.0f;
    m_holdTime = 3.5f + 2.5f * std::clamp(services.RandomFloat(), 0.0f, 1.0f);
    m_joints[0] = m_joints[1] = 0;
    if (m_object)
        ObjectWorld().SetContactReport(m_object, true);
}

void Routine_ObjectInteract::OnDeactivate()
{
    Send("StopSpin");
    Services().SetParameter("ControlParameters|SpinSpeed", 0.0f);
    ReleaseJoints();
    if (m_object)
        ObjectWorld().SetContactReport(m_object, false);
    m_object = nullptr;
}

void Routine_ObjectInteract::OnStopRequested()
{
    if (m_state <= kApproach) {
        Services().StopNavigator();
        m_state = kDone;
    } else if (m_state == kStartSpin || m_state == kSpinning) {
        m_spinTime = kMaxSpinTime;
    } else if (m_state == kDragged) {
        m_dragElapsed = kDragTime;
    }
}

void Routine_ObjectInteract::Update(float dt)
{
    RoutineServices& services = Services();
    ObjectRoutineWorld& world = ObjectWorld();
    switch (m_state) {
    case kApproach: {
        QMP::Vector3 spot;
        QMP::Vector3 d;
        if (!FindGrabSpot(&spot, &d)) {
            // Nothing to take hold of: there is no spot to walk to.
            services.StopNavigator();
            m_state = kDone;
            break;
        }
        const float hand = world.GetCachedJointSampleZ(kHandSample) - 0.2f;
        m_destination = QMP::Vector3(spot.x + hand * d.x, spot.y, spot.z + hand * d.z, 1.0f);
        m_facing = QMP::Vector3(-d.x, 0.0f, -d.z, 1.0f);
        if (services.GetNavigatorState() == -1) {
            services.GoTo(m_destination, m_facing, kApproachMove);
            break;
        }
        world.SetNavigatorDestination(m_destination, m_facing);
        services.UpdateNavigator(dt);
        if (services.GetNavigatorState() == 2) {
            // The outcome is read before the navigator is stopped: stopping
            // forgets that the move settled at the handle.
            const bool arrived = MoveOutcome(m_destination, m_facing) == WalkResult::kArrived;
            services.StopNavigator();
            // Short of the handle the spin cannot take hold of it.
            if (arrived)
                m_state = kStartSpin;
            else
                RequestStop();
        }
        break;
    }
    case kStartSpin:
        if (InUnion(SPIN_START))
            m_state = kSpinning;
        else
            Send("StartSpin");
        break;
    case kSpinning:
        Spin(dt);
        break;
    case kDragged:
        Drag(dt);
        break;
    case kStopping:
        if (InMain(IDLE_IDLE))
            m_state = kDone;
        else if (!InUnion(IDLE_IDLE))
            Send("StopSpin");
        break;
    default:
        SetDone();
        break;
    }
    if (m_state == kApproach || m_state == kStartSpin || m_state == kStopping) {
        // The walk ends at the handle, within the radar's reach of the
        // object: its soft drive would let the body sag there instead of
        // stepping up to the handle and reaching for it; and once the spin
        // stops, that drive plays no animation, so the idle the stop waits
        // for would never come while the roundabout turns beside the body.
        services.SuppressDrive(DriveMode::Bit(DriveMode::kDriveSK));
    } else if (m_state == kSpinning) {
        world.RequestDrive(DriveMode::Bit(DriveMode::kDriveHK));
        services.SuppressDrive(DriveMode::Bit(DriveMode::kDriveSK));
    } else if (m_state == kDragged) {
        world.RequestDrive(DriveMode::Bit(DriveMode::kDriveNone));
        // Every mode below None.
        services.SuppressDrive(DriveMode::Bit(DriveMode::kDriveNone) - 1u);
    }
    SetStarted(true);
}

void Routine_ObjectInteract::Spin(float dt)
{
    RoutineServices& services = Services();
    const ObjectRoutineWorld& world = ObjectWorld();
    if (InMain(IDLE_IDLE))
        m_idleTime += dt;
    else
        m_idleTime = 0.0f;
    m_spinTime += dt;
    if (m_idleTime >= kMaxIdleTime || m_spinTime >= kMaxSpinTime) {
        m_state = kStopping;
        return;
    }
    if (InUnion(SPIN_START) || !m_object)
        return;
    const float speed = std::clamp(world.GetGrabPointSpin(m_object, 0) * 0.25f, 0.0f, 1.0f);
    services.SetParameter("ControlParameters|SpinSpeed", speed);
    if (speed > kSlowSpin) {
        if (!InUnion(SPIN_SLOW))
            Send("RepeatSpin");
        return;
    }
    if (!InMain(IDLE_IDLE) && !services.HasFlag(RoutineServices::kDestination, IDLE_IDLE))
        return;
    QMP::Vector3 spot;
    QMP::Vector3 d;
    if (!FindGrabSpot(&spot, &d))
        return;
    // Back round at the grab point: push again.
    const QMP::Vector3 centre = services.GetObjectPosition(m_object);
    const QMP::Vector3 here = services.GetPosition();
    const float own = std::atan2(here.x - centre.x, here.z - centre.z);
    const float grab = std::atan2(d.x, d.z);
    float angle = own - grab;
    while (angle > std::numbers::pi_v<float>)
        angle -= 2.0f * std::numbers::pi_v<float>;
    while (angle < -std::numbers::pi_v<float>)
        angle += 2.0f * std::numbers::pi_v<float>;
    if (std::fabs(angle) <= kRepushAngle)
        Send("RepeatSpin");
}

void Routine_ObjectInteract::Drag(float dt)
{
    RoutineServices& services = Services();
    ObjectRoutineWorld& world = ObjectWorld();
    m_dragElapsed += dt;
    if (m_dragElapsed > kDragTime || !m_object) {
        m_state = kDone;
        return;
    }
    if (!InUnion(NO_ANIMATION))
        Send("React");
    world.SetJointedActorAngularVelocity(
        m_object, QMP::Vector3(0.0f, 4.0f - std::min(1.0f, m_dragElapsed / kDragTime), 0.0f, 0.0f));
    const QMP::Vector3 centre = services.GetObjectPosition(m_object);
    const QMP::Vector3 here = services.GetPosition();
    float x = centre.x - here.x;
    float z = centre.z - here.z;
    const float distance = std::sqrt(x * x + z * z);
    if (distance > 1e-6f) {
        x /= distance;
        z /= distance;
    } else {
        x = 0.0f;
        z = 1.0f;
    }
    if (distance > 1.0f)
        world.ApplyCharacterImpulse(QMP::Vector3(x, 0.0f, z, 0.0f), 0.25f * (distance - 1.0f));
    world.ApplyCharacterImpulse(QMP::Vector3(0.0f, 1.0f, 0.0f, 0.0f), 0.05f);
    world.ApplyCharacterImpulse(QMP::Vector3(-z, 0.0f, x, 0.0f), 0.1f);
}

bool Routine_ObjectInteract::OnContact(const Contact& contact)
{
    if (!IsActive() || !m_object)
        return true;
    ObjectRoutineWorld& world = ObjectWorld();
    const bool hand = contact.limbType == kArmLimb && contact.part == ObjectRoutineWorld::kLimbEnd;
    // Only a hand takes hold: a foot or the trunk passing through the low
    // deck would tie that part, and leave a hand free, to the turning deck.
    if (hand && !HasJoints() && InMain(SPIN_SLOW) && m_holdTime < m_spinTime) {
        ObjectRoutineWorld::HandJoint first;
        first.limb = contact.limb;
        first.part = contact.part;
        first.object = m_object;
        first.kind = ObjectRoutineWorld::kFreeRotation;
        // Both hands hold on where they are: the touching part, and the hand
        // of the other arm (the right one unless the right arm touched).
        ObjectRoutineWorld::HandJoint second = first;
        second.limb = contact.limb == 1 ? 0 : 1;
        second.part = ObjectRoutineWorld::kLimbEnd;
        m_joints[0] = world.CreateHandJoint(first);
        m_joints[1] = world.CreateHandJoint(second);
        Send("React");
        m_state = kDragged;
    }
    if (hand && Services().HasSampledEvent(kPushEvent, kPushEvent))
        world.AddGrabPointSpin(m_object, 0, 0.25f);
    return true;
}
