// Writes valid closest-anim definitions with precomputed candidate tables for
// the closest-anim definition fuzz target.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void put(std::vector<uint8_t>& b, uint32_t at, uint32_t value)
{
    std::memcpy(b.data() + at, &value, 4);
}

// A table header: unit scale, zero offset, `count` entries.
void header(std::vector<uint8_t>& b, uint32_t at, uint32_t count)
{
    const float one = 1.0f;
    for (uint32_t c = 0; c < 3; ++c)
        std::memcpy(b.data() + at + 4 * c, &one, 4);
    put(b, at + 32, count);
}

// `candidates` records, each with `joints` entries and, with `velocity`,
// both velocity tables; `saved` saved node IDs after them.
std::vector<uint8_t> definition(uint32_t candidates, uint32_t joints, bool velocity, uint32_t saved)
{
    const uint32_t padded = (joints + 3) & ~3u;
    const uint32_t positionSize = 40 + 4 * padded;
    const uint32_t orientationSize = 48 + 6 * padded;
    const uint32_t recordSize = 16 + positionSize + orientationSize + (velocity ? 2 * positionSize : 0);
    const uint32_t array = 96;
    const uint32_t first = (array + 4 * candidates + 15) & ~15u;
    const uint32_t savedAt = first + candidates * ((recordSize + 15) & ~15u);
    std::vector<uint8_t> b(savedAt + 2 * saved + 16, 0);
    const uint16_t type = 38;
    std::memcpy(b.data(), &type, 2);
    b[64] = 1;
    b[65] = velocity ? 1 : 0;
    put(b, 60, joints);
    put(b, 80, candidates);
    put(b, 84, array);
    put(b, 88, saved);
    put(b, 92, saved ? savedAt : 0);
    for (uint32_t i = 0; i < candidates; ++i)
    {
        const uint32_t record = first + i * ((recordSize + 15) & ~15u);
        put(b, array + 4 * i, record);
        uint32_t at = record + 16;
        for (uint32_t k = 0; k < (velocity ? 4u : 2u); ++k)
        {
            put(b, record + 4 * k, at - record);
            header(b, at, joints);
            if (k == 1)
            {
                for (uint32_t c = 0; c < 3; ++c)
                    put(b, at + 36 + 4 * c, 48 + c * 2 * padded);
                at += orientationSize;
            }
            else
            {
                put(b, at + 36, 40);
                for (uint32_t j = 0; j < joints; ++j)
                    put(b, at + 40 + 4 * j, 0x00100401u * (j + 1));
                at += positionSize;
            }
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 1;
    }
    struct Seed
    {
        const char* name;
        uint32_t candidates, joints;
        bool velocity;
        uint32_t saved;
    } seeds[] = {{"one_candidate", 1, 3, false, 0}, {"two_with_velocity", 2, 5, true, 2}, {"four", 4, 1, false, 1}};
    for (const Seed& seed : seeds)
    {
        const std::vector<uint8_t> bytes = definition(seed.candidates, seed.joints, seed.velocity, seed.saved);
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
