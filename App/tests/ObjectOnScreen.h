#pragma once

// Where the main camera shows an object of the world, for the touches the
// game tests make on it.

#include "HeadlessGame.h"

#include "DynamicObject/DynamicObject.h"

namespace tavtest {

// The pixel where the main camera shows the middle of the object's bounds
// on a screen of `width` x `height` pixels; false when the camera cannot
// show it.
inline bool ObjectPixel(const DynamicObject& object, int width, int height, platform::shell::Point* out)
{
    float min[3];
    float max[3];
    object.GetWorldBounds(min, max);
    return ScreenPixel(QMP::Vector3((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f),
                       width, height, out);
}

} // namespace tavtest
