// Trails, strips and minigame rings without a device: the trail's ring of
// points, its base colour and flare while active and once stopped, the
// strip's side vectors and texture coordinates, and the rings' spin.

#include "VFX/GameRenderMinigameTarget.h"
#include "VFX/GameRenderSpecialEffects.h"
#include "VFX/RenderTrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Trails live in a list shared by all tests. Destroying the first one until none is left keeps a
// test's trails out of the next test's counts, even when an expectation fails. The head is fetched
// anew each time because the previous one is gone.
struct TrailGuard {
    ~TrailGuard()
    {
        while (RenderTrail::GetFirst())
            RenderTrail::Destroy(RenderTrail::GetFirst());
    }
};

const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};

TEST(RenderTrail, CapacityIsOnePointPerThirtiethOfASecondAndAtLeastTwo)
{
    TrailGuard guard;
    struct Case {
        float duration;
        int32_t capacity;
    };
    // Capacity is the duration times 30, with a fraction rounded up: 0.3 gives 9, and 0.31 gives
    // 9.3 and so 10. Zero, negative and very short durations are raised to 2.
    for (const Case& c : {Case{0.3f, 9}, Case{0.31f, 10}, Case{0.0f, 2}, Case{-1.0f, 2}, Case{0.01f, 2}}) {
        RenderTrail* trail = RenderTrail::Start(TrailColour::Gold, kOrigin, c.duration);
        EXPECT_EQ(trail->GetCapacity(), c.capacity) << c.duration;
        EXPECT_EQ(trail->GetPointCount(), 1);
        // Start has already placed one point, so these two would make three. In the cases with a
        // capacity of 2 the count must still stay within it.
        RenderTrail::AddPoint(trail, kOrigin);
        RenderTrail::AddPoint(trail, kOrigin);
        EXPECT_LE(trail->GetPointCount(), trail->GetCapacity());
    }
    // Newest first in the list.
    EXPECT_EQ(RenderTrail::GetCount(), 5);
}

TEST(RenderTrail, BaseColourFollowsTheFillAndSquaresOnceStopped)
{
    TrailGuard guard;
    RenderTrail* trail = RenderTrail::Start(TrailColour::Blue, kOrigin, 0.3f);
    float base[4];
    float half = 0.0f;
    EXPECT_EQ(trail->BuildVertices(base, &half), 0); // one point draws nothing
    const float step[4] = {0.1f, 0.0f, 0.0f, 1.0f};
    RenderTrail::AddPoint(trail, step);
    EXPECT_EQ(trail->BuildVertices(base, &half), 4);
    // Two points out of a capacity of nine give 2/9. While the trail is active the brightness
    // grows linearly with the fill and the half width stays at 0.165.
    EXPECT_FLOAT_EQ(base[0], 2.0f / 9.0f);
    EXPECT_FLOAT_EQ(half, 0.165f);
    // Eight more points would make ten in a ring of nine, so the oldest one, at the origin, drops
    // out. Nine points at two vertices each give 18.
    for (int i = 2; i < 10; ++i) {
        const float p[4] = {0.1f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        RenderTrail::AddPoint(trail, p);
    }
    EXPECT_EQ(trail->GetPointCount(), 9);
    EXPECT_EQ(trail->BuildVertices(base, &half), 18);
    EXPECT_FLOAT_EQ(base[0], 1.0f);
    // The head (the newest point, x 0.9) comes first.
    EXPECT_NEAR(trail->GetStripVertices()[0].x, 0.9f, 1e-5f);

    RenderTrail::Stop(trail);
    // An update of no time takes no point away, even after Stop.
    RenderTrail::UpdateAll(0.0f);
    EXPECT_EQ(trail->GetPointCount(), 9);
    // Once stopped, the trail loses a point every thirtieth of a second. Eight of nine remain, so
    // the colour is (8/9) squared, or 64/81, while the half width flares to 0.165 x 10/9, about
    // 0.183.
    RenderTrail::UpdateAll(1.0f / 30.0f);
    trail->BuildVertices(base, &half);
    EXPECT_FLOAT_EQ(base[0], 64.0f / 81.0f);
    EXPECT_FLOAT_EQ(half, 0.165f * (2.0f - 8.0f / 9.0f));
    RenderTrail::UpdateAll(1.0f / 30.0f);
    trail->BuildVertices(base, &half);
    EXPECT_FLOAT_EQ(base[0], 49.0f / 81.0f);
    // It goes in the first update that leaves it without points.
    for (int i = 0; i < 7; ++i)
        RenderTrail::UpdateAll(1.0f / 30.0f);
    // Two points went above and seven in the loop, so the ninth update empties the trail and
    // removes it from the list without a call to Destroy.
    EXPECT_EQ(RenderTrail::GetCount(), 0);
}

TEST(RenderTrail, RibbonBrightnessAndWidthAlongIt)
{
    struct Case {
        float t;
        float colour;
        float width;
    };
    // Brightness climbs from 0 near the start, holds at 1 through the middle and falls to 0 over
    // the second half. The width bulges above 1 early, is back at 1 by t 0.5 and closes to a point
    // at t 1.
    for (const Case& c : {Case{0.0f, 0.0f, 1.0f}, Case{0.05f, 0.5f, 1.6666666f}, Case{0.3f, 1.0f, 1.3076923f},
                          Case{0.5f, 1.0f, 1.0f}, Case{0.75f, 0.5f, 1.0f}, Case{1.0f, 0.0f, 0.0f}}) {
        float colour[4];
        RenderTrail::GetStripColour(c.t, colour);
        EXPECT_NEAR(colour[0], c.colour, 1e-5f) << c.t;
        EXPECT_EQ(colour[3], 1.0f);
        EXPECT_NEAR(RenderTrail::GetStripWidth(c.t), c.width, 1e-5f) << c.t;
    }
}

TEST(GameRenderStrip, ACurveOfSixteenPointsMakesThirtyTwoVerticesAlongItsLength)
{
    const float a[4] = {0, 0, 0, 1}, b[4] = {1, 1, 0, 1}, c[4] = {2, 0, 0, 1};
    float points[16][4];
    GameRenderSpecialEffects::CurvePoints(a, b, c, points);
    EXPECT_EQ(points[0][0], 0.0f);
    EXPECT_EQ(points[15][0], 2.0f);
    StripVertex vertices[32];
    const float white[4] = {1, 1, 1, 1};
    GameRenderSpecialEffects::BuildStrip(vertices, points, 16, white, nullptr, 0.1f, nullptr, 6.0f);
    EXPECT_EQ(vertices[0].s0, 0.0f);
    EXPECT_EQ(vertices[0].t0, 1.0f);
    EXPECT_EQ(vertices[1].t0, 0.0f);
    // u grows by 6 x the x-y distance between each point's neighbours.
    const float dx = points[1][0] - points[0][0], dy = points[1][1] - points[0][1];
    // Point 1 has points 0 and 2 as neighbours, and their distance is taken as twice the first
    // step. The first pair starts at 0, so this is the whole of the sum so far.
    EXPECT_NEAR(vertices[2].s0, 6.0f * 2.0f * std::sqrt(dx * dx + dy * dy), 1e-4f);
    for (int i = 1; i < 16; ++i)
        EXPECT_GT(vertices[2 * i].s0, vertices[2 * i - 2].s0);
}

TEST(GameRenderStrip, AHangingStringIsFlatAcrossXAndPinchesAtCoincidentPoints)
{
    // The points run straight down y, so the strip's width lies wholly along x. The 0.2 passed in
    // is the full distance between the two vertices of a pair, not half of it.
    const float points[4][4] = {{1, 3, 2, 1}, {1, 2, 2, 1}, {1, 1, 2, 1}, {1, 0, 2, 1}};
    StripVertex vertices[8];
    const float colour[4] = {0.85f, 0.85f, 0.85f, 0.65f};
    GameRenderSpecialEffects::BuildStrip(vertices, points, 4, colour, nullptr, 0.2f, nullptr, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(vertices[2 * i + 1].x - vertices[2 * i].x, 0.2f, 1e-6f) << i;
        EXPECT_EQ(vertices[2 * i].y, vertices[2 * i + 1].y);
        EXPECT_EQ(vertices[2 * i].z, 2.0f);
        EXPECT_EQ(vertices[2 * i].alpha, 0.65f);
    }
    // Coincident points give no direction to build a side vector from. The middle pair must
    // collapse to one place; a NaN would fail these comparisons, since it never equals itself.
    const float pinched[3][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    StripVertex three[6];
    GameRenderSpecialEffects::BuildStrip(three, pinched, 3, colour, nullptr, 0.2f, nullptr, 1.0f);
    EXPECT_EQ(three[2].x, three[3].x);
    EXPECT_EQ(three[2].y, three[3].y);
}

TEST(GameRenderMinigameTarget, TheTargetingRingTurnsOnceASecondAndScalesByTheRadius)
{
    // The phase is shared state that outlives a test, so taking it away from itself starts this
    // one at zero.
    GameRenderMinigameTarget::Update(-GameRenderMinigameTarget::GetPhase());
    for (int i = 0; i < 10; ++i)
        GameRenderMinigameTarget::Update(0.025f);
    EXPECT_NEAR(GameRenderMinigameTarget::GetPhase(), 0.25f, 1e-5f);
    float q[4];
    // For a turn about y, q[1] is the sine and q[3] the cosine of half the angle, so twice their
    // atan2 gives the angle back.
    GameRenderMinigameTarget::SpinQuaternion(GameRenderMinigameTarget::GetPhase(), q);
    // A quarter turn backwards about y: -90 degrees.
    EXPECT_NEAR(2.0f * std::atan2(q[1], q[3]) * 180.0f / 3.14159265f, -90.0f, 1e-3f);
    // 0.25 + 0.8 is 1.05, which wraps to 0.05 because the phase stays within one turn.
    GameRenderMinigameTarget::Update(0.8f);
    EXPECT_NEAR(GameRenderMinigameTarget::GetPhase(), 0.05f, 1e-5f);
    MinigameRingZone zone;
    zone.kind = 1;
    zone.radius = 0.5f;
    zone.position[0] = 3.0f;
    float m[16];
    GameRenderMinigameTarget::RingMatrix(zone, m);
    // A radius of 0.5 gives a scale of 1, the diameter. The phase is still 0.05 here, and a spin
    // of 18 degrees would bring m[0] down to about 0.95, so this matrix carries no turn.
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[12], 3.0f);
}

} // namespace
