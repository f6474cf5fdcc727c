#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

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
    if (length > 0.0f)
        direction = direction * (1.0f / length);
    else
        direction = {1.0f, 0.0f, 0.0f};
    outHeight = length + heightOffset;
    outFrame = spineRoot;
    QMRU::GeomUtils::rotateFrameToDirection(outFrame, direction);
}

void averageTransform(QMP::Matrix34& outMean, const QMP::Matrix34* transforms, uint32_t count)
{
    QMP::Matrix34 sum;
    sum.xAxis = sum.yAxis = sum.zAxis = sum.translation = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        sum.xAxis = sum.xAxis + transforms[i].xAxis;
        sum.yAxis = sum.yAxis + transforms[i].yAxis;
        sum.zAxis = sum.zAxis + transforms[i].zAxis;
        sum.translation = sum.translation + transforms[i].translation;
    }
    outMean = sum;
    // Axes that cancel leave no rotation to average: the identity.
    const float smallest = 1e-6f * float(count);
    if (sum.xAxis.magnitude() <= smallest || sum.yAxis.cross(sum.xAxis).magnitude() <= smallest * smallest)
    {
        outMean.xAxis = {1.0f, 0.0f, 0.0f};
        outMean.yAxis = {0.0f, 1.0f, 0.0f};
        outMean.zAxis = {0.0f, 0.0f, 1.0f};
    }
    else
        outMean.orthonormalise();
    if (count != 0)
        outMean.translation = sum.translation * (1.0f / float(count));
}

} // namespace QMBipedBehaviours
