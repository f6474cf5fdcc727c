/*
 * Plain records that carry values into and out of the limb support and brace modules, plus the
 * state those modules keep between updates. Inputs and outputs pair a value with a float
 * importance, and the support logic treats an importance of 0 as "not fed". Each record can also
 * name the byte offsets of its flags, so that a raw image of it can be checked before it is used
 * as a struct. Arms and legs share one type where their layouts agree, through the aliases, and
 * have their own types for brace data and brace inputs.
 */
#pragma once

// The blocks of the limbs' support and brace modules. The arm and leg
// support share one layout (a leg's hold, rotation and translation inputs
// are never fed); every value has its importance after all the values.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Balance/BraceState.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// --- support -----------------------------------------------------------------

struct alignas(16) LimbSupportData
{
    bool primed = false;      // the feedback has run since the part flag was last set
    bool supportLost = false; // the end was off its surface for over a time scale

    // Calls f with the byte position of each flag, counted from base, so a record nested in
    // another can report positions in the outer one. The list is kept by hand: a bool added to the
    // struct has to be added here too.
    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbSupportData, primed));
        f(base + offsetof(LimbSupportData, supportLost));
    }
    // Takes bytes rather than a LimbSupportData because a bool holding anything but 0 or 1 is
    // undefined to read in C++; the flags have to be looked at as bytes first.
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSupportData>(bytes); }
};

struct alignas(16) LimbSupportInputs
{
    // The support feedback reads this without looking at its importance, so the defaults of
    // BalanceParameters count when nothing is fed.
    BalanceParameters balanceParameters; // only supportLossPelvisDrop is read
    QMP::Matrix34 desiredRootTM;         // chest for an arm, pelvis for a leg
    QMP::Matrix34 holdTM;                // arms only
    QMP::Matrix34 balancePoseTM;         // the end relative to the root in the balance pose
    RotationRequest rotationRequest;     // arms only
    TranslationRequest translationRequest; // arms only
    // Read without its importance as well; the default of 0 leaves the root without an orientation
    // target in updateSupport.
    float rootRotationDamping = 0.0f;    // <= 0: the root turns freely
    // updateSupport and feedbackSupport put 1 in its place while its importance is 0, so the
    // default of 0 does not switch the support off there. The hold control multiplies by it as it
    // stands.
    float strengthScale = 0.0f;
    // Forbids support only when it is false and its importance is above 0; unfed, it forbids
    // nothing. The supportForced feedback reads the bare value, so there an unfed flag counts as
    // false.
    bool supportAllowed = false;
    float balanceParametersImportance = 0.0f;
    float desiredRootTMImportance = 0.0f;
    float holdTMImportance = 0.0f;
    float balancePoseTMImportance = 0.0f;
    float rotationRequestImportance = 0.0f;
    float translationRequestImportance = 0.0f;
    float rootRotationDampingImportance = 0.0f;
    float strengthScaleImportance = 0.0f;
    float supportAllowedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbSupportInputs, supportAllowed));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSupportInputs>(bytes); }
};

struct alignas(16) LimbSupportOutputs
{
    LimbControl limbControl;
    // Set together with the planted-end control and given the same importance. The hold control
    // does not touch it.
    bool endJointControlled = false;
    // Goes to -1 before the control is filled and to its final value afterwards, so a positive
    // importance stands only beside a finished control.
    float limbControlImportance = 0.0f;
    float endJointControlledImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbSupportOutputs, endJointControlled));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSupportOutputs>(bytes); }
};

struct alignas(16) LimbSupportFeedbackOutputs
{
    RotationRequest rotationRequest; // never written
    QMP::Vector3 supportPoint;       // the end's position
    // Exactly 1 while the end is constrained, whatever the end's own support amount is.
    float supportAmount = 0.0f;      // 0..1
    // Since supportAmount is 1 under a constraint, this is then 0.25; otherwise the two are equal.
    // When support is not allowed it is written as 0 with importance 1.
    float bodySupportAmount = 0.0f;  // a quarter of it while the end is constrained
    // Written only while the end is out of contact, unconstrained and unflagged. A
    // supportLossPelvisDrop of 0.1 with an end support amount of 0.2 and a root importance of 1
    // gives 0.1 * 0.8 = 0.08.
    float pelvisDrop = 0.0f;         // metres, legs
    // feedbackSupport writes true or leaves the field alone; it never writes false.
    bool supportForced = false;
    float rotationRequestImportance = 0.0f;
    float supportPointImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float bodySupportAmountImportance = 0.0f;
    float pelvisDropImportance = 0.0f;
    float supportForcedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbSupportFeedbackOutputs, supportForced));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSupportFeedbackOutputs>(bytes); }
};

using ArmSupportData = LimbSupportData;
using LegSupportData = LimbSupportData;
using ArmSupportInputs = LimbSupportInputs;
using LegSupportInputs = LimbSupportInputs;
using ArmSupportOutputs = LimbSupportOutputs;
using LegSupportOutputs = LimbSupportOutputs;
using ArmSupportFeedbackOutputs = LimbSupportFeedbackOutputs;
using LegSupportFeedbackOutputs = LimbSupportFeedbackOutputs;

// --- brace -------------------------------------------------------------------

// The hazard a brace meets, as the hazard response hands it on.
struct alignas(16) BraceHazard
{
    QMP::Vector3 hazardPosition;
    QMP::Vector3 patchVelocity;
    QMP::Vector3 hazardNormal;
    Environment::Patch patch;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // The patch keeps its own list of flags. Adding the patch's offset to base turns its local
        // positions into positions in whatever record holds this hazard.
        forEachFlagOf<Environment::Patch>(base + offsetof(BraceHazard, patch), f);
    }
};

// Separate from LegBraceData because the leg also stores its brace origin and keeps a different
// flag; the two layouts are not interchangeable.
struct alignas(16) ArmBraceData
{
    QMP::Vector3 braceDirection; // unit, from the brace origin to the hazard point
    QMP::Vector3 braceTarget;
    int32_t hazardObjectID[2] = {};
    float braceAmount = 0.0f; // 0..1
    // A rate, the reciprocal of a time: 4 stands for a quarter of a second.
    float imminence = 0.0f;   // 1/s
    bool braceActive = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmBraceData, braceActive));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmBraceData>(bytes); }
};

struct alignas(16) LegBraceData
{
    QMP::Vector3 braceDirection;
    QMP::Vector3 braceTarget;
    QMP::Vector3 braceOrigin; // between hip and chest
    int32_t hazardObjectID[2] = {};
    float braceAmount = 0.0f;
    float imminence = 0.0f;
    bool inReachCone = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LegBraceData, inReachCone));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegBraceData>(bytes); }
};

struct alignas(16) LimbBraceFeedbackInputs
{
    bool contactBrace = false; // nothing feeds it
    float contactBraceImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbBraceFeedbackInputs, contactBrace));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbBraceFeedbackInputs>(bytes); }
};

struct alignas(16) ArmBraceInputs
{
    BraceHazard braceHazard;
    BodyMotion chestMotion;
    DynamicState bodyDynamicState;
    QMP::Vector3 braceEndCentre;
    float rotationStiffnessScale = 0.0f; // nothing feeds it
    float reachScale = 0.0f;
    float braceValue = 0.0f;
    bool braceSelected = false;
    float braceHazardImportance = 0.0f;
    float chestMotionImportance = 0.0f;
    float bodyDynamicStateImportance = 0.0f;
    float braceEndCentreImportance = 0.0f;
    float rotationStiffnessScaleImportance = 0.0f;
    float reachScaleImportance = 0.0f;
    float braceValueImportance = 0.0f;
    float braceSelectedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // The hazard's flags are nested two levels down, in its patch, so they are reached through
        // BraceHazard's own list and not by a direct offsetof.
        forEachFlagOf<BraceHazard>(base + offsetof(ArmBraceInputs, braceHazard), f);
        f(base + offsetof(ArmBraceInputs, braceSelected));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmBraceInputs>(bytes); }
};

// Unlike ArmBraceInputs this has no dynamic state, stiffness scale or reach scale, so code shared
// by both limbs cannot assume those fields.
struct alignas(16) LegBraceInputs
{
    BraceHazard braceHazard;
    BodyMotion chestMotion;
    QMP::Vector3 braceEndCentre;
    float braceValue = 0.0f; // nothing feeds it
    bool braceSelected = false;
    float braceHazardImportance = 0.0f;
    float chestMotionImportance = 0.0f;
    float braceEndCentreImportance = 0.0f;
    float braceValueImportance = 0.0f;
    float braceSelectedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<BraceHazard>(base + offsetof(LegBraceInputs, braceHazard), f);
        f(base + offsetof(LegBraceInputs, braceSelected));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegBraceInputs>(bytes); }
};

struct alignas(16) LimbBraceOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;

    // The record has no bool of its own, so nothing is reported. The function is still needed to
    // give the record the same interface as the others; a bool added later needs a call here.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbBraceOutputs>(bytes); }
};

struct alignas(16) LimbBraceFeedbackOutputs
{
    RotationRequest rotationRequest; // arms only
    BraceState braceState;           // legs only
    QMP::Vector3 endPosition;
    float rotationRequestImportance = 0.0f;
    float braceStateImportance = 0.0f;
    float endPositionImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbBraceFeedbackOutputs>(bytes); }
};

using ArmBraceFeedbackInputs = LimbBraceFeedbackInputs;
using LegBraceFeedbackInputs = LimbBraceFeedbackInputs;
using ArmBraceOutputs = LimbBraceOutputs;
using LegBraceOutputs = LimbBraceOutputs;
using ArmBraceFeedbackOutputs = LimbBraceFeedbackOutputs;
using LegBraceFeedbackOutputs = LimbBraceFeedbackOutputs;

// Each block type has one entry, and the arm and leg aliases need none because they name the same
// types. BraceHazard is not listed: it occurs only as a member of the brace inputs.
QMBB_PLAIN_RECORD(LimbSupportData);
QMBB_PLAIN_RECORD(LimbSupportInputs);
QMBB_PLAIN_RECORD(LimbSupportOutputs);
QMBB_PLAIN_RECORD(LimbSupportFeedbackOutputs);
QMBB_PLAIN_RECORD(ArmBraceData);
QMBB_PLAIN_RECORD(LegBraceData);
QMBB_PLAIN_RECORD(LimbBraceFeedbackInputs);
QMBB_PLAIN_RECORD(ArmBraceInputs);
QMBB_PLAIN_RECORD(LegBraceInputs);
QMBB_PLAIN_RECORD(LimbBraceOutputs);
QMBB_PLAIN_RECORD(LimbBraceFeedbackOutputs);

} // namespace QMBipedBehaviours
