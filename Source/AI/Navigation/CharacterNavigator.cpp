#include "CharacterNavigator.h"

#include "NavCharacter.h"
#include "NavController.h"
#include "Pathfinder.h"

#include <algorithm>
#include <cmath>

namespace character_navigator_internal {

QMP::Vector3 Forward(const NavCharacter& character)
{
    return character.GetOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
}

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
    m_facing = facing;
    m_mode = mode;
    m_flags = flags;
    m_state = kMoving;
    RegisterInterest();
    UpdateMarker(destination);
}

void CharacterNavigator::SetDestination(const QMP::Vector3& destination, const QMP::Vector3& facing)
{
    m_replan = true;
    m_destination = destination;
    m_facing = facing;
    RegisterInterest();
    UpdateMarker(destination);
}

void CharacterNavigator::Update(float dt)
{
    if (!m_owner)
        return;
    if (m_replan || Pathfinder::IsNavigationChanged()) {
        if (m_active && m_active->CanReplan() && !m_path.IsDirect())
            FollowPath();
        m_replan = false;
    }
    if (m_active) {
        m_active->Update(dt);
        if (m_active->IsFinished()) {
            m_active->Stop();
            HideMarker();
            m_active = nullptr;
        }
        return;
    }
    if (NavMath::IsWithinDistanceAndFacing(m_owner->GetPosition(), Forward(*m_owner), m_destination, m_facing, 0.1f,
                                           10.0f)) {
        m_state = kMoveOver;
        return;
    }
    if (!FollowPath()) {
        m_state = kMoveOver;
        return;
    }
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
    m_path.Reset(true);
    m_path.CopyFromQuery(m_query, m_flags, m_mode);
    m_path.AdvancePastStart(position);
    UpdateMarker(m_destination);

    if (m_path.pointCount > 0 && NavMath::HorizontalDistanceSquared(m_path.end, position) < 0.01f) {
        QMP::Vector3 forward = Forward(*m_owner);
        QMP::Vector3 facingUnit = m_facing;
        forward.normalise();
        facingUnit.normalise();
        const float angle = std::acos(std::clamp(forward.dot(facingUnit), -1.0f, 1.0f));
        if (angle < 0.1f)
            m_state = kMoveOver;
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
    m_facing = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    m_path.Reset(false);
    m_state = kIdle;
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
