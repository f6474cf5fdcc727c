/*
 * Scores the things the character may look at and aims the look at the one that is current.
 * GetPriority returns kInterestMax or -kInterestMax to claim the look outright or drop out, and
 * otherwise mostly reads state left by the update methods. Camera and ground attention fades while
 * watched and recovers while not, so a long look weakens its own claim. Dynamic objects keep their
 * state in the director's arrays, and outside a director update their slot in m_seen is refreshed
 * before they are rated.
 */
#include "InterestTypes.h"
#include "RoutineKind.h"

#include <algorithm>
#include <cmath>

namespace {

// The director's deflect training routine.

QMP::Vector3 Point(const QMP::Vector3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

} // namespace

// --- None.

float Interest_None::GetPriority()
{
    const InterestDirector& director = Director();
    if (IsForced() || director.HasFrameFlag(kFlagNoEyesEvent) || director.HasFrameFlag(kFlagTrampolining) ||
        director.HasFrameFlag(kFlagTickleFallen) || director.HasFrameFlag(kFlagSleeping) ||
        director.HasFrameFlag(kFlagStrokingMain) || director.HasFrameFlag(kFlagStrokingDestination))
        return kInterestMax;
    // In the grabbed pose only GrabAnimation values within 0.01 of 0 or 2 claim the maximum. A
    // value between them, such as 1, falls through to the low default.
    if (director.HasFrameFlag(kFlagGrabbedPose)) {
        const float grab = Host().GetControlParameter("ControlParameters|GrabAnimation");
        if (std::fabs(grab) <= 0.01f || std::fabs(grab - 2.0f) <= 0.01f)
            return kInterestMax;
    }
    return 1.0f;
}

void Interest_None::UpdateCurrent(float)
{
    Director().LookStraightAhead(0.0f, 0.0f);
}

// --- Camera.

Interest_Camera::Interest_Camera(InterestDirector& director, const InterestDescriptor& descriptor)
    : Interest(director, descriptor, kInterestCamera), cameraForced(descriptor.extra.x != 0.0f)
{
}

float Interest_Camera::GetPriority()
{
    InterestHost& host = Host();
    const InterestDirector& director = Director();
    if (cameraForced || director.HasFrameFlag(kFlagCameraEvent) || director.HasFrameFlag(kFlagTickle))
        return kInterestMax;
    if (director.HasFrameFlag(kFlagGetUpSK) || director.HasFrameFlag(kFlagGetUpHK))
        return 100.0f;
    if (!InView(host.GetCameraPosition()))
        return -kInterestMax;
    // During the deflect routine skill raises the camera's pull: a skill of 0.25 gives 5 + 95 *
    // 0.5 = 52.5, and 0.5 or more gives 100. The max keeps this from lowering an attention that is
    // already higher.
    if (host.GetCurrentRoutineKind() == RoutineKind::kDeflect) {
        const float skill = host.GetDeflectSkill();
        if (skill > 0.0f)
            return std::max(attention, 5.0f + 95.0f * std::min(1.0f, 2.0f * skill));
    }
    return attention;
}

void Interest_Camera::UpdateCurrent(float dt)
{
    Director().ApplyLookAt(1.0f, 1.0f, Point(Host().GetCameraPosition(), 1.0f));
    // From 100, attention reaches its floor of 5 after 95 / 30, about 3.2 seconds.
    // UpdateNotCurrent restores it at only 5 a second, so the way back to 100 takes 19 seconds.
    attention = std::max(5.0f, attention - 30.0f * dt);
}

void Interest_Camera::UpdateNotCurrent(float dt)
{
    attention = std::min(100.0f, attention + 5.0f * dt);
}

// --- AI Object.

float Interest_AIObject::GetPriority()
{
    const InterestSubject subject = Subject();
    return InView(subject.lookPoint) ? 1000.0f : -kInterestMax;
}

void Interest_AIObject::UpdateCurrent(float)
{
    Director().ApplyLookAt(1.0f, 1.0f, Subject().lookPoint);
}

// --- Dynamic Object.

// Its rating and pull are the director's (RateObjects, ExciteObjects):
// those below run them for this one object.

void Interest_DynamicObject::SetFlags(bool forced)
{
    Interest::SetFlags(forced);
    Director().m_objectForced[SubjectIndex()] = forced ? -1 : 0;
}

float Interest_DynamicObject::GetPriority()
{
    InterestDirector& director = Director();
    const int32_t index = SubjectIndex();
    // During a director update m_seen and m_body are used as they stand. At other times this
    // object's slot is filled and the body frame read first, so the rating does not rest on an
    // earlier frame. The range from index to index + 1 limits the work to this one object.
    if (director.m_updating) {
        director.RateObjects(director.m_body, index, index + 1);
    }
    else {
        director.m_seen[index] = Subject();
        director.RateObjects(director.ReadBodyFrame(), index, index + 1);
    }
    return director.m_objectPriorities[index];
}

void Interest_DynamicObject::OnBecomeCurrent()
{
    float& attention = Director().m_objectAttention[SubjectIndex()];
    attention = std::max(attention, 100.0f * (0.5f + 0.5f * Host().Random()));
}

void Interest_DynamicObject::LookAt(const InterestSubject& subject)
{
    if (subject.Is(InterestSubject::kHasEntity))
        Director().ApplyLookAt(1.0f, 1.0f, subject.lookPoint);
}

void Interest_DynamicObject::UpdateCurrent(float dt)
{
    const InterestSubject subject = Subject();
    LookAt(subject);
    InterestDirector& director = Director();
    // The slot is filled before ExciteObjects runs, because that call is given only an index and
    // no subject.
    director.m_seen[SubjectIndex()] = subject;
    director.ExciteObjects(SubjectIndex(), true, dt);
}

void Interest_DynamicObject::UpdateNotCurrent(float dt)
{
    InterestDirector& director = Director();
    director.m_seen[SubjectIndex()] = Subject();
    director.ExciteObjects(SubjectIndex(), false, dt);
}

void Interest_DynamicObject::OnStopBeingCurrent()
{
    Director().m_objectExcitement[SubjectIndex()] = -1000.0f;
}

void Interest_DynamicObject::ResetAttention()
{
    InterestDirector& director = Director();
    director.m_objectAttention[SubjectIndex()] = 150.0f;
    // Lifts the -1000 that OnStopBeingCurrent leaves back to 0, so the object can compete again at
    // once, while positive excitement is kept. The attention of 150 set above lasts two seconds at
    // a fade of 75 a second.
    director.m_objectExcitement[SubjectIndex()] = std::max(0.0f, director.m_objectExcitement[SubjectIndex()]);
}

float Interest_DynamicObject::GetExcitement() const
{
    return Director().m_objectExcitement[SubjectIndex()];
}

float Interest_DynamicObject::GetAttention() const
{
    return Director().m_objectAttention[SubjectIndex()];
}

// --- Projectile.

float Interest_Projectile::Curve(float t)
{
    // Peaks near 623 at about 0.44 seconds from the target and drops on both sides: t = 1 gives
    // 900 - 555.6 = 344.4, and t = 0 gives 2100 - 2142.9 = -42.9. Beyond roughly 1.4 seconds it is
    // negative, so distant balls draw no interest. The 0.35 keeps the divisor above zero for t >=
    // 0.
    return 1500.0f * (1.4f - 0.8f * t) - 750.0f / (t + 0.35f);
}

float Interest_Projectile::GetPriority()
{
    const InterestSubject subject = Subject();
    if (done || !InView(Point(subject.lookPoint, 1.0f), -0.25f))
        return -kInterestMax;
    // A positive time replaces the stored priority, so the fade in UpdateCurrent shows only once
    // the time is no longer positive.
    if (subject.timeToTarget > 0.0f)
        priority = Curve(subject.timeToTarget);
    return priority;
}

void Interest_Projectile::UpdateCurrent(float dt)
{
    const InterestSubject subject = Subject();
    Director().ApplyLookAt(1.0f, 1.0f, Point(subject.lookPoint, 0.0f));
    priority = priority * (1.0f - 0.5f * dt) - 100.0f * dt;
}

void Interest_Projectile::OnStopBeingCurrent()
{
    priority = 0.0f;
    // A ball is watched at most once.
    done = true;
}

// --- Grab Point.

float Interest_GrabPoint::GetPriority()
{
    if (IsForced())
        return 1000.0f;
    const InterestSubject subject = Subject();
    if (!InView(subject.lookPoint))
        return -kInterestMax;
    // Swings between 0 and 600 with a period of about 6.28 seconds, starting at 0 and peaking
    // after about 3.14. The clock runs whether or not the point is current, so the swing never
    // pauses between looks.
    return static_cast<float>(300.0 * (1.0 - std::cos(static_cast<double>(clock))));
}

void Interest_GrabPoint::UpdateCurrent(float dt)
{
    clock += dt;
    Director().ApplyLookAt(1.0f, 1.0f, Point(Subject().lookPoint, 0.0f));
}

// --- Hazard.

float Interest_Hazard::GetPriority()
{
    InterestHost& host = Host();
    if (!Director().HasFrameFlag(kFlagSplitBody) && !Director().HasFrameFlag(kFlagNoAnimation))
        return -kInterestMax;
    // Written as a negated less-than so that a NaN parameter is rejected too; the distance test
    // below works the same way.
    if (!(host.GetControlParameter("ControlParameters|Hazard_free_time") < 0.75f))
        return -kInterestMax;
    const QMP::Vector3 hazard = Point(host.GetControlParameterVector("ControlParameters|HazardPosition"), 1.0f);
    if (!(hazard.magnitudeSquared() < 1000.0f))
        return -kInterestMax;
    return InView(hazard) ? 1000.0f : -kInterestMax;
}

void Interest_Hazard::UpdateCurrent(float)
{
    Director().ApplyLookAt(1.0f, 1.0f, Point(Host().GetControlParameterVector("ControlParameters|HazardPosition"), 1.0f));
}

// --- Destination.

Interest_Destination::Interest_Destination(InterestDirector& director, const InterestDescriptor& descriptor)
    : Interest(director, descriptor, kInterestDestination), destination(descriptor.extra)
{
}

void Interest_Destination::Evaluate()
{
    if (IsForced()) {
        priority = 100.0f;
        return;
    }
    const QMP::Vector3 body = Director().GetBodyPosition();
    const float dx = destination.x - body.x;
    const float dz = destination.z - body.z;
    // Squared horizontal distance less 5, so height plays no part. A squared distance of 17.5
    // gives 50, 30 or more gives 100, and below 5 the priority turns negative, which lets the look
    // go as the character arrives.
    const float d = dx * dx + dz * dz - 5.0f;
    priority = d >= 25.0f ? 100.0f : d / 25.0f * 100.0f;
}

float Interest_Destination::GetPriority()
{
    return InView(destination) || IsForced() ? priority : -kInterestMax;
}

void Interest_Destination::UpdateCurrent(float)
{
    Director().ApplyLookAt(1.0f, 1.0f, destination);
    // GetPriority returns this stored value, so a change of position or of the forced flag counts
    // only after the next Evaluate.
    Evaluate();
}

// --- Ground.

QMP::Vector3 Interest_Ground::GroundPoint() const
{
    const QMP::Vector3 body = Director().GetBodyPosition();
    QMP::Vector3 forward = Director().GetBodyOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
    forward.y = 0.0f;
    const float m = forward.magnitude();
    // With the height removed, a body facing straight up or down leaves no length, and dividing by
    // it must be avoided. Otherwise the point lies one unit ahead of the body at height 0.
    forward = m > 0.0f ? forward * (1.0f / m) : QMP::Vector3();
    return QMP::Vector3(body.x + forward.x, 0.0f, body.z + forward.z, 1.0f);
}

float Interest_Ground::GetPriority()
{
    if (IsForced())
        return kInterestMax;
    const bool high = Director().GetBodyPosition().y > 1.0f;
    return high && InView(GroundPoint()) ? attention : -kInterestMax;
}

void Interest_Ground::UpdateCurrent(float dt)
{
    Director().ApplyLookAt(1.0f, 1.0f, GroundPoint());
    attention = std::max(5.0f, attention - 30.0f * dt);
}

void Interest_Ground::UpdateNotCurrent(float dt)
{
    attention = std::min(100.0f, attention + 5.0f * dt);
}

// --- Bored.

QMP::Vector3 Interest_Bored::GlancePoint()
{
    const float a = 6.28318531f * Host().Random();
    const QMP::Vector3 camera = Host().GetCameraPosition();
    // Picks a point on a circle of radius 1.5 around the camera, in the plane of x and y, so the
    // glance passes beside the camera and not into it.
    return QMP::Vector3(camera.x + 1.5f * std::cos(a), camera.y + 1.5f * std::sin(a), camera.z, 1.0f);
}

void Interest_Bored::OnActivate()
{
    priority = -50.0f;
    pointTimer = 0.0f;
    boredTime = 0.0f;
    boredThreshold = 6.0f + 24.0f * std::clamp(Host().Random(), 0.0f, 1.0f);
}

void Interest_Bored::UpdateNotCurrent(float dt)
{
    // Idle time must be unbroken: a single frame without the idle flag starts the count again. The
    // threshold lies between 6 and 30 seconds; a draw of 0.5 gives 18.
    boredTime = Director().HasFrameFlag(kFlagIdle) ? boredTime + dt : 0.0f;
    priority = boredTime > boredThreshold ? 100.0f : -kInterestMax;
}

void Interest_Bored::OnBecomeCurrent()
{
    priority = 100.0f;
    lookPoint = GlancePoint();
    pointTimer = 2.0f + 4.0f * Host().Random();
}

void Interest_Bored::UpdateCurrent(float dt)
{
    priority = Director().HasFrameFlag(kFlagIdle) ? 100.0f : -kInterestMax;
    pointTimer -= dt;
    if (pointTimer < 0.0f) {
        // The time limit is checked only when a glance runs out, so the last glance is finished
        // first. The timer then stays negative, and later updates give -kInterestMax again even
        // though the idle test above has just set 100.
        if (GetTime() > 15.0f) {
            priority = -kInterestMax;
        }
        else {
            lookPoint = GlancePoint();
            pointTimer = 2.0f + 6.0f * Host().Random();
        }
    }
    Director().ApplyLookAt(0.75f, 1.0f, lookPoint);
}

void Interest_Bored::OnStopBeingCurrent()
{
    boredTime = 0.0f;
    priority = -kInterestMax;
    // A new threshold for each spell keeps the waits from being equal.
    boredThreshold = 6.0f + 24.0f * std::clamp(Host().Random(), 0.0f, 1.0f);
}
