#pragma once

// Behaviour node functions that the animation runtime calls by name.

#include <cstdint>

namespace KR {
struct AttribData;
class Network;
class NodeDef;
class TaskQueue;
struct Task;
struct TaskParameter;
} // namespace KR

namespace SR {

// Once per frame the node is active: counts the node among this frame's
// behaviour nodes (its order index, kept on the node and in the behaviour),
// starts the behaviour and makes the node's state on its first active frame,
// takes or prepares the physics rig reference, then updates its input control
// parameters and its active children. Answers the node ID.
uint16_t nodeBehaviourUpdateConnections(KR::NodeDef* nodeDef, KR::Network* network);

// Task 179 with 14 parameters plus one per definition child (an animation
// input is requested from its child only when the behaviour uses it), then
// the input control parameters packed into the behaviour parameter state.
// Null when the node already has the task this frame.
KR::Task* nodeBehaviourQueueUpdateTransformsPrePhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                       KR::Network* network, KR::Task* dependentTask,
                                                       KR::TaskParameter* dependentParameter);
// Task 180 (the rig's root motion) while the controller override level is 1,
// else task 181 (an animated, filtered-out delta).
KR::Task* nodeBehaviourQueueUpdateTrajectory(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* network,
                                             KR::Task* dependentTask, KR::TaskParameter* dependentParameter);
// Task 182 (the rig's simulated pose read back); without a rig the bind pose.
KR::Task* nodeBehaviourQueueUpdateTransformsPostPhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                        KR::Network* network, KR::Task* dependentTask,
                                                        KR::TaskParameter* dependentParameter);

// Walks the input pins in order and copies each connected value into the
// node's behaviour parameter state: bools, unsigned and signed ints into the
// next integer slot, floats, vector3s and vector4s into the next one, three or
// four float slots. A pin of another semantic takes no slot; an unconnected
// pin, or one whose value is not of its semantic's type, keeps its slots but
// still moves the cursor. A physics object pointer is kept whole beside its
// slot (AttribDataBehaviourState::m_objects).
void packBehaviourInputControlParams(const KR::NodeDef* nodeDef, KR::Network* network);

// Makes each output pin's attribute on first use (typed by the behaviour
// parameters' output semantics; pins of other types, unsigned ints included,
// get none), hands every pin's (semantic, value) to the behaviour, and
// answers the requested pin's attribute.
KR::AttribData* nodeBehaviorOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* network);

// Stops the node's behaviour on the attached character and drops the node's
// physics rig reference when it holds one, then runs the shared delete step
// for the node and its children.
void nodeBehaviourDeleteInstance(const KR::NodeDef* nodeDef, KR::Network* network, uint16_t deletingNode);

// The behaviour node generates transforms, trajectory deltas (single and
// buffered) and pre-physics transforms; other semantics are asked of its
// parent when searching up and answer none (0xFFFF) when searching down.
uint16_t nodeBehaviourFindGeneratingNodeForSemantic(uint16_t callingNode, bool searchDown, uint16_t semantic,
                                                    KR::NodeDef* nodeDef, KR::Network* network);
// The behaviour grouper generates nothing itself: down, it asks its first
// active child (none without one); up, its parent.
uint16_t nodeBehaviourGrouperFindGeneratingNodeForSemantic(uint16_t callingNode, bool searchDown, uint16_t semantic,
                                                           KR::NodeDef* nodeDef, KR::Network* network);

// ORs the node's behaviour's emitted message bits into this frame's
// emitted-messages attribute on node 0 targeted at the node (created holding
// 0 at the first call of the frame). Answers null: there is no pin value.
KR::AttribData* nodeBehaviourEmitMessageUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* network);

// Registers by name with the manager, per kind in this order: the queuing
// functions (behaviour pre-physics, post-physics, trajectory; performance
// behaviour pre-physics; limb-info transforms, trajectory delta and
// transforms), the find-generating-node, update-connections (behaviour,
// performance behaviour), delete-instance and output control-parameter
// (outputs, emitted messages) functions. Operator node functions follow.
void registerBehaviourNodeFns();

} // namespace SR
