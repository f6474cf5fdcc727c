/*
 * Turns short JSON texts into constraint settings and checks the loaded fields together with the
 * count of refused values. The later tests skip the JSON: they set constraints directly on a bare
 * interaction and look at what ApplyConstraints does to a target transform. No scene or touch list
 * is involved.
 */
#include "Interactions/Interaction.h"
#include "Interactions/InteractionConstraintSettings.h"

#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pp = platform::physics;

namespace {

// Reports a text that fails to parse with EXPECT, since gtest's ASSERT cannot be used in a
// function that returns a value; the load still runs after it.
InteractionConstraintSettings Load(const char* json, int32_t* outRefused = nullptr)
{
    TavJSON document;
    EXPECT_EQ(document.Parse(json, std::strlen(json)), 1) << json;
    InteractionConstraintSettings settings;
    settings.distanceLimit = 42.0f; // Load starts from the defaults
    const int32_t refused = settings.Load(document.GetRoot());
    if (outRefused)
        *outRefused = refused;
    return settings;
}

class Holder : public Interaction {
public:
    Holder() : Interaction(ExtendedTouchEvent()) {}
    void Update(float) override {}
};

// Index 0 is X, 1 is Y, 3 is twist and 5 is swing 2. In the third case the number 3 is refused and
// counted once, while the names around it still lock and the repeated Y is accepted. A bare string
// in place of the array is one refusal; a missing key is none.
TEST(InteractionConstraintSettingsTest, LockedAxisNamesIgnoreCaseAndUnknownNamesLockNothing)
{
    struct Case {
        const char* json;
        bool locked[6];
        int32_t refused;
    } cases[] = {
        {R"({"LockedAxis": ["tWiSt", "SWING2"]})", {false, false, false, true, false, true}, 0},
        {R"({"LockedAxis": ["Pitch"]})", {false, false, false, false, false, false}, 1},
        {R"({"LockedAxis": ["x", 3, "Y", "y"]})", {true, true, false, false, false, false}, 1},
        {R"({"LockedAxis": "X"})", {false, false, false, false, false, false}, 1},
        {R"({})", {false, false, false, false, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts at -1, which no case expects, so a count left unwritten fails the test.
        int32_t refused = -1;
        const InteractionConstraintSettings settings = Load(c.json, &refused);
        for (int axis = 0; axis < InteractionConstraintSettings::kAxisCount; ++axis)
            EXPECT_EQ(settings.lockedAxes[axis], c.locked[axis]) << InteractionConstraintSettings::AxisName(axis);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(settings.distanceLimit, 0.0f);
    }
}

// An all-zero rotation becomes the identity and still counts as set; [3, 0, 4, 0] has length 5 and
// becomes 0.6 and 0.8. 1e39 fits a double but not a float, so the whole rotation is refused as one
// value and the flag stays clear.
TEST(InteractionConstraintSettingsTest, DriveQuatIsNormalisedAndNonFiniteValuesKeepTheDefaults)
{
    struct Case {
        const char* json;
        bool set;
        float q[4];
        float distance;
        int32_t refused;
    } cases[] = {
        {R"({"DriveQuat": [0, 0, 0, 0]})", true, {0, 0, 0, 1}, 0.0f, 0},
        {R"({"DriveQuat": [0, 0, 0, 2]})", true, {0, 0, 0, 1}, 0.0f, 0},
        {R"({"DriveQuat": [3, 0, 4, 0]})", true, {0.6f, 0, 0.8f, 0}, 0.0f, 0},
        {R"({"DriveQuat": [1e39, 0, 0, 1]})", false, {0, 0, 0, 1}, 0.0f, 1},
        {R"({"DriveQuat": [1, 0, 0]})", false, {0, 0, 0, 1}, 0.0f, 1},
        {R"({"DistanceLimit": 1.5, "KeepInObjectBounds": true})", false, {0, 0, 0, 1}, 1.5f, 0},
        {R"({"DistanceLimit": 1e999})", false, {0, 0, 0, 1}, 0.0f, 1},
        {R"({"DistanceLimit": -1})", false, {0, 0, 0, 1}, 0.0f, 1},
        {R"({"DistanceLimit": "far"})", false, {0, 0, 0, 1}, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        int32_t refused = -1;
        const InteractionConstraintSettings settings = Load(c.json, &refused);
        EXPECT_EQ(settings.driveRotationSet, c.set);
        EXPECT_NEAR(settings.driveRotation.x, c.q[0], 1e-6f);
        EXPECT_NEAR(settings.driveRotation.y, c.q[1], 1e-6f);
        EXPECT_NEAR(settings.driveRotation.z, c.q[2], 1e-6f);
        EXPECT_NEAR(settings.driveRotation.w, c.q[3], 1e-6f);
        EXPECT_EQ(settings.distanceLimit, c.distance);
        EXPECT_EQ(refused, c.refused);
    }
    EXPECT_TRUE(Load(R"({"KeepInObjectBounds": true, "LockToLocators": true})").lockToLocators);
}

// Starting 3 and then 0.5 away along z, the target ends 1 from the reference both times, at z = 3
// + 1 = 4: the limit is a fixed distance, not just a maximum.
TEST(InteractionConstraintSettingsTest, DistanceLimitPutsTheTargetOnItsSphereNearerOrFarther)
{
    Holder holder;
    holder.constraints.distanceLimit = 1.0f;
    const pp::Transform reference(pp::Vec3(1.0f, 2.0f, 3.0f));
    const pp::Quat turned(0.0f, 1.0f, 0.0f, 0.0f);
    for (float away : {3.0f, 0.5f}) {
        pp::Transform target(pp::Vec3(1.0f, 2.0f, 3.0f + away), turned);
        holder.ApplyConstraints(target, reference);
        EXPECT_FLOAT_EQ(target.p.x, 1.0f);
        EXPECT_FLOAT_EQ(target.p.z, 4.0f);
        EXPECT_EQ(target.q.y, 1.0f); // the rotation is kept
    }
    // A target on the reference has no direction to move in, so it stays where it is.
    pp::Transform same = reference;
    holder.ApplyConstraints(same, reference);
    EXPECT_EQ(same.p, reference.p);
}

TEST(InteractionConstraintSettingsTest, ClampBoxTakesTheMaximumWhenInvertedAndHeightLimitsPassXAndZ)
{
    Holder holder;
    holder.constraints.SetHeightLimits(1.0f, 2.0f);
    pp::Transform target(pp::Vec3(-50.0f, 0.0f, 70.0f));
    holder.ApplyConstraints(target, pp::Transform());
    EXPECT_EQ(target.p, pp::Vec3(-50.0f, 1.0f, 70.0f));
    target.p.y = 5.0f;
    holder.ApplyConstraints(target, pp::Transform());
    EXPECT_EQ(target.p.y, 2.0f);

    // The new bounds replace the height limits, or y would end at 2. With y's minimum 5 above its
    // maximum 3, y = 4 gives 3; z = -2 is raised to 0.
    holder.constraints.SetBounds(Vector4(0, 5, 0, 0), Vector4(1, 3, 1, 0));
    target.p = pp::Vec3(0.5f, 4.0f, -2.0f);
    holder.ApplyConstraints(target, pp::Transform());
    EXPECT_EQ(target.p, pp::Vec3(0.5f, 3.0f, 0.0f));
}

} // namespace
