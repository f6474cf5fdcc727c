#pragma once

// The limits that restrict how a touch interaction may move what it holds. A
// dynamic object's spec may carry them in its "INTERACTION_DATA"
// object; every Interaction holds its own copy. The positional part (distance
// limit, clamp box) is applied by Interaction::ApplyConstraints; the joint
// part (locked axes, drive rotation, bounds, locators) is read by the grabs
// when they build their joints.

#include "Camera/CameraGeometry.h"

#include <cstdint>

struct TavJSONValue;

struct InteractionConstraintSettings {
    // Axis order of the D6 joint.
    enum Axis : int32_t { kAxisX, kAxisY, kAxisZ, kAxisTwist, kAxisSwing1, kAxisSwing2, kAxisCount };
    // "X", "Y", "Z", "Twist", "Swing1", "Swing2".
    static const char* AxisName(int32_t axis);

    // Metres; above 0 the target is put at exactly this distance from the
    // reference point. Finite, never negative.
    float distanceLimit = 0.0f;
    // Corners of the clamp box (world); set by code only.
    Vector4 boxMinimum;
    Vector4 boxMaximum;
    bool clampX = false;
    bool clampY = false;
    bool clampZ = false;
    bool keepInObjectBounds = false;
    bool lockToLocators = false;
    bool lockedAxes[kAxisCount] = {};
    bool driveRotationSet = false;
    // Unit length.
    Quaternion driveRotation{0.0f, 0.0f, 0.0f, 1.0f};

    // Defaults, then the keys of `object`: "KeepInObjectBounds",
    // "LockToLocators" (booleans), "DistanceLimit" (a finite number, not
    // negative), "LockedAxis" (axis names, any case; an unknown name is
    // logged and ignored), "DriveQuat" (four finite numbers x, y, z, w,
    // normalised; zero length gives the identity). A value of the wrong type
    // or out of range is logged with its path ("INTERACTION_DATA/DistanceLimit")
    // and the default kept. Returns the number of values refused.
    int32_t Load(const TavJSONValue* object);
    // Both corners; all three clamp flags on.
    void SetBounds(const Vector4& minimum, const Vector4& maximum);
    // The y components of the corners; the y clamp flag alone.
    void SetHeightLimits(float minimumY, float maximumY);
};
