// The suit description reader and the suit builder on arbitrary text, over
// the shipped biped: refuse or build, never crash or read out of bounds; every
// suit built is a model the model writer accepts.
#include "SuitWriter.h"

#include "BipedDescription.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const KinetraTools::BipedDescription& Biped()
{
    // A small biped written here, so the target needs no files.
    static const KinetraTools::BipedDescription biped = [] {
        KinetraTools::BipedDescription d;
        std::string error;
        KinetraTools::readBipedDescription(
            R"({"name": "Fuzz", "height": 0.9, "trajectory": "Trajectory", "root": "Hip",
                "joints": [{"name": "Trajectory"}, {"name": "Hip", "parent": "Trajectory", "offset": [0, 0.42, 0]},
                           {"name": "head", "parent": "Hip", "offset": [0, 0.3, 0]},
                           {"name": "lf_upArm", "parent": "Hip", "offset": [0.1, 0.2, 0]},
                           {"name": "lf_elbow", "parent": "lf_upArm", "offset": [0, -0.14, 0]}]})",
            "fuzz-biped.json", d, error);
        return d;
    }();
    return biped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    suitwriter::Description description;
    std::string error;
    if (!suitwriter::ReadDescription(text, "fuzz.json", description, error))
        return 0;
    for (size_t i = 0; i < description.suits.size(); ++i) {
        tavmodel::Model model;
        if (!suitwriter::BuildSuit(Biped(), description, i, model, error))
            continue;
        std::vector<uint8_t> bytes;
        if (!tavmodel::WriteModel(model, &bytes, &error))
            __builtin_trap();
    }
    return 0;
}
