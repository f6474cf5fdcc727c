#include "AnimNetworkBinding.h"

#include "KR/NetworkDef.h"
#include "QMP/IDMappedStringTable.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavString.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace AnimNetworkIds {

namespace {

// A definition's name table as a lookup: each name to the identifier of its
// first entry, as the runtime's own lookup answers, but in one pass over the
// table instead of one per name (the main network has thousands of names).
class NameIndex
{
public:
    explicit NameIndex(const QMP::IDMappedStringTable* table)
    {
        if (!table)
            return;
        m_map.reserve(table->getNumEntries());
        for (uint32_t i = 0; i < table->getNumEntries(); ++i)
            m_map.emplace(std::string_view(table->getEntryString(i)), table->getEntryID(i));
    }
    // The first entry's identifier; kNotFound when no entry has the name.
    uint32_t Find(const char* name) const
    {
        const auto at = m_map.find(std::string_view(name));
        return at == m_map.end() ? QMP::IDMappedStringTable::kNotFound : at->second;
    }

private:
    std::unordered_map<std::string_view, uint32_t> m_map;
};

} // namespace

void BuildNameTable(std::span<TavStringT> elements, std::span<const char* const> names)
{
    TAV_ASSERT(elements.size() == names.size(), "%zu elements for %zu names", elements.size(), names.size());
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i].AssignCString(names[i], -1);
}

void ReleaseNameTable(std::span<TavStringT> elements)
{
    for (size_t i = elements.size(); i-- > 0;)
    {
        // Destroying gives the pooled buffer back; the fresh record is the
        // no-buffer state, so a late reader sees an empty name, not a stale
        // length over a null buffer.
        std::destroy_at(&elements[i]);
        std::construct_at(&elements[i]);
    }
}

AnimBindResult BindNameTables(const KR::NetworkDef& definition, const AnimNameTables& tables)
{
    TAV_ASSERT(tables.requestNames.size() == tables.requestIDs.size() &&
                   tables.nodeNames.size() == tables.nodeIDs.size(),
               "name and identifier tables of %s differ in length", tables.network);
    AnimBindResult result;
    result.definitionNodeCount = definition.getNumNodeDefs();
    const NameIndex messages(definition.m_messageNames.get());
    for (size_t i = 0; i < tables.requestNames.size(); ++i)
    {
        const int32_t id = static_cast<int32_t>(messages.Find(tables.requestNames[i].CStr()));
        tables.requestIDs[i] = id;
        result.missingRequests += id == kMissingRequestID ? 1u : 0u;
    }
    const NameIndex nodes(definition.m_nodeNames.get());
    const uint32_t nodeCount = definition.getNumNodeDefs();
    for (size_t i = 0; i < tables.nodeNames.size(); ++i)
    {
        const uint32_t found = nodes.Find(tables.nodeNames[i].CStr());
        // An identifier past the definition's nodes is no node.
        const uint16_t id = found < nodeCount ? static_cast<uint16_t>(found) : kMissingNodeID;
        tables.nodeIDs[i] = id;
        if (id == kMissingNodeID)
            ++result.missingNodes;
        else
            result.largestNodeID = std::max<int32_t>(result.largestNodeID, id);
    }
    for (uint32_t index : tables.readRequests)
        if (tables.requestIDs[index] == kMissingRequestID)
        {
            result.missingReadRequests.push_back(index);
            TavDebug::Printf("Animation network %s: the definition has no request \"%s\" (entry %u), which game "
                             "code sends",
                             tables.network, tables.requestNames[index].CStr(), index);
        }
    for (uint32_t index : tables.readNodes)
        if (tables.nodeIDs[index] == kMissingNodeID)
        {
            result.missingReadNodes.push_back(index);
            TavDebug::Printf("Animation network %s: the definition has no node \"%s\" (entry %u), which game code "
                             "uses",
                             tables.network, tables.nodeNames[index].CStr(), index);
        }
    return result;
}

void UnbindNameTables(const AnimNameTables& tables)
{
    std::fill(tables.requestIDs.begin(), tables.requestIDs.end(), kMissingRequestID);
    std::fill(tables.nodeIDs.begin(), tables.nodeIDs.end(), kMissingNodeID);
}

} // namespace AnimNetworkIds
