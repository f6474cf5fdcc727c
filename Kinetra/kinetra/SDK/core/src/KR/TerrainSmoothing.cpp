/*
 * Bounds how fast and how abruptly a position along one axis, or a whole rotation, may change from
 * one frame to the next. Each limiter feeds its smoother: the velocity it returns carries last
 * frame's output forward, and the smoother blends that prediction with the new target before
 * bounding the step. The smoothers also look ahead and brake early when the output would overrun
 * the limited target. No state is kept here, so the caller passes in the previous placements,
 * outputs and velocities. Rotation steps are multiplied on the right, which puts angular
 * velocities in the rotating body's own frame.
 */
#include "KR/TerrainSmoothing.h"

#include "QMP/FastTrig.h"

#include <cmath>

namespace KR {

namespace {

constexpr float kTerrainRotationEpsilon = 1.1920929e-7f;
constexpr float kAccelEpsilon = 0.00001f;

// Zero counts as positive, so the result is never 0 and can be used in a divisor.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

QMP::Vector3 withZeroW(const QMP::Vector3& v) { return {v.x, v.y, v.z, 0.0f}; }

} // namespace

float terrainAccelerationScale(float dt)
{
    // Written as a negated comparison so that a NaN dt also takes this exit.
    if (!(dt > 0.0f))
        return 1.0f;
    const float rate = 1.0f / dt;
    if (rate <= 60.0f)
        return 1.0f;
    // The line is not capped at 300 updates per second: at 540, x is 2 and the factor is 5.
    const float x = (rate - 60.0f) / 240.0f;
    return (1.0f - x) + 3.0f * x;
}

QMP::Quat terrainRotationFromVector(const QMP::Vector3& v)
{
    const float length = v.magnitude();
    const float half = length * 0.5f;
    if (half < kTerrainRotationEpsilon)
        return QMP::Quat::identity();
    float s;
    float c;
    QMP::fastSinCos(half, s, c);
    // Dividing by the full length turns v into its unit axis times the sine of the half angle.
    const float k = s / length;
    return {v.x * k, v.y * k, v.z * k, c};
}

QMP::Vector3 terrainRotationVector(const QMP::Quat& q)
{
    const QMP::Vector3 axis{q.x, q.y, q.z};
    const float n = axis.magnitude();
    if (n < kTerrainRotationEpsilon)
        return {};
    // The angle is twice the arc tangent, so a q with negative w gives more than half a turn.
    // Callers that want the shorter way must settle the quaternion signs first.
    return axis * (2.0f * QMP::fastAtan2(n, q.w) / n);
}

QMP::Quat terrainFastSlerp(const QMP::Quat& q0, const QMP::Quat& q1, float w)
{
    const QMP::Quat other = q0.dot(q1) < 0.0f ? -q1 : q1;
    return QMP::Quat::fastInterpolate(q0, other, w);
}

void limitAxialVelocity(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, const QMP::Vector3& axis,
                        const QMP::Vector3& prevPosition, const QMP::Vector3& prevVelocity,
                        const QMP::Vector3& newPosition, QMP::Vector3& outVelocity)
{
    if (!(dt > 0.0f))
    {
        outVelocity.setToZero();
        return;
    }
    const float invDt = 1.0f / dt;
    const QMP::Vector3 v = (newPosition - prevPosition) * invDt;
    const float s = axis.dot(v);
    float limited = s;
    if (speedOn && std::fabs(s) > maxSpeed)
        limited = signOf(s) * maxSpeed;
    // The acceleration limit comes last and wins over the speed limit. With a previous speed of
    // 10, maxSpeed 5, maxAccel 20 and dt 0.1, the speed is first cut to 5, then raised to 10 - 2 =
    // 8.
    if (accelOn)
    {
        const float sp = axis.dot(prevVelocity);
        const float alpha = (limited - sp) * invDt;
        if (std::fabs(alpha) > maxAccel)
            limited = sp + signOf(alpha) * maxAccel * dt;
    }
    // Swaps only the axial part of v and keeps the sideways motion. This relies on axis having
    // unit length.
    outVelocity = withZeroW(v + axis * (limited - s));
}

void smoothPositionWithLimits(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, float blend,
                              const QMP::Vector3& axis, const QMP::Vector3& prevPlaced, const QMP::Vector3& prevOutput,
                              const QMP::Vector3& prevOutputVelocity, const QMP::Vector3& target,
                              const QMP::Vector3& limitedVelocity, QMP::Vector3& outPosition,
                              QMP::Vector3& outVelocity)
{
    if (!(dt > 0.0f))
    {
        outPosition = withZeroW(target);
        outVelocity.setToZero();
        return;
    }
    const float invDt = 1.0f / dt;
    // A blend of 0 follows the target directly, and 1 follows only the carried-forward output.
    const QMP::Vector3 p = target * (1.0f - blend) + (prevOutput + limitedVelocity * dt) * blend;
    // The end velocity of a constant acceleration from the previous output
    // velocity whose mean velocity carries the previous output onto p.
    const QMP::Vector3 v = (p - prevOutput) * (2.0f * invDt) - prevOutputVelocity;

    const float s0 = axis.dot(prevOutputVelocity);
    const float s1 = axis.dot(v);
    float a = (s1 - s0) * (0.5f * invDt); // half the axial acceleration
    if (speedOn && std::fabs(s1) > maxSpeed)
        a = (signOf(s1) * maxSpeed - s0) * (0.5f * invDt);
    if (accelOn)
    {
        bool braking = false;
        // maxAccel divides below, so braking is considered only when it is clearly above zero.
        if (maxAccel > kAccelEpsilon)
        {
            const float sigma = signOf(axis.dot(p - prevOutput));
            const float sl = axis.dot(limitedVelocity);
            // Time of full braking until the output's axial speed falls to the target's. With s0 =
            // 4, sl = 1, maxAccel = 10 and travel along +axis, tau is 0.3 s. A tau within dt needs
            // no early braking.
            const float tau = (sl - s0) / (-sigma * maxAccel);
            if (tau > dt)
            {
                // Braking at the largest rate from now on still ends beyond
                // the path of the limited target: brake.
                const float brakeEnd = axis.dot(prevOutput) + s0 * tau - 0.5f * sigma * maxAccel * tau * tau;
                // Continuing that example from a common start, braking covers 1.2 - 0.45 = 0.75
                // while the target covers 0.3, so the output would overrun and must brake now.
                const float targetEnd = axis.dot(prevPlaced) + sl * tau;
                if (sigma * (brakeEnd - targetEnd) > 0.0f)
                {
                    a = -0.5f * sigma * maxAccel;
                    braking = true;
                }
            }
        }
        if (!braking && std::fabs(2.0f * a) > maxAccel)
            a = signOf(a) * maxAccel * 0.5f;
    }
    const float newSpeed = s0 + 2.0f * a * dt;
    // When no limit acted, this gives the axial position of p again, because a was derived from
    // the speed that reaches p in one step.
    const float newAxial = axis.dot(prevOutput) + (s0 + a * dt) * dt;
    outPosition = withZeroW(p + axis * (newAxial - axis.dot(p)));
    outVelocity = withZeroW(v + axis * (newSpeed - s1));
}

void limitAngularVelocity(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, const QMP::Quat& q0,
                          const QMP::Vector3& w0, const QMP::Quat& q1, QMP::Vector3& outVelocity)
{
    if (!(dt > 0.0f))
    {
        outVelocity.setToZero();
        return;
    }
    const float invDt = 1.0f / dt;
    // q and -q are the same rotation; flipping one makes the difference take the shorter arc.
    const QMP::Quat from = q0.dot(q1) < 0.0f ? -q0 : q0;
    QMP::Vector3 w = terrainRotationVector(from.conjugate() * q1) * invDt;
    if (speedOn)
    {
        const float speed = w.magnitude();
        if (speed > maxSpeed)
            w = w * (maxSpeed / speed);
    }
    if (accelOn)
    {
        const QMP::Vector3 alpha = (w - w0) * invDt;
        const float accel = alpha.magnitude();
        // Keeps the direction of the change but cuts its length to maxAccel * dt.
        if (accel > maxAccel)
            w = w0 + alpha * (dt * maxAccel / accel);
    }
    outVelocity = withZeroW(w);
}

void smoothRotationWithLimits(float dt, bool speedOn, float maxSpeed, bool accelOn, float maxAccel, float blend,
                              const QMP::Quat& prevPlaced, const QMP::Quat& prevOutput,
                              const QMP::Vector3& prevOutputVelocity, const QMP::Quat& target,
                              const QMP::Vector3& limitedVelocity, QMP::Quat& outRotation,
                              QMP::Vector3& outVelocity)
{
    if (!(dt > 0.0f))
    {
        outRotation = target;
        outVelocity.setToZero();
        return;
    }
    const float invDt = 1.0f / dt;
    const QMP::Vector3& wo = prevOutputVelocity;

    QMP::Quat extrapolated = prevOutput * terrainRotationFromVector(limitedVelocity * dt);
    if (target.dot(extrapolated) < 0.0f)
        extrapolated = -extrapolated;
    QMP::Quat p = terrainFastSlerp(target, extrapolated, blend);
    if (prevOutput.dot(p) < 0.0f)
        p = -p;

    const QMP::Quat carried = prevOutput * terrainRotationFromVector(wo * dt);
    // Half the rotation still missing after the carry. If no limit changes delta, applying twice
    // delta to carried ends on p.
    QMP::Vector3 delta = terrainRotationVector(carried.conjugate() * p) * 0.5f;

    if (speedOn)
    {
        const QMP::Vector3 w = delta * (2.0f * invDt);
        const float speed = w.magnitude();
        if (speed > maxSpeed)
            delta = w * (maxSpeed / speed) * (dt * 0.5f);
    }
    if (accelOn)
    {
        bool braking = false;
        const QMP::Vector3 g = terrainRotationVector(prevOutput.conjugate() * p) * 0.5f;
        const float g2 = g.magnitudeSquared();
        if (g2 > kAccelEpsilon)
        {
            const QMP::Vector3 dir = g * (1.0f / std::sqrt(g2));
            const QMP::Vector3 halfCarry = wo * (dt * 0.5f);
            // Chosen so that 2 * brake / dt equals wo less maxAccel * dt along dir.
            const QMP::Vector3 brake = halfCarry - dir * (maxAccel * dt * dt * 0.5f);
            const float d = dir.dot(brake - halfCarry);
            if (std::fabs(d) > kAccelEpsilon)
            {
                const QMP::Vector3 h = terrainRotationVector(prevPlaced.conjugate() * p) * 0.25f;
                // Number of full-braking frames that bring halfCarry down to h along dir, the
                // counterpart of tau / dt in the position smoother.
                const float rho = dir.dot(h - halfCarry) / d;
                if (rho > 1.0f)
                {
                    const QMP::Quat targetPath = prevPlaced * terrainRotationFromVector(h * (2.0f * rho));
                    const QMP::Quat brakePath = prevOutput * terrainRotationFromVector(wo * (rho * (2.0f - rho) * dt)) *
                                                terrainRotationFromVector(brake * (2.0f * rho * rho));
                    // Brake only if the braking path ends ahead of the target path in the
                    // direction of travel.
                    if (dir.dot(terrainRotationVector(targetPath.conjugate() * brakePath)) > 0.0f)
                    {
                        delta = brake;
                        braking = true;
                    }
                }
            }
        }
        if (!braking)
        {
            const QMP::Vector3 alpha = (delta * (2.0f * invDt) - wo) * invDt;
            const float accel = alpha.magnitude();
            if (accel > maxAccel)
                delta = wo * (dt * 0.5f) + alpha * (dt * dt * 0.5f * maxAccel / accel);
        }
    }
    QMP::Quat out = carried * terrainRotationFromVector(delta * 2.0f);
    // Products of fast sine and cosine rotations need not keep unit length.
    out.normalise(kTerrainRotationEpsilon);
    outRotation = out;
    outVelocity = withZeroW(delta * (2.0f * invDt));
}

} // namespace KR
