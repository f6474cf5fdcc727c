#include "StatueTipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A body pivoting about the edge of its base after a level push: the angle
// phi of the line from the edge to the centre of mass off the vertical
// (positive: the centre inside the edge) starts at atan(d / c) and turns
// at -J h / I; gravity turns it back at m g R sin(phi) / I. Whether it
// comes over the edge (phi reaches 0) before it rocks back.
bool Tips(const StatueTipping::Body& body, float impulse, float pushHeight, float g)
{
    const double c = body.centreHeight, d = body.edgeDistance, m = body.mass;
    const double r = std::sqrt(c * c + d * d);
    const double inertia = body.inertiaAboutCentre + m * r * r;
    double phi = std::atan2(d, c);
    double rate = -double(impulse) * pushHeight / inertia;
    const double dt = 1e-6;
    for (int i = 0; i < 20000000; ++i) {
        rate += m * g * r * std::sin(phi) / inertia * dt;
        phi += rate * dt;
        if (phi <= 0.0)
            return true;
        if (rate >= 0.0)
            return false;
    }
    return false;
}

// Bodies tall and squat, light and heavy, pushed high and low: a push a
// hundredth over the impulse found tips each over, one a hundredth under
// rocks it back onto its base.
TEST(StatueTipping, APushJustOverTheTippingImpulseTipsTheBodyAndOneJustUnderDoesNot)
{
    struct Case {
        StatueTipping::Body body;
        float pushHeight;
    };
    // A uniform 0.4 x 1 m block of 10 kg: about its centre m (a^2 + h^2) / 12.
    const StatueTipping::Body block{10.0f, 10.0f * (0.16f + 1.0f) / 12.0f, 0.5f, 0.2f};
    const Case cases[] = {
        {block, 1.0f},
        {block, 0.5f},
        {{35.0f, 2.1f, 0.55f, 0.09f}, 0.8f},
        {{35.0f, 2.1f, 0.55f, 0.3f}, 0.8f},
        {{200.0f, 0.0f, 1.2f, 0.05f}, 2.0f},
    };
    for (const Case& c : cases) {
        const float j = StatueTipping::TippingImpulse(c.body, c.pushHeight, 9.81f);
        SCOPED_TRACE(testing::Message() << "mass " << c.body.mass << ", edge " << c.body.edgeDistance
                                        << " m, pushed at " << c.pushHeight << " m: " << j << " N s");
        ASSERT_TRUE(std::isfinite(j));
        ASSERT_GT(j, 0.0f);
        EXPECT_TRUE(Tips(c.body, 1.01f * j, c.pushHeight, 9.81f));
        EXPECT_FALSE(Tips(c.body, 0.99f * j, c.pushHeight, 9.81f));
    }
    // The block pushed at its top: 5.41 N s (worked by hand).
    EXPECT_NEAR(StatueTipping::TippingImpulse(block, 1.0f, 9.81f), 5.41f, 0.01f);
    // Pushed half as high it takes twice the impulse; a wider base takes more.
    EXPECT_NEAR(StatueTipping::TippingImpulse(block, 0.5f, 9.81f),
                2.0f * StatueTipping::TippingImpulse(block, 1.0f, 9.81f), 1e-4f);
    StatueTipping::Body wide = block;
    wide.edgeDistance = 0.3f;
    EXPECT_GT(StatueTipping::TippingImpulse(wide, 1.0f, 9.81f), StatueTipping::TippingImpulse(block, 1.0f, 9.81f));
}

// A body leaning over its edge already falls at any push; a body that
// cannot be read is tipped by none.
TEST(StatueTipping, ABodyOverItsEdgeTipsAtAnyPushAndOneThatCannotBeReadAtNone)
{
    EXPECT_EQ(StatueTipping::TippingImpulse({10.0f, 1.0f, 0.5f, 0.0f}, 1.0f, 9.81f), 0.0f);
    EXPECT_EQ(StatueTipping::TippingImpulse({10.0f, 1.0f, 0.5f, -0.1f}, 1.0f, 9.81f), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        StatueTipping::Body body;
        float pushHeight;
        float g;
    } bad[] = {
        {{0.0f, 1.0f, 0.5f, 0.2f}, 1.0f, 9.81f},  {{-3.0f, 1.0f, 0.5f, 0.2f}, 1.0f, 9.81f},
        {{nan, 1.0f, 0.5f, 0.2f}, 1.0f, 9.81f},   {{10.0f, -1.0f, 0.5f, 0.2f}, 1.0f, 9.81f},
        {{10.0f, nan, 0.5f, 0.2f}, 1.0f, 9.81f},  {{10.0f, 1.0f, 0.0f, 0.2f}, 1.0f, 9.81f},
        {{10.0f, 1.0f, inf, 0.2f}, 1.0f, 9.81f},  {{10.0f, 1.0f, 0.5f, nan}, 1.0f, 9.81f},
        {{10.0f, 1.0f, 0.5f, 0.2f}, 0.0f, 9.81f}, {{10.0f, 1.0f, 0.5f, 0.2f}, nan, 9.81f},
        {{10.0f, 1.0f, 0.5f, 0.2f}, 1.0f, 0.0f},  {{10.0f, 1.0f, 0.5f, 0.2f}, 1.0f, inf},
    };
    for (const auto& b : bad)
        EXPECT_EQ(StatueTipping::TippingImpulse(b.body, b.pushHeight, b.g), inf)
            << b.body.mass << " " << b.body.inertiaAboutCentre << " " << b.body.centreHeight << " "
            << b.body.edgeDistance << " " << b.pushHeight << " " << b.g;
}

} // namespace
