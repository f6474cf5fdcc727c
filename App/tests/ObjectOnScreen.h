#pragma once

// Where the main camera shows an object of the world, for the touches the
// game tests make on it.

#include "HeadlessGame.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Entity.h"
#include "HeadlessDriver.h"
#include "Interactions/InteractionCamera.h"

#include <cmath>
#include <algorithm>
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
            if (tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) == static_cast<const Entity*>(&object) &&
                !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb)) {
                *out = at;
                best = score;
                found = true;
            }
        }
    return found;
}

// A pixel where a finger would touch the object itself and not the Tumbo in
// front of it, anywhere the screen shows its bounds at least `margin` pixels
// inside every edge (clear of the screens' buttons there): of those, the one
// nearest the middle of the screen, or to where it shows `aim` (a point of
// the world) when one is given. `gesture` is the touch's kind as the game
// picks for it: 0 a tap, 1 a hold (which takes only the shapes a finger may
// hold). False when the screen shows no such part of it.
inline bool FingerOnObjectInView(const DynamicObject& object, int width, int height, platform::shell::Point* out,
                                 int32_t gesture = 0, const QMP::Vector3* aim = nullptr, float margin = 24.0f)
{
    float min[3];
    float max[3];
    object.GetWorldBounds(min, max);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float left = w, right = 0.0f, top = h, bottom = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        platform::shell::Point at;
        if (!ScreenPixel(QMP::Vector3((corner & 1) ? max[0] : min[0], (corner & 2) ? max[1] : min[1],
                                      (corner & 4) ? max[2] : min[2]),
                         width, height, &at))
            return false;
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        top = std::min(top, at.y);
        bottom = std::max(bottom, at.y);
    }
    left = std::max(left, margin);
    top = std::max(top, margin);
    right = std::min(right, w - margin);
    bottom = std::min(bottom, h - margin);
    platform::shell::Point towards{0.5f * w, 0.5f * h};
    if (aim && !ScreenPixel(*aim, width, height, &towards))
        return false;
    bool found = false;
    float best = 0.0f;
    for (float y = top; y <= bottom; y += 6.0f)
        for (float x = left; x <= right; x += 6.0f) {
            const float cx = x - towards.x, cy = y - towards.y;
            const float score = cx * cx + cy * cy;
            if (found && score >= best)
                continue;
            InteractionCamera::ObjectPick pick;
            InteractionCamera::TouchedLimb limb;
            if (tavtest::GameCamera().PickObject(x, y, gesture, &pick) == static_cast<const Entity*>(&object) &&
                !tavtest::GameCamera().GetTouchedLimb(x, y, &limb)) {
                *out = {x, y};
                best = score;
                found = true;
            }
        }
    return found;
}

// One drag of the view by a finger on bare ground, as a player brings a
// part of the world into it: the ground is drawn from where that part shows
// (`shown`, on the screen or off it) towards where it is wanted (by
// DragTowardsTheMiddle, the middle of the screen), as far as it is from it
// (256 pixels at most) over 16 frames, and the view is left to settle. The
// finger goes down near the middle of the screen, or on the row `startRow`
// when one is given (the floor near the screen's bottom, say, when the
// objects in the middle move across a finger dragged beside them). False
// when it already shows there or no bare ground was there to drag.
inline bool DragTowards(platform::shell::HeadlessDriver& driver, const platform::shell::Point& shown,
                        const platform::shell::Point& wanted, int width, int height, uint64_t finger = 2,
                        float startRow = -1.0f)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float dx = wanted.x - shown.x, dy = wanted.y - shown.y;
    const float length = std::hypot(dx, dy);
    if (length < 1.0f)
        return false;
    // No further than the object is from the middle, 16 pixels a frame
    // at most.
    const float stride = std::min(16.0f, length / 16.0f);
    dx /= length;
    dy /= length;
    // Bare ground a drag can start on, near a point as far behind the
    // middle of the screen as the drag goes beyond it.
    bool bare = false;
    platform::shell::Point at{};
    const float row = startRow >= 0.0f ? startRow : 0.5f * h;
    for (int ring = 0; ring <= 6 && !bare; ++ring)
        for (int k = 0; k < 8 && !bare; ++k) {
            const float angle = 0.785398f * static_cast<float>(k);
            at = {0.5f * w - 8.0f * stride * dx + 24.0f * static_cast<float>(ring) * std::cos(angle),
                  row - 8.0f * stride * dy + 24.0f * static_cast<float>(ring) * std::sin(angle)};
            InteractionCamera::ObjectPick pick;
            InteractionCamera::TouchedLimb limb;
            bare = at.x > 0.0f && at.y > 0.0f && at.x < w && at.y < h &&
                   !tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) &&
                   !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb);
        }
    if (!bare)
        return false;
    driver.TouchBegan(finger, at);
    driver.Step(2);
    for (int i = 0; i < 16; ++i) {
        at = {at.x + stride * dx, at.y + stride * dy};
        driver.TouchMoved(finger, at);
        driver.Step(2);
    }
    driver.TouchEnded(finger);
    driver.Step(60);
    return true;
}

inline bool DragTowardsTheMiddle(platform::shell::HeadlessDriver& driver, const platform::shell::Point& shown,
                                 int width, int height, uint64_t finger = 2)
{
    return DragTowards(driver, shown, {0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height)}, width,
                       height, finger);
}

// The view dragged (DragTowardsTheMiddle), as a player brings an object
// into it, until FingerOnObjectInView finds the object (near `aim` when one
// is given, for the gesture). At most `drags` drags; false when they never
// brought it in (or the camera cannot show it at all, or no bare ground was
// there to drag). `margin` is FingerOnObjectInView's: a larger one brings
// the object further in.
inline bool DragObjectIntoView(platform::shell::HeadlessDriver& driver, const DynamicObject& object, int width,
                               int height, platform::shell::Point* out, int32_t gesture = 0,
                               const QMP::Vector3* aim = nullptr, int drags = 8, uint64_t finger = 2,
                               float margin = 24.0f)
{
    for (int drag = 0; drag < drags; ++drag) {
        if (FingerOnObjectInView(object, width, height, out, gesture, aim, margin))
            return true;
        platform::shell::Point shown;
        if (!ObjectPixel(object, width, height, &shown) || !DragTowardsTheMiddle(driver, shown, width, height, finger))
            return false;
    }
    return FingerOnObjectInView(object, width, height, out, gesture, aim, margin);
}

// The view dragged (DragTowardsTheMiddle) until a point of the world shows
// at least `margin` pixels inside every edge of the screen, as a player
// brings a part of an object into the view to look at it; its pixel in
// `out`. At most `drags` drags; false when they never brought it in.
inline bool DragPointIntoView(platform::shell::HeadlessDriver& driver, const QMP::Vector3& point, int width,
                              int height, float margin, platform::shell::Point* out, int drags = 8,
                              uint64_t finger = 2)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int drag = 0;; ++drag) {
        if (!ScreenPixel(point, width, height, out))
            return false;
        if (out->x >= margin && out->y >= margin && out->x <= w - margin && out->y <= h - margin)
            return true;
        if (drag == drags || !DragTowardsTheMiddle(driver, *out, width, height, finger))
            return false;
    }
}

// The object out to be placed carried by a finger in the place panel's
// mode, as a player moves it before tapping Place: the finger put down on
// it (above `panelTop`, the place panel's top row) and held, then moved a
// few pixels a frame, across the screen to where the ground point (x, z)
// shows and up the screen to take it further off or down to bring it
// nearer, until the object's middle stands within `within` metres of that
// point; then lifted. When the finger nears the panel or the top of the
// screen it is lifted and put down on the object again, as a player takes
// a fresh hold. False when the screen shows no part of the object to put
// the finger on or it never came there.
inline bool CarryInPlaceMode(platform::shell::HeadlessDriver& driver, const DynamicObject& object, float x, float z,
                             int width, int height, float panelTop, float within = 0.15f, uint64_t finger = 7)
{
    const auto offBy = [&object, x, z] {
        const QMP::Vector3 p = object.GetPosition();
        return std::hypot(p.x - x, p.z - z);
    };
    for (int hold = 0; hold < 6 && offBy() >= within; ++hold) {
        platform::shell::Point at;
        if (!FingerOnObjectInView(object, width, height, &at) || at.y >= panelTop - 24.0f)
            return false;
        driver.TouchBegan(finger, at);
        driver.Step(40);
        for (int i = 0; i < 240 && offBy() >= within; ++i) {
            const QMP::Vector3 p = object.GetPosition();
            platform::shell::Point over;
            if (ScreenPixel(QMP::Vector3(x, p.y, p.z), width, height, &over))
                at.x = std::clamp(over.x, at.x - 8.0f, at.x + 8.0f);
            // Up to 4 pixels a frame, fewer near the spot: on a small screen
            // a pixel of the finger takes the object some 0.1 m.
            const float dz = p.z - z;
            if (std::fabs(dz) > 0.5f * within) {
                const float step = std::clamp(8.0f * std::fabs(dz), 0.5f, 4.0f);
                at.y += dz > 0.0f ? -step : step;
            }
            if (at.y < 24.0f || at.y > panelTop - 24.0f || at.x < 24.0f || at.x > static_cast<float>(width) - 24.0f)
                break;
            driver.TouchMoved(finger, at);
            driver.Step(1);
        }
        driver.TouchEnded(finger);
        driver.Step(30);
    }
    return offBy() < within;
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
