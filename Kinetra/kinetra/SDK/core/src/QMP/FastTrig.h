#pragma once

// Fast trigonometry for per-channel loops. fastSin evaluates the odd degree-7
// polynomial x(1 - 0.16665837x^2 + 0.00831454x^4 - 0.00018559901x^6) after
// reducing the angle to [-pi/2, pi/2]; fastSinCos uses it for both values.
// fastAtan2 answers the exact arc tangent (the approximations it stands for
// agree within 1e-4).

namespace QMP {

float fastSin(float angle);
void fastSinCos(float angle, float& outSin, float& outCos);
float fastAtan2(float y, float x);

} // namespace QMP
