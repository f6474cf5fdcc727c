/*
 * Fills the interaction limits from a JSON object and lets code set the clamp box. Load restores
 * the defaults first, then treats each key separately: a refused value is logged and counted, and
 * the remaining keys are still read. The clamp box has no JSON key, so Load also clears it;
 * SetBounds and SetHeightLimits must come after Load.
 */
#include "InteractionConstraintSettings.h"

#include "JsonHelpers.h"
#include "TavJSON.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Indexed by the Axis enum, so the order must match it: Load uses the index found here directly in
// lockedAxes.
constexpr const char* kAxisNames[InteractionConstraintSettings::kAxisCount] = {"X",     "Y",      "Z",
                                                                             "Twist", "Swing1", "Swing2"};

void Refuse(const char* key, const char* why)
{
    std::fprintf(stderr, "INTERACTION_DATA/%s: %s; the default is kept\n", key, why);
}

bool HasKey(const TavJSONValue* object, const char* key)
{
    for (size_t i = 0; i < object->count; ++i)
        if (object->keys && object->keys[i] && std::strcmp(object->keys[i], key) == 0)
            return true;
    return false;
}

} // namespace

const char* InteractionConstraintSettings::AxisName(int32_t axis)
{
    // An axis out of range gives an empty string rather than null, so the result can be printed.
    return axis >= 0 && axis < kAxisCount ? kAxisNames[axis] : "";
}

int32_t InteractionConstraintSettings::Load(const TavJSONValue* object)
{
    *this = InteractionConstraintSettings();
    // A null or non-object value is not counted as refused: the defaults stand and the result is
    // 0.
    if (!object || object->type != kTavJSONObject)
        return 0;
    int32_t refused = 0;
    const auto readBool = [&](const char* key, bool* out) {
        // A failed getter alone does not tell a missing key from a wrong type. HasKey does: a
        // missing key is silent, a present one is refused.
        if (!JsonHelpers::GetBool(object, key, out) && HasKey(object, key)) {
            Refuse(key, "not true or false");
            ++refused;
        }
    };
    readBool("KeepInObjectBounds", &keepInObjectBounds);
    readBool("LockToLocators", &lockToLocators);

    // Read into a local, so a refused number never reaches distanceLimit. NaN compares false with
    // 0, which is why the finite test is needed beside the sign test.
    float limit = 0.0f;
    if (JsonHelpers::GetFloat(object, "DistanceLimit", &limit)) {
        if (!std::isfinite(limit) || limit < 0.0f) {
            Refuse("DistanceLimit", "not a finite distance of 0 or more");
            ++refused;
        } else {
            distanceLimit = limit;
        }
    } else if (HasKey(object, "DistanceLimit")) {
        Refuse("DistanceLimit", "not a number");
        ++refused;
    }

    const TavJSONValue* axes = nullptr;
    if (JsonHelpers::GetArray(object, "LockedAxis", &axes)) {
        // Each element is judged alone: ["Y", "twist", "Q"] locks axes 1 and 3 and adds one
        // refusal. A repeated name just sets its flag again.
        for (size_t i = 0; i < axes->count; ++i) {
            const TavJSONValue* element = axes->values[i];
            int32_t found = -1;
            if (element && element->type == kTavJSONString && element->string)
                for (int32_t axis = 0; axis < kAxisCount && found < 0; ++axis)
                    if (strcasecmp(element->string, kAxisNames[axis]) == 0)
                        found = axis;
            if (found < 0) {
                std::fprintf(stderr, "INTERACTION_DATA/LockedAxis/%zu: \"%s\" names no axis; ignored\n", i,
                             element && element->type == kTavJSONString && element->string ? element->string
                                                                                            : "(not a string)");
                ++refused;
                continue;
            }
            lockedAxes[found] = true;
        }
    } else if (HasKey(object, "LockedAxis")) {
        Refuse("LockedAxis", "not an array");
        ++refused;
    }

    float q[4];
    if (JsonHelpers::GetQuaternion(object, "DriveQuat", q)) {
        // Summed in double because squares of large finite floats overflow float: 1e30 squared is
        // 1e60.
        const double length2 = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                               static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
        if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]) || !std::isfinite(q[3]) ||
            !std::isfinite(length2)) {
            Refuse("DriveQuat", "not four finite numbers");
            ++refused;
        } else {
            // Set for a zero-length quaternion too, which leaves the rotation at the identity, so
            // readers still see a drive rotation as given.
            driveRotationSet = true;
            if (length2 > 0.0) {
                // For (0,0,0,2) the squared length is 4 and the inverse 0.5, so (0,0,0,1) is
                // stored.
                const double inverse = 1.0 / std::sqrt(length2);
                driveRotation = Quaternion(static_cast<float>(q[0] * inverse), static_cast<float>(q[1] * inverse),
                                           static_cast<float>(q[2] * inverse), static_cast<float>(q[3] * inverse));
            }
        }
    } else if (HasKey(object, "DriveQuat")) {
        Refuse("DriveQuat", "not an array of four numbers");
        ++refused;
    }
    return refused;
}

void InteractionConstraintSettings::SetBounds(const Vector4& minimum, const Vector4& maximum)
{
    // The corners are not compared or reordered; the caller must pass the smaller values first.
    boxMinimum = minimum;
    boxMaximum = maximum;
    clampX = clampY = clampZ = true;
}

void InteractionConstraintSettings::SetHeightLimits(float minimumY, float maximumY)
{
    // The x and z corners and flags keep their values, so a call after SetBounds changes the
    // height range alone.
    boxMinimum.y = minimumY;
    boxMaximum.y = maximumY;
    clampY = true;
}
