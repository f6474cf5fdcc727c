#pragma once

// How the network's update step hands a limb module's winning LimbControl to
// the body's limb: blended with the default control by the module's
// importance, scaled by the Characteristics interface's body-wide
// modifiers, and spread over the limb's control record and the body's
// per-limb values. These are the step's per-limb arithmetic; walking the
// modules and the body is the root module's.

#include "QMBipedBehaviours/Limbs/LimbControl.h"

#include "SR/Limb.h"

#include <cstdint>

namespace QMBipedBehaviours {

// The Characteristics interface's body-wide modifiers.
struct BodyControlModifiers
{
    float strengthScale = 1.0f;          // s = clamp(1 - first value, 0, 1)
    float driveCompensationScale = 1.0f; // d = 1 - clamp(eighth value, 0, 1)
    float complianceScale = 1.0f;        // 1 - clamp(fifteenth value, 0, 1)
};
BodyControlModifiers bodyControlModifiers(float firstValue, float eighthValue, float fifteenthValue);

// The control of a limb no module controls: reinit with the uncontrolled
// stiffness, the normal damping ratio and the uncontrolled compensation, no
// auxiliary gain, and the uncontrolled damping.
LimbControl defaultLimbControl(float uncontrolledStiffness, float normalDampingRatio,
                               float uncontrolledDriveCompensation, float uncontrolledDamping);

// The arm whose release value is largest and above 1e-6 (the first of equal
// values), or -1: its end constraint is cleared whatever it asked for.
int32_t chooseReleasingArm(const float* releaseValues, uint32_t numArms);

// The network's scales and the limb's contact flags the hand-over needs.
struct LimbHandOverSettings
{
    float uncontrolledDamping = 0.0f; // 1/s
    float normalStiffness = 1.0f;     // 1/s
    float lengthScale = 1.0f;         // metres
    bool firstContactFlag = false;
    bool secondContactFlag = false;
};

// What one limb receives this step.
struct LimbHandOver
{
    SR::LimbInterface::EffectorControlParams control;
    float skinWidth = 0.0f;           // for every part of the limb
    bool selfCollision = false;       // the body's per-limb self-collision flag
    float gravityCompensation = 0.0f; // 1 or 0
    float dampingScale = 0.0f;
    float strengthRatio = 0.0f;
    float jointStiffnessFraction = 0.0f; // the limb's per-joint values
    float jointControlScale = 1.0f;
    int32_t targetPartIndex = -1;
};

// The hand-over of `chosen` at `importance` (0: the default control takes its
// place, at 0): the gains k, damping, drive compensation and auxiliary gain
// blended g0 + (g - g0)·w from `fallback`; the record gets the chosen
// control's targets and weights, k·s², max(uncontrolled damping, damping)·s,
// the compensation times d, the compliance scale, the auxiliary gain,
// 1.2 · lengthScale and the two effector values.
void handOverLimbControl(const LimbControl& chosen, float importance, const LimbControl& fallback,
                         const BodyControlModifiers& modifiers, const LimbHandOverSettings& settings,
                         LimbHandOver& out);

// The control's target part, rounded to the nearest integer: -1 unless the
// control is fully in charge (weight above 0.9999) and the index is 0 or
// more.
int32_t targetPartOf(const LimbControl& control, float weight);

} // namespace QMBipedBehaviours
