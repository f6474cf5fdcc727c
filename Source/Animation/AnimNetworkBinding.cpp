#include "AnimNetworkBinding.h"

#include "KR/NetworkDef.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavString.h"

#include <algorithm>
#include <memory>

namespace AnimNetworkIds {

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
    for (size_t i = 0; i < tables.requestNames.size(); ++i)
    {
        const int32_t id = static_cast<int32_t>(definition.getMessageIDFromMessageName(tables.requestNames[i].CStr()));
        tables.requestIDs[i] = id;
        result.missingRequests += id == kMissingRequestID ? 1u : 0u;
    }
    for (size_t i = 0; i < tables.nodeNames.size(); ++i)
    {
        const uint16_t id = definition.getNodeIDFromNodeName(tables.nodeNames[i].CStr());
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
