#pragma once

// The generator's whole run: read a network's two list files (the event
// names' one list), check them
// against the network's rules and write its header and source into a folder.
// Nothing is written unless both lists pass; each file is written under a
// temporary name and renamed into place, so a failed run leaves no
// half-written file.

#include "NameList.h"

#include <string>
#include <vector>

namespace AnimNames {

struct GeneratorSettings
{
    std::string requestsFile;
    std::string nodesFile;
    std::string outputDir;
    std::string namesFile; // the single list of a UnitShape::EventNames unit
};

// True when both files were written. Every refusal lands in outErrors.
bool GenerateNetworkUnit(const NetworkRules& rules, const GeneratorSettings& settings,
                         std::vector<ListError>& outErrors);

} // namespace AnimNames
