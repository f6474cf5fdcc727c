// Seeds: shader technique files like the ones the content uses, or cache
// files from our own writers (prefixed with the reader's selector byte).

#include "internal/TavShaderCacheFiles.h"
#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

using namespace tavshadercache;

namespace {

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds;
#if defined(TAV_FUZZ_SHADER_CACHE)
    const std::vector<uint8_t> version = WriteVersion(Version{1, 1.25, 17.5});
    seeds.push_back(std::string(1, '\0') + std::string(version.begin(), version.end()));
    DigestMap digests{{"00112233445566778899aabbccddeeff", "ffeeddccbbaa99887766554433221100"},
                      {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"}};
    seeds.push_back("\x01" + WriteDigests(digests));
    AttributeMap attributes{{"00112233445566778899aabbccddeeff", {"VSPosition", "VSTexCoord0", "VSColour"}},
                            {"0123456789abcdef0123456789abcdef", {}}};
    seeds.push_back("\x02" + WriteAttributes(attributes));
    const std::vector<uint8_t> binary = WriteProgramBinary(ProgramBinary{0x875F, {1, 2, 3, 4, 5}});
    seeds.push_back("\x03" + std::string(binary.begin(), binary.end()));
#else
    seeds.push_back("TavCommon { precision mediump float; }\n"
                    "TavShaders {\n"
                    "  TavVertexShader(VS) { attribute vec4 VSPosition; void main() { gl_Position = VSPosition; } }\n"
                    "  TavInterpolators(I) { varying vec2 v_uv; }\n"
                    "  TavPixelShader(PS) { void main() { gl_FragColor = vec4(1.0); } }\n"
                    "}\n"
                    "TavTechnique(Flat, VS, I, PS)\n"
                    "TavTechnique(Broken, VS)\n");
    seeds.push_back("#include \"blocks.inc\"\nTavTechnique(T, V, I, P)\n#INCLUDE \"loop.inc\"\n"
                    "// #include \"none.inc\"\n#include <x>\n#include \"../x\"\n");
#endif
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    return tavtest::WriteSeedFiles(argv[1], Seeds(), "");
}
