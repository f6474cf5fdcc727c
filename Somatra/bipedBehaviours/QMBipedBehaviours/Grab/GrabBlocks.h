#pragma once

// The blocks of the two grab modules under the hazard management: grab
// detection, which finds edges the hands could hold, and the grab, which
// decides whether to grab, chooses the edge and drives the body while it
// hangs. Every value has its importance, stored after all the values in the
// same order. Look requests are TargetRequests (see HeadBlocks.h).

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Grab/HoldTimer.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// GrabDetectionParams by position (see HazardInterfaceBlocks.h).
enum GrabDetectionParam : int32_t
{
    kMaxChestDistance = 0, // metres
    kMinEdgeLength,        // metres
    kMinEdgeAngle,         // radians, between the two face normals
    kMaxTiltAngle,         // radians, of the normals' mean from up
    kMinMass,              // kg, for objects that are not static
    kMinVolume,            // m^3, of the bounding box, same
    kMinQuality,           // an edge must score above it to be kept
};

// GrabEnableConditions by position.
enum GrabEnableCondition : int32_t
{
    kLyingElevation = 0,  // radians
    kMinVerticalSpeed,    // lengthScale / timeScale
    kMaxFallSpeed,        // lengthScale / timeScale
    kSupportThreshold,    // 0..1
    kSupportTimerLimit,   // seconds
};

// --- grab detection --------------------------------------------------------

struct alignas(16) GrabDetectionData
{
    EdgeBuffer edgeBuffer; // up to four edges on static geometry
    QMP::Vector3 smoothedChestVelocity; // m/s
    uint64_t lastEdgeShapeId = 0; // of the last edge output; 0: none
    float maxArmLength = 0.0f;    // metres

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EdgeBuffer>(base + offsetof(GrabDetectionData, edgeBuffer), f);
    }
    static bool validStateBytes(const uint8_t* bytes)
    {
        return flagBytesOk<GrabDetectionData>(bytes)
               && EdgeBuffer::validStateBytes(bytes + offsetof(GrabDetectionData, edgeBuffer));
    }
};
QMBB_STORED_LAYOUT(GrabDetectionData, 432)

struct alignas(16) GrabDetectionFeedbackInputs
{
    NearestPatches nearestPatches;
    bool edgeRequested = false; // the grab wants edges
    bool isHanging = false;     // the grab hangs on an edge
    float nearestPatchesImportance = 0.0f;
    float edgeRequestedImportance = 0.0f;
    float isHangingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = GrabDetectionFeedbackInputs;
        forEachFlagOf<NearestPatches>(base + offsetof(S, nearestPatches), f);
        f(base + offsetof(S, edgeRequested));
        f(base + offsetof(S, isHanging));
    }
    QMBB_FLAG_CHECK(GrabDetectionFeedbackInputs)
};

struct alignas(16) GrabDetectionInputs
{
    Edge holdActionEdges[10]; // the game's edges
    GrabDetectionParams params;
    uint32_t filterData[4] = {}; // the character's collision filter words
    float holdActionEdgesImportance[10] = {};
    float paramsImportance = 0.0f;
    float filterDataImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Edge[10]>(base + offsetof(GrabDetectionInputs, holdActionEdges), f);
    }
    QMBB_FLAG_CHECK(GrabDetectionInputs)
};
QMBB_STORED_LAYOUT(GrabDetectionInputs, 1056)

struct alignas(16) GrabDetectionOutputs
{
    Edge edge; // found this step
    LookRequest lookRequest;
    bool edgeObjectLost = false; // the held edge's object no longer collides with the character
    float edgeImportance = 0.0f;
    float lookRequestImportance = 0.0f;
    float edgeObjectLostImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Edge>(base + offsetof(GrabDetectionOutputs, edge), f);
        f(base + offsetof(GrabDetectionOutputs, edgeObjectLost));
    }
    QMBB_FLAG_CHECK(GrabDetectionOutputs)
};

// --- grab ------------------------------------------------------------------

struct alignas(16) GrabData
{
    // Being grabbed or held; in its object's frame while that object is a
    // registered moving body, otherwise world.
    Edge edge;
    QMP::Vector3 hangDirection;  // horizontal, square to the edge, fixed when hanging began
    float turnedAwayTime = 0.0f; // seconds facing more than 120 degrees away while hanging
    float supportTimer = 0.0f;   // seconds; rises while supported, falls twice as fast while not
    float restTime = 0.0f;       // seconds lain still, within [0, 0.6 timeScale]
    float holdTime = 0.0f;       // seconds since a hand first held
    float maxArmLength = 0.0f;   // metres
    int16_t numHoldingArms = 0;
    bool grabAllowed = false;
    bool isHanging = false;
    bool edgeUnchecked = false; // no floor probe since the start
    bool edgeBlocked = false;   // the last floor probe found floor beyond the edge
    bool edgeRequested = false;
    bool edgeIsNew = false; // the grab point is not yet between two holding hands

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = GrabData;
        forEachFlagOf<Edge>(base + offsetof(S, edge), f);
        f(base + offsetof(S, grabAllowed));
        f(base + offsetof(S, isHanging));
        f(base + offsetof(S, edgeUnchecked));
        f(base + offsetof(S, edgeBlocked));
        f(base + offsetof(S, edgeRequested));
        f(base + offsetof(S, edgeIsNew));
    }
    QMBB_FLAG_CHECK(GrabData)
};

struct alignas(16) GrabFeedbackInputs
{
    Hazard hazard; // the chest impact predictor's
    BodySectionFrame lowerBodyFrame; // the lower body section's (nothing writes it in this network)
    QMP::Matrix34 armEndTM[2];       // each hand's transform
    QMP::Vector3 centreOfShoulders;  // the mean of the arms' base positions
    bool armIsConstrained[2] = {};   // the arm's end constraint exists
    bool spineInContact = false;
    bool anyLegSupported = false;
    float hazardImportance = 0.0f;
    float lowerBodyFrameImportance = 0.0f;
    float armEndTMImportance[2] = {};
    float centreOfShouldersImportance = 0.0f;
    float armIsConstrainedImportance[2] = {};
    float spineInContactImportance = 0.0f;
    float anyLegSupportedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = GrabFeedbackInputs;
        forEachFlagOf<Hazard>(base + offsetof(S, hazard), f);
        forEachFlagOf<BodySectionFrame>(base + offsetof(S, lowerBodyFrame), f);
        forEachFlagOf<bool[2]>(base + offsetof(S, armIsConstrained), f);
        f(base + offsetof(S, spineInContact));
        f(base + offsetof(S, anyLegSupported));
    }
    QMBB_FLAG_CHECK(GrabFeedbackInputs)
};
QMBB_STORED_LAYOUT(GrabFeedbackInputs, 640)

struct alignas(16) GrabInputs
{
    GrabControl detectedControl; // the hold behaviour's, for detected edges
    GrabControl gameControl;     // the hold-action behaviour's, for the game's edges
    Edge holdActionEdges[10];
    Edge detectedEdge; // grab detection's
    GrabEnableConditions enableConditions;
    GrabAliveParams aliveParams; // pullFraction, supportStrength
    float turnAwayLimit = 0.0f;     // seconds
    float holdPhaseFraction = 0.0f; // 0..1
    bool ignoreEnableConditions = false;
    bool detectedEdgeObjectLost = false;
    float detectedControlImportance = 0.0f;
    float gameControlImportance = 0.0f;
    float holdActionEdgesImportance[10] = {};
    float detectedEdgeImportance = 0.0f;
    float enableConditionsImportance = 0.0f;
    float aliveParamsImportance = 0.0f;
    float turnAwayLimitImportance = 0.0f;
    float holdPhaseFractionImportance = 0.0f;
    float ignoreEnableConditionsImportance = 0.0f;
    float detectedEdgeObjectLostImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = GrabInputs;
        forEachFlagOf<GrabControl>(base + offsetof(S, detectedControl), f);
        forEachFlagOf<GrabControl>(base + offsetof(S, gameControl), f);
        forEachFlagOf<Edge[10]>(base + offsetof(S, holdActionEdges), f);
        forEachFlagOf<Edge>(base + offsetof(S, detectedEdge), f);
        f(base + offsetof(S, ignoreEnableConditions));
        f(base + offsetof(S, detectedEdgeObjectLost));
    }
    QMBB_FLAG_CHECK(GrabInputs)
};
QMBB_STORED_LAYOUT(GrabInputs, 1456)

struct alignas(16) GrabFeedbackOutputs
{
    QMP::Vector3 edgeOutNormal; // the held edge's, world
    float grabProgress = 0.0f;  // 1 while a hand holds, else the detected edge's quality
    float holdTime = 0.0f;      // seconds
    int16_t numHoldingArms = 0;
    bool edgeRequested = false;
    float edgeOutNormalImportance = 0.0f;
    float grabProgressImportance = 0.0f;
    float holdTimeImportance = 0.0f;
    float numHoldingArmsImportance = 0.0f;
    float edgeRequestedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(GrabFeedbackOutputs, edgeRequested));
    }
    QMBB_FLAG_CHECK(GrabFeedbackOutputs)
};

struct alignas(16) GrabOutputs
{
    Edge edge; // for the arms
    EndConstraintControl endConstraint;
    TranslationRequest bodyTranslation; // pull toward the hands
    RotationRequest bodyRotation;       // turn of the upper body
    LookRequest lookRequest;
    QMP::Vector3 upDirection;
    HoldTimer holdTimer;
    float swingAmount = 0.0f;
    float spineStrengthScale = 0.0f;
    int16_t numHoldingArms = 0;
    bool edgeBlocked = false;
    bool turnedAway = false;
    bool isHanging = false;
    float edgeImportance = 0.0f;
    float endConstraintImportance = 0.0f;
    float bodyTranslationImportance = 0.0f;
    float bodyRotationImportance = 0.0f;
    float lookRequestImportance = 0.0f;
    float upDirectionImportance = 0.0f;
    float holdTimerImportance = 0.0f;
    float swingAmountImportance = 0.0f;
    float spineStrengthScaleImportance = 0.0f;
    float numHoldingArmsImportance = 0.0f;
    float edgeBlockedImportance = 0.0f;
    float turnedAwayImportance = 0.0f;
    float isHangingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = GrabOutputs;
        forEachFlagOf<Edge>(base + offsetof(S, edge), f);
        forEachFlagOf<EndConstraintControl>(base + offsetof(S, endConstraint), f);
        f(base + offsetof(S, edgeBlocked));
        f(base + offsetof(S, turnedAway));
        f(base + offsetof(S, isHanging));
    }
    QMBB_FLAG_CHECK(GrabOutputs)
};
QMBB_STORED_LAYOUT(GrabOutputs, 432)

} // namespace QMBipedBehaviours
