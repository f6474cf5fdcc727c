/*
 * Computes 32-bit hashes of bytes and names, and picks prime table sizes. The byte hash mixes four
 * bytes at a time and then the remainder; the two name hashes share one shift-and-add loop and
 * differ only in the conversion applied to each character. The functions keep no state, so equal
 * input gives equal output, apart from the locale that upper-casing follows.
 */
#include "TavHash.h"

#include <algorithm>
#include <cctype>
#include <cstring>

uint32_t TavMurmurHash2(const void* data, size_t length, uint32_t seed)
{
    constexpr uint32_t m = 0x5bd1e995u;
    constexpr int r = 24;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The length is part of the start value, cut to its low 32 bits. With seed 0 and length 0 the
    // state is 0 and stays 0 to the end, and data is never read.
    uint32_t h = seed ^ static_cast<uint32_t>(length);

    while (length >= 4) {
        // Building the word from single bytes, lowest first, gives the same hash on any byte order
        // and needs no alignment.
        uint32_t k = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                     (uint32_t(bytes[3]) << 24);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        bytes += 4;
        length -= 4;
    }

    // Up to three bytes remain, and the cases fall through to take them all. Seven bytes make one
    // full word, then bytes 2, 1 and 0 of the rest are mixed in with a single multiplication; with
    // none left that multiplication is skipped.
    switch (length) {
    case 3:
        h ^= uint32_t(bytes[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(bytes[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= uint32_t(bytes[0]);
        h *= m;
        break;
    default:
        break;
    }

    // Spreads the last bytes' effect over the whole word, so that the low bits also depend on the
    // high ones.
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t TavHashCString(const char* text)
{
    // Null hashes like an empty text. The terminating zero is not counted.
    if (!text)
        text = "";
    return TavHashBytes(text, std::strlen(text));
}

namespace {
template <typename Convert>
uint32_t ShiftAddHash(const char* name, Convert convert)
{
    // Null gives 0, the same as an empty name.
    if (!name)
        return 0;
    uint32_t hash = 0;
    for (uint32_t i = 0; name[i] != '\0'; ++i) {
        // Signed bytes: characters from 0x80 up are sign-extended before the
        // shift.
        const int32_t c = static_cast<signed char>(convert(name[i]));
        // The shift runs 0, 3, up to 21 and starts again at index 8, so "ab" gives 97 + (98 << 3)
        // = 881. Swapping two characters eight places apart leaves the hash unchanged. The sum
        // wraps at 32 bits, and a byte 0x80 at index 0 adds 0xFFFFFF80, which amounts to
        // subtracting 128.
        hash += static_cast<uint32_t>(c) << ((i % 8) * 3);
    }
    return hash;
}
}  // namespace

uint32_t TavHashName(const char* name)
{
    return ShiftAddHash(name, [](char c) { return c; });
}

uint32_t TavHashNameUpper(const char* name)
{
    // Equals TavHashName of the upper-cased name: "ab" and "AB" both give 65 + (66 << 3) = 593.
    // The inner cast is needed because toupper is undefined for negative values other than EOF.
    return ShiftAddHash(name, [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
}

namespace {
// The bucket counts of the standard library's prime rehash policy.
constexpr uint32_t kPrimes[256] = {
    2u,          3u,          5u,          7u,          11u,         13u,         17u,         19u,
    23u,         29u,         31u,         37u,         41u,         43u,         47u,         53u,
    59u,         61u,         67u,         71u,         73u,         79u,         83u,         89u,
    97u,         103u,        109u,        113u,        127u,        137u,        139u,        149u,
    157u,        167u,        179u,        193u,        199u,        211u,        227u,        241u,
    257u,        277u,        293u,        313u,        337u,        359u,        383u,        409u,
    439u,        467u,        503u,        541u,        577u,        619u,        661u,        709u,
    761u,        823u,        887u,        953u,        1031u,       1109u,       1193u,       1289u,
    1381u,       1493u,       1613u,       1741u,       1879u,       2029u,       2179u,       2357u,
    2549u,       2753u,       2971u,       3209u,       3469u,       3739u,       4027u,       4349u,
    4703u,       5087u,       5503u,       5953u,       6427u,       6949u,       7517u,       8123u,
    8783u,       9497u,       10273u,      11113u,      12011u,      12983u,      14033u,      15173u,
    16411u,      17749u,      19183u,      20753u,      22447u,      24281u,      26267u,      28411u,
    30727u,      33223u,      35933u,      38873u,      42043u,      45481u,      49201u,      53201u,
    57557u,      62233u,      67307u,      72817u,      78779u,      85229u,      92203u,      99733u,
    107897u,     116731u,     126271u,     136607u,     147793u,     159871u,     172933u,     187091u,
    202409u,     218971u,     236897u,     256279u,     277261u,     299951u,     324503u,     351061u,
    379787u,     410857u,     444487u,     480881u,     520241u,     562841u,     608903u,     658753u,
    712697u,     771049u,     834181u,     902483u,     976369u,     1056323u,    1142821u,    1236397u,
    1337629u,    1447153u,    1565659u,    1693859u,    1832561u,    1982627u,    2144977u,    2320627u,
    2510653u,    2716249u,    2938679u,    3179303u,    3439651u,    3721303u,    4026031u,    4355707u,
    4712381u,    5098259u,    5515729u,    5967347u,    6456007u,    6984629u,    7556579u,    8175383u,
    8844859u,    9569143u,    10352717u,   11200489u,   12117689u,   13109983u,   14183539u,   15345007u,
    16601593u,   17961079u,   19431899u,   21023161u,   22744717u,   24607243u,   26622317u,   28802401u,
    31160981u,   33712729u,   36473443u,   39460231u,   42691603u,   46187573u,   49969847u,   54061849u,
    58488943u,   63278561u,   68460391u,   74066549u,   80131819u,   86693767u,   93793069u,   101473717u,
    109783337u,  118773397u,  128499677u,  139022417u,  150406843u,  162723577u,  176048909u,  190465427u,
    206062531u,  222936881u,  241193053u,  260944219u,  282312799u,  305431229u,  330442829u,  357502601u,
    386778277u,  418451333u,  452718089u,  489790921u,  529899637u,  573292817u,  620239453u,  671030513u,
    725980837u,  785430967u,  849749479u,  919334987u,  994618837u,  1076067617u, 1164186217u, 1259520799u,
    1362662261u, 1474249943u, 1594975441u, 1725587117u, 1866894511u, 2019773507u, 2185171673u, 2364114217u,
    2557710269u, 2767159799u, 2993761039u, 3238918481u, 3504151727u, 3791104843u, 4101556399u, 4294967291u,
};
}  // namespace

uint32_t TavHashPrimeAtLeast(uint64_t n)
{
    const uint32_t* end = kPrimes + 256;
    // Tested on the full 64 bits before the cast below, which would turn 2^32 + 5 into 5. Above
    // the last prime the result is smaller than n.
    if (n > kPrimes[255])
        return kPrimes[255];
    // The binary search relies on the table's ascending order: 0 gives 2, 14 gives 17, and 17
    // gives 17 itself.
    return *std::lower_bound(kPrimes, end, static_cast<uint32_t>(n));
}
