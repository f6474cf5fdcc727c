#include "QMRU/GeomUtils.h"

#include <gtest/gtest.h>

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

} // namespace
