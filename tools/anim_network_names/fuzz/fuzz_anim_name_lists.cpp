// The name list reader and its checks over hostile list files: whatever the
// bytes, parsing and checking end with entries or refusals, and a list that
// passes generates its unit.

#include "CodeWriter.h"
#include "NameList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AnimNames::NetworkRules rules = AnimNames::MainNetworkRules();
    for (const AnimNames::TableRules* table : {&rules.requests, &rules.nodes})
    {
        std::vector<AnimNames::NameEntry> entries;
        std::vector<AnimNames::ListError> errors;
        AnimNames::ParseNameList(text, "fuzz.txt", entries, errors);
        const bool good = AnimNames::CheckTable(entries, *table, rules.network, "fuzz.txt", errors);
        for (const AnimNames::ListError& error : errors)
            (void)AnimNames::FormatError(error);
        if (good && errors.empty())
        {
            const std::vector<AnimNames::NameEntry> none;
            const bool requests = table == &rules.requests;
            (void)AnimNames::WriteNetworkUnit(rules.network, requests ? entries : none, requests ? none : entries,
                                              "fuzz.txt");
        }
    }
    return 0;
}
