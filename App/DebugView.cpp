/*
 * Turns a camera given as eye, direction and lens into drawing data in two ways: matrices for a
 * renderer, and a direct projection of one point at a time. Both take their axes from the same
 * helper and use the same lens formula, so their results agree. One view is kept as shared state;
 * it starts as the fixed figure view and the setter replaces it whole.
 */
#include "DebugView.h"

#include "TavMatrix.h"

#include <cmath>

namespace debugoverlay {

namespace {

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The view's right and up axes (up keeps to the world's y).
void Axes(const View& view, float right[3], float up[3])
{
    // forward must not be parallel to the world's y, or the cross product is zero and neither axis
    // exists. For forward (0, 0, -1), right comes out as (1, 0, 0) and up as (0, 1, 0).
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    Cross(view.forward, worldUp, right);
    NormaliseVector(right);
    // Needs no scaling: right and forward are perpendicular unit vectors here.
    Cross(right, view.forward, up);
}

View g_active = FigureView();

} // namespace

void NormaliseVector(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

View FigureView()
{
    static constexpr float kFigureEye[3] = {2.2f, 1.6f, 3.6f};
    static constexpr float kFigureTarget[3] = {0.0f, 0.9f, 0.0f};
    View view{};
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = kFigureEye[i];
        view.forward[i] = kFigureTarget[i] - kFigureEye[i];
    }
    NormaliseVector(view.forward);
    view.fieldOfView = 0.8726646f; // 50 degrees
    view.nearClip = 0.1f;
    view.farClip = 60.0f;
    return view;
}

const View& ActiveView()
{
    return g_active;
}

void SetActiveView(const View& view)
{
    g_active = view;
}

void ViewMatrices(const View& view, float aspect, TavMatrix* frame, TavMatrix* projection)
{
    float right[3], up[3];
    Axes(view, right, up);
    for (int j = 0; j < 3; ++j) {
        frame->rows[0][j] = right[j];
        frame->rows[1][j] = up[j];
        frame->rows[2][j] = view.forward[j];
        frame->rows[3][j] = view.eye[j];
    }
    // The scale that puts the edge of the field of view at clip y = w: 50 degrees gives 1 / tan(25
    // degrees), about 2.14.
    const float f = 1.0f / std::tan(view.fieldOfView / 2.0f);
    const float n = view.nearClip, r = view.farClip;
    *projection = TavMatrix();
    projection->rows[0][0] = f / (aspect > 0.0f ? aspect : 1.0f);
    projection->rows[1][1] = f;
    projection->rows[2][2] = (r + n) / (n - r);
    projection->rows[2][3] = -1.0f;
    projection->rows[3][2] = 2.0f * r * n / (n - r);
    projection->rows[3][3] = 0.0f;
}

void ProjectPoint(const View& view, float aspect, const float point[3], float out[4])
{
    float right[3], up[3];
    Axes(view, right, up);
    const float f = 1.0f / std::tan(view.fieldOfView / 2.0f);
    const float d[3] = {point[0] - view.eye[0], point[1] - view.eye[1], point[2] - view.eye[2]};
    const float x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
    const float y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    const float z = d[0] * view.forward[0] + d[1] * view.forward[1] + d[2] * view.forward[2];
    const float n = view.nearClip, r = view.farClip;
    out[0] = x * f / (aspect > 0.0f ? aspect : 1.0f);
    out[1] = y * f;
    // z is positive ahead here, while the projection matrix takes it negative, hence the mirrored
    // signs. z = n gives -n and z = r gives r, so after the division by w depth runs from -1 to 1.
    out[2] = (z * (r + n) - 2.0f * r * n) / (r - n);
    out[3] = z;
}

} // namespace debugoverlay
