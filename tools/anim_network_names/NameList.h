#pragma once

// Name lists of an animation network: the readable source from which the
// network's request and node name tables are generated.
//
// A list file holds one entry a line, in table order:
//
//     <index> <mark> <name>
//
// index: the entry's position in the table, counting from 0 without gaps;
// mark: "r" when game code reads the entry's identifier, "-" when none does;
// name: a request name, a node's path with its levels joined by "|"
// (letters, digits, "_" and "|" only) or an event name. A line without a
// name is the empty name. Lines that begin with "#" and blank lines are
// notes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AnimNames {

struct NameEntry
{
    uint32_t index = 0;
    bool read = false;
    std::string name;
    uint32_t line = 0; // 1-based line of the list file
};

// A refusal: the file, the line it is about (0 = the file as a whole) and why.
struct ListError
{
    std::string file;
    uint32_t line = 0;
    std::string reason;
};

// "file:line: reason" (or "file: reason" for line 0).
std::string FormatError(const ListError& error);

// What the tables of one network must hold. Read counts are per slice: a
// slice runs from its first index to the next slice's first (the last one to
// the end of the table) and must mark exactly readCount entries.
struct ReadSlice
{
    uint32_t first = 0;
    uint32_t readCount = 0;
};

enum class TableKind
{
    Requests, // flat names ("|" refused); names may differ only in case
    Nodes,    // paths; two paths equal but for letter case are refused
    Events,   // flat names by user value; any number of slots are empty
};

struct TableRules
{
    TableKind kind = TableKind::Nodes;
    uint32_t count = 0;
    std::vector<ReadSlice> readSlices;
};

// How a unit names its arrays. Named: in the scope AnimNetworkIds, as
// <Network>RequestNames, <Network>NodeNames, <Network>RequestIDs and
// <Network>NodeIDs. Scoped: in a scope of the network's own,
// AnimNetworkIds::<Network>, as requestNames, nodeNames, requestID and
// nodeID. Either way the binder, unbinder, builders, at-exit handlers and
// references stay in AnimNetworkIds under the network's name. EventNames:
// the one table of event user value names (AnimEventNames::Names), read
// from a single list held in `events`.
enum class UnitShape
{
    Named,
    Scoped,
    EventNames,
};

struct NetworkRules
{
    std::string network; // the name in the generated identifiers, e.g. "Main"
    UnitShape shape = UnitShape::Named;
    TableRules requests;
    TableRules nodes;
    TableRules events; // EventNames only
};

// The main character network: 194 requests (126 read) and 3684 nodes (451
// read, counted per group of the network).
NetworkRules MainNetworkRules();

// Every network the generator knows, by the name its lists go by in the
// build ("main", "ballgun", "chest003", "squirrel", "events"); false for any
// other name.
bool FindNetworkRules(const std::string& name, NetworkRules& outRules);

// Parses a list file's text. Every line fault is reported (file and line);
// outEntries holds the lines that parsed. True when there was no fault.
bool ParseNameList(std::string_view text, const std::string& file, std::vector<NameEntry>& outEntries,
                   std::vector<ListError>& outErrors);

// Checks a parsed table against its rules: length, read counts per slice, a
// name given twice (empty event slots aside), node paths equal but for case, two entries that would
// give one reference name. Appends a refusal for each fault; true when none.
bool CheckTable(const std::vector<NameEntry>& entries, const TableRules& rules, const std::string& network,
                const std::string& file, std::vector<ListError>& outErrors);

// The name of an entry's constant reference: the network, "Request" or
// "Node", "_" and the name with every "|" written "_" ("MainNode_
// ControlParameters_AngleIn"); an empty name gives the entry's index.
std::string ReferenceName(const std::string& network, TableKind kind, const NameEntry& entry);

} // namespace AnimNames
