/*
 * Turns a network definition, one block of bytes whose links are stored as offsets, into an object
 * usable in place, and binds the clips its nodes play. NetworkDef::locate has to succeed first: it
 * checks each link before following it, turns offsets into pointers and refuses the asset if a
 * check fails. The lookups by name, message and animation set then lean on what it checked and do
 * little testing of their own. Loading an animation set asks the Manager for the clip of each node
 * that names one, and unloading gives the bound ones back; both record the result in the
 * definition itself, so whoever uses that definition sees it.
 */
#include "KR/NetworkDef.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribAddress.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "Nodes/NodeStateMachine.h"
#include "KR/RigToAnimMap.h"
#include "QMP/InPlaceLocator.h"
#include "QMP/Log.h"
#include "QMP/Memory.h"
#include "QMP/SourceMessage.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace KR {

namespace {

// The source lines the semantic-count warnings name.
constexpr int kQueuingTablesWarningLine = 478;
constexpr int kOutputCPTablesWarningLine = 528;

// Serves the tests made before the locator is ready, when nothing in the asset has been changed.
// It answers false so that a caller can log and leave in one statement.
bool refuse(const char* what)
{
    QMP::getLog().outputError("Network definition refused: %s.\n", what);
    return false;
}

uint8_t* bytesOf(void* p)
{
    return static_cast<uint8_t*>(p);
}

// Bytes left between start and the end of the block. With a size of 160, a start at byte 100 gives
// 60. A start before the block or past its end gives 0, so range checks made against the result
// fail instead of wrapping round.
uint32_t bytesFrom(const void* base, const void* start, uint32_t size)
{
    const ptrdiff_t at = static_cast<const char*>(start) - static_cast<const char*>(base);
    return at < 0 || static_cast<uint32_t>(at) > size ? 0 : size - static_cast<uint32_t>(at);
}

// Checks a shared task table record and each of its tables.
bool locateSharedTables(QMP::InPlaceLocator& locator, NetworkDef* def, QMP::OffsetPtr<SharedTaskFnTables>& field,
                        int warningLine)
{
    const uint32_t size = locator.size();
    // The record is read without a null test below, so a definition lacking it has to be turned
    // away here. The optional node lists pass true instead and test for null.
    if (!locator.locateClaimed(field, def, sizeof(SharedTaskFnTables), false))
        return false;
    SharedTaskFnTables* tables = field.get();
    const uint32_t available = bytesFrom(def, tables, size);
    // Bounding the counts first keeps the 32-bit product below from wrapping: 0x40000001 entries
    // times 4 would come out as 4 and pass the range check.
    if (tables->m_numTables > available / 4 || tables->m_numEntriesPerTable > available / 4)
        return false;
    if (!locator.locateClaimed(tables->m_tableOffsets, tables, 4ull * tables->m_numTables, tables->m_numTables == 0))
        return false;
    for (uint32_t t = 0; t < tables->m_numTables; ++t)
    {
        // Table offsets count from the record, not from the asset, so the range test uses the
        // bytes left after the record while the claim adds the record's own position. A record at
        // 256 with a table offset of 64 claims from 320.
        const uint32_t offset = tables->m_tableOffsets[t];
        if ((offset & 3u) != 0 || !QMP::offsetInside(offset, 4u * tables->m_numEntriesPerTable, available) ||
            !locator.claim(locator.offsetOf(tables) + uint64_t(offset), 4ull * tables->m_numEntriesPerTable))
            return false;
    }
    // A different semantic count is reported but does not refuse the asset, since the tables were
    // measured by their own stored count.
    if (tables->m_numEntriesPerTable != Manager::getNumSemantics())
        QMP::printSourceMessage(__FILE__, warningLine,
                                "WARNING: On dislocate (in asset complier) the num semantics was: %d, but on locate "
                                "(at runtime) the num semantics is: %d",
                                static_cast<int>(tables->m_numEntriesPerTable),
                                static_cast<int>(Manager::getNumSemantics()));
    return true;
}

// A missing list is accepted. The IDs are tested against the definition's node count, so that
// count must have been checked before this is called.
bool locateNodeList(QMP::InPlaceLocator& locator, NetworkDef* def, QMP::OffsetPtr<NodeIDList>& field)
{
    const uint32_t size = locator.size();
    if (!locator.locateClaimed(field, def, sizeof(NodeIDList), true))
        return false;
    NodeIDList* list = field.get();
    if (!list)
        return true;
    const uint32_t available = bytesFrom(def, list, size);
    if (list->m_numNodes > available / 2)
        return false;
    // An empty list may leave out its ID array; a list that counts nodes but has no array is
    // refused.
    if (list->m_nodeIDs.raw() == 0)
        return list->m_numNodes == 0;
    if (!locator.locateClaimed(list->m_nodeIDs, list, 2ull * list->m_numNodes, false))
        return false;
    for (uint32_t i = 0; i < list->m_numNodes; ++i)
        if (list->m_nodeIDs[i] >= def->m_numNodes)
            return false;
    return true;
}

// Locates the link, then lets the table locate its own contents within the bytes left. It claims
// nothing, because locate claimed the table's span earlier, while the link was still an offset.
bool locateStringTable(NetworkDef* def, uint32_t size, QMP::OffsetPtr<QMP::IDMappedStringTable>& field)
{
    if (!field.locate(def, size, sizeof(QMP::IDMappedStringTable)))
        return false;
    QMP::IDMappedStringTable* table = field.get();
    return !table || table->locate(bytesFrom(def, table, size));
}

// Offsets in a distributor count from the distributor, so its arrays are measured against the
// bytes left after its start. The caller has already claimed the record and its preset names.
bool locateMessageDistributor(NetworkDef* def, uint32_t size, MessageDistributor* distributor)
{
    const uint32_t available = bytesFrom(def, distributor, size);
    if (distributor->m_numNodes > available / 2 || distributor->m_numPresetMessages > available / 4)
        return false;
    if (distributor->m_nodeIDs.raw() != 0)
    {
        if (!distributor->m_nodeIDs.locate(distributor, available, 2u * distributor->m_numNodes))
            return false;
        for (uint32_t i = 0; i < distributor->m_numNodes; ++i)
            if (distributor->m_nodeIDs[i] >= def->m_numNodes)
                return false;
    }
    else if (distributor->m_numNodes)
    {
        return false;
    }
    if (distributor->m_presetMessageOffsets.raw() != 0)
    {
        if (!distributor->m_presetMessageOffsets.locate(distributor, available, 4u * distributor->m_numPresetMessages))
            return false;
        for (uint32_t i = 0; i < distributor->m_numPresetMessages; ++i)
        {
            const uint32_t offset = distributor->m_presetMessageOffsets[i];
            if ((offset & 3u) != 0 || !QMP::offsetInside(offset, sizeof(Message), available))
                return false;
            Message* message = reinterpret_cast<Message*>(bytesOf(distributor) + offset);
            // A message without data has nothing to locate, so its type needs no locate function.
            if (message->m_dataSize == 0)
                continue;
            if (!message->m_data.locate(message, bytesFrom(def, message, size), message->m_dataSize) ||
                !message->m_data)
                return false;
            // The data link is already a pointer when the type's function gets the message. A type
            // with no registered function refuses the whole definition, so message types must be
            // registered before a network that presets them is located.
            MessageLocateFn locateFn = Manager::getMessageDataLocateFn(message->m_type);
            if (!locateFn || !locateFn(message))
                return false;
        }
    }
    else if (distributor->m_numPresetMessages)
    {
        return false;
    }
    if (!distributor->m_presetNames.locate(distributor, available, sizeof(QMP::IDMappedStringTable)))
        return false;
    QMP::IDMappedStringTable* names = distributor->m_presetNames.get();
    return !names || names->locate(bytesFrom(def, names, size));
}

} // namespace

// Answers null past the last preset. The message lies inside the asset, so the pointer lasts only
// as long as the asset does and is not the caller's to free.
const Message* MessageDistributor::getPresetMessage(uint32_t index) const
{
    if (index >= m_numPresetMessages)
        return nullptr;
    return reinterpret_cast<const Message*>(reinterpret_cast<const uint8_t*>(this) + m_presetMessageOffsets[index]);
}

// Works in stages that can't be swapped freely: claims that read raw offsets, then the nodes, then
// the links between nodes, then lists, names and messages, and last the checks that walk the
// finished graph.
bool NetworkDef::locate(uint32_t size)
{
    // Must precede any read of a header field, as a shorter block may not hold them.
    if (size < kHeaderSize)
        return refuse("smaller than its header");
    if ((reinterpret_cast<uintptr_t>(this) & 15u) != 0)
        return refuse("not aligned to 16");

    // Locating writes into the asset as it goes; a refusal puts the bytes back.
    QMP::InPlaceLocator locator(this, size, "Network definition");
    if (!locator.ready())
        return refuse("no memory to check it");
    // From here on each refusal has to go through the locator. A plain return false would leave
    // some links as pointers and others as offsets.
    auto fail = [&locator](const char* what) { return locator.refuse(what); };
    // The header, the tables and records reached from it, each node's fixed
    // part and every name table are claimed: none may share a byte with
    // another (one name table named twice would be located twice).
    locator.claim(uint64_t{0}, kHeaderSize);
    // Reads the link as a raw offset, so it must run before the same field is located. ownerAt is
    // the position of the record holding the field: an owner at 400 with a stored 80 claims from
    // 480. A missing table passes, and the table's fixed part must lie inside the asset before its
    // span is read from it.
    auto claimTable = [&locator](QMP::OffsetPtr<QMP::IDMappedStringTable>& field, uint32_t ownerAt) {
        if (field.raw() == 0)
            return true;
        const uint64_t at = uint64_t(ownerAt) + field.raw();
        const uint32_t span = locator.inside(at, sizeof(QMP::IDMappedStringTable))
                                  ? QMP::IDMappedStringTable::storedSpan(locator.base() + at, static_cast<uint32_t>(locator.size() - at))
                                  : 0;
        return span != 0 && locator.claim(at, span);
    };

    // The upper limit keeps node IDs in 16 bits with 0xFFFF itself unused, and each node needs a
    // 4-byte offset, hence size / 4.
    if (m_numNodes == 0 || m_numNodes > 0xFFFF || m_numNodes > size / 4)
        return fail("node count out of range");
    if (m_nodeID != 0 || m_numChildNodes == 0 || m_numChildNodes > size / 2)
        return fail("the network node has no output node");
    // Node 0 is this object, so its offset must be 0. For any other node 0 means that the ID has
    // no definition, and the loops below skip it.
    if (!locator.locateClaimed(m_nodeDefOffsets, this, 4ull * m_numNodes, false) || m_nodeDefOffsets[0] != 0)
        return fail("node table outside the asset or over another part of it");
    for (uint32_t n = 1; n < m_numNodes; ++n)
    {
        const uint32_t offset = m_nodeDefOffsets[n];
        if (offset == 0)
            continue;
        if ((offset & 3u) != 0 || offset < kHeaderSize || !QMP::offsetInside(offset, sizeof(NodeDef), size))
            return fail("node definition outside the asset");
        // A node's table index and the ID it stores must agree, because code goes from one to the
        // other in both directions.
        if (reinterpret_cast<NodeDef*>(bytesOf(this) + offset)->m_nodeID != n)
            return fail("node definition under the wrong identifier");
        if (!locator.claim(offset, sizeof(NodeDef)))
            return fail("node definition over another part of the asset");
    }
    if (m_numAnimSets && !locator.locateClaimed(m_animSetLoadedFlags, this, m_numAnimSets, false))
        return fail("animation set flags outside the asset or over another part of it");
    // With no animation sets a stored offset is still turned into a pointer, of length zero, so
    // that no raw offset stays in the field.
    if (!m_numAnimSets && m_animSetLoadedFlags.raw() != 0 && !m_animSetLoadedFlags.locate(this, size, 0))
        return fail("animation set flags outside the asset");
    // Only claimed here; the tables are located near the end, once the node lists have passed.
    for (QMP::OffsetPtr<QMP::IDMappedStringTable>* table : {&m_nodeNames, &m_messageNames, &m_thirdNameTable})
        if (!claimTable(*table, 0))
            return fail("a name table is bad or over another part of the asset");


    if (!locateSharedTables(locator, this, m_queuingTables, kQueuingTablesWarningLine))
        return fail("queuing tables outside the asset or over another part of it");
    if (!locateSharedTables(locator, this, m_outputCPTables, kOutputCPTablesWarningLine))
        return fail("output control-parameter tables outside the asset or over another part of it");

    if (m_numSemanticLookupTables > size / 4)
        return fail("semantic lookup table count out of range");
    if (m_numSemanticLookupTables)
    {
        if (!locator.locateClaimed(m_semanticLookupTableOffsets, this, 4ull * m_numSemanticLookupTables, false))
            return fail("semantic lookup tables outside the asset or over another part of it");
        for (uint32_t t = 0; t < m_numSemanticLookupTables; ++t)
        {
            const uint32_t offset = m_semanticLookupTableOffsets[t];
            if ((offset & 3u) != 0 || !QMP::offsetInside(offset, sizeof(SemanticLookupTable), size))
                return fail("semantic lookup table outside the asset");
            SemanticLookupTable* table = reinterpret_cast<SemanticLookupTable*>(bytesOf(this) + offset);
            if (!locator.claim(offset, sizeof(SemanticLookupTable)) ||
                !locator.locateClaimed(table->m_entries, table, table->m_numEntries, table->m_numEntries == 0))
                return fail("semantic lookup entries outside the asset or over another part of it");
        }
    }

    // Node 0 takes part, which locates this object's own child list; the output node can be read
    // from it only after this loop.
    for (uint32_t n = 0; n < m_numNodes; ++n)
    {
        NodeDef* node = getNodeDef(static_cast<uint16_t>(n));
        if (node && !node->locate(this, locator))
            return fail("a node definition is bad");
    }
    const uint16_t outputNode = m_childNodeIDs[0];
    if (outputNode == kInvalidNodeID || !getNodeDef(outputNode))
        return fail("the network node has no output node");
    // Needs a second pass because a link may name a node later in the table, which the first pass
    // had not located yet. An input of node 3 fed by pin 2 of node 9 requires node 9 to have at
    // least 3 output pins.
    for (uint32_t n = 0; n < m_numNodes; ++n)
    {
        const NodeDef* node = getNodeDef(static_cast<uint16_t>(n));
        if (!node)
            continue;
        for (uint8_t i = 0; i < node->m_numInputCPConnections; ++i)
        {
            const InputCPConnection& connection = node->m_inputCPConnections[i];
            // An input may be left unconnected.
            if (connection.m_sourceNodeID == kInvalidNodeID)
                continue;
            const NodeDef* source = getNodeDef(connection.m_sourceNodeID);
            if (!source || connection.m_sourcePinIndex >= source->m_numOutputCPPins)
                return fail("an input connection names a missing output pin");
        }
        for (uint16_t c = 0; c < node->m_numChildNodes; ++c)
            if (node->m_childNodeIDs[c] != kInvalidNodeID && !getNodeDef(node->m_childNodeIDs[c]))
                return fail("a child has no definition");
    }

    if (!locateNodeList(locator, this, m_outputCPUpdateNodes) || !locateNodeList(locator, this, m_stateMachineNodes) ||
        !locateNodeList(locator, this, m_messageEmitterNodes))
        return fail("a node list is bad");
    if (!locateStringTable(this, size, m_nodeNames) || !locateStringTable(this, size, m_messageNames) ||
        !locateStringTable(this, size, m_thirdNameTable))
        return fail("a name table is bad");

    if (m_numMessageDistributors > size / 4)
        return fail("message distributor count out of range");
    if (m_numMessageDistributors)
    {
        if (!locator.locateClaimed(m_messageDistributorOffsets, this, 4ull * m_numMessageDistributors, false))
            return fail("message distributors outside the asset or over another part of it");
        for (uint32_t d = 0; d < m_numMessageDistributors; ++d)
        {
            const uint32_t offset = m_messageDistributorOffsets[d];
            // A message ID may have no distributor; getMessageDistributor answers null for it.
            if (offset == 0)
                continue;
            if ((offset & 3u) != 0 || !QMP::offsetInside(offset, sizeof(MessageDistributor), size) ||
                !locator.claim(offset, sizeof(MessageDistributor)))
                return fail("message distributor outside the asset or over another part of it");
            auto* distributor = reinterpret_cast<MessageDistributor*>(bytesOf(this) + offset);
            // Comes before locateMessageDistributor, which turns this offset into a pointer.
            if (!claimTable(distributor->m_presetNames, offset))
                return fail("preset names over another part of the asset");
            if (!locateMessageDistributor(this, size, reinterpret_cast<MessageDistributor*>(bytesOf(this) + offset)))
                return fail("a message distributor is bad");
        }
    }

    if (!checkStateMachineNodeIDs(this))
        return fail("a state machine names a node it cannot play");
    if (!checkNodeGraph())
        return fail("the node graph has a cycle, a node outside the network or a child whose parent link "
                    "names another node");
    // Stays behind the last check that can fail, since a refusal has to be able to restore the
    // bytes.
    locator.accept();
    return true;
}

// Accepts an ID out of range or without a definition, because checkNodeGraph passes it parent
// links whose range has not been tested yet.
bool NetworkDef::listsChild(uint16_t nodeID, uint16_t child) const
{
    const NodeDef* node = nodeID < m_numNodes ? getNodeDef(nodeID) : nullptr;
    if (!node)
        return false;
    for (uint16_t c = 0; c < node->m_numChildNodes; ++c)
        if (node->m_childNodeIDs[c] == child)
            return true;
    return false;
}

// Walks depth first with its own stack, so a deep graph can't exhaust the call stack, and starts
// from each unseen node, so parts that node 0 does not reach are checked too.
bool NetworkDef::checkNodeGraph() const
{
    // Updates walk children recursively and look parents up: a node reachable
    // from itself along either would never end (or overflow the stack).
    const uint32_t count = m_numNodes;
    // Meeting a node that is on the path means a cycle; meeting one that is done means a shared
    // child and is fine. If 1 and 2 both list 3, the second arrival finds 3 done. If 3 also listed
    // 1, node 1 would still be on the path and the graph is refused.
    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(count, kUnseen);
    std::vector<std::pair<uint16_t, uint16_t>> path; // node, next child slot
    for (uint32_t root = 0; root < count; ++root)
    {
        if (state[root] != kUnseen || !getNodeDef(static_cast<uint16_t>(root)))
            continue;
        path.push_back({static_cast<uint16_t>(root), 0});
        state[root] = kOnPath;
        while (!path.empty())
        {
            // These refer into the vector, so they are dead after a push_back or pop_back and must
            // not be used later in the same turn. The slot is advanced before the child is pushed,
            // so the walk resumes at the next child.
            auto& [id, slot] = path.back();
            const NodeDef* node = getNodeDef(id);
            if (slot >= node->m_numChildNodes)
            {
                state[id] = kDone;
                path.pop_back();
                continue;
            }
            const uint16_t child = node->m_childNodeIDs[slot++];
            if (child == kInvalidNodeID || !getNodeDef(child))
                continue;
            // Updates reach a child through the node listing it and then
            // use the child's own parent link: it must name that node, or
            // that node's parent (a transition lists the two states it
            // joins, which belong to its state machine), or another node
            // that lists it too (an input shared by nodes of which one plays
            // at a time, each taking it as it plays it), and never nothing.
            const uint16_t parent = getNodeDef(child)->m_parentNodeID;
            // Say transition 7 and states 5 and 6 have machine 4 as parent: 7 lists 5, whose
            // parent 4 is also the parent of 7, and passes. An input 9 listed by 5 and 6 with its
            // link naming 5 passes at 6 because 5 lists it.
            if (parent == kInvalidNodeID || (parent != id && parent != node->m_parentNodeID && !listsChild(parent, child)))
                return false;
            if (state[child] == kOnPath)
                return false;
            if (state[child] == kUnseen)
            {
                state[child] = kOnPath;
                path.push_back({child, 0});
            }
        }
    }
    // Parent chains: the same walk along the single parent link.
    std::fill(state.begin(), state.end(), kUnseen);
    std::vector<uint16_t> chain;
    for (uint32_t start = 0; start < count; ++start)
    {
        uint32_t id = start;
        chain.clear();
        while (id != kInvalidNodeID && state[id] == kUnseen)
        {
            const NodeDef* node = getNodeDef(static_cast<uint16_t>(id));
            if (!node)
                break;
            state[id] = kOnPath;
            chain.push_back(static_cast<uint16_t>(id));
            id = node->m_parentNodeID;
            // The range test must come before the loop condition uses the ID as an index into
            // state.
            if (id != kInvalidNodeID && id >= count)
                return false;
        }
        if (id != kInvalidNodeID && id < count && state[id] == kOnPath)
            return false;
        // Nodes of a finished chain must not stay marked as on the path, or a later chain joining
        // them would look like a cycle. After 3, 2, 0 is walked, a chain from 5 to 2 stops at a
        // done node and passes.
        for (uint16_t done : chain)
            state[done] = kDone;
    }
    return true;
}

// Null means either an ID past the table or a message without a distributor, so callers have to
// test the result.
const MessageDistributor* NetworkDef::getMessageDistributor(uint32_t messageID) const
{
    if (messageID >= m_numMessageDistributors)
        return nullptr;
    const uint32_t offset = m_messageDistributorOffsets[messageID];
    if (offset == 0)
        return nullptr;
    return reinterpret_cast<const MessageDistributor*>(reinterpret_cast<const uint8_t*>(this) + offset);
}

// Any answer of the table that is not below the node count becomes kInvalidNodeID, so a valid
// result can index the node table.
uint16_t NetworkDef::getNodeIDFromNodeName(const char* name) const
{
    const QMP::IDMappedStringTable* table = m_nodeNames.get();
    if (!table)
        return kInvalidNodeID;
    const uint32_t id = table->getIDForString(name);
    return id >= m_numNodes ? kInvalidNodeID : static_cast<uint16_t>(id);
}

const char* NetworkDef::getNodeNameFromNodeID(uint16_t nodeID) const
{
    const QMP::IDMappedStringTable* table = m_nodeNames.get();
    return table ? table->getStringForID(nodeID) : nullptr;
}

uint32_t NetworkDef::getMessageIDFromMessageName(const char* name) const
{
    const QMP::IDMappedStringTable* table = m_messageNames.get();
    if (!table)
        return kMessageIDNotFound;
    return table->getIDForString(name);
}

// The text "Unknown" covers only a definition without message names; for an ID the table lacks,
// the table's own answer is passed on. The node name lookup answers null when it has no table.
const char* NetworkDef::getMessageNameFromMessageID(uint32_t messageID) const
{
    const QMP::IDMappedStringTable* table = m_messageNames.get();
    if (!table)
        return "Unknown";
    return table->getStringForID(messageID);
}

// The attribute stores the rig's ID, not a pointer, so the rig is looked up on each call. The ID
// is copied out of the bytes at offset 16, which puts no demand on their alignment.
AnimRigDef* NetworkDef::getRig(uint16_t animSet) const
{
    const AttribData* attrib = getAttribData(ATTRIB_SEMANTIC_RIG, animSet);
    if (!attrib)
        return nullptr;
    uint32_t rigID;
    std::memcpy(&rigID, attrib->bytes() + 16, sizeof(rigID));
    return static_cast<AnimRigDef*>(Manager::findObjectByID(rigID, kAssetTypeAnimRig));
}

void* NetworkDef::getCharacterControllerDef(uint16_t animSet) const
{
    const AttribData* attrib = getAttribData(ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, animSet);
    if (!attrib)
        return nullptr;
    // An ID of 0 stands for no controller and is answered without a lookup.
    uint32_t objectID;
    std::memcpy(&objectID, attrib->bytes() + 16, sizeof(objectID));
    return objectID ? Manager::findObjectByID(objectID) : nullptr;
}

// A set without a rig counts as 0 bones: sets of 60, none and 85 give 85. The rigs must be
// registered with the Manager by then, or their bones are left out.
uint32_t NetworkDef::getMaxBoneCount() const
{
    uint32_t most = 0;
    for (uint16_t set = 0; set < m_numAnimSets; ++set)
    {
        const AnimRigDef* rig = getRig(set);
        const uint32_t count = rig ? rig->getNumBones() : 0;
        if (count > most)
            most = count;
    }
    return most;
}

namespace {

// Accepts a null node. The type is compared before the cast, which checks nothing itself.
AttribDataSourceAnim* sourceAnimAttrib(const NodeDef* node, uint16_t animSet)
{
    AttribData* attrib = node ? node->getAttribData(ATTRIB_SEMANTIC_SOURCE_ANIM, animSet) : nullptr;
    if (!attrib || attrib->m_typeID != ATTRIB_TYPE_SOURCE_ANIM)
        return nullptr;
    return static_cast<AttribDataSourceAnim*>(attrib);
}

// Locates the clip when it is not located yet; false (logged) when it cannot
// be used by this attribute.
bool prepareClip(AnimSourceBase* source, uint32_t size, const AttribDataSourceAnim& attrib)
{
    // The format ID lies in the clip's header, so the size has to be tested before it is read.
    if (size < sizeof(AnimSourceBase))
    {
        QMP::getLog().outputError("Clip %u refused: %u bytes.\n", attrib.m_animationID, size);
        return false;
    }
    const Manager::AnimFormatEntry* format = Manager::findAnimFormatByID(source->m_formatID);
    if (!format || !format->locate)
    {
        QMP::getLog().outputError("Clip %u refused: format %u is not registered.\n", attrib.m_animationID,
                                  source->m_formatID);
        return false;
    }
    // The attribute chose its sampling tasks by its own format: a clip of
    // another format would be read with the wrong layout.
    if (attrib.m_animFormat >= Manager::getNumAnimFormats() ||
        Manager::getAnimFormat(attrib.m_animFormat)->formatID != source->m_formatID)
    {
        QMP::getLog().outputError("Clip %u refused: it is a \"%s\" clip, the node expects another format.\n",
                                  attrib.m_animationID, format->name);
        return false;
    }
    // The clip may already have been located for another node or animation set, and its offsets
    // must not be converted twice.
    if (!source->isLocated() && !format->locate(source, size))
        return false;
    return true;
}

} // namespace

AttribDataSourceAnim* NetworkDef::getSourceAnim(uint16_t nodeID, uint16_t animSet) const
{
    return nodeID < m_numNodes && animSet < m_numAnimSets ? sourceAnimAttrib(getNodeDef(nodeID), animSet) : nullptr;
}

// Carries on past a clip that fails, so the rest are still bound, and marks the set loaded either
// way: false means at least one clip is missing, not that nothing was loaded. Unload a set before
// loading it again, since each load requests every clip anew while unloading releases a node's
// clip once.
bool NetworkDef::loadAnimationsForAnimSet(uint16_t animSet)
{
    if (animSet >= m_numAnimSets)
        return false;
    bool allBound = true;
    for (uint32_t n = 0; n < m_numNodes; ++n)
    {
        AttribDataSourceAnim* attrib = sourceAnimAttrib(getNodeDef(static_cast<uint16_t>(n)), animSet);
        if (!attrib)
            continue;
        uint32_t size = 0;
        AnimSourceBase* source = Manager::requestAnim(attrib->m_animationID, &size);
        if (!source)
        {
            QMP::getLog().outputError("Clip %u was not supplied by the host.\n", attrib->m_animationID);
            allBound = false;
            continue;
        }
        if (!prepareClip(source, size, *attrib))
        {
            // A refused clip goes back at once, and the cleared source makes the unload skip this
            // node, so the clip is not released twice.
            Manager::releaseAnim(attrib->m_animationID, source);
            attrib->setAnimSource(nullptr);
            attrib->setTrajectorySource(nullptr);
            allBound = false;
            continue;
        }
        attrib->setAnimSource(source);
        attrib->setRigToAnimMap();
        // The map must be a rig-to-animation map of the kind the clip's
        // format reads: "asa" and "mba" read entry lists, "nsa" and "qsa"
        // tables. Any other is unbound like a clip that fails its checks.
        const bool tableFormat = source->m_formatID == ANIM_FORMAT_NSA || source->m_formatID == ANIM_FORMAT_QSA;
        // A "qsa" clip wants a table map. Given an entry-list map it is released and unbound, and
        // the load answers false. A format other than the two named above falls to entry lists.
        const uint32_t wantedKind = tableFormat ? RigToAnimMap::kTypeTable : RigToAnimMap::kTypeEntryList;
        if (!attrib->m_rigToAnimMap || attrib->m_rigToAnimMap->m_mapType != wantedKind)
        {
            QMP::getLog().outputError("Clip %u: its rig-to-animation map %u is missing or of the wrong kind.\n",
                                      attrib->m_animationID, attrib->m_rigToAnimMapID);
            Manager::releaseAnim(attrib->m_animationID, source);
            attrib->setAnimSource(nullptr);
            attrib->setTrajectorySource(nullptr);
            allBound = false;
            continue;
        }
        // Taken from the clip, so it has to be cleared wherever the clip is released.
        attrib->setTrajectorySource(source->getTrajectorySource());
    }
    setAnimSetLoaded(animSet, true);
    return allBound;
}

// Skips nodes with no bound clip, so a set that loaded only in part, or was already unloaded, can
// be passed. False means only that the set does not exist.
bool NetworkDef::unloadAnimationsForAnimSet(uint16_t animSet)
{
    if (animSet >= m_numAnimSets)
        return false;
    for (uint32_t n = 0; n < m_numNodes; ++n)
    {
        AttribDataSourceAnim* attrib = sourceAnimAttrib(getNodeDef(static_cast<uint16_t>(n)), animSet);
        if (!attrib || !attrib->m_source)
            continue;
        // The release needs the pointer, so it comes before the attribute is cleared.
        Manager::releaseAnim(attrib->m_animationID, attrib->m_source);
        attrib->setAnimSource(nullptr);
        attrib->setTrajectorySource(nullptr);
    }
    setAnimSetLoaded(animSet, false);
    return true;
}

// Gives the member function a plain signature taking untyped bytes. The first argument is ignored,
// and size and alignment are tested in locate before a field is read.
bool locateNetworkDefAsset(uint32_t, void* asset, uint32_t size)
{
    return static_cast<NetworkDef*>(asset)->locate(size);
}

} // namespace KR
