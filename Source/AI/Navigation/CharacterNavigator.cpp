#include "CharacterNavigator.h"

#include "AnimationStateFlag.h"
#include "NavCharacter.h"
#include "NavController.h"
#include "Pathfinder.h"

#include "TavDebug.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace character_navigator_internal {

QMP::Vector3 Forward(const NavCharacter& character)
{
    return character.GetOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
}

// Headway smaller than this is not counted (metres, degrees).
constexpr float kHeadwayDistance = 0.03f;
constexpr float kHeadwayDegrees = 3.0f;
// Coming nearer at least this fast (metres a second) holds the stall clock,
// though the character is not yet as near as it has been.
constexpr float kNearingSpeed = 0.05f;

} // namespace character_navigator_internal

using namespace character_navigator_internal;

CharacterNavigator::CharacterNavigator(NavCharacter* owner) : m_owner(owner), m_controllers(owner)
{
    m_path.Clear();
}

CharacterNavigator::~CharacterNavigator()
{
    HideMarker();
}

void CharacterNavigator::InitialiseControllers(const NavHeightMap* heightMap)
{
    m_controllers.CreateControllers(heightMap);
}

void CharacterNavigator::ReleaseControllers()
{
    if (m_active) {
        m_active->Stop();
        m_active = nullptr;
    }
    m_controllers.ReleaseControllers();
}

Pathfinder* CharacterNavigator::CurrentPathfinder() const
{
    return m_pathfinder ? m_pathfinder : Pathfinder::GetCurrent();
}

void CharacterNavigator::RegisterInterest()
{
    if (!m_interests)
        return;
    if (m_interest)
        m_interests->Unregister(m_interest);
    m_interest = m_interests->RegisterDestination(m_destination);
}

void CharacterNavigator::HideMarker()
{
    if (m_marker && m_marker->IsActive())
        m_marker->Deactivate();
}

void CharacterNavigator::GoTo(const QMP::Vector3& destination, const QMP::Vector3& facing, uint32_t flags,
                              uint32_t mode, float, float)
{
    m_destination = destination;
    m_asked = destination;
    m_facing = facing;
    m_mode = mode;
    m_flags = flags;
    m_state = kMoving;
    ResetOutcome();
    RegisterInterest();
    UpdateMarker(destination);
}

void CharacterNavigator::ResetOutcome()
{
    m_arrived = false;
    m_finished = false;
    m_tries = 0;
    m_bestRemaining = FLT_MAX;
    m_bestFacing = FLT_MAX;
    m_stallTime = 0.0f;
    m_rebase = false;
    m_lastRemaining = -1.0f;
}

void CharacterNavigator::SetDestination(const QMP::Vector3& destination, const QMP::Vector3& facing)
{
    m_replan = true;
    // A move that was over where it stood goes on when its spot moves
    // away; a spot that moves within the tolerance leaves it over.
    if (m_finished && NavMath::HorizontalDistanceSquared(destination, m_destination) >
                          kSettleDistance * kSettleDistance) {
        ResetOutcome();
        m_state = kMoving;
    } else if (NavMath::HorizontalDistanceSquared(destination, m_asked) > kSettleDistance * kSettleDistance) {
        // A spot moved away is a new way to go: the headway made toward the
        // old one says nothing of it, and counting against it would end the
        // new way as stalled however well it goes.
        m_rebase = true;
        m_bestFacing = FLT_MAX;
        m_stallTime = 0.0f;
    }
    m_asked = destination;
    m_destination = destination;
    m_facing = facing;
    RegisterInterest();
    UpdateMarker(destination);
}

float CharacterNavigator::RemainingDistance() const
{
    const QMP::Vector3 position = m_owner->GetPosition();
    if (m_path.pointCount <= 0)
        return std::sqrt(NavMath::HorizontalDistanceSquared(position, m_destination));
    const int32_t last = m_path.pointCount - 1;
    const int32_t next = std::clamp(m_path.nextPoint, 0, last);
    float remaining = std::sqrt(NavMath::HorizontalDistanceSquared(position, m_path.points[next]));
    for (int32_t i = next; i < last; ++i)
        remaining += std::sqrt(NavMath::HorizontalDistanceSquared(m_path.points[i], m_path.points[i + 1]));
    return remaining;
}

float CharacterNavigator::FacingError() const
{
    QMP::Vector3 forward = Forward(*m_owner);
    QMP::Vector3 facing = m_facing;
    forward.y = facing.y = 0.0f;
    forward.w = facing.w = 0.0f;
    const float lengths = std::sqrt(forward.dot(forward) * facing.dot(facing));
    if (lengths <= 0.0f)
        return 0.0f;
    return std::acos(std::clamp(forward.dot(facing) / lengths, -1.0f, 1.0f)) * (180.0f / 3.1415927f);
}

bool CharacterNavigator::Stalled(float dt)
{
    const float remaining = RemainingDistance();
    const float facing = FacingError();
    // The walk's authored start carries the character straight ahead
    // whichever way its path leaves, so a walk that sets off away from its
    // spot comes back nearer for a while before it is nearer than it set
    // out: that is headway in the making, not a stall. (A new plan's way is
    // not comparable with the last frame's.)
    const bool nearing = !m_rebase && m_lastRemaining >= 0.0f && m_lastRemaining - remaining >= kNearingSpeed * dt;
    m_lastRemaining = remaining;
    bool headway = false;
    if (m_rebase) {
        // A new plan's way is measured from here on, with no headway for it.
        m_bestRemaining = remaining;
        m_rebase = false;
    } else if (remaining < m_bestRemaining - kHeadwayDistance) {
        m_bestRemaining = remaining;
        headway = true;
    }
    if (facing < m_bestFacing - kHeadwayDegrees) {
        m_bestFacing = facing;
        headway = true;
    }
    if (headway)
        m_stallTime = 0.0f;
    else if (!nearing)
        m_stallTime += dt;
    return m_stallTime >= kStallTime;
}

bool CharacterNavigator::IsSettled() const
{
    return NavMath::IsWithinDistanceAndFacing(m_owner->GetPosition(), Forward(*m_owner), m_destination, m_facing,
                                              kSettleDistance, kSettleDegrees);
}

void CharacterNavigator::Finish(bool arrived)
{
    if (m_active) {
        // Left walking, the network would walk on with no one to stop it.
        if (m_active->GetKind() == NavController::kLocomotion)
            m_owner->SendRequest(NavCharacter::Request::Stop);
        m_active->Stop();
        m_active = nullptr;
    }
    HideMarker();
    m_state = kMoveOver;
    m_arrived = arrived;
    m_finished = true;
    if (!arrived) {
        const QMP::Vector3 at = m_owner->GetPosition();
        TavDebug::Printf("CharacterNavigator: the move to (%.2f, %.2f) made no headway for %.0f s at (%.2f, %.2f); "
                         "it is over short of its spot",
                         static_cast<double>(m_destination.x), static_cast<double>(m_destination.z),
                         static_cast<double>(kStallTime), static_cast<double>(at.x), static_cast<double>(at.z));
    }
}

void CharacterNavigator::Update(float dt)
{
    if (!m_owner)
        return;
    // Settled or given up: over until the routine stops it or moves the spot.
    if (m_finished)
        return;
    // A fighting shuffle follows its opponent for as long as its routine
    // wants; it has no spot to give up on.
    if (m_state == kMoving && !(m_flags & kFightingStance) && Stalled(dt)) {
        Finish(IsSettled());
        return;
    }
    if (m_replan || Pathfinder::IsNavigationChanged()) {
        if (m_active && m_active->CanReplan() && !m_path.IsDirect())
            FollowPath();
        m_replan = false;
    }
    if (m_active) {
        m_active->Update(dt);
        if (m_active->IsFinished()) {
            ++m_tries;
            m_active->Stop();
            HideMarker();
            m_active = nullptr;
        }
        return;
    }
    // A finished walk's or step's correction is still carrying the
    // character onto its spot and turning it: where it stands now is not
    // where it ends.
    if (m_tries > 0 && m_owner->IsRootMotionRunning())
        return;
    if (NavMath::IsWithinDistanceAndFacing(m_owner->GetPosition(), Forward(*m_owner), m_destination, m_facing, 0.1f,
                                           10.0f)) {
        m_state = kMoveOver;
        m_arrived = true;
        return;
    }
    // The walk and the steps did what they could: near enough is there.
    if (m_tries >= kMaxTries && IsSettled()) {
        Finish(true);
        return;
    }
    if (!FollowPath()) {
        m_state = kMoveOver;
        m_arrived = false;
        return;
    }
    // A new plan measures its way afresh (a way round is longer than the
    // last one's rest); planning again is no headway in itself.
    m_rebase = true;
    // FollowPath may find the character already there.
    if (m_state == kMoveOver)
        return;
    int32_t kind = NavController::kShuffle;
    if (!(m_flags & kFightingStance)) {
        const float toStart = NavMath::HorizontalDistanceSquared(m_owner->GetPosition(), m_path.points[0]);
        kind = m_path.squaredLength + toStart >= 0.81f ? NavController::kLocomotion : NavController::kStrafe;
    }
    NavController* controller = m_controllers.GetController(kind);
    if (controller) {
        controller->Init(m_path);
        controller->Start();
        m_active = controller;
    }
    UpdateMarker(m_destination);
}

int32_t CharacterNavigator::FollowPath()
{
    const QMP::Vector3 position = m_owner->GetPosition();
    if (m_flags & kDirect) {
        QMP::Vector3 through[2];
        size_t count = 0;
        if ((m_flags & kHide) && m_destination.z < position.z) {
            // Come at a hiding place from the side.
            const float side = position.x > m_destination.x ? 2.5f : -2.5f;
            through[count++] = QMP::Vector3(m_destination.x + side, m_destination.y, m_destination.z, 0.0f);
        }
        through[count++] = m_destination;
        m_path.BuildDirect(position, std::span<const QMP::Vector3>(through, count), m_facing, m_flags, m_mode);
        m_path.AdvancePastStart(position);
        return 1;
    }
    Pathfinder* pathfinder = CurrentPathfinder();
    if (!pathfinder)
        return 0;
    const float start[3] = {position.x, position.y, position.z};
    const float end[3] = {m_destination.x, m_destination.y, m_destination.z};
    const float facing[3] = {m_facing.x, m_facing.y, m_facing.z};
    if (!pathfinder->FindNearestPolyAndPath(start, end, facing, m_query, m_flags))
        return 0;
    // Boxed in: the mesh's nearest point lies beyond an object round the
    // character, and the way there runs into it. There is no way out to
    // walk; the move is over where the character stands. (A character
    // standing on an object, inside its footprint, walks off it.)
    if (m_query.pointCount > 0 && pathfinder->CrossesObstacle(start, m_query.points[0]) &&
        !pathfinder->CrossesObstacle(start, start))
        return 0;
    m_path.Reset(true);
    m_path.CopyFromQuery(m_query, m_flags, m_mode);
    m_path.AdvancePastStart(position);
    UpdateMarker(m_destination);

    // Already at the reachable end and facing: the move is over. Not while a
    // walk or a step is under way (a routine that moves its destination
    // replans every frame): the character would be reported there at its
    // walking pace and left walking with no one to stop it; their own stop
    // and the arrival test end those moves. A fighting shuffle has no end of
    // its own and ends here.
    const bool stepping = m_active && m_active->GetKind() != NavController::kShuffle;
    if (!stepping && m_path.pointCount > 0 && NavMath::HorizontalDistanceSquared(m_path.end, position) < 0.01f) {
        QMP::Vector3 forward = Forward(*m_owner);
        QMP::Vector3 facingUnit = m_facing;
        forward.normalise();
        facingUnit.normalise();
        const float angle = std::acos(std::clamp(forward.dot(facingUnit), -1.0f, 1.0f));
        if (angle < 0.1f) {
            m_state = kMoveOver;
            m_arrived = true;
        }
    }
    m_destination = m_path.end;
    return 1;
}

int32_t CharacterNavigator::Stop()
{
    if (m_active) {
        m_active->Stop();
        HideMarker();
        m_active = nullptr;
    }
    HideMarker();
    if (m_interest && m_interests)
        m_interests->Unregister(m_interest);
    m_interest = 0;
    m_replan = false;
    m_flags = 0;
    m_mode = 0;
    m_destination = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    m_asked = m_destination;
    m_facing = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    m_path.Reset(false);
    m_state = kIdle;
    ResetOutcome();
    return kIdle;
}

void CharacterNavigator::UpdateController()
{
    if (m_active)
        m_active->PostCharacterUpdate();
}

void CharacterNavigator::UpdateMarker(const QMP::Vector3& point)
{
    if (!m_marker)
        return;
    if (!(m_flags & kShowMarker)) {
        HideMarker();
        return;
    }
    if (m_marker->IsActive()) {
        if (NavMath::HorizontalDistanceSquared(point, m_marker->GetCentre()) > 0.09f)
            m_marker->SetCentre(point);
        return;
    }
    const QMP::Vector3 d = m_owner->GetPosition() - point;
    if (d.dot(d) > 0.81f)
        m_marker->Activate(point, 0.3f, 0.0f, 1, 0);
}
