// The network compiler on arbitrary description text over a fixed network
// and character: refuse or compile, never crash, hang or read out of bounds.
#include "NetworkCompiler.h"
#include "NetworkFuzzFixture.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimNetworkCompiler::CompileInputs inputs;
    inputs.description = {"fuzz.json", std::string(reinterpret_cast<const char*>(data), size)};
    inputs.nodes = {"nodes.txt", networkfuzz::kNodes};
    inputs.requests = {"requests.txt", networkfuzz::kRequests};
    inputs.assets = {"assets.json", networkfuzz::kAssets};
    AnimNetworkCompiler::CompileOutput out;
    std::string error;
    (void)AnimNetworkCompiler::compileNetwork(inputs, out, error);
    return 0;
}
