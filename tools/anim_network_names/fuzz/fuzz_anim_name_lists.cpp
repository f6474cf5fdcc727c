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

void Exercise(const std::string& text, const AnimNames::NetworkRules& rules)
{
    for (const AnimNames::TableRules* table : {&rules.requests, &rules.nodes, &rules.events})
    {
        if (table->count == 0)
            continue;
        std::vector<AnimNames::NameEntry> entries;
        std::vector<AnimNames::ListError> errors;
        AnimNames::ParseNameList(text, "fuzz.txt", entries, errors);
        const bool good = AnimNames::CheckTable(entries, *table, rules.network, "fuzz.txt", errors);
        for (const AnimNames::ListError& error : errors)
            (void)AnimNames::FormatError(error);
        if (good && errors.empty())
        {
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The main rules, a small scoped network with an empty node name, and the
    // event names with their many empty slots.
    for (const char* network : {"main", "cherrytree", "squirrel", "events"})
    {
        AnimNames::NetworkRules rules;
        if (AnimNames::FindNetworkRules(network, rules))
            Exercise(text, rules);
    }
    return 0;
}
