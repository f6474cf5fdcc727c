/*
 * Checks the camera's pose, plane, box and projection arithmetic against results worked out by
 * hand. Most of the pose and plane cases share one pose, a quarter turn about y with an offset, so
 * a swapped axis or a wrong order of rotating and moving shows in the numbers. The last two cases
 * build on the earlier ones: a lens yields six frustum planes, a pose carries them into the world,
 * and a box is classified against them. Angles are in radians, and the view looks along +z.
 */
#include "Camera/CameraGeometry.h"
#include "Camera/CameraProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so a turn of 90 degrees about
// an axis has this value both on that axis and in w.
constexpr float kS45 = 0.70710678f;

// Compares x, y and z but not w. The functions under test treat w differently (zeroed, left alone
// or carried along), so the cases check it separately where it matters.
void ExpectVector(const Vector4& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// (10, 20, 30) turned 90 degrees about y.
TargetPose TurnedPose()
{
    // This turn takes +z to +x and +x to -z, the two mappings the cases below rely on.
    return TargetPose(Vector4(10, 20, 30, 1), Quaternion(0, kS45, 0, kS45));
}

TEST(CameraGeometryTest, DefaultPoseHasNoPosition)
{
    TargetPose pose;
    // A NaN position marks a pose that was never placed. It takes isnan to see it, because NaN
    // compares unequal even to itself.
    EXPECT_TRUE(std::isnan(pose.position.x) && std::isnan(pose.position.w));
    EXPECT_FALSE(pose.HasPosition());
    EXPECT_EQ(pose.rotation.w, 1.0f);
    EXPECT_TRUE(TurnedPose().HasPosition());
}

TEST(CameraGeometryTest, ForwardOfRotations)
{
    // The rotated forward axis is (2(xz + wy), 2(yz - wx), 1 - 2(xx + yy)). For the first row, 2 *
    // 0.7071 * 0.7071 gives x = 1 and 1 - 2 * 0.5 gives z = 0.
    struct Case {
        Quaternion q;
        float x, y, z;
    } cases[] = {
        {Quaternion(0, kS45, 0, kS45), 1, 0, 0},
        {Quaternion(kS45, 0, 0, kS45), 0, -1, 0},
        {Quaternion(), 0, 0, 1},
        {Quaternion(0, 1, 0, 0), 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Filled with 9 so that a component the function failed to write would show up, w
        // included.
        Vector4 out(9, 9, 9, 9);
        RotateForwardByQuaternion(c.q, &out);
        ExpectVector(out, c.x, c.y, c.z);
        EXPECT_EQ(out.w, 0.0f);
        // The same as rotating (0, 0, 1) with the general formula.
        const Vector4 general = RotateVectorByQuaternion(c.q, Vector4(0, 0, 1, 0));
        ExpectVector(general, c.x, c.y, c.z);
    }
}

TEST(CameraGeometryTest, TransformPointRotatesThenMoves)
{
    const TargetPose pose = TurnedPose();
    // The x axis turns to (0, 0, -1), and adding (10, 20, 30) gives (10, 20, 29). Input and output
    // are the same vector, so the function must not read a component it has already overwritten.
    // The 7 in w must not survive either: the result has w = 0.
    Vector4 p(1, 0, 0, 7);
    TargetPose::TransformPoint(pose, p, &p); // in place
    ExpectVector(p, 10, 20, 29);
    EXPECT_EQ(p.w, 0.0f);
    Vector4 q;
    TargetPose::TransformPoint(pose, Vector4(0, 0, 1, 0), &q);
    ExpectVector(q, 11, 20, 30);
}

TEST(CameraGeometryTest, PlaneTransformKeepsSignedDistances)
{
    // The plane holds the points with dot(normal, p) = d, here z = 2, so the point at z = 7 lies 5
    // in front. After the transform the normal is +x and d = 2 + 10 = 12. The point moves to (17,
    // 16, 27), and 17 - 12 is 5 again.
    Plane plane;
    plane.normal = Vector4(0, 0, 1, 0);
    plane.d = 2;
    const TargetPose pose = TurnedPose();
    const Vector4 point(3, -4, 7, 1);
    const float before = plane.GetDistance(point);
    plane.Transform(pose);
    ExpectVector(plane.normal, 1, 0, 0);
    EXPECT_NEAR(plane.d, 12.0f, 1e-5f);
    Vector4 moved;
    TargetPose::TransformPoint(pose, point, &moved);
    EXPECT_NEAR(plane.GetDistance(moved), before, 1e-4f);
}

TEST(CameraGeometryTest, PlaneRayAndLineIntersections)
{
    Plane plane;
    // Set takes a normal and any point on the plane, and d is their dot product: 1 * 2 = 2.
    plane.Set(Vector4(0, 1, 0, 0), Vector4(5, 2, 5, 1)); // y = 2
    EXPECT_FLOAT_EQ(plane.d, 2.0f);
    // A value none of the hits produces, so a miss that still wrote to the output would be
    // noticed.
    const Vector4 untouched(-1, -1, -1, -1);
    // The hit lies at t = (2 - origin.y) / direction.y, so "ahead" has t = 2 and "behind" has t =
    // -2. A ray needs t strictly above 0, while a line takes any t. Starting on the plane is
    // therefore a miss for the ray and a hit for the line; a parallel direction misses for both.
    struct Case {
        const char* name;
        Vector4 origin, direction;
        bool ray, line;
        float hitY;
    } cases[] = {
        {"ahead", Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0), true, true, 2},
        {"behind", Vector4(0, 4, 0, 1), Vector4(0, 1, 0, 0), false, true, 2},
        {"parallel", Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 0), false, false, 0},
        {"on the plane (t = 0)", Vector4(0, 2, 0, 1), Vector4(0, 1, 0, 0), false, true, 2},
    };
    for (const Case& c : cases) {
        Vector4 out = untouched;
        EXPECT_EQ(plane.IntersectRay(c.origin, c.direction, &out), c.ray) << c.name;
        if (c.ray) {
            EXPECT_FLOAT_EQ(out.y, c.hitY) << c.name;
        } else {
            EXPECT_EQ(out.x, untouched.x) << c.name;
        }
        out = untouched;
        EXPECT_EQ(plane.IntersectLine(c.origin, c.direction, &out), c.line) << c.name;
        if (c.line) {
            EXPECT_FLOAT_EQ(out.y, c.hitY) << c.name;
        }
    }
    Vector4 foot(0, 0, 0, 42);
    // Returns the signed distance, 5 - 2 = 3, and writes the point moved back along the normal by
    // that much.
    EXPECT_FLOAT_EQ(plane.ProjectPoint(Vector4(1, 5, 3, 1), &foot), 3.0f);
    ExpectVector(foot, 1, 2, 3);
    EXPECT_EQ(foot.w, 42.0f); // w untouched
}

TEST(CameraGeometryTest, BoxCentreAndCorners)
{
    Aabb box;
    // The w lanes get values of their own to show that they are processed like the others: the
    // centre's w is (4 + 13) / 2 = 8.5.
    box.min = Vector4(1, 2, 3, 4);
    box.max = Vector4(5, 7, 11, 13);
    Vector4 centre;
    box.GetCentre(&centre);
    ExpectVector(centre, 3, 4.5f, 7);
    EXPECT_FLOAT_EQ(centre.w, 8.5f);
    Vector4 corners[8];
    box.GetCorners(corners);
    // The corner index is not a bit pattern of x, y and z: corner 7 has the greatest x and y but
    // the least z. Code that picks corners by index depends on this order. In the two corners
    // checked for w, it comes from the same bound as y.
    ExpectVector(corners[1], 1, 2, 11);
    EXPECT_EQ(corners[1].w, 4.0f);
    ExpectVector(corners[4], 1, 7, 3);
    EXPECT_EQ(corners[4].w, 13.0f);
    ExpectVector(corners[2], 5, 2, 11);
    ExpectVector(corners[7], 5, 7, 3);
    // Moving the centre keeps the size. The half extents are (2, 2.5, 4) with 4.5 in w, so around
    // the origin the minimum is their negative.
    box.SetCentre(Vector4(0, 0, 0, 0));
    ExpectVector(box.min, -2, -2.5f, -4);
    EXPECT_FLOAT_EQ(box.min.w, -4.5f);
}

TEST(CameraGeometryTest, BoxContainsAndClamp)
{
    Aabb box;
    box.min = Vector4(0, 0, 0, 0);
    box.max = Vector4(1, 2, 3, 0);
    EXPECT_TRUE(box.Contains(Vector4(1, 2, 3, 99))); // bounds included, w ignored
    EXPECT_FALSE(box.Contains(Vector4(1.001f, 1, 1, 0)));
    // Comparisons with NaN are false, so the test has to accept what lies within the bounds, not
    // reject what lies beyond them; the latter would let NaN through.
    EXPECT_FALSE(box.Contains(Vector4(NAN, 1, 1, 0)));
    Vector4 p(-5, 5, 9, 0);
    box.ClampX(&p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 5.0f); // only x
    box.Clamp(&p);
    ExpectVector(p, 0, 2, 3);
}

TEST(CameraGeometryTest, MoveToEncloseOnOneAxis)
{
    // In the first row the box keeps its width of 1 and moves by 2.5 - 1 = 1.5, just far enough
    // for its upper end to meet the other's. The last row does the same with the lower ends,
    // moving by -3.
    struct Case {
        float lo, hi, otherLo, otherHi, expectedLo, expectedHi;
    } cases[] = {
        {0, 1, 2, 2.5f, 1.5f, 2.5f},    // slides right to reach the other box
        {0, 1, -1, 3, -0.5f, 3.5f},     // the other is larger: grows symmetrically
        {0, 4, 1, 2, 0, 4},             // already encloses it
        {0, 1, -3, -2.5f, -3, -2},      // slides left
    };
    for (const Case& c : cases) {
        Aabb box, other;
        // The same interval on x, y and z lets one row check the three axes at once.
        box.min = Vector4(c.lo, c.lo, c.lo, 0);
        box.max = Vector4(c.hi, c.hi, c.hi, 0);
        other.min = Vector4(c.otherLo, c.otherLo, c.otherLo, 0);
        other.max = Vector4(c.otherHi, c.otherHi, c.otherHi, 0);
        box.MoveToEnclose(other);
        ExpectVector(box.min, c.expectedLo, c.expectedLo, c.expectedLo);
        ExpectVector(box.max, c.expectedHi, c.expectedHi, c.expectedHi);
    }
}

TEST(CameraGeometryTest, ProjectionMatrixAndPlanes)
{
    CameraProjection lens;
    // The field of view is horizontal: 1 / tan(0.5) = 1.8305 scales x, and 1.5 times that, 2.7457,
    // scales y. The depth terms come from near 2 and far 100: -100 / 98 = -1.0204 and -2 * 100 /
    // 98 = -2.0408.
    lens.Set(1.0f, 1.5f, 2.0f, 100.0f);
    const float expected[4][4] = {
        {1.8305f, 0, 0, 0}, {0, 2.7457f, 0, 0}, {0, 0, -1.0204f, -1}, {0, 0, -2.0408f, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(lens.matrix.rows[r][c], expected[r][c], 1e-4f) << r << "," << c;
    EXPECT_NEAR(lens.GetVerticalFieldOfView(), 1.0f / 1.5f, 1e-6f);

    // The normals point into the view, so a point inside has positive distances: z = 5 is 3 from
    // the near plane and 95 from the far one. The side planes hold cosine and sine of 0.5, half
    // the horizontal angle. The upper and lower ones use 1/3, half of what GetVerticalFieldOfView
    // returns.
    const float planes[6][4] = {{-0.8776f, 0, 0.4794f, 0}, {0.8776f, 0, 0.4794f, 0}, {0, -0.945f, 0.3272f, 0},
                                {0, 0.945f, 0.3272f, 0},   {0, 0, -1, -100},          {0, 0, 1, 2}};
    Plane camera[6], world[6];
    lens.BuildFrustumPlanes(camera);
    // With the camera at the origin and unturned, world and camera planes must agree. The position
    // is spelled out because a default pose holds NaN.
    Frustum::Build(lens, TargetPose(Vector4(0, 0, 0, 1), Quaternion()), world);
    for (int i = 0; i < 6; ++i) {
        for (const Plane* p : {&camera[i], &world[i]}) {
            ExpectVector(p->normal, planes[i][0], planes[i][1], planes[i][2], 1e-4f);
            EXPECT_NEAR(p->d, planes[i][3], 1e-4f) << i;
        }
    }

    // Each setter rebuilds the whole matrix.
    lens.SetAspectRatio(1.0f);
    EXPECT_NEAR(lens.matrix.rows[1][1], 1.8305f, 1e-4f);
    lens.SetFieldOfView(2.0f);
    EXPECT_NEAR(lens.matrix.rows[0][0], 1.0f / std::tan(1.0f), 1e-5f);
    // This term depends on near and far alone, so it shows that both outlived the two setters.
    EXPECT_NEAR(lens.matrix.rows[3][2], -2.0408f, 1e-4f);
}

TEST(CameraGeometryTest, BoxesAgainstTheView)
{
    CameraProjection lens;
    lens.Set(1.0f, 1.5f, 1.0f, 100.0f);
    const TargetPose identity(Vector4(0, 0, 0, 1), Quaternion());
    // The result is 0 with the box in view, 1 with no corner in view and 2 when it is partly in.
    // The box of 500 gets 1 although it surrounds the frustum, so 1 does not prove that box and
    // view are apart.
    struct Case {
        const char* name;
        Vector4 min, max;
        int expected;
    } cases[] = {
        {"inside", Vector4(-1, -1, 9, 0), Vector4(1, 1, 11, 0), 0},
        {"behind", Vector4(-1, -1, -11, 0), Vector4(1, 1, -9, 0), 1},
        {"beyond far", Vector4(-1, -1, 150, 0), Vector4(1, 1, 160, 0), 1},
        {"across near", Vector4(-1, -1, 0, 0), Vector4(1, 1, 5, 0), 2},
        {"around the whole frustum", Vector4(-500, -500, -500, 0), Vector4(500, 500, 500, 0), 1},
        {"corner on a plane", Vector4(0, 0, 1, 0), Vector4(1, 1, 5, 0), 2},
    };
    for (const Case& c : cases) {
        Aabb box;
        box.min = c.min;
        box.max = c.max;
        EXPECT_EQ(CameraUtilities::TestBoxInView(lens, identity, box), c.expected) << c.name;
    }

    // Turned half round, the camera sees what was behind it.
    Aabb behind;
    behind.min = Vector4(-1, -1, -11, 0);
    behind.max = Vector4(1, 1, -9, 0);
    EXPECT_EQ(CameraUtilities::TestBoxInView(lens, TargetPose(Vector4(0, 0, 0, 1), Quaternion(0, 1, 0, 0)), behind),
              0);

    // An empty list gives -1, a value apart from the three classifications, so callers can tell
    // "no planes" from "in view".
    TavArray<Plane> none;
    EXPECT_EQ(Frustum::ClassifyBoxAgainstList(none, behind), -1);
    TavArray<Plane> list;
    Plane planes[6];
    Frustum::Build(lens, identity, planes);
    for (const Plane& p : planes)
        list.PushBack(p);
    EXPECT_EQ(Frustum::ClassifyBoxAgainstList(list, behind), 1);
}

} // namespace
