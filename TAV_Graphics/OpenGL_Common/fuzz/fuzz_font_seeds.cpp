// Seeds: metrics files from the test fixture writer (with and without the
// kerning section, with the trademark alias, with many glyphs).

#include "FontFixtures.h"

#include <cstdio>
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
    int index = 0;
    for (const std::vector<uint8_t>& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(index++);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 1;
        std::fwrite(seed.data(), 1, seed.size(), file);
        std::fclose(file);
    }
    return 0;
}
