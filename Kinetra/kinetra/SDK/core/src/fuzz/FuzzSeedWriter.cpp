// Writes the seeds of one runtime fuzz target (KINETRA_FUZZ_READER, and
// KINETRA_FUZZ_FORMAT for the clip targets) into a folder: the assets of the
// example description, as the asset writer packs them.

#include "AssetWriter.h"
#include "KR/EventTrack.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::ifstream in(std::string(KINETRA_EXAMPLES_DIR) + "/walker.json");
    std::stringstream text;
    text << in.rdbuf();
    KinetraTools::BundleDescription description;
    std::string error;
    if (!KinetraTools::readBundleDescription(text.str(), description, error))
    {
        std::fprintf(stderr, "example description: %s\n", error.c_str());
        return 1;
    }
    const int reader = KINETRA_FUZZ_READER;
    uint32_t n = 0;
    if (reader == 0)
        for (const KinetraTools::ClipFile& clip : description.clips)
        {
            if (clip.bytes.size() > 12 && clip.bytes[12] == KINETRA_FUZZ_FORMAT)
                save(folder, clip.fileName, clip.bytes);
        }
    else if (reader == 1)
    {
        save(folder, "names", KinetraTools::writeIDMappedStringTable({{0, "Trajectory"}, {1, "bone1"}, {7, "x"}}));
        save(folder, "empty", KinetraTools::writeIDMappedStringTable({}));
    }
    else if (reader == 7)
        save(folder, "walker.qmb", KinetraTools::writeBundle(description.assets));
    else
        for (const KinetraTools::BundleAsset& asset : description.assets)
        {
            const uint32_t wanted[] = {0, 0, 13, 1, 2, 0, 10};
            const bool isTrack = asset.type >= KR::kAssetTypeEventTrackDiscrete &&
                                 asset.type <= KR::kAssetTypeEventTrackDuration;
            if (reader == 5 && isTrack)
            {
                std::vector<uint8_t> bytes{static_cast<uint8_t>(asset.type - KR::kAssetTypeEventTrackDiscrete)};
                bytes.insert(bytes.end(), asset.data.begin(), asset.data.end());
                save(folder, "track" + std::to_string(n++), bytes);
            }
            else if (reader != 5 && asset.type == wanted[reader])
                save(folder, "asset" + std::to_string(n++), asset.data);
        }
    return 0;
}
