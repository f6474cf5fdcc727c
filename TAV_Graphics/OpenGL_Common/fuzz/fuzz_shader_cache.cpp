// The shader cache files from outside: the version file, the digest
// dictionary, the attribute dictionary and a program binary's file. The
// first byte picks the reader;
// whatever is accepted must survive writing and reading again unchanged.

#include "internal/TavShaderCacheFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavshadercache;

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "shader cache fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 4;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if (kind == 0) {
        Version version;
        if (ReadVersion(data + 1, length, version)) {
            const std::vector<uint8_t> again = WriteVersion(version);
            Check(again.size() == kVersionFileBytes, "version file size");
            for (size_t i = 0; i < kVersionFileBytes; ++i)
                Check(again[i] == data[1 + i], "version bytes differ");
        }
    } else if (kind == 1) {
        DigestMap digests;
        if (ReadDigests(text, length, digests, nullptr)) {
            for (const auto& [key, digest] : digests) {
                uint8_t bytes[16];
                Check(IsHexKey(key) && FromHex(digest, bytes), "accepted entry is not hex");
                Check(ToHex(bytes, 16) == digest, "digest round trip");
            }
            const std::string written = WriteDigests(digests);
            DigestMap again;
            Check(ReadDigests(written.data(), written.size(), again, nullptr) && again == digests,
                  "digests do not read back");
        } else {
            Check(digests.empty(), "refused digests left entries");
        }
    } else if (kind == 3) {
        ProgramBinary binary;
        if (ReadProgramBinary(data + 1, length, binary)) {
            Check(!binary.bytes.empty(), "accepted an empty binary");
            const std::vector<uint8_t> again = WriteProgramBinary(binary);
            Check(again.size() == length && std::equal(again.begin(), again.end(), data + 1),
                  "program binary does not write back");
        } else {
            Check(binary.bytes.empty() && binary.format == 0, "refused binary left bytes");
        }
    } else {
        AttributeMap attributes;
        if (ReadAttributes(text, length, attributes, nullptr)) {
            for (const auto& [key, names] : attributes) {
                Check(IsHexKey(key), "accepted key is not hex");
                for (const std::string& name : names)
                    Check(IsAttributeName(name), "accepted attribute name is not an identifier");
            }
            const std::string written = WriteAttributes(attributes);
            AttributeMap again;
            Check(ReadAttributes(written.data(), written.size(), again, nullptr) && again == attributes,
                  "attributes do not read back");
        } else {
            Check(attributes.empty(), "refused attributes left entries");
        }
    }
    return 0;
}
