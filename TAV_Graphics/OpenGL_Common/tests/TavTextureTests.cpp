// Textures on the call recorder: formats, levels, locks, and the image-file
// loaders' GL calls.

#include "DeviceTestSupport.h"
#include "ImageFixtures.h"
#include "TavTexture.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using namespace imagefixtures;
using TextureRec = TavGLRecorder;

// Runs texture creation, locking and file loading against a recorder in place of the GL, and
// compares the exact calls, the uploaded bytes and the device's count of GPU memory. Start brings
// the device up with a chosen extension string, which decides whether compressed data is uploaded
// as it is or decoded first. Most files are built in memory and passed as bytes; the last tests
// write them to a temporary directory and let the loader find them through TavFile. A refused file
// must give a null texture and leave the memory count unchanged, whereas a caller's own mistake
// ends the program.
TavMemoryId g_textureTestId("Texture Tests");

TEST_F(RecordedDeviceTest, FormatTable)
{
    Start("GL_OES_compressed_ETC1_RGB8_texture");
    struct Case {
        int32_t format;
        int32_t width, height;
        uint64_t bytes;
        uint8_t supported;
    };
    // Sizes round up to whole blocks: format 73 at 5 x 5 takes 2 x 2 blocks of 8 bytes, 32 in all,
    // while format 14 at 3 x 3 is plainly 9 * 2 = 18. Format 68 at 4 x 4 also counts 32, as its
    // size has a minimum of 2 x 2 blocks. Formats 0, 78 and 28 have no size and give 0.
    const Case cases[] = {
        {3, 4, 2, 32, 1},  {2, 3, 1, 9, 1},    {14, 3, 3, 18, 1}, {25, 6, 6, 32, 0},  {27, 1, 1, 16, 0},
        {68, 4, 4, 32, 0}, {70, 8, 8, 32, 0},  {72, 8, 4, 16, 1}, {73, 5, 5, 32, 0},  {0, 4, 4, 0, 0},
        {78, 4, 4, 0, 0},  {28, 4, 4, 0, 0},   {10, 5, 5, 25, 1}, {53, 2, 2, 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TavGraphicsDevice::GetTextureLevelBytes(c.format, c.width, c.height), c.bytes) << c.format;
        // Size and support are separate answers: format 25 has a size of 32 bytes here but is not
        // supported under this extension string.
        EXPECT_EQ(TavGraphicsDevice::IsTextureFormatSupported(c.format), c.supported) << c.format;
    }
    // The RGB formats upload with matching internal format and format.
    for (int32_t format : {2, 4, 7, 9}) {
        // OpenGL ES 2 refuses an upload whose internal format and format differ.
        EXPECT_EQ(TavGraphicsDevice::GetTextureInternalFormat(format), static_cast<uint32_t>(GL_RGB));
        EXPECT_EQ(TavGraphicsDevice::GetTextureGLFormat(format), static_cast<uint32_t>(GL_RGB));
    }
    // A format number with no GL counterpart gives an error value, which a caller can tell from a
    // real format.
    EXPECT_EQ(TavGraphicsDevice::GetTextureInternalFormat(42), static_cast<uint32_t>(GL_INVALID_ENUM));
}

TEST_F(RecordedDeviceTest, DxtNeedsItsExtension)
{
    Start("GL_EXT_texture_compression_s3tc");
    EXPECT_EQ(TavGraphicsDevice::IsTextureFormatSupported(29), 1);
    EXPECT_EQ(TavGraphicsDevice::IsTextureFormatSupported(31), 1);
    // Format 72 was supported in the table above, where the ETC1 extension was present. The answer
    // follows the string given to Start.
    EXPECT_EQ(TavGraphicsDevice::IsTextureFormatSupported(72), 0);
}

TEST_F(RecordedDeviceTest, MipChainLevelsAndAccounting)
{
    Start();
    const int64_t before = TavGraphicsDevice::GetRegisteredGPUBytes();
    TavTexture* texture = TavTexture::Create(&g_textureTestId, "chain", 64, 32, 3, 3, 0, 0);
    // At 4 bytes a pixel the levels take 64 * 32 * 4 = 8192, 32 * 16 * 4 = 2048 and 16 * 8 * 4 =
    // 512 bytes, together 10752.
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes() - before, 10752);
    // Each level is defined once, largest first. The last recorded argument is 0 because no pixels
    // are given; uploads from a file show 1 there.
    EXPECT_EQ(gl.Only({"glTexImage2D"}),
              (std::vector<std::string>{TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, 0),
                                        TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 1, GL_RGBA, 32, 16, 0, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, 0),
                                        TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 2, GL_RGBA, 16, 8, 0, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, 0)}));
    EXPECT_EQ(texture->minFilter, static_cast<uint32_t>(GL_LINEAR_MIPMAP_NEAREST));
    TavTexture::Destroy(texture);
    // Destroy has to give back exactly what Create counted, or the total would drift over a
    // program's run.
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes(), before);
}

TEST_F(RecordedDeviceTest, LockingASmallCompressedLevel)
{
    Start("GL_EXT_texture_compression_s3tc");
    TavTexture* texture = TavTexture::Create(&g_textureTestId, "dxt", 16, 16, 3, 29, 0, 0);
    EXPECT_EQ(gl.Count("glTexImage2D"), 0u); // compressed levels are defined by their uploads
    // Level 2 of a 16 x 16 texture is 4 x 4, a single DXT1 block of 8 bytes, so the pitch is 8 as
    // well.
    auto* bytes = static_cast<uint8_t*>(texture->Lock(2));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(texture->lockPitch, 8);
    // The lock hands out a buffer much larger than the 8 bytes this level needs, filled with 0xFF.
    // Reading index 511 relies on it having at least 512 bytes.
    EXPECT_EQ(bytes[511], 0xFF);
    texture->Unlock();
    // The upload takes the level's real size, 8 bytes, and not the size of the lock's buffer.
    EXPECT_EQ(gl.Last("glCompressedTexImage2D"),
              TextureRec::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 2, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8));
    // Level numbers start at 0, so -1 stands for nothing locked.
    EXPECT_EQ(texture->lockedLevel, -1);
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, FiltersAreSentOnlyWhenTheyChange)
{
    Start();
    TavTexture* texture = TavTexture::Create(&g_textureTestId, "filters", 8, 8, 1, 3, 0, 0);
    // Creating the texture sends its first parameters; they are dropped so that the counts below
    // belong to SetFilter alone.
    gl.ClearCalls();
    // A texture with one level already starts with linear filters, so this call has nothing to
    // send.
    texture->SetFilter(GL_LINEAR, GL_LINEAR);
    EXPECT_EQ(gl.Count("glTexParameteri"), 0u);
    // The first argument is the magnifying filter. The minifying one stays linear, so a single
    // call goes out.
    texture->SetFilter(GL_NEAREST, GL_LINEAR);
    EXPECT_EQ(gl.Only({"glTexParameteri"}),
              (std::vector<std::string>{TextureRec::Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)}));
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, ImageFilesWrapByTheirSize)
{
    Start();
    for (int width : {100, 64}) {
        const Bytes file = Tga(width, 64, Bytes(width * 64 * 4, 0x80));
        TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "a.tga", 0, 80, file.data(), file.size(), 1);
        ASSERT_NE(texture, nullptr);
        // OpenGL ES 2 can sample a texture whose sides are not powers of two only when it is
        // clamped. A width of 100 therefore clamps and 64 may repeat.
        const GLenum wrap = width == 100 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        EXPECT_EQ(texture->wrapS, wrap);
        // The field alone would not show that GL was told, so the recorded call is looked for too.
        EXPECT_THAT(gl.calls, testing::Contains(TextureRec::Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap)));
        gl.ClearCalls();
        EXPECT_EQ(texture->notPowerOfTwo, width == 100);
        EXPECT_EQ(texture->format, 3);
        TavTexture::Destroy(texture);
    }
}

TEST_F(RecordedDeviceTest, RequestedFormatsAreConverted)
{
    Start();
    // The two alphas lie on either side of the point where the single alpha bit turns on: 64 gives
    // 0 and 65 gives 1.
    const Bytes file = Tga(2, 1, Bytes{255, 255, 255, 64, 255, 255, 255, 65});
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "b.TGA", 0, 15, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gl.Last("glTexImage2D"),
              TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 1));
    // Two pixels of 16 bits make 4 bytes. This is an ASSERT because the copy below reads that
    // many.
    ASSERT_EQ(gl.textureUploads.back().size(), 4u);
    uint16_t words[2];
    // Copying avoids reading 16-bit words through a byte pointer, which may be unaligned.
    std::memcpy(words, gl.textureUploads.back().data(), 4);
    // The white channels fill the upper 15 bits and alpha is the lowest, so the words differ in
    // their last bit alone.
    EXPECT_EQ(words[0], 0xFFFE);
    EXPECT_EQ(words[1], 0xFFFF);
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, DdsRgbWithoutAlphaUploadsAsRgb)
{
    Start();
    // Stored red first without alpha: two pixels.
    const Bytes file = Dds(2, 1, 1, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, Bytes{10, 20, 30, 0, 40, 50, 60, 0});
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "c.dds", 0, 80, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, 7);
    EXPECT_EQ(gl.Last("glTexImage2D"),
              TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, 1));
    // The unused fourth byte of each pixel is dropped, which packs 8 stored bytes into 6.
    EXPECT_EQ(gl.textureUploads.back(), (Bytes{10, 20, 30, 40, 50, 60}));
    // The caller's bytes are left as they were.
    EXPECT_EQ(file[128], 10);
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, DdsBlueFirstWithAlphaIsSwizzled)
{
    Start();
    const Bytes file =
        Dds(1, 1, 1, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, Bytes{30, 20, 10, 99});
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "d.dds", 0, 80, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, 6);
    // The stored 30, 20, 10 is blue, green, red. The outer two change places, while green and the
    // alpha of 99 stay.
    EXPECT_EQ(gl.textureUploads.back(), (Bytes{10, 20, 30, 99}));
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, DdsDxtIsDecodedWithoutTheExtensionAndUploadedWithIt)
{
    // 8 x 8 DXT1 with 4 levels: 4 + 1 + 1 + 1 blocks.
    const Bytes file = Dds(8, 8, 4, 0x4, Code("DXT1"), 0, 0, 0, 0, 0, Dxt1Solid(0xF800, 7));
    // The same file takes both paths. The device is started and stopped in each pass because the
    // extension string is given to Start.
    for (bool extension : {false, true}) {
        Start(extension ? "GL_EXT_texture_compression_s3tc" : "");
        TavTexture* texture =
            TavTexture::CreateFromFile(&g_textureTestId, "e.dds", 0, 80, file.data(), file.size(), 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->levelCount, 4);
        if (extension) {
            EXPECT_EQ(texture->format, 29);
            // With the extension each level is uploaded as stored, one call for each of the 4
            // levels.
            EXPECT_EQ(gl.Only({"glCompressedTexImage2D"}).size(), 4u);
            // Level 3 is 1 x 1 but still carries a whole block, hence 8 bytes.
            EXPECT_EQ(gl.Last("glCompressedTexImage2D"),
                      TextureRec::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 3, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 1, 1, 0, 8));
        } else {
            EXPECT_EQ(texture->format, 3);
            EXPECT_EQ(gl.Count("glCompressedTexImage2D"), 0u);
            EXPECT_EQ(gl.Last("glTexImage2D"),
                      TextureRec::Call("glTexImage2D", GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 1));
            // Of the last decoded block only the one pixel inside the 1 x 1 level is kept, so the
            // upload is 4 bytes. 0xF800 has the five red bits set and the rest clear.
            EXPECT_EQ(gl.textureUploads.back(), (Bytes{255, 0, 0, 255}));
        }
        TavTexture::Destroy(texture);
        Stop();
    }
}

TEST_F(RecordedDeviceTest, PvrLevelsToSkip)
{
    Start();
    // 4 x 4 RGBA with 3 levels: 16 + 4 + 1 pixels.
    Bytes data((16 + 4 + 1) * 4);
    // Each byte holds its own offset, and 84 bytes stay below 256, so a first byte tells which
    // level it came from.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const Bytes file = Pvr3(kPvrRGBA8888, 4, 4, 3, 1, data);
    struct Case {
        int32_t skip;
        int32_t levels, width;
    };
    // Skipping 1 of 3 levels leaves 2, starting at width 2. Skipping 5 is more than the file has,
    // so the last level, 1 x 1, is kept.
    for (const Case& c : {Case{1, 2, 2}, Case{5, 1, 1}, Case{0, 3, 4}}) {
        gl.textureUploads.clear();
        TavTexture* texture =
            TavTexture::CreateFromFile(&g_textureTestId, "f.pvr", c.skip, 80, file.data(), file.size(), 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->levelCount, c.levels) << c.skip;
        EXPECT_EQ(texture->width, c.width) << c.skip;
        // This must stop the test on a mismatch, as the next check reads the first upload.
        ASSERT_EQ(gl.textureUploads.size(), static_cast<size_t>(c.levels));
        // Level 0 of the texture is the file's first used level.
        const size_t offset = c.skip == 0 ? 0 : (c.skip == 1 ? 64 : 80);
        // Level 0 is 16 * 4 = 64 bytes and level 1 is 4 * 4 = 16, so the levels start at bytes 0,
        // 64 and 80.
        EXPECT_EQ(gl.textureUploads.front()[0], data[offset]) << c.skip;
        // A mipmap filter needs further levels to pick from, so a texture left with one level gets
        // the plain linear filter.
        EXPECT_EQ(texture->minFilter,
                  static_cast<uint32_t>(c.levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
        TavTexture::Destroy(texture);
    }
}

TEST_F(RecordedDeviceTest, PvrtcIsDecodedWithoutDeviceSupport)
{
    Start();
    Bytes blocks(4 * 8, 0);
    // All 4 blocks are given the same colours, so blending between neighbours cannot change the
    // result.
    for (int i = 0; i < 4; ++i)
        Put32(blocks, i * 8 + 4, 0x8000u | (0xFFFFu << 16)); // A black, B white, modulation 0
    const Bytes file = Pvr3(3, 8, 8, 1, 1, blocks);
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "g.pvr", 0, 80, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, 3);
    EXPECT_EQ(gl.Count("glCompressedTexImage2D"), 0u);
    // The 32 stored bytes grow to 256 once decoded.
    EXPECT_EQ(gl.textureUploads.back().size(), 8u * 8u * 4u);
    EXPECT_EQ(gl.textureUploads.back()[3], 255);
    TavTexture::Destroy(texture);
    // The device is brought up again with the PVRTC extension, so the same file now has to take
    // the compressed path.
    Stop();

    Start("GL_IMG_texture_compression_pvrtc");
    texture = TavTexture::CreateFromFile(&g_textureTestId, "g.pvr", 0, 80, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    // Format 68 keeps the blocks, and the 32 bytes recorded below are the file's 4 blocks of 8.
    EXPECT_EQ(texture->format, 68);
    EXPECT_EQ(gl.Last("glCompressedTexImage2D"),
              TextureRec::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 8, 8, 0, 32));
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, LegacyPvrCubeMap)
{
    Start();
    // The older header is written by hand as little-endian words. Byte 0 holds the header's own
    // size, bytes 4 and 8 the sides of 2, and byte 48 the number of faces.
    Bytes file(52, 0);
    Put32(file, 0, 52);
    Put32(file, 4, 2);
    Put32(file, 8, 2);
    Put32(file, 16, 0x12 | 0x1000);
    Put32(file, 44, 0x21525650);
    Put32(file, 48, 6);
    // Growing the vector keeps the header and appends the six faces, each 2 * 2 * 4 = 16 bytes.
    file.resize(52 + 6 * 16, 0x11);
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "h.pvr", 0, 80, file.data(), file.size(), 1);
    ASSERT_NE(texture, nullptr);
    // Each face is an image of its own in GL, so one level of a cube map takes six uploads.
    EXPECT_EQ(gl.Count("glTexImage2D"), 6u);
    // The six face targets have consecutive values, so the sixth face of the file goes to
    // POSITIVE_X + 5.
    EXPECT_EQ(gl.Last("glTexImage2D"), TextureRec::Call("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5, 0, GL_RGBA, 2, 2,
                                                 0, GL_RGBA, GL_UNSIGNED_BYTE, 1));
    TavTexture::Destroy(texture);
}

TEST_F(RecordedDeviceTest, ExtensionsAreComparedWithoutCase)
{
    Start();
    const Bytes file = Jpeg(8, 8, 10, 200, 30);
    // The spellings differ in case and between jpg and jpeg, but all of them have to reach the
    // same loader.
    for (const char* path : {"photo.JPG", "photo.Jpeg", "photo.jpeg"}) {
        TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, path, 0, 80, file.data(), file.size(), 1);
        EXPECT_NE(texture, nullptr) << path;
        TavTexture::Destroy(texture);
    }
}

TEST_F(RecordedDeviceTest, RefusedFilesLeaveNothing)
{
    Start();
    struct Case {
        const char* path;
        Bytes file;
    };
    const Bytes png = Png(2, 2, Bytes(16, 7));
    // The first row holds a well-formed TGA and is refused for its name alone. Others fall just
    // short: 127 bytes is one less than a DDS header with its magic, the d.dds chain needs 7
    // blocks and has 6, and the e.pvr levels need 84 bytes and have 83.
    std::vector<Case> cases = {
        {"a.bmp", Tga(1, 1, Bytes(4, 1))},
        {"a.tga", Bytes(10, 0)},
        {"a.png", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"a.jpg", Bytes(20, 0xFF)},
        {"a.tif", Bytes(40, 0)},
        {"a.pvr", Bytes(60, 0)},
        {"a.dds", Bytes(127, 0)},
        // A red-only float DDS has no texture format here.
        {"b.dds", Dds(1, 1, 1, 0x40, 0, 32, 0xFFFFFFFFu, 0, 0, 0, Bytes(4, 0))},
        // A mip-mapped DDS must have power-of-two sides.
        {"c.dds", Dds(6, 4, 2, 0x4, Code("DXT1"), 0, 0, 0, 0, 0, Dxt1Solid(0, 4))},
        // Level data past the end.
        {"d.dds", Dds(8, 8, 4, 0x4, Code("DXT1"), 0, 0, 0, 0, 0, Dxt1Solid(0, 6))},
        {"e.pvr", Pvr3(kPvrRGBA8888, 4, 4, 3, 1, Bytes(83, 0))},
    };
    const int64_t before = TavGraphicsDevice::GetRegisteredGPUBytes();
    gl.ClearCalls();
    for (const Case& c : cases) {
        // Capturing afresh for each file ties the message to the path that caused it.
        testing::internal::CaptureStderr();
        TavTexture* texture =
            TavTexture::CreateFromFile(&g_textureTestId, c.path, 0, 80, c.file.data(), c.file.size(), 1);
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr) << c.path;
        EXPECT_THAT(output, testing::HasSubstr(c.path));
        EXPECT_THAT(output, testing::HasSubstr("refused"));
    }
    // The calls were cleared before the loop, so this shows that a file is refused before any GL
    // texture is made for it.
    EXPECT_EQ(gl.Count("glGenTextures"), 0u);
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes(), before);
}

} // namespace

namespace {

// Every truncation and a spread of bit flips of one file of each kind, through
// the texture loader: each either loads or is refused, and leaves no GPU bytes
// behind once destroyed.
TEST_F(RecordedDeviceTest, HostileVariantsOfEveryKind)
{
    Start();
    Bytes pvrtc(4 * 8, 0);
    for (int i = 0; i < 4; ++i)
        Put32(pvrtc, i * 8 + 4, 0x8000u | (0xFFFFu << 16));
    Bytes rgba(4 * 3 * 4);
    // The multiplier spreads the values so that neighbouring pixels differ; the cast wraps them
    // into a byte.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13);
    struct Kind {
        const char* path;
        Bytes file;
    };
    // The data sizes fit the headers, so each variant starts from a complete file. DXT5 takes 4
    // blocks of 16 bytes and then 3 more, 112 in all; the 4 x 2 DDS takes 32 + 8 = 40; the cube
    // PVR takes 21 pixels * 4 bytes * 6 faces.
    const Kind kinds[] = {
        {"v.tga", Tga(4, 3, rgba, true)},
        {"v.tga", Tga(4, 3, rgba, false)},
        {"v.dds", Dds(8, 8, 4, 0x4, Code("DXT5"), 0, 0, 0, 0, 0, Bytes(64 + 16 * 3, 0x5A))},
        {"v.dds", Dds(4, 2, 2, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, Bytes(40, 0x33))},
        {"v.pvr", Pvr3(3, 8, 8, 1, 1, pvrtc)},
        {"v.pvr", Pvr3(kPvrRGBA8888, 4, 4, 3, 6, Bytes(21 * 4 * 6, 0x44))},
        {"v.png", Png(4, 3, rgba)},
        {"v.jpg", Jpeg(9, 5, 1, 2, 3)},
    };
    const int64_t before = TavGraphicsDevice::GetRegisteredGPUBytes();
    size_t variants = 0, loaded = 0;
    testing::internal::CaptureStderr(); // one refusal line each
    for (const Kind& kind : kinds) {
        // Either outcome is accepted, but a texture that does load must have a real size and at
        // least one level. One level is asked to be skipped, so files with a single level go
        // through that limit too.
        auto attempt = [&](const Bytes& bytes) {
            TavTexture* texture =
                TavTexture::CreateFromFile(&g_textureTestId, kind.path, 1, 80, bytes.data(), bytes.size(), 1);
            ++variants;
            if (texture) {
                ++loaded;
                EXPECT_GT(texture->width, 0);
                EXPECT_GT(texture->levelCount, 0);
                TavTexture::Destroy(texture);
            }
            // The recorder would otherwise keep the calls and pixels of thousands of attempts.
            gl.ClearCalls();
            gl.textureUploads.clear();
        };
        // The cuts run from no bytes at all up to one byte short of the full file.
        for (size_t cut = 0; cut < kind.file.size(); ++cut)
            attempt(Bytes(kind.file.begin(), kind.file.begin() + cut));
        // The first 160 bytes cover a whole DDS header and some of the data behind it. Changing
        // every byte of the larger files would add little but time.
        for (size_t byte = 0; byte < kind.file.size() && byte < 160; ++byte) {
            // A low, a middle and a high bit give small and large changes to a field; 0xFF below
            // pushes it towards its limit.
            for (int bit : {0, 3, 7}) {
                Bytes flipped = kind.file;
                flipped[byte] ^= static_cast<uint8_t>(1 << bit);
                attempt(flipped);
            }
            Bytes high = kind.file;
            high[byte] = 0xFF;
            attempt(high);
        }
    }
    // A capture must be ended before another can start. The text itself is not needed.
    testing::internal::GetCapturedStderr();
    // Each file gives one variant for each of its bytes and four for each of its first 160. The
    // DXT5 file alone, 240 bytes long, gives 240 + 640 = 880. The floor notices if the loops stop
    // covering the files.
    EXPECT_GT(variants, 3000u);
    // Without this the test would also pass if the loader refused everything.
    EXPECT_GT(loaded, 0u);
    EXPECT_EQ(TavGraphicsDevice::GetRegisteredGPUBytes(), before);
}

} // namespace

namespace {

TEST(TavTextureDeathTest, CallerErrorsStop)
{
    const uint8_t pixel[4] = {};
    // EXPECT_DEATH runs the statement in a child process, so the stop does not end the test run,
    // and matches the text against what the child wrote to stderr.
    EXPECT_DEATH(TavTexture::CreateConvertedImageFormatData(3, pixel, 1, 1, 4), "no conversion from RGBA 8888");
    // Format 28 has no size and no support in the format table, so there is nothing to create it
    // with.
    EXPECT_DEATH(TavTexture::Create(&g_textureTestId, "none", 4, 4, 1, 28, 0, 0), "is not available");
}

} // namespace

#include "TavFile.h"
#include "TempDir.h"

#include <fstream>

namespace {

TEST_F(RecordedDeviceTest, ATgaRequestServedByAPvrFileUsesThePvrLoader)
{
    // Declared first, the directory outlives the file system's shutdown at the end of the test.
    tavtest::TempDir dir;
    const Bytes pvr = Pvr3(kPvrRGBA8888, 2, 2, 1, 1, Bytes(16, 0x7F));
    {
        // The inner scope closes the stream, so the bytes are on disk before the loader opens the
        // file. Binary mode keeps them from being changed as text.
        std::ofstream out(dir.Path() / "crate.pvr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(pvr.data()), static_cast<std::streamsize>(pvr.size()));
    }
    TavFile::SetResourceDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    // A request for a tga is now tried as a pvr of the same base name. The directory holds no
    // crate.tga, so the load below succeeds only through this rule.
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    Start();
    // Null data with size 0 makes the loader read the file itself through TavFile.
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "crate.tga", 0, 80, nullptr, 0, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 2);
    // The PVR's 16 pixel bytes arrive unchanged, which shows that the loader went by the file
    // found and not by the name asked for.
    EXPECT_EQ(gl.textureUploads.back(), Bytes(16, 0x7F));
    TavTexture::Destroy(texture);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TavTexture::CreateFromFile(&g_textureTestId, "absent.tga", 0, 80, nullptr, 0, 0), nullptr);
    // The message has to give the name the caller used, not the alternative that was tried.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("absent.tga"));
    Stop();
    // The search rule and the file system are shared by the whole process, so they are undone here
    // to keep later tests from being redirected.
    TavFile::ClearFileExtensionSearch();
    TavFile::ShutdownFileSystem();
}

TEST_F(RecordedDeviceTest, ATgaRequestWithoutAPvrBesideItLoadsTheTgaItself)
{
    // The missing alternative is tried first; its failure must not refuse
    // the file that is there.
    tavtest::TempDir dir;
    const Bytes tga = Tga(2, 1, Bytes{1, 2, 3, 255, 4, 5, 6, 255});
    {
        std::ofstream out(dir.Path() / "page.tga", std::ios::binary);
        out.write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
    }
    TavFile::SetResourceDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    // The rule is the same as in the test above, but here the directory holds just the tga.
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    Start();
    TavTexture* texture = TavTexture::CreateFromFile(&g_textureTestId, "page.tga", 0, 80, nullptr, 0, 0);
    ASSERT_NE(texture, nullptr);
    // The sides of 2 and 1 are those of the TGA on disk, so the request fell back to the name it
    // was given.
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture->height, 1);
    TavTexture::Destroy(texture);
    Stop();
    // The shared rule is removed here too, before the file system it applies to is shut down.
    TavFile::ClearFileExtensionSearch();
    TavFile::ShutdownFileSystem();
}

} // namespace
