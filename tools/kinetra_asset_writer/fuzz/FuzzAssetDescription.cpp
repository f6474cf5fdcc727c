// The JSON description reader (and the writers it drives) on arbitrary text:
// it must refuse or write, never crash, hang or read out of bounds.
#include "AssetWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    KinetraTools::BundleDescription description;
    std::string error;
    if (KinetraTools::readBundleDescription(text, description, error))
        (void)KinetraTools::writeBundle(description.assets);
    return 0;
}
