#include "QMRU/GeomUtils.h"

#include "QMP/Matrix34.h"

#include <algorithm>
#include <cmath>

namespace QMRU::GeomUtils {

namespace {

constexpr int kMaxIterations = 100;
constexpr float kFloatEpsilon = 1.1920929e-7f;

constexpr float kStepTolerance = 1e-7f;

// One lane's search state: the point (first quadrant), the radii and the
// half-angle tangent t of the current ellipse point.
struct EllipseSearch
{
    float x, y, a, b, t;
    bool converged;

    void start(float inX, float inY, float radiusX, float radiusY)
    {
        x = inX;
        y = inY;
        a = radiusX;
        b = radiusY;
        converged = false;
        // Clamp into the bounding box, push radially onto the ellipse and take
        // that point's parameter angle.
        const float cx = x < a ? x : a;
        const float cy = y < b ? y : b;
        const float r = std::sqrt((cx * cx) / (a * a) + (cy * cy) / (b * b));
        if (r == 0.0f)
        {
            // The centre: the nearest points are the ends of the shorter axis.
            t = a > b ? 1.0f : 0.0f;
            return;
        }
        float c = cx / (r * a);
        c = c > 1.0f ? 1.0f : c;
        const float ratio = (1.0f - c) / (1.0f + c);
        t = std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    }

    // One Newton step on f(phi) = (b^2 - a^2) sin cos + a x sin - b y cos,
    // the derivative of half the squared distance, with dphi/dt = 2 / (1 + t^2).
    void step()
    {
        const float t2 = t * t;
        const float d = 1.0f + t2;
        const float c = (1.0f - t2) / d;
        const float s = 2.0f * t / d;
        const float k = b * b - a * a;
        const float f = k * s * c + a * x * s - b * y * c;
        const float fPhi = k * (c * c - s * s) + a * x * c + b * y * s;
        const float fT = fPhi * 2.0f / d;
        if (fT == 0.0f || !std::isfinite(fT))
        {
            converged = true;
            return;
        }
        const float delta = -f / fT;
        float next = t + delta;
        next = next < 0.0f ? 0.0f : (next > 1.0f ? 1.0f : next);
        converged = std::fabs(delta) <= kStepTolerance;
        t = next;
    }

    void result(float& outX, float& outY) const
    {
        const float t2 = t * t;
        const float d = 1.0f + t2;
        outX = a * (1.0f - t2) / d;
        outY = b * 2.0f * t / d;
    }
};

} // namespace

void closestPointOnEllipse(float& ioX, float& ioY, float radiusX, float radiusY)
{
    const bool negX = ioX < 0.0f;
    const bool negY = ioY < 0.0f;
    EllipseSearch search;
    search.start(std::fabs(ioX), std::fabs(ioY), radiusX, radiusY);
    for (int i = 0; i < kMaxIterations && !search.converged; ++i)
        search.step();
    search.result(ioX, ioY);
    if (negX)
        ioX = -ioX;
    if (negY)
        ioY = -ioY;
}

int closestPointOnEllipse4(QMP::vpu::vector4_t& ioX, QMP::vpu::vector4_t& ioY, const QMP::vpu::vector4_t& radiusX,
                           const QMP::vpu::vector4_t& radiusY)
{
    EllipseSearch lanes[4];
    for (int lane = 0; lane < 4; ++lane)
        lanes[lane].start(std::fabs(ioX.v[lane]), std::fabs(ioY.v[lane]), radiusX.v[lane], radiusY.v[lane]);
    int pass = 0;
    bool allConverged = false;
    while (!allConverged && pass < kMaxIterations)
    {
        ++pass;
        allConverged = true;
        // A lane that has converged takes no further steps, so every lane ends
        // exactly where the single-lane search ends.
        for (EllipseSearch& lane : lanes)
        {
            if (!lane.converged)
                lane.step();
            allConverged = allConverged && lane.converged;
        }
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        const bool negX = ioX.v[lane] < 0.0f;
        const bool negY = ioY.v[lane] < 0.0f;
        lanes[lane].result(ioX.v[lane], ioY.v[lane]);
        if (negX)
            ioX.v[lane] = -ioX.v[lane];
        if (negY)
            ioY.v[lane] = -ioY.v[lane];
    }
    return allConverged ? pass : kMaxIterations + 1;
}

namespace {

constexpr float kFloatMin = 1.17549435e-38f;

void normaliseOrX(QMP::Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length < kFloatMin)
    {
        v = {1.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const float inverse = 1.0f / length;
    v = {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// R * v for the rotation matrix of q written without assuming unit length.
QMP::Vector3 rotateRow(const QMP::Quat& q, const QMP::Vector3& v)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r00 = w * w + x * x - y * y - z * z, r01 = 2.0f * (x * y - w * z), r02 = 2.0f * (x * z + w * y);
    const float r10 = 2.0f * (x * y + w * z), r11 = w * w - x * x + y * y - z * z, r12 = 2.0f * (y * z - w * x);
    const float r20 = 2.0f * (x * z - w * y), r21 = 2.0f * (y * z + w * x), r22 = w * w - x * x - y * y + z * z;
    return {r00 * v.x + r01 * v.y + r02 * v.z, r10 * v.x + r11 * v.y + r12 * v.z, r20 * v.x + r21 * v.y + r22 * v.z,
            0.0f};
}

void rotateAxes(QMP::Matrix34& m, const QMP::Vector3& from, const QMP::Vector3& direction)
{
    QMP::Quat q;
    q.forRotation(from, direction);
    m.xAxis = rotateRow(q, m.xAxis);
    m.yAxis = rotateRow(q, m.yAxis);
    m.zAxis = rotateRow(q, m.zAxis);
}

} // namespace

void calculateOrthonormalVectors(QMP::Vector3& outFirst, QMP::Vector3& outSecond, const QMP::Vector3& a,
                                 const QMP::Vector3& b)
{
    // Read a and b before writing: callers pass matrix rows that may alias.
    const QMP::Vector3 aCopy = a;
    const QMP::Vector3 bCopy = b;
    outFirst = aCopy.cross(bCopy);
    outSecond = bCopy * aCopy.magnitudeSquared() - aCopy * aCopy.dot(bCopy);
    normaliseOrX(outFirst);
    normaliseOrX(outSecond);
}

void setTMFromXAxis(QMP::Matrix34& outMatrix, const QMP::Vector3& xAxis, const QMP::Vector3& hint,
                    const QMP::Vector3& translation)
{
    outMatrix.xAxis = xAxis;
    calculateOrthonormalVectors(outMatrix.zAxis, outMatrix.yAxis, outMatrix.xAxis, hint);
    outMatrix.translation = translation;
}

void calcTMFromXAxis(QMP::Matrix34& outMatrix, const QMP::Vector3& xAxis, const QMP::Vector3& hint,
                     const QMP::Vector3& translation)
{
    setTMFromXAxis(outMatrix, xAxis, hint, translation);
}

void calcTMFromYAxisNegZ(QMP::Matrix34& outMatrix, const QMP::Vector3& yAxis, const QMP::Vector3& hint,
                         const QMP::Vector3& translation)
{
    outMatrix.yAxis = yAxis;
    calculateOrthonormalVectors(outMatrix.zAxis, outMatrix.xAxis, outMatrix.yAxis, hint);
    outMatrix.zAxis = {-outMatrix.zAxis.x, -outMatrix.zAxis.y, -outMatrix.zAxis.z, outMatrix.zAxis.w};
    outMatrix.translation = translation;
}

void rotateTMToDirection(QMP::Matrix34& ioMatrix, const QMP::Vector3& direction)
{
    rotateAxes(ioMatrix, ioMatrix.xAxis, direction);
}

void rotateFrameToDirection(QMP::Matrix34& ioMatrix, const QMP::Vector3& direction)
{
    rotateAxes(ioMatrix, ioMatrix.yAxis, direction);
}

QMP::Quat forRotationAroundAxis(const QMP::Vector3& v1, const QMP::Vector3& v2, const QMP::Vector3& axis)
{
    // p and n span the plane across the axis: p is v1's part turned a quarter
    // turn about the axis, n minus v1's part. v2's coordinates in that frame
    // give the angle's sine and cosine; the half-angle quaternion follows
    // without a trigonometric call.
    const QMP::Vector3 p = axis.cross(v1);
    const QMP::Vector3 n = axis.cross(p);
    const float x = v2.dot(n);
    const float y = v2.dot(p);
    QMP::Quat q{-y * axis.x, -y * axis.y, -y * axis.z, x - std::sqrt(x * x + y * y)};
    q.normalise(kFloatEpsilon);
    return q;
}

QMP::Quat forRotationAroundAxisSoft(const QMP::Vector3& v1, const QMP::Vector3& v2, const QMP::Vector3& axis,
                                    float axisSoftness, float oppositeSoftness)
{
    QMP::Quat q = forRotationAroundAxis(v1, v2, axis);

    const float along1 = v1.dot(axis);
    const float along2 = v2.dot(axis);
    float g = 1.0f;
    if (axisSoftness > 0.0f)
        g = std::min(1.0f, (1.0f - std::fabs(along2)) * (1.0f - std::fabs(along1)) / axisSoftness);

    float h = 1.0f;
    if (oppositeSoftness > 0.0f)
    {
        QMP::Vector3 u1 = v1 - axis * along1;
        QMP::Vector3 u2 = v2 - axis * along2;
        normaliseOrX(u1);
        normaliseOrX(u2);
        h = std::min(1.0f, std::fabs(1.0f + u1.dot(u2)) / oppositeSoftness);
    }

    // Scale the rotation part down and give the rest to w, keeping w's sign,
    // so that a factor of 0 leaves the identity.
    const float r = g * h;
    const float rest = 1.0f - r;
    q = {q.x * r, q.y * r, q.z * r, q.w * r + (q.w > 0.0f ? rest : -rest)};
    q.normalise(kFloatEpsilon);
    return q;
}

} // namespace QMRU::GeomUtils
