/*
 * Works in a ground frame whose y axis is the ground's up, so a turn reduces to one angle about y.
 * The frame must be set before the motion, because both the motion and the prediction are
 * converted through it. One frame's delta is stored as velocities plus, when it turns enough, an
 * arc centre that the prediction rotates about.
 */
#include "KR/GroundMotionPredictor.h"

#include "QMP/FastTrig.h"

#include <cmath>

namespace KR {

namespace {
constexpr float kRotationEpsilon = 1.1920929e-7f;
constexpr float kStraightTurn = 1e-7f;
} // namespace

void GroundMotionPredictor::setFrame(const QMP::Vector3& up)
{
    m_frameAttitude.forRotation({0.0f, 1.0f, 0.0f}, up);
}

void GroundMotionPredictor::setMotion(float dt, const QMP::Vector3& p, const QMP::Quat& r)
{
    m_linearVelocity.setToZero();
    m_angularVelocity.setToZero();
    m_turnCentre.setToZero();
    m_turning = 0;
    if (!(dt > 0.0f))
        return;
    const float invDt = 1.0f / dt;
    const QMP::Quat inverse = m_frameAttitude.conjugate();
    const QMP::Vector3 local = inverse.rotateVector(p);
    // Re-expresses the world turn in the ground frame; predict applies the reverse product to
    // return to world space.
    const QMP::Quat turn = inverse * r * m_frameAttitude;

    const QMP::Vector3 axis{turn.x, turn.y, turn.z};
    const float n = axis.magnitude();
    if (n >= kRotationEpsilon)
    {
        m_angularVelocity = axis * (2.0f * QMP::fastAtan2(n, turn.w) / n * invDt);
        m_angularVelocity.w = 0.0f;
    }
    m_linearVelocity = local * invDt;
    m_linearVelocity.w = 0.0f;

    // For a pure turn by phi about up, sine = sin(phi) and cosMinusOne =
    // cos(phi) - 1; the centre c solves (I - Rot(phi)) c = (p.x, p.z) with
    // Rot(phi) = [[cos, sin], [-sin, cos]] acting on (x, z).
    const float sine = 2.0f * turn.w * turn.y;
    const float cosMinusOne = -2.0f * turn.y * turn.y;
    const float det = sine * sine + cosMinusOne * cosMinusOne;
    // For a pure turn, det equals 4 sin²(phi / 2), so turns below about 0.0003 radians count as
    // straight and never divide by a near-zero det.
    if (det < kStraightTurn)
        return;
    m_turning = 1;
    const float invDet = 1.0f / det;
    // A quarter turn with local delta (0, 0, 1) has sine 1, cosMinusOne -1 and det 2, which puts
    // the centre at x = 0.5, z = 0.5.
    m_turnCentre = {(-cosMinusOne * local.x + sine * local.z) * invDet, 0.0f,
                    (-sine * local.x - cosMinusOne * local.z) * invDet, 0.0f};
}

void GroundMotionPredictor::predict(float t, QMP::Vector3& outPosition, QMP::Quat& outAttitude) const
{
    const float half = m_angularVelocity.y * t * 0.5f;
    QMP::Quat turn = QMP::Quat::identity();
    if (std::fabs(half) >= kRotationEpsilon)
    {
        float s;
        float c;
        QMP::fastSinCos(half, s, c);
        turn = {0.0f, s, 0.0f, c};
    }
    QMP::Vector3 displacement;
    // Rotating the start about the centre c moves it by c - Rot(c); in the quarter-turn case that
    // is (0.5, 0.5) - (0.5, -0.5) = (0, 1) in (x, z), the original delta.
    if (m_turning)
        displacement = m_turnCentre - turn.rotateVector(m_turnCentre);
    else
        displacement = {m_linearVelocity.x * t, 0.0f, m_linearVelocity.z * t};
    displacement.y = 0.0f;
    outPosition = m_frameAttitude.rotateVector(displacement);
    outPosition.w = 0.0f;
    outAttitude = m_frameAttitude * turn * m_frameAttitude.conjugate();
}

} // namespace KR
