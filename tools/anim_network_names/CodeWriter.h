#pragma once

// Writes the C++ unit of one network's name tables from its checked lists:
// a header of the network's own (AnimNetworkIds<Network>.h) and its source.
//
// The header declares, in the scope AnimNetworkIds, the tables
// <Network>RequestNames and <Network>NodeNames, the identifier arrays
// <Network>RequestIDs (int32) and <Network>NodeIDs (uint16), the binder
// Bind<Network>, Unbind<Network>, the table builders and at-exit handlers,
// and one constant reference per read entry. The source holds the names as
// literals, builds both tables at static initialisation (requests first),
// and registers each table's at-exit handler after its last element.

#include "NameList.h"

#include <string>
#include <vector>

namespace AnimNames {

struct GeneratedUnit
{
    std::string headerName; // file name of the header, e.g. "AnimNetworkIdsMain.h"
    std::string header;
    std::string source;
};

// `listNames` names the list files in the generated comments.
GeneratedUnit WriteNetworkUnit(const std::string& network, const std::vector<NameEntry>& requests,
                               const std::vector<NameEntry>& nodes, const std::string& listNames);

} // namespace AnimNames
