/*
 * Evaluates the conditions that state machine transitions wait for and keeps each answer in the
 * instance's satisfied byte. registerCoreTransitConditionTypes enters one shared set of functions
 * for the core types; it must run before a definition of those types is located or used, since the
 * public functions find their entry by type identifier on each call. Init carves an instance and
 * resets it, and update then reads attributes or asks the network, compares with parameters at
 * fixed byte offsets in the definition, and stores the result. Types that detect a crossing also
 * keep the last value in the instance, so their result depends on the previous update.
 */
#include "KR/TransitCondition.h"

#include "KR/AttribAddress.h"
#include "KR/AttribData.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/SampledEventsBuffers.h"
#include "QMP/Log.h"
#include "QMP/Matrix34.h"

#include <cstring>

namespace KR {

namespace {

// Copies the bytes instead of casting the pointer, so neither alignment nor aliasing rules are
// broken. The caller must pick the type and offset that match the layout, as nothing here checks
// them.
template <typename T>
T readAt(const void* base, uint32_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(T));
    return value;
}
template <typename T>
void writeAt(void* base, uint32_t offset, T value)
{
    std::memcpy(static_cast<uint8_t*>(base) + offset, &value, sizeof(T));
}

AttribAddress readAddress(const TransitConditionDef* def, uint32_t offset)
{
    AttribAddress address;
    std::memcpy(&address, def->bytes() + offset, sizeof(address));
    return address;
}

void setSatisfied(TransitCondition* cond, bool value)
{
    cond->m_satisfied = value ? 1 : 0;
}

// --- sizes ---------------------------------------------------------------

uint32_t instanceSize(uint32_t typeID)
{
    // The first 8 bytes are the common TransitCondition, and larger sizes hold state from offset 8
    // on. memReqs and initInstance both use this function, so the space asked for equals the space
    // taken; a new type with state needs its own case.
    switch (typeID)
    {
    case TRANSCOND_CROSSED_DURATION_FRACTION:
        return 16; // the last position seen at 8, the node that played it at 12
    case TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING:
        return 12;
    case TRANSCOND_IN_SYNC_EVENT_RANGE:
        return 16;
    case TRANSCOND_IN_DURATION_EVENT:
        return 60;
    default:
        return 8;
    }
}

QMP::Memory::Requirements memReqs(TransitConditionDef* def)
{
    return {instanceSize(def->m_typeID), 4};
}

// Brings an instance back to its state before any update without touching the type identifier at
// 4. A stored -1 means that no earlier value is known, and the update functions test for exactly
// that number.
void resetInstance(TransitCondition* cond, TransitConditionDef* def)
{
    switch (def->m_typeID)
    {
    case TRANSCOND_ON_MESSAGE:
        // No message has arrived yet, so the result equals the invert bit, the same as
        // transitConditionSetMessageState gives for a false state.
        setSatisfied(cond, (readAt<uint8_t>(def, 40) & 1) != 0);
        break;
    case TRANSCOND_CROSSED_DURATION_FRACTION:
        setSatisfied(cond, false);
        writeAt<float>(cond, 8, -1.0f);
        writeAt<uint16_t>(cond, 12, kInvalidNodeID);
        break;
    case TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING:
        setSatisfied(cond, false);
        writeAt<float>(cond, 8, -1.0f);
        break;
    case TRANSCOND_IN_SYNC_EVENT_RANGE:
        setSatisfied(cond, false);
        // The node at 8 can stay as it is: the tests that compare it also require a last position
        // other than -1.
        writeAt<float>(cond, 12, -1.0f);
        break;
    case TRANSCOND_IN_DURATION_EVENT:
        setSatisfied(cond, false);
        writeAt<uint8_t>(cond, 8, 1);
        break;
    default:
        // Clears the satisfied byte and its three padding bytes, stopping just before the type
        // identifier.
        writeAt<uint32_t>(cond, 0, 0);
        break;
    }
}

TransitCondition* initInstance(TransitConditionDef* def, QMP::Memory::Resource& resource, Network* net)
{
    const uint32_t size = instanceSize(def->m_typeID);
    auto* cond = static_cast<TransitCondition*>(resource.alignAndIncrement(size, 4));
    std::memset(cond, 0, size);
    cond->m_typeID = def->m_typeID;
    // resetInstance does not write this field, and the zero left by the memset would read as node
    // 0.
    if (def->m_typeID == TRANSCOND_IN_SYNC_EVENT_RANGE)
        writeAt<uint16_t>(cond, 8, kInvalidNodeID);
    resetInstance(cond, def);

    // Offset 0 marks an unused entry. It cannot be a real address, because the definition holds
    // its type identifier there.
    uint32_t addressOffsets[2] = {0, 0};
    switch (def->m_typeID)
    {
    case TRANSCOND_DISCRETE_EVENT_TRIGGERED:
    case TRANSCOND_CROSSED_DURATION_FRACTION:
    case TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING:
    case TRANSCOND_IN_DURATION_EVENT:
        addressOffsets[0] = 36;
        break;
    case TRANSCOND_IN_SYNC_EVENT_RANGE:
        addressOffsets[0] = 36;
        addressOffsets[1] = 48;
        break;
    default:
        break;
    }
    if (net)
        for (uint32_t offset : addressOffsets)
        {
            if (offset == 0)
                continue;
            const AttribAddress address = readAddress(def, offset);
            // An address without a named owner is resolved from the source node given to update,
            // so there is no node to register yet.
            if (address.m_owningNodeID != kInvalidNodeID)
                net->addPostUpdateAccess(address.m_owningNodeID, address.m_semantic, 2, false);
        }
    return cond;
}

// The attribute a condition reads: last frame's entry of the source node or,
// with `passThrough`, of the first active node below it that has one. A
// source passes its playback on through more than pass-throughs: a state
// that is itself a machine plays its active state, a grouper its children, a
// behaviour its input. Below each node its pass-through child comes first,
// then its other active children in order; the search goes at most
// kMaxSearchDepth levels down.
constexpr uint32_t kMaxSearchDepth = 32;

// Searches depth first: a child's whole subtree is tried before its next sibling. With three
// active children and pass-through index 1, the order is 1, 0, 2. outNode is written only when an
// entry is found, so the caller must preset it.
AttribData* findBelow(Network* net, uint16_t semantic, uint16_t owner, uint16_t target, uint32_t frame,
                      uint16_t animSet, uint32_t depth, uint16_t* outNode)
{
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, owner, target, frame, animSet))
    {
        if (outNode)
            *outNode = owner;
        return entry->m_attribDataHandle.m_attribData;
    }
    const NodeDef* nodeDef = net->getNetworkDef()->getNodeDef(owner);
    // The depth test follows the lookup, so a node 32 levels down is still examined but its
    // children are not.
    if (!nodeDef || depth >= kMaxSearchDepth)
        return nullptr;
    const uint16_t count = net->getNumActiveChildren(owner);
    const uint16_t first = nodeDef->hasNodeFlag(0x0100) ? nodeDef->getPassThroughChildIndex() : 0;
    // Each child is searched with this node as the target, so the address's own target applies to
    // the source node only.
    if (first < count)
        if (AttribData* found =
                findBelow(net, semantic, net->getActiveChildNodeID(owner, first), owner, frame, animSet, depth + 1,
                          outNode))
            return found;
    // When the preferred index is not below the count, nothing was tried above and this loop
    // visits every child.
    for (uint16_t i = 0; i < count; ++i)
        if (i != first)
            if (AttribData* found =
                    findBelow(net, semantic, net->getActiveChildNodeID(owner, i), owner, frame, animSet, depth + 1,
                              outNode))
                return found;
    return nullptr;
}

// The attribute a condition reads; *outNode (when given) the node it
// belongs to.
AttribData* findConditionAttrib(Network* net, const AttribAddress& address, uint16_t sourceNodeID, bool passThrough,
                                uint16_t* outNode = nullptr)
{
    // Set first so that every path that finds nothing reports an invalid node.
    if (outNode)
        *outNode = kInvalidNodeID;
    const uint32_t frame = net->getCurrentFrameNo() - 1;
    const uint16_t animSet = net->getActiveAnimSetIndex();
    const uint32_t numNodes = net->getNetworkDef()->getNumNodeDefs();
    // An address that names its node reads that node only: nothing while it
    // does not play.
    if (address.m_owningNodeID < numNodes && address.m_owningNodeID != sourceNodeID)
    {
        NodeBinEntry* entry = net->getAttribDataNodeBinEntry(address.m_semantic, address.m_owningNodeID,
                                                             address.m_targetNodeID, frame, animSet);
        if (entry && outNode)
            *outNode = address.m_owningNodeID;
        return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    }
    // An owner equal to the source, or outside the network, falls through to the source itself,
    // which must then be a valid node.
    if (sourceNodeID >= numNodes)
        return nullptr;
    // updateInDurationEvent asks for this form: the source's own entry counts, and nothing below
    // it is searched.
    if (!passThrough)
    {
        NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(address.m_semantic, sourceNodeID, address.m_targetNodeID, frame, animSet);
        if (entry && outNode)
            *outNode = sourceNodeID;
        return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    }
    return findBelow(net, address.m_semantic, sourceNodeID, address.m_targetNodeID, frame, animSet, 0, outNode);
}

// The control parameter's 32-bit value; false when it has no attribute.
bool readControlParam(TransitConditionDef* def, Network* net, uint32_t& outBits)
{
    const uint16_t node = readAt<uint16_t>(def, 36);
    const uint16_t pin = readAt<uint16_t>(def, 38);
    if (node == kInvalidNodeID || node >= net->getNetworkDef()->getNumNodeDefs())
        return false;
    AttribData* attrib = net->updateOutputCPAttribute(node, pin);
    if (!attrib)
        return false;
    // The value is passed on as raw bits, and the condition's type decides in updateControlParam
    // whether they are float, signed or unsigned.
    outBits = readAt<uint32_t>(attrib, 16);
    return true;
}

template <typename T>
T asValue(uint32_t bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// Compares the parameter's current value with limits stored in the definition. It keeps no state
// between updates, so the result can hold for many updates in a row.
void updateControlParam(TransitCondition* cond, TransitConditionDef* def, Network* net)
{
    uint32_t bits = 0;
    if (!readControlParam(def, net, bits))
    {
        // A missing parameter gives false even for an inverted range.
        setSatisfied(cond, false);
        return;
    }
    // These bytes have two uses. The types with one limit keep the or-equal flag at 44, while the
    // range types keep their upper limit there and the invert flag at 48, so each case must use
    // only the flag of its own layout.
    const bool orEqual = (readAt<uint8_t>(def, 44) & 1) != 0;
    const bool invert = (readAt<uint8_t>(def, 48) & 1) != 0;
    bool result = false;
    switch (def->m_typeID)
    {
    case TRANSCOND_CONTROL_PARAM_FLOAT_GREATER:
    {
        const float t = asValue<float>(bits), x = readAt<float>(def, 40);
        // With a limit of 2.0, a value of 2.0 passes only when the or-equal bit is set.
        result = t > x || (orEqual && t == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_FLOAT_LESS:
    {
        const float t = asValue<float>(bits), x = readAt<float>(def, 40);
        result = t < x || (orEqual && t == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_UINT_GREATER:
    {
        const uint32_t x = readAt<uint32_t>(def, 40);
        result = bits > x || (orEqual && bits == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_UINT_LESS:
    {
        const uint32_t x = readAt<uint32_t>(def, 40);
        result = bits < x || (orEqual && bits == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_INT_GREATER:
    {
        const int32_t t = asValue<int32_t>(bits), x = readAt<int32_t>(def, 40);
        result = t > x || (orEqual && t == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_INT_LESS:
    {
        const int32_t t = asValue<int32_t>(bits), x = readAt<int32_t>(def, 40);
        result = t < x || (orEqual && t == x);
        break;
    }
    case TRANSCOND_CONTROL_PARAM_INT_IN_RANGE:
    {
        const int32_t t = asValue<int32_t>(bits);
        // Both ends belong to the range: for 2 to 5, the value 5 gives true, or false when
        // inverted.
        result = (readAt<int32_t>(def, 40) <= t && t <= readAt<int32_t>(def, 44)) != invert;
        break;
    }
    case TRANSCOND_CONTROL_PARAM_UINT_IN_RANGE:
        result = (readAt<uint32_t>(def, 40) <= bits && bits <= readAt<uint32_t>(def, 44)) != invert;
        break;
    case TRANSCOND_CONTROL_PARAM_FLOAT_IN_RANGE:
    {
        const float t = asValue<float>(bits);
        // NaN fails both bounds, so the result is then the invert bit.
        result = (readAt<float>(def, 40) <= t && t <= readAt<float>(def, 44)) != invert;
        break;
    }
    default:
        break;
    }
    setSatisfied(cond, result);
}

// Satisfied on the update where the playback position reaches or passes the limit. The position is
// stored each time, so a later update that starts at or beyond the limit stays false until
// playback wraps.
void updateCrossedPosition(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t source)
{
    uint16_t node = kInvalidNodeID;
    AttribData* attrib = findConditionAttrib(net, readAddress(def, 36), source, true, &node);
    if (!attrib)
    {
        // Forgetting the position and the node makes the next entry found count as a first
        // evaluation.
        setSatisfied(cond, false);
        writeAt<float>(cond, 8, -1.0f);
        writeAt<uint16_t>(cond, 12, kInvalidNodeID);
        return;
    }
    const float x = readAt<float>(def, 48);
    const float v = readAt<float>(attrib, 16);
    const float p = readAt<float>(attrib, 20);
    const float w = readAt<float>(attrib, 32);
    // The position seen last belongs to the node that played it: where the
    // source now plays another clip (a state whose machine moved on), that
    // clip's start below it is no wrap of the last one, and the fresh clip
    // is read as on a first evaluation.
    const float last = node == readAt<uint16_t>(cond, 12) ? readAt<float>(cond, 8) : -1.0f;
    // With a limit of 0.8, going from 0.75 to 0.82 is a crossing, and so is going from 0.75 to
    // 0.05, since the wrap passed the limit. Going from 0.85 to 0.05 is not, because the limit was
    // already behind.
    bool result;
    // With no earlier position to compare, the attribute's own second position at 20 stands in for
    // it: a limit of 0.5 counts as crossed when that is 0.4 and the current one is 0.6.
    if (last == -1.0f)
        result = (v >= x && p <= x) || w >= 1.0f || v == x;
    else
        result = last < x && (v >= x || v < last || w >= 1.0f);
    setSatisfied(cond, result);
    writeAt<float>(cond, 8, v);
    writeAt<uint16_t>(cond, 12, node);
}

// Satisfied on the update where the event's value goes from above the limit to the limit or below.
// With a limit of 0.5, a fall from 0.7 to 0.5 counts, but a following step to 0.3 does not, as the
// last value is no longer above it.
void updateDurationValueFell(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t source)
{
    AttribData* attrib = findConditionAttrib(net, readAddress(def, 36), source, true);
    const SampledDurationEventsBuffer* buffer =
        attrib ? static_cast<AttribDataSampledEvents*>(attrib)->m_curveBuffer.get() : nullptr;
    const uint32_t index =
        buffer ? buffer->findEventByIDs(0, readAt<uint32_t>(def, 48), readAt<uint32_t>(def, 52)) : kNotFound;
    // This covers a missing attribute, a missing buffer and a missing event alike. Dropping the
    // last value means that an event which vanishes does not count as fallen, and that one which
    // returns needs a second update before it can.
    if (index == kNotFound)
    {
        setSatisfied(cond, false);
        writeAt<float>(cond, 8, -1.0f);
        return;
    }
    const float x = readAt<float>(def, 56);
    const float e = buffer->getEvent(index).m_value;
    const float last = readAt<float>(cond, 8);
    setSatisfied(cond, last != -1.0f && last > x && e <= x);
    writeAt<float>(cond, 8, e);
}

void updateInDurationEvent(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t source)
{
    const bool invert = (readAt<uint8_t>(def, 56) & 1) != 0;
    const bool firstUpdate = readAt<uint8_t>(cond, 8) != 0;
    AttribData* attrib = findConditionAttrib(net, readAddress(def, 36), source, false);
    const SampledDurationEventsBuffer* buffer =
        attrib ? static_cast<AttribDataSampledEvents*>(attrib)->m_curveBuffer.get() : nullptr;
    // A buffer without the event, or with the event at value 0, counts as outside, so an inverted
    // condition is satisfied at once. Without any buffer the first update after a reset is false
    // even when inverted; from the second on it gives the invert bit.
    if (buffer)
    {
        const uint32_t index = buffer->findEventByIDs(0, readAt<uint32_t>(def, 48), readAt<uint32_t>(def, 52));
        const bool inside = index != kNotFound && buffer->getEvent(index).m_value != 0.0f;
        setSatisfied(cond, inside != invert);
    }
    else
        setSatisfied(cond, firstUpdate ? false : invert);
    // Cleared on both paths, so only one update after a reset counts as the first.
    writeAt<uint8_t>(cond, 8, 0);
}

// Works on one number, the sync event index plus the fraction to the next event, and tests it
// against a range that may run across the end of the track.
void updateSyncRange(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t source)
{
    AttribData* position = findConditionAttrib(net, readAddress(def, 36), source, true);
    if (!position)
    {
        setSatisfied(cond, false);
        writeAt<float>(cond, 12, -1.0f);
        writeAt<uint16_t>(cond, 8, source);
        return;
    }
    AttribData* track = findConditionAttrib(net, readAddress(def, 48), source, true);
    const uint32_t index = readAt<uint32_t>(position, 28);
    const float fraction = readAt<float>(position, 32);
    // Used as it stands when there is no track or the track has no events, which also avoids a
    // modulo by zero.
    float g = static_cast<float>(index) + fraction;
    float count = 0.0f;
    if (track)
    {
        const uint32_t numEvents = readAt<uint32_t>(track, 20);
        count = static_cast<float>(numEvents);
        // The sum is taken in 64 bits so that it cannot overflow before the modulo. With a start
        // index of 3, an index of 2, four events and a fraction of 0.25, 5 % 4 gives 1 and the
        // position is 1.25.
        if (numEvents)
            g = static_cast<float>((static_cast<uint64_t>(readAt<uint32_t>(track, 224)) + index) % numEvents) + fraction;
    }
    const float s = readAt<float>(def, 60);
    const float e = readAt<float>(def, 64);
    const float last = readAt<float>(cond, 12);
    // A last position from another source node says nothing about movement, so the tests for a
    // jumped range require the same node.
    const bool sameNode = readAt<uint16_t>(cond, 8) == source;
    // One update can step right over a short range, so the last position counts too. For a range
    // of 1 to 1.5, moving from 0.75 to 1.75 satisfies it although neither end lies inside. When
    // the position wrapped, the range may lie ahead of the last position or behind the new one:
    // with four events and a range of 3.5 to 3.75, moving from 3.25 to 0.25 passes it.
    bool result;
    // A start above the end means that the range wraps: for 3.5 to 0.5, both 3.75 and 0.25 are
    // inside. The last term catches a wrap that jumped the whole range, such as from 3.25 to 1.
    if (s > e)
        result = g >= s || g <= e || (last > g && last != -1.0f && e <= g && sameNode);
    else if ((s <= g && g <= e) || (s <= last && last <= e))
        result = true;
    else
        result = last != -1.0f && sameNode &&
                 ((last <= s && g > e) ||
                  (last > g && track && ((last <= s && s <= count) || (e <= g && e <= count))));
    setSatisfied(cond, result);
    writeAt<float>(cond, 12, g);
    writeAt<uint16_t>(cond, 8, source);
}

void updateRayHit(TransitCondition* cond, TransitConditionDef* def, Network* net)
{
    CharacterControllerInterface* controller = net->getCharacterControllerInterface();
    const QMP::Matrix34* root = controller ? net->getCharacterWorldRootTransformPtr() : nullptr;
    // Without a controller or a root transform no ray is cast, and even the mode that waits for no
    // hit stays false.
    if (!controller || !root)
    {
        setSatisfied(cond, false);
        return;
    }
    QMP::Vector3 start(readAt<float>(def, 44), readAt<float>(def, 48), readAt<float>(def, 52));
    QMP::Vector3 direction(readAt<float>(def, 56), readAt<float>(def, 60), readAt<float>(def, 64));
    root->transformVector(start);
    // The start is always given relative to the root, but the direction turns with it only when
    // this bit is set; otherwise it is used as stored.
    if (readAt<uint8_t>(def, 40) & 1)
        root->rotateVector(direction);
    float distance = 0.0f;
    QMP::Vector3 hitPosition, hitNormal, hitVelocity;
    const bool hit = controller->castRay(start, direction, distance, hitPosition, hitNormal, hitVelocity, net);
    const float velocitySq = hitVelocity.x * hitVelocity.x + hitVelocity.y * hitVelocity.y + hitVelocity.z * hitVelocity.z;
    bool result = false;
    // Modes 2 and 3 split the hits into moving and still surfaces by an exact comparison with zero
    // velocity. An unknown mode leaves the result false.
    switch (readAt<uint32_t>(def, 36))
    {
    case 0: result = !hit; break;
    case 1: result = hit; break;
    case 2: result = hit && velocitySq != 0.0f; break;
    case 3: result = hit && velocitySq == 0.0f; break;
    default: break;
    }
    setSatisfied(cond, result);
}

void update(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t source)
{
    switch (def->m_typeID)
    {
    // Neither type is evaluated here. The message type changes through
    // transitConditionSetMessageState and reset, and the other keeps the 0 that reset wrote.
    case TRANSCOND_ON_MESSAGE:
    case TRANSCOND_FALSE:
        return;
    case TRANSCOND_DISCRETE_EVENT_TRIGGERED:
    {
        AttribData* attrib = findConditionAttrib(net, readAddress(def, 36), source, true);
        const DiscreteEventsBuffer* buffer =
            attrib ? static_cast<AttribDataSampledEvents*>(attrib)->m_discreteBuffer.get() : nullptr;
        setSatisfied(cond, buffer && buffer->findEventByUserData(0, readAt<uint32_t>(def, 48)) != kNotFound);
        return;
    }
    case TRANSCOND_CROSSED_DURATION_FRACTION:
        updateCrossedPosition(cond, def, net, source);
        return;
    case TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING:
        updateDurationValueFell(cond, def, net, source);
        return;
    case TRANSCOND_IN_DURATION_EVENT:
        updateInDurationEvent(cond, def, net, source);
        return;
    case TRANSCOND_IN_SYNC_EVENT_RANGE:
        updateSyncRange(cond, def, net, source);
        return;
    case TRANSCOND_RAY_HIT:
        updateRayHit(cond, def, net);
        return;
    case TRANSCOND_NODE_ACTIVE:
    {
        // Bit 0 of byte 38 inverts it: the node did not play last frame.
        const uint16_t node = readAt<uint16_t>(def, 36);
        const bool invert = (readAt<uint8_t>(def, 38) & 1) != 0;
        // An identifier outside the network counts as not active, so it satisfies an inverted
        // condition, and the test keeps getNodeBin from being called with it.
        const bool known = node < net->getNetworkDef()->getNumNodeDefs();
        const bool active = known && net->getNodeBin(node)->m_lastFrameUpdate == net->getCurrentFrameNo() - 1;
        setSatisfied(cond, active != invert);
        return;
    }
    // The control parameter types share this branch, and a type that updateControlParam does not
    // list ends up false.
    default:
        updateControlParam(cond, def, net);
        return;
    }
}

// Requests the attribute that an event or position condition will read, from the node that
// generates it. Other types return early and request nothing.
void queueDeps(TransitCondition*, TransitConditionDef* def, Network* net, uint16_t nodeID)
{
    switch (def->m_typeID)
    {
    case TRANSCOND_DISCRETE_EVENT_TRIGGERED:
    case TRANSCOND_CROSSED_DURATION_FRACTION:
    case TRANSCOND_CROSSED_CURVE_EVENT_VALUE_DECREASING:
    case TRANSCOND_IN_DURATION_EVENT:
        break;
    default:
        return;
    }
    NodeDef* nodeDef = net->getNetworkDef()->getNodeDef(nodeID);
    if (!nodeDef)
        return;
    FindGeneratingNodeForSemanticFn find = nodeDef->getFindGeneratingNodeFn();
    if (!find)
        return;
    AttribAddress address = readAddress(def, 36);
    const uint16_t generator = find(kInvalidNodeID, true, address.m_semantic, nodeDef, net);
    if (generator == kInvalidNodeID)
        return;
    // The stored address may name no owner, so the local copy gets the generator's identifier
    // before the request; the definition itself does not change.
    address.m_owningNodeID = generator;
    net->addRequestedOutput(address);
}

// Serves as both the locate and the dislocate function of the core types, whose parameters need no
// conversion.
bool defLocateNothing(TransitConditionDef*)
{
    return true;
}

} // namespace

bool TransitConditionDef::locate(TransitConditionDef* def)
{
    const uint32_t count = Manager::getNumTransitCondTypes();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (Manager::getTransitCondTypeID(i) != def->m_typeID)
            continue;
        const Manager::TransitCondTypeEntry* entry = Manager::findTransitCondType(def->m_typeID);
        // The type's own locate runs before the slot is written, so a definition it rejects does
        // not become marked as located.
        if (entry->defLocate && !entry->defLocate(def))
            return false;
        // The added 1 lets registry position 0 be told from an empty slot, which isLocated relies
        // on.
        def->m_fnSlots[0] = i + 1;
        return true;
    }
    QMP::getLog().outputError("Transit condition type %u is not registered.\n", def->m_typeID);
    return false;
}

bool TransitConditionDef::dislocate(TransitConditionDef* def)
{
    // Clearing before the lookup means that a type which is not registered still ends with empty
    // slots.
    std::memset(def->m_fnSlots, 0, sizeof(def->m_fnSlots));
    if (const Manager::TransitCondTypeEntry* entry = Manager::findTransitCondType(def->m_typeID))
        if (entry->defDislocate)
            entry->defDislocate(def);
    // Cleared again because the type's own function may have written to the slots.
    std::memset(def->m_fnSlots, 0, sizeof(def->m_fnSlots));
    return true;
}

namespace {
// Looks the type up on every call instead of using the position kept in the slot. A type that is
// not registered is a caller's error, caught by the assertion and not reported as a result.
const Manager::TransitCondTypeEntry& entryOf(const TransitConditionDef* def)
{
    const Manager::TransitCondTypeEntry* entry = Manager::findTransitCondType(def->m_typeID);
    QMP_ASSERT(entry, "transit condition type %u is not registered", def->m_typeID);
    return *entry;
}
} // namespace

QMP::Memory::Requirements transitConditionMemoryRequirements(TransitConditionDef* def)
{
    return entryOf(def).instanceMemReqs(def);
}
TransitCondition* transitConditionInit(TransitConditionDef* def, QMP::Memory::Resource& resource, Network* net)
{
    return entryOf(def).instanceInit(def, resource, net);
}
void transitConditionUpdate(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t sourceNodeID)
{
    entryOf(def).update(cond, def, net, sourceNodeID);
}
void transitConditionQueueDeps(TransitCondition* cond, TransitConditionDef* def, Network* net, uint16_t nodeID)
{
    entryOf(def).queueDeps(cond, def, net, nodeID);
}
void transitConditionReset(TransitCondition* cond, TransitConditionDef* def)
{
    entryOf(def).reset(cond, def);
}

void transitConditionSetMessageState(TransitCondition* cond, const TransitConditionDef* def, bool messageState)
{
    // With the invert bit set, an arriving message turns the condition off and a false state turns
    // it on.
    setSatisfied(cond, messageState != ((readAt<uint8_t>(def, 40) & 1) != 0));
}

void registerCoreTransitConditionTypes()
{
    // The order matters: locate stores the registry position plus 1 in each definition. If the
    // registry starts empty, 601 is stored as 1 and 618 as 4, so moving an entry changes those
    // values.
    static constexpr uint32_t kOrder[] = {601, 602, 603, 618, 606, 607, 608, 627, 610,
                                          611, 617, 615, 623, 624, 625, 621, 622, 626};
    static_assert(sizeof(kOrder) / sizeof(kOrder[0]) == kNumCoreTransitCondTypes);
    for (uint32_t typeID : kOrder)
        Manager::registerTransitCondType(typeID, defLocateNothing, defLocateNothing, nullptr, memReqs, initInstance,
                                         update, queueDeps, resetInstance);
}

} // namespace KR
