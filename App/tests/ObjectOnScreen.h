#pragma once

// Where the main camera shows an object of the world, for the touches the
// game tests make on it.

#include "HeadlessGame.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Entity.h"
#include "HeadlessDriver.h"
#include "Interactions/InteractionCamera.h"

#include <cstdint>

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

// A pixel where a finger would touch the object itself and not the Tumbo in
// front of it, within 48 pixels of the middle of its bounds: of those, the
// one nearest the middle of the screen, clear of the screens' buttons at its
// edges. False when the screen shows no part of it to touch.
inline bool FingerOnObject(const DynamicObject& object, int width, int height, platform::shell::Point* out)
{
    platform::shell::Point middle;
    if (!ObjectPixel(object, width, height, &middle))
        return false;
    bool found = false;
    float best = 0.0f;
    for (int dy = -48; dy <= 48; dy += 4)
        for (int dx = -48; dx <= 48; dx += 4) {
            const platform::shell::Point at{middle.x + static_cast<float>(dx), middle.y + static_cast<float>(dy)};
            if (at.x < 1.0f || at.y < 1.0f || at.x >= static_cast<float>(width - 1) ||
                at.y >= static_cast<float>(height - 1))
                continue;
            const float cx = at.x - 0.5f * static_cast<float>(width), cy = at.y - 0.5f * static_cast<float>(height);
            const float score = cx * cx + cy * cy;
            if (found && score >= best)
                continue;
            InteractionCamera::ObjectPick pick;
            InteractionCamera::TouchedLimb limb;
            if (InteractionCamera::PickObject(at.x, at.y, 0, &pick) == static_cast<const Entity*>(&object) &&
                !InteractionCamera::GetTouchedLimb(at.x, at.y, &limb)) {
                *out = at;
                best = score;
                found = true;
            }
        }
    return found;
}

// A finger's quick tap on the object where FingerOnObject finds it, and the
// frame that takes the tap; false (nothing touched) when the screen shows no
// part of it to touch.
inline bool TapObject(platform::shell::HeadlessDriver& driver, const DynamicObject& object, int width, int height,
                      uint64_t finger = 1)
{
    platform::shell::Point at;
    if (!FingerOnObject(object, width, height, &at))
        return false;
    driver.TouchBegan(finger, at);
    driver.Step(2);
    driver.TouchEnded(finger);
    driver.Step(2);
    return true;
}

} // namespace tavtest
