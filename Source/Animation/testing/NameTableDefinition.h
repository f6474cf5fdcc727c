#pragma once

// A located network definition whose node-name and message-name tables hold
// the names a test chooses, under the identifiers it chooses, in the order it
// lists them (a lookup takes the first entry that matches).
//
// The definition has `nodeCount` node slots: nodes 0 to 2 (the network, its
// output and a leaf) are real, the rest are empty slots, so any identifier
// below nodeCount resolves as a node identifier. The runtime is started once per
// process (NameTableRuntime) and stays up.

#include "AssetWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

class TavStringT;

namespace KR {
class NetworkDef;
}

namespace AnimTesting {

struct NameTableDefinitionSettings
{
    uint32_t nodeCount = 3; // node slots; at most 0xFFFF
    std::vector<KinetraTools::StringEntry> nodeNames;
    // Absent: the definition has no message-name table at all.
    std::optional<std::vector<KinetraTools::StringEntry>> messageNames;
};

class NameTableDefinition
{
public:
    // Writes and locates the definition; fails the test (ADD_FAILURE) and
    // leaves get() null when the runtime refuses it.
    explicit NameTableDefinition(const NameTableDefinitionSettings& settings);
    ~NameTableDefinition();
    NameTableDefinition(const NameTableDefinition&) = delete;
    NameTableDefinition& operator=(const NameTableDefinition&) = delete;

    const KR::NetworkDef* get() const { return m_definition; }

private:
    uint8_t* m_bytes = nullptr;
    const KR::NetworkDef* m_definition = nullptr;
};

// Names paired with distinct identifiers that have nothing to do with their
// table index, drawn from [firstID, firstID + idRange) (idRange at least the
// number of names), and listed in a shuffled order.
struct ShuffledNames
{
    std::vector<KinetraTools::StringEntry> entries;
    std::vector<uint32_t> idOfIndex; // identifier given to names[i]
};
ShuffledNames ShuffleWithIDs(const std::vector<std::string>& names, uint32_t firstID, uint32_t idRange,
                             std::mt19937& random);

// A generated table's names, in index order.
std::vector<std::string> NameListOf(std::span<const TavStringT> table);

// The main network's own names, from its generated tables.
std::vector<std::string> MainRequestNameList();
std::vector<std::string> MainNodeNameList();

} // namespace AnimTesting
