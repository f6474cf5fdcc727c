// anim_network_compiler --description TYPE.json --nodes NODES.txt --requests REQUESTS.txt
//                       --assets CHARACTER.assets.json --out OUTPUT.json [--coverage COVERAGE.txt]
//                       [--dormant-reasons TYPE_dormant.txt]
//   Compiles a network type's description over its character's generated
//   assets into the asset writer's description (kinetra_asset_writer turns
//   it into the bundle), and lists what was compiled as a pass-through or
//   left dormant, each dormant node with the first reason the reasons list
//   gives it (or "no reason given"). Nothing is written when an input is refused; the message
//   names the file, the JSON path or line, and the reason.

#include "NetworkCompiler.h"
#include "ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

using KinetraTools::readFile;
using KinetraTools::writeFileWhole;


int usage()
{
    std::fprintf(stderr, "usage: anim_network_compiler --description TYPE.json --nodes NODES.txt --requests "
                         "REQUESTS.txt --assets CHARACTER.assets.json --out OUTPUT.json [--coverage COVERAGE.txt] "
                         "[--dormant-reasons TYPE_dormant.txt]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; i += 2)
    {
        if (i + 1 >= argc || std::strncmp(argv[i], "--", 2) != 0)
            return usage();
        options[argv[i] + 2] = argv[i + 1];
    }
    for (const char* required : {"description", "nodes", "requests", "assets", "out"})
        if (!options.count(required))
            return usage();
    for (const auto& [key, value] : options)
        if (key != "description" && key != "nodes" && key != "requests" && key != "assets" && key != "out" &&
            key != "coverage" && key != "dormant-reasons")
            return usage();

    AnimNetworkCompiler::CompileInputs inputs;
    const std::pair<const char*, AnimNetworkCompiler::SourceText*> sources[] = {
        {"description", &inputs.description},
        {"nodes", &inputs.nodes},
        {"requests", &inputs.requests},
        {"assets", &inputs.assets},
        {"dormant-reasons", &inputs.dormantReasons}};
    for (const auto& [key, source] : sources)
    {
        if (!options.count(key))
            continue; // only the reasons are optional, checked above
        source->file = options[key];
        if (!readFile(source->file, source->text))
        {
            std::fprintf(stderr, "error: %s: cannot be read\n", source->file.c_str());
            return 1;
        }
    }
    AnimNetworkCompiler::CompileOutput output;
    std::string error;
    if (!AnimNetworkCompiler::compileNetwork(inputs, output, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    if (options.count("coverage") && !writeFileWhole(options["coverage"], output.coverage))
    {
        std::fprintf(stderr, "error: %s: cannot be written\n", options["coverage"].c_str());
        return 1;
    }
    if (!writeFileWhole(options["out"], output.assetsJson))
    {
        std::fprintf(stderr, "error: %s: cannot be written\n", options["out"].c_str());
        return 1;
    }
    return 0;
}
