/*
 * Reads PVR texture files with either header generation and decodes PVRTC blocks to RGBA bytes.
 * ReadFile brings both headers to the version 3 shape, maps the format to a TavPVRPixels value,
 * and bounds sizes and counts before it works out how many bytes the levels need. GetPixels,
 * GetBitsPerPixel and SmallestBlock feed that sum, so a new format needs an entry in the first
 * two, and in the third if it is coded in blocks. DecompressPVRTC stands apart: it takes bare
 * block data, pads the size to a block grid and has PVRTCDecoder work out each pixel
 * independently.
 */
#include "TavPVR.h"

#include "TavRGBAImage.h"

#include <cstring>

namespace {

// Builds the 64-bit format key that GetPixels compares with the header: channel names in the low
// four bytes, first name lowest, and their bit counts in the high four. "rgb" with 5, 6, 5, 0
// gives 0x0005060500626772. The loop stops at the terminator, so a shorter name leaves zero bytes
// above it.
constexpr uint64_t Layout(const char* names, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    uint64_t value = 0;
    for (int i = 0; i < 4 && names[i]; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(names[i])) << (8 * i);
    value |= static_cast<uint64_t>(b0) << 32 | static_cast<uint64_t>(b1) << 40 | static_cast<uint64_t>(b2) << 48 |
             static_cast<uint64_t>(b3) << 56;
    return value;
}

// Assembles the word byte by byte, so the result is little-endian on every host and p needs no
// alignment. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The unit, in pixels, to which a level's sides are rounded up before its bytes are counted; 1 x 1
// means no rounding.
struct BlockShape {
    uint32_t width = 1, height = 1;
};

BlockShape SmallestBlock(TavPVRPixels pixels)
{
    switch (pixels) {
    case TavPVRPixels::kPVRTC2RGB:
    case TavPVRPixels::kPVRTC2RGBA:
        // For PVRTC this is the least area stored, not one coded block: blocks are 8 x 4 pixels at
        // 2 bits and 4 x 4 at 4 bits, so a level has at least two blocks each way.
        return {16, 8};
    case TavPVRPixels::kPVRTC4RGB:
    case TavPVRPixels::kPVRTC4RGBA:
        return {8, 8};
    case TavPVRPixels::kETC1:
    case TavPVRPixels::kDXT1:
    case TavPVRPixels::kDXT3:
    case TavPVRPixels::kDXT5:
        return {4, 4};
    default:
        return {1, 1};
    }
}

bool IsPowerOfTwo(uint32_t v)
{
    // v & (v - 1) clears the lowest set bit, so nothing remains of a power of two. Zero would pass
    // that test as well and is ruled out first.
    return v && !(v & (v - 1));
}

// ---- PVRTC ------------------------------------------------------------------

// Colours in 5-5-5-4 precision (alpha in 4 bits).
struct Colour5554 {
    int32_t r, g, b, a;
};

// Colour A sits in the low half of the colour word. Bit 15 set means opaque 5-5-4, clear means
// 3-bit alpha with 4-4-3. Bit 0 is the block's mode flag, which is why blue has one bit less here
// than in colour B and why the mask is 0x1E.
Colour5554 ColourA(uint32_t word)
{
    if (word & 0x8000)
        return {static_cast<int32_t>((word >> 10) & 0x1F), static_cast<int32_t>((word >> 5) & 0x1F),
                static_cast<int32_t>((word & 0x1E) | ((word & 0x1E) >> 4)), 0xF};
    const int32_t r4 = (word >> 8) & 0xF, g4 = (word >> 4) & 0xF, b3 = (word >> 1) & 7;
    // Short channels are widened by repeating their top bits, so full scale stays full scale: blue
    // 7 becomes 28 | 3 = 31. Alpha is only doubled, so 7 becomes 14 and this form never reaches
    // the opaque 15.
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b3 << 2) | (b3 >> 1),
            static_cast<int32_t>(((word >> 12) & 7) << 1)};
}

// Colour B sits in the high half, with bit 31 as its own opaque flag, so one block may pair an
// opaque colour with a translucent one. No mode bit is taken from it, and blue keeps its full
// width.
Colour5554 ColourB(uint32_t word)
{
    if (word & 0x80000000u)
        return {static_cast<int32_t>((word >> 26) & 0x1F), static_cast<int32_t>((word >> 21) & 0x1F),
                static_cast<int32_t>((word >> 16) & 0x1F), 0xF};
    const int32_t r4 = (word >> 24) & 0xF, g4 = (word >> 20) & 0xF, b4 = (word >> 16) & 0xF;
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b4 << 1) | (b4 >> 3),
            static_cast<int32_t>(((word >> 28) & 7) << 1)};
}

// The block's position in the twiddled (Morton) order: y's bits take the
// even places up to the smaller side, the rest of the larger side's
// coordinate follows.
uint32_t Twiddle(uint32_t blocksY, uint32_t blocksX, uint32_t y, uint32_t x)
{
    uint32_t minimum = blocksX;
    uint32_t rest = y;
    if (blocksY < blocksX) {
        minimum = blocksY;
        rest = x;
    }
    uint32_t twiddled = 0, source = 1, destination = 1, shift = 0;
    while (source < minimum) {
        if (y & source)
            twiddled |= destination;
        if (x & source)
            twiddled |= destination << 1;
        source <<= 1;
        destination <<= 2;
        ++shift;
    }
    // Example for a grid 4 blocks high and 8 wide, y = 2, x = 5: the loop interleaves two bits of
    // each into 6, and the rest of x, 5 >> 2 = 1, lands at bit 4, giving block 22. The result
    // stays inside the grid only when both sides are powers of two.
    return twiddled | ((rest >> shift) << (2 * shift));
}

// Decodes single pixels from the block data, which it neither copies nor measures: data must hold
// blocksX x blocksY blocks of 8 bytes and outlive the decoder. Both counts must be powers of two
// for Twiddle. In each block the low 32 bits hold modulation and the high 32 bits the two colours.
class PVRTCDecoder {
public:
    PVRTCDecoder(const uint8_t* data, bool twoBpp, uint32_t blocksX, uint32_t blocksY)
        : m_data(data), m_twoBpp(twoBpp), m_blocksX(blocksX), m_blocksY(blocksY),
          m_blockWidth(twoBpp ? 8 : 4)
    {
    }

    // Blends colours A and B separately from the four nearest blocks, then mixes the two results
    // by the pixel's modulation. Everything stays an unscaled integer until the last division, so
    // rounding happens once. out receives R, G, B, A.
    void Pixel(int32_t px, int32_t py, uint8_t* out) const
    {
        const int32_t bw = m_blockWidth, bh = 4;
        // Block colours sit at block centres; a pixel blends the four around it.
        const int32_t fx = px - bw / 2, fy = py - bh / 2;
        // The division must round down, not towards zero: at 4 bits pixel 0 has fx = -2, which
        // belongs to block -1 with wx = 2. Block then wraps -1 to the far edge.
        const int32_t x0 = FloorDiv(fx, bw), y0 = FloorDiv(fy, bh);
        const int32_t wx = fx - x0 * bw, wy = fy - y0 * bh;
        int32_t a[4] = {}, b[4] = {};
        // The weights add up to bw x bh (16 or 32). Their order matches the loop below, where bit
        // 0 of i steps in x and bit 1 in y.
        const int32_t weights[4] = {(bw - wx) * (bh - wy), wx * (bh - wy), (bw - wx) * wy, wx * wy};
        for (int i = 0; i < 4; ++i) {
            const uint32_t colourWord = ColourWord(x0 + (i & 1), y0 + (i >> 1));
            const Colour5554 ca = ColourA(colourWord), cb = ColourB(colourWord);
            a[0] += ca.r * weights[i], a[1] += ca.g * weights[i], a[2] += ca.b * weights[i], a[3] += ca.a * weights[i];
            b[0] += cb.r * weights[i], b[1] += cb.g * weights[i], b[2] += cb.b * weights[i], b[3] += cb.a * weights[i];
        }
        bool punchThrough = false;
        const int32_t modulation = Modulation(px, py, punchThrough);
        // The block weights contribute bw x bh and the modulation another 8, so a full channel
        // reaches total x 31. At 4 bits that is 128 x 31 = 3968, which scales to 255; alpha 14 of
        // 15 becomes 238.
        const int32_t total = bw * bh * 8;
        for (int c = 0; c < 4; ++c) {
            const int32_t mixed = a[c] * (8 - modulation) + b[c] * modulation; // out of total x 31 (or 15)
            const int32_t maximum = total * (c == 3 ? 15 : 31);
            out[c] = static_cast<uint8_t>((mixed * 255 + maximum / 2) / maximum);
        }
        // Comes after the loop because the mix has just written alpha; the colour stays the even
        // blend.
        if (punchThrough)
            out[3] = 0;
    }

private:
    static int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    // Fetches a block by grid position, wrapping on both axes so that blending and neighbour
    // lookups at an edge continue on the opposite side. The first remainder can be negative;
    // adding the count and taking the remainder again brings -1 to the last block.
    uint64_t Block(int32_t bx, int32_t by) const
    {
        const uint32_t x = static_cast<uint32_t>((bx % static_cast<int32_t>(m_blocksX) + m_blocksX) % m_blocksX);
        const uint32_t y = static_cast<uint32_t>((by % static_cast<int32_t>(m_blocksY) + m_blocksY) % m_blocksY);
        const uint8_t* p = m_data + static_cast<size_t>(Twiddle(m_blocksY, m_blocksX, y, x)) * 8;
        return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
    }
    uint32_t ColourWord(int32_t bx, int32_t by) const { return static_cast<uint32_t>(Block(bx, by) >> 32); }

    // The modulation value 0 to 8 (eighths of colour B) of a pixel.
    int32_t Modulation(int32_t px, int32_t py, bool& outPunchThrough) const
    {
        const int32_t bw = m_blockWidth;
        const int32_t bx = FloorDiv(px, bw), by = FloorDiv(py, 4);
        const int32_t x = px - bx * bw, y = py - by * 4;
        const uint64_t block = Block(bx, by);
        const uint32_t bits = static_cast<uint32_t>(block);
        const bool modeFlag = (block >> 32) & 1;
        if (!m_twoBpp) {
            // 4 bpp: two bits per pixel, row by row from the lowest bits, so x = 1, y = 2 reads
            // bits 18 and 19.
            const uint32_t value = (bits >> (2 * (y * 4 + x))) & 3;
            if (modeFlag) {
                // With the mode flag set, values 1 and 2 both mean an even mix; 2 also asks Pixel
                // to clear alpha.
                static constexpr int32_t kPunch[4] = {0, 4, 4, 8};
                outPunchThrough = value == 2;
                return kPunch[value];
            }
            static constexpr int32_t kStandard[4] = {0, 3, 5, 8};
            return kStandard[value];
        }
        // With the flag clear every pixel has its own bit. With it set, only places where x + y is
        // even are stored, like one colour of a chessboard.
        if (!modeFlag || ((x ^ y) & 1) == 0)
            return Stored2(block, x, y);
        // An interpolated place: its neighbours are all stored places.
        int32_t submode = 1;
        // Bit 0 selects averaging along one axis and bit 20 then says which: clear for left and
        // right, set for up and down. With bit 0 clear all four neighbours are averaged and bit 20
        // is ordinary data.
        if (bits & 1)
            submode = (bits & (1u << 20)) ? 3 : 2;
        // Neighbours may lie in other blocks, so they are looked up by image position. Block sides
        // are even, so the chessboard runs on across a border, and a neighbouring block is read by
        // its own mode flag.
        const int32_t left = StoredAt(px - 1, py), right = StoredAt(px + 1, py);
        const int32_t up = StoredAt(px, py - 1), down = StoredAt(px, py + 1);
        if (submode == 2)
            return (left + right + 1) / 2;
        if (submode == 3)
            return (up + down + 1) / 2;
        return (left + right + up + down + 2) / 4;
    }

    // Wraps the position over the whole padded image, so -1 reads the last column or row. After
    // that the coordinates are not negative and plain division finds the block.
    int32_t StoredAt(int32_t px, int32_t py) const
    {
        const int32_t width = static_cast<int32_t>(m_blocksX) * m_blockWidth;
        const int32_t height = static_cast<int32_t>(m_blocksY) * 4;
        px = (px % width + width) % width;
        py = (py % height + height) % height;
        const int32_t bx = px / m_blockWidth, by = py / 4;
        return Stored2(Block(bx, by), px - bx * m_blockWidth, py - by * 4);
    }

    // 2 bpp: a direct one-bit value, or a two-bit value of a stored place.
    static int32_t Stored2(uint64_t block, int32_t x, int32_t y)
    {
        uint32_t bits = static_cast<uint32_t>(block);
        // Flag clear: the bit selects pure colour A (0) or pure colour B (8), with nothing
        // between.
        if (!((block >> 32) & 1))
            return ((bits >> (y * 8 + x)) & 1) ? 8 : 0;
        // Bits 0 and 20 carry the sub-mode; their places take the bit above.
        if (bits & 1)
            bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1) << 20);
        bits = (bits & ~1u) | ((bits >> 1) & 1);
        // Two neighbouring places share one pair, because only one of them is stored: in row 1, x
        // = 3 gives (8 + 3) / 2 = 5, the second pair of that row.
        const int32_t index = (y * 8 + x) / 2;
        static constexpr int32_t kValues[4] = {0, 3, 5, 8};
        return kValues[(bits >> (2 * index)) & 3];
    }

    const uint8_t* m_data;
    bool m_twoBpp;
    uint32_t m_blocksX, m_blocksY;
    int32_t m_blockWidth;
};

} // namespace

// Rewrites an old header in version 3 terms, so the rest of the reader deals with one shape. The
// low byte of flags is the format; higher bits tell of mip levels and cube faces.
void TavPVR::ConvertLegacyHeader(const TavPVRLegacyHeader& legacy, TavPVRHeader& out)
{
    out = TavPVRHeader();
    out.version = kVersion3;
    out.flags = 0;
    out.height = legacy.height;
    out.width = legacy.width;
    out.depth = 1;
    const uint32_t type = legacy.flags & 0xFF;
    const bool alpha = legacy.alphaMask != 0;
    // Stays in place for a type the switch does not list. Its high half is not zero and it equals
    // no layout, so GetPixels answers kUnknown and ReadFile refuses the file.
    uint64_t format = ~0ull;
    uint32_t channelType = 0;
    switch (type) {
    case 0x10: format = Layout("rgba", 4, 4, 4, 4), channelType = 4; break;
    case 0x11: format = Layout("rgba", 5, 5, 5, 1), channelType = 4; break;
    case 0x12: format = Layout("rgba", 8, 8, 8, 8); break;
    case 0x13: format = Layout("rgb", 5, 6, 5, 0), channelType = 4; break;
    case 0x15: format = Layout("rgb", 8, 8, 8, 0); break;
    case 0x16: format = Layout("l", 8, 0, 0, 0); break;
    case 0x17: format = Layout("la", 8, 8, 0, 0); break;
    // The old type number is the same with and without alpha; only the alpha mask tells the two
    // apart.
    case 0x18: format = alpha ? kCompressedPVRTC2RGBA : kCompressedPVRTC2RGB; break;
    case 0x19: format = alpha ? kCompressedPVRTC4RGBA : kCompressedPVRTC4RGB; break;
    case 0x1A: format = Layout("bgra", 8, 8, 8, 8); break;
    case 0x1B: format = Layout("a", 8, 0, 0, 0); break;
    case 0x20: format = kCompressedDXT1; break;
    case 0x22: format = kCompressedDXT3; break;
    case 0x24: format = kCompressedDXT5; break;
    case 0x36: format = kCompressedETC1; break;
    default: break;
    }
    out.pixelFormat = format;
    out.channelType = channelType;
    out.faceCount = (legacy.flags & 0x1000) ? 6 : 1;
    // The old count leaves out the top level, so a stored 3 means 4 levels.
    out.mipLevelCount = (legacy.flags & 0x100) ? legacy.mipMapCount + 1 : 1;
    // The old surface count includes the faces: a cube map with 6 surfaces becomes 1 surface of 6
    // faces. The 44-byte header has no such field. A count below the face count divides to 0 and
    // is raised to 1.
    out.surfaceCount = legacy.headerSize == 52 ? legacy.surfaceCount / out.faceCount : 1;
    if (out.surfaceCount == 0)
        out.surfaceCount = 1;
    out.metadataSize = 0;
}

TavPVRPixels TavPVR::GetPixels(const TavPVRHeader& header)
{
    const uint64_t f = header.pixelFormat;
    // A zero high half means the format is a plain number for a compressed format; otherwise the
    // 64 bits are a key as Layout builds it.
    if ((f >> 32) == 0) {
        switch (f) {
        case kCompressedPVRTC2RGB: return TavPVRPixels::kPVRTC2RGB;
        case kCompressedPVRTC2RGBA: return TavPVRPixels::kPVRTC2RGBA;
        case kCompressedPVRTC4RGB: return TavPVRPixels::kPVRTC4RGB;
        case kCompressedPVRTC4RGBA: return TavPVRPixels::kPVRTC4RGBA;
        case kCompressedETC1: return TavPVRPixels::kETC1;
        case kCompressedDXT1: return TavPVRPixels::kDXT1;
        case kCompressedDXT3: return TavPVRPixels::kDXT3;
        case kCompressedDXT5: return TavPVRPixels::kDXT5;
        default: return TavPVRPixels::kUnknown;
        }
    }
    // The layout alone does not settle the format: the channel type must match too, so 8888 data
    // marked as anything but type 0 is kUnknown.
    if (header.channelType == 0) {
        if (f == Layout("rgba", 8, 8, 8, 8)) return TavPVRPixels::kRGBA8888;
        if (f == Layout("rgb", 8, 8, 8, 0)) return TavPVRPixels::kRGB888;
        if (f == Layout("a", 8, 0, 0, 0)) return TavPVRPixels::kA8;
        if (f == Layout("l", 8, 0, 0, 0)) return TavPVRPixels::kL8;
        if (f == Layout("la", 8, 8, 0, 0)) return TavPVRPixels::kLA88;
        if (f == Layout("bgra", 8, 8, 8, 8)) return TavPVRPixels::kBGRA8888;
    } else if (header.channelType == 4) {
        if (f == Layout("rgb", 5, 6, 5, 0)) return TavPVRPixels::kRGB565;
        if (f == Layout("rgba", 5, 5, 5, 1)) return TavPVRPixels::kRGBA5551;
        if (f == Layout("rgba", 4, 4, 4, 4)) return TavPVRPixels::kRGBA4444;
    } else if (header.channelType == 12) {
        if (f == Layout("rgba", 32, 32, 32, 32)) return TavPVRPixels::kRGBAFloat32;
        if (f == Layout("rgb", 32, 32, 32, 0)) return TavPVRPixels::kRGBFloat32;
        if (f == Layout("la", 32, 32, 0, 0)) return TavPVRPixels::kLAFloat32;
        if (f == Layout("l", 32, 0, 0, 0)) return TavPVRPixels::kLFloat32;
        if (f == Layout("a", 32, 0, 0, 0)) return TavPVRPixels::kAFloat32;
        if (f == Layout("rgba", 16, 16, 16, 16)) return TavPVRPixels::kRGBAHalf;
        if (f == Layout("rgb", 16, 16, 16, 0)) return TavPVRPixels::kRGBHalf;
        if (f == Layout("la", 16, 16, 0, 0)) return TavPVRPixels::kLAHalf;
        if (f == Layout("l", 16, 0, 0, 0)) return TavPVRPixels::kLHalf;
        if (f == Layout("a", 16, 0, 0, 0)) return TavPVRPixels::kAHalf;
    }
    return TavPVRPixels::kUnknown;
}

// Gives bits rather than bytes because block formats go below 8. kUnknown gives 0, which would
// make every size 0, so ReadFile turns it away before asking for sizes.
int32_t TavPVR::GetBitsPerPixel(TavPVRPixels pixels)
{
    switch (pixels) {
    case TavPVRPixels::kRGBA8888:
    case TavPVRPixels::kBGRA8888:
    case TavPVRPixels::kLAHalf:
    case TavPVRPixels::kLFloat32:
    case TavPVRPixels::kAFloat32: return 32;
    case TavPVRPixels::kRGB888: return 24;
    case TavPVRPixels::kA8:
    case TavPVRPixels::kL8:
    case TavPVRPixels::kDXT3:
    case TavPVRPixels::kDXT5: return 8;
    case TavPVRPixels::kLA88:
    case TavPVRPixels::kRGB565:
    case TavPVRPixels::kRGBA5551:
    case TavPVRPixels::kRGBA4444:
    case TavPVRPixels::kLHalf:
    case TavPVRPixels::kAHalf: return 16;
    case TavPVRPixels::kRGBAFloat32: return 128;
    case TavPVRPixels::kRGBFloat32: return 96;
    case TavPVRPixels::kLAFloat32:
    case TavPVRPixels::kRGBAHalf: return 64;
    case TavPVRPixels::kRGBHalf: return 48;
    case TavPVRPixels::kPVRTC2RGB:
    case TavPVRPixels::kPVRTC2RGBA: return 2;
    case TavPVRPixels::kPVRTC4RGB:
    case TavPVRPixels::kPVRTC4RGBA:
    case TavPVRPixels::kETC1:
    case TavPVRPixels::kDXT1: return 4;
    case TavPVRPixels::kUnknown: return 0;
    }
    return 0;
}

bool TavPVR::IsPVRTC(TavPVRPixels p)
{
    return p == TavPVRPixels::kPVRTC2RGB || p == TavPVRPixels::kPVRTC2RGBA || p == TavPVRPixels::kPVRTC4RGB ||
           p == TavPVRPixels::kPVRTC4RGBA;
}

bool TavPVR::IsCompressed(TavPVRPixels p)
{
    return IsPVRTC(p) || p == TavPVRPixels::kETC1 || p == TavPVRPixels::kDXT1 || p == TavPVRPixels::kDXT3 ||
           p == TavPVRPixels::kDXT5;
}

// Adds up the bytes of one level, or of all levels when mipLevel is negative, then multiplies by
// surfaces and faces on request. A 32 x 32 PVRTC texture at 4 bits with 6 levels takes 512 + 128 +
// 32 + 32 + 32 + 32 = 768 bytes.
uint64_t TavPVR::GetTextureDataSize(const TavPVRHeader& header, int32_t mipLevel, bool allSurfaces, bool allFaces)
{
    const TavPVRPixels pixels = GetPixels(header);
    const uint64_t bits = static_cast<uint64_t>(GetBitsPerPixel(pixels));
    const BlockShape block = SmallestBlock(pixels);
    const int32_t first = mipLevel < 0 ? 0 : mipLevel;
    const int32_t last = mipLevel < 0 ? static_cast<int32_t>(header.mipLevelCount) - 1 : mipLevel;
    uint64_t total = 0;
    // The limit of 32 keeps the shifts below defined for 32-bit sides, whatever level count the
    // header gives.
    for (int32_t level = first; level <= last && level < 32; ++level) {
        uint64_t w = header.width >> level, h = header.height >> level, d = header.depth >> level;
        // A side that has halved away to 0 still counts as 1. Rounding to blocks comes after this,
        // so the smallest levels take a whole minimum block.
        w = w ? w : 1, h = h ? h : 1, d = d ? d : 1;
        w = (w + block.width - 1) / block.width * block.width;
        h = (h + block.height - 1) / block.height * block.height;
        total += w * h * d * bits / 8;
    }
    if (allSurfaces)
        total *= header.surfaceCount;
    if (allFaces)
        total *= header.faceCount;
    return total;
}

// Checks a file held in memory and fills outFile only at the very end; on failure it stays in its
// default state. outReason may be null, and is set only on failure.
bool TavPVR::ReadFile(const uint8_t* fileData, size_t fileSize, TavPVRFile& outFile, const char** outReason)
{
    const char* ignored = nullptr;
    const char*& reason = outReason ? *outReason : ignored;
    outFile = TavPVRFile();
    // 44 bytes is the smaller old header; the version 3 branch asks for its own 52.
    if (!fileData || fileSize < 44) {
        reason = "shorter than a PVR header";
        return false;
    }
    TavPVRHeader header;
    size_t dataOffset = 0;
    // The first word tells the generations apart: version 3 starts with its version mark, the old
    // header with its own size.
    if (ReadU32(fileData) == kVersion3) {
        if (fileSize < 52) {
            reason = "shorter than a PVR header";
            return false;
        }
        header.version = kVersion3;
        header.flags = ReadU32(fileData + 4);
        header.pixelFormat = ReadU32(fileData + 8) | (static_cast<uint64_t>(ReadU32(fileData + 12)) << 32);
        header.colourSpace = ReadU32(fileData + 16);
        header.channelType = ReadU32(fileData + 20);
        header.height = ReadU32(fileData + 24);
        header.width = ReadU32(fileData + 28);
        header.depth = ReadU32(fileData + 32);
        header.surfaceCount = ReadU32(fileData + 36);
        header.faceCount = ReadU32(fileData + 40);
        header.mipLevelCount = ReadU32(fileData + 44);
        header.metadataSize = ReadU32(fileData + 48);
        // Compared by subtraction, which cannot wrap since fileSize is at least 52 here; adding 52
        // to a huge metadata size could.
        if (header.metadataSize > fileSize - 52) {
            reason = "PVR metadata runs past the end of the file";
            return false;
        }
        dataOffset = 52 + static_cast<size_t>(header.metadataSize);
    } else {
        TavPVRLegacyHeader legacy;
        legacy.headerSize = ReadU32(fileData);
        if (legacy.headerSize != 52 && legacy.headerSize != 44) {
            reason = "not a PVR file (unknown header)";
            return false;
        }
        // A file of 44 to 51 bytes can claim the 52-byte header, whose last two fields would then
        // be read past its end.
        if (legacy.headerSize > fileSize) {
            reason = "shorter than a PVR header";
            return false;
        }
        legacy.height = ReadU32(fileData + 4);
        legacy.width = ReadU32(fileData + 8);
        legacy.mipMapCount = ReadU32(fileData + 12);
        legacy.flags = ReadU32(fileData + 16);
        legacy.dataSize = ReadU32(fileData + 20);
        legacy.bitsPerPixel = ReadU32(fileData + 24);
        legacy.redMask = ReadU32(fileData + 28);
        legacy.greenMask = ReadU32(fileData + 32);
        legacy.blueMask = ReadU32(fileData + 36);
        legacy.alphaMask = ReadU32(fileData + 40);
        if (legacy.headerSize == 52) {
            legacy.magic = ReadU32(fileData + 44);
            legacy.surfaceCount = ReadU32(fileData + 48);
            if (legacy.magic != 0x21525650) { // "PVR!"
                reason = "not a PVR file (bad magic)";
                return false;
            }
        }
        ConvertLegacyHeader(legacy, header);
        dataOffset = legacy.headerSize;
    }
    // Also catches an old header whose level count wrapped to 0 when 1 was added.
    if (header.mipLevelCount == 0)
        header.mipLevelCount = 1;
    if (header.surfaceCount == 0)
        header.surfaceCount = 1;
    const TavPVRPixels pixels = GetPixels(header);
    if (pixels == TavPVRPixels::kUnknown) {
        reason = "unsupported PVR pixel format";
        return false;
    }
    if (header.width < 1 || header.height < 1 || header.width > static_cast<uint32_t>(kTavMaxImageSide) ||
        header.height > static_cast<uint32_t>(kTavMaxImageSide)) {
        reason = "PVR size out of range";
        return false;
    }
    if (header.depth != 1) {
        reason = "PVR volume textures are not supported";
        return false;
    }
    if (header.surfaceCount > 1) {
        reason = "PVR texture arrays are not supported";
        return false;
    }
    if (header.faceCount != 1 && header.faceCount != 6) {
        reason = "PVR face count is neither 1 nor 6";
        return false;
    }
    // Counts the halvings of the longer side down to 1: 8 x 2 allows 8, 4, 2, 1, so 4 levels.
    uint32_t largest = header.width > header.height ? header.width : header.height;
    uint32_t possibleLevels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++possibleLevels;
    }
    if (header.mipLevelCount > possibleLevels) {
        reason = "PVR has more mip levels than its size allows";
        return false;
    }
    if (IsPVRTC(pixels)) {
        // The twiddled block order only covers power-of-two block grids.
        const BlockShape block = SmallestBlock(pixels);
        const uint32_t w = (header.width + block.width - 1) / block.width * block.width;
        const uint32_t h = (header.height + block.height - 1) / block.height * block.height;
        const uint32_t blockWidth = (pixels == TavPVRPixels::kPVRTC2RGB || pixels == TavPVRPixels::kPVRTC2RGBA) ? 8 : 4;
        // Tests the padded grid, not the stated size: at 4 bits a width of 5 pads to 8, or 2
        // blocks, and passes, while 24 gives 6 blocks and is refused.
        if (!IsPowerOfTwo(w / blockWidth) || !IsPowerOfTwo(h / 4)) {
            reason = "PVRTC size is not a power of two";
            return false;
        }
    }
    // Must follow the checks above: with sides, depth, faces and levels bounded, the 64-bit sum
    // cannot overflow and make a short file look long enough.
    const uint64_t needed = GetTextureDataSize(header, -1, true, true);
    if (dataOffset > fileSize || needed > fileSize - dataOffset) {
        reason = "PVR level data runs past the end of the file";
        return false;
    }
    outFile.header = header;
    outFile.pixels = pixels;
    // Points into the caller's buffer, which must outlive outFile. dataSize runs to the end of the
    // file and may exceed what the levels need.
    outFile.data = fileData + dataOffset;
    outFile.dataSize = fileSize - dataOffset;
    return true;
}

// Decodes one level to tightly packed RGBA rows. The function has no sizes to check, so data must
// cover the padded grid at 8 bytes a block, and output width x height x 4 bytes. A 5 x 5 image at
// 4 bits pads to 8 x 8: 2 x 2 blocks, 32 bytes in, 100 out.
bool TavPVR::DecompressPVRTC(const uint8_t* data, bool twoBitsPerPixel, int32_t width, int32_t height,
                             uint8_t* output)
{
    if (width < 1 || height < 1)
        return false;
    const uint32_t minWidth = twoBitsPerPixel ? 16 : 8;
    const uint32_t paddedW = (static_cast<uint32_t>(width) + minWidth - 1) / minWidth * minWidth;
    const uint32_t paddedH = (static_cast<uint32_t>(height) + 7) / 8 * 8;
    const uint32_t blocksX = paddedW / (twoBitsPerPixel ? 8 : 4);
    const uint32_t blocksY = paddedH / 4;
    // Twiddle would place blocks outside the data for other grids, so nothing is decoded or
    // written for them.
    if (!IsPowerOfTwo(blocksX) || !IsPowerOfTwo(blocksY))
        return false;
    // Pixels outside a small image's own area only feed the blending at its
    // edges, so they are never written: the crop costs nothing.
    const PVRTCDecoder decoder(data, twoBitsPerPixel, blocksX, blocksY);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            decoder.Pixel(x, y, output + (static_cast<size_t>(y) * width + x) * 4);
    return true;
}
