#include "TavSHA1.h"

#include "TavString.h"

#include <cstring>

struct TavSHA1Context {
    uint32_t state[5];
    // Message length in bits, split in two words.
    uint32_t lengthLow;
    uint32_t lengthHigh;
    uint8_t block[64];
    int32_t blockIndex;
    int32_t computed;
    int32_t error;
};

namespace {

uint32_t RotateLeft(uint32_t value, uint32_t bits) { return (value << bits) | (value >> (32 - bits)); }

void Start(TavSHA1Context& context)
{
    std::memset(&context, 0, sizeof(context));
    context.state[0] = 0x67452301u;
    context.state[1] = 0xefcdab89u;
    context.state[2] = 0x98badcfeu;
    context.state[3] = 0x10325476u;
    context.state[4] = 0xc3d2e1f0u;
}

void ProcessBlock(TavSHA1Context& context)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(context.block[t * 4]) << 24 | uint32_t(context.block[t * 4 + 1]) << 16 |
               uint32_t(context.block[t * 4 + 2]) << 8 | uint32_t(context.block[t * 4 + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3],
             e = context.state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdcu;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6u;
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
    context.state[4] += e;
    context.blockIndex = 0;
}

void Feed(TavSHA1Context& context, const uint8_t* data, size_t length)
{
    if (context.computed) {
        context.error = 1;
        return;
    }
    if (context.error)
        return;
    while (length > 0) {
        context.block[context.blockIndex++] = *data++;
        --length;
        context.lengthLow += 8;
        if (context.lengthLow == 0) {
            if (++context.lengthHigh == 0) {
                // Past 2^64 - 1 bits.
                context.error = 1;
                return;
            }
        }
        if (context.blockIndex == 64)
            ProcessBlock(context);
    }
}

// Pads and processes the last block; the state words are the digest after.
void Complete(TavSHA1Context& context)
{
    context.block[context.blockIndex++] = 0x80;
    if (context.blockIndex > 56) {
        while (context.blockIndex < 64)
            context.block[context.blockIndex++] = 0;
        ProcessBlock(context);
    }
    while (context.blockIndex < 56)
        context.block[context.blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        context.block[56 + i] = uint8_t(context.lengthHigh >> (24 - 8 * i));
        context.block[60 + i] = uint8_t(context.lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(context);
    context.computed = 1;
}

void WordsToHex(char out[41], const uint32_t digest[5])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 8; ++j)
            out[i * 8 + j] = kDigits[(digest[i] >> (28 - 4 * j)) & 15];
    out[40] = 0;
}

} // namespace

int32_t TavSHA1::ComputeDigest(uint32_t outDigest[kDigestWords], const void* data, size_t length)
{
    TavSHA1Context context;
    Start(context);
    Feed(context, static_cast<const uint8_t*>(data), length);
    if (context.error)
        return 0;
    Complete(context);
    std::memcpy(outDigest, context.state, sizeof(context.state));
    return 1;
}

int32_t TavSHA1::ComputeHex(char outHex[41], const void* data, size_t length)
{
    uint32_t digest[kDigestWords];
    if (!ComputeDigest(digest, data, length))
        return 0;
    WordsToHex(outHex, digest);
    return 1;
}

int32_t TavSHA1::ComputeHexString(TavStringT& text, const void* data, size_t length)
{
    char hex[41];
    if (!ComputeHex(hex, data, length))
        return 0;
    text.AssignCString(hex, -1);
    return 1;
}

TavSHA1::TavSHA1() : m_context(new TavSHA1Context)
{
    Start(*m_context);
}

TavSHA1::~TavSHA1()
{
    delete m_context;
}

void TavSHA1::Reset()
{
    Start(*m_context);
    std::memset(m_digest, 0, sizeof(m_digest));
}

void TavSHA1::Update(const void* data, size_t length)
{
    Feed(*m_context, static_cast<const uint8_t*>(data), length);
}

int32_t TavSHA1::Finish()
{
    if (m_context->error)
        return 0;
    if (!m_context->computed) {
        Complete(*m_context);
        std::memcpy(m_digest, m_context->state, sizeof(m_digest));
    }
    return 1;
}

void TavSHA1::AppendHexString(TavStringT& text) const
{
    char hex[41];
    WordsToHex(hex, m_digest);
    text.AppendCString(hex);
}
