/*
 * Scales and sums whole limb controls through the SR::blend helpers.
 */
#include "QMBipedBehaviours/Limbs/LimbControl.h"

namespace QMBipedBehaviours {

LimbControl LimbControl::operator*(float s) const
{
    // Its floats start uninitialised, so scaledCopy must write them all.
    LimbControl result;
    SR::blend::scaledCopy(result, *this, s);
    return result;
}

LimbControl& LimbControl::operator+=(const LimbControl& other)
{
    // Factor 1, since stored targets already carry their weights.
    SR::blend::addScaled(*this, other, 1.0f);
    return *this;
}

LimbControl& LimbControl::operator*=(float s)
{
    SR::blend::scaleInPlace(*this, s);
    return *this;
}

} // namespace QMBipedBehaviours
