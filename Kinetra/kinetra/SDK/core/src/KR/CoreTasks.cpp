/*
 * Fills a dispatcher's task table with the functions that networks reach by task ID, and gives the
 * manager a create-reference task ID for each attribute semantic. Two tables drive the work: one
 * keyed by task ID, the other by semantic and resolved to a task ID through the manager.
 * registerCoreTasks first hands out the semantic IDs, then registers the semantic rows, then the
 * task rows. A task row resolves to its own function, else to an extension's function, else to a
 * stub that reports the row's name. The manager must already know the semantic count when it runs.
 */
#include "KR/Dispatcher.h"

#include "KR/CoreRegistration.h"
#include "KR/DurationEventTasks.h"
#include "KR/Manager.h"
#include "KR/NodeLibraryExtension.h"
#include "Nodes/AnimSourceTasks.h"
#include "Nodes/AnimSourceTasksQSA.h"
#include "Nodes/AnimSyncEventsTasks.h"
#include "Nodes/Blend2Tasks.h"
#include "Nodes/BlendSyncEventTasks.h"
#include "Nodes/ClosestAnimMatching.h"
#include "Nodes/ClosestAnimNode.h"
#include "Nodes/NodeRetarget.h"
#include "Nodes/CombineSampledEventsTasks.h"
#include "Nodes/CreateReferenceTasks.h"
#include "Nodes/DeadBlend.h"
#include "Nodes/EmitMessage.h"
#include "Nodes/FilterNodes.h"
#include "Nodes/FreezeAndSmoothNodes.h"
#include "Nodes/FeatherBlend2Tasks.h"
#include "Nodes/MirrorNode.h"
#include "Nodes/MultiBlendTasks.h"
#include "Nodes/NetworkTasks.h"
#include "Nodes/NodeScaleCharacter.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/NodeTransitSyncEvents.h"
#include "Nodes/SampledEventsTasks.h"
#include "Nodes/SyncEventTrackTasks.h"
#include "Nodes/TimeModifierNodes.h"
#include "Nodes/TrajectoryDeltaBlendTasks.h"
#include "QMP/Assert.h"

#include <array>
#include <cstddef>
#include <utility>

namespace KR {

namespace {

// One entry of the task table. The ID is written out in each row, so a row's position carries no
// meaning for lookup: the rows for 77 and 78 stand before 75 and 76, and each still lands in the
// slot of its own ID. Position matters in one place, where the stub for a row is picked by the
// row's index.
struct TaskRow
{
    // Slot in the dispatcher's table, and the key for the extension lookup. It must stay below
    // kMaxTaskID and below 207, where the create-reference IDs begin; the highest row here uses
    // 202. IDs without a row, such as 51 or 147 to 156, get not even a stub from this table, so
    // unless something else registers them DispatcherBasic finds a null function and stops at its
    // own assertion.
    uint32_t taskID;
    // Text for getTaskName and for the stub's message. It is not a key: 73, 74, 77 and 78 share
    // one name, so a message with that name does not tell which of the four was reached.
    // DispatcherBasic keeps the pointer, not a copy, so the text must outlive the registration, as
    // string literals do.
    const char* name;
    // A non-null function here takes precedence: findExtensionTask is then not asked, so an
    // extension cannot replace a core task through this path. To let another library supply a
    // task, keep the row with a null function, since removing the row would also remove the stub
    // and the lookup.
    Dispatcher::TaskFn fn; // null: supplied by another library (a stop until it is installed)
};

// The core tasks by task ID. Tasks that another library supplies (the physics
// library's IK and terrain tasks) are held by stops that name themselves until
// that library installs its table, so a network reaching one fails loudly.
const TaskRow kCoreTaskRows[] = {
    {0, "TaskAnimSyncEventsUpdateTimePos", TaskAnimSyncEventsUpdateTimePos},
    {1, "TaskAnimSyncEventsUpdateSyncEventPos", TaskAnimSyncEventsUpdateSyncEventPos},
    {2, "TaskSampleTransformsFromAnimSourceASA", TaskSampleTransformsFromAnimSourceASA},
    {3, "TaskSampleTransformsFromAnimSourceMBA", TaskSampleTransformsFromAnimSourceMBA},
    {4, "TaskSampleTransformsFromAnimSourceNSA", TaskSampleTransformsFromAnimSourceNSA},
    {5, "TaskSampleTransformsFromAnimSourceQSA", TaskSampleTransformsFromAnimSourceQSA},
    {6, "TaskUpdateDeltaTrajectoryFromTrajectorySourceASA", TaskUpdateDeltaTrajectoryFromTrajectorySourceASA},
    {7, "TaskUpdateDeltaTrajectoryFromTrajectorySourceMBA", TaskUpdateDeltaTrajectoryFromTrajectorySourceMBA},
    {8, "TaskUpdateDeltaTrajectoryFromTrajectorySourceNSA", TaskUpdateDeltaTrajectoryFromTrajectorySourceNSA},
    {9, "TaskUpdateDeltaTrajectoryFromTrajectorySourceQSA", TaskUpdateDeltaTrajectoryFromTrajectorySourceQSA},
    {10, "TaskUpdateDeltaTrajectoryAndTransformsFromSourceASA", TaskUpdateDeltaTrajectoryAndTransformsFromSourceASA},
    {11, "TaskUpdateDeltaTrajectoryAndTransformsFromSourceMBA", TaskUpdateDeltaTrajectoryAndTransformsFromSourceMBA},
    {12, "TaskUpdateDeltaTrajectoryAndTransformsFromSourceNSA", TaskUpdateDeltaTrajectoryAndTransformsFromSourceNSA},
    {13, "TaskUpdateDeltaTrajectoryAndTransformsFromSourceQSA", TaskUpdateDeltaTrajectoryAndTransformsFromSourceQSA},
    {14, "TaskInitSyncEventTrackFromDiscreteEventTrack", TaskInitSyncEventTrackFromDiscreteEventTrack},
    {15, "TaskInitUnitLengthSyncEventTrack", TaskInitUnitLengthSyncEventTrack},
    {16, "TaskSampleEventsFromSourceTracks", TaskSampleEventsFromSourceTracks},
    {17, "TaskSampleEventsFromSourceTracksIncDurationEvents", TaskSampleEventsFromSourceTracksIncDurationEvents},
    {18, "TaskInitEventTrackDurationSetFromSource", TaskInitEventTrackDurationSetFromSource},
    {19, "TaskInitEmptyEventTrackDurationSet", TaskInitEmptyEventTrackDurationSet},
    {20, "TaskInitSampledEventsBuffer", TaskInitSampledEventsBuffer},
    {21, "TaskBufferLastFramesTransformBuffer", TaskBufferLastFramesTransformBuffer},
    {22, "TaskBufferLastFramesTrajectoryDeltaAndTransformBuffer", TaskBufferLastFramesTrajectoryDeltaAndTransformBuffer},
    {23, "TaskBufferLastFramesTransformsZeroTrajectory", TaskBufferLastFramesTransformsZeroTrajectory},
    {24, "TaskBlend2TransformBuffsAddAttAddPos", TaskBlend2TransformBuffsAddAttAddPos},
    {25, "TaskBlend2TransformBuffsAddAttInterpPos", TaskBlend2TransformBuffsAddAttInterpPos},
    {26, "TaskBlend2TransformBuffsInterpAttAddPos", TaskBlend2TransformBuffsInterpAttAddPos},
    {27, "TaskBlend2TransformBuffsInterpAttInterpPos", TaskBlend2TransformBuffsInterpAttInterpPos},
    {28, "TaskBlend2TransformBuffsSubtractAttSubtractPos", TaskBlend2TransformBuffsSubtractAttSubtractPos},
    {29, "TaskBlend2x2TransformBuffsInterpAttInterpPos", TaskBlend2x2TransformBuffsInterpAttInterpPos},
    {30, "TaskCombine2x2SampledEventsBuffers", TaskCombine2x2SampledEventsBuffers},
    {31, "TaskCombine2x2SampledEventsBuffersAndSampleDurationEvents", TaskCombine2x2SampledEventsBuffersAndSampleDurationEvents},
    {32, "TaskBlend2x2TrajectoryDeltaTransformsInterpAttInterpPos", TaskBlend2x2TrajectoryDeltaTransformsInterpAttInterpPos},
    {33, "TaskBlend2x2TrajectoryDeltaTransformsInterpAttSlerpPos", TaskBlend2x2TrajectoryDeltaTransformsInterpAttSlerpPos},
    {34, "TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj", TaskBlend2x2TrajectoryDeltaAndTransformsInterpTraj},
    {35, "TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj", TaskBlend2x2TrajectoryDeltaAndTransformsSlerpTraj},
    {36, "TaskBlend2x2DurationEventTrackSets", TaskBlend2x2DurationEventTrackSets},
    {37, "TaskBlend2x2SyncEventTracks", TaskBlend2x2SyncEventTracks},
    {38, "TaskBlendAllTransformBuffsInterpAttInterpPos", TaskBlendAllTransformBuffsInterpAttInterpPos},
    {39, "TaskCombineAllSampledEventsBuffers", TaskCombineAllSampledEventsBuffers},
    {40, "TaskCombineAllSampledEventsBuffersAndSampleDurationEvents", TaskCombineAllSampledEventsBuffersAndSampleDurationEvents},
    {41, "TaskBlendAllTrajectoryDeltaTransformsInterpAttInterpPos", TaskBlendAllTrajectoryDeltaTransformsInterpAttInterpPos},
    {42, "TaskBlendAllTrajectoryDeltaTransformsInterpAttSlerpPos", TaskBlendAllTrajectoryDeltaTransformsInterpAttSlerpPos},
    {43, "TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj", TaskBlendAllTrajectoryDeltaAndTransformsSlerpTraj},
    {44, "TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj", TaskBlendAllTrajectoryDeltaAndTransformsInterpTraj},
    {45, "TaskBlendAllDurationEventTrackSets", TaskBlendAllDurationEventTrackSets},
    {46, "TaskBlendAllSyncEventTracks", TaskBlendAllSyncEventTracks},
    {47, "TaskFeatherBlend2TransformBuffsAddAttAddPos", TaskFeatherBlend2TransformBuffsAddAttAddPos},
    {48, "TaskFeatherBlend2TransformBuffsAddAttInterpPos", TaskFeatherBlend2TransformBuffsAddAttInterpPos},
    {49, "TaskFeatherBlend2TransformBuffsInterpAttAddPos", TaskFeatherBlend2TransformBuffsInterpAttAddPos},
    {50, "TaskFeatherBlend2TransformBuffsInterpAttInterpPos", TaskFeatherBlend2TransformBuffsInterpAttInterpPos},
    {52, "TaskHeadLookTransforms", nullptr},
    {53, "TaskHeadLookTrajectoryDeltaAndTransforms", nullptr},
    {54, "TaskHeadLookSetup", nullptr},
    {55, "TaskGunAimTransforms", nullptr},
    {56, "TaskGunAimTrajectoryDeltaAndTransforms", nullptr},
    {57, "TaskGunAimSetup", nullptr},
    {58, "TaskTwoBoneIKTransforms", nullptr},
    {59, "TaskTwoBoneIKTrajectoryDeltaAndTransforms", nullptr},
    {60, "TaskTwoBoneIKSetup", nullptr},
    {61, "TaskLockFootTransforms", nullptr},
    {62, "TaskHipsIKTransforms", nullptr},
    {63, "TaskHipsIKTrajectoryDeltaAndTransforms", nullptr},
    {64, "TaskRetargetTransforms", nullptr},
    {65, "TaskRetargetTrajectoryDeltaTransform", TaskRetargetTrajectoryDeltaTransform},
    {66, "TaskRetargetTrajectoryDeltaAndTransforms", nullptr},
    {67, "TaskLockFootTrajectoryDeltaAndTransforms", nullptr},
    {68, "TaskScaleCharacterTransforms", TaskScaleCharacterTransforms},
    {69, "TaskScaleCharacterDeltaTransform", TaskScaleCharacterDeltaTransform},
    {70, "TaskScaleCharacterDeltaAndTransforms", TaskScaleCharacterDeltaAndTransforms},
    {71, "TaskBasicUnevenTerrainIKSetup", nullptr},
    {72, "TaskBasicUnevenTerrainFootLiftingTarget", nullptr},
    {73, "TaskBasicUnevenTerrainTransforms", nullptr},
    {74, "TaskBasicUnevenTerrainTransforms", nullptr},
    {77, "TaskBasicUnevenTerrainTransforms", nullptr},
    {78, "TaskBasicUnevenTerrainTransforms", nullptr},
    {75, "TaskPredictiveUnevenTerrainIKSetup", nullptr},
    {76, "TaskPredictiveUnevenTerrainFootLiftingTarget", nullptr},
    {79, "TaskCombine2SampledEventsBuffers", TaskCombine2SampledEventsBuffers},
    {80, "TaskCombine2SampledEventsBuffersAndSampleDurationEvents", TaskCombine2SampledEventsBuffersAndSampleDurationEvents},
    {81, "TaskBlend2DurationEventTrackSets", TaskBlend2DurationEventTrackSets},
    {82, "TaskBlend2TrajectoryDeltaTransformsAddAttAddPos", TaskBlend2TrajectoryDeltaTransformsAddAttAddPos},
    {83, "TaskBlend2TrajectoryDeltaTransformsAddAttInterpPos", TaskBlend2TrajectoryDeltaTransformsAddAttInterpPos},
    {84, "TaskBlend2TrajectoryDeltaTransformsAddAttSlerpPos", TaskBlend2TrajectoryDeltaTransformsAddAttSlerpPos},
    {85, "TaskBlend2TrajectoryDeltaTransformsInterpAttAddPos", TaskBlend2TrajectoryDeltaTransformsInterpAttAddPos},
    {86, "TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos", TaskBlend2TrajectoryDeltaTransformsInterpAttInterpPos},
    {87, "TaskBlend2TrajectoryDeltaTransformsInterpAttSlerpPos", TaskBlend2TrajectoryDeltaTransformsInterpAttSlerpPos},
    {88, "TaskBlend2TrajectoryDeltaTransformsSubtractAttSubtractPos", TaskBlend2TrajectoryDeltaTransformsSubtractAttSubtractPos},
    {89, "TaskBlend2TrajectoryDeltaTransformsSubtractAttSlerpPos", TaskBlend2TrajectoryDeltaTransformsSubtractAttSlerpPos},
    {90, "TaskBlend2TrajectoryAndTransformsAddAttAddPosSlerpTraj", TaskBlend2TrajectoryAndTransformsAddAttAddPosSlerpTraj},
    {91, "TaskBlend2TrajectoryAndTransformsAddAttInterpPosSlerpTraj", TaskBlend2TrajectoryAndTransformsAddAttInterpPosSlerpTraj},
    {92, "TaskBlend2TrajectoryAndTransformsInterpAttAddPosSlerpTraj", TaskBlend2TrajectoryAndTransformsInterpAttAddPosSlerpTraj},
    {93, "TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj", TaskBlend2TrajectoryAndTransformsInterpAttInterpPosSlerpTraj},
    {94, "TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosSlerpTraj", TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosSlerpTraj},
    {95, "TaskBlend2TrajectoryAndTransformsAddAttAddPosInterpTraj", TaskBlend2TrajectoryAndTransformsAddAttAddPosInterpTraj},
    {96, "TaskBlend2TrajectoryAndTransformsAddAttInterpPosInterpTraj", TaskBlend2TrajectoryAndTransformsAddAttInterpPosInterpTraj},
    {97, "TaskBlend2TrajectoryAndTransformsInterpAttAddPosInterpTraj", TaskBlend2TrajectoryAndTransformsInterpAttAddPosInterpTraj},
    {98, "TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj", TaskBlend2TrajectoryAndTransformsInterpAttInterpPosInterpTraj},
    {99, "TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosInterpTraj", TaskBlend2TrajectoryAndTransformsSubtractAttSubtractPosInterpTraj},
    {100, "TaskBlend2TransformsAddAttAddPosPassDestTraj", TaskBlend2TransformsAddAttAddPosPassDestTraj},
    {101, "TaskBlend2TransformsAddAttInterpPosPassDestTraj", TaskBlend2TransformsAddAttInterpPosPassDestTraj},
    {102, "TaskBlend2TransformsInterpAttAddPosPassDestTraj", TaskBlend2TransformsInterpAttAddPosPassDestTraj},
    {103, "TaskBlend2TransformsInterpAttInterpPosPassDestTraj", TaskBlend2TransformsInterpAttInterpPosPassDestTraj},
    {104, "TaskBlend2TransformsAddAttAddPosPassSourceTraj", TaskBlend2TransformsAddAttAddPosPassSourceTraj},
    {105, "TaskBlend2TransformsAddAttInterpPosPassSourceTraj", TaskBlend2TransformsAddAttInterpPosPassSourceTraj},
    {106, "TaskBlend2TransformsInterpAttAddPosPassSourceTraj", TaskBlend2TransformsInterpAttAddPosPassSourceTraj},
    {107, "TaskBlend2TransformsInterpAttInterpPosPassSourceTraj", TaskBlend2TransformsInterpAttInterpPosPassSourceTraj},
    {108, "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos", TaskFeatherBlend2TrajectoryDeltaTransformsAddAttAddPos},
    {109, "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos", TaskFeatherBlend2TrajectoryDeltaTransformsAddAttInterpPos},
    {110, "TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos", TaskFeatherBlend2TrajectoryDeltaTransformsAddAttSlerpPos},
    {111, "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos", TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttAddPos},
    {112, "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos", TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttInterpPos},
    {113, "TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos", TaskFeatherBlend2TrajectoryDeltaTransformsInterpAttSlerpPos},
    {114, "TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj},
    {115, "TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj},
    {116, "TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj},
    {117, "TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj},
    {118, "TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttAddPosInterpTraj},
    {119, "TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj},
    {120, "TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj},
    {121, "TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj", TaskFeatherBlend2TrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj},
    {122, "TaskBlend2SyncEventsUpdateTimeViaTimePos", TaskBlend2SyncEventsUpdateTimeViaTimePos},
    {123, "TaskBlend2SyncEventsUpdateTimeViaSyncEventPos", TaskBlend2SyncEventsUpdateTimeViaSyncEventPos},
    {124, "TaskBlend2SyncEventTracks", TaskBlend2SyncEventTracks},
    {125, "TaskScaleUpdateTime", TaskScaleUpdateTime},
    {126, "TaskScaleUpdateSyncEventTrack", TaskScaleUpdateSyncEventTrack},
    {127, "TaskSetUpdateTimeViaControlParam", TaskSetUpdateTimeViaControlParam},
    {128, "TaskFilterTransforms", TaskFilterTransforms},
    {129, "TaskFilterTrajectoryDelta", TaskFilterTrajectoryDelta},
    {130, "TaskFilterTrajectoryDeltaAndTransforms", TaskFilterTrajectoryDeltaAndTransforms},
    {131, "TaskApplyBindPoseTransforms", TaskApplyBindPoseTransforms},
    {132, "TaskApplyBindPoseTrajectoryDeltaAndTransforms", TaskApplyBindPoseTrajectoryDeltaAndTransforms},
    {133, "TaskApplyGlobalTimeUpdateTimePos", TaskApplyGlobalTimeUpdateTimePos},
    {134, "TaskGetBindPoseTransforms", TaskGetBindPoseTransforms},
    {135, "TaskMirrorTransforms", TaskMirrorTransforms},
    {136, "TaskMirrorTrajectoryDelta", TaskMirrorTrajectoryDelta},
    {137, "TaskMirrorTrajectoryDeltaAndTransforms", TaskMirrorTrajectoryDeltaAndTransforms},
    {138, "TaskMirrorSampledEvents", TaskMirrorSampledEvents},
    {139, "TaskMirrorSampledAndSampleDurationEvents", TaskMirrorSampledAndSampleDurationEvents},
    {140, "TaskMirrorSyncEventsAndOffset", TaskMirrorSyncEventsAndOffset},
    {141, "TaskMirrorDurationEvents", TaskMirrorDurationEvents},
    {142, "TaskMirrorUpdateTimeViaSyncEventPos", TaskMirrorUpdateTimeViaSyncEventPos},
    {143, "TaskMirrorUpdateTimeViaTimePos", TaskMirrorUpdateTimeViaTimePos},
    {144, "TaskClosestAnimTransforms", TaskClosestAnimTransforms},
    {145, "TaskClosestAnimTrajectoryDelta", TaskClosestAnimTrajectoryDelta},
    {146, "TaskClosestAnimTrajectoryDeltaAndTransforms", TaskClosestAnimTrajectoryDeltaAndTransforms},
    {157, "TaskNetworkUpdateCharacterController", TaskNetworkUpdateCharacterController},
    {158, "TaskNetworkUpdatePhysics", TaskNetworkUpdatePhysics},
    {159, "TaskNetworkUpdateRoot", TaskNetworkUpdateRoot},
    {160, "TaskNetworkMergePhysicsRigTransformBuffers", TaskNetworkMergePhysicsRigTransformBuffers},
    {161, "TaskNetworkDummyTask", TaskNetworkDummyTask},
    {162, "TaskEmptyTask", TaskEmptyTask},
    {163, "TaskTransitUpdateTimePos", TaskTransitUpdateTimePos},
    {164, "TaskTransitDeadBlendUpdateTimePos", TaskTransitDeadBlendUpdateTimePos},
    {165, "TaskTransitSyncEventsUpdateTimeViaSyncEventPos", TaskTransitSyncEventsUpdateTimeViaSyncEventPos},
    {166, "TaskTransitSyncEventsUpdateTimeViaTimePos", TaskTransitSyncEventsUpdateTimeViaTimePos},
    {167, "TaskTransitSyncEventsBlendSyncEventTracks", TaskTransitSyncEventsBlendSyncEventTracks},
    {168, "TaskTransitSyncEventsPassThroughSyncEventTrack", TaskTransitSyncEventsPassThroughSyncEventTrack},
    {169, "TaskDeadBlendCacheState", TaskDeadBlendCacheState},
    {171, "TaskAnimDeadBlendTransformBuffs", TaskAnimDeadBlendTransformBuffs},
    {172, "TaskAnimDeadBlendTrajectoryDeltaAndTransformBuffs", TaskAnimDeadBlendTrajectoryDeltaAndTransformBuffs},
    {173, "TaskDeadBlendTrajectory", TaskDeadBlendTrajectory},
    {175, "TaskOutputSmoothTransformsTransforms", TaskOutputSmoothTransformsTransforms},
    {176, "TaskOutputSmoothTransformsTrajectoryDeltaAndTransforms", TaskOutputSmoothTransformsTrajectoryDeltaAndTransforms},
    {177, "TaskScaleToDuration", TaskScaleToDuration},
    {178, "TaskScaleToDurationSyncEventTrack", TaskScaleToDurationSyncEventTrack},
    {192, "TaskPassThroughTransformsExtractJointInfoObjectSpace", TaskPassThroughTransformsExtractJointInfoObjectSpace},
    {193, "TaskPassThroughTransformsExtractJointInfoLocalSpace", TaskPassThroughTransformsExtractJointInfoLocalSpace},
    {194, "TaskPassThroughTransformsExtractJointInfoObjectSpaceJointSelect", TaskPassThroughTransformsExtractJointInfoObjectSpaceJointSelect},
    {195, "TaskPassThroughTransformsExtractJointInfoLocalSpaceJointSelect", TaskPassThroughTransformsExtractJointInfoLocalSpaceJointSelect},
    {196, "TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpace", TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpace},
    {197, "TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpace", TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpace},
    {198, "TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpaceJointSelect", TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoObjectSpaceJointSelect},
    {199, "TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpaceJointSelect", TaskPassThroughTrajectoryDeltaAndTransformsExtractJointInfoLocalSpaceJointSelect},
    {200, "TaskSampledEventsBufferEmitMessageAndPassThrough", TaskSampledEventsBufferEmitMessageAndPassThrough},
    {202, "TaskSampleEventsBufferChangeCharacterControllerState", TaskSampleEventsBufferChangeCharacterControllerState},
};

// One entry of the create-reference table, keyed by semantic because the task ID is known only
// once registerCoreTasks has assigned it. Semantics 6 and 9 use the same function but hold
// separate IDs, 213 and 216, so the function is registered twice. A semantic without a row, such
// as 10, still receives an ID (217) but no function from here.
struct CreateReferenceRow
{
    // Index passed to the manager, so it has to be below the semantic count at registration; the
    // highest used is 45. Semantics that borrow another's ID (3, 4, 15, 21, 22 and 33) must not
    // get a row of their own: a row for 15 would compete with semantic 5 for slot 212, and
    // whichever row came later would win.
    uint32_t semantic;
    const char* name;
    Dispatcher::TaskFn fn;
};

// Registered under the task ID the manager holds for the semantic.
const CreateReferenceRow kCreateReferenceRows[] = {
    {0, "TaskCreateReferenceToInputAttribTypeUpdatePlaybackPos", TaskCreateReferenceToInputAttribTypeUpdatePlaybackPos},
    {1, "TaskCreateReferenceToInputAttribTypeUpdateSyncEventPlaybackPos", TaskCreateReferenceToInputAttribTypeUpdateSyncEventPlaybackPos},
    {2, "TaskCreateReferenceToInputAttribTypePlaybackPos", TaskCreateReferenceToInputAttribTypePlaybackPos},
    {5, "TaskCreateReferenceToInputAttribTypeBool", TaskCreateReferenceToInputAttribTypeBool},
    {6, "TaskCreateReferenceToInputAttribTypeTransformBuffer", TaskCreateReferenceToInputAttribTypeTransformBuffer},
    {9, "TaskCreateReferenceToInputAttribTypeTransformBuffer", TaskCreateReferenceToInputAttribTypeTransformBuffer},
    {7, "TaskCreateReferenceToInputAttribTypeTrajectoryDeltaTransform", TaskCreateReferenceToInputAttribTypeTrajectoryDeltaTransform},
    {8, "TaskCreateReferenceToInputAttribTypeTransform", TaskCreateReferenceToInputAttribTypeTransform},
    {12, "TaskCreateReferenceToInputAttribTypeSyncEventTrack", TaskCreateReferenceToInputAttribTypeSyncEventTrack},
    {13, "TaskCreateReferenceToInputAttribTypeSampledEvents", TaskCreateReferenceToInputAttribTypeSampledEvents},
    {14, "TaskCreateReferenceToInputAttribTypeDurationEventTrackSet", TaskCreateReferenceToInputAttribTypeDurationEventTrackSet},
    {20, "TaskCreateReferenceToInputAttribTypeUInt", TaskCreateReferenceToInputAttribTypeUInt},
    {25, "TaskCreateReferenceToInputAttribTypeFloat", TaskCreateReferenceToInputAttribTypeFloat},
    {26, "TaskCreateReferenceToInputAttribTypeVector3", TaskCreateReferenceToInputAttribTypeVector3},
    {27, "TaskCreateReferenceToInputAttribTypeVector4", TaskCreateReferenceToInputAttribTypeVector4},
    {32, "TaskCreateReferenceToInputAttribTypeFloatArray", TaskCreateReferenceToInputAttribTypeFloatArray},
    {34, "TaskCreateReferenceToInputAttribTypeUIntArray", TaskCreateReferenceToInputAttribTypeUIntArray},
    {45, "TaskCreateReferenceToInputAttribTypeBoolArray", TaskCreateReferenceToInputAttribTypeBoolArray},
};

// Row count, counting rows with a null function too. It sizes the stub array and bounds the
// registration loop, so a new row gets its stub and its registration without further edits.
constexpr size_t kNumCoreTaskRows = sizeof(kCoreTaskRows) / sizeof(kCoreTaskRows[0]);

template <size_t I>
void taskNotBuilt(Dispatcher::TaskParameters*)
{
    // The name is read from the table when the task runs, so it matches the name registered for
    // the same row.
    QMP_FATAL("task %s is not installed (its library has not installed its node table)", kCoreTaskRows[I].name);
}

// Expands the index sequence into one taskNotBuilt instance per row, in row order, so that element
// i of the result belongs to kCoreTaskRows[i]. An array is needed because the loop that picks a
// stub has only a run-time index, which cannot be a template argument.
template <size_t... I>
constexpr std::array<Dispatcher::TaskFn, sizeof...(I)> makeTaskStubs(std::index_sequence<I...>)
{
    return {taskNotBuilt<I>...};
}

} // namespace

// Assigns the create-reference IDs and registers both tables with the given dispatcher, which must
// not be null. The order of the steps matters: the semantic rows ask the manager for their IDs, so
// assignment and sharing have to be finished before they are registered. With DispatcherBasic the
// table is common to all its instances, so registering through one serves the others as well.
// Running it again writes the same slots again, and a function that had since been registered over
// one of those IDs would be replaced.
uint32_t registerCoreTasks(Dispatcher* dispatcher)
{
    // Read once, so the loop covers the semantics known at this moment. One added later gets no ID
    // from here, and with a count of 45 or less the rows below would ask for semantics that this
    // loop had not assigned.
    const uint32_t numSemantics = Manager::getNumSemantics();
    // Gives every semantic a distinct ID in a block starting at 207, above the task rows, which
    // end at 202. Semantic 0 gets 207 and semantic 45 gets 252; with the 71 core semantics the
    // block runs to 277. A task row numbered inside the block would overwrite a create-reference
    // function in the same slot, because the task rows are registered last.
    for (uint32_t s = 0; s < numSemantics; ++s)
        Manager::setCreateReferenceTaskID(s, 207 + s);
    // Pairs of a semantic and the semantic whose ID it borrows, so both resolve to one
    // create-reference task. Semantic 15 was given 222 by the loop above and now takes 212 from
    // semantic 5, as does 21; 3 and 4 both take 209 from 2; 22 takes 227 from 20, and 33 takes 239
    // from 32. No semantic on the right also appears on the left, so the order of the pairs makes
    // no difference; a chain of borrowing would make it matter. The IDs given up, such as 222, get
    // no function here.
    const std::pair<uint32_t, uint32_t> shared[] = {{22, 20}, {33, 32}, {15, 5}, {21, 5}, {3, 2}, {4, 2}};
    for (const auto& [semantic, from] : shared)
        Manager::setCreateReferenceTaskID(semantic, Manager::getCreateReferenceTaskID(from));

    // Goes through the manager instead of computing 207 plus the semantic, so the slot filled is
    // the one the manager holds for that semantic. Semantics that borrow need no entry: the bool
    // function registered for semantic 5 in slot 212 also serves 15 and 21.
    for (const CreateReferenceRow& row : kCreateReferenceRows)
        dispatcher->registerTask(row.fn, row.name, Manager::getCreateReferenceTaskID(row.semantic));

    static constexpr auto stubs = makeTaskStubs(std::make_index_sequence<kNumCoreTaskRows>());
    for (size_t i = 0; i < kNumCoreTaskRows; ++i)
    {
        const TaskRow& row = kCoreTaskRows[i];
        // The extension is asked once, here, so its function has to be available from
        // findExtensionTask by the time of this call for the loop to pick it up.
        // TaskMirrorTransforms (135) has its own function and skips the lookup, while
        // TaskHeadLookTransforms (52) is looked up and may still come back null.
        Dispatcher::TaskFn fn = row.fn ? row.fn : findExtensionTask(row.taskID);
        // A null result becomes the row's stub, so no row is registered with a null function. For
        // ID 52 that is stubs[51], whose message carries the name TaskHeadLookTransforms. Indexing
        // the stubs by task ID would name the wrong task and, for IDs of 176 and above, run past
        // the 176 elements.
        dispatcher->registerTask(fn ? fn : stubs[i], row.name, row.taskID);
    }
    // The answer is the same whether or not some rows fell back to stubs, so it does not tell a
    // caller that all tasks are available.
    return 1;
}

} // namespace KR
