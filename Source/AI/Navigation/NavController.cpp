/*
 * Holds what the movement controllers share: the bound path, the ready and active flags, and a
 * pose copied from the character into members. A move goes through Init, Start and Stop; Stop also
 * drops readiness, so the next move needs Init again. The angle helper reads the copied axes, so
 * RefreshFrame has to run before it.
 */
#include "NavController.h"

#include "NavPath.h"
#include "NavResourceContainer.h"

#include <algorithm>
#include <cmath>

void NavController::Init(NavPath& path)
{
    m_path = &path;
    m_ready = true;
}

void NavController::Start()
{
    OnStart();
    m_active = true;
}

void NavController::Stop()
{
    OnStop();
    m_active = false;
    m_ready = false;
}

NavCharacter& NavController::Character() const
{
    return *m_owner.GetOwner();
}

void NavController::RefreshFrame(bool flatten)
{
    const NavCharacter& character = Character();
    m_position = character.GetPosition();
    const QMP::Quat q = character.GetOrientation();
    m_forward = q.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    m_side = q.rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    if (flatten) {
        m_forward.y = 0.0f;
        m_side.y = 0.0f;
    }
}

float NavController::SignedAngleTo(const QMP::Vector3& direction) const
{
    // The clamp keeps rounding from pushing acos out of its domain. With forward +Z and side +X, a
    // direction of +X gives -90 and -X gives +90; a zero direction also gives +90.
    const float c = std::clamp(m_forward.dot(direction), -1.0f, 1.0f);
    const float degrees = std::acos(c) * (180.0f / 3.1415927f);
    return m_side.dot(direction) > 0.0f ? -degrees : degrees;
}

bool NavController::SettleOntoTarget(float duration)
{
    NavCharacter& character = Character();
    // The caller asks again on a later update; going on here would clear the correction still
    // running.
    if (character.IsRootMotionRunning())
        return false;
    RefreshFrame(true);
    QMP::Vector3 rest = m_target - m_position;
    rest.y = 0.0f;
    rest.w = 0.0f;
    const float turn = SignedAngleTo(m_facing);
    if (rest.x != 0.0f || rest.z != 0.0f || turn != 0.0f) {
        character.ClearRootMotion();
        character.SetRootMotion(rest, turn * (3.1415927f / 180.0f), duration);
    }
    return true;
}

QMP::Vector3 NavMath::HorizontalDirection(const QMP::Vector3& from, const QMP::Vector3& to)
{
    const float x = to.x - from.x;
    const float z = to.z - from.z;
    const float length = std::sqrt(x * x + z * z);
    if (!(length > 0.0f))
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return QMP::Vector3(x / length, 0.0f, z / length, 0.0f);
}

float NavMath::HorizontalDistanceSquared(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

float NavMath::WrapDegrees(float degrees)
{
    // fmod keeps the sign of its dividend, hence the second step: -190 gives -10, then 350, then
    // 170. An input of 180 comes out as -180.
    float wrapped = std::fmod(degrees + 180.0f, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped - 180.0f;
}

bool NavMath::IsWithinDistanceAndFacing(const QMP::Vector3& position, const QMP::Vector3& forward,
                                        const QMP::Vector3& point, const QMP::Vector3& direction, float distance,
                                        float degrees)
{
    if (!(HorizontalDistanceSquared(position, point) < distance * distance))
        return false;
    return forward.dot(direction) > std::cos(degrees * (3.1415927f / 180.0f));
}
