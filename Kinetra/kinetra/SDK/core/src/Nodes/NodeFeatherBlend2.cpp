/*
 * Builds the tasks that blend two children under per-bone weights, and offers them in a table of
 * names and functions. One template, queueFeather, covers the plain entries: the task ID selects
 * the blend variant and the Family selects which parameters are filled and in what order. queueOpt
 * wraps an instance of it and hands the request to child 0 when the blend weight is negligible.
 * The weight is read from the node's own bin, so the connection update has to have stored it
 * before anything is queued.
 */
#include "Nodes/NodeFeatherBlend2.h"

#include "Nodes/NodeShare.h"
#include "Nodes/internal/BlendNodeCommon.h"

namespace KR {

namespace {

using namespace blendnode;

// Compared with the node's blend weight, not with the product of blend weight and bone weight.
constexpr float kOptThreshold = 1e-4f;
constexpr uint16_t kWeight = ATTRIB_SEMANTIC_CP_FLOAT;
constexpr uint16_t kTB = ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
constexpr uint16_t kTD = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM;
constexpr uint16_t kTDTB = ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;

// The rig does not come from another task: its handle is copied straight from node 0's definition,
// so the parameter is bound at once and no dependency is added. It is valid in all frames and
// permanent because it is definition data.
void rigInput(Task* task, Network* net, uint32_t index, uint16_t animSet)
{
    TaskParameter* param = &task->m_params[index];
    param->init(ATTRIB_SEMANTIC_RIG, 0, kAnyTarget, kFlagsBoundInput, kValidAllFrames, animSet, kLifespanPermanent);
    // Without a node 0 definition the handle stays as init left it.
    if (const NodeDef* root = net->getNetworkDef()->getNodeDef(0))
        param->m_attribDataHandle = root->getAttribDataHandle(ATTRIB_SEMANTIC_RIG, animSet);
}

// The layout of a task's parameter array. The trajectory family puts its output first while the
// other two put it after the inputs, so the indices below cannot be shared between them.
enum class Family
{
    Transforms,      // 0, 1 sources; 2 weight; 3 bone weights; 4 output
    TrajectoryDelta, // 0 output; 1, 2 sources; 3 weight; 4 bone weights; 5 rig
    Both,            // as Transforms, then 5 rig
};

template <uint32_t TaskID, Family F>
Task* queueFeather(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                   TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    // The size has to match the slots filled below: Transforms ends at index 4 and so takes 5, the
    // other two end with the rig at index 5 and take 6.
    Task* task = queue->createTask(TaskID, nodeID, F == Family::Transforms ? 5 : 6, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    // Active children, not definition children: slot 0 is the source the blend starts from and
    // slot 1 the one it moves towards.
    const uint16_t child0 = net->getActiveChildNodeID(nodeID, 0);
    const uint16_t child1 = net->getActiveChildNodeID(nodeID, 1);
    if constexpr (F == Family::TrajectoryDelta)
    {
        frameOutput(task, net, 0, nodeID, kTD);
        dependentInput(task, net, 1, kTD, child0, kAnySet);
        dependentInput(task, net, 2, kTD, child1, kAnySet);
        ownBinInput(task, net, 3, nodeID, kWeight);
        definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_BONE_WEIGHTS, animSet);
        rigInput(task, net, 5, animSet);
    }
    else
    {
        // Both differs from Transforms in the semantic it reads and writes, in asking its children
        // for animation set 0 instead of any set, and in the extra rig.
        const uint16_t semantic = F == Family::Transforms ? kTB : kTDTB;
        const uint16_t childSet = F == Family::Transforms ? kAnySet : 0;
        dependentInput(task, net, 0, semantic, child0, childSet);
        dependentInput(task, net, 1, semantic, child1, childSet);
        ownBinInput(task, net, 2, nodeID, kWeight);
        definitionInput(task, 3, nodeDef, ATTRIB_SEMANTIC_BONE_WEIGHTS, animSet);
        frameOutput(task, net, 4, nodeID, semantic);
        // A Transforms task has only 5 parameters, so writing index 5 for it would run past the
        // array.
        if constexpr (F == Family::Both)
            rigInput(task, net, 5, animSet);
    }
    return task;
}

// `Full` is the queueFeather instance to fall back on, fixed at compile time, so each Opt entry
// has the same blend variant as its plain counterpart.
template <QueueAttrTaskFn Full>
Task* queueOpt(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t child0 = net->getActiveChildNodeID(nodeID, 0);
    // A weight of 0.00005 passes child 0 through, while 0.0001 builds the full task. There is no
    // matching shortcut at weight 1: a bone weight of 0.3 would still leave that channel a
    // mixture, so child 1 alone would be the wrong result. A NaN weight fails the comparison and
    // also takes the full task.
    if (ownFloat(nodeDef, net, kWeight) < kOptThreshold && child0 != kInvalidNodeID)
        return queuePassThroughFromChildNode(child0, nodeDef, queue, net, dependentTask, dependentParameter);
    return Full(nodeDef, queue, net, dependentTask, dependentParameter);
}

constexpr Family kT = Family::Transforms;
constexpr Family kD = Family::TrajectoryDelta;
constexpr Family kB = Family::Both;

// The strings are lookup keys and have to stay exactly as they are, including the Opt transform
// names, which say Blend2 where the plain ones say FeatherBlend2. A plain entry and its Opt form
// share one task ID, such as 50 for InterpAttInterpPos.
const NamedQueuingFn kQueuingFns[] = {
    {"nodeFeatherBlend2QueueFeatherBlend2TransformBuffsAddAttAddPos", queueFeather<47, kT>},
    {"nodeFeatherBlend2QueueFeatherBlend2TransformBuffsAddAttInterpPos", queueFeather<48, kT>},
    {"nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttAddPos", queueFeather<49, kT>},
    {"nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttInterpPos", queueFeather<50, kT>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttAddPos", queueFeather<108, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttInterpPos", queueFeather<109, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformAddAttSlerpPos", queueFeather<110, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttAddPos", queueFeather<111, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos", queueFeather<112, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttSlerpPos", queueFeather<113, kD>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", queueFeather<114, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj", queueFeather<115, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj", queueFeather<116, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj", queueFeather<117, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj", queueFeather<118, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj", queueFeather<119, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj", queueFeather<120, kB>},
    {"nodeFeatherBlend2QueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj", queueFeather<121, kB>},
    {"nodeFeatherBlend2OptQueueBlend2TransformBuffsAddAttAddPos", queueOpt<queueFeather<47, kT>>},
    {"nodeFeatherBlend2OptQueueBlend2TransformBuffsAddAttInterpPos", queueOpt<queueFeather<48, kT>>},
    {"nodeFeatherBlend2OptQueueBlend2TransformBuffsInterpAttAddPos", queueOpt<queueFeather<49, kT>>},
    {"nodeFeatherBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos", queueOpt<queueFeather<50, kT>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttAddPos", queueOpt<queueFeather<108, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttInterpPos", queueOpt<queueFeather<109, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformAddAttSlerpPos", queueOpt<queueFeather<110, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttAddPos", queueOpt<queueFeather<111, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos", queueOpt<queueFeather<112, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaTransformInterpAttSlerpPos", queueOpt<queueFeather<113, kD>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosSlerpTraj", queueOpt<queueFeather<114, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosSlerpTraj", queueOpt<queueFeather<115, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosSlerpTraj", queueOpt<queueFeather<116, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosSlerpTraj",
     queueOpt<queueFeather<117, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttAddPosInterpTraj", queueOpt<queueFeather<118, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsAddAttInterpPosInterpTraj", queueOpt<queueFeather<119, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttAddPosInterpTraj", queueOpt<queueFeather<120, kB>>},
    {"nodeFeatherBlend2OptQueueTrajectoryDeltaAndTransformsInterpAttInterpPosInterpTraj",
     queueOpt<queueFeather<121, kB>>},
};

} // namespace

std::span<const NamedQueuingFn> featherBlend2QueuingFns()
{
    // The table has static storage, so the returned span stays valid for the whole run.
    return kQueuingFns;
}

} // namespace KR
