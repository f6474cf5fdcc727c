#pragma once

// Small geometric helpers of the IK utilities.

#include "QMP/Vpu.h"

namespace QMRU::GeomUtils {

// Replaces (ioX, ioY) by the nearest point of the ellipse
// x^2 / radiusX^2 + y^2 / radiusY^2 = 1 (both radii > 0), from inside or
// outside. The search runs in the first quadrant on the half-angle tangent of
// the ellipse's parameter angle (Newton steps, at most 100, until a step is at
// most 1e-7); the input's signs are put back (0 counts as positive).
void closestPointOnEllipse(float& ioX, float& ioY, float radiusX, float radiusY);

// The same for four lanes; each lane gets the point closestPointOnEllipse
// gives. Answers the pass in which every lane had converged, or 101 when some
// lane had not after 100 passes.
int closestPointOnEllipse4(QMP::vpu::vector4_t& ioX, QMP::vpu::vector4_t& ioY, const QMP::vpu::vector4_t& radiusX,
                           const QMP::vpu::vector4_t& radiusY);

} // namespace QMRU::GeomUtils
