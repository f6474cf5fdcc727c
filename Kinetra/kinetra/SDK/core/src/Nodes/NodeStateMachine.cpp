/*
 * Plays one state's node at a time as child 0 and moves to another state when an exit's conditions
 * are all satisfied. The definition is validated as raw bytes and then located in place; the
 * instance keeps a condition array parallel to the definition's, plus an active and a target state
 * index, where -1 means none. Each update takes up a pending target, evaluates conditions, tries
 * the active state's exits, then breakouts, then the any-state record, wires a chosen transition
 * node and updates the child. Messages set conditions between updates, and deleting the instance
 * keeps its state data and aims it at the default state again.
 */
#include "Nodes/NodeStateMachine.h"

#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "KR/TransitCondition.h"
#include "Nodes/NodeShare.h"
#include "QMP/Assert.h"
#include "QMP/Log.h"
#include "QMP/MemoryAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace KR {

namespace {

// Locating claims these bytes before all others, so a definition whose lists or records reach into
// its own fixed fields is refused.
constexpr uint32_t kHeaderSize = sizeof(AttribDataStateMachineDef);

// Copies the bytes because `base + offset` need not be suitably aligned for a direct read while
// the definition is still unchecked. The caller must already know that four bytes lie there.
uint32_t u32At(const uint8_t* base, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

// The parameter bytes each condition type reads (from its start).
uint32_t conditionSize(uint32_t typeID)
{
    // The smallest size, 36, is the 4-byte type followed by eight 4-byte function slots, with no
    // parameters after them. A type without a case of its own is held to 68 bytes, so one that
    // reads further needs a case here.
    switch (typeID)
    {
    case TRANSCOND_ON_MESSAGE:
        return 44;
    case TRANSCOND_FALSE:
        return 36;
    default:
        return 68;
    }
}

// Returns false so that a failed check can log its reason and leave in a single statement.
bool refuse(const char* why)
{
    QMP::getLog().outputError("A state machine definition is refused: %s.\n", why);
    return false;
}

// Which bytes of the definition each part uses. Parts that locate rewrites
// (records holding offsets, the condition table, conditions) must not share
// a byte with anything; index lists are only read and may share with each
// other. Otherwise an offset could be located twice, or a located offset
// read back as an index.
class Regions
{
public:
    // One mark per byte of the definition, 0 meaning that nothing has claimed it yet.
    explicit Regions(uint32_t size) : m_marks(size, 0) {}
    bool exclusive(uint32_t at, uint32_t bytes) { return mark(at, bytes, kExclusive); }
    bool shared(uint32_t at, uint32_t bytes) { return mark(at, bytes, kShared); }

private:
    static constexpr uint8_t kShared = 1;
    static constexpr uint8_t kExclusive = 2;
    // An exclusive claim fails on any byte already marked, a shared one only on an exclusive byte.
    // Two lists may both claim bytes 100 to 103 as shared, but a record then claiming byte 102 is
    // rejected. A failed claim can leave its first bytes marked, which does no harm because the
    // whole definition is refused.
    bool mark(uint32_t at, uint32_t bytes, uint8_t kind)
    {
        // Must come before the loop: it keeps the index inside the marks and `at + bytes` from
        // wrapping.
        if (!QMP::offsetInside(at, bytes, static_cast<uint32_t>(m_marks.size())))
            return false;
        for (uint32_t i = at; i < at + bytes; ++i)
        {
            if (m_marks[i] == kExclusive || (m_marks[i] != 0 && kind == kExclusive))
                return false;
            m_marks[i] = kind;
        }
        return true;
    }
    std::vector<uint8_t> m_marks;
};

// A list of `count` condition indices at `listAt` (absolute), each below
// `numConditions`.
bool checkIndexList(const uint8_t* base, uint32_t size, uint32_t listAt, uint32_t count, uint32_t numConditions,
                    Regions& regions)
{
    // An empty list is never followed, so its offset may hold anything.
    if (count == 0)
        return true;
    // The byte count is compared in 64 bits because `4 * count` can wrap. A count of 0x40000001
    // would become 4 in 32 bits and seem to fit; here it exceeds `size`, and `size + 1` is passed
    // instead, which cannot fit.
    if (listAt == 0 || (listAt & 3u) != 0 || !QMP::offsetInside(listAt, 4ull * count > size ? size + 1 : 4u * count, size))
        return false;
    if (!regions.shared(listAt, 4 * count))
        return false;
    // Later code uses these values directly as indices into the condition arrays, so this is where
    // they are bounded.
    for (uint32_t i = 0; i < count; ++i)
        if (u32At(base, listAt + 4 * i) >= numConditions)
            return false;
    return true;
}

// One state record at `at` (absolute): its lists, exits and indices.
bool checkState(const uint8_t* base, uint32_t size, uint32_t at, uint32_t numStates, uint32_t numConditions,
                Regions& regions)
{
    // The record must be aligned and unshared because its offsets are rewritten in place when it
    // is located.
    if (!QMP::offsetInside(at, sizeof(StateDef), size) || (at & 3u) != 0 || !regions.exclusive(at, sizeof(StateDef)))
        return false;
    const uint32_t numConds = u32At(base, at + 4);
    const uint32_t condList = u32At(base, at + 8);
    const uint32_t numBreakout = u32At(base, at + 12);
    const uint32_t numExits = u32At(base, at + 16);
    const uint32_t exits = u32At(base, at + 20);
    // Breakout conditions are the first entries of the state's own condition list, so they cannot
    // outnumber it. The other two limits keep the size products below from wrapping.
    if (numBreakout > numConds || numConds > size / 4 || numExits > size / sizeof(StateExitDef))
        return false;
    // List offsets count from the start of the record. Comparing with `size - at` first keeps `at
    // + condList` from wrapping.
    if (numConds && (condList == 0 || condList > size - at ||
                     !checkIndexList(base, size, at + condList, numConds, numConditions, regions)))
        return false;
    if (numExits == 0)
        return true;
    if (exits == 0 || exits > size - at || !QMP::offsetInside(at + exits, numExits * sizeof(StateExitDef), size) ||
        ((at + exits) & 3u) != 0 ||
        !regions.exclusive(at + exits, numExits * static_cast<uint32_t>(sizeof(StateExitDef))))
        return false;
    for (uint32_t e = 0; e < numExits; ++e)
    {
        const uint32_t exitAt = at + exits + e * static_cast<uint32_t>(sizeof(StateExitDef));
        const uint32_t destination = u32At(base, exitAt);
        // `kInvalidStateIndex` is accepted as a destination; the exit searches skip such an exit.
        if (destination != kInvalidStateIndex && destination >= numStates)
            return false;
        const uint32_t count = u32At(base, exitAt + 4);
        const uint32_t list = u32At(base, exitAt + 8);
        if (count > size / 4)
            return false;
        // An exit's list offset counts from the exit itself, not from the state that holds it.
        if (count && (list == 0 || list > size - exitAt ||
                      !checkIndexList(base, size, exitAt + list, count, numConditions, regions)))
            return false;
    }
    return true;
}

// A list with no entries keeps whatever offset it stored: it is never
// followed, and dislocating leaves it as it was read.
void locateState(StateDef* state, uint32_t size)
{
    // Every offset was checked; the size bounds are only formal here.
    if (state->m_numConditions)
        state->m_conditionIndices.locate(state, size);
    if (state->m_numExits == 0)
        return;
    // The exit array must be located before the loop, which reaches each exit through it.
    state->m_exits.locate(state, size);
    for (uint32_t e = 0; e < state->m_numExits; ++e)
        if (state->m_exits[e].m_numConditions)
            state->m_exits[e].m_conditionIndices.locate(&state->m_exits[e], size);
}

// Undoes `locateState` from the inside out: the exits' own lists go first, while `m_exits` can
// still be followed, and then `m_exits` itself.
void dislocateState(StateDef* state)
{
    if (state->m_numExits)
    {
        for (uint32_t e = 0; e < state->m_numExits; ++e)
            if (state->m_exits[e].m_numConditions)
                state->m_exits[e].m_conditionIndices.dislocate(&state->m_exits[e]);
        state->m_exits.dislocate(state);
    }
    if (state->m_numConditions)
        state->m_conditionIndices.dislocate(state);
}

// Maps `kInvalidNodeID` to null, so IDs taken straight from connections can be passed in
// unchecked.
const NodeDef* nodeDefOf(const Network* net, uint16_t nodeID)
{
    return nodeID == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(nodeID);
}

bool isTransition(const Network* net, uint16_t nodeID)
{
    const NodeDef* def = nodeDefOf(net, nodeID);
    return def && def->hasNodeFlag(NODE_FLAG_TRANSITION);
}

// The exit searches compare this value between two nodes: equal frames mean both were last updated
// in the same frame, so the other node may still be playing.
uint32_t lastUpdateFrame(const Network* net, uint16_t nodeID)
{
    return net->getNodeBin(nodeID)->m_lastFrameUpdate;
}

void setParent(Network* net, uint16_t child, uint16_t parent)
{
    if (child != kInvalidNodeID)
        net->getActiveNodesConnections(child)->m_activeParentNodeID = parent;
}

// For a transition playing source and destination this is the destination. It remains so after
// `displaceFromSlot` has reduced the transition to one child.
uint16_t lastActiveChild(const Network* net, uint16_t nodeID)
{
    const NodeConnections* c = net->getActiveNodesConnections(nodeID);
    return c->m_numActiveChildNodes ? c->m_activeChildNodeIDs[c->m_numActiveChildNodes - 1] : kInvalidNodeID;
}

enum class ConditionOp
{
    Update,
    Reset,
    QueueDeps,
};

// One index selects both the definition and the instance data of a condition, so the two arrays
// must stay parallel. With a count of 0 `indices` is not read, which matters because an empty
// list's offset is never located. Reset makes no use of `stateNode`, so callers may pass an
// invalid ID for it.
void forConditions(AttribDataStateMachine* sm, uint32_t count, const uint32_t* indices, ConditionOp op, Network* net,
                   uint16_t stateNode)
{
    AttribDataStateMachineDef* def = sm->m_def;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = indices[i];
        TransitConditionDef* conditionDef = def->condition(index);
        TransitCondition* condition = sm->m_conditions[index];
        switch (op)
        {
        case ConditionOp::Update:
            transitConditionUpdate(condition, conditionDef, net, stateNode);
            break;
        case ConditionOp::Reset:
            transitConditionReset(condition, conditionDef);
            break;
        case ConditionOp::QueueDeps:
            transitConditionQueueDeps(condition, conditionDef, net, stateNode);
            break;
        }
    }
}

void forStateConditions(AttribDataStateMachine* sm, const StateDef* state, ConditionOp op, Network* net,
                        uint16_t stateNode)
{
    forConditions(sm, state->m_numConditions, state->m_conditionIndices.get(), op, net, stateNode);
}

// Reads the results left by the last condition update, so the conditions must have been updated
// beforehand. An exit with no conditions is satisfied at once.
bool allSatisfied(const AttribDataStateMachine* sm, const StateExitDef* exit)
{
    for (uint32_t i = 0; i < exit->m_numConditions; ++i)
        if (!sm->m_conditions[exit->m_conditionIndices[i]]->isSatisfied())
            return false;
    return true;
}

// The state the running transition `node` is heading to, or null.
const StateDef* transitDestinationState(const AttribDataStateMachine* sm, const Network* net, uint16_t node)
{
    if (!isTransition(net, node))
        return nullptr;
    // A transition is matched to a state through the node it is blending towards; if no state
    // names that node, there is no destination state.
    const int32_t index = sm->m_def->findStateIndex(lastActiveChild(net, node));
    return index < 0 ? nullptr : sm->m_def->state(static_cast<uint32_t>(index));
}

// The connections slot that a new transition may take over from node M, or
// null.
uint16_t* findReplaceableChildSlot(Network* net, uint16_t m)
{
    const uint16_t p = net->getActiveParentNodeID(m);
    const NodeDef* pDef = nodeDefOf(net, p);
    if (!pDef)
        return nullptr;
    NodeConnections* pc = net->getActiveNodesConnections(p);
    if (pDef->hasNodeFlag(NODE_FLAG_TRANSITION))
    {
        // M is the source of a running two-child transition: its slot can be taken only if that
        // transition allows its source to be replaced.
        if (pc->m_numActiveChildNodes == 2 && pc->m_activeChildNodeIDs[0] == m)
            return pDef->hasNodeFlag(NODE_FLAG_SOURCE_REPLACEABLE) ? &pc->m_activeChildNodeIDs[0] : nullptr;
        const uint16_t g = net->getActiveParentNodeID(p);
        const NodeDef* gDef = nodeDefOf(net, g);
        if (!gDef)
            return nullptr;
        NodeConnections* gc = net->getActiveNodesConnections(g);
        // M is the destination or sole child of P, so P as a whole has to give way. The slot
        // returned holds P rather than M, and `displaceFromSlot` then removes P.
        if (gc->m_numActiveChildNodes && gc->m_activeChildNodeIDs[0] == p &&
            (gDef->hasNodeFlag(NODE_FLAG_SLOT_REPLACEABLE) || gDef->hasNodeFlag(NODE_FLAG_SOURCE_REPLACEABLE)))
            return &gc->m_activeChildNodeIDs[0];
        return nullptr;
    }
    // Under a parent that is not a transition, only a transition in slot 0 can be taken over, and
    // only where the parent permits it.
    if (!pDef->hasNodeFlag(NODE_FLAG_SLOT_REPLACEABLE) || !isTransition(net, m))
        return nullptr;
    const NodeConnections* mc = net->getActiveNodesConnections(m);
    if (mc->m_numActiveChildNodes == 2 && mc->m_activeChildNodeIDs[0] == m)
        return nullptr;
    if (pc->m_numActiveChildNodes && pc->m_activeChildNodeIDs[0] == m)
        return &pc->m_activeChildNodeIDs[0];
    return nullptr;
}

// Takes node M out of the slot: a transition parent collapses to its last
// active child; M's instance is deleted. `activeNode` is the machine's
// active child; `displaced` says whether M was it.
void displaceFromSlot(Network* net, uint16_t* slot, uint16_t activeNode, bool* displaced)
{
    const uint16_t m = *slot;
    const uint16_t p = net->getActiveParentNodeID(m);
    if (isTransition(net, p))
    {
        NodeConnections* pc = net->getActiveNodesConnections(p);
        // Say the parent plays A and B and A leaves: slot 0 becomes B and the count falls from 2
        // to 1, so the parent carries on with its destination alone.
        const uint16_t last = pc->m_activeChildNodeIDs[pc->m_numActiveChildNodes - 1];
        *slot = last;
        pc->m_activeChildNodeIDs[0] = last;
        --pc->m_numActiveChildNodes;
    }
    uint16_t requesting = activeNode;
    // When the node removed is the machine's own active child, the flag warns `wireTransition` not
    // to use it as a source, and the deletion is requested by the parent instead.
    if (m == activeNode)
    {
        *displaced = true;
        requesting = p;
    }
    Network::deleteNodeInstance(nodeDefOf(net, m), net, p, requesting);
}

// Carries what the exit searches found out to `wireTransition`: whether a running transition was
// interrupted, and whether the active child has already been deleted.
struct ExitSearch
{
    bool breakout = false;
    bool displaced = false;
};

// The exit of `state` that fires, or -1. `global` selects the any-state
// variant of the transition-from-a-transition test.
int32_t findExit(AttribDataStateMachine* sm, const StateDef* state, uint16_t activeNode, Network* net, bool global,
                 ExitSearch& search)
{
    const AttribDataStateMachineDef* def = sm->m_def;
    // Exits are tried in stored order and the first usable one wins, so their order is their
    // priority.
    for (uint32_t e = 0; e < state->m_numExits; ++e)
    {
        const StateExitDef* exit = &state->m_exits[e];
        if (exit->m_destinationStateIndex == kInvalidStateIndex || !allSatisfied(sm, exit))
            continue;
        // The value returned is the destination state's index, not the position of the exit in the
        // list.
        const uint32_t destination = exit->m_destinationStateIndex;
        const uint16_t newNode = def->state(destination)->m_nodeID;
        const NodeDef* newDef = nodeDefOf(net, newNode);
        // Unless both the new and the active node are transitions, nothing the new node needs can
        // be tied up in a running blend, and the exit fires straight away.
        if (!nodeDefOf(net, activeNode) || !isTransition(net, newNode) || !isTransition(net, activeNode))
            return static_cast<int32_t>(destination);
        uint16_t* slot = nullptr;
        // The any-state record can pick a transition that was itself updated in the same frame as
        // the active node; that transition then has to be taken out of its present slot before it
        // can start again.
        if (global && lastUpdateFrame(net, newNode) == lastUpdateFrame(net, activeNode))
        {
            slot = findReplaceableChildSlot(net, newNode);
        }
        else
        {
            // Otherwise the new transition's destination matters. If it was not updated along with
            // the active node it is free and the exit fires; if it was, it must first be released
            // from the blend that holds it.
            const uint16_t e1 = newDef->getNumChildNodes() > 1 ? newDef->getChildNodeID(1) : kInvalidNodeID;
            if (e1 == kInvalidNodeID || lastUpdateFrame(net, e1) != lastUpdateFrame(net, activeNode))
                return static_cast<int32_t>(destination);
            slot = findReplaceableChildSlot(net, e1);
        }
        // With no slot that may be given up, the exit is passed over although its conditions hold,
        // and later exits get their turn.
        if (!slot)
            continue;
        displaceFromSlot(net, slot, activeNode, &search.displaced);
        return static_cast<int32_t>(destination);
    }
    return -1;
}

// Lets a running transition be interrupted: it looks at the exits of the state being headed for,
// not those of the transition, and accepts only nodes flagged as breakout transitions. Returns the
// new state's index, or -1.
int32_t findBreakoutTransition(AttribDataStateMachine* sm, uint16_t activeNode, Network* net, ExitSearch& search)
{
    const StateDef* destinationState = transitDestinationState(sm, net, activeNode);
    if (!destinationState)
        return -1;
    const AttribDataStateMachineDef* def = sm->m_def;
    const uint32_t activeType = nodeDefOf(net, activeNode)->getNodeTypeID();
    for (uint32_t e = 0; e < destinationState->m_numExits; ++e)
    {
        const StateExitDef* exit = &destinationState->m_exits[e];
        if (exit->m_destinationStateIndex == kInvalidStateIndex)
            continue;
        const uint16_t newNode = def->state(exit->m_destinationStateIndex)->m_nodeID;
        const NodeDef* newDef = nodeDefOf(net, newNode);
        if (!newDef || !newDef->hasNodeFlag(NODE_FLAG_BREAKOUT_TRANSITION))
            continue;
        const uint32_t newType = newDef->getNodeTypeID();
        // Nodes of type 400 or 401 may not interrupt one of type 402 or 403, even when the exit's
        // conditions hold.
        if ((newType == 400 || newType == 401) && (activeType == 402 || activeType == 403))
            continue;
        if (!allSatisfied(sm, exit))
            continue;
        const uint32_t frame = lastUpdateFrame(net, activeNode);
        // Looks for something the new transition needs that is still in use: the transition itself
        // first, then its destination. If neither was updated in the active node's frame, nothing
        // has to be displaced.
        uint16_t candidate = kInvalidNodeID;
        if (lastUpdateFrame(net, newNode) == frame)
            candidate = newNode;
        else if (newDef->getNumChildNodes() > 1 && newDef->getChildNodeID(1) != kInvalidNodeID &&
                 lastUpdateFrame(net, newDef->getChildNodeID(1)) == frame)
            candidate = newDef->getChildNodeID(1);
        if (candidate != kInvalidNodeID)
        {
            uint16_t* slot = findReplaceableChildSlot(net, candidate);
            if (!slot)
                continue;
            displaceFromSlot(net, slot, activeNode, &search.displaced);
        }
        search.breakout = true;
        return static_cast<int32_t>(exit->m_destinationStateIndex);
    }
    return -1;
}

// Enters a state directly, without a transition. Any state already active is deleted first, and
// the machine's own update frame is put back because the deletion sets it to `kFrameNever` in the
// middle of an update.
uint16_t setActiveState(AttribDataStateMachine* sm, int32_t index, const NodeDef* smDef, Network* net,
                        NodeConnections* connections)
{
    const uint16_t smNode = smDef->getNodeID();
    if (sm->m_activeStateID >= 0)
    {
        nodeStateMachineDeleteInstance(smDef, net, smNode);
        net->getNodeBin(smNode)->m_lastFrameUpdate = net->getCurrentFrameNo();
    }
    const uint16_t node = sm->m_def->state(static_cast<uint32_t>(index))->m_nodeID;
    connections->m_activeChildNodeIDs[0] = node;
    setParent(net, node, smNode);
    sm->m_activeStateID = index;
    return node;
}

// Whether the node or one it plays is a behaviour (a special physical node).
bool playsBehaviour(const Network* net, uint16_t node, uint32_t depth = 0)
{
    const NodeDef* def = nodeDefOf(net, node);
    // The depth limit stops the recursion if active connections form a loop; a path that repeats
    // no node cannot be longer than the number of definitions.
    if (!def || depth > net->getNetworkDef()->getNumNodeDefs())
        return false;
    if (def->hasNodeFlag(NODE_FLAG_SPECIAL_PHYSICAL))
        return true;
    for (uint16_t c = 0; c < net->getNumActiveChildren(node); ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(node, c);
        if (child != kInvalidNodeID && child != node && playsBehaviour(net, child, depth + 1))
            return true;
    }
    return false;
}

// Looks at the direct active children only, not at what those children play in turn.
bool takenBy(const NodeConnections* c, uint16_t node)
{
    for (uint16_t i = 0; i < c->m_numActiveChildNodes; ++i)
        if (c->m_activeChildNodeIDs[i] == node)
            return true;
    return false;
}

// Deletes what the machine played before transition T took over and T does
// not play: a transition from any state whose source is its destination
// dead blends from the last pose and never reads the state it leaves, so
// that state's instance would stay behind, neither updated nor deleted, and
// the behaviours it started would go on driving the body in the states that
// follow. A transition left behind goes with its nodes, but for those T
// plays. Called once T has updated its destination, so that an input the
// destination shares with the state left (the drives' animation) has been
// taken over and plays on.
void releaseLeftBehind(Network* net, uint16_t left, uint16_t t)
{
    const NodeDef* leftDef = nodeDefOf(net, left);
    const NodeConnections* tc = net->getActiveNodesConnections(t);
    // Nothing is released if the node is T itself or one of T's active children, since it is still
    // playing.
    if (!leftDef || left == t || takenBy(tc, left))
        return;
    if (leftDef->hasNodeFlag(NODE_FLAG_TRANSITION))
    {
        const NodeConnections* lc = net->getActiveNodesConnections(left);
        // The IDs are copied before anything is released, so the second loop does not depend on
        // what deletions do to these connections.
        uint16_t children[2] = {kInvalidNodeID, kInvalidNodeID};
        const uint16_t count = std::min<uint16_t>(lc->m_numActiveChildNodes, 2);
        for (uint16_t i = 0; i < count; ++i)
            children[i] = lc->m_activeChildNodeIDs[i];
        for (uint16_t i = 0; i < count; ++i)
            if (children[i] != kInvalidNodeID && (i == 0 || children[i] != children[0]))
                releaseLeftBehind(net, children[i], t);
        // Only the transition itself is cleared here. A full deletion could take along children
        // that T has taken over, which the recursion has just spared.
        net->clearNodeInstance(left);
        return;
    }
    Network::deleteNodeInstance(leftDef, net, leftDef->getParentNodeID(), t);
}

// Hands the transition node T its source and destination; true when it
// takes neither from the node the machine played (a transition from any
// state whose source is its destination) and that node plays a behaviour,
// so that it is to be deleted once T has updated. (Other states left so
// keep their instances, as they always have.)
bool wireTransition(AttribDataStateMachine* sm, Network* net, uint16_t t, uint16_t oldNode, const ExitSearch& search)
{
    const NodeDef* tDef = nodeDefOf(net, t);
    NodeConnections* tc = net->getActiveNodesConnections(t);
    // Slots 0 and 1 of the definition are the source and destination; an invalid ID marks a slot
    // left open for the machine to fill.
    const uint16_t src = tDef->getNumChildNodes() > 0 ? tDef->getChildNodeID(0) : kInvalidNodeID;
    const uint16_t dst = tDef->getNumChildNodes() > 1 ? tDef->getChildNodeID(1) : kInvalidNodeID;
    if (src == kInvalidNodeID || dst == kInvalidNodeID)
    {
        tc->m_numActiveChildNodes = std::max<uint16_t>(tc->m_numActiveChildNodes, 2);
        // With an open source, old node 7 and destination 9, T plays 7 and 9. If 7 was displaced
        // its instance is gone, so T plays 9 and 9 instead.
        tc->m_activeChildNodeIDs[0] = src != kInvalidNodeID ? src : (search.displaced ? dst : oldNode);
        tc->m_activeChildNodeIDs[1] = dst;
        setParent(net, oldNode, t);
        setParent(net, tc->m_activeChildNodeIDs[1], t);
        return false;
    }
    if (search.breakout)
    {
        // The interrupted destination is never reached, so its conditions are reset here and do
        // not carry over to a later visit.
        if (const StateDef* interrupted = transitDestinationState(sm, net, oldNode))
            forStateConditions(sm, interrupted, ConditionOp::Reset, net, kInvalidNodeID);
        // Equal source and destination mean the transition takes no pose from the state it leaves,
        // so its own children stay. Otherwise the whole interrupted transition becomes the source,
        // and the new blend starts from what it was playing.
        if (src == dst)
        {
            setParent(net, tc->m_activeChildNodeIDs[0], t);
        }
        else
        {
            tc->m_activeChildNodeIDs[0] = oldNode;
            setParent(net, oldNode, t);
        }
        setParent(net, tc->m_activeChildNodeIDs[1], t);
        return false;
    }
    setParent(net, tc->m_activeChildNodeIDs[0], t);
    setParent(net, tc->m_activeChildNodeIDs[1], t);
    const NodeDef* oldDef = nodeDefOf(net, oldNode);
    return src == dst && !search.displaced && oldDef && !takenBy(tc, oldNode) && playsBehaviour(net, oldNode);
}

// Runs the machine for one frame. The steps depend on each other: conditions are updated before
// exits are searched, wiring comes before the child's update, and whatever is left behind is
// released after it.
void update(AttribDataStateMachine* sm, NodeDef* smDef, Network* net)
{
    const uint16_t smNode = smDef->getNodeID();
    NodeConnections* connections = net->getActiveNodesConnections(smNode);
    AttribDataStateMachineDef* def = sm->m_def;
    connections->m_numActiveChildNodes = 1;
    // Kept so that the state change hook can compare the start and end of the whole update,
    // including a restart or a jump to a target.
    const int32_t stateBefore = sm->m_activeStateID;

    // The deletion leaves no active state and aims at the default one unless another target is
    // already pending, so the next step enters that target in this same update.
    if (connections->m_justBecameActive && smDef->hasNodeFlag(NODE_FLAG_RESTART_ON_REACTIVATION))
    {
        nodeStateMachineDeleteInstance(smDef, net, smNode);
        net->getNodeBin(smNode)->m_lastFrameUpdate = net->getCurrentFrameNo();
    }
    if (sm->m_targetStateID != -1)
    {
        // The target is cleared only after the jump. Cleared earlier, it would be -1 when
        // `setActiveState` deletes the old state, the deletion would then store the default state
        // as target, and the next update would jump there.
        setActiveState(sm, sm->m_targetStateID, smDef, net, connections);
        sm->m_targetStateID = -1;
    }
    if (sm->m_activeStateID < 0)
        return; // cannot happen: the target is always a valid state after creation and deletion

    const StateDef* active = def->state(static_cast<uint32_t>(sm->m_activeStateID));
    const uint16_t activeNode = active->m_nodeID;
    forStateConditions(sm, active, ConditionOp::Update, net, activeNode);
    // Found before the exit search because `displaceFromSlot` can change the children from which
    // the destination is worked out.
    const StateDef* destination = transitDestinationState(sm, net, activeNode);
    // Only the leading breakout conditions of the destination are evaluated while the transition
    // is still running.
    if (destination)
        forConditions(sm, destination->m_numBreakoutConditions, destination->m_conditionIndices.get(),
                      ConditionOp::Update, net, destination->m_nodeID);

    ExitSearch search;
    int32_t next = findExit(sm, active, activeNode, net, false, search);
    if (next < 0)
        next = findBreakoutTransition(sm, activeNode, net, search);
    bool changed = next >= 0;
    if (!changed)
    {
        const StateDef* global = def->m_globalState.get();
        if (global)
        {
            // Any-state conditions are evaluated only when neither the active state nor a breakout
            // has fired, so those take precedence. They are reset only if one of their own exits
            // is taken.
            forStateConditions(sm, global, ConditionOp::Update, net, activeNode);
            next = findExit(sm, global, activeNode, net, true, search);
            if (next >= 0)
            {
                forStateConditions(sm, global, ConditionOp::Reset, net, activeNode);
                changed = true;
            }
        }
    }
    uint16_t leftBehind = kInvalidNodeID;
    uint16_t takenOverBy = kInvalidNodeID;
    if (changed)
    {
        // The state being left and the destination both start afresh, so conditions satisfied now
        // cannot fire again on the next visit.
        forStateConditions(sm, active, ConditionOp::Reset, net, activeNode);
        if (destination)
            forStateConditions(sm, destination, ConditionOp::Reset, net, destination->m_nodeID);
        const uint16_t t = def->state(static_cast<uint32_t>(next))->m_nodeID;
        if (isTransition(net, t) && wireTransition(sm, net, t, activeNode, search))
        {
            leftBehind = activeNode;
            takenOverBy = t;
        }
        sm->m_activeStateID = next;
        connections->m_activeChildNodeIDs[0] = t;
        setParent(net, t, smNode);
    }

    const uint16_t child = connections->m_activeChildNodeIDs[0];
    // The child may hand over by returning another node's ID. That node becomes child 0 in the
    // same frame, and the active index follows if a state names it.
    const uint16_t returned = net->updateNodeInstanceConnections(child, net->getNodeBin(smNode)->m_outputAnimSet);
    if (returned != child)
    {
        // A node that matches no state leaves the active index where it was,
        // so the index always names a state.
        const int32_t index = def->findStateIndex(returned);
        if (index >= 0)
            sm->m_activeStateID = index;
        connections->m_activeChildNodeIDs[0] = returned;
        setParent(net, returned, smNode);
    }
    if (leftBehind != kInvalidNodeID)
        releaseLeftBehind(net, leftBehind, takenOverBy);

    // Read again because the exit and the child's update may each have changed the active index.
    // Dependencies are queued for the state that is now playing, as its conditions are the ones
    // evaluated next time.
    const StateDef* now = def->state(static_cast<uint32_t>(sm->m_activeStateID));
    forStateConditions(sm, now, ConditionOp::QueueDeps, net, now->m_nodeID);
    if (const StateDef* global = def->m_globalState.get())
        forStateConditions(sm, global, ConditionOp::QueueDeps, net, now->m_nodeID);

    // Calls the hook at most once per update, and not for the first state entered, nor when the
    // machine ends up in the state it began with.
    if (stateBefore >= 0 && sm->m_activeStateID != stateBefore)
        if (Network::StateChangeHook hook = Network::getStateChangeHook())
            hook(net);
}

} // namespace

// --- definition ------------------------------------------------------------

int32_t AttribDataStateMachineDef::findStateIndex(uint16_t nodeID) const
{
    // If two states name the same node, the first one is found.
    for (uint32_t i = 0; i < m_numStates; ++i)
        if (state(i)->m_nodeID == nodeID)
            return static_cast<int32_t>(i);
    return -1;
}

// Checks the entire definition through raw offsets before writing anything, so a failed check
// leaves the bytes as they were read. The in-place rewriting starts only once all lists and
// records are known to fit.
bool AttribDataStateMachineDef::locate(AttribData* attrib, uint32_t size)
{
    if (size < kHeaderSize)
        return refuse("it is shorter than its fixed fields");
    const uint8_t* base = attrib->bytes();
    const uint32_t defaultState = u32At(base, 16);
    const uint32_t numStates = u32At(base, 20);
    const uint32_t statesAt = u32At(base, 24);
    const uint32_t globalAt = u32At(base, 28);
    const uint32_t numConditions = u32At(base, 32);
    const uint32_t conditionsAt = u32At(base, 36);

    // Bounding the count by the size also keeps the product of count and record size within 32
    // bits.
    if (numStates == 0 || numStates > size / sizeof(StateDef))
        return refuse("its state count is out of range");
    // The instance takes this index as its first target without checking it again.
    if (defaultState >= numStates)
        return refuse("its default state is past the state count");
    if (statesAt == 0 || !QMP::offsetInside(statesAt, numStates * static_cast<uint32_t>(sizeof(StateDef)), size))
        return refuse("its states lie outside it");
    if (numConditions > size / 4)
        return refuse("its condition count is out of range");
    Regions regions(size);
    regions.exclusive(0, kHeaderSize);
    if (numConditions)
    {
        if (conditionsAt == 0 || (conditionsAt & 3u) != 0 || !QMP::offsetInside(conditionsAt, 4 * numConditions, size) ||
            !regions.exclusive(conditionsAt, 4 * numConditions))
            return refuse("its condition table lies outside it or shares its bytes");
        for (uint32_t c = 0; c < numConditions; ++c)
        {
            // Entries of the condition table count from the start of the definition, unlike the
            // list offsets, which count from their own record.
            const uint32_t at = u32At(base, conditionsAt + 4 * c);
            if (at == 0 || (at & 3u) != 0 || !QMP::offsetInside(at, sizeof(TransitConditionDef), size))
                return refuse("a condition lies outside it");
            const uint32_t type = u32At(base, at);
            if (!Manager::findTransitCondType(type))
                return refuse("a condition has a type the runtime does not know");
            // Checked in two steps: the common part has to fit before the type can be read, and
            // only the type tells how many bytes the whole condition needs.
            if (!QMP::offsetInside(at, conditionSize(type), size))
                return refuse("a condition's parameters lie outside it");
            if (!regions.exclusive(at, conditionSize(type)))
                return refuse("a condition shares its bytes with another part");
            // Locating writes the slots; anything stored there would be lost.
            for (uint32_t slot = 0; slot < 8; ++slot)
                if (u32At(base, at + 4 + 4 * slot) != 0)
                    return refuse("a condition's function slots are not empty");
        }
    }
    for (uint32_t s = 0; s < numStates; ++s)
        if (!checkState(base, size, statesAt + s * static_cast<uint32_t>(sizeof(StateDef)), numStates, numConditions,
                        regions))
            return refuse("a state's lists, exits or indices are out of range");
    if (globalAt && !checkState(base, size, globalAt, numStates, numConditions, regions))
        return refuse("the any-state record's lists, exits or indices are out of range");

    // Everything checked: locate in place.
    auto* def = static_cast<AttribDataStateMachineDef*>(attrib);
    if (numConditions)
        def->m_conditions.locate(def, size);
    for (uint32_t c = 0; c < numConditions; ++c)
    {
        def->m_conditions[c].locate(def, size);
        // If condition 2 fails, 0 and 1 are fully undone while 2 has only its table entry
        // restored, since it was never located itself. The table goes last because the loop needs
        // it. States are located after this point, so they need no undoing.
        if (!TransitConditionDef::locate(def->condition(c)))
        {
            for (uint32_t u = 0; u <= c; ++u)
            {
                if (u < c)
                    TransitConditionDef::dislocate(def->condition(u));
                def->m_conditions[u].dislocate(def);
            }
            def->m_conditions.dislocate(def);
            return refuse("a condition could not be located");
        }
    }
    def->m_states.locate(def, size);
    for (uint32_t s = 0; s < numStates; ++s)
        locateState(&def->m_states[s], size);
    // An offset of 0 means there is no any-state record.
    if (def->m_globalState)
    {
        def->m_globalState.locate(def, size);
        locateState(def->m_globalState.get(), size);
    }
    return AttribData::locate(attrib, size);
}

// Takes each part back before the pointer that leads to it: the contents of a state before its
// array, and the conditions before their table.
void AttribDataStateMachineDef::dislocate(AttribData* attrib)
{
    auto* def = static_cast<AttribDataStateMachineDef*>(attrib);
    if (def->m_globalState)
    {
        dislocateState(def->m_globalState.get());
        def->m_globalState.dislocate(def);
    }
    for (uint32_t s = 0; s < def->m_numStates; ++s)
        dislocateState(&def->m_states[s]);
    def->m_states.dislocate(def);
    for (uint32_t c = 0; c < def->m_numConditions; ++c)
    {
        TransitConditionDef::dislocate(def->condition(c));
        def->m_conditions[c].dislocate(def);
    }
    if (def->m_numConditions)
        def->m_conditions.dislocate(def);
}

void AttribDataStateMachineDef::relocate(AttribData*) {}

// Separate from locating because a definition on its own cannot tell which node IDs the network
// has. The definitions must already be located, as the states are reached through their pointers.
bool checkStateMachineNodeIDs(const NetworkDef* netDef)
{
    for (uint32_t n = 0; n < netDef->getNumNodeDefs(); ++n)
    {
        const NodeDef* node = netDef->getNodeDef(static_cast<uint16_t>(n));
        if (!node)
            continue;
        const AttribData* attrib = node->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
        // Other node types store different data under the same semantic, so the type ID decides
        // whether this is a state machine.
        if (!attrib || attrib->m_typeID != ATTRIB_TYPE_STATE_MACHINE_DEF)
            continue;
        const auto* def = static_cast<const AttribDataStateMachineDef*>(attrib);
        // The machine writes its active node to child slot 0, so it needs at least one slot.
        if (node->getNumChildNodes() == 0)
        {
            QMP::getLog().outputError("State machine node %u has no child slot.\n", n);
            return false;
        }
        for (uint32_t s = 0; s < def->m_numStates; ++s)
        {
            const uint16_t stateNode = def->state(s)->m_nodeID;
            // A machine that named itself as a state would become its own child and update itself
            // without end.
            if (stateNode == n || !netDef->getNodeDef(stateNode))
            {
                QMP::getLog().outputError("State %u of state machine node %u names node %u, which it cannot play.\n",
                                          s, n, stateNode);
                return false;
            }
        }
    }
    return true;
}

// --- instance ----------------------------------------------------------------

QMP::Memory::Requirements AttribDataStateMachine::getMemoryRequirements(AttribDataStateMachineDef* def)
{
    // Must describe the same layout that `init` and `relocate` walk: the object, the pointer
    // array, then the conditions in index order, each at its own alignment. The sum is kept in 64
    // bits so that it does not wrap while it is built up.
    uint64_t size = sizeof(AttribDataStateMachine);
    size = (size + alignof(void*) - 1) & ~uint64_t(alignof(void*) - 1);
    size += sizeof(TransitCondition*) * uint64_t(def->m_numConditions);
    uint32_t alignment = 16;
    for (uint32_t c = 0; c < def->m_numConditions; ++c)
    {
        const QMP::Memory::Requirements reqs = transitConditionMemoryRequirements(def->condition(c));
        // An alignment of 0 counts as 1, because the rounding mask needs a power of two. For
        // example, size 52 with alignment 8 becomes (52 + 7) & ~7 = 56.
        const uint32_t a = std::max<uint32_t>(reqs.alignment, 1);
        alignment = std::max(alignment, a);
        size = (size + a - 1) & ~uint64_t(a - 1);
        size += reqs.size;
    }
    size = (size + alignment - 1) & ~uint64_t(alignment - 1);
    return {static_cast<uint32_t>(size), alignment};
}

// Builds the instance inside `resource`, which must have room for `getMemoryRequirements(def)`. No
// state is active yet and the default is the target, so the first update enters it.
AttribDataStateMachine* AttribDataStateMachine::init(QMP::Memory::Resource& resource, AttribDataStateMachineDef* def,
                                                     Network* net, uint16_t refCount)
{
    const QMP::Memory::Requirements reqs = getMemoryRequirements(def);
    auto* sm = static_cast<AttribDataStateMachine*>(
        resource.alignAndIncrement(sizeof(AttribDataStateMachine), reqs.alignment));
    QMP_ASSERT(sm, "no room for a state machine instance");
    std::memset(static_cast<void*>(sm), 0, sizeof(AttribDataStateMachine));
    sm->setHeader(ATTRIB_TYPE_STATE_MACHINE, refCount, nullptr);
    sm->m_conditions = static_cast<TransitCondition**>(resource.alignAndIncrement(
        static_cast<uint32_t>(sizeof(TransitCondition*) * def->m_numConditions), alignof(void*)));
    for (uint32_t c = 0; c < def->m_numConditions; ++c)
        sm->m_conditions[c] = transitConditionInit(def->condition(c), resource, net);
    resource.align(16);
    sm->m_activeStateID = -1;
    sm->m_targetStateID = static_cast<int32_t>(def->m_defaultState);
    sm->m_def = def;
    return sm;
}

// Rebuilds the condition pointers after the block has moved by walking the layout again from its
// new address, in the same order as `init`. The definition pointer is kept as it is.
void AttribDataStateMachine::relocate(AttribData* attrib)
{
    auto* sm = static_cast<AttribDataStateMachine*>(attrib);
    const QMP::Memory::Requirements reqs = getMemoryRequirements(sm->m_def);
    QMP::Memory::Resource resource{reinterpret_cast<uint8_t*>(sm), reqs.size};
    resource.alignAndIncrement(sizeof(AttribDataStateMachine), 1);
    sm->m_conditions = static_cast<TransitCondition**>(resource.alignAndIncrement(
        static_cast<uint32_t>(sizeof(TransitCondition*) * sm->m_def->m_numConditions), alignof(void*)));
    for (uint32_t c = 0; c < sm->m_def->m_numConditions; ++c)
        sm->m_conditions[c] = static_cast<TransitCondition*>(
            resource.alignAndIncrement(transitConditionMemoryRequirements(sm->m_def->condition(c))));
}

// --- operations --------------------------------------------------------------

AttribDataStateMachine* StateMachine::getInstance(const Network* net, uint16_t nodeID)
{
    NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kValidAllFrames, kAnySet);
    // A missing entry, an empty one or one of another type gives null, so callers can also use
    // this to ask whether a node is a state machine.
    if (!entry || !entry->m_attribDataHandle.m_attribData ||
        entry->m_attribDataHandle.m_attribData->m_typeID != ATTRIB_TYPE_STATE_MACHINE)
        return nullptr;
    return static_cast<AttribDataStateMachine*>(entry->m_attribDataHandle.m_attribData);
}

// Clears message conditions only; other kinds in the list keep their progress.
void StateMachine::resetConditionList(AttribDataStateMachine* sm, uint32_t count, const uint32_t* indices)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        TransitConditionDef* def = sm->m_def->condition(indices[i]);
        if (def->m_typeID == TRANSCOND_ON_MESSAGE)
            transitConditionReset(sm->m_conditions[indices[i]], def);
    }
}

bool StateMachine::applyMessage(AttribDataStateMachine* sm, uint32_t messageID, bool status, Network* net)
{
    // Before the first update and after a deletion there is no active state, so the message is not
    // taken.
    if (sm->m_activeStateID < 0)
        return false;
    bool taken = false;
    // The count is separate from the state so that a destination can be limited to its breakout
    // conditions. The loop does not stop at a match, as several conditions may wait for the same
    // message.
    auto apply = [&](const StateDef* state, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = state->m_conditionIndices[i];
            TransitConditionDef* def = sm->m_def->condition(index);
            uint32_t id;
            std::memcpy(&id, def->bytes() + 36, sizeof(id));
            if (def->m_typeID == TRANSCOND_ON_MESSAGE && id == messageID)
            {
                transitConditionSetMessageState(sm->m_conditions[index], def, status);
                taken = true;
            }
        }
    };
    const StateDef* active = sm->m_def->state(static_cast<uint32_t>(sm->m_activeStateID));
    apply(active, active->m_numConditions);
    // While a transition runs, only its destination's breakout conditions
    // are evaluated; the destination's other requests are cleared when it
    // arrives, before it could take them: the message is not taken there.
    if (const StateDef* destination = transitDestinationState(sm, net, active->m_nodeID))
        apply(destination, destination->m_numBreakoutConditions);
    if (const StateDef* global = sm->m_def->m_globalState.get())
        apply(global, global->m_numConditions);
    return taken;
}

// --- node functions ------------------------------------------------------------

void nodeStateMachineInitInstance(NodeDef* nodeDef, Network* net)
{
    auto* def = static_cast<AttribDataStateMachineDef*>(nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0));
    QMP_ASSERT(def && def->m_typeID == ATTRIB_TYPE_STATE_MACHINE_DEF, "state machine node %u has no definition",
               nodeDef->getNodeID());
    const QMP::Memory::Requirements reqs = AttribDataStateMachine::getMemoryRequirements(def);
    QMP::MemoryAllocator* allocator = net->getPersistentMemoryAllocator();
    void* memory = allocator->allocate(reqs.size, reqs.alignment);
    QMP_ASSERT(memory, "out of memory for state machine node %u", nodeDef->getNodeID());
    QMP::Memory::Resource resource{static_cast<uint8_t*>(memory), reqs.size};
    AttribDataStateMachine* sm = AttribDataStateMachine::init(resource, def, net, 0);
    // `init` is not told the allocator and leaves the field zeroed, so it is filled in here.
    sm->m_allocator = allocator;
    AttribAddress address;
    address.m_owningNodeID = nodeDef->getNodeID();
    address.m_targetNodeID = kAnyTarget;
    address.m_semantic = ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE;
    address.m_animSetIndex = kAnySet;
    // The open target, set and frame match the lookup in `getInstance`. With the permanent
    // lifespan, one entry serves the machine in all frames.
    address.m_validFrame = kValidAllFrames;
    net->addAttribData(address, AttribDataHandle{sm, reqs}, kLifespanPermanent);
}

uint16_t nodeStateMachineUpdateConnections(NodeDef* nodeDef, Network* net)
{
    AttribDataStateMachine* sm = StateMachine::getInstance(net, nodeDef->getNodeID());
    QMP_ASSERT(sm, "state machine node %u has no instance", nodeDef->getNodeID());
    update(sm, nodeDef, net);
    return nodeDef->getNodeID();
}

// Ends what the machine plays but keeps its state data, so that a later update can start again
// from the target state.
void nodeStateMachineDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t keep = ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE;
    net->releaseNodeAttribsExceptSemantics(nodeID, 1, &keep);
    NodeBin* bin = net->getNodeBin(nodeID);
    bin->m_queuedTaskList = nullptr;
    bin->m_lastFrameUpdate = kFrameNever;
    AttribDataStateMachine* sm = StateMachine::getInstance(net, nodeID);
    // Nothing is playing, so there are no conditions to reset and no child to delete; the pending
    // target stays.
    if (!sm || sm->m_activeStateID < 0)
        return;
    const StateDef* active = sm->m_def->state(static_cast<uint32_t>(sm->m_activeStateID));
    forStateConditions(sm, active, ConditionOp::Reset, net, active->m_nodeID);
    if (const StateDef* global = sm->m_def->m_globalState.get())
        forStateConditions(sm, global, ConditionOp::Reset, net, active->m_nodeID);
    // A target that is already pending survives the deletion; the default state fills in only when
    // there is none.
    if (sm->m_targetStateID == -1)
        sm->m_targetStateID = static_cast<int32_t>(sm->m_def->m_defaultState);
    // The active child may be a transition standing in for the state.
    const uint16_t child = net->getActiveNodesConnections(nodeID)->m_activeChildNodeIDs[0];
    // Falls back to the active state's node when child 0 is not a node that has a definition.
    const uint16_t doomed = child != kInvalidNodeID && nodeDefOf(net, child) ? child : active->m_nodeID;
    Network::deleteNodeInstance(nodeDefOf(net, doomed), net, nodeID, requestingNodeID);
    sm->m_activeStateID = -1;
}

uint16_t nodeStateMachineFindGeneratingNodeForSemantic(uint16_t, bool fromParent, uint16_t semantic, NodeDef* nodeDef,
                                                       Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    uint16_t next = kInvalidNodeID;
    if (fromParent)
    {
        const AttribDataStateMachine* sm = StateMachine::getInstance(net, nodeID);
        // A pending target comes first: the next update switches to it, so the search follows the
        // node that will be playing rather than the present child.
        if (sm && sm->m_targetStateID >= 0)
            next = sm->m_def->state(static_cast<uint32_t>(sm->m_targetStateID))->m_nodeID;
        else if (net->getNumActiveChildren(nodeID))
            next = net->getActiveChildNodeID(nodeID, 0);
    }
    else
    {
        next = net->getActiveParentNodeID(nodeID);
    }
    NodeDef* nextDef = next == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(next);
    if (!nextDef)
        return kInvalidNodeID;
    FindGeneratingNodeForSemanticFn find = nextDef->getFindGeneratingNodeFn();
    return find ? find(nodeID, fromParent, semantic, nextDef, net) : kInvalidNodeID;
}

uint32_t nodeStateMachineHandleMessages(const Message* message, uint16_t nodeID, Network* net)
{
    AttribDataStateMachine* sm = StateMachine::getInstance(net, nodeID);
    if (!sm)
        return 0;
    // Only bit 0 of the status decides whether the condition is set or cleared. The result is 1 if
    // at least one condition took the message, otherwise 0.
    return StateMachine::applyMessage(sm, message->m_id, (message->m_status & 1) != 0, net) ? 1 : 0;
}

Task* stateMachineNodeQueuePassThrough(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter)
{
    // Child 0 of the connections is always the active state (or the
    // transition standing in for it).
    return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
}

bool locateStateMachineRequest(void*)
{
    return true;
}

bool dislocateStateMachineRequest(void*)
{
    return true;
}

// --- the network's state machine access ----------------------------------------

bool Network::setStateMachineTargetState(uint16_t stateMachineNodeID, uint16_t targetNodeID)
{
    // The ID is checked against the network's node count before it is used for the lookup.
    AttribDataStateMachine* sm =
        stateMachineNodeID < m_netDef->getNumNodeDefs() ? StateMachine::getInstance(this, stateMachineNodeID) : nullptr;
    if (!sm)
    {
        QMP::getLog().outputError("Node %u is not a state machine: its target state is not set.\n",
                                  stateMachineNodeID);
        return false;
    }
    // Only records the target. The switch happens at the next update, which enters the state
    // directly without asking for an exit to be satisfied.
    sm->m_targetStateID = sm->m_def->findStateIndex(targetNodeID);
    return true;
}

void Network::clearStateMachineRequestConditions(uint16_t stateMachineNodeID)
{
    AttribDataStateMachine* sm = StateMachine::getInstance(this, stateMachineNodeID);
    if (!sm)
        return;
    if (const StateDef* global = sm->m_def->m_globalState.get())
        StateMachine::resetConditionList(sm, global->m_numConditions, global->m_conditionIndices.get());
    // The any-state record above can be cleared at any time, but an active state exists only after
    // the first update.
    if (sm->m_activeStateID >= 0)
    {
        const StateDef* active = sm->m_def->state(static_cast<uint32_t>(sm->m_activeStateID));
        StateMachine::resetConditionList(sm, active->m_numConditions, active->m_conditionIndices.get());
    }
}

} // namespace KR
