#pragma once

// The weighted blend of several poses of one channel worked out in doubles,
// what the multi-source blends are held to: each attitude taken on the first
// one's side (negated where its dot product with the first is below 0), the
// sum normalised; the positions summed by weight, the fourth float 0.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cmath>
#include <cstddef>

namespace blendtest {

struct Pose
{
    QMP::Quat att;
    QMP::Vector3 pos;
};

inline Pose weightedReference(const Pose* poses, const double* weights, size_t count)
{
    double q[4] = {0, 0, 0, 0};
    double p[3] = {0, 0, 0};
    const QMP::Quat& first = poses[0].att;
    for (size_t j = 0; j < count; ++j)
    {
        const QMP::Quat& a = poses[j].att;
        const double dot =
            double(first.x) * a.x + double(first.y) * a.y + double(first.z) * a.z + double(first.w) * a.w;
        const double w = dot < 0.0 ? -weights[j] : weights[j];
        q[0] += w * a.x;
        q[1] += w * a.y;
        q[2] += w * a.z;
        q[3] += w * a.w;
        p[0] += weights[j] * poses[j].pos.x;
        p[1] += weights[j] * poses[j].pos.y;
        p[2] += weights[j] * poses[j].pos.z;
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {{float(q[0] / length), float(q[1] / length), float(q[2] / length), float(q[3] / length)},
            {float(p[0]), float(p[1]), float(p[2]), 0.0f}};
}

} // namespace blendtest
