#include "QMP/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Ray;
using QMP::Vector3;

TEST(Ray, IntersectSphereTable)
{
    const Vector3 centre{0, 0, 0};
    struct Case
    {
        const char* name;
        Vector3 origin, direction;
        bool hit;
        float t;
        Vector3 point;
    } cases[] = {
        {"towards", {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}},
        {"long direction", {0, 0, -5}, {0, 0, 2}, true, 2, {0, 0, -1}},
        {"from the centre", {0, 0, 0}, {0, 0, 1}, true, 1, {0, 0, 1}},
        {"starting on the sphere", {0, 0, -1}, {0, 0, 1}, true, 0, {0, 0, -1}},
        {"tangent", {1, 0, -5}, {0, 0, 1}, true, 5, {1, 0, 0}},
        {"behind", {0, 0, 5}, {0, 0, 1}, false, 0, {}},
        {"away", {0, 0, -5}, {0, 0, -1}, false, 0, {}},
        {"zero direction", {0, 0, -5}, {0, 0, 0}, false, 0, {}},
        {"off the line", {2, 0, -5}, {0, 0, 1}, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        const Ray ray{c.origin, c.direction};
        Vector3 hit;
        float t = -1;
        ASSERT_EQ(ray.intersectSphere(centre, 1.0f, &hit, &t), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        EXPECT_NEAR(hit.x, c.point.x, 1e-5f) << c.name;
        EXPECT_NEAR(hit.z, c.point.z, 1e-5f) << c.name;
        EXPECT_EQ(hit.w, 1.0f) << c.name;
        const float centre4[4] = {0, 0, 0, 0};
        EXPECT_TRUE(ray.intersectSphereVec4(centre4, 1.0f, nullptr, nullptr)) << c.name;
    }
}

TEST(Plane, IntersectSphere)
{
    const QMP::Plane plane{{0, 1, 0}, {0, 1, 0}};
    Vector3 projected;
    float radiusSquared = 0;
    EXPECT_TRUE(plane.intersectSphere({3, 1.5f, 0}, 1.0f, &projected, &radiusSquared));
    EXPECT_FLOAT_EQ(projected.y, 1.0f);
    EXPECT_FLOAT_EQ(projected.x, 3.0f);
    EXPECT_FLOAT_EQ(radiusSquared, 0.75f);
    EXPECT_FALSE(plane.intersectSphere({0, 3, 0}, 1.0f, nullptr, nullptr));
}

TEST(IntersectLinesXZ, Cases)
{
    Vector3 point{7, 7, 7};
    float s = -1;
    float u = -1;
    EXPECT_EQ(QMP::intersectLinesXZ(point, {-1, 3, 0}, {1, 3, 0}, {0, 0, -1}, {0, 0, 1}, &s, &u), 1);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(point.x, 0.0f);
    EXPECT_FLOAT_EQ(point.y, 3.0f);
    EXPECT_FLOAT_EQ(point.z, 0.0f);

    // Crossing beyond the second segment's end.
    EXPECT_EQ(QMP::intersectLinesXZ(point, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, &s, &u), 2);
    EXPECT_FLOAT_EQ(u, -1.0f);

    // Parallel: nothing written.
    point = {7, 7, 7};
    s = u = 42;
    EXPECT_EQ(QMP::intersectLinesXZ(point, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 5, 1}, &s, &u), 0);
    EXPECT_EQ(point.x, 7.0f);
    EXPECT_EQ(s, 42.0f);
    EXPECT_EQ(u, 42.0f);
}


// The cases the game's callers rely on, against the unit sphere at (1, 2, 3).
TEST(Ray, IntersectSphereEdgeCases)
{
    const Vector3 centre{1, 2, 3};
    struct Case
    {
        const char* name;
        Vector3 origin, direction;
        bool hit;
        float t;
        Vector3 point;
    } cases[] = {
        {"inside: the exit point", {1, 2, 3.5f}, {0, 0, 1}, true, 0.5f, {1, 2, 4}},
        {"inside, looking back", {1, 2, 3.5f}, {0, 0, -4}, true, 0.375f, {1, 2, 2}},
        {"tangent", {2, 2, 0}, {0, 0, 1}, true, 3, {2, 2, 3}},
        {"tangent from the touching point", {2, 2, 3}, {0, 1, 0}, true, 0, {2, 2, 3}},
        {"on the sphere, leaving", {1, 2, 4}, {0, 0, 1}, true, 0, {1, 2, 4}},
        {"on the sphere, entering", {1, 2, 2}, {0, 0, 1}, true, 0, {1, 2, 2}},
        {"behind", {1, 2, 6}, {0, 0, 1}, false, 0, {}},
        {"zero direction inside", {1, 2, 3}, {0, 0, 0}, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        const Ray ray{c.origin, c.direction};
        Vector3 hit{9, 9, 9, 9};
        float t = -9;
        ASSERT_EQ(ray.intersectSphere(centre, 1.0f, &hit, &t), c.hit) << c.name;
        const float centre4[4] = {1, 2, 3, 0};
        Vector3 hit4;
        EXPECT_EQ(ray.intersectSphereVec4(centre4, 1.0f, &hit4, nullptr), c.hit) << c.name;
        if (!c.hit)
        {
            EXPECT_EQ(t, -9.0f) << c.name << ": nothing written on a miss";
            EXPECT_EQ(hit.x, 9.0f) << c.name;
            continue;
        }
        ASSERT_TRUE(std::isfinite(t)) << c.name;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        EXPECT_NEAR(hit.x, c.point.x, 1e-5f) << c.name;
        EXPECT_NEAR(hit.y, c.point.y, 1e-5f) << c.name;
        EXPECT_NEAR(hit.z, c.point.z, 1e-5f) << c.name;
        EXPECT_EQ(hit.w, 1.0f) << c.name;
        EXPECT_NEAR(hit4.z, c.point.z, 1e-5f) << c.name;
    }
}

TEST(Plane, IntersectSphereIsStrict)
{
    const QMP::Plane plane{{0, 0, 0}, {0, 1, 0}};
    Vector3 projected;
    float radiusSquared = -1;
    // Through the centre: the centre itself and the full radius.
    EXPECT_TRUE(plane.intersectSphere({2, 0, 5}, 1.5f, &projected, &radiusSquared));
    EXPECT_FLOAT_EQ(projected.x, 2.0f);
    EXPECT_FLOAT_EQ(projected.y, 0.0f);
    EXPECT_FLOAT_EQ(projected.z, 5.0f);
    EXPECT_FLOAT_EQ(radiusSquared, 2.25f);
    // Exactly a radius away: touching is not cutting, the circle has radius 0.
    EXPECT_FALSE(plane.intersectSphere({2, -1.5f, 5}, 1.5f, &projected, &radiusSquared));
    EXPECT_EQ(radiusSquared, 0.0f);
    EXPECT_FLOAT_EQ(projected.y, 0.0f);
}

TEST(IntersectLinesXZ, EndPointsCountAndTheHeightRunsAlongTheFirstSegment)
{
    struct Case
    {
        const char* name;
        Vector3 p1, p2, q1, q2;
        int32_t result;
        float s, u;
        Vector3 point;
    } cases[] = {
        {"crossing at the first's end", {0, 0, 0}, {2, 4, 0}, {2, 9, -1}, {2, 9, 1}, 1, 1, 0.5f, {2, 4, 0}},
        {"crossing at the second's start", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 3}, 1, 0.5f, 0, {1, 0, 0}},
        {"sloped first segment", {0, 1, -1}, {0, 3, 1}, {-1, 7, 0}, {1, 7, 0}, 1, 0.5f, 0.5f, {0, 2, 0}},
        {"beyond the first's end", {0, 0, 0}, {1, 2, 0}, {3, 0, -1}, {3, 0, 1}, 2, 3, 0.5f, {3, 6, 0}},
    };
    for (const Case& c : cases)
    {
        Vector3 point;
        float s = -9, u = -9;
        EXPECT_EQ(QMP::intersectLinesXZ(point, c.p1, c.p2, c.q1, c.q2, &s, &u), c.result) << c.name;
        EXPECT_NEAR(s, c.s, 1e-6f) << c.name;
        EXPECT_NEAR(u, c.u, 1e-6f) << c.name;
        EXPECT_NEAR(point.x, c.point.x, 1e-6f) << c.name;
        EXPECT_NEAR(point.y, c.point.y, 1e-6f) << c.name;
        EXPECT_NEAR(point.z, c.point.z, 1e-6f) << c.name;
    }
    // Parallel in x and z, whatever the heights: 0 and nothing written.
    Vector3 point{7, 7, 7};
    float s = 42;
    EXPECT_EQ(QMP::intersectLinesXZ(point, {0, 0, 0}, {1, 5, 1}, {0, 0, 1}, {2, -3, 3}, &s, nullptr), 0);
    EXPECT_EQ(point.y, 7.0f);
    EXPECT_EQ(s, 42.0f);
}

} // namespace
