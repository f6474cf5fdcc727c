#include "PhysicsLayer/PhysicsJointLimits.h"

#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/Matrix34.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace KR {

namespace {

constexpr float kHalfTurnSwing = 1.2e-7f;

QMP::Quat toJointSpace(const QMP::Quat& q, const QMP::Quat& parentFrame, const QMP::Quat& childFrame)
{
    return parentFrame.conjugate() * q * childFrame;
}

QMP::Quat fromJointSpace(const QMP::Quat& j, const QMP::Quat& parentFrame, const QMP::Quat& childFrame)
{
    return parentFrame * j * childFrame.conjugate();
}

} // namespace

TwistSwing toTwistSwing(const QMP::Quat& j)
{
    const float twistSq = j.w * j.w + j.x * j.x;
    if (twistSq <= kHalfTurnSwing)
    {
        // A half-turn swing: no twist can be told apart.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - twistSq));
        if (rest <= 0.0f)
            return {0.0f, 0.0f, 0.0f};
        return {0.0f, j.y / rest, j.z / rest};
    }
    const float magnitude = std::sqrt(twistSq);
    const float r = j.w < 0.0f ? -magnitude : magnitude;
    const float k = 1.0f / (magnitude * (1.0f + magnitude));
    return {j.x / (j.w + r), (j.w * j.y - j.x * j.z) * k, (j.w * j.z + j.x * j.y) * k};
}

QMP::Quat fromTwistSwing(const TwistSwing& p)
{
    const float t2 = p.twist * p.twist;
    const QMP::Quat twist{2.0f * p.twist / (1.0f + t2), 0.0f, 0.0f, (1.0f - t2) / (1.0f + t2)};
    const float s2 = p.swingY * p.swingY + p.swingZ * p.swingZ;
    const QMP::Quat swing{0.0f, 2.0f * p.swingY / (1.0f + s2), 2.0f * p.swingZ / (1.0f + s2), (1.0f - s2) / (1.0f + s2)};
    return swing * twist;
}

void PhysicsJointLimits::clear()
{
    m_swing1 = m_swing2 = m_twistLow = m_twistHigh = 0.0f;
}

void PhysicsJointLimits::clamp(QMP::Quat& ioQ, float weight, const PhysicsRigJointRecord& joint,
                               const QMP::Quat* reference) const
{
    const QMP::Quat parentFrame = joint.getParentFrame().toQuat();
    const QMP::Quat childFrame = joint.getChildFrame().toQuat();
    TwistSwing p = toTwistSwing(toJointSpace(ioQ, parentFrame, childFrame));
    TwistSwing ref{};
    if (reference)
    {
        ref = toTwistSwing(toJointSpace(*reference, parentFrame, childFrame));
        ref.twist *= weight;
        ref.swingY *= weight;
        ref.swingZ *= weight;
    }

    float a = std::tan(weight * m_swing1 * 0.25f);
    float b = std::tan(weight * m_swing2 * 0.25f);
    if (a > 0.0f && b > 0.0f)
    {
        const float outside = (p.swingY / a) * (p.swingY / a) + (p.swingZ / b) * (p.swingZ / b);
        if (outside > 1.0f)
        {
            if (reference)
            {
                const float refOutside = (ref.swingY / a) * (ref.swingY / a) + (ref.swingZ / b) * (ref.swingZ / b);
                if (refOutside > 1.0f)
                {
                    const float grow = std::sqrt(refOutside);
                    a *= grow;
                    b *= grow;
                }
            }
            if ((p.swingY / a) * (p.swingY / a) + (p.swingZ / b) * (p.swingZ / b) > 1.0f)
                QMRU::GeomUtils::closestPointOnEllipse(p.swingY, p.swingZ, a, b);
        }
    }
    else if (a > 0.0f)
        p.swingY = std::clamp(p.swingY, -a, a);
    else if (b > 0.0f)
        p.swingZ = std::clamp(p.swingZ, -b, b);
    else
        p.swingY = p.swingZ = 0.0f;

    float low = std::tan(weight * m_twistLow * 0.25f);
    float high = std::tan(weight * m_twistHigh * 0.25f);
    if (reference)
    {
        low = std::min(low, ref.twist);
        high = std::max(high, ref.twist);
    }
    p.twist = std::max(low, std::min(p.twist, high));

    ioQ = fromJointSpace(fromTwistSwing(p), parentFrame, childFrame);
}

void PhysicsJointLimits::expand(const QMP::Quat& q, const PhysicsRigJointRecord& joint)
{
    const QMP::Quat parentFrame = joint.getParentFrame().toQuat();
    const QMP::Quat childFrame = joint.getChildFrame().toQuat();
    const TwistSwing p = toTwistSwing(toJointSpace(q, parentFrame, childFrame));

    const float twistAngle = 4.0f * std::atan(p.twist);
    m_twistLow = std::min(m_twistLow, twistAngle);
    m_twistHigh = std::max(m_twistHigh, twistAngle);

    const float a = std::tan(m_swing1 * 0.25f);
    const float b = std::tan(m_swing2 * 0.25f);
    if (!(a > 0.0f) || !(b > 0.0f))
        return;
    const float outside = (p.swingY / a) * (p.swingY / a) + (p.swingZ / b) * (p.swingZ / b);
    if (outside <= 1.0f)
        return;
    const float scale = 0.01f + std::sqrt(outside);
    constexpr float kPi = std::numbers::pi_v<float>;
    m_swing1 = std::min(4.0f * std::atan(a * scale), kPi);
    m_swing2 = std::min(4.0f * std::atan(b * scale), kPi);
}

} // namespace KR
