/*
 * Takes a character across an ice rink as a state machine stepped by Update: walk to an edge, get
 * on, then glide round the corners of a rectangle until something ends it. The states advance on
 * what the animation network's flags show, not on the messages sent to it. Corners are kept in the
 * rink's own frame and turned into world points when chosen, and one registered interest follows
 * the current target. BackgroundUpdate works beside the states: it keeps the OnIce parameter
 * current and starts the minigame, which OnDeactivate stops.
 */
#include "Routine_Skating.h"
#include "CharacterNavigator.h"

#include "AIHelpers.h"
#include "MinigameType.h"
#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagFollowAnimation = 34;
constexpr uint32_t kFlagNoAnimation = 40;
constexpr uint32_t kFlagSkating = 126;
constexpr uint32_t kFlagSkatingSkating = 127;
constexpr uint32_t kFlagSkatingVariant = 129;

constexpr float kRadToDeg = 57.2957795f;
// The glide rectangle's corners lie at (±4, ±1) in the rink's frame, whatever the rink's size.
constexpr float kGlideX = 4.0f;
constexpr float kGlideZ = 1.0f;
// Measured over the ground only, so the target's height plays no part.
constexpr float kArrivalDistance = 1.25f;
// The share of the rink's size in which the ice holds the character.
constexpr float kIceShare = 0.475f;
// A root above this height counts as standing on something: WalkStep then uses other move flags
// and hops down before getting on.
constexpr float kGroundHeight = 0.05f;
// The largest yaw of one update before doubling; it is applied per update and not scaled by dt.
constexpr float kTurnStep = 0.02f;


float Clamp(float v, float lo, float hi)
{
    return std::min(hi, std::max(lo, v));
}

// Unit direction over the ground. A vertical or zero vector comes back as zero instead of being
// divided by zero, and its dot product with any direction is then 0.
QMP::Vector3 Horizontal(const QMP::Vector3& v)
{
    QMP::Vector3 h(v.x, 0.0f, v.z, 0.0f);
    const float length = std::sqrt(h.x * h.x + h.z * h.z);
    if (length > 0.0f) {
        h.x /= length;
        h.z /= length;
    }
    return h;
}

float Dot(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

Routine_Skating::~Routine_Skating()
{
    // Covers a routine destroyed while its interest is still registered; OnDeactivate zeroes the
    // handle, so it is not released twice.
    if (m_destinationInterest != 0 && GetWorld())
        GetWorld()->UnregisterInterest(m_destinationInterest);
}

void Routine_Skating::OnObjectRemoved(DynamicObject* object)
{
    // Once the pointer is cleared, the next Update sees no rink and goes to kFalling.
    if (object && object == m_rink)
        m_rink = nullptr;
}

// --- The rink's frame.

QMP::Vector3 Routine_Skating::ToLocal(const QMP::Vector3& world) const
{
    const QMP::Vector3 origin = GetWorld()->GetRinkPosition(m_rink);
    const QMP::Vector3 d(world.x - origin.x, world.y - origin.y, world.z - origin.z, 0.0f);
    // The conjugate of a unit quaternion is its inverse, so this undoes the rotation in ToWorld.
    return GetWorld()->GetRinkOrientation(m_rink).conjugate().rotateVector(d);
}

QMP::Vector3 Routine_Skating::ToWorld(const QMP::Vector3& local) const
{
    const QMP::Vector3 origin = GetWorld()->GetRinkPosition(m_rink);
    const QMP::Vector3 r =
        GetWorld()->GetRinkOrientation(m_rink).rotateVector(QMP::Vector3(local.x, local.y, local.z, 0.0f));
    return QMP::Vector3(origin.x + r.x, origin.y + r.y, origin.z + r.z, 1.0f);
}

bool Routine_Skating::InsideIce(const QMP::Vector3& world) const
{
    const QMP::Vector3 local = ToLocal(world);
    const QMP::Vector3 size = GetWorld()->GetRinkSize(m_rink);
    // The share counts from the centre to each side: a size of 10 along x holds the character up
    // to |x| = 4.75. Height is not tested.
    return std::fabs(local.x) <= kIceShare * size.x && std::fabs(local.z) <= kIceShare * size.z;
}

bool Routine_Skating::StandsOnTheIce() const
{
    // Stood on by a foot on its rim, with the body beside it (a walk past
    // the rink's corner), the slab is not the ice the character is on.
    return GetWorld()->IsStandingOn(m_rink) && InsideIce(GetWorld()->GetRootPosition());
}

bool Routine_Skating::IsRinkUsable() const
{
    if (!GetWorld() || !m_rink || GetWorld()->IsDestroyed(m_rink))
        return false;
    if (StandsOnTheIce())
        return true;
    // Off the slab itself, being over the ice counts only with some support, so a character in the
    // air above the rink does not make it usable.
    if (!GetWorld()->HasSupport())
        return false;
    return InsideIce(GetWorld()->GetRootPosition());
}

void Routine_Skating::SetTarget(const QMP::Vector3& position)
{
    // A tap outside kSkating is dropped. An accepted one leaves m_glideLocal and m_flipX alone,
    // since SkateStep picks a fresh corner once the point is reached.
    if (m_state != kSkating || !GetWorld())
        return;
    m_glideTarget = QMP::Vector3(position.x, kGlideHeight, position.z, 1.0f);
    m_playerTarget = true;
    PlaceInterest();
    GetWorld()->ShowZone(m_glideTarget, kZoneRadius);
    m_zoneShown = true;
}

// --- Glide targets.

void Routine_Skating::PlaceInterest()
{
    if (m_destinationInterest == 0)
        m_destinationInterest = GetWorld()->RegisterDestinationInterest(m_glideTarget);
    else
        GetWorld()->MoveInterest(m_destinationInterest, m_glideTarget);
}

// Picks the first corner and restarts the circuit, dropping any tapped target. From the position
// it takes the character's own x side and the opposite z side, so there is ice to cross: local (2,
// -0.5) gives corner (4, 1). Otherwise it takes the corner the character faces.
void Routine_Skating::ChooseGlideTarget(bool fromPosition)
{
    if (m_zoneShown)
        GetWorld()->HideZone();
    m_zoneShown = false;
    m_playerTarget = false;
    QMP::Vector3 direction;
    if (fromPosition) {
        const QMP::Vector3 local = ToLocal(GetWorld()->GetRootPosition());
        direction = Horizontal(local);
    }
    else {
        const QMP::Vector3 forward = GetWorld()->GetForward();
        direction = Horizontal(GetWorld()->GetRinkOrientation(m_rink).conjugate().rotateVector(forward));
    }
    m_glideLocal.x = direction.x > 0.0f ? kGlideX : -kGlideX;
    if (fromPosition)
        m_glideLocal.z = direction.z > 0.0f ? -kGlideZ : kGlideZ;
    else
        m_glideLocal.z = direction.z > 0.0f ? kGlideZ : -kGlideZ;
    m_glideLocal.y = kGlideHeight;
    m_glideTarget = ToWorld(m_glideLocal);
    // The next arrival flips z, then the flips alternate: (4, 1), (4, -1), (-4, -1), (-4, 1) and
    // back to (4, 1).
    m_flipX = false;
    PlaceInterest();
}

// --- Lifecycle.

void Routine_Skating::OnActivate()
{
    Services().SetParameter("ControlParameters|LocomotionSpeed", 0.0f);
    m_variantTimer = 0.0f;
    // With this flag showing at the start, the walk is skipped and ArriveStep asks for skating
    // directly.
    m_state = InUnion(kFlagNoAnimation) ? kArriving : kWalking;
    if (GetWorld())
        GetWorld()->SetFramed(true);
}

void Routine_Skating::OnDeactivate()
{
    if (!GetWorld())
        return;
    GetWorld()->SetFramed(false);
    GetWorld()->SetAlternateCollisionFilter(true);
    if (m_destinationInterest != 0)
        GetWorld()->UnregisterInterest(m_destinationInterest);
    m_destinationInterest = 0;
    if (m_rink)
        GetWorld()->SetRinkBoarded(m_rink, false);
    GetWorld()->HideZone();
    m_zoneShown = false;
    // The skating minigame runs only while the character skates: left
    // running it would keep the character from walking anywhere.
    if (GetWorld()->GetActiveMinigameType() == kMinigameSkating)
        GetWorld()->StopActiveMinigame();
}

void Routine_Skating::Update(float dt)
{
    // Checked before any step runs, so the steps can use the world and the rink without testing
    // them again.
    if (!GetWorld() || !m_rink || GetWorld()->IsDestroyed(m_rink))
        m_state = kFalling;
    switch (m_state) {
    case kWalking:
        WalkStep(dt);
        break;
    case kArriving:
        ArriveStep();
        break;
    case kGettingOn:
        GetOnStep();
        break;
    case kSkating:
        SkateStep(dt);
        break;
    case kDone:
        SetDone();
        break;
    case kFalling:
        if (GetWorld())
            GetWorld()->SetPendingReact();
        break;
    default:
        break;
    }
    // Never started: the director sends it no stop request; it runs until
    // it finishes or is replaced.
    SetStarted(false);
}

// Aims at the rink side facing the character, recomputed every update, and gets on once the
// navigator reports the move over. Already standing on the ice, it skips to kArriving.
void Routine_Skating::WalkStep(float dt)
{
    if (StandsOnTheIce()) {
        m_state = kArriving;
        GetWorld()->StopNavigator();
        return;
    }
    const QMP::Vector3 root = GetWorld()->GetRootPosition();
    const QMP::Vector3 rink = GetWorld()->GetRinkPosition(m_rink);
    const QMP::Vector3 d = Horizontal(QMP::Vector3(rink.x - root.x, 0.0f, rink.z - root.z, 0.0f));
    const QMP::Quat q = GetWorld()->GetRinkOrientation(m_rink);
    const QMP::Vector3 x = q.rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    const QMP::Vector3 z = q.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    // cx and cz are the parts of the direction to the rink's centre along its own x and z axes;
    // the larger one decides which side to approach.
    const float cx = Dot(d, x);
    const float cz = Dot(d, z);
    const QMP::Vector3 size = GetWorld()->GetRinkSize(m_rink);
    const QMP::Vector3 offset = GetWorld()->GetRinkShapeOffset(m_rink);
    QMP::Vector3 target;
    if (std::fabs(cz) > std::fabs(cx)) {
        m_approachFacing = cz > 0.0f ? z : QMP::Vector3(-z.x, -z.y, -z.z, 0.0f);
        const float back = 0.5f * size.z + offset.z + 0.2f;
        // Shifts the goal towards the character's own half of that side. With an unturned rink at
        // the origin and the character at (1, -8), cx is negative, so the goal is at x = 1.8.
        const float side = cx > 0.0f ? -1.8f : 1.8f;
        target = QMP::Vector3(rink.x - m_approachFacing.x * back + x.x * side, rink.y,
                              rink.z - m_approachFacing.z * back + x.z * side, 1.0f);
    }
    else {
        m_approachFacing = cx > 0.0f ? x : QMP::Vector3(-x.x, -x.y, -x.z, 0.0f);
        const float back = 0.5f * size.x - offset.x + 0.2f;
        target = QMP::Vector3(rink.x - m_approachFacing.x * back, rink.y, rink.z - m_approachFacing.z * back, 1.0f);
    }
    m_approachFacing.w = 0.0f;
    const float dx = target.x - root.x;
    const float dz = target.z - root.z;
    // Squared, so the 3.0 below is about 1.73 of distance. The extra grows from nothing there,
    // which avoids a jump in the goal: 5 gives 0.15, and 7 or more the full 0.3.
    const float distance2 = dx * dx + dz * dz;
    if (distance2 > 3.0f) {
        // From afar the walk ends a little further out.
        const float extra = 0.3f * std::min(1.0f, (distance2 - 3.0f) * 0.25f);
        target.x -= m_approachFacing.x * extra;
        target.z -= m_approachFacing.z * extra;
    }
    m_approachTarget = target;
    // A walk is started only from state -1; afterwards the running one is just given the new goal.
    if (GetWorld()->GetNavigatorState() == -1) {
        GetWorld()->GoTo(m_approachTarget, m_approachFacing, 0x40);
    }
    else {
        GetWorld()->SetMoveFlags(root.y > kGroundHeight ? 0xc0 : 0x40);
        GetWorld()->SetDestination(m_approachTarget, m_approachFacing);
    }
    GetWorld()->UpdateNavigator(dt);
    if (GetWorld()->GetNavigatorState() != 2)
        return;
    // The move is over: at the rink's edge, or settled near enough to step
    // on; anywhere else the walk did not get there.
    if (!AIHelpers::IsWithinDistanceAndFacing(GetWorld()->GetRootPosition(), GetWorld()->GetForward(), m_approachTarget,
                                              m_approachFacing, CharacterNavigator::kSettleDistance,
                                              CharacterNavigator::kSettleDegrees)) {
        RequestStop();
        return;
    }
    RoutineServices& services = Services();
    if (GetWorld()->GetRootPosition().y <= kGroundHeight) {
        m_state = kGettingOn;
        ChooseGlideTarget(true);
        services.SetParameter("ControlParameters|AnimationRandom", services.RandomFloat());
        Send("SkateGetOn");
        GetWorld()->SetRinkBoarded(m_rink, true);
    }
    else {
        // Standing on something: hop down first.
        services.SetParameter("ControlParameters|JumpDistance", 0.5f);
        // The state stays kWalking, so the next update takes up the approach again from where the
        // hop ends.
        Send("ForwardFlip");
    }
}

// Repeats the request and refreshes the turn angle each update until the network shows skating.
void Routine_Skating::ArriveStep()
{
    if (InUnion(kFlagSkatingSkating)) {
        m_state = kSkating;
        return;
    }
    ChooseGlideTarget(true);
    Send("Skate");
    const QMP::Vector3 root = GetWorld()->GetRootPosition();
    const QMP::Vector3 forward = Horizontal(GetWorld()->GetForward());
    const QMP::Vector3 to = Horizontal(QMP::Vector3(m_glideTarget.x - root.x, 0.0f, m_glideTarget.z - root.z, 0.0f));
    // Rounding can push the dot product of two unit vectors just past 1, where acos has no result;
    // hence the clamp.
    float angle = std::acos(Clamp(Dot(forward, to), -1.0f, 1.0f)) * kRadToDeg;
    if (forward.x * to.z - forward.z * to.x < 0.0f)
        angle = -angle;
    Services().SetParameter("ControlParameters|AngleOut", angle);
}

// Waits while the network shows the wider skating flag. That flag must be up by the first step
// after "SkateGetOn" was sent, or the character falls.
void Routine_Skating::GetOnStep()
{
    if (InMain(kFlagSkatingSkating))
        m_state = kSkating;
    else if (!InUnion(kFlagSkating))
        m_state = kFalling;
}

void Routine_Skating::SkateStep(float dt)
{
    RoutineServices& services = Services();
    const QMP::Vector3 root = GetWorld()->GetRootPosition();
    const float dx = m_glideTarget.x - root.x;
    const float dz = m_glideTarget.z - root.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance < kArrivalDistance) {
        if (!m_playerTarget) {
            // On to the next corner of the rink's rectangle.
            if (m_zoneShown)
                GetWorld()->HideZone();
            m_zoneShown = false;
            if (m_flipX)
                m_glideLocal.x = -m_glideLocal.x;
            else
                m_glideLocal.z = -m_glideLocal.z;
            m_glideTarget = ToWorld(m_glideLocal);
            PlaceInterest();
            m_flipX = !m_flipX;
        }
        else {
            // A tapped point has been reached: return to the rectangle from here.
            ChooseGlideTarget(true);
        }
    }

    const QMP::Vector3 forward = Horizontal(GetWorld()->GetForward());
    const QMP::Vector3 to = Horizontal(QMP::Vector3(m_glideTarget.x - root.x, 0.0f, m_glideTarget.z - root.z, 0.0f));
    const float c = Dot(forward, to);
    // Turning strength by the cosine c to the target: none dead ahead, half at 0.975, full from
    // 0.95 down (about 18 degrees off).
    const float a = Clamp((c - 1.0f) / -0.05f, 0.0f, 1.0f);
    const float side = forward.x * to.z - forward.z * to.x < 0.0f ? 1.0f : -1.0f;
    const bool doubled = GetWorld()->HasSampledEvent(side > 0.0f ? 10 : 11);
    // Side +1 is the target on the character's left, where a yaw turns it
    // the negative way.
    GetWorld()->AddRootOffset(QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), -a * (doubled ? 2.0f : 1.0f) * side * kTurnStep);
    // Slows in turns: full speed dead ahead, half at c = 0.9, none from 0.8 down (about 37 degrees
    // off).
    services.SetParameter("ControlParameters|LocomotionSpeed", Clamp((c - 0.8f) / 0.2f, 0.0f, 1.0f));

    m_variantTimer += dt;
    // The distance was taken before any change of corner above, so a variant cannot start in the
    // update that reaches a target.
    if (c > 0.95f && distance > 2.0f && m_variantTimer > 10.0f) {
        services.SetParameter("ControlParameters|AnimationRandom", services.RandomFloat());
        Send("SkatingVariant");
    }
    // While the variant shows, the timer restarts from a random value, so the gaps between
    // variants differ.
    if (InUnion(kFlagSkatingVariant))
        m_variantTimer = services.RandomFloat() * 5.0f;

    // Looks 0.3 ahead of the root, so the fall begins before the body itself has left the ice.
    const QMP::Vector3 ahead(root.x + forward.x * 0.3f, root.y, root.z + forward.z * 0.3f, 1.0f);
    if (!InsideIce(ahead))
        GetWorld()->SetPendingReact();
}

void Routine_Skating::BackgroundUpdate(float)
{
    if (!GetWorld())
        return;
    RoutineServices& services = Services();
    const bool rinkThere = m_rink && !GetWorld()->IsDestroyed(m_rink);
    // Only while skating: a rink standing in the world starts nothing.
    if (IsActive() && rinkThere && GetWorld()->GetActiveMinigameType() != kMinigameSkating)
        GetWorld()->StartMinigame(kMinigameSkating, m_rink);
    if (rinkThere && IsRinkUsable()) {
        // On the ice, an animation being followed outside idle and skating gives way to a fall.
        if (!InUnion(kFlagIdle) && InUnion(kFlagFollowAnimation) && !InUnion(kFlagSkating))
            GetWorld()->SetPendingReact();
        services.SetParameter("ControlParameters|OnIce", 1.0f);
    }
    else {
        services.SetParameter("ControlParameters|OnIce", 0.0f);
    }
    // The rink vanished under a skating character; this does not depend on the routine's state.
    if (InUnion(kFlagSkating) && !rinkThere)
        GetWorld()->SetPendingReact();
}
