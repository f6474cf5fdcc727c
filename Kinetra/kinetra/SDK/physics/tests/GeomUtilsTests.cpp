#include "QMRU/GeomUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The nearest ellipse point by sampling the parameter angle densely, then
// again around the best sample (double precision).
void nearestBySampling(double x, double y, double a, double b, double& outX, double& outY)
{
    const double pi = 3.14159265358979323846;
    double best = 0.0;
    double bestDistance = 1e300;
    auto look = [&](double from, double to, int steps) {
        for (int i = 0; i <= steps; ++i)
        {
            const double phi = from + (to - from) * i / steps;
            const double dx = a * std::cos(phi) - x;
            const double dy = b * std::sin(phi) - y;
            const double distance = dx * dx + dy * dy;
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = phi;
            }
        }
    };
    look(0.0, 2.0 * pi, 20000);
    const double step = 2.0 * pi / 20000;
    look(best - step, best + step, 20000);
    outX = a * std::cos(best);
    outY = b * std::sin(best);
}

struct EllipseCase
{
    float x, y, a, b;
};

const EllipseCase kCases[] = {
    {0.3f, 0.0f, 0.2f, 0.5f},     // on the x axis, outside: straight in
    {-0.5f, 0.3f, 0.4f, 0.25f},   // second quadrant
    {0.516f, 0.148f, 0.4f, 0.25f}, // first quadrant, outside
    {0.1f, -0.05f, 0.4f, 0.25f},  // inside
    {0.0f, 0.9f, 0.4f, 0.25f},    // on the y axis
    {-2.0f, -3.0f, 1.0f, 0.5f},   // far outside
    {0.0f, 0.0f, 0.4f, 0.25f},    // the centre: nearest are (0, +-0.25)
};

TEST(GeomUtils, ClosestPointOnEllipseMatchesSampling)
{
    for (const EllipseCase& c : kCases)
    {
        float x = c.x;
        float y = c.y;
        QMRU::GeomUtils::closestPointOnEllipse(x, y, c.a, c.b);
        double ex;
        double ey;
        nearestBySampling(c.x, c.y, c.a, c.b, ex, ey);
        const double found = std::hypot(x - c.x, y - c.y);
        const double sampled = std::hypot(ex - c.x, ey - c.y);
        EXPECT_NEAR(found, sampled, 1e-5) << c.x << ", " << c.y;
        EXPECT_NEAR(x, ex, 1e-4) << c.x << ", " << c.y;
        EXPECT_NEAR(std::fabs(y), std::fabs(ey), 1e-4) << c.x << ", " << c.y;
        EXPECT_NEAR((x / c.a) * (x / c.a) + (y / c.b) * (y / c.b), 1.0, 1e-5);
    }
}

TEST(GeomUtils, ClosestPointOnEllipseHandValues)
{
    float x = 0.3f;
    float y = 0.0f;
    QMRU::GeomUtils::closestPointOnEllipse(x, y, 0.2f, 0.5f);
    EXPECT_FLOAT_EQ(x, 0.2f);
    EXPECT_EQ(y, 0.0f);

    x = -0.5f;
    y = 0.3f;
    QMRU::GeomUtils::closestPointOnEllipse(x, y, 0.4f, 0.25f);
    EXPECT_NEAR(x, -0.3374f, 1e-4);
    EXPECT_NEAR(y, 0.1343f, 1e-4);

    // The true nearest point to (0.516, 0.148) on (0.4, 0.25) is
    // (0.3804, 0.0774) (sampling agrees, see above).
    x = 0.516f;
    y = 0.148f;
    QMRU::GeomUtils::closestPointOnEllipse(x, y, 0.4f, 0.25f);
    EXPECT_NEAR(x, 0.3804f, 1e-4);
    EXPECT_NEAR(y, 0.0774f, 1e-4);
}

TEST(GeomUtils, FourLanesGiveTheSingleLanePoints)
{
    for (size_t first = 0; first + 4 <= sizeof(kCases) / sizeof(kCases[0]); ++first)
    {
        QMP::vpu::vector4_t x, y, a, b;
        for (int lane = 0; lane < 4; ++lane)
        {
            const EllipseCase& c = kCases[first + lane];
            x.v[lane] = c.x;
            y.v[lane] = c.y;
            a.v[lane] = c.a;
            b.v[lane] = c.b;
        }
        const int passes = QMRU::GeomUtils::closestPointOnEllipse4(x, y, a, b);
        EXPECT_GE(passes, 1);
        EXPECT_LE(passes, 100);
        for (int lane = 0; lane < 4; ++lane)
        {
            const EllipseCase& c = kCases[first + lane];
            float sx = c.x;
            float sy = c.y;
            QMRU::GeomUtils::closestPointOnEllipse(sx, sy, c.a, c.b);
            EXPECT_EQ(x.v[lane], sx) << first << "/" << lane;
            EXPECT_EQ(y.v[lane], sy) << first << "/" << lane;
        }
    }
}


// The rotation angle (degrees) of q, whatever the sign of w.
double angleOf(const QMP::Quat& q)
{
    return 2.0 * std::acos(std::min(1.0, static_cast<double>(std::fabs(q.w)))) * 57.29577951308232;
}

TEST(GeomUtils, ForRotationAroundAxisHandValues)
{
    using QMRU::GeomUtils::forRotationAroundAxis;
    const QMP::Vector3 z{0.0f, 0.0f, 1.0f};

    // A quarter turn about +z, written with negative w.
    const QMP::Quat quarter = forRotationAroundAxis({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, z);
    EXPECT_NEAR(quarter.x, 0.0f, 1e-7f);
    EXPECT_NEAR(quarter.y, 0.0f, 1e-7f);
    EXPECT_NEAR(quarter.z, -0.7071068f, 1e-6f);
    EXPECT_NEAR(quarter.w, -0.7071068f, 1e-6f);

    // Only the parts across the axis count: (0.5, 0.866, 0.7) is 60 degrees
    // round from x however far it leans along the axis; the answer is
    // -(0, 0, sin 30, cos 30).
    const QMP::Quat sixty = forRotationAroundAxis({2.0f, 0.0f, -1.0f}, {0.5f, 0.8660254f, 0.7f}, z);
    EXPECT_NEAR(sixty.z, -0.5f, 1e-5f);
    EXPECT_NEAR(sixty.w, -0.8660254f, 1e-5f);

    // A vector along the axis has no part across it: exactly the identity.
    const QMP::Quat along1 = forRotationAroundAxis({0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f}, z);
    const QMP::Quat along2 = forRotationAroundAxis({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, z);
    for (const QMP::Quat& q : {along1, along2})
    {
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
    }
    // Parts already aligned: the identity rotation (w = -1).
    const QMP::Quat same = forRotationAroundAxis({1.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.5f}, z);
    EXPECT_NEAR(angleOf(same), 0.0, 1e-3);
}

TEST(GeomUtils, ForRotationAroundAxisSoft)
{
    using QMRU::GeomUtils::forRotationAroundAxis;
    using QMRU::GeomUtils::forRotationAroundAxisSoft;
    const QMP::Vector3 z{0.0f, 0.0f, 1.0f};
    const float s = 0.7071068f;

    // Softness 0 disables both fades.
    const QMP::Vector3 pairs[][2] = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                                     {{s, 0.0f, s}, {0.0f, -1.0f, 0.0f}},
                                     {{0.6f, 0.8f, 0.0f}, {-0.6f, -0.8f, 0.0f}},
                                     {{0.0f, 0.6f, 0.8f}, {0.8f, 0.0f, -0.6f}}};
    for (const auto& pair : pairs)
    {
        const QMP::Quat hard = forRotationAroundAxis(pair[0], pair[1], z);
        const QMP::Quat soft = forRotationAroundAxisSoft(pair[0], pair[1], z, 0.0f, 0.0f);
        EXPECT_NEAR(std::fabs(hard.dot(soft)), 1.0f, 1e-6f);
    }

    // Exactly opposite parts: the sense of the half turn is undefined, the
    // answer is the identity rotation.
    const QMP::Quat opposite = forRotationAroundAxisSoft({1.0f, 0.0f, 0.3f}, {-1.0f, 0.0f, 0.0f}, z, 0.0f, 0.2f);
    EXPECT_NEAR(opposite.x, 0.0f, 1e-7f);
    EXPECT_NEAR(opposite.y, 0.0f, 1e-7f);
    EXPECT_NEAR(opposite.z, 0.0f, 1e-7f);
    EXPECT_NEAR(std::fabs(opposite.w), 1.0f, 1e-7f);

    // v1 leaning 45 degrees towards the axis with axis softness 0.5: the
    // quarter turn (0, 0, -s, -s) is scaled by R = (1 - 0.7071) / 0.5 =
    // 0.5858 and w moved by 1 - R away from 0: (0, 0, -0.4142, -0.8284),
    // normalised (0, 0, -0.4472, -0.8944), a turn of 2 atan(0.5).
    const QMP::Quat faded = forRotationAroundAxisSoft({s, 0.0f, s}, {0.0f, 1.0f, 0.0f}, z, 0.5f, 0.0f);
    EXPECT_NEAR(faded.z, -0.4472136f, 1e-5f);
    EXPECT_NEAR(faded.w, -0.8944272f, 1e-5f);
}

} // namespace
