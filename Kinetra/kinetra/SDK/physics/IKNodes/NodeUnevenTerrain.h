#pragma once

// The basic uneven-terrain node: bends a biped's legs so that its feet rest
// on the ground the character controller senses under them, drops the hips
// when a leg cannot reach, tilts each foot to the ground normal and smooths
// all of it from frame to frame. Three tasks run in order within a frame:
// the IK setup (the animated pose measured in world space), the foot lifting
// target (one ray cast per leg through the controller interface) and the
// transforms (placement, two-bone solve, smoothing, weighting).

#include "KR/AttribData.h"
#include "KR/AttribDataTypes.h"
#include "KR/DurationEventTrack.h"
#include "KR/SyncEventTrack.h"
#include "KR/TerrainSwingModel.h"
#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"
#include "QMP/Matrix34.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kUnevenTerrainMaxLegs = 2;
inline constexpr uint32_t kUnevenTerrainMaxFootJoints = 3;

// Type 73 (32 bytes): the up axis in the character's root space.
struct AttribDataUnevenTerrainSetup : AttribData
{
    static constexpr uint16_t kTypeID = 73;
    QMP::Vector3 m_upAxis; // 16
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};
static_assert(sizeof(AttribDataUnevenTerrainSetup) == 32);

struct UnevenTerrainLegDef
{
    QMP::Vector3 m_kneeAxis;                              // 0, hinge of the two-bone solve
    uint32_t m_hipIndex;                                  // 16
    uint32_t m_kneeIndex;                                 // 20
    uint32_t m_footIndices[kUnevenTerrainMaxFootJoints]; // 24: ankle, then ball and toe
    uint32_t m_numFootJoints;                             // 36: 1 to 3
    uint8_t m_unused[8];                                  // 40
};
static_assert(sizeof(UnevenTerrainLegDef) == 48);

// Type 77 (80 bytes and 48 per leg). Lengths and speeds marked "x leg" are
// fractions of the average leg length. The leg records follow at 80; the
// word at 76 holds their offset from the attribute's start (80) in the asset.
struct AttribDataUnevenTerrainChain : AttribData
{
    static constexpr uint16_t kTypeID = 77;
    static constexpr uint32_t kLegsOffset = 80;
    uint32_t m_hipsIndex;          // 16
    uint8_t m_hipsAdjust;          // 20
    uint8_t m_hipsSpeedLimit;      // 21
    uint8_t m_hipsAccelLimit;      // 22
    uint8_t m_pad23;
    float m_hipsMaxSpeed;          // 24, x leg per second
    float m_hipsMaxAccel;          // 28, x leg per second squared
    float m_maxLegExtension;       // 32, fraction of the leg length
    uint8_t m_ankleSpeedLimit;     // 36
    uint8_t m_ankleAccelLimit;     // 37
    uint8_t m_ankleAngSpeedLimit;  // 38
    uint8_t m_ankleAngAccelLimit;  // 39
    float m_ankleMaxSpeed;         // 40, x leg per second
    float m_ankleMaxAccel;         // 44, x leg per second squared
    float m_ankleMaxAngSpeed;      // 48, radians per second
    float m_ankleMaxAngAccel;      // 52, radians per second squared
    uint8_t m_penetrationFix;      // 56
    uint8_t m_rootTilt;            // 57
    uint8_t m_pad58[2];
    float m_cosAlignClamp;         // 60
    float m_cosAlignIgnore;        // 64
    float m_footLiftFraction;      // 68
    uint32_t m_numLegs;            // 72: 1 or 2
    uint32_t m_legsOffset;         // 76
    UnevenTerrainLegDef m_legs[kUnevenTerrainMaxLegs]; // 80

    // Refuses a block too short for its legs, a leg count other than 1 or 2,
    // a leg-record offset other than 80 and a foot joint count outside 1 to 3.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};
// The leg records are the last member, so the size fixes their offset.
static_assert(sizeof(AttribDataUnevenTerrainChain) == 80 + kUnevenTerrainMaxLegs * sizeof(UnevenTerrainLegDef));

// Views of the run-time attributes (types 74 to 76, made by the core).
struct UnevenTerrainIKSetupLeg
{
    QMP::Matrix34 m_hipParent;
    QMP::Matrix34 m_hip;
    QMP::Matrix34 m_knee;
    QMP::Matrix34 m_ankle;
    QMP::Vector3 m_contactAnkle;
    QMP::Vector3 m_projectedContact;
    float m_contactHeight;
    float m_legLength;
    uint8_t m_pad[8];
};
static_assert(sizeof(UnevenTerrainIKSetupLeg) == 304);

struct UnevenTerrainIKSetup : AttribData
{
    QMP::Matrix34 m_worldRoot;     // 16
    QMP::Matrix34 m_hipsParent;    // 80
    QMP::Matrix34 m_hips;          // 144
    QMP::Quat m_rootTilt;          // 208
    float m_avgLegLength;          // 224
    float m_avgHipHeight;          // 228
    uint8_t m_onGround;            // 232
    uint8_t m_pad233[3];
    uint32_t m_legCount;           // 236
    uint32_t m_legsPointer;        // 240
    uint8_t m_pad244[12];
    UnevenTerrainIKSetupLeg m_legs[kUnevenTerrainMaxLegs]; // 256
};
static_assert(sizeof(UnevenTerrainIKSetup) == 256 + kUnevenTerrainMaxLegs * sizeof(UnevenTerrainIKSetupLeg));

struct UnevenTerrainTargetLeg
{
    QMP::Vector3 m_hitPoint;
    QMP::Vector3 m_target;
    QMP::Vector3 m_normal;
    uint8_t m_hit;
    uint8_t m_lockAllowed;
    uint8_t m_pad[14];
};
static_assert(sizeof(UnevenTerrainTargetLeg) == 64);

struct UnevenTerrainFootLiftingTarget : AttribData
{
    uint32_t m_legCount;   // 16
    uint32_t m_legsPointer; // 20
    uint8_t m_pad[8];
    UnevenTerrainTargetLeg m_legs[kUnevenTerrainMaxLegs]; // 32
};
static_assert(sizeof(UnevenTerrainFootLiftingTarget) == 32 + kUnevenTerrainMaxLegs * sizeof(UnevenTerrainTargetLeg));

struct UnevenTerrainStateLeg
{
    QMP::Matrix34 m_placedAnkle;
    QMP::Matrix34 m_finalAnkle;
    QMP::Vector3 m_groundPoint;
    QMP::Vector3 m_footNormal;
    QMP::Vector3 m_footTarget;
    QMP::Vector3 m_finalAnkleRoot;
    QMP::Vector3 m_finalAnkleVelocity;
    QMP::Vector3 m_placedAnkleRoot;
    QMP::Vector3 m_placedAnkleVelocity;
    QMP::Quat m_smoothedRotation;
    QMP::Vector3 m_angularVelocity;
    QMP::Quat m_solvedRotation;
    QMP::Vector3 m_limitedAngularVelocity;
};
static_assert(sizeof(UnevenTerrainStateLeg) == 304);

struct UnevenTerrainState : AttribData
{
    QMP::Vector3 m_hipsPosition;        // 16, root space
    QMP::Vector3 m_hipsVelocity;        // 32
    QMP::Vector3 m_hipsTarget;          // 48
    QMP::Vector3 m_hipsLimitedVelocity; // 64
    uint8_t m_valid;                    // 80
    uint8_t m_pad81[3];
    uint32_t m_legCount;                // 84
    uint32_t m_legsPointer;             // 88
    uint8_t m_pad92[4];
    UnevenTerrainStateLeg m_legs[kUnevenTerrainMaxLegs]; // 96
};
static_assert(sizeof(UnevenTerrainState) == 96 + kUnevenTerrainMaxLegs * sizeof(UnevenTerrainStateLeg));

Task* nodeBasicUnevenTerrainQueueIKSetupTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                   Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeBasicUnevenTerrainQueueFootLiftingTargets(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                    Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeBasicUnevenTerrainQueueTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                                TaskParameter* dependentParameter);
// Queues the shared transforms task `taskID` for `outputSemantic`.
Task* nodeBasicUnevenTerrainQueue(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                  TaskParameter* dependentParameter, uint32_t taskID, uint16_t outputSemantic);

void TaskBasicUnevenTerrainIKSetup(Dispatcher::TaskParameters* parameters);
void TaskBasicUnevenTerrainFootLiftingTarget(Dispatcher::TaskParameters* parameters);
void TaskBasicUnevenTerrainTransforms(Dispatcher::TaskParameters* parameters);

// ---------------------------------------------------------------------------
// The predictive node: it also follows each foot's step cycle from foot-plant
// duration events, predicts where the root and the foot will be at the next
// plant, and probes the ground there as well as under the current foot.

// Type 80 (48 bytes and a foot-plant track ID per leg). The word at 32 holds
// the offset of the track IDs (48) in the asset and their address once
// located.
struct AttribDataUnevenTerrainPredictionDef : AttribData
{
    static constexpr uint16_t kTypeID = 80;
    static constexpr uint32_t kTrackIDsOffset = 48;
    float m_maxGradient;        // 16, height over forward distance
    float m_lateralRatio;       // 20
    float m_minLandingDistance; // 24, x average leg length, across up
    uint32_t m_pad28;
    uint32_t* m_trackIDs;       // 32
    uint8_t m_pad40[8];
    uint32_t m_trackIDStorage[kUnevenTerrainMaxLegs]; // 48

    // Refuses a block too short for two track IDs and an offset other than 48.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
};
static_assert(sizeof(AttribDataUnevenTerrainPredictionDef) == 48 + 4 * kUnevenTerrainMaxLegs);

// One leg of the prediction state (within the 448-byte record of type 78).
// Times are seconds from the current frame.
struct alignas(16) PredictiveTerrainLeg
{
    QMP::Vector3 m_rootA;          // root at the next plant event
    QMP::Vector3 m_rootB;          // root at 0.35 of that time
    QMP::Vector3 m_landingC;       // foot planted with the root at A
    QMP::Vector3 m_landingD;       // the same with the root at B
    TerrainSwingModel m_swing;
    int32_t m_previousPlantEvent;  // E0
    int32_t m_nextPlantEvent;      // E1, -1 none
    int32_t m_stepPhase;           // -1 unknown, 0 and 3 planted, 1 and 2 swinging
    float m_previousPlantStart;
    float m_previousPlantEnd;
    float m_swingMiddle;
    float m_nextPlantStart;
    float m_nextPlantEventTime;
    float m_stepFraction;
    float m_swingMiddleFraction;
    uint8_t m_stepStarted;
    uint8_t m_rootPointsValid;
    uint8_t m_landingPointsValid;
    uint8_t m_reserved[448 - 443];

    // As created: nothing followed, nothing learnt, nothing predicted.
    void reset();
    // The step records only (plant events, phase, started flag and times).
    void resetStep();
};
static_assert(sizeof(PredictiveTerrainLeg) == sizeof(PredictiveUnevenTerrainLeg));

// View of type 78.
struct PredictiveTerrainState : AttribData
{
    QMP::Vector3 m_linearVelocities[4];  // 16, previous root's axes
    QMP::Vector3 m_angularVelocities[4]; // 80
    float m_timeSteps[4];                // 144
    uint32_t m_sampleCount;              // 160, saturates at 4
    uint32_t m_writeIndex;               // 164
    uint8_t m_predictionValid;           // 168
    uint8_t m_timeJump;                  // 169
    uint8_t m_pad170[2];
    float m_eventPosition;               // 172
    uint32_t m_legCount;                 // 176
    uint8_t m_legsPointer[12];           // 180
    PredictiveTerrainLeg m_legs[kUnevenTerrainMaxLegs]; // 192
};
static_assert(sizeof(PredictiveTerrainState) == 192 + kUnevenTerrainMaxLegs * sizeof(PredictiveTerrainLeg));

// Views of type 79. Results: 0 under the current foot, 1 at landing point D,
// 2 at landing point C.
struct PredictiveTerrainFootLeg
{
    QMP::Vector3 m_positions[3];
    QMP::Vector3 m_normals[3];
    uint8_t m_hit[3];
    uint8_t m_retained[2]; // results 1 and 2 kept from earlier frames
    uint8_t m_walkable[3];
    int32_t m_probeTurn;   // 0 current foot, 1 landing point, -1 reset
    int32_t m_landingTurn; // 1 after C (D next), 0 after D (C next), -1 reset
};
static_assert(sizeof(PredictiveTerrainFootLeg) == 112);

struct PredictiveTerrainFootState : AttribData
{
    QMP::Vector3 m_side;    // 16
    QMP::Vector3 m_up;      // 32
    QMP::Vector3 m_forward; // 48
    QMP::Vector3 m_origin;  // 64
    uint8_t m_planeValid;   // 80
    uint8_t m_pad81[3];
    uint32_t m_legCount;    // 84
    uint8_t m_legsPointer[8]; // 88
    PredictiveTerrainFootLeg m_legs[kUnevenTerrainMaxLegs]; // 96
};
static_assert(sizeof(PredictiveTerrainFootState) == 96 + kUnevenTerrainMaxLegs * sizeof(PredictiveTerrainFootLeg));

// What one frame of the step cycle follower sees of the clip.
struct TerrainStepCycleInput
{
    const SyncEventTrack* syncTrack;
    const EventTrackDuration* plantTrack; // null: the leg has no foot-plant track
    float trackFraction;                  // current position, fraction of the clip
    float eventPosition;                  // this frame's sync event position
    float previousEventPosition;
    bool previousValid;                   // the cycle was followed last frame
    bool timeJump;                        // the time was set, not advanced
};

// Updates the leg's plant events, step phase and times from the plant track.
void followTerrainStepCycle(const TerrainStepCycleInput& in, PredictiveTerrainLeg& leg);

Task* nodePredictiveUnevenTerrainQueueIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodePredictiveUnevenTerrainQueueFootLiftingTargets(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                         Task* dependentTask, TaskParameter* dependentParameter);
Task* nodePredictiveUnevenTerrainQueueTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                     Task* dependentTask, TaskParameter* dependentParameter);
uint16_t nodePredictiveUnevenTerrainUpdateConnections(NodeDef* nodeDef, Network* net);

void TaskPredictiveUnevenTerrainIKSetup(Dispatcher::TaskParameters* parameters);
void TaskPredictiveUnevenTerrainFootLiftingTarget(Dispatcher::TaskParameters* parameters);

} // namespace KR
