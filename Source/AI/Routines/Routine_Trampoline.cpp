#include "Routine_Trampoline.h"

#include "CharacterNavigator.h"

#include "AIHelpers.h"
#include "DriveMode.h"
#include "GameEvents.h"
#include "MinigameType.h"
#include "RoutineServices.h"
#include "TavHashId.h"

#include <algorithm>
#include <cmath>

namespace {

// Animation-state flags of the main network.
constexpr uint32_t kFlagIdle = 11;
constexpr uint32_t kFlagFollowAnimation = 34;
constexpr uint32_t kFlagFollowHkFullBody = 35;
constexpr uint32_t kFlagFollowHkFeet = 36;
constexpr uint32_t kFlagNoAnimation = 40;
constexpr uint32_t kFlagOutOfAction = 41;
constexpr uint32_t kFlagTrampolining = 48;
constexpr uint32_t kFlagNoGravity = 49;
constexpr uint32_t kFlagJumpIdle = 51;
constexpr uint32_t kFlagPose = 52;
constexpr uint32_t kFlagExit = 53;
constexpr uint32_t kFlagLandPhysics = 55;
constexpr uint32_t kFlagLandAnimation = 56;

constexpr float kPi = 3.14159265358979f;
constexpr float kRadToDeg = 57.2957795f;
// cos 3°: the trampoline must stand this level to be climbed.
constexpr float kClimbUprightY = 0.99862953f;
// The root's height above the trampoline's position the bounce pulls it to.
constexpr float kBounceRootHeight = 0.301341f;
// How far below the ankle trackers the soles are.
constexpr float kSoleDepth = 0.09f;
// How far under the bed's top the landing's measure of the feet is taken:
// a landing more than 0.2 m under that, or over 15 m above, is no landing.
constexpr float kLandingDepth = 0.15f;
// Feet this near the bed's top stand on it.
constexpr float kFeetOnTheBed = 0.02f;
// The climb on starts from the get-on mark: within this of it (metres,
// degrees off its facing).
constexpr float kOnTheMark = 0.1f;
constexpr float kOnTheMarkDegrees = 10.0f;
// A walk that ends short of the mark by less than this takes one direct
// move onto it (the mesh's cut round a trampoline reaches at most this far
// past the mark).
constexpr float kDirectReach = 1.0f;
// Where a body taken out of the frame is put: its hips this far over the
// bed's top, to come down on the bed.
constexpr float kHipsOverTheBed = 0.3f;
// The depth that gives the mat's full oscillation.
constexpr float kFullPressDepth = 0.15f;
// A trail's length in seconds.
constexpr float kTrailDuration = 0.3f;
// The joint trackers the trails follow: both hands, both ankles.
constexpr int32_t kTrailTrackers[4] = {0, 1, 2, 3};
constexpr int32_t kLeftAnkle = 2;
constexpr int32_t kRightAnkle = 3;

using Set = TrampolineWorld::FlagSet;

float Clamp(float v, float lo, float hi)
{
    return std::min(hi, std::max(lo, v));
}

float HorizontalDistance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float Heading(const QMP::Vector3& facing)
{
    return std::atan2(facing.x, facing.z);
}

} // namespace

Routine_Trampoline::Routine_Trampoline(AIDirector& director, const RoutineWorlds& worlds, DynamicObject* trampoline)
    : Routine(director), m_worlds(worlds)
{
    if (trampoline)
        ChangeTrampoline(trampoline);
}

Routine_Trampoline::~Routine_Trampoline()
{
    if (m_interest != 0 && GetWorld())
        GetWorld()->UnregisterInterest(m_interest);
}

bool Routine_Trampoline::Has(TrampolineWorld::FlagSet set, uint32_t flag) const
{
    return GetWorld() && GetWorld()->HasFlag(set, flag);
}

void Routine_Trampoline::ChangeTrampoline(DynamicObject* trampoline)
{
    if (trampoline == m_trampoline)
        return;
    if (m_interest != 0 && GetWorld())
        GetWorld()->UnregisterInterest(m_interest);
    m_interest = 0;
    m_trampoline = trampoline;
    if (trampoline && GetWorld())
        m_interest = GetWorld()->RegisterObjectInterest(trampoline);
}

void Routine_Trampoline::SetTrampoline(DynamicObject* trampoline)
{
    ChangeTrampoline(trampoline);
}

void Routine_Trampoline::OnObjectRemoved(DynamicObject* object)
{
    if (object && object == m_trampoline)
        ChangeTrampoline(nullptr);
}

// --- Selection.

bool Routine_Trampoline::WantsToRun() const
{
    if (!m_trampoline)
        return false;
    if (IsActive())
        return m_state == kArrivedThroughAir;
    return CanStart();
}

bool Routine_Trampoline::CanStart() const
{
    if (!GetWorld())
        return false;
    return GetWorld()->GetControlParameter("ControlParameters|BeingHeld") <= 0.5f &&
           GetWorld()->CountAttachedBalloons() <= 1 && m_overTrampoline && GetWorld()->GetVelocity().y < 0.0f &&
           m_landingTime < 0.5f && UprightForLanding(m_landingTime);
}

bool Routine_Trampoline::UprightForLanding(float timeToLanding) const
{
    const float v = GetWorld()->GetTorsoUprightness();
    const float verticality = std::acos(std::max(-1.0f, std::min(1.0f, v))) * kRadToDeg;
    const float lo = IsActive() ? 30.0f : 10.0f;
    const float hi = IsActive() ? 100.0f : 90.0f;
    return verticality < lo + (hi - lo) * std::min(1.0f, 2.0f * timeToLanding);
}

void Routine_Trampoline::BackgroundUpdate(float)
{
    const bool wasStanding = m_standingOnTrampoline;
    m_standingOnTrampoline = false;
    if (!GetWorld() || GetDirector()->GetCurrentRoutineKind() != RoutineKind::kIdle)
        return;
    if (m_middleGivenUp && !GetWorld()->IsStandingOn(m_middleGivenUp))
        m_middleGivenUp = nullptr;
    const int32_t count = GetWorld()->GetTrampolineCount();
    for (int32_t i = 0; i < count; ++i) {
        DynamicObject* trampoline = GetWorld()->GetTrampoline(i);
        // A trampoline worn out by a whole training breaks under the Tumbo
        // a few seconds later: standing on it, the Tumbo does not start
        // bouncing on it again.
        if (!trampoline || !GetWorld()->IsStandingOn(trampoline) || GetWorld()->IsDestroyed(trampoline) ||
            GetWorld()->IsUsedUp(trampoline) || GetWorld()->IsPlacementObject(trampoline) ||
            IsTrampolineOccupied(trampoline))
            continue;
        if (trampoline == m_middleGivenUp)
            continue;
        ChangeTrampoline(trampoline);
        m_standingOnTrampoline = true;
        if (!wasStanding)
            GetDirector()->RequestTrampoline(trampoline);
        break;
    }
}

void Routine_Trampoline::UpdateLandingPrediction()
{
    m_landingTime = kNoLanding;
    m_overTrampoline = false;
    if (!GetWorld())
        return;
    if (!IsActive() && Has(TrampolineWorld::kMainSet, kFlagNoAnimation) &&
        GetDirector()->GetCurrentRoutineKind() == RoutineKind::kRecovery) {
        const int32_t count = GetWorld()->GetTrampolineCount();
        for (int32_t i = 0; i < count; ++i) {
            DynamicObject* trampoline = GetWorld()->GetTrampoline(i);
            if (!trampoline || GetWorld()->IsDestroyed(trampoline) || GetWorld()->IsUsedUp(trampoline) ||
                GetWorld()->IsPlacementObject(trampoline))
                continue;
            float t = 0.0f;
            if (WillLandOnTrampoline(trampoline, &t) && t > 0.25f && t < m_landingTime &&
                !IsTrampolineOccupied(trampoline)) {
                ChangeTrampoline(trampoline);
                m_landingTime = t;
                m_overTrampoline = true;
            }
        }
    }
    if (!m_overTrampoline && GetWorld()->GetActiveMinigameType() != kMinigameTrampoline)
        ChangeTrampoline(nullptr);
    GetWorld()->SetControlParameter("ControlParameters|OverTrampoline",
                                 m_overTrampoline || m_standingOnTrampoline ? 1.0f : 0.0f);
}

bool Routine_Trampoline::WillLandOnTrampoline(const DynamicObject* trampoline, float* outTime) const
{
    TrampolineShape shape;
    if (!GetWorld() || !trampoline || !GetWorld()->GetShape(trampoline, &shape))
        return false;
    const float g = GetWorld()->GetGravityY();
    const QMP::Vector3 position = GetWorld()->GetPosition();
    const QMP::Vector3 velocity = GetWorld()->GetVelocity();
    const float height = position.y - GetWorld()->GetLegLength() - shape.Top();
    const float vy = velocity.y;
    const float discriminant = vy * vy - 2.0f * g * height;
    if (discriminant < 0.0f || g == 0.0f)
        return false;
    const float t = (-vy - std::sqrt(discriminant)) / g;
    if (!std::isfinite(t))
        return false;
    const float x = position.x + velocity.x * t;
    const float z = position.z + velocity.z * t;
    if (std::fabs(x - shape.centre.x) > shape.halfExtents.x || std::fabs(z - shape.centre.z) > shape.halfExtents.z)
        return false;
    if (!(shape.up.y > kUprightY))
        return false;
    if (outTime)
        *outTime = t;
    return true;
}

bool Routine_Trampoline::IsTrampolineOccupied(const DynamicObject* trampoline) const
{
    if (!GetWorld() || !trampoline)
        return false;
    const QMP::Vector3 centre = GetWorld()->GetObjectPosition(trampoline);
    const float radius = 0.95f * GetWorld()->GetOuterRadius(trampoline);
    // Only what is on the bed or over it occupies the trampoline: an acorn
    // or a toy lying on the ground under the bed's edge is within its
    // radius too, but the Tumbo bounces over it, and counting it would turn
    // every tap away with nothing on the bed for the player to see. What is
    // on the bed lies at least half the trampoline's height over its foot,
    // even where its weight sags the mat.
    TrampolineShape shape;
    const bool measured = GetWorld()->GetShape(trampoline, &shape);
    const int32_t count = GetWorld()->GetObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        DynamicObject* object = GetWorld()->GetObject(i);
        if (!object || object == trampoline)
            continue;
        const QMP::Vector3 at = GetWorld()->GetObjectPosition(object);
        if (measured && at.y < shape.centre.y)
            continue;
        if (HorizontalDistance(at, centre) < radius) {
            GetWorld()->ResetAttention(object);
            return true;
        }
    }
    return false;
}

void Routine_Trampoline::UpdateTrampolineCollision()
{
    if (!IsActive() || !m_trampoline || !GetWorld())
        return;
    const bool f = Has(TrampolineWorld::kUnionSet, kFlagFollowAnimation) &&
                   (Has(TrampolineWorld::kUnionSet, kFlagNoGravity) ||
                    Has(TrampolineWorld::kUnionSet, kFlagLandAnimation));
    const bool h =
        Has(TrampolineWorld::kUnionSet, kFlagFollowHkFullBody) || Has(TrampolineWorld::kUnionSet, kFlagFollowHkFeet);
    bool mode[4];
    if (m_state == kApproach && !m_trampolineMoved)
        mode[0] = false, mode[1] = false, mode[2] = false, mode[3] = true;
    else if (m_state == kClimbOn && !m_trampolineMoved)
        mode[0] = false, mode[1] = false, mode[2] = false, mode[3] = false;
    else if (m_state == kClimbFromMiddle && !m_trampolineMoved && !f)
        mode[0] = false, mode[1] = false, mode[2] = false, mode[3] = true;
    else if (Has(TrampolineWorld::kUnionSet, kFlagOutOfAction) || !f)
        mode[0] = true, mode[1] = true, mode[2] = true, mode[3] = false;
    else if (h)
        mode[0] = false, mode[1] = false, mode[2] = false, mode[3] = false;
    else
        mode[0] = true, mode[1] = false, mode[2] = false, mode[3] = false;
    GetWorld()->SetCollisionMode(m_trampoline, mode[0], mode[1], mode[2], mode[3]);
}

bool Routine_Trampoline::GetCurrentMovePosition(float* position) const
{
    if (!GetWorld())
        return false;
    // Only an active switch names the move; with none active there is no
    // move, not the last switch's.
    for (const char* node : kMoveSwitches)
        if (GetWorld()->IsNodeActive(node))
            return GetWorld()->GetSwitchInputPosition(node, position);
    return false;
}

// --- Lifecycle.

void Routine_Trampoline::OnActivate()
{
    m_startWait.Reset();
    m_shortWalks.Reset();
    m_state = kApproach;
    m_hasGetOn = false;
    m_directTried = false;
    m_driftX = m_driftZ = m_yawRate = 0.0f;
    m_driftCarried = false;
    m_trampolineMoved = false;
    if (GetWorld() && m_trampoline) {
        m_maxJumpHeight = GetWorld()->GetBounceHeight(m_trampoline);
        m_lastTrampolinePosition = GetWorld()->GetObjectPosition(m_trampoline);
        m_lastTrampolinePosition.w = 1.0f;
        if (Has(TrampolineWorld::kUnionSet, kFlagNoAnimation)) {
            m_state = kArrivedThroughAir;
            m_arrivalTime = 0.0f;
            const QMP::Vector3 velocity = GetWorld()->GetVelocity();
            m_driftX = velocity.x;
            m_driftZ = velocity.z;
            // The turn the character had in the air keeps going.
            const QMP::Quat q = GetWorld()->GetLastRotationStep();
            const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            m_yawRate = -0.0f;
            if (s >= 1.1920929e-7f && std::fabs(q.w) < 1.0f) {
                const float angle = q.w < 0.0f ? -2.0f * std::atan2(s, -q.w) : 2.0f * std::atan2(s, q.w);
                m_yawRate = -30.0f * q.y * angle / s;
            }
        }
        else if (GetWorld()->IsStandingOn(m_trampoline)) {
            m_state = kClimbFromMiddle;
        }
        else {
            m_state = kApproach;
            m_hasGetOn = GetWorld()->GetGetOnForMastery(m_trampoline, &m_getOn);
        }
    }
    UpdateTrampolineCollision();
    m_bounceCount = 0;
    m_bounceLimit = 2147483647;
    m_peakPassed = m_bouncePassed = false;
    m_jumpHeight = 0.0f;
    if (GetWorld() && m_trampoline) {
        GetWorld()->CaptureRestPosition(m_trampoline);
        if (GetWorld()->GetActiveMinigameType() != kMinigameTrampoline)
            GetWorld()->StartMinigame(kMinigameTrampoline, m_trampoline);
    }
}

void Routine_Trampoline::OnDeactivate()
{
    if (m_state != kDone)
        PostName(m_state == kLeft ? kEventLeftTrampoline : kEventEndedOnTrampoline);
    if (m_trampoline) {
        if (GetWorld())
            GetWorld()->SetCollisionMode(m_trampoline, true, true, true, true);
        ChangeTrampoline(nullptr);
    }
    if (GetWorld())
        GetWorld()->SetAlternateCollisionFilter(true);
    m_itemMoveRequested = m_masteryMoveRequested = m_generalMoveRequested = false;
    StopTrails();
}

void Routine_Trampoline::OnStopRequested()
{
    if (m_state == kApproach) {
        if (GetWorld())
            GetWorld()->StopNavigator();
        m_state = kDone;
    }
    else if (m_state == kClimbOn) {
        if (GetWorld())
            GetWorld()->SetPendingReact();
    }
    else {
        // The bounces shrink by a third each until the character gets off.
        m_bounceLimit = 0;
    }
}

void Routine_Trampoline::Update(float dt)
{
    if (m_trampoline && GetWorld()) {
        QMP::Vector3 p = GetWorld()->GetObjectPosition(m_trampoline);
        p.w = 1.0f;
        m_trampolineMoved = HorizontalDistance(p, m_lastTrampolinePosition) > kMaxMove;
        if (!m_trampolineMoved && (m_state == kClimbFromMiddle || m_state == kClimbOn))
            GetWorld()->AddRootOffset(QMP::Vector3(p.x - m_lastTrampolinePosition.x, 0.0f,
                                                p.z - m_lastTrampolinePosition.z, 0.0f),
                                   0.0f);
        m_lastTrampolinePosition = p;
        GetOutOfTheFrame();
        switch (m_state) {
        case kApproach:
            ApproachStep(dt);
            break;
        case kClimbFromMiddle:
            BounceCycle(ClimbFromMiddleStep(dt));
            break;
        case kClimbOn: {
            const float progress = ClimbOnStep(dt);
            if (m_state == kClimbOn || m_state == kBouncing || m_state == kGettingOff)
                BounceCycle(progress);
            break;
        }
        case kBouncing:
            BounceCycle(BouncingStep(dt));
            break;
        case kGettingOff:
            GettingOffStep(dt);
            break;
        case kDone:
            SetDone();
            break;
        case kArrivedThroughAir:
        case kFallingOntoBed:
            LandingStep(dt);
            break;
        default:
            break;
        }
    }
    else {
        m_state = kLeft;
    }

    // From the walk to the bed's side until the Tumbo is off it again, the
    // trampoline is within the radar's reach: its soft drive holds no root
    // and plays no animation, so the standing body would drift and turn away
    // from the bed while the walk settles, and the climb and the bounces
    // (which the full-body drive carries up and down) would not play.
    if (m_state >= kApproach && m_state <= kGettingOff)
        Services().SuppressDrive(DriveMode::Bit(DriveMode::kDriveSK));

    SetStarted(true);
    BedPush();
    UpdateTrails();
    if (GetWorld())
        GetWorld()->SetControlParameter("ControlParameters|JumpHeight", m_jumpHeight);

    if (m_state == kLeft && GetWorld()) {
        float position = 0.0f;
        if (!Has(TrampolineWorld::kUnionSet, kFlagPose) || (GetCurrentMovePosition(&position) && position > 1.5f)) {
            GetWorld()->SetPendingReact();
            GetWorld()->AddRootOffset(QMP::Vector3(m_driftX * dt, 0.0f, m_driftZ * dt, 0.0f), m_yawRate * dt);
        }
    }
}

// --- The state steps.

void Routine_Trampoline::ApproachStep(float dt)
{
    if (!m_trampoline) {
        RequestStop();
        return;
    }
    if (GetWorld()->IsStandingOn(m_trampoline)) {
        m_state = kClimbFromMiddle;
        GetWorld()->StopNavigator();
        return;
    }
    if (!m_hasGetOn) {
        // The trampoline offers no way on.
        RequestStop();
        return;
    }
    const QMP::Vector3 position = GetWorld()->GetRootPosition();
    float dx = position.x - m_lastTrampolinePosition.x;
    float dz = position.z - m_lastTrampolinePosition.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dz /= length;
    }
    else {
        dx = dz = 0.0f;
    }
    m_approachFacing = QMP::Vector3(-dx, 0.0f, -dz, 0.0f);
    m_approachTarget = QMP::Vector3(m_lastTrampolinePosition.x + dx * m_getOn.distance, m_lastTrampolinePosition.y,
                                    m_lastTrampolinePosition.z + dz * m_getOn.distance, 1.0f);
    if (GetWorld()->GetNavigatorState() == -1)
        GetWorld()->GoTo(m_approachTarget, m_approachFacing, 0x40);
    else
        GetWorld()->SetDestination(m_approachTarget, m_approachFacing);
    GetWorld()->UpdateNavigator(dt);
    if (GetWorld()->GetNavigatorState() != 2)
        return;
    // The move is over: at the side of the bed, within 0.1 m and 10 degrees
    // of the mark, or short of it. The walkable mesh is cut round the
    // trampoline by its bounds along the world's axes, widened by the
    // character's radius, not by its frame, so the mark (1.2 m out from the
    // middle, clear of the frame) can lie inside the cut: 0.06 m in square to
    // an unturned frame, and some 0.4 m in for one a finger slid turned some
    // 20 degrees on the ground, whose bounds reach 1.18 m out instead of
    // 0.9 m. The path then ends at the cut's edge, the navigator counts its
    // reachable end as there, and ended here every new walk from that spot
    // would end on it again at once: the Tumbo stood beside the bed while the
    // running training asked the routine back, frame after frame. The
    // straight line from there to the mark runs out along the bed's radius,
    // clear of the frame: one direct move (a step, its correction setting the
    // root on the mark) takes it the rest of the way.
    const QMP::Vector3 root = GetWorld()->GetRootPosition();
    const QMP::Vector3 forward = GetWorld()->GetForward();
    if (!AIHelpers::IsWithinDistanceAndFacing(root, forward, m_approachTarget, m_approachFacing, kOnTheMark,
                                              kOnTheMarkDegrees)) {
        if (!m_directTried && HorizontalDistance(root, m_approachTarget) < kDirectReach) {
            m_directTried = true;
            GetWorld()->StopNavigator();
            GetWorld()->GoTo(m_approachTarget, m_approachFacing,
                             CharacterNavigator::kEndAtDestination | CharacterNavigator::kDirect);
            return;
        }
        // A direct move that could not set the last centimetres right (an
        // object in the way, the body's lag) still climbs on from within the
        // navigator's settling reach: a climb from up to 0.3 m off lands that
        // much off the middle, inside the mat's 0.75 m inner radius, where
        // ending the training would answer the player's tap with a Tumbo
        // standing beside the bed.
        if (!m_directTried ||
            !AIHelpers::IsWithinDistanceAndFacing(root, forward, m_approachTarget, m_approachFacing,
                                                  CharacterNavigator::kSettleDistance,
                                                  CharacterNavigator::kSettleDegrees)) {
            RequestStop();
            return;
        }
    }
    // The trampoline stands level (within 3 degrees) on the ground the Tumbo
    // stands on: its foot at the Tumbo's height. Its foot is its origin, at
    // the bottom of its frame, or the lowest point of its body when that is
    // lower: one that rests a little tilted on a flat thing (a sleeping bag)
    // has its origin a few centimetres up while its frame's edge stands on
    // the ground beside the Tumbo.
    TrampolineShape shape;
    const bool level = GetWorld()->GetShape(m_trampoline, &shape) && shape.up.y >= kClimbUprightY;
    const float foot = std::min(m_lastTrampolinePosition.y, shape.centre.y - shape.halfExtents.y);
    if (level && std::fabs(root.y - foot) <= kMaxMove && !m_trampolineMoved) {
        m_state = kClimbOn;
        m_startWait.Reset();
    }
    else
        RequestStop();
}

float Routine_Trampoline::ClimbOnStep(float dt)
{
    if (!m_trampoline || GetWorld()->IsDestroyed(m_trampoline)) {
        RequestStop();
        return -1.0f;
    }
    if (m_trampolineMoved) {
        m_state = kLeft;
        return -1.0f;
    }
    float progress = -1.0f;
    if (Has(TrampolineWorld::kMainSet, kFlagIdle)) {
        const QMP::Vector3 forward = GetWorld()->GetForward();
        float angle = std::acos(Clamp(forward.z, -1.0f, 1.0f)) * kRadToDeg;
        if (forward.x > 0.0f)
            angle = -angle;
        GetWorld()->Broadcast("DoRoutine", true);
        GetWorld()->SetControlParameter("ControlParameters|RoutineType", 1.0f);
        GetWorld()->SetControlParameter("ControlParameters|RoutineInAngle", angle);
        GetWorld()->SetControlParameter("ControlParameters|Expertise", static_cast<float>(m_getOn.kinetraIndex));
        m_peakPassed = m_bouncePassed = false;
        // A network that never takes the climb up would hold the character
        // beside the trampoline for good.
        if (m_startWait.Expired(dt, GetKind()))
            m_state = kDone;
    }
    else if (Has(TrampolineWorld::kMainSet, kFlagJumpIdle)) {
        progress = StartBouncing();
    }
    return progress;
}

float Routine_Trampoline::ClimbFromMiddleStep(float dt)
{
    if (!m_trampoline) {
        RequestStop();
        return -1.0f;
    }
    if (m_trampolineMoved) {
        m_state = kLeft;
        return -1.0f;
    }
    if (Has(TrampolineWorld::kMainSet, kFlagJumpIdle))
        return StartBouncing();
    const QMP::Vector3 facing(0.0f, 0.0f, 1.0f, 0.0f);
    if (GetWorld()->GetNavigatorState() == -1)
        GetWorld()->GoTo(m_lastTrampolinePosition, facing, 0xc0);
    else
        GetWorld()->SetDestination(m_lastTrampolinePosition, facing);
    GetWorld()->UpdateNavigator(dt);
    if (GetWorld()->GetNavigatorState() != 2)
        return -1.0f;
    const QMP::Vector3 root = GetWorld()->GetRootPosition();
    if (!AIHelpers::IsWithinDistanceAndFacing(root, GetWorld()->GetForward(), m_lastTrampolinePosition, facing,
                                              0.1f, 10.0f)) {
        // The walk is over off the middle (the soft bed under the feet, the
        // frame in the way): the next update walks again from here, rather
        // than wait for good on a move that will not go on. A second walk
        // to the same middle that ends off it again will not get there:
        // the routine ends with the character standing where it is, for
        // the idle to take over.
        GetWorld()->StopNavigator();
        if (m_shortWalks.GiveUp(m_lastTrampolinePosition, root, GetKind())) {
            m_middleGivenUp = m_trampoline;
            m_state = kDone;
        }
        return -1.0f;
    }
    if (Has(TrampolineWorld::kMainSet, kFlagIdle)) {
        GetWorld()->Broadcast("DoRoutine", true);
        GetWorld()->SetControlParameter("ControlParameters|RoutineType", 1.0f);
        GetWorld()->SetControlParameter("ControlParameters|RoutineInAngle", 0.0f);
        GetWorld()->SetControlParameter("ControlParameters|Expertise", 0.0f);
        m_peakPassed = m_bouncePassed = false;
        if (m_startWait.Expired(dt, GetKind()))
            m_state = kDone;
    }
    return -1.0f;
}

float Routine_Trampoline::StartBouncing()
{
    m_state = kBouncing;
    m_startWait.Reset();
    PostName(kEventBouncingBegan);
    if (IsStopRequested())
        m_state = kGettingOff;
    float position = 0.0f;
    return GetWorld()->GetNodeSyncPosition(kBounceNode, &position) ? position : 0.0f;
}

float Routine_Trampoline::BouncingStep(float dt)
{
    float progress = 0.0f;
    if (Has(TrampolineWorld::kMainSet, kFlagJumpIdle) || Has(TrampolineWorld::kDestinationSet, kFlagJumpIdle)) {
        if (!GetWorld()->GetNodeSyncPosition(kJumpIdleBlend, &progress))
            progress = 0.0f;
    }
    else if (Has(TrampolineWorld::kMainSet, kFlagPose) || Has(TrampolineWorld::kDestinationSet, kFlagPose)) {
        if (!GetCurrentMovePosition(&progress))
            progress = 0.0f;
    }
    const QMP::Vector3 p = GetWorld()->GetObjectPosition(m_trampoline);
    const float dy = Clamp((p.y + kBounceRootHeight - GetWorld()->GetRootPosition().y) * dt, -0.3f, 0.3f);
    const QMP::Vector3 step(m_driftX * dt, dy, m_driftZ * dt, 0.0f);
    // A touched bounce's drift, back towards the middle, takes the body
    // through the air with the root: the player who drags the trampoline
    // aside sees the Tumbo come back over its bed. The untouched outward
    // drift moves the root alone: it grows with the offset bounce by bounce
    // (by more than the offset itself in a 1.3 s bounce on a 0.75 m bed),
    // and carried with the body it would throw an untouched Tumbo off the
    // bed, or into its frame, within a few bounces of a training.
    if (m_driftCarried)
        GetWorld()->AddCarriedRootOffset(step, m_yawRate * dt);
    else
        GetWorld()->AddRootOffset(step, m_yawRate * dt);
    return progress;
}

void Routine_Trampoline::GettingOffStep(float dt)
{
    if (Has(TrampolineWorld::kMainSet, kFlagIdle) || m_startWait.Expired(dt, GetKind()))
        m_state = kDone;
    else
        GetWorld()->Broadcast("Stop", true);
    float position = 0.0f;
    if (Has(TrampolineWorld::kUnionSet, kFlagExit) && GetWorld()->GetNodeSyncPosition(kExitClip, &position) &&
        position > 1.5f)
        GetWorld()->SetAlternateCollisionFilter(true);
}

float Routine_Trampoline::LandingStep(float dt)
{
    GetWorld()->Broadcast("LandIt", false);
    float progress = -1.0f;
    if (m_state == kArrivedThroughAir) {
        const bool physics = Has(TrampolineWorld::kUnionSet, kFlagLandPhysics);
        const bool animation = Has(TrampolineWorld::kUnionSet, kFlagLandAnimation);
        m_arrivalTime += dt;
        if (!physics && !animation && m_arrivalTime > kLandingPatience) {
            // The landing was never taken: the body came down as it fell,
            // and the recovery gets it up from there.
            m_state = kLeft;
        }
        else if (Has(TrampolineWorld::kUnionSet, kFlagNoAnimation) || physics != animation) {
            GetWorld()->Broadcast("LandTrampoline", true);
            GetWorld()->SetControlParameter("ControlParameters|RoutineType", 1.0f);
        }
        else if (physics && animation) {
            m_state = kFallingOntoBed;
        }
        else {
            m_state = kDone;
        }
    }
    if (m_state == kArrivedThroughAir || m_state == kFallingOntoBed) {
        // A body that keeps tipping on its way down after the landing was
        // taken is no bouncer either: the bounce's drive would stand it up
        // on the bed in a few steps, flinging it off. It falls as it is and
        // the recovery gets it up. The last moments before the feet touch
        // are left to the landing itself: a body coming down feet first
        // still sways a little as they meet the bed.
        constexpr float kLastLook = 0.1f; // s before the feet touch
        float t = 0.0f;
        if (WillLandOnTrampoline(m_trampoline, &t) && t > kLastLook && !UprightForLanding(t))
            m_state = kLeft;
    }
    if (m_state == kFallingOntoBed) {
        TrampolineShape shape;
        if (!GetWorld()->GetShape(m_trampoline, &shape)) {
            m_state = kLeft;
        }
        else {
            // The feet's height over the bed's top, and the landing's own
            // measure, which waits for them some way under the top.
            const float feet = GetWorld()->GetPosition().y - GetWorld()->GetLegLength() - shape.Top();
            const float height = feet + kLandingDepth;
            const float vy = GetWorld()->GetVelocity().y;
            if (feet < kFeetOnTheBed - 0.5f * vy * dt) {
                // The feet reach the bed within this frame: the landing speed
                // sets the first bounce's height. The mat is solid under
                // them: feet that come down onto it stop at its top, so that
                // is where they are looked for (waiting for them under the
                // top left a body standing on the bed in its landing pose
                // for good).
                GetWorld()->Broadcast("LandTrampoline_Land", true);
                m_jumpHeight = Clamp(-vy / 7.0f, 0.0f, 1.0f);
                GetWorld()->SetControlParameter("ControlParameters|JumpHeight", m_jumpHeight);
            }
            const bool noGravity = Has(TrampolineWorld::kUnionSet, kFlagNoGravity);
            if (noGravity && !Has(TrampolineWorld::kMainSet, kFlagLandPhysics) &&
                !Has(TrampolineWorld::kDestinationSet, kFlagLandPhysics)) {
                StartBouncing();
                progress = 2.01f;
            }
            else if (height > 15.0f || height < -0.2f) {
                m_state = kLeft;
            }
            else if (height < 1.0f && !noGravity && !WillLandOnTrampoline(m_trampoline, nullptr)) {
                m_state = kLeft;
            }
        }
    }
    if (m_state != kLeft && m_state != kDone)
        BounceCycle(progress);
    GetWorld()->Broadcast("LandTrampoline_DontCancel", m_state == kArrivedThroughAir || m_state == kFallingOntoBed);
    return progress;
}

// --- The bounce cycle.

void Routine_Trampoline::BounceCycle(float progress)
{
    if (!m_trampoline) {
        RequestStop();
        return;
    }
    TrampolineShape shape;
    if (!GetWorld()->GetShape(m_trampoline, &shape)) {
        m_state = kLeft;
        return;
    }
    QMP::Vector3 position = GetWorld()->GetPosition();
    float dx = position.x - shape.centre.x;
    float dz = position.z - shape.centre.z;
    float rho = std::sqrt(dx * dx + dz * dz);
    float radius = GetWorld()->GetInnerRadius(m_trampoline);

    if (Has(TrampolineWorld::kUnionSet, kFlagTrampolining) && (shape.up.y <= kUprightY || rho > radius) &&
        (progress < 0.1f || progress > 1.75f)) {
        // Near the bed and off this one: another trampoline at the same
        // height may hold the character.
        DynamicObject* next = nullptr;
        TrampolineShape nextShape;
        const int32_t count = GetWorld()->GetTrampolineCount();
        for (int32_t i = 0; i < count && !next; ++i) {
            DynamicObject* candidate = GetWorld()->GetTrampoline(i);
            TrampolineShape s;
            if (!candidate || candidate == m_trampoline || !GetWorld()->GetShape(candidate, &s))
                continue;
            if (s.up.y > kUprightY && HorizontalDistance(position, s.centre) <= GetWorld()->GetInnerRadius(candidate) &&
                std::fabs(s.centre.y - shape.centre.y) <= 0.05f) {
                next = candidate;
                nextShape = s;
            }
        }
        if (!next) {
            m_state = kLeft;
            return;
        }
        GetWorld()->SetCollisionMode(m_trampoline, true, true, true, true);
        ChangeTrampoline(next);
        shape = nextShape;
        dx = position.x - shape.centre.x;
        dz = position.z - shape.centre.z;
        rho = std::sqrt(dx * dx + dz * dz);
        radius = GetWorld()->GetInnerRadius(m_trampoline);
    }

    if (!m_peakPassed && progress > 1.0f && progress < 2.0f) {
        OnPeak();
        m_peakPassed = true;
        m_bouncePassed = false;
        return;
    }
    if (m_bouncePassed || !(progress > 2.0f))
        return;

    const bool normalBounce = m_peakPassed;
    DynamicObject* trampoline = m_trampoline;
    OnBounce();
    float rx = 0.0f;
    float rz = 0.0f;
    do {
        rx = GetWorld()->RandomFloatSigned();
        rz = GetWorld()->RandomFloatSigned();
    } while (rx * rx + rz * rz > 1.0f);
    float k = 1.0f;
    float n = 0.0f;
    m_driftCarried = false;
    if (trampoline && GetWorld()->IsBeingInteractedWith(trampoline)) {
        m_driftCarried = true;
        // The player's touch pulls the character back to the middle.
        const float h = m_maxJumpHeight > 0.0f ? Clamp(m_jumpHeight / m_maxJumpHeight, 0.0f, 1.0f) : 0.0f;
        const float s = GetWorld()->GetLateralBounceStrength(trampoline);
        const float m = GetWorld()->GetLateralBounceNoise(trampoline);
        k = -1.0f + (1.0f - s) * h;
        n = m * h * Clamp(radius > 0.0f ? 1.0f - rho / radius : 0.0f, 0.0f, 1.0f);
    }
    const float ox = radius > 0.0f ? dx / radius : 0.0f;
    const float oz = radius > 0.0f ? dz / radius : 0.0f;
    if (normalBounce) {
        m_driftX = k * ox + n * rx;
        m_driftZ = k * oz + n * rz;
    }
    else {
        // The first contact: the arrival's velocity reflected off the bed,
        // keeping 0.7 of its speed along the bed's normal.
        const QMP::Vector3 v = GetWorld()->GetVelocity();
        const QMP::Vector3 u = shape.up;
        const float along = v.x * u.x + v.y * u.y + v.z * u.z;
        m_driftX = v.x - 1.7f * along * u.x + k * ox;
        m_driftZ = v.z - 1.7f * along * u.z + k * oz;
    }
    // Drift only across the screen: towards or away from the camera it
    // would not be seen.
    const QMP::Vector3 camera = GetWorld()->GetCameraFacing();
    const float cl = std::sqrt(camera.x * camera.x + camera.z * camera.z);
    if (cl > 0.0f) {
        const float cx = camera.x / cl;
        const float cz = camera.z / cl;
        const float alongCamera = m_driftX * cx + m_driftZ * cz;
        m_driftX -= alongCamera * cx;
        m_driftZ -= alongCamera * cz;
    }
    if (normalBounce) {
        float delta = std::fmod(Heading(camera) + kPi - Heading(GetWorld()->GetForward()) + kPi, 2.0f * kPi);
        if (delta < 0.0f)
            delta += 2.0f * kPi;
        const float t = (delta - 2.82743f) / 0.628319f;
        m_yawRate = 0.471239f - 0.942478f * Clamp(t, 0.0f, 1.0f);
    }
    m_bouncePassed = true;
    m_peakPassed = false;
}

void Routine_Trampoline::OnBounce()
{
    StopTrails();
    Notify(kMessageBounce);
    GetWorld()->PlayAudioEvent(m_trampoline, "Bounce");
    const float step = m_maxJumpHeight * kHeightStep;
    if (m_bounceCount >= m_bounceLimit) {
        // Winding down: a step lower each bounce until the character stands.
        m_jumpHeight -= step;
        if (m_jumpHeight > 0.0f) {
            m_jumpHeight = std::min(m_maxJumpHeight, m_jumpHeight);
            return;
        }
        m_jumpHeight = 0.0f;
        m_state = kGettingOff;
        m_startWait.Reset();
        return;
    }
    m_jumpHeight = std::min(m_maxJumpHeight, m_jumpHeight + step);
    if (m_jumpHeight == m_maxJumpHeight) {
        TrampolineMove move;
        bool found = false;
        if (m_masteryMoveRequested && GetWorld()->FindMasteryMove(m_trampoline, &move)) {
            found = true;
            StartTrails(0);
            Notify(kMessageQualityJumpBegin);
        }
        const bool potion = GetWorld()->IsCompetencyPotionActive();
        if (!found && (potion || m_itemMoveRequested || m_masteryMoveRequested) &&
            GetWorld()->PickItemMove(m_trampoline, &move)) {
            found = true;
            if (potion)
                StartTrails(1);
            Notify(kMessageQualityJumpBegin);
        }
        if (found) {
            GameEventString name(move.name ? move.name : "");
            GameEvents::Broadcast1(kEventSpecialMove, &name);
        }
        // The minigame may ask for a plain move of the general table.
        const bool special = found;
        if (!found && m_generalMoveRequested && GetWorld()->PickGeneralMove(m_trampoline, &move))
            found = true;
        if (found) {
            GameEventString name(move.name ? move.name : "");
            GetWorld()->Broadcast("TrampolinePose", true);
            GetWorld()->SetControlParameter("ControlParameters|JumpPose", static_cast<float>(move.kinetraIndex));
            GetWorld()->SetControlParameter("ControlParameters|MirrorTrampoline", GetWorld()->RandomFloat());
            GameEventBool specialValue(special);
            GameEventBool performed(true);
            GameEvents::Broadcast3(kEventMovePerformed, &name, &specialValue, &performed);
        }
    }
    ++m_bounceCount;
}

void Routine_Trampoline::OnPeak()
{
    if (m_masteryMoveRequested)
        ChangeTrampoline(nullptr);
    if (m_jumpHeight == m_maxJumpHeight)
        Notify(kMessagePeak);
}

void Routine_Trampoline::BedPush()
{
    if (!m_trampoline) {
        RequestStop();
        return;
    }
    TrampolineShape shape;
    if (!GetWorld() || !GetWorld()->GetShape(m_trampoline, &shape))
        return;
    const float top = shape.Top();
    QMP::Vector3 left = GetWorld()->GetTrackerPosition(kLeftAnkle);
    QMP::Vector3 right = GetWorld()->GetTrackerPosition(kRightAnkle);
    left.y -= kSoleDepth;
    right.y -= kSoleDepth;
    const float depthL = std::max(0.0f, top - left.y);
    const float depthR = std::max(0.0f, top - right.y);
    if (depthL + depthR <= 0.0f)
        return;
    const float share = depthR / (depthL + depthR);
    const QMP::Vector3 press(left.x + (right.x - left.x) * share, left.y + (right.y - left.y) * share,
                             left.z + (right.z - left.z) * share, 1.0f);
    const float depth = std::max(depthL, depthR);
    if (depth > 0.0f)
        GetWorld()->BeginBounce(m_trampoline, std::min(1.0f, depth / kFullPressDepth), 0.5f, press);
}

// --- Trails, messages and events.

void Routine_Trampoline::GetOutOfTheFrame()
{
    // While the body is on or over the bed the trampoline leaves it out of
    // the frame and the animation carries it; a body that came down under
    // the bed's top there has gone through the mat into the frame's box,
    // where nothing would ever get it up. It is put back on the bed and the
    // routine leaves it there, to the recovery.
    if (!GetWorld() || !m_trampoline || (m_state != kBouncing && m_state != kGettingOff &&
                                      m_state != kArrivedThroughAir && m_state != kFallingOntoBed))
        return;
    TrampolineShape shape;
    if (!GetWorld()->GetShape(m_trampoline, &shape))
        return;
    const QMP::Vector3 hips = GetWorld()->GetPosition();
    if (!(hips.y < shape.Top()) || std::fabs(hips.x - shape.centre.x) > shape.halfExtents.x ||
        std::fabs(hips.z - shape.centre.z) > shape.halfExtents.z)
        return;
    GetWorld()->PlaceHips(QMP::Vector3(hips.x, shape.Top() + kHipsOverTheBed, hips.z, 1.0f));
    m_state = kLeft;
}

void Routine_Trampoline::StartTrails(int32_t colour)
{
    StopTrails();
    for (int32_t i = 0; i < 4; ++i)
        m_trails[i] = GetWorld()->StartTrail(colour, kTrailDuration, kTrailTrackers[i]);
    m_trailTimerRunning = true;
}

void Routine_Trampoline::StopTrails()
{
    m_trailTimerRunning = false;
    for (void*& trail : m_trails) {
        if (trail && GetWorld())
            GetWorld()->StopTrail(trail);
        trail = nullptr;
    }
}

void Routine_Trampoline::UpdateTrails()
{
    if (!m_trailTimerRunning || !GetWorld())
        return;
    for (int32_t i = 0; i < 4; ++i)
        if (m_trails[i])
            GetWorld()->AddTrailPoint(m_trails[i], GetWorld()->GetTrackerPosition(kTrailTrackers[i]));
}

void Routine_Trampoline::Notify(const char* message)
{
    const TavHashId id(message);
    const int32_t kind = GetKind();
    GetDirector()->NotifyActiveMinigame(static_cast<int32_t>(id.GetId()), &kind, 1);
}

void Routine_Trampoline::PostName(int32_t id)
{
    const char* name = m_trampoline && GetWorld() ? GetWorld()->GetObjectName(m_trampoline) : "";
    GameEventString value(name ? name : "");
    GameEvents::Broadcast1(id, &value);
}
