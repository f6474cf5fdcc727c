#pragma once

// Writes the C++ unit of one network's name tables from its checked lists:
// a header of the network's own (AnimNetworkIds<Network>.h) and its source.
//
// The header declares the request and node name tables and the identifier
// arrays (int32 requests, uint16 nodes), named as the network's UnitShape
// says, and in the scope AnimNetworkIds the binder Bind<Network>,
// Unbind<Network>, the table builders and at-exit handlers, and one
// constant reference per read entry. The source holds the names as
// literals, builds both tables at static initialisation (requests first),
// and registers each table's at-exit handler after its last element.

#include "NameList.h"

#include <string>
#include <vector>

namespace AnimNames {

struct GeneratedUnit
{
    std::string headerName; // file name of the header, e.g. "AnimNetworkIdsMain.h"
    std::string sourceName; // and of the source
    std::string header;
    std::string source;
};

// `listNames` names the list files in the generated comments.
GeneratedUnit WriteNetworkUnit(const NetworkRules& rules, const std::vector<NameEntry>& requests,
                               const std::vector<NameEntry>& nodes, const std::string& listNames);

// The event user value names (AnimEventNames.h): the table Names, GetName,
// its builder and at-exit handler.
GeneratedUnit WriteEventNamesUnit(const std::vector<NameEntry>& names, const std::string& listName);

} // namespace AnimNames
