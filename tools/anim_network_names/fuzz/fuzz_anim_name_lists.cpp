// The name list reader and its checks over hostile list files: whatever the
// bytes, parsing and checking end with entries or refusals, and a list that
// passes generates its unit.

#include "CodeWriter.h"
#include "NameList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The text is parsed once and what parsed is checked against each table; a
// unit is written only from a list without any fault.
void Exercise(const std::vector<AnimNames::NameEntry>& entries, bool parsed, const AnimNames::NetworkRules& rules)
{
    for (const AnimNames::TableRules* table : {&rules.requests, &rules.nodes, &rules.events})
    {
        if (table->count == 0)
            continue;
        std::vector<AnimNames::ListError> errors;
        if (!AnimNames::CheckTable(entries, *table, rules.network, "fuzz.txt", errors) || !parsed)
        {
            for (const AnimNames::ListError& error : errors)
                (void)AnimNames::FormatError(error);
            continue;
        }
        const std::vector<AnimNames::NameEntry> none;
        if (table == &rules.events)
            (void)AnimNames::WriteEventNamesUnit(entries, "fuzz.txt");
        else
        {
            const bool requests = table == &rules.requests;
            (void)AnimNames::WriteNetworkUnit(rules, requests ? entries : none, requests ? none : entries,
                                              "fuzz.txt");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<AnimNames::NameEntry> entries;
    std::vector<AnimNames::ListError> errors;
    const bool parsed = AnimNames::ParseNameList(text, "fuzz.txt", entries, errors);
    for (const AnimNames::ListError& error : errors)
        (void)AnimNames::FormatError(error);
    // The main rules, a small scoped network with an empty node name, and the
    // event names with their many empty slots.
    for (const char* network : {"main", "cherrytree", "squirrel", "events"})
    {
        AnimNames::NetworkRules rules;
        if (AnimNames::FindNetworkRules(network, rules))
            Exercise(entries, parsed, rules);
    }
    return 0;
}
