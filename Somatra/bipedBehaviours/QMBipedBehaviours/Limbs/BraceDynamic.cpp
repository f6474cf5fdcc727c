#include "QMBipedBehaviours/Limbs/BraceDynamic.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

void BraceDynamic::initialise(float inMassC, float inMassA, float inMassB)
{
    massC = inMassC;
    massA = inMassA;
    massB = inMassB;
    braceLimit = 10.0f;
}

namespace {

QMP::Vector3 commonCentre(const QMP::Vector3& origin, float originMass, const QMP::Vector3& end, float endMass)
{
    const float total = originMass + endMass;
    if (!(total > 0.0f))
        return (origin + end) * 0.5f;
    return (origin * originMass + end * endMass) * (1.0f / total);
}

} // namespace

void BraceDynamic::setPositions(const QMP::Vector3& origin, const QMP::Vector3& end, const QMP::Vector3& object)
{
    weightedPointA = commonCentre(origin, massC, end, massA);
    vectorB = end - weightedPointA;
    vectorC = object - weightedPointA;
}

void BraceDynamic::setVelocities(const QMP::Vector3& origin, const QMP::Vector3& end, const QMP::Vector3& object)
{
    weightedPointB = commonCentre(origin, massC, end, massA);
    vectorA = end - weightedPointB;
    vectorD = object - weightedPointB;
}

float BraceDynamic::solveQuadratic(const QMP::Vector3& n, float reducedMass, float energy, float c,
                                   const QMP::Vector3& velocity) const
{
    const QMP::Vector3 bigK = velocity * 2.0f + vectorA - vectorD * 3.0f;
    const QMP::Vector3 bigL = (vectorB - vectorC) * 3.0f;
    const float k = bigK.magnitude();
    const float kSquared = bigK.magnitudeSquared();
    // No direction to project on: nothing of L lies along it.
    const float q = kSquared > 0.0f ? bigK.dot(bigL) / kSquared : 0.0f;
    const float r = k * q - bigL.magnitude() - c * k * q;
    const float m = massA;
    const float alpha = reducedMass * energy * 0.5f + 2.0f * m * c * k * vectorD.dot(n);
    const float beta = 2.0f * m * (c * k * vectorC.dot(n) + r * vectorD.dot(n));
    const float gamma = 2.0f * m * r * vectorC.dot(n);
    const float discriminant = beta * beta - 4.0f * alpha * gamma;
    if (discriminant < 0.0f)
        return 0.0f;
    const float root = std::sqrt(discriminant);
    if (beta < 0.0f)
        return (root - beta) / (2.0f * alpha);
    const float denominator = -beta - root;
    return denominator != 0.0f ? 2.0f * gamma / denominator : 0.0f;
}

float BraceDynamic::solve(const QMP::Vector3& n, const QMP::Vector3& velocity) const
{
    const float along = velocity.dot(n);
    const float s = (massA * along + massB * vectorD.dot(n)) / (massA + massB) + massA * along / massC;
    const float reducedMass = (massA + massB) * massC / (massA + massB + massC);
    const float rho = massC / (massA + massC);
    const float energy = rho * s * s;
    const float pC = vectorC.dot(n);
    const float pD = vectorD.dot(n);
    const float limit = -pC / pD;
    float t = solveQuadratic(n, reducedMass, energy, 1.0f, velocity);
    if (t <= 0.0f || t > limit)
        t = solveQuadratic(n, reducedMass, energy, -1.0f, velocity);
    const float bound = (t > 0.0f && t <= limit) ? t : 0.0f;
    if (rho * braceLimit < pC + pD * bound && pD < 0.0f)
        return (rho * braceLimit - pC) / pD;
    const float v = (braceOffset + (rho - 1.0f) * vectorB.dot(n) - pC) / pD;
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, 0.0f, bound);
}

float BraceDynamic::massFactor() const
{
    const float denominator = massA * (massA + massB + massC);
    if (!(denominator > 0.0f))
        return 1.0f;
    return std::max(1.0f, std::sqrt(massB * massC / denominator + 1.0f));
}

} // namespace QMBipedBehaviours
