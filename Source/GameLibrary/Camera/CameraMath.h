#pragma once

// Screen rays and screen projection through a camera's view-projection
// matrix. Screen points are fractions of the view (0 to 1, y downwards).

#include "CameraGeometry.h"

struct TavMatrix;

struct CameraRay {
    Vector4 origin;
    Vector4 direction;
};

namespace CameraMath {

// The ray from the eye through a screen point: its origin is the point on
// the near plane (w = 1), its direction the unit vector from the eye to it
// (w = 0; zero when the two coincide). A singular matrix (|determinant| below
// 0.0005) gives a NaN ray.
CameraRay ScreenPointToRay(const Vector4& eye, const TavMatrix& viewProjection, float screenX, float screenY);
// (u, v, 0, 0): the point (its w used as given; callers pass 1) projected to
// screen fractions with v downwards.
Vector4 ProjectToScreen(const TavMatrix& viewProjection, const Vector4& point);
// Pixels (x right, y down) of a point (callers pass w = 1) on a width x
// height screen; false, with out untouched, for a point whose clip w is not
// above 0 (behind the eye).
bool ProjectToPixels(const TavMatrix& viewProjection, const Vector4& point, float width, float height,
                     Vector4* outPixels);

} // namespace CameraMath
