// Seeds: metrics files from the test fixture writer (with and without the
// kerning section, with the trademark alias, with many glyphs).

#include "FontFixtures.h"
#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::vector<uint8_t>> seeds;
    tavtest::FontFixture plain;
    seeds.push_back(plain.Bytes());
    tavtest::FontFixture noKerning;
    noKerning.writeKerning = false;
    seeds.push_back(noKerning.Bytes());
    tavtest::FontFixture wide;
    wide.highest = 0x2130;
    wide.glyphs[0x99] = tavtest::FontFixture::Cell(0x99);
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        wide.glyphs[c] = tavtest::FontFixture::Cell(c);
    wide.kerning.push_back({'a', 'v', -2});
    wide.kerning.push_back({'A', 'a', 1});
    seeds.push_back(wide.Bytes());
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
