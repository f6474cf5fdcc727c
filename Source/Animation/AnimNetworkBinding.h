#pragma once

// The mechanism behind every animation network's name tables: game code
// drives a network by the identifiers of its loaded definition, but knows
// only names. Per network a generated unit (AnimNetworkIds<Network>.h, from
// the lists in content/networks/) holds
//   - a request-name and a node-name table of engine strings, built in index
//     order at static initialisation and released at exit, last element
//     first;
//   - a request identifier array (int32) and a node identifier array
//     (uint16) of the same lengths, in zero-initialised static storage;
//   - a binder that resolves every name in a loaded definition into the slot
//     of the same index, and one constant reference per slot game code reads.
//
// Most networks name their arrays after themselves (BallGunNodeIDs); the
// smaller character networks keep theirs in a scope of their own
// (Squirrel::nodeID). An empty name (a network's nameless top state machine)
// is a table element like any other and resolves only to a node whose name
// is empty.
//
// Binding order: all requests, then all nodes, each in index order; every
// slot is written. A request the definition lacks (or every request of a
// definition without a message table) reads -1; a missing node reads 0xFFFF.
// A type whose bundle or animations fail to load is unbound the same way
// (Unbind<Network>), so its ids read as missing rather than as node 0.
//
// Threads: the tables are written only at static initialisation and exit.
// The identifier arrays are written only by binding and unbinding, on the
// game's start-up worker before it signals that it is done; the main thread
// reads them only after that signal, which orders the two.

#include <cstdint>
#include <span>
#include <vector>

class TavStringT;

namespace KR {
class NetworkDef;
}

namespace AnimNetworkIds {

inline constexpr int32_t kMissingRequestID = -1;
inline constexpr uint16_t kMissingNodeID = 0xFFFF;

// What a binding found. The binder itself refuses nothing: the caller (the
// network cache's set-up) decides whether the definition is usable.
struct AnimBindResult
{
    uint32_t missingRequests = 0; // request names the definition lacks
    uint32_t missingNodes = 0;    // node paths the definition lacks
    // Indices of the entries game code reads that the definition lacks (each
    // also logged once per binding), so the caller can leave them alone: a
    // network cache skips these when it gives nodes flags, and a character
    // skips a reset whose state machine or target is missing.
    std::vector<uint32_t> missingReadRequests;
    std::vector<uint32_t> missingReadNodes;
    uint32_t definitionNodeCount = 0;
    // The largest node identifier resolved; -1 when none resolved. A
    // definition whose identifiers reach the node table's length has nodes
    // that per-node storage sized by the table cannot hold.
    int32_t largestNodeID = -1;

    bool HasEveryReadEntry() const { return missingReadRequests.empty() && missingReadNodes.empty(); }
};

// One network's tables as the binder sees them. Read lists hold the indices
// of the entries game code reads, ascending.
struct AnimNameTables
{
    const char* network = "";
    std::span<const TavStringT> requestNames;
    std::span<int32_t> requestIDs;
    std::span<const uint32_t> readRequests;
    std::span<const TavStringT> nodeNames;
    std::span<uint16_t> nodeIDs;
    std::span<const uint32_t> readNodes;
};

// Builds elements[i] from names[i] for i from 0 up, as an empty engine string
// assigned the whole name: width 1, a pooled buffer of the name's length,
// count = length. Spans of equal length; the elements hold no buffer yet.
void BuildNameTable(std::span<TavStringT> elements, std::span<const char* const> names);

// Gives each element's buffer back to the string pool from the last element
// down to the first, leaving each with no buffer (mode 127), capacity,
// count and length 0.
void ReleaseNameTable(std::span<TavStringT> elements);

// Resolves every name of both tables in `definition` (requests, then nodes,
// index order) into the identifier slots; see AnimBindResult.
AnimBindResult BindNameTables(const KR::NetworkDef& definition, const AnimNameTables& tables);

// Every request slot -1, every node slot 0xFFFF: a network type that fails to
// load then reads as missing, never as node 0 or as a previous binding.
void UnbindNameTables(const AnimNameTables& tables);

} // namespace AnimNetworkIds
