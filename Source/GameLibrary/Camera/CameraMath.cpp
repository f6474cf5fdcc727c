/*
 * Converts between screen positions and world space by multiplying row vectors with a
 * view-projection matrix. Going into the world needs the inverse, which is worked out afresh on
 * each call. Going to the screen takes one multiply and a divide by w.
 */
#include "CameraMath.h"

#include "TavMatrix.h"

#include <cmath>
#include <limits>

namespace {

Vector4 RowTimesMatrix(const Vector4& v, const TavMatrix& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.rows[0][j] + in[1] * m.rows[1][j] + in[2] * m.rows[2][j] + in[3] * m.rows[3][j];
    return {out[0], out[1], out[2], out[3]};
}

} // namespace

CameraRay CameraMath::ScreenPointToRay(const Vector4& eye, const TavMatrix& viewProjection, float screenX,
                                       float screenY)
{
    TavMatrix inverse;
    const float determinant = TavMatrix::Determinant(viewProjection);
    // A NaN determinant fails this test too. The NaN matrix makes origin x, y and z NaN; d2 > 0 is
    // then false, so direction keeps its zero default.
    if (std::fabs(determinant) >= 0.0005f) {
        TavMatrix::Adjugate(&inverse, viewProjection);
        const float scale = 1.0f / determinant;
        for (auto& row : inverse.rows)
            for (float& value : row)
                value *= scale;
    } else {
        for (auto& row : inverse.rows)
            for (float& value : row)
                value = std::numeric_limits<float>::quiet_NaN();
    }
    // Clip depth 0 is the near plane. Screen (0.25, 0.25) becomes (-0.5, 0.5), with y flipped.
    const Vector4 clip(2.0f * screenX - 1.0f, 1.0f - 2.0f * screenY, 0.0f, 1.0f);
    Vector4 origin = RowTimesMatrix(clip, inverse);
    const float invW = 1.0f / origin.w;
    origin = Vector4(origin.x * invW, origin.y * invW, origin.z * invW, 1.0f);

    CameraRay ray;
    ray.origin = origin;
    const Vector4 d(origin.x - eye.x, origin.y - eye.y, origin.z - eye.z, 0.0f);
    const float d2 = LengthSquared3(d);
    if (d2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(d2);
        ray.direction = Vector4(d.x * inv, d.y * inv, d.z * inv, 0.0f);
    }
    return ray;
}

// Divides by w without testing it, so the point has to be in front of the eye.
Vector4 CameraMath::ProjectToScreen(const TavMatrix& viewProjection, const Vector4& point)
{
    const Vector4 c = RowTimesMatrix(point, viewProjection);
    return {(c.x / c.w + 1.0f) * 0.5f, (1.0f - c.y / c.w) * 0.5f, 0.0f, 0.0f};
}

bool CameraMath::ProjectToPixels(const TavMatrix& viewProjection, const Vector4& point, float width, float height,
                                 Vector4* outPixels)
{
    const Vector4 clip = RowTimesMatrix(point, viewProjection);
    // The negated test refuses a NaN w too. Points past the screen edges still succeed: at width
    // 1920, x / w = 1.5 gives 960 * 2.5 = 2400.
    if (!outPixels || !(clip.w > 0.0f))
        return false;
    *outPixels = Vector4(width * 0.5f * (clip.x / clip.w + 1.0f), height * 0.5f * (1.0f - clip.y / clip.w), 0.0f, 0.0f);
    return true;
}
