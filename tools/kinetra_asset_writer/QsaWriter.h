#pragma once

// Encodes "qsa" clips from the readable clip descriptions of ClipWriter.h.
//
// Each channel's position and attitude goes into the cheapest category that
// holds it: constant (no keys, or every key equal: 16 bits a component in the
// clip's constant block), or animated. Animated channels are stored either per
// frame ("sampled", linear between frames) or as cubic splines over knots
// every `splineKnotSpacing` frames (plus each section's last frame). Every
// quantised component gets the fewest bits (at most 16) whose rounding error
// stays within the step given for its kind: positions within
// `positionStep`, rotation vectors (axis x tan(angle / 4)) within
// `rotationStep` per component. Splines reproduce the motion exactly at
// their knots (within the step) and interpolate it between.

#include "ClipWriter.h"

#include <string>

namespace KinetraTools {

struct QsaEncoding
{
    float positionStep = 1e-4f;
    float rotationStep = 1e-4f;
    // 0: animated channels are sampled per frame; N: splines with a knot at
    // least every N frames, more where the spline would stray further than
    // the step from a frame's key.
    uint32_t splineKnotSpacing = 0;
    // Splines with a knot exactly every N frames (and each section's last
    // frame), however far the curve strays between them.
    bool exactKnotSpacing = false;
    // Stored as written into the header; the writer does not accumulate
    // rotations down a hierarchy, so a clip with this flag holds the
    // description's rotations as its character-space rotations.
    bool characterSpaceRotations = false;
    bool fillDefaults = true;
    bool identityDefaults = true;
    uint16_t referenceChannel = 0;
    Float4 referenceRotation{0, 0, 0, 1};
};

// False (with a reason) when the clip cannot be encoded: fewer than 2 frames
// with animated channels, more than 65535 frames or channels, sections that
// do not start at rising frames from 0, or records too large for the format.
bool writeClipQSA(const ClipDesc& desc, const QsaEncoding& encoding, Bytes& outClip, std::string& outError);

} // namespace KinetraTools
