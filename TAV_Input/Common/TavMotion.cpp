/*
 * Holds the state of a motion reader that has no sensor behind it: Initialise fills in the
 * constants and clears the samples, Update has nothing to read, and the getters return what is
 * stored. They do not check for initialisation, so gravity reads 0 before Initialise and after
 * Deinitialise.
 */
#include "TavMotion.h"

namespace {

struct MotionState {
    bool initialised = false;
    uint32_t enableFlags = 0;
    float gravity = 0.0f;
    // Rows of a 3x3 rotation: the reference attitude and its inverse.
    float reference[3][3] = {};
    float inverseReference[3][3] = {};
    TavMotion::Sample samples[TavMotion::kSampleCount];
    int32_t writePosition = 0;
    float mean[3] = {0.0f, 0.0f, 0.0f};
};

MotionState& State()
{
    static MotionState state;
    return state;
}

void SetIdentity(float (&m)[3][3])
{
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

} // namespace

void TavMotion::Initialise()
{
    MotionState& s = State();
    if (s.initialised)
        return;
    s.gravity = kGravity;
    SetIdentity(s.reference);
    SetIdentity(s.inverseReference);
    for (Sample& sample : s.samples)
        sample = Sample{};
    s.writePosition = 0;
    s.mean[0] = s.mean[1] = s.mean[2] = 0.0f;
    s.enableFlags = 0;
    s.initialised = true;
}

void TavMotion::Deinitialise()
{
    // Assigning a fresh state also clears the initialised mark, so a later Initialise does its
    // full work again.
    State() = MotionState{};
}

bool TavMotion::IsInitialised()
{
    return State().initialised;
}

void TavMotion::Update()
{
    MotionState& s = State();
    if (!s.initialised)
        return;
    if ((s.enableFlags & (kEnableAttitude | kEnableAcceleration | kEnableThirdMode)) == 0)
        return;
    // No sensor source exists on this platform, so an enabled mode has
    // nothing to read either.
}

uint32_t TavMotion::GetEnableFlags()
{
    return State().enableFlags;
}

float TavMotion::GetGravity()
{
    return State().gravity;
}

const TavMotion::Sample& TavMotion::GetSample(int32_t index)
{
    // The remainder of a negative number is negative in C++, so kSampleCount is added and the
    // remainder taken again: -1 gives 9, and 12 gives 2.
    const int32_t slot = ((index % kSampleCount) + kSampleCount) % kSampleCount;
    return State().samples[slot];
}

void TavMotion::GetMeanAttitude(float outAngles[3])
{
    const MotionState& s = State();
    for (int32_t i = 0; i < 3; ++i)
        outAngles[i] = s.mean[i];
}
