#pragma once

// The emit-message node: passes its child's sampled events through and, when
// one of the event user data values its definition watches fires, raises the
// matching bit of its emitted-messages word. The network delivers the raised
// messages at the start of the next frame (KR::Network::deliverEmittedMessages).
//
// The definition (semantic ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, animation set 0)
// is an unsigned-int array of watched values; value i raises bit i, so only
// the first 32 can raise anything. The word (ATTRIB_SEMANTIC_EMITTED_MESSAGES)
// is an unsigned int owned by node 0 and targeted at the emitting node, kept
// for the network's lifetime.

#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"

namespace KR {

inline constexpr uint32_t TaskSampledEventsBufferEmitMessageAndPassThroughID = 200;

// Queuing function for ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER: task 200 with
// 0 the active child 0's sampled events, 1 this node's sampled events, 2 the
// watched values (optional, bound from the definition), 3 the emitted-messages
// word (bound to node 0's entry when it exists).
Task* nodeEmitMessageOnDiscreteEventQueueSampledEventsBuffers(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                              Task* dependentTask, TaskParameter* dependentParameter);

// Task 200: raises the bits of the watched values among the triggered
// discrete events and forwards parameter 0 to parameter 1 as the
// sampled-events create-reference task does. The word is created holding 0
// when it does not exist yet; it is written only when a bit is raised.
void TaskSampledEventsBufferEmitMessageAndPassThrough(Dispatcher::TaskParameters* parameters);

} // namespace KR
