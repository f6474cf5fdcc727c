// anim_network_names: writes the C++ name tables of an animation network from
// its two list files.
//
//   anim_network_names --network main --requests <file> --nodes <file> --out <folder>
//   anim_network_names --network events --names <file> --out <folder>
//
// Exit status 0 when both files were written; 1 with every refusal on
// standard error ("file:line: reason") otherwise; 2 for a bad command line.

#include "Generator.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    AnimNames::GeneratorSettings settings;
    std::string network;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const char* option = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(option, "--network") == 0)
            network = value;
        else if (std::strcmp(option, "--requests") == 0)
            settings.requestsFile = value;
        else if (std::strcmp(option, "--nodes") == 0)
            settings.nodesFile = value;
        else if (std::strcmp(option, "--names") == 0)
            settings.namesFile = value;
        else if (std::strcmp(option, "--out") == 0)
            settings.outputDir = value;
        else
        {
            std::fprintf(stderr, "anim_network_names: unknown option %s\n", option);
            return 2;
        }
    }
    AnimNames::NetworkRules rules;
    const bool known = AnimNames::FindNetworkRules(network, rules);
    const bool events = known && rules.shape == AnimNames::UnitShape::EventNames;
    const bool listsGiven = events ? !settings.namesFile.empty() && settings.requestsFile.empty() &&
                                         settings.nodesFile.empty()
                                   : !settings.requestsFile.empty() && !settings.nodesFile.empty() &&
                                         settings.namesFile.empty();
    if (argc % 2 == 0 || network.empty() || settings.outputDir.empty() || (known && !listsGiven))
    {
        std::fprintf(stderr, "usage: anim_network_names --network <name> --requests <file> --nodes <file> --out <folder>\n"
                             "       anim_network_names --network events --names <file> --out <folder>\n");
        return 2;
    }
    if (!known)
    {
        std::fprintf(stderr, "anim_network_names: no rules for the network \"%s\"\n", network.c_str());
        return 2;
    }
    std::vector<AnimNames::ListError> errors;
    if (!AnimNames::GenerateNetworkUnit(rules, settings, errors))
    {
        for (const AnimNames::ListError& error : errors)
            std::fprintf(stderr, "%s\n", AnimNames::FormatError(error).c_str());
        return 1;
    }
    return 0;
}
