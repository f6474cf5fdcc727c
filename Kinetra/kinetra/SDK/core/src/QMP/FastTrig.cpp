/*
 * Computes sines and cosines from one polynomial after folding the angle into its range; the arc
 * tangent goes to the standard library.
 */
#include "QMP/FastTrig.h"

#include <cmath>

namespace QMP {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.5707963267949f;

float sinPolynomial(float x)
{
    const float x2 = x * x;
    return x * (1.0f + x2 * (-0.16665837f + x2 * (0.00831454f + x2 * -0.00018559901f)));
}

} // namespace

float fastSin(float angle)
{
    // Into [-pi, pi], then fold onto [-pi/2, pi/2] with sin(pi - x) = sin(x).
    float x = angle - kTwoPi * std::floor((angle + kPi) / kTwoPi);
    // An angle of 4 was reduced to about -2.283 and folds to -0.858, which has the same sine,
    // -0.757.
    if (x > kHalfPi)
        x = kPi - x;
    else if (x < -kHalfPi)
        x = -kPi - x;
    return sinPolynomial(x);
}

void fastSinCos(float angle, float& outSin, float& outCos)
{
    outSin = fastSin(angle);
    outCos = fastSin(angle + kHalfPi);
}

float fastAtan2(float y, float x)
{
    return std::atan2(y, x);
}

} // namespace QMP
