// Seeds: results files from the benchmark's own writer.

#include "TavPerf.h"
#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int32_t classes[] = {23, 19, 17, 39};
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t c : classes) {
        std::vector<uint8_t>& bytes = seeds.emplace_back(TavPerf::kResultsFileSize);
        TavPerf::FormatResults(bytes.data(), 6.1, 2.5, c, 1000.0 * static_cast<double>(seeds.size()));
    }
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
