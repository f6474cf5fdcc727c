#include "KR/CoreRegistration.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/CharacterController.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "KR/RigToAnimMap.h"
#include "KR/TransitCondition.h"
#include "Nodes/EmitMessage.h"
#include "Nodes/ClosestAnimNode.h"
#include "Nodes/NodeRetarget.h"
#include "Nodes/MirrorNode.h"
#include "Nodes/NodeAnimSyncEvents.h"
#include "KR/NodeLibraryExtension.h"
#include "Nodes/NodeBlend2.h"
#include "Nodes/FilterNodes.h"
#include "Nodes/FreezeAndSmoothNodes.h"
#include "Nodes/NodeControlParams.h"
#include "Nodes/NodeOperators.h"
#include "Nodes/NodeBlend2x2.h"
#include "Nodes/NodeBlendN.h"
#include "Nodes/NodeFeatherBlend2.h"
#include "Nodes/NodeNetwork.h"
#include "Nodes/NodeScaleCharacter.h"
#include "Nodes/NodeSequenceSwitch.h"
#include "Nodes/NodeShare.h"
#include "Nodes/NodeStateMachine.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/TimeModifierNodes.h"
#include "Nodes/NodeTransitSyncEvents.h"
#include "QMP/Assert.h"
#include "QMP/Log.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>
#include <cstddef>
#include <utility>

namespace KR {

namespace {

// The registration order of each node-function registry. An entry's position
// plus one is the identifier assets store: never reorder, only append.
const char* const kQueuingFnNames[] = {
    "queueInitUnitLengthSyncEventTrack",
    "queueInitEmptyEventTrackDurationSet",
    "queueInitSampledEventsTrack",
    "nodeAnimSyncEventsQueueTimePosPreCompSyncTrack",
    "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
    "nodeAnimSyncEventsQueueSampledEventsBufferPreCompSyncTrack",
    "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
    "nodeAnimSyncEventsQueueDurationEventsTrackSetPreCompSyncTrack",
    "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",
    "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
    "nodeAnimSyncEventsQueueTrajectoryDeltaTransform",
    "nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource",
    "nodeAnimSyncEventsQueueSyncEventTrack",
    "nodeFreezePassThroughLastTransforms",
    "nodeFreezePassThroughLastTrajectoryDeltaAndTransforms",
    "nodeFreezePassThroughLastTransformsOnce",
    "nodeFreezePassThroughLastTrajectoryDeltaAndTransformsOnce",
    "nodeBlend2QueueBlend2TransformBuffsAddAttAddPos",
    "nodeBlend2QueueBlend2TransformBuffsAddAttInterpPos",
    "nodeBlend2QueueBlend2TransformBuffsInterpAttAddPos",
    "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos",
    "nodeBlend2QueueBlend2TransformBuffsSubtractAttSubtractPos",
    "nodeBlend2QueueTrajectoryDeltaTransformAddAttAddPos",
    "nodeBlend2QueueTrajectoryDeltaTransformAddAttInterpPos",
    "nodeBlend2QueueTrajectoryDeltaTransformAddAttSlerpPos",
    "nodeBlend2QueueTrajectoryDeltaTransformInterpAttAddPos",
    "nodeBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlend2QueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlend2QueueTrajectoryDeltaTransformSubtractAttSubtractPos",
    "nodeBlend2QueueTrajectoryDeltaTransformSubtractAttSlerpPos",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj",
    "nodeBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsSubtractAttSubtractPosSlerpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj",
    "nodeBlend2QueueTrajectoryDeltaAndTransformsSubtractAttSubtractPosInterpTraj",
    "nodeBlend2SyncEventsQueueTimePos",
    "nodeBlend2QueueSampledEventsBuffers",
    "nodeBlend2SyncEventsQueueSyncEventTrackControlParam0",
    "nodeBlend2SyncEventsQueueSyncEventTrackControlParam1",
    "nodeBlend2SyncEventsQueueSampledEventsBuffers",
    "nodeBlend2OptInterpSyncEventsQueueSampledEventsBuffers",
    "nodeBlend2OptAddSubSyncEventsQueueSampledEventsBuffers",
    "nodeBlend2SyncEventsQueueBlend2DurationEventTrackSetsControlParam0",
    "nodeBlend2SyncEventsQueueBlend2DurationEventTrackSetsControlParam1",
    "nodeBlend2OptQueueBlend2TransformBuffsAddAttAddPos",
    "nodeBlend2OptQueueBlend2TransformBuffsAddAttInterpPos",
    "nodeBlend2OptQueueBlend2TransformBuffsInterpAttAddPos",
    "nodeBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformAddAttAddPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformAddAttInterpPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformAddAttSlerpPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttAddPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlend2OptQueueSampledEventsBuffers",
    "nodeBlend2OptSyncEventsQueueSyncEventTrackControlParam0",
    "nodeBlend2OptSyncEventsQueueSyncEventTrackControlParam1",
    "nodeBlend2OptSyncEventsQueueBlend2DurationEventTrackSetsControlParam0",
    "nodeBlend2OptSyncEventsQueueBlend2DurationEventTrackSetsControlParam1",
    "nodeBlendNSyncEventsQueueSyncEventTrack",
    "nodeBlendNSyncEventsQueueSampledEventsBuffers",
    "nodeBlendNSyncEventsQueueBlend2DurationEventTrackSets",
    "nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos",
    "nodeBlendNQueueSampledEventsBuffers",
    "nodeBlendNQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlendNQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlendNQueueTrajectoryDeltaAndTransformsInterpTraj",
    "nodeBlendNQueueTrajectoryDeltaAndTransformsSlerpTraj",
    "nodeBlendNOptSyncEventsQueueSyncEventTrack",
    "nodeBlendNOptQueueBlend2TransformBuffsInterpAttInterpPos",
    "nodeBlendNOptQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlendNOptQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlendNOptQueueTrajectoryDeltaAndTransformsInterpTraj",
    "nodeBlendNOptQueueTrajectoryDeltaAndTransformsSlerpTraj",
    "nodeBlend2x2QueueBlendTransformBuffsInterpAttInterpPos",
    "nodeBlend2x2QueueSampledEventsBuffers",
    "nodeBlend2x2QueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlend2x2QueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttInterpTraj",
    "nodeBlend2x2QueueTrajectoryDeltaAndTransformsInterpPosInterpAttSlerpTraj",
    "nodeBlend2x2SyncEventsQueueSyncEventTrack",
    "nodeBlend2x2SyncEventsQueueBlend2x2DurationEventTrackSets",
    "nodeBlend2x2SyncEventsQueueSampledEventsBuffers",
    "nodeBlendNXMQueueBlendTransformBuffsInterpAttInterpPos",
    "nodeBlendNXMQueueSampledEventsBuffers",
    "nodeBlendNXMQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlendNXMQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlendNXMQueueTrajectoryDeltaAndTransformsSlerpTraj",
    "nodeBlendNXMQueueTrajectoryDeltaAndTransformsInterpTraj",
    "nodeBlendNXMSyncEventsQueueSyncEventTrack",
    "nodeBlendNXMSyncEventsQueueBlend2x2DurationEventTrackSets",
    "nodeBlendNXMSyncEventsQueueSampledEventsBuffers",
    "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos",
    "nodeBlendNXMOptSyncEventsQueueSyncEventTrack",
    "nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsSlerpTraj",
    "nodeBlendNXMOptQueueTrajectoryDeltaAndTransformsInterpTraj",
    "nodeBlendAllQueueBlendTransformBuffsInterpAttInterpPos",
    "nodeBlendAllQueueSampledEventsBuffers",
    "nodeBlendAllQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeBlendAllQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeBlendAllQueueTrajectoryDeltaAndTransformsInterpTraj",
    "nodeBlendAllQueueTrajectoryDeltaAndTransformsSlerpTraj",
    "nodeBlendAllSyncEventsQueueSyncEventTrack",
    "nodeBlendAllSyncEventsQueueBlend2DurationEventTrackSets",
    "nodeBlendAllSyncEventsQueueSampledEventsBuffers",
    "queuePassThroughChild0",
    "grouperQueuePassThroughFromParent",
    "queuePassThroughChild1",
    "nodeFilterTransformsQueueFilterTransforms",
    "nodeFilterTransformsQueueFilterTrajectoryDeltaTransform",
    "nodeFilterTransformsQueueFilterTrajectoryDeltaAndTransforms",
    "nodeApplyBindPoseQueueApplyBindPoseTransforms",
    "nodeApplyBindPoseQueueApplyBindPoseTrajectoryDeltaAndTransforms",
    "nodeApplyGlobalTimeQueueUpdateTimePos",
    "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsAddAttAddPos",
    "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsAddAttInterpPos",
    "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttAddPos",
    "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttInterpPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttAddPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttInterpPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttSlerpPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttAddPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeFeatherBlend2OptQueueBlend2TransformBuffsAddAttAddPos",
    "nodeFeatherBlend2OptQueueBlend2TransformBuffsAddAttInterpPos",
    "nodeFeatherBlend2OptQueueBlend2TransformBuffsInterpAttAddPos",
    "nodeFeatherBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttAddPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttInterpPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttSlerpPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttAddPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttSlerpPos",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj",
    "nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj",
    "nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj",
    "nodeHeadLookQueueHeadLookTransformBuffs",
    "nodeHeadLookQueueHeadLookTrajectoryDeltaAndTransformBuffs",
    "nodeHeadLookQueueHeadLookSetup",
    "nodeGunAimIKQueueGunAimIKTransformBuffs",
    "nodeGunAimIKQueueGunAimIKTrajectoryDeltaAndTransformBuffs",
    "nodeGunAimIKQueueGunAimIKSetup",
    "nodeTwoBoneIKQueueTwoBoneIKTransformBuffs",
    "nodeTwoBoneIKQueueTwoBoneIKTrajectoryDeltaAndTransformBuffs",
    "nodeTwoBoneIKQueueTwoBoneIKSetup",
    "nodeLockFootQueueLockFootTransformBuffs",
    "nodeLockFootQueueLockFootTrajectoryDeltaAndTransformsBuffs",
    "nodeHipsIKQueueUpdateTransforms",
    "nodeHipsIKQueueUpdateTrajectoryDeltaAndTransforms",
    "nodeRetargetQueueUpdateTransforms",
    "nodeRetargetQueueTrajectoryDeltaTransform",
    "nodeRetargetQueueTrajectoryDeltaAndTransforms",
    "nodeScaleCharacterQueueUpdateTransforms",
    "nodeScaleCharacterQueueTrajectoryDeltaTransform",
    "nodeScaleCharacterQueueTrajectoryDeltaAndTransforms",
    "nodeBasicUnevenTerrainQueueIKSetupTransforms",
    "nodeBasicUnevenTerrainQueueFootLiftingTargets",
    "nodeBasicUnevenTerrainQueueTransformBuffs",
    "nodePredictiveUnevenTerrainQueueIKSetup",
    "nodePredictiveUnevenTerrainQueueFootLiftingTargets",
    "nodePredictiveUnevenTerrainQueueTransformBuffs",
    "nodeClosestAnimQueueTransforms",
    "nodeClosestAnimQueueTrajectoryDeltaTransform",
    "nodeClosestAnimQueueTrajectoryDeltaAndTransforms",
    "nodeSingleFrameQueueUpdateTimePos",
    "nodePlaySpeedModifierQueueUpdateTime",
    "nodePlaySpeedModifierQueueEventTrack",
    "nodeScaleToDurationQueueUpdateTime",
    "nodeScaleToDurationQueueSyncEventTrack",
    "nodeMirrorQueueTransformBuff",
    "nodeMirrorQueueTrajectoryDeltaTransform",
    "nodeMirrorQueueTrajectoryDeltaAndTransforms",
    "nodeMirrorQueueSampledEventsBuffer",
    "nodeMirrorQueueSyncEventsBuffer",
    "nodeMirrorQueueDurationEventsBuffer",
    "nodeMirrorQueueTimePos",
    "stateMachineNodeQueuePassThrough",
    "nodeNetworkQueueUpdateCharacterController",
    "nodeNetworkQueueUpdatePhysics",
    "nodeNetworkQueueUpdateRoot",
    "nodeNetworkQueueMergePhysicsRigTransformBuffer",
    "nodeTransitQueueUpdateTimePos",
    "nodeTransitBlend2QueueSampledEventsBuffers",
    "nodeTransitQueueTransformBuffs",
    "nodeTransitQueueTrajectoryDeltaAndTransformBuffs",
    "nodeTransitQueueTransformBuffsPassThroughDestTrajDelta",
    "nodeTransitQueueTransformBuffsPassThroughSourceTrajDelta",
    "nodeTransitQueueDeadBlendCacheState",
    "queuePassThroughChild0IfNotPhysics",
    "queuePassThroughChild1IfNotPhysics",
    "transitionQueueTrajectoryDeltaAddAttSlerpPos",
    "transitionQueueTrajectoryDeltaInterpAttSlerpPos",
    "transitionQueueTrajectoryDeltaAddAttAddPos",
    "transitionQueueTrajectoryDeltaAddAttInterpPos",
    "transitionQueueTrajectoryDeltaInterpAttAddPos",
    "transitionQueueTrajectoryDeltaInterpAttInterpPos",
    "nodeTransitSyncEventsQueueUpdateTimePos",
    "nodeTransitSyncEventsQueueSyncEventTrack",
    "nodeTransitSyncEventsQueueSampledEventsBuffers",
    "nodeTransitSyncEventsQueueBlend2DurationEventTrackSets",
    "nodeTransitSyncEventsQueueTransformBuffs",
    "nodeTransitSyncEventsQueueTrajectoryDeltaAndTransformBuffs",
    "nodeTransitSyncEventsQueueTransformBuffsPassThroughDestTrajDelta",
    "nodeTransitSyncEventsQueueTransformBuffsPassThroughSourceTrajDelta",
    "nodeSmoothTransformsQueueTransforms",
    "nodeSmoothTransformsQueueTrajectoryDeltaAndTransforms",
    "nodeExtractJointInfoObjectQueueTransforms",
    "nodeExtractJointInfoObjectQueueTrajectoryDeltaAndTransforms",
    "nodeExtractJointInfoLocalQueueTransforms",
    "nodeExtractJointInfoLocalQueueTrajectoryDeltaAndTransforms",
    "nodeExtractJointInfoObjectJointSelectQueueTransforms",
    "nodeExtractJointInfoObjectJointSelectQueueTrajectoryDeltaAndTransforms",
    "nodeExtractJointInfoLocalJointSelectQueueTransforms",
    "nodeExtractJointInfoLocalJointSelectQueueTrajectoryDeltaAndTransforms",
    "nodeEmitMessageOnDiscreteEventQueueSampledEventsBuffers",
    "nodeCharacterControllerPropertiesQueueUpdate",
};
const char* const kOutputCPTaskNames[] = {
    "nodeControlParamFloatEmittedCPUpdateFloat",
    "nodeControlParamVector3EmittedCPUpdateVector3",
    "nodeControlParamVector4EmittedCPUpdateVector4",
    "nodeControlParamBoolEmittedCPUpdateBool",
    "nodeControlParamIntEmittedCPUpdateInt",
    "nodeControlParamUIntEmittedCPUpdateUInt",
    "nodeOperatorFunctionOutputCPUpdateFloat",
    "nodeOperatorRandomFloatOutputCPUpdateFloat",
    "nodeOperatorArithmeticOutputCPUpdateFloat",
    "nodeOperatorArithmeticOutputCPUpdateVector",
    "nodeOperatorOneInputArithmeticOutputCPUpdateFloat",
    "nodeOperatorOneInputArithmeticOutputCPUpdateVector",
    "nodeOperatorNoiseGenOutputCPUpdateFloat",
    "nodeOperatorSmoothFloatCriticallyDampFloat",
    "nodeOperatorSmoothFloatCriticallyDampVector",
    "nodeOperatorRateOfChangeFloat",
    "nodeOperatorRateOfChangeVector",
    "nodeOperatorRampFloatOutputCPUpdateFloat",
    "nodeOperatorFloatsToVector3OutputCPUpdateVector3",
    "nodeOperatorRayCastOutputCPUpdate",
    "nodeOperatorVector3ToFloatsOutputCPUpdate",
    "nodeOperatorVector3DotOutputCPUpdate",
    "nodeOperatorVector3NormaliseOutputCPUpdate",
    "nodeOperatorVector3DistanceOutputCPUpdate",
    "nodeOperatorVector3CrossProductOutputCPUpdate",
    "nodeOperatorVector3AngleOutputCPUpdate",
    "nodeNullEmitMessageOutputCPUpdate",
};
const char* const kInitNodeInstanceFnNames[] = {
    "nodeShareInitInstanceInvalidateAllChildren",
    "nodeShareInitInstanceCreateFloatOutputAttribute",
    "nodeShareInitInstanceCreateVector3OutputAttribute",
    "nodeStateMachineInitInstance",
    "nodeControlParamBoolInitInstance",
    "nodeControlParamFloatInitInstance",
    "nodeControlParamIntInitInstance",
    "nodeControlParamUIntInitInstance",
    "nodeControlParamVector3InitInstance",
    "nodeControlParamVector4InitInstance",
    "nodeOperatorRayCastInitInstance",
    "nodeOperatorSmoothDampFloatInitInstance",
    "nodeOperatorSmoothDampVectorInitInstance",
    "nodeOperatorRateOfChangeFloatInitInstance",
    "nodeOperatorRateOfChangeVectorInitInstance",
    "nodeOperatorVector3ToFloatsInitInstance",
    "nodeOperatorRandomFloatInitInstance",
};
const char* const kDeleteNodeInstanceFnNames[] = {
    "nodeShareDeleteInstanceNULL",
    "nodeShareDeleteInstanceNoChildren",
    "nodeShareDeleteInstanceWithChildren",
    "nodeNetworkDeleteInstance",
    "nodeTransitDeleteInstance",
    "nodeStateMachineDeleteInstance",
    "nodeClosestAnimDeleteInstance",
    "nodeSequenceAndSwitchDeleteInstance",
};
const char* const kUpdateNodeConnectionsFnNames[] = {
    "nodeShareUpdateConnectionsNULL",
    "nodeShareUpdateConnectionsChildren",
    "nodeShareUpdateConnectionsChildrenInputCPs",
    "nodeShareUpdateConnectionsChildrenOptionalInputCPs",
    "nodeShareUpdateConnectionsChildren1CompulsoryManyOptionalInputCPs",
    "nodeShareUpdateConnections1Child1InputCP",
    "nodeShareUpdateConnections1Child1OptionalInputCP",
    "nodeShareUpdateConnections1Child2OptionalInputCP",
    "nodeBlend2UpdateConnections",
    "nodeBlend2UpdateConnectionsFixBlendWeight",
    "nodeBlend2OptUpdateConnectionsInterp",
    "nodeBlend2OptUpdateConnectionsAddSubstractive",
    "nodeBlend2SyncEventsUpdateConnectionsNoControlParams",
    "nodeBlend2SyncEventsUpdateConnectionsControlParam0",
    "nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0",
    "nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0",
    "nodeBlend2SyncEventsUpdateConnectionsControlParam0FixBlendWeight",
    "nodeBlend2SyncEventsUpdateConnectionsControlParam0and1",
    "nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0and1",
    "nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0and1",
    "nodeBlendNUpdateConnections",
    "nodeBlend2x2UpdateConnections",
    "nodeBlend2x2SyncEventsUpdateConnections",
    "nodeBlendNXMUpdateConnections",
    "nodeBlendNXMUpdateConnectionsOpt",
    "nodeBlendAllUpdateConnections",
    "nodeTwoBoneIKUpdateConnections",
    "nodeLockFootUpdateConnections",
    "nodeStateMachineUpdateConnections",
    "nodePredictiveUnevenTerrainUpdateConnections",
    "nodeClosestAnimUpdateConnections",
    "nodeTransitUpdateConnections",
    "nodeTransitSyncEventsUpdateConnections",
    "nodeSwitchUpdateConnections",
    "nodeSequenceUpdateConnections",
    "nodeRetargetUpdateConnections",
    "nodeScaleCharacterUpdateConnections",
    "nodeExtractJointInfoJointSelectUpdateConnections",
};
const char* const kFindGeneratingNodeFnNames[] = {
    "filterNodeFindGeneratingNodeForSemantic",
    "nodeNetworkFindGeneratingNodeForSemantic",
    "nodeStateMachineFindGeneratingNodeForSemantic",
    "nodeFreezeHasQueuingFunction",
    "nodeClosestAnimFindGeneratingNodeForSemantic",
    "nodeAnimSyncEventsFindGeneratingNodeForSemantic",
    "nodeBlend2FindGeneratingNodeForSemantic",
    "nodeBlendNFindGeneratingNodeForSemantic",
    "nodeBlend2SyncEventsFindGeneratingNodeForSemantic",
    "nodeBlendNSyncEventsFindGeneratingNodeForSemantic",
    "nodeTransitSyncEventsFindGeneratingNodeForSemantic",
    "nodeTransitFindGeneratingNodeForSemantic",
};
const char* const kMessageHandlerFnNames[] = {
    "nodeStateMachineHandleMessages",
    "nodeRetargetUpdateOffsetsAndScaleMessageHandler",
    "nodeScaleCharacterMessageHandler",
};
const char* const kSemanticNames[] = {
    "ATTRIB_SEMANTIC_UPDATE_TIME_POS",
    "ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS",
    "ATTRIB_SEMANTIC_TIME_POS",
    "ATTRIB_SEMANTIC_ANIM_SAMPLE_POS",
    "ATTRIB_SEMANTIC_FRACTION_POS",
    "ATTRIB_SEMANTIC_LOOPED_ON_UPDATE",
    "ATTRIB_SEMANTIC_TRANSFORM_BUFFER",
    "ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM",
    "ATTRIB_SEMANTIC_TRAJECTORY_TRANSFORM",
    "ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER",
    "ATTRIB_SEMANTIC_VELOCITY",
    "ATTRIB_SEMANTIC_TRANSFORM_RATES",
    "ATTRIB_SEMANTIC_SYNC_EVENT_TRACK",
    "ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER",
    "ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET",
    "ATTRIB_SEMANTIC_LOOP",
    "ATTRIB_SEMANTIC_RIG",
    "ATTRIB_SEMANTIC_SOURCE_ANIM",
    "ATTRIB_SEMANTIC_START_SYNC_EVENT_INDEX",
    "ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS",
    "ATTRIB_SEMANTIC_ACTIVE_ANIM_SET_INDEX",
    "ATTRIB_SEMANTIC_CP_BOOL",
    "ATTRIB_SEMANTIC_CP_UINT",
    "ATTRIB_SEMANTIC_CP_PHYSICS_OBJECT_POINTER",
    "ATTRIB_SEMANTIC_CP_INT",
    "ATTRIB_SEMANTIC_CP_FLOAT",
    "ATTRIB_SEMANTIC_CP_VECTOR3",
    "ATTRIB_SEMANTIC_CP_VECTOR4",
    "ATTRIB_SEMANTIC_RIG_RETARGET_MAPPING",
    "ATTRIB_SEMANTIC_RETARGET_STORAGE_STATS",
    "ATTRIB_SEMANTIC_MIRRORED_ANIM_MAPPING",
    "ATTRIB_SEMANTIC_SYNC_EVENT_OFFSET",
    "ATTRIB_SEMANTIC_CHILD_NODE_WEIGHTS",
    "ATTRIB_SEMANTIC_BONE_WEIGHTS",
    "ATTRIB_SEMANTIC_BONE_IDS",
    "ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF",
    "ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET",
    "ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE",
    "ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2",
    "ATTRIB_SEMANTIC_PHYSICS_RIG_DEF",
    "ATTRIB_SEMANTIC_PHYSICS_RIG",
    "ATTRIB_SEMANTIC_CHARACTER_CONTROLLER",
    "ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF",
    "ATTRIB_SEMANTIC_ANIM_TO_PHYSICS_MAP",
    "ATTRIB_SEMANTIC_PHYSICS_INITIALISATION",
    "ATTRIB_SEMANTIC_OUTPUT_MASK",
    "ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS",
    "ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED",
    "ATTRIB_SEMANTIC_PHYSICS_UPDATED",
    "ATTRIB_SEMANTIC_ROOT_UPDATED",
    "ATTRIB_SEMANTIC_MERGED_PHYSICS_RIG_TRANSFORM_BUFFER",
    "ATTRIB_SEMANTIC_TRANSIT_COMPLETE",
    "ATTRIB_SEMANTIC_TRANSIT_REVERSED",
    "ATTRIB_SEMANTIC_DURATION_EVENT_MATCHING_OP",
    "ATTRIB_SEMANTIC_DEAD_BLEND_DEF",
    "ATTRIB_SEMANTIC_DEAD_BLEND_STATE",
    "ATTRIB_SEMANTIC_DEAD_BLEND_TRANSFORMS_STATE",
    "ATTRIB_SEMANTIC_PLAYBACK_POS_INIT",
    "ATTRIB_SEMANTIC_EMITTED_MESSAGES_MAP",
    "ATTRIB_SEMANTIC_EMITTED_MESSAGES",
    "ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP",
    "ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET",
    "ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_DEF",
    "ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_STATE",
    "ATTRIB_SEMANTIC_JOINT_LIMITS",
    "ATTRIB_SEMANTIC_RETARGET_RIG_MAP",
    "ATTRIB_SEMANTIC_UPDATE_TIME_POS_T_MINUS_ONE",
    "ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE",
    "ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE",
    "ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_TWO",
    "ATTRIB_SEMANTIC_RETARGET_STATE",
};

static_assert(std::size(kQueuingFnNames) == kNumCoreQueuingFns);
static_assert(std::size(kOutputCPTaskNames) == kNumCoreOutputCPTasks);
static_assert(std::size(kInitNodeInstanceFnNames) == kNumCoreInitNodeInstanceFns);
static_assert(std::size(kDeleteNodeInstanceFnNames) == kNumCoreDeleteNodeInstanceFns);
static_assert(std::size(kUpdateNodeConnectionsFnNames) == kNumCoreUpdateNodeConnectionsFns);
static_assert(std::size(kFindGeneratingNodeFnNames) == kNumCoreFindGeneratingNodeFns);
static_assert(std::size(kMessageHandlerFnNames) == kNumCoreMessageHandlers);
static_assert(std::size(kSemanticNames) == kNumCoreAttribSemantics);

// The identifiers of node functions that another library supplies (the
// physics library's IK nodes, through installNodeLibraryExtension) are held by
// stops that name them until that library installs its table, so a network
// reaching one without it fails loudly instead of running nothing.
template <size_t I>
Task* queuingNotBuilt(NodeDef*, TaskQueue*, Network*, Task*, TaskParameter*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kQueuingFnNames[I]);
}
template <size_t I>
AttribData* outputCPTaskNotBuilt(NodeDef*, uint16_t, Network*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kOutputCPTaskNames[I]);
}
template <size_t I>
void initNodeInstanceNotBuilt(NodeDef*, Network*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kInitNodeInstanceFnNames[I]);
}
template <size_t I>
void deleteNodeInstanceNotBuilt(const NodeDef*, Network*, uint16_t)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kDeleteNodeInstanceFnNames[I]);
}
template <size_t I>
uint16_t updateNodeConnectionsNotBuilt(NodeDef*, Network*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kUpdateNodeConnectionsFnNames[I]);
}
template <size_t I>
uint16_t findGeneratingNodeNotBuilt(uint16_t, bool, uint16_t, NodeDef*, Network*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kFindGeneratingNodeFnNames[I]);
}
template <size_t I>
uint32_t messageHandlerNotBuilt(const Message*, uint16_t, Network*)
{
    QMP_FATAL("node function %s is not installed (its library has not installed its node table)", kMessageHandlerFnNames[I]);
}

template <typename Fn, template <size_t> class Maker, size_t... I>
constexpr auto makeStubs(std::index_sequence<I...>)
{
    return std::array<Fn, sizeof...(I)>{Maker<I>::value...};
}

template <size_t I> struct QueuingStub { static constexpr QueueAttrTaskFn value = queuingNotBuilt<I>; };
template <size_t I> struct OutputCPStub { static constexpr OutputCPTaskFn value = outputCPTaskNotBuilt<I>; };
template <size_t I> struct InitStub { static constexpr InitNodeInstanceFn value = initNodeInstanceNotBuilt<I>; };
template <size_t I> struct DeleteStub { static constexpr DeleteNodeInstanceFn value = deleteNodeInstanceNotBuilt<I>; };
template <size_t I> struct UpdateStub { static constexpr UpdateNodeConnectionsFn value = updateNodeConnectionsNotBuilt<I>; };
template <size_t I> struct FindStub { static constexpr FindGeneratingNodeForSemanticFn value = findGeneratingNodeNotBuilt<I>; };
template <size_t I> struct MessageStub { static constexpr MessageHandlerFn value = messageHandlerNotBuilt<I>; };


// The node functions built so far, by registered name; the others keep their
// stops. Positions never change: only the function behind an identifier does.
template <typename Fn>
struct BuiltFn
{
    const char* name;
    Fn fn;
};

const BuiltFn<QueueAttrTaskFn> kBuiltQueuingFns[] = {
    {"nodeEmitMessageOnDiscreteEventQueueSampledEventsBuffers", nodeEmitMessageOnDiscreteEventQueueSampledEventsBuffers},
    {"nodeCharacterControllerPropertiesQueueUpdate", nodeCharacterControllerPropertiesQueueUpdate},
    {"queueInitUnitLengthSyncEventTrack", queueInitUnitLengthSyncEventTrack},
    {"queueInitEmptyEventTrackDurationSet", queueInitEmptyEventTrackDurationSet},
    {"queueInitSampledEventsTrack", queueInitSampledEventsTrack},
    {"nodeAnimSyncEventsQueueTimePosPreCompSyncTrack", nodeAnimSyncEventsQueueTimePosPreCompSyncTrack},
    {"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack", nodeAnimSyncEventsQueueTimePosDynamicSyncTrack},
    {"nodeAnimSyncEventsQueueSampledEventsBufferPreCompSyncTrack",
     nodeAnimSyncEventsQueueSampledEventsBufferPreCompSyncTrack},
    {"nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
     nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack},
    {"nodeAnimSyncEventsQueueDurationEventsTrackSetPreCompSyncTrack",
     nodeAnimSyncEventsQueueDurationEventsTrackSetPreCompSyncTrack},
    {"nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",
     nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack},
    {"nodeAnimSyncEventsQueueSampleTransformsFromAnimSource", nodeAnimSyncEventsQueueSampleTransformsFromAnimSource},
    {"nodeAnimSyncEventsQueueTrajectoryDeltaTransform", nodeAnimSyncEventsQueueTrajectoryDeltaTransform},
    {"nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource",
     nodeAnimSyncEventsQueueTrajectoryDeltaAndTransformsFromSource},
    {"nodeAnimSyncEventsQueueSyncEventTrack", nodeAnimSyncEventsQueueSyncEventTrack},
    {"queuePassThroughChild0", queuePassThroughChild0},
    {"queuePassThroughChild1", queuePassThroughChild1},
    {"grouperQueuePassThroughFromParent", grouperQueuePassThroughFromParent},
    {"nodeNetworkQueueUpdateCharacterController", nodeNetworkQueueUpdateCharacterController},
    {"nodeNetworkQueueUpdatePhysics", nodeNetworkQueueUpdatePhysics},
    {"nodeNetworkQueueUpdateRoot", nodeNetworkQueueUpdateRoot},
    {"nodeNetworkQueueMergePhysicsRigTransformBuffer", nodeNetworkQueueMergePhysicsRigTransformBuffer},
    {"stateMachineNodeQueuePassThrough", stateMachineNodeQueuePassThrough},
    {"nodeApplyGlobalTimeQueueUpdateTimePos", nodeApplyGlobalTimeQueueUpdateTimePos},
    {"nodePlaySpeedModifierQueueUpdateTime", nodePlaySpeedModifierQueueUpdateTime},
    {"nodePlaySpeedModifierQueueEventTrack", nodePlaySpeedModifierQueueEventTrack},
    {"nodeScaleToDurationQueueUpdateTime", nodeScaleToDurationQueueUpdateTime},
    {"nodeScaleToDurationQueueSyncEventTrack", nodeScaleToDurationQueueSyncEventTrack},
    {"nodeSingleFrameQueueUpdateTimePos", nodeSingleFrameQueueUpdateTimePos},
    {"nodeFreezePassThroughLastTransforms", nodeFreezePassThroughLastTransforms},
    {"nodeFreezePassThroughLastTrajectoryDeltaAndTransforms", nodeFreezePassThroughLastTrajectoryDeltaAndTransforms},
    {"nodeFreezePassThroughLastTransformsOnce", nodeFreezePassThroughLastTransformsOnce},
    {"nodeFreezePassThroughLastTrajectoryDeltaAndTransformsOnce", nodeFreezePassThroughLastTrajectoryDeltaAndTransformsOnce},
    {"nodeSmoothTransformsQueueTransforms", nodeSmoothTransformsQueueTransforms},
    {"nodeSmoothTransformsQueueTrajectoryDeltaAndTransforms", nodeSmoothTransformsQueueTrajectoryDeltaAndTransforms},
    {"nodeFilterTransformsQueueFilterTransforms",
     nodeFilterTransformsQueueFilterTransforms},
    {"nodeFilterTransformsQueueFilterTrajectoryDeltaTransform",
     nodeFilterTransformsQueueFilterTrajectoryDeltaTransform},
    {"nodeFilterTransformsQueueFilterTrajectoryDeltaAndTransforms",
     nodeFilterTransformsQueueFilterTrajectoryDeltaAndTransforms},
    {"nodeApplyBindPoseQueueApplyBindPoseTransforms",
     nodeApplyBindPoseQueueApplyBindPoseTransforms},
    {"nodeApplyBindPoseQueueApplyBindPoseTrajectoryDeltaAndTransforms",
     nodeApplyBindPoseQueueApplyBindPoseTrajectoryDeltaAndTransforms},
    {"nodeExtractJointInfoObjectQueueTransforms",
     nodeExtractJointInfoObjectQueueTransforms},
    {"nodeExtractJointInfoObjectQueueTrajectoryDeltaAndTransforms",
     nodeExtractJointInfoObjectQueueTrajectoryDeltaAndTransforms},
    {"nodeExtractJointInfoLocalQueueTransforms",
     nodeExtractJointInfoLocalQueueTransforms},
    {"nodeExtractJointInfoLocalQueueTrajectoryDeltaAndTransforms",
     nodeExtractJointInfoLocalQueueTrajectoryDeltaAndTransforms},
    {"nodeExtractJointInfoObjectJointSelectQueueTransforms",
     nodeExtractJointInfoObjectJointSelectQueueTransforms},
    {"nodeExtractJointInfoObjectJointSelectQueueTrajectoryDeltaAndTransforms",
     nodeExtractJointInfoObjectJointSelectQueueTrajectoryDeltaAndTransforms},
    {"nodeExtractJointInfoLocalJointSelectQueueTransforms",
     nodeExtractJointInfoLocalJointSelectQueueTransforms},
    {"nodeExtractJointInfoLocalJointSelectQueueTrajectoryDeltaAndTransforms",
     nodeExtractJointInfoLocalJointSelectQueueTrajectoryDeltaAndTransforms},
    {"nodeMirrorQueueTransformBuff", nodeMirrorQueueTransformBuff},
    {"nodeMirrorQueueTrajectoryDeltaTransform", nodeMirrorQueueTrajectoryDeltaTransform},
    {"nodeMirrorQueueTrajectoryDeltaAndTransforms", nodeMirrorQueueTrajectoryDeltaAndTransforms},
    {"nodeMirrorQueueSampledEventsBuffer", nodeMirrorQueueSampledEventsBuffer},
    {"nodeMirrorQueueSyncEventsBuffer", nodeMirrorQueueSyncEventsBuffer},
    {"nodeMirrorQueueDurationEventsBuffer", nodeMirrorQueueDurationEventsBuffer},
    {"nodeMirrorQueueTimePos", nodeMirrorQueueTimePos},
    {"nodeScaleCharacterQueueUpdateTransforms", nodeScaleCharacterQueueUpdateTransforms},
    {"nodeScaleCharacterQueueTrajectoryDeltaTransform", nodeScaleCharacterQueueTrajectoryDeltaTransform},
    {"nodeScaleCharacterQueueTrajectoryDeltaAndTransforms", nodeScaleCharacterQueueTrajectoryDeltaAndTransforms},
    {"nodeClosestAnimQueueTransforms", nodeClosestAnimQueueTransforms},
    {"nodeClosestAnimQueueTrajectoryDeltaTransform", nodeClosestAnimQueueTrajectoryDeltaTransform},
    {"nodeClosestAnimQueueTrajectoryDeltaAndTransforms", nodeClosestAnimQueueTrajectoryDeltaAndTransforms},
    {"nodeRetargetQueueUpdateTransforms", nodeRetargetQueueUpdateTransforms},
    {"nodeRetargetQueueTrajectoryDeltaTransform", nodeRetargetQueueTrajectoryDeltaTransform},
    {"nodeRetargetQueueTrajectoryDeltaAndTransforms", nodeRetargetQueueTrajectoryDeltaAndTransforms},
};
const BuiltFn<OutputCPTaskFn> kBuiltOutputCPTasks[] = {
    {"nodeNullEmitMessageOutputCPUpdate", nodeNullEmitMessageOutputCPUpdate},
    {"nodeControlParamFloatEmittedCPUpdateFloat", nodeControlParamFloatEmittedCPUpdateFloat},
    {"nodeControlParamVector3EmittedCPUpdateVector3", nodeControlParamVector3EmittedCPUpdateVector3},
    {"nodeControlParamVector4EmittedCPUpdateVector4", nodeControlParamVector4EmittedCPUpdateVector4},
    {"nodeControlParamBoolEmittedCPUpdateBool", nodeControlParamBoolEmittedCPUpdateBool},
    {"nodeControlParamIntEmittedCPUpdateInt", nodeControlParamIntEmittedCPUpdateInt},
    {"nodeControlParamUIntEmittedCPUpdateUInt", nodeControlParamUIntEmittedCPUpdateUInt},
    {"nodeOperatorFunctionOutputCPUpdateFloat", nodeOperatorFunctionOutputCPUpdateFloat},
    {"nodeOperatorRandomFloatOutputCPUpdateFloat", nodeOperatorRandomFloatOutputCPUpdateFloat},
    {"nodeOperatorArithmeticOutputCPUpdateFloat", nodeOperatorArithmeticOutputCPUpdateFloat},
    {"nodeOperatorArithmeticOutputCPUpdateVector", nodeOperatorArithmeticOutputCPUpdateVector},
    {"nodeOperatorOneInputArithmeticOutputCPUpdateFloat", nodeOperatorOneInputArithmeticOutputCPUpdateFloat},
    {"nodeOperatorOneInputArithmeticOutputCPUpdateVector", nodeOperatorOneInputArithmeticOutputCPUpdateVector},
    {"nodeOperatorNoiseGenOutputCPUpdateFloat", nodeOperatorNoiseGenOutputCPUpdateFloat},
    {"nodeOperatorSmoothFloatCriticallyDampFloat", nodeOperatorSmoothFloatCriticallyDampFloat},
    {"nodeOperatorSmoothFloatCriticallyDampVector", nodeOperatorSmoothFloatCriticallyDampVector},
    {"nodeOperatorRateOfChangeFloat", nodeOperatorRateOfChangeFloat},
    {"nodeOperatorRateOfChangeVector", nodeOperatorRateOfChangeVector},
    {"nodeOperatorRampFloatOutputCPUpdateFloat", nodeOperatorRampFloatOutputCPUpdateFloat},
    {"nodeOperatorFloatsToVector3OutputCPUpdateVector3", nodeOperatorFloatsToVector3OutputCPUpdateVector3},
    {"nodeOperatorRayCastOutputCPUpdate", nodeOperatorRayCastOutputCPUpdate},
    {"nodeOperatorVector3ToFloatsOutputCPUpdate", nodeOperatorVector3ToFloatsOutputCPUpdate},
    {"nodeOperatorVector3DotOutputCPUpdate", nodeOperatorVector3DotOutputCPUpdate},
    {"nodeOperatorVector3NormaliseOutputCPUpdate", nodeOperatorVector3NormaliseOutputCPUpdate},
    {"nodeOperatorVector3DistanceOutputCPUpdate", nodeOperatorVector3DistanceOutputCPUpdate},
    {"nodeOperatorVector3CrossProductOutputCPUpdate", nodeOperatorVector3CrossProductOutputCPUpdate},
    {"nodeOperatorVector3AngleOutputCPUpdate", nodeOperatorVector3AngleOutputCPUpdate},
};
const BuiltFn<InitNodeInstanceFn> kBuiltInitNodeInstanceFns[] = {
    {"nodeShareInitInstanceInvalidateAllChildren", nodeShareInitInstanceInvalidateAllChildren},
    {"nodeShareInitInstanceCreateFloatOutputAttribute", nodeShareInitInstanceCreateFloatOutputAttribute},
    {"nodeShareInitInstanceCreateVector3OutputAttribute", nodeShareInitInstanceCreateVector3OutputAttribute},
    {"nodeControlParamBoolInitInstance", nodeControlParamBoolInitInstance},
    {"nodeControlParamFloatInitInstance", nodeControlParamFloatInitInstance},
    {"nodeControlParamIntInitInstance", nodeControlParamIntInitInstance},
    {"nodeControlParamUIntInitInstance", nodeControlParamUIntInitInstance},
    {"nodeControlParamVector3InitInstance", nodeControlParamVector3InitInstance},
    {"nodeControlParamVector4InitInstance", nodeControlParamVector4InitInstance},
    {"nodeStateMachineInitInstance", nodeStateMachineInitInstance},
    {"nodeOperatorRayCastInitInstance", nodeOperatorRayCastInitInstance},
    {"nodeOperatorSmoothDampFloatInitInstance", nodeOperatorSmoothDampFloatInitInstance},
    {"nodeOperatorSmoothDampVectorInitInstance", nodeOperatorSmoothDampVectorInitInstance},
    {"nodeOperatorRateOfChangeFloatInitInstance", nodeOperatorRateOfChangeFloatInitInstance},
    {"nodeOperatorRateOfChangeVectorInitInstance", nodeOperatorRateOfChangeVectorInitInstance},
    {"nodeOperatorVector3ToFloatsInitInstance", nodeOperatorVector3ToFloatsInitInstance},
    {"nodeOperatorRandomFloatInitInstance", nodeOperatorRandomFloatInitInstance},
};
const BuiltFn<DeleteNodeInstanceFn> kBuiltDeleteNodeInstanceFns[] = {
    {"nodeShareDeleteInstanceNULL", nodeShareDeleteInstanceNULL},
    {"nodeShareDeleteInstanceNoChildren", nodeShareDeleteInstanceNoChildren},
    {"nodeShareDeleteInstanceWithChildren", nodeShareDeleteInstanceWithChildren},
    {"nodeNetworkDeleteInstance", nodeNetworkDeleteInstance},
    {"nodeStateMachineDeleteInstance", nodeStateMachineDeleteInstance},
    {"nodeTransitDeleteInstance", nodeTransitDeleteInstance},
    {"nodeSequenceAndSwitchDeleteInstance", nodeSequenceAndSwitchDeleteInstance},
    {"nodeClosestAnimDeleteInstance", nodeClosestAnimDeleteInstance},
};
const BuiltFn<UpdateNodeConnectionsFn> kBuiltUpdateNodeConnectionsFns[] = {
    {"nodeShareUpdateConnectionsNULL", nodeShareUpdateConnectionsNULL},
    {"nodeShareUpdateConnectionsChildren", nodeShareUpdateConnectionsChildren},
    {"nodeShareUpdateConnectionsChildrenInputCPs", nodeShareUpdateConnectionsChildrenInputCPs},
    {"nodeShareUpdateConnectionsChildrenOptionalInputCPs", nodeShareUpdateConnectionsChildrenOptionalInputCPs},
    {"nodeShareUpdateConnectionsChildren1CompulsoryManyOptionalInputCPs",
     nodeShareUpdateConnectionsChildren1CompulsoryManyOptionalInputCPs},
    {"nodeShareUpdateConnections1Child1InputCP", nodeShareUpdateConnections1Child1InputCP},
    {"nodeShareUpdateConnections1Child1OptionalInputCP", nodeShareUpdateConnections1Child1OptionalInputCP},
    {"nodeShareUpdateConnections1Child2OptionalInputCP", nodeShareUpdateConnections1Child2OptionalInputCP},
    {"nodeBlend2UpdateConnections", nodeBlend2UpdateConnections},
    {"nodeBlend2UpdateConnectionsFixBlendWeight", nodeBlend2UpdateConnectionsFixBlendWeight},
    {"nodeBlend2OptUpdateConnectionsInterp", nodeBlend2OptUpdateConnectionsInterp},
    {"nodeBlend2OptUpdateConnectionsAddSubstractive", nodeBlend2OptUpdateConnectionsAddSubstractive},
    {"nodeStateMachineUpdateConnections", nodeStateMachineUpdateConnections},
    {"nodeTransitUpdateConnections", nodeTransitUpdateConnections},
    {"nodeTransitSyncEventsUpdateConnections", nodeTransitSyncEventsUpdateConnections},
    {"nodeSequenceUpdateConnections", nodeSequenceUpdateConnections},
    {"nodeSwitchUpdateConnections", nodeSwitchUpdateConnections},
    {"nodeExtractJointInfoJointSelectUpdateConnections", nodeExtractJointInfoJointSelectUpdateConnections},
    {"nodeBlend2SyncEventsUpdateConnectionsNoControlParams",
     nodeBlend2SyncEventsUpdateConnectionsNoControlParams},
    {"nodeBlend2SyncEventsUpdateConnectionsControlParam0",
     nodeBlend2SyncEventsUpdateConnectionsControlParam0},
    {"nodeBlend2SyncEventsUpdateConnectionsControlParam0FixBlendWeight",
     nodeBlend2SyncEventsUpdateConnectionsControlParam0FixBlendWeight},
    {"nodeBlend2SyncEventsUpdateConnectionsControlParam0and1",
     nodeBlend2SyncEventsUpdateConnectionsControlParam0and1},
    {"nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0",
     nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0},
    {"nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0and1",
     nodeBlend2OptInterpSyncEventsUpdateConnectionsControlParam0and1},
    {"nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0",
     nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0},
    {"nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0and1",
     nodeBlend2OptAddSubSyncEventsUpdateConnectionsControlParam0and1},
    {"nodeBlend2x2UpdateConnections", nodeBlend2x2UpdateConnections},
    {"nodeBlend2x2SyncEventsUpdateConnections", nodeBlend2x2SyncEventsUpdateConnections},
    {"nodeBlendNXMUpdateConnections", nodeBlendNXMUpdateConnections},
    {"nodeBlendNXMUpdateConnectionsOpt", nodeBlendNXMUpdateConnectionsOpt},
    {"nodeBlendNUpdateConnections", nodeBlendNUpdateConnections},
    {"nodeBlendAllUpdateConnections", nodeBlendAllUpdateConnections},
    {"nodeScaleCharacterUpdateConnections", nodeScaleCharacterUpdateConnections},
    {"nodeClosestAnimUpdateConnections", nodeClosestAnimUpdateConnections},
};
const BuiltFn<FindGeneratingNodeForSemanticFn> kBuiltFindGeneratingNodeFns[] = {
    {"filterNodeFindGeneratingNodeForSemantic", filterNodeFindGeneratingNodeForSemantic},
    {"nodeNetworkFindGeneratingNodeForSemantic", nodeNetworkFindGeneratingNodeForSemantic},
    {"nodeAnimSyncEventsFindGeneratingNodeForSemantic", nodeAnimSyncEventsFindGeneratingNodeForSemantic},
    {"nodeBlend2FindGeneratingNodeForSemantic", nodeBlend2FindGeneratingNodeForSemantic},
    {"nodeStateMachineFindGeneratingNodeForSemantic", nodeStateMachineFindGeneratingNodeForSemantic},
    {"nodeTransitFindGeneratingNodeForSemantic", nodeTransitFindGeneratingNodeForSemantic},
    {"nodeFreezeHasQueuingFunction", nodeFreezeHasQueuingFunction},
    {"nodeBlend2SyncEventsFindGeneratingNodeForSemantic", nodeBlend2SyncEventsFindGeneratingNodeForSemantic},
    {"nodeBlendNFindGeneratingNodeForSemantic", nodeBlendNFindGeneratingNodeForSemantic},
    {"nodeBlendNSyncEventsFindGeneratingNodeForSemantic", nodeBlendNSyncEventsFindGeneratingNodeForSemantic},
    {"nodeTransitSyncEventsFindGeneratingNodeForSemantic", nodeTransitSyncEventsFindGeneratingNodeForSemantic},
    {"nodeClosestAnimFindGeneratingNodeForSemantic", nodeClosestAnimFindGeneratingNodeForSemantic},
};
const BuiltFn<MessageHandlerFn> kBuiltMessageHandlers[] = {
    {"nodeStateMachineHandleMessages", nodeStateMachineHandleMessages},
    {"nodeScaleCharacterMessageHandler", nodeScaleCharacterMessageHandler},
};

template <typename Fn, size_t N>
Fn builtOr(const BuiltFn<Fn> (&built)[N], const char* name, Fn stub)
{
    for (const BuiltFn<Fn>& entry : built)
        if (std::strcmp(entry.name, name) == 0)
            return entry.fn;
    return stub;
}

// The installed node library's function, or `stub`.
QueueAttrTaskFn extensionOr(const char* name, QueueAttrTaskFn stub)
{
    QueueAttrTaskFn fn = findExtensionQueuingFn(name);
    return fn ? fn : stub;
}
MessageHandlerFn extensionOr(const char* name, MessageHandlerFn stub)
{
    MessageHandlerFn fn = findExtensionMessageHandler(name);
    return fn ? fn : stub;
}
UpdateNodeConnectionsFn extensionOr(const char* name, UpdateNodeConnectionsFn stub)
{
    UpdateNodeConnectionsFn fn = findExtensionUpdateConnectionsFn(name);
    return fn ? fn : stub;
}

// This library's own queuing functions and the node types' tables, sorted by
// name, this library's first where both have one: each core name is looked
// up by halving instead of through every table.
std::vector<NamedQueuingFn> sortedOwnQueuingFns()
{
    std::vector<NamedQueuingFn> fns;
    for (const BuiltFn<QueueAttrTaskFn>& entry : kBuiltQueuingFns)
        fns.push_back({entry.name, entry.fn});
    const std::span<const NamedQueuingFn> tables[] = {blend2QueuingFns(), blend2x2QueuingFns(), blendNQueuingFns(),
                                                        featherBlend2QueuingFns(), transitQueuingFns(),
                                                        transitSyncEventsQueuingFns()};
    for (std::span<const NamedQueuingFn> table : tables)
        for (const NamedQueuingFn& entry : table)
            if (entry.fn)
                fns.push_back(entry);
    std::stable_sort(fns.begin(), fns.end(),
                     [](const NamedQueuingFn& a, const NamedQueuingFn& b) { return std::strcmp(a.name, b.name) < 0; });
    return fns;
}

// The queuing function of that name: this library's own, a node type's, the
// installed node library's, or `stub`.
QueueAttrTaskFn queuingFnOr(const std::vector<NamedQueuingFn>& own, const char* name, QueueAttrTaskFn stub)
{
    const auto found = std::lower_bound(own.begin(), own.end(), name, [](const NamedQueuingFn& entry, const char* key) {
        return std::strcmp(entry.name, key) < 0;
    });
    if (found != own.end() && std::strcmp(found->name, name) == 0)
        return found->fn;
    return extensionOr(name, stub);
}

// Asset types whose locators are not part of this library yet refuse their
// assets with a clear error.
bool locateAssetNotBuilt(uint32_t assetType, void*, uint32_t)
{
    QMP::getLog().outputError("Asset type %u cannot be located by this runtime yet.\n", assetType);
    return false;
}
// The controller definition holds plain values with nothing to fix up, but
// its getters read floats up to byte 36: a shorter asset is refused rather
// than read past its end.
bool locateCharacterControllerDefAsset(uint32_t, void*, uint32_t size)
{
    if (size >= CharacterControllerDef::kMinSize)
        return true;
    QMP::getLog().outputError("Character controller definition of %u bytes refused: its values need %u.\n", size,
                              CharacterControllerDef::kMinSize);
    return false;
}

constexpr uint32_t kCoreAssetTypes[] = {10, 1, 2, 4, 3, 5, 7};


// Kinds: 1 for semantics handed down from the parent, 2 for those passed up
// from a child, 0 for the rest.
uint32_t coreSemanticKind(uint32_t semantic)
{
    switch (semantic)
    {
    case 0:
    case 1:
    case 45:
        return kSemanticKindFromParent;
    case 2:
    case 4:
    case 6:
    case 7:
    case 9:
    case 12:
    case 13:
    case 14:
        return kSemanticKindFromChild;
    default:
        return kSemanticKindNone;
    }
}

} // namespace

bool locateNothing(void*)
{
    return true;
}

void registerCoreQueuingFnsAndOutputCPTasks()
{
    static constexpr auto queuing = makeStubs<QueueAttrTaskFn, QueuingStub>(std::make_index_sequence<kNumCoreQueuingFns>());
    static constexpr auto outputCP = makeStubs<OutputCPTaskFn, OutputCPStub>(std::make_index_sequence<kNumCoreOutputCPTasks>());
    static constexpr auto init = makeStubs<InitNodeInstanceFn, InitStub>(std::make_index_sequence<kNumCoreInitNodeInstanceFns>());
    static constexpr auto remove = makeStubs<DeleteNodeInstanceFn, DeleteStub>(std::make_index_sequence<kNumCoreDeleteNodeInstanceFns>());
    static constexpr auto update = makeStubs<UpdateNodeConnectionsFn, UpdateStub>(std::make_index_sequence<kNumCoreUpdateNodeConnectionsFns>());
    static constexpr auto find = makeStubs<FindGeneratingNodeForSemanticFn, FindStub>(std::make_index_sequence<kNumCoreFindGeneratingNodeFns>());
    static constexpr auto message = makeStubs<MessageHandlerFn, MessageStub>(std::make_index_sequence<kNumCoreMessageHandlers>());

    const std::vector<NamedQueuingFn> own = sortedOwnQueuingFns();
    for (size_t i = 0; i < kNumCoreQueuingFns; ++i)
        Manager::registerQueuingFn(queuingFnOr(own, kQueuingFnNames[i], queuing[i]), kQueuingFnNames[i]);
    for (size_t i = 0; i < kNumCoreOutputCPTasks; ++i)
        Manager::registerOutputCPTask(builtOr(kBuiltOutputCPTasks, kOutputCPTaskNames[i], outputCP[i]),
                                      kOutputCPTaskNames[i]);
    for (size_t i = 0; i < kNumCoreInitNodeInstanceFns; ++i)
        Manager::registerInitNodeInstanceFn(
            builtOr(kBuiltInitNodeInstanceFns, kInitNodeInstanceFnNames[i], init[i]), kInitNodeInstanceFnNames[i]);
    for (size_t i = 0; i < kNumCoreDeleteNodeInstanceFns; ++i)
        Manager::registerDeleteNodeInstanceFn(
            builtOr(kBuiltDeleteNodeInstanceFns, kDeleteNodeInstanceFnNames[i], remove[i]), kDeleteNodeInstanceFnNames[i]);
    for (size_t i = 0; i < kNumCoreUpdateNodeConnectionsFns; ++i)
        Manager::registerUpdateNodeConnectionsFn(
            builtOr(kBuiltUpdateNodeConnectionsFns, kUpdateNodeConnectionsFnNames[i],
                    extensionOr(kUpdateNodeConnectionsFnNames[i], update[i])),
            kUpdateNodeConnectionsFnNames[i]);
    for (size_t i = 0; i < kNumCoreFindGeneratingNodeFns; ++i)
        Manager::registerFindGeneratingNodeForSemanticFn(
            builtOr(kBuiltFindGeneratingNodeFns, kFindGeneratingNodeFnNames[i], find[i]), kFindGeneratingNodeFnNames[i]);
    for (size_t i = 0; i < kNumCoreMessageHandlers; ++i)
        Manager::registerMessageHandlerFn(builtOr(kBuiltMessageHandlers, kMessageHandlerFnNames[i],
                                                  extensionOr(kMessageHandlerFnNames[i], message[i])),
                                          kMessageHandlerFnNames[i]);
    Manager::registerMessageDataType(kMessageTypeScaleCharacter, nodeScaleCharacterMessageLocate,
                                     nodeScaleCharacterMessageDislocate);
}

void registerCoreTransitConditions()
{
    registerCoreTransitConditionTypes();
}

bool registerCoreAttribSemantics(bool countOnly)
{
    for (uint32_t semantic = 0; semantic < kNumCoreAttribSemantics; ++semantic)
        Manager::registerAttribSemantic(semantic, kSemanticNames[semantic], countOnly, coreSemanticKind(semantic));
    return true;
}

void registerCoreAttribSemanticsWithNames()
{
    registerCoreAttribSemantics(false);
}

void registerCoreAssetLocators()
{
    for (uint32_t assetType : kCoreAssetTypes)
    {
        AssetLocateFn locate = locateAssetNotBuilt;
        if (assetType == 7)
            locate = locateCharacterControllerDefAsset;
        else if (assetType == 10)
            locate = locateNetworkDefAsset;
        else if (assetType == 1)
            locate = locateAnimRigDefAsset;
        else if (assetType == 2)
            locate = locateRigToAnimMapAsset;
        else if (assetType == kAssetTypeEventTrackDiscrete || assetType == kAssetTypeEventTrackCurve ||
                 assetType == kAssetTypeEventTrackDuration)
            locate = locateEventTrackAsset;
        Manager::registerAssetLocator(assetType, locate);
    }
}

void registerCoreAnimFormats()
{
    struct Format
    {
        const char* name;
        uint8_t id;
        AnimFormatLocateFn locate;
        AnimFormatDislocateFn dislocate;
        QueueAttrTaskFn queueSampleTransforms;
        QueueAttrTaskFn queueTrajectoryDelta;
        QueueAttrTaskFn queueTrajectoryDeltaAndTransforms;
    };
    // The order gives the format indices that located source-animation
    // attributes store.
    const Format formats[] = {
        {"asa", ANIM_FORMAT_ASA, locateAnimSourceASA, dislocateAnimSourceASA, animSourceQueueSampleTransformsASA,
         animSourceQueueTrajectoryDeltaASA, animSourceQueueTrajectoryDeltaAndTransformsASA},
        {"mba", ANIM_FORMAT_MBA, locateAnimSourceMBA, dislocateAnimSourceMBA, animSourceQueueSampleTransformsMBA,
         animSourceQueueTrajectoryDeltaMBA, animSourceQueueTrajectoryDeltaAndTransformsMBA},
        {"nsa", ANIM_FORMAT_NSA, locateAnimSourceNSA, dislocateAnimSourceNSA, animSourceQueueSampleTransformsNSA,
         animSourceQueueTrajectoryDeltaNSA, animSourceQueueTrajectoryDeltaAndTransformsNSA},
        {"qsa", ANIM_FORMAT_QSA, locateAnimSourceQSA, dislocateAnimSourceQSA,
         animSourceQueueSampleTransformsQSA, animSourceQueueTrajectoryDeltaQSA,
         animSourceQueueTrajectoryDeltaAndTransformsQSA},
    };
    for (const Format& format : formats)
        Manager::registerAnimFormat(format.name, format.id, format.locate, format.dislocate,
                                    format.queueSampleTransforms, format.queueTrajectoryDelta,
                                    format.queueTrajectoryDeltaAndTransforms);
}

} // namespace KR
