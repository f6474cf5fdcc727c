/*
 * Stateless numeric helpers, each working only on its arguments: a limiter, a filter, a response
 * calculation and a spine frame built from two limb frames.
 */
#include "QMBipedBehaviours/NumericHelpers.h"

#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

// Past the limit the length is mirrored, not clamped: with a limit of 20, a length of 25 becomes
// 15, and 40 or more becomes zero. Returns whether the vector changed.
bool foldExcessAcceleration(float lengthScale, float timeScale, QMP::Vector3& ioVector)
{
    const float limit = 20.0f * lengthScale / (timeScale * timeScale);
    const float lengthSquared = ioVector.magnitudeSquared();
    if (!(lengthSquared > limit * limit))
        return false;
    const float length = std::sqrt(lengthSquared);
    ioVector = ioVector * std::max(0.0f, (2.0f * limit - length) / length);
    return true;
}

// With dt 0 this returns `target`. As dt grows the result decays toward `value`, and its part
// across `downDirection` fades too, faster the more `value` points down.
QMP::Vector3 filterAgainstGravity(const QMP::Vector3& downDirection, float gravityMagnitude, float timeScale,
                                  const QMP::Vector3& target, const QMP::Vector3& value, float dt)
{
    const float along = value.dot(downDirection);
    const QMP::Vector3 vertical = downDirection * along;
    const float share = std::clamp(along / (gravityMagnitude + 1e-10f), 1e-6f, 1.0f);
    const float rate = 5.0f * share / timeScale;
    const float y = 1.0f + dt * rate + (dt * rate) * (dt * rate) * 0.5f;
    const float h = dt / (timeScale * 0.5f);
    const float z = 1.0f + h + h * h * 0.5f;
    return vertical + (value + (target - value) * (1.0f / z) - vertical) * (1.0f / y);
}

float computeResponseParameters(QMP::Vector3& outTriple, float a, float b, float t, float c, float threshold,
                                float e)
{
    const float r = 2.4494898f * b / (t * 0.5f + 1e-10f);
    outTriple = QMP::Vector3(b, a, std::min(std::max(1.0f, r), e / t));
    // On this early return `outTriple.y` keeps `a`; past the threshold it is replaced below.
    if (r * t * 0.5f <= threshold)
        return 0.0f;
    const float m = std::min(1.0f, r);
    const float j = (1.0f - a) / (a + 1e-10f);
    outTriple.y = c / (m + 1e-10f + (j + 1.0f) * c);
    return m * m / (j + m + 1e-10f);
}

void computeSpineFrame(QMP::Matrix34& outFrame, float& outHeight, float heightOffset,
                       const QMP::Matrix34& spineRoot, const QMP::Matrix34& spineEnd)
{
    QMP::Vector3 direction = spineEnd.translation - spineRoot.translation;
    const float length = direction.magnitude();
    // Coinciding root and end have no direction, so the first axis stands in and avoids a division
    // by zero.
    if (length > 0.0f)
        direction = direction * (1.0f / length);
    else
        direction = {1.0f, 0.0f, 0.0f};
    outHeight = length + heightOffset;
    outFrame = spineRoot;
    QMRU::GeomUtils::rotateFrameToDirection(outFrame, direction);
}

} // namespace QMBipedBehaviours
