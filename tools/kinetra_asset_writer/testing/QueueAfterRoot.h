#pragma once

// Queuing functions for test networks whose output node hands on its child's
// pose only once the root has updated: registered under a test name, they let
// a description's output node produce the transforms the tests read.

#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"

#include <cstdint>

namespace KinetraTools {

// The output node's transforms made from child 0's `fromSemantic` (its
// transforms, or its trajectory delta and transforms), taken after the root
// update.
inline KR::Task* queueAfterRoot(uint16_t fromSemantic, KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net,
                                KR::Task* dep, KR::TaskParameter* depParam)
{
    const uint16_t node = def->getNodeID();
    KR::Task* task = queue->createTask(KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER),
                                       node, 3, dep, depParam);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    task->m_params[0].init(fromSemantic, net->getActiveChildNodeID(node, 0), node, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[0]);
    task->m_params[1].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, node, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, frame,
                           depParam->m_attribAddress.m_animSetIndex,
                           net->getPostUpdateAccessLifespan(node, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0));
    task->m_params[2].init(KR::ATTRIB_SEMANTIC_ROOT_UPDATED, 0, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[2]);
    return task;
}

// The output node's transforms: child 0's, taken after the root update.
inline KR::Task* queueTransformsAfterRoot(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                                          KR::TaskParameter* depParam)
{
    return queueAfterRoot(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, def, queue, net, dep, depParam);
}

// The output node's transforms: child 0's trajectory delta and transforms,
// taken after the root update.
inline KR::Task* queueTrajectoryAndTransformsAfterRoot(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net,
                                                       KR::Task* dep, KR::TaskParameter* depParam)
{
    return queueAfterRoot(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER, def, queue, net, dep, depParam);
}

} // namespace KinetraTools
