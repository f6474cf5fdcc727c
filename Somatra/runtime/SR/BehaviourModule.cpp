#include "SR/BehaviourModule.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/BehaviourNode.h"
#include "SR/BehaviourTasks.h"
#include "SR/LimbInfo.h"
#include "SR/OperatorRegistration.h"
#include "SR/PerformanceBehaviourNode.h"

#include "KR/Dispatcher.h"
#include "KR/Manager.h"

#include <iterator>

namespace SR {

namespace {

struct TaskRow
{
    uint32_t taskID;
    const char* name;
    KR::Dispatcher::TaskFn fn;
};

const TaskRow kBehaviourTasks[] = {
    {kTaskBehaviourUpdateTransformsPrePhysics, "TaskBehaviourUpdateTransformsPrePhysics",
     TaskBehaviourUpdateTransformsPrePhysics},
    {kTaskBehaviourUpdatePhysicalTrajectoryPostPhysics, "TaskBehaviourUpdatePhysicalTrajectoryPostPhysics",
     TaskBehaviourUpdatePhysicalTrajectoryPostPhysics},
    {kTaskBehaviourUpdateAnimatedTrajectory, "TaskBehaviourUpdateAnimatedTrajectory",
     TaskBehaviourUpdateAnimatedTrajectory},
    {kTaskBehaviourUpdateTransformsPostPhysics, "TaskBehaviourUpdateTransformsPostPhysics",
     TaskBehaviourUpdateTransformsPostPhysics},
    {kTaskPerformanceBehaviourUpdateTransformsPrePhysics, "TaskPerformanceBehaviourUpdateTransformsPrePhysics",
     TaskPerformanceBehaviourUpdateTransformsPrePhysics},
    {kTaskLimbInfoUpdateTrajectoryDeltaAndTransforms, "TaskLimbInfoUpdateTrajectoryDeltaAndTransforms",
     TaskLimbInfoUpdateTrajectoryDeltaAndTransforms},
    {kTaskLimbInfoUpdateTransforms, "TaskLimbInfoUpdateTransforms", TaskLimbInfoUpdateTransforms},
};

const char* const kSemanticNames[kNumBehaviourSemantics] = {
    "ATTRIB_SEMANTIC_BODY_DEF",       "ATTRIB_SEMANTIC_INTERACTION_PROXY_DEF", "ATTRIB_SEMANTIC_CHARACTER",
    "ATTRIB_SEMANTIC_BEHAVIOUR_PARAMETERS", "ATTRIB_SEMANTIC_DEFAULT_POSE",  "ATTRIB_SEMANTIC_GUIDE_POSE",
};

} // namespace

void registerBehaviourModuleTasks(KR::Dispatcher* dispatcher)
{
    for (const TaskRow& row : kBehaviourTasks)
        dispatcher->registerTask(row.fn, row.name, row.taskID);
}

void registerBehaviourModule(uint32_t numDispatchers, KR::Dispatcher* const* dispatchers)
{
    registerBehaviourAttribDataTypes();
    registerBehaviourOperatorAttribDataTypes();
    // Within each kind of node function the operators' follow the
    // behaviour node's: the identifiers are part of the asset format.
    registerBehaviourNodeFns();
    registerBehaviourOperatorNodeFns();
    for (uint32_t s = 0; s < kNumBehaviourSemantics; ++s)
        KR::Manager::registerAttribSemantic(kFirstBehaviourSemantic + s, kSemanticNames[s], true, 0);
    for (uint32_t i = 0; i < numDispatchers; ++i)
        registerBehaviourModuleTasks(dispatchers[i]);
}

void registerBehaviourSemanticNames()
{
    for (uint32_t s = 0; s < kNumBehaviourSemantics; ++s)
        KR::Manager::registerAttribSemantic(kFirstBehaviourSemantic + s, kSemanticNames[s], false, 0);
}

const char* getBehaviourTaskName(uint32_t index, uint32_t* outTaskID)
{
    if (index >= std::size(kBehaviourTasks))
        return nullptr;
    if (outTaskID)
        *outTaskID = kBehaviourTasks[index].taskID;
    return kBehaviourTasks[index].name;
}

const char* getBehaviourSemanticName(uint32_t semantic)
{
    if (semantic < kFirstBehaviourSemantic || semantic >= kFirstBehaviourSemantic + kNumBehaviourSemantics)
        return nullptr;
    return kSemanticNames[semantic - kFirstBehaviourSemantic];
}

} // namespace SR
