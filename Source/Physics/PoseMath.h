#pragma once

// Rotations as the physics bodies compose them, on plain arrays: unit
// quaternions (x, y, z, w), vectors (x, y, z). The objects that place bodies
// compute their poses with these, so a pose they compute is the one the
// body's own arithmetic would give, to the bit. Outputs may alias inputs.

namespace PoseMath {

// The rotation of angle radians about a unit axis.
void FromAxisAngle(const float unitAxis[3], float angle, float out[4]);
// a * b: b applied first.
void Compose(const float a[4], const float b[4], float out[4]);
// v turned by q.
void Rotate(const float q[4], const float v[3], float out[3]);
// q divided by its length; a zero quaternion becomes the identity.
void Normalise(const float q[4], float out[4]);

} // namespace PoseMath
