// A shader technique file from outside: include expansion (against a small
// folder of include files, one of which includes itself) and the parse.

#include "TavFile.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void StartFileSystem()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Removed, with the includes written into it, when the process ends.
    static const tavtest::TempDir dir;
    const std::filesystem::path& folder = dir.Path();
    std::filesystem::create_directories(folder / "fx");
    std::ofstream(folder / "fx" / "loop.inc") << "TavCommon { float loop; }\n#include \"loop.inc\"\n";
    std::ofstream(folder / "fx" / "blocks.inc")
        << "TavShaders { TavVertexShader(V) { v } TavInterpolators(I) { i } TavPixelShader(P) { p } }\n";
    TavFile::SetResourceDirectory(folder.string().c_str());
    TavFile::SetDocumentsDirectory(folder.string().c_str());
    TavFile::SetCacheDirectory(folder.string().c_str());
    TavFile::InitialiseFileSystem();
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "shader file fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFileSystem();
    std::vector<char> expanded;
    int32_t depth = 0;
    TavShaderParser::PreprocessShaderData("fx/fuzz", reinterpret_cast<const char*>(data), size, expanded, depth);
    Check(depth == 0, "depth counter not restored");
    Check(expanded.size() >= size + 2 || expanded.size() >= 2, "expanded text too short");
    Check(expanded.back() == '\0', "expanded text not terminated");
    Check(expanded.size() <= TavShaderParser::kMaxShaderTextBytes + size + 2, "expanded text unbounded");
    TavShaderParser parser;
    parser.ParseShaderFile("fx/fuzz", expanded.data(), expanded.size());
    for (size_t i = 0; i < parser.GetTechniqueCount(); ++i) {
        const TavShaderTechniqueDefinition* technique = parser.GetTechnique(i);
        Check(technique->vertexStage && technique->pixelStage, "technique without stages");
        Check(!technique->name.empty() && technique->name.size() <= TavShaderParser::kMaxTokenCharacters,
              "technique name out of bounds");
        // A name holding a NUL cannot be asked for by a C string.
        if (technique->name.find('\0') == std::string::npos)
            Check(parser.FindTechnique(technique->name.c_str()) != nullptr, "technique not found by its name");
    }
    return 0;
}
