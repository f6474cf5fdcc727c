#include "PlatformImage.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A small baseline JPEG, made in memory.
std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(width * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width * 3; ++x)
            row[x] = static_cast<uint8_t>(x * 7 + y * 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(PlatformImageTest, DamagedJpegsAreRefusedWithoutLeaking)
{
    tavtest::TempDir dir;
    const std::vector<uint8_t> good = MakeJpeg(40, 24);
    ASSERT_GT(good.size(), 4u);
    WriteFile(dir.Path() / "good.jpg", good);
    const auto image = platform::shell::LoadPlatformImage(dir.Path() / "good.jpg");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 40u);
    EXPECT_EQ(image->height, 24u);

    // Damage found only once the rows are read: a second scan header after
    // the only scan, where the end marker should be. The decoder stops with
    // an error after the rows were allocated; the leak checker of the
    // sanitised build sees anything left behind.
    size_t scan = 0;
    for (size_t i = 0; i + 1 < good.size(); ++i) {
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    }
    ASSERT_NE(scan, 0u);
    std::vector<uint8_t> twoScans(good.begin(), good.end() - 2); // without the end marker
    twoScans.insert(twoScans.end(), good.begin() + static_cast<std::ptrdiff_t>(scan), good.end());
    // And one cut inside its header.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(scan + 3));
    const std::vector<uint8_t>* damaged[] = {&twoScans, &cut};
    for (const auto* bytes : damaged) {
        WriteFile(dir.Path() / "bad.jpg", *bytes);
        std::string error;
        EXPECT_FALSE(platform::shell::LoadPlatformImage(dir.Path() / "bad.jpg", &error).has_value());
        EXPECT_EQ(error.rfind("JPEG: ", 0), 0u) << error;
    }
}

} // namespace
