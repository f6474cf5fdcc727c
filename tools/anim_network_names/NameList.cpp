/*
 * Holds the expected shape of each known network and checks list texts against it.
 * FindNetworkRules picks the rules by name, ParseNameList turns text into entries, and CheckTable
 * compares those entries with the rules, using ReferenceName to find clashes between generated
 * identifiers. CheckTable relies on entries being in file order with none dropped, so it is meant
 * to run only on a list that parsed without fault. Both passes append to the caller's error list
 * and carry on after a fault, so one run shows as many as possible.
 */
#include "NameList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace AnimNames {

namespace {

bool IsNameCharacter(char c, TableKind kind)
{
    // std::isalnum is undefined for negative values other than EOF, and a plain char may be
    // negative for bytes above 127, hence the cast. The same holds for std::tolower in Lowered.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || (c == '|' && kind == TableKind::Nodes);
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* KindWord(TableKind kind) { return kind == TableKind::Requests ? "Request" : "Node"; }

} // namespace

std::string FormatError(const ListError& error)
{
    std::string text = error.file;
    if (error.line) {
        text += ':';
        text += std::to_string(error.line);
    }
    text += ": ";
    text += error.reason;
    return text;
}

NetworkRules MainNetworkRules()
{
    NetworkRules rules;
    rules.network = "Main";
    // A slice stores only its first index and its read count; its end comes from the slice after
    // it. In the node table below, {0, 138} covers entries 0 to 215 because the next slice starts
    // at 216, and {3456, 8} runs to 3683, the last of 3684. Slices must therefore stay in
    // ascending order.
    rules.requests = {TableKind::Requests, 194, {{0, 126}}};
    // The root is never read; the control parameters (1 to 215) and each
    // top-level group of the network have their own count.
    rules.nodes = {TableKind::Nodes,
                   3684,
                   {{0, 138},
                    {216, 14},
                    {637, 29},
                    {1291, 15},
                    {1446, 77},
                    {1996, 18},
                    {2324, 50},
                    {2855, 102},
                    {3456, 8}}};
    return rules;
}

bool FindNetworkRules(const std::string& name, NetworkRules& outRules)
{
    if (name == "main")
    {
        outRules = MainNetworkRules();
        return true;
    }
    // The other networks: one read count per table. The chests share one
    // pair of lists and get four independent units.
    struct Known
    {
        const char* name;
        const char* network;
        UnitShape shape;
        uint32_t requests;
        uint32_t readRequests;
        uint32_t nodes;
        uint32_t readNodes;
    };
    // Each count must agree with the lists: changing a list's length or its "r" marks means
    // changing its row too, or CheckTable refuses it. For "ballgun", the node list must hold 34
    // entries with exactly 10 marked.
    static constexpr Known kKnown[] = {
        {"ballgun", "BallGun", UnitShape::Named, 2, 2, 34, 10},
        {"belt", "Belt", UnitShape::Named, 11, 0, 10, 1},
        {"cherrytree", "CherryTree", UnitShape::Named, 1, 0, 7, 0},
        {"chest001", "Chest001", UnitShape::Named, 1, 0, 2, 0},
        {"chest002", "Chest002", UnitShape::Named, 1, 0, 2, 0},
        {"chest003", "Chest003", UnitShape::Named, 1, 0, 2, 0},
        {"chest004", "Chest004", UnitShape::Named, 1, 0, 2, 0},
        {"chicken", "Chicken", UnitShape::Named, 18, 14, 82, 21},
        {"bumblotumbonis", "BumbloTumboNIS", UnitShape::Scoped, 7, 0, 18, 3},
        {"mentor", "Mentor", UnitShape::Scoped, 1, 0, 18, 3},
        {"sandbag", "Sandbag", UnitShape::Scoped, 1, 0, 20, 4},
        {"trampoline", "Trampoline", UnitShape::Scoped, 1, 0, 30, 1},
        {"squirrel", "Squirrel", UnitShape::Scoped, 21, 17, 117, 22},
    };
    for (const Known& known : kKnown)
        if (name == known.name)
        {
            // Starting from a fresh value clears anything the caller's object held before. When no
            // name matches, outRules is left untouched.
            outRules = NetworkRules{};
            outRules.network = known.network;
            outRules.shape = known.shape;
            outRules.requests = {TableKind::Requests, known.requests, {{0, known.readRequests}}};
            outRules.nodes = {TableKind::Nodes, known.nodes, {{0, known.readNodes}}};
            return true;
        }
    if (name == "events")
    {
        // User values 0 to 452; nothing reads a name's index through a
        // reference, so no slot is marked.
        outRules = NetworkRules{};
        outRules.network = "AnimEventNames";
        outRules.shape = UnitShape::EventNames;
        // One slice with a count of 0 spans the whole table, so a single "r" mark in the list is
        // refused.
        outRules.events = {TableKind::Events, 453, {{0, 0}}};
        return true;
    }
    return false;
}

bool ParseNameList(std::string_view text, const std::string& file, std::vector<NameEntry>& outEntries,
                   std::vector<ListError>& outErrors)
{
    // outErrors may already hold refusals from another list, so success is judged by whether it
    // grew, not by whether it is empty.
    const size_t errorsBefore = outErrors.size();
    auto refuse = [&](uint32_t line, std::string reason) { outErrors.push_back({file, line, std::move(reason)}); };
    uint32_t lineNumber = 0;
    size_t position = 0;
    while (position < text.size())
    {
        // A last line without a newline runs to the end of the text; position then lands one past
        // the end, which stops the loop.
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        NameEntry entry;
        entry.line = lineNumber;
        const char* first = line.data();
        const char* last = line.data() + line.size();
        // from_chars accepts neither leading spaces nor a plus sign, and an index too large for 32
        // bits comes back as an error, so such lines get the refusal below.
        auto [afterIndex, ec] = std::from_chars(first, last, entry.index);
        if (ec != std::errc() || afterIndex == first)
        {
            refuse(lineNumber, "the line does not begin with an entry index");
            continue;
        }
        std::string_view rest(afterIndex, static_cast<size_t>(last - afterIndex));
        // `rest` is what follows the index. For "12 r Jump" it is " r Jump": a space, the mark, a
        // space, and the name from offset 3. For "12 -" it has two characters, which is the valid
        // form of an empty name. With exactly three, as in "12 - ", the line ends in a stray space
        // and is refused further down.
        if (rest.size() < 2 || rest[0] != ' ' || (rest[1] != 'r' && rest[1] != '-') ||
            (rest.size() > 2 && rest[2] != ' '))
        {
            refuse(lineNumber, "the index is not followed by a read mark (\"r\" or \"-\")");
            continue;
        }
        entry.read = rest[1] == 'r';
        entry.name = std::string(rest.size() > 3 ? rest.substr(3) : std::string_view());
        if (rest.size() == 3)
        {
            refuse(lineNumber, "a space after the read mark but no name");
            continue;
        }
        outEntries.push_back(std::move(entry));
    }
    return outErrors.size() == errorsBefore;
}

bool CheckTable(const std::vector<NameEntry>& entries, const TableRules& rules, const std::string& network,
                const std::string& file, std::vector<ListError>& outErrors)
{
    const size_t errorsBefore = outErrors.size();
    auto refuse = [&](uint32_t line, std::string reason) { outErrors.push_back({file, line, std::move(reason)}); };
    const char* what = rules.kind == TableKind::Requests ? "request"
                       : rules.kind == TableKind::Nodes  ? "node path"
                                                         : "event name";

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const NameEntry& entry = entries[i];
        if (entry.index != i)
            refuse(entry.line, "entry index " + std::to_string(entry.index) + " where " + std::to_string(i) +
                                   " comes next");
        for (char c : entry.name)
            if (!IsNameCharacter(c, rules.kind))
            {
                const unsigned char u = static_cast<unsigned char>(c);
                char shown[8];
                if (std::isprint(u))
                    std::snprintf(shown, sizeof(shown), "%c", c);
                else
                    std::snprintf(shown, sizeof(shown), "\\x%02X", u);
                refuse(entry.line, std::string("the character '") + shown + "' in " +
                                       (rules.kind == TableKind::Events ? "an " : "a ") + what +
                                       " (letters, digits, \"_\"" +
                                       (rules.kind == TableKind::Nodes ? " and \"|\"" : "") + " only)");
                // One refusal per entry is enough, however many bad characters the name has.
                break;
            }
    }
    if (entries.size() != rules.count)
        refuse(entries.empty() ? 0 : entries.back().line,
               "the " + network + " network has " + std::to_string(rules.count) + " " + what + "s; the list has " +
                   std::to_string(entries.size()));

    for (size_t s = 0; s < rules.readSlices.size(); ++s)
    {
        const uint32_t first = rules.readSlices[s].first;
        const uint32_t end = s + 1 < rules.readSlices.size() ? rules.readSlices[s + 1].first : rules.count;
        // A list that is too short may end before this slice begins. Stopping here keeps
        // entries[first] below in range; the wrong length has already been refused above.
        if (first >= entries.size())
            break;
        uint32_t marked = 0;
        for (uint32_t i = first; i < end && i < entries.size(); ++i)
            marked += entries[i].read ? 1u : 0u;
        if (marked != rules.readSlices[s].readCount)
            refuse(entries[first].line, "entries " + std::to_string(first) + " to " + std::to_string(end - 1) +
                                            " mark " + std::to_string(marked) + " as read; game code reads " +
                                            std::to_string(rules.readSlices[s].readCount));
    }

    // Each map goes from a name to the line that first used it. emplace leaves an existing element
    // alone, so a third duplicate is also reported against the first line.
    std::unordered_map<std::string, uint32_t> exact;
    std::unordered_map<std::string, uint32_t> folded;
    std::unordered_map<std::string, uint32_t> references;
    for (const NameEntry& entry : entries)
    {
        // An unnamed event slot is an empty string, as many times as needed.
        if (rules.kind == TableKind::Events && entry.name.empty())
            continue;
        if (auto [at, fresh] = exact.emplace(entry.name, entry.line); !fresh)
        {
            refuse(entry.line, std::string("the ") + what + " \"" + entry.name + "\" is already on line " +
                                   std::to_string(at->second));
            // An exact duplicate would also match in the two maps below, so skipping them avoids
            // reporting the same fault again.
            continue;
        }
        // Requests are left out because their names may differ only in case.
        if (rules.kind == TableKind::Nodes)
            if (auto [at, fresh] = folded.emplace(Lowered(entry.name), entry.line); !fresh)
                refuse(entry.line, "the node path \"" + entry.name + "\" differs only in letter case from line " +
                                       std::to_string(at->second));
        if (entry.read)
        {
            // Distinct names can still give one identifier: in Main, the read nodes "A|B" and
            // "A_B" both become MainNode_A_B. Only read entries get a reference, so unread ones
            // cannot clash.
            const std::string reference = ReferenceName(network, rules.kind, entry);
            if (auto [at, fresh] = references.emplace(reference, entry.line); !fresh)
                refuse(entry.line, "the reference name " + reference + " is already given by line " +
                                       std::to_string(at->second));
        }
    }
    return outErrors.size() == errorsBefore;
}

std::string ReferenceName(const std::string& network, TableKind kind, const NameEntry& entry)
{
    std::string name = network + KindWord(kind) + "_";
    // The index keeps the identifier distinct where there is no name to build on: an unnamed
    // request at index 7 of Main gives MainRequest_7.
    if (entry.name.empty())
        return name + std::to_string(entry.index);
    for (char c : entry.name)
        name += c == '|' ? '_' : c;
    return name;
}

} // namespace AnimNames
