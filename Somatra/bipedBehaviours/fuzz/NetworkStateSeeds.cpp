// Writes the saved state of a fresh biped network, and of one whose blocks
// hold a pattern of 0 and 1 bytes, as seeds.

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds one bodiless network with the same seed and create arguments as the network fuzz target,
// and saves its whole state twice: as created, then after its blocks are overwritten in place.
// Each save is trimmed to the bytes used.
std::vector<uint8_t> saved(QMBipedBehaviours::MyNetwork& network)
{
    std::vector<uint8_t> bytes(1 << 20);
    KR::PhysicsSerialisationBuffer buffer(bytes.data(), uint32_t(bytes.size()));
    if (!network.saveState(buffer))
        return {};
    bytes.resize(buffer.getUsed());
    return bytes;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QMBipedBehaviours::MyNetwork network(1u);
    network.create(nullptr, -1);
    const std::string dir = argv[1];
    bool ok = write(dir + "/fresh", saved(network));
    QMBipedBehaviours::MyNetworkDataAllocator& allocator = network.dataAllocator();
    // Runs of three within the used bytes of each kind: bytes 0 to 2 become 0, 3 to 5 become 1, 6
    // to 8 become 0 again.
    for (uint32_t kind = 0; kind < QMBipedBehaviours::kNumBlockKinds; ++kind)
        for (uint32_t i = 0; i < allocator.getUsed(kind); ++i)
            allocator.getArea(kind)[i] = uint8_t((i / 3) & 1);
    // The write comes before ok, so the pattern is still written when the first file failed.
    ok = write(dir + "/pattern", saved(network)) && ok;
    return ok ? 0 : 1;
}
