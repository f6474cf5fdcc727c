#pragma once

// Points, sizes and rectangles of the shell, in points (a point is `scale`
// pixels of the screen).

namespace platform::shell {

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
};

struct Size
{
    float width = 0.0f;
    float height = 0.0f;
};

struct Rect
{
    Point origin;
    Size size;
};

// Interface orientations, with the values the engine expects of the platform.
enum InterfaceOrientation : int
{
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

// Orientation mask bits: 1 << orientation.
enum InterfaceOrientationMask : unsigned
{
    kOrientationMaskPortrait = 1u << kOrientationPortrait,                     // 2
    kOrientationMaskPortraitUpsideDown = 1u << kOrientationPortraitUpsideDown, // 4
    kOrientationMaskLandscapeRight = 1u << kOrientationLandscapeRight,         // 8
    kOrientationMaskLandscapeLeft = 1u << kOrientationLandscapeLeft,           // 16
    kOrientationMaskLandscape = kOrientationMaskLandscapeLeft | kOrientationMaskLandscapeRight,
    kOrientationMaskAllButUpsideDown = kOrientationMaskLandscape | kOrientationMaskPortrait,
    kOrientationMaskAll = kOrientationMaskAllButUpsideDown | kOrientationMaskPortraitUpsideDown,
};

inline bool IsLandscape(int orientation)
{
    return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
}

} // namespace platform::shell
