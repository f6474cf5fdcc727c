// Seeds for one UI image handler, from the fixture writers: one file per
// kind the handler reads.

#include "TavScaleformImageFixtures.h"
#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tavscaleformtesting;

namespace {

// Makes the starting inputs for fuzzing one image handler and writes them to the folder named on
// the command line. A TAV_FUZZ_HANDLER_ macro picks the format at build time; with none defined
// the list is empty. The files are put together by the same fixture writers as the unit tests use,
// so mutation starts from structured files and not from noise. Sizes are kept tiny, with data to
// match.
std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
#if defined(TAV_FUZZ_HANDLER_DDS)
    for (const char* code : {"DXT1", "DXT3", "DXT5", "ETC ", "ATC ", "ATCA", "ATCI"}) {
        DdsSpec s;
        s.fourCC = code;
        s.width = s.height = 8;
        // Four levels take 8 x 8 down to 1 x 1: 8, 4, 2, 1.
        s.mipCount = 4;
        s.data = Pattern(256, 3);
        seeds.push_back(WriteDDS(s));
    }
    DdsSpec rgba;
    rgba.pixelFlags = 0x41;
    rgba.bits = 32;
    rgba.masks[0] = 0xFF0000, rgba.masks[1] = 0xFF00, rgba.masks[2] = 0xFF, rgba.masks[3] = 0xFF000000;
    rgba.data = Pattern(64, 4);
    seeds.push_back(WriteDDS(rgba));
    DdsSpec alpha;
    alpha.pixelFlags = 0x2;
    alpha.bits = 8;
    alpha.data = Pattern(16, 5);
    seeds.push_back(WriteDDS(alpha));
#elif defined(TAV_FUZZ_HANDLER_PVR)
    for (uint64_t f : {0ull, 1ull, 2ull, 3ull, 6ull, 7ull, 9ull, 11ull}) {
        PvrSpec s;
        s.pixelFormat = f;
        s.width = s.height = 16;
        s.metadata = Pattern(8, 2);
        s.data = Pattern(256, 6);
        seeds.push_back(WritePVR(s));
    }
    PvrSpec rgba;
    rgba.pixelFormat = PvrLayout("rgba", 8);
    rgba.width = 3;
    rgba.height = 2;
    // 3 x 2 pixels at four bytes each.
    rgba.data = Pattern(24, 7);
    seeds.push_back(WritePVR(rgba));
    seeds.push_back(WriteLegacyPVR(0x12, 2, 2, 0xFF, Pattern(16, 8)));
#elif defined(TAV_FUZZ_HANDLER_TGA)
    TgaSpec plain;
    plain.width = 3;
    plain.height = 2;
    plain.data = Pattern(24, 9);
    seeds.push_back(WriteTGA(plain));
    // Copied from the plain seed to keep its 3 x 2 size.
    TgaSpec rle = plain;
    rle.imageType = 10;
    rle.depth = 24;
    rle.descriptor = 0;
    // 0x82 repeats one pixel three times for the first row, and 0x02 brings three raw pixels for
    // the second.
    rle.data = {0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    seeds.push_back(WriteTGA(rle));
    TgaSpec mapped;
    mapped.colourMapType = 1;
    mapped.imageType = 1;
    mapped.colourMapLength = 4;
    mapped.colourMapEntrySize = 32;
    mapped.depth = 8;
    mapped.id = {'i', 'd'};
    // Four entries of 32 bits take 16 bytes, and the indices below stay within 0 to 3.
    mapped.palette = Pattern(16, 10);
    mapped.data = {0, 1, 2, 3, 3, 2};
    seeds.push_back(WriteTGA(mapped));
#elif defined(TAV_FUZZ_HANDLER_PNG)
    PngSpec rgba;
    rgba.width = 3;
    rgba.height = 2;
    rgba.rows = Pattern(24, 11);
    seeds.push_back(WritePNG(rgba));
    PngSpec palette;
    palette.width = 4;
    palette.height = 3;
    palette.colourType = 3;
    palette.interlaced = true;
    palette.rows = {0, 1, 2, 1, 2, 0, 1, 2, 0, 0, 1, 1};
    // Nine bytes are three colours, enough for the indices 0 to 2 above.
    palette.palette = Pattern(9, 12);
    // Two alpha values for three colours: PNG treats entries beyond the list as opaque.
    palette.transparency = {0, 128};
    seeds.push_back(WritePNG(palette));
    PngSpec grey;
    grey.width = 2;
    grey.height = 2;
    grey.colourType = 0;
    grey.bitDepth = 16;
    grey.gamma = 0.45455;
    // One 16-bit grey sample for each of 2 x 2 pixels makes 8 bytes.
    grey.rows = Pattern(8, 13);
    seeds.push_back(WritePNG(grey));
#endif
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(argv[1], Seeds(), "");
}
