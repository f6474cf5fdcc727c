#pragma once

// Software decoding of S3TC (DXT1, DXT3, DXT5) block data.

#include <cstddef>
#include <cstdint>

enum : int32_t {
    kTavDXT1 = 1,
    kTavDXT3 = 2,
    kTavDXT5 = 4,
};

// Bytes of block data a width x height image needs: ceil(w/4) x ceil(h/4)
// blocks of 8 (DXT1) or 16 bytes (DXT3, DXT5). 0 for a side below 1.
size_t TavDXTDataSize(int32_t width, int32_t height, int32_t flags);

// Decodes 4 x 4 blocks in row-major order into width x height RGBA 8888
// pixels (rows of width x 4 bytes, top first). The blocks must hold
// TavDXTDataSize bytes. Only the low three bits of the flags count: 2 is
// DXT3, 4 DXT5, anything else DXT1. Pixels of edge blocks outside the image
// are skipped.
void DecompressDXTImage(uint8_t* output, int32_t width, int32_t height, const uint8_t* blocks, int32_t flags);

// One DXT colour block (8 bytes) into a 4 x 4 RGBA palette-decoded block
// (64 bytes, rows of 16). DXT1 uses the three-colour mode with transparent
// black when its first colour is not greater than its second.
void TavDecodeDXTColourBlock(uint8_t* outBlock, const uint8_t* colourBlock, bool dxt1);
// The 8-byte interpolated alpha block of DXT5 (and ATC's interpolated alpha)
// into the alpha bytes of a decoded 4 x 4 block.
void TavDecodeDXT5AlphaBlock(uint8_t* ioBlock, const uint8_t* alphaBlock);
// The 8-byte explicit 4-bit alpha block of DXT3 (and ATC's explicit alpha).
void TavDecodeDXT3AlphaBlock(uint8_t* ioBlock, const uint8_t* alphaBlock);
