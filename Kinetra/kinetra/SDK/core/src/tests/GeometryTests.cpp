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

} // namespace
