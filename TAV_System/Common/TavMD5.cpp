#include "TavMD5.h"

#include "TavString.h"

#include <cstring>

struct TavMD5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
    // Set by Finish; Update before the next Reset marks the message as broken.
    bool finished;
    bool error;
};

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t RotateLeft(uint32_t value, uint32_t bits) { return (value << bits) | (value >> (32 - bits)); }

void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
                   uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + words[g], kShift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Start(TavMD5Context& context)
{
    std::memset(&context, 0, sizeof(context));
    std::memcpy(context.state, kInitialState, sizeof(kInitialState));
}

void Feed(TavMD5Context& context, const uint8_t* data, size_t length)
{
    size_t used = size_t(context.bitCount / 8 % 64);
    context.bitCount += uint64_t(length) * 8;
    while (length > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context.block + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            Transform(context.state, context.block);
            used = 0;
        }
    }
}

void Complete(TavMD5Context& context, uint8_t digest[16])
{
    const uint64_t bits = context.bitCount;
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = uint8_t(bits >> (8 * i));
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = size_t(bits / 8 % 64);
    Feed(context, kPadding, used < 56 ? 56 - used : 120 - used);
    Feed(context, lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = uint8_t(context.state[i] >> (8 * j));
}

void AppendHex(TavStringT& text, const uint8_t digest[16])
{
    static const char kDigits[] = "0123456789abcdef";
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        hex[i * 2] = kDigits[digest[i] >> 4];
        hex[i * 2 + 1] = kDigits[digest[i] & 15];
    }
    hex[32] = 0;
    text.AppendCString(hex);
}

} // namespace

int32_t TavMD5::ComputeDigest(uint8_t outDigest[kDigestBytes], const void* data, size_t length)
{
    TavMD5Context context;
    Start(context);
    Feed(context, static_cast<const uint8_t*>(data), length);
    Complete(context, outDigest);
    return 1;
}

int32_t TavMD5::ComputeHexString(TavStringT& text, const void* data, size_t length)
{
    uint8_t digest[kDigestBytes];
    ComputeDigest(digest, data, length);
    AppendHex(text, digest);
    return 1;
}

TavMD5::TavMD5() : m_context(new TavMD5Context)
{
    Start(*m_context);
}

TavMD5::~TavMD5()
{
    delete m_context;
}

void TavMD5::Reset()
{
    std::memset(m_digest, 0, sizeof(m_digest));
    Start(*m_context);
}

void TavMD5::Update(const void* data, size_t length)
{
    if (m_context->finished) {
        m_context->error = true;
        return;
    }
    if (!m_context->error)
        Feed(*m_context, static_cast<const uint8_t*>(data), length);
}

int32_t TavMD5::Finish()
{
    if (m_context->error)
        return 0;
    if (m_context->finished)
        return 1;
    Complete(*m_context, m_digest);
    std::memset(m_context, 0, sizeof(*m_context));
    m_context->finished = true;
    return 1;
}

void TavMD5::GetHexString(TavStringT& text) const
{
    AppendHex(text, m_digest);
}
