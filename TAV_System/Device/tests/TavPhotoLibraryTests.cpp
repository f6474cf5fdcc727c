/*
 * Runs the photo library and the camera delegate against the platform shell's album and picker,
 * with image files written on the spot by libpng and libjpeg. The fixture points the album, the
 * documents directory and the camera at one temporary folder per test. A save goes from a
 * "DOCUMENTS:" path through SaveImage to PhotoAlbum::Saved, and GetState tells how it ended. A
 * camera run goes from SetRequest and StartCameraController to the picker that is showing, and its
 * TakePicture or Cancel fills the request record. Album and picker are process-wide, so the
 * fixture clears them around tests.
 */
#include "CameraDelegate.h"
#include "ImagePicker.h"
#include "PhotoAlbum.h"
#include "PlatformImage.h"
#include "TavFile.h"
#include "TavPhotoLibrary.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WritePng(const std::filesystem::path& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    png_image image;
    // The simplified libpng API wants its opaque pointer null before the first call, so the whole
    // struct is zeroed.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, so rgba must hold w * h * 4 bytes.
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Writes a picture of one flat colour. It returns void because ASSERT_NE leaves the function with
// a plain return; after a failed open the calling test goes on.
void WriteJpeg(const std::filesystem::path& path, uint32_t w, uint32_t h, const uint8_t rgb[3])
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that field is set first; the quality then
    // overrides the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(w * 3);
    for (uint32_t x = 0; x < w; ++x)
        std::memcpy(&row[x * 3], rgb, 3);
    // The library advances next_scanline with each row written. The same row buffer serves for the
    // full height.
    while (info.next_scanline < h) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last bytes through the stdio destination, so the file has to stay open
    // until after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

class TavPhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::shell::PhotoAlbum::Reset();
        platform::shell::PhotoAlbum::SetFolder(m_dir.Path() / "Pictures");
        TavFile::SetDocumentsDirectory((m_dir.Path() / "docs").c_str());
        // Makes "docs" along with "Screens"; the file helpers only open files and create no
        // folders.
        std::filesystem::create_directories(Screens());
    }
    void TearDown() override
    {
        platform::shell::PhotoAlbum::Reset();
        // An empty path takes the camera away again, which WithoutACameraThePickerDoesNotStart
        // depends on.
        platform::shell::ImagePicker::SetCameraFile({});
    }
    std::filesystem::path Screens() const { return m_dir.Path() / "docs" / "Screens"; }
    tavtest::TempDir m_dir;
};

TEST_F(TavPhotoLibraryTest, AJpegPhotoIsSavedToTheAlbumAndReadsBack)
{
    const uint8_t colour[3] = {200, 40, 90};
    WriteJpeg(Screens() / "photo.jpg", 64, 48, colour);
    TavPhotoLibrary library;
    EXPECT_EQ(library.GetState(), 0);
    EXPECT_TRUE(library.SaveImage(TavStringT("DOCUMENTS:Screens/photo.jpg")));
    EXPECT_EQ(library.GetState(), 2);

    ASSERT_EQ(platform::shell::PhotoAlbum::Saved().size(), 1u);
    const std::filesystem::path saved = platform::shell::PhotoAlbum::Saved()[0];
    EXPECT_EQ(saved.parent_path(), m_dir.Path() / "Pictures");
    // Equal bytes show that the album holds the file as it was, not a re-encoded picture.
    EXPECT_EQ(ReadBytes(saved), ReadBytes(Screens() / "photo.jpg"));
    auto image = platform::shell::LoadPlatformImage(saved);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(image->height, 48u);
    // Samples the pixel at (30, 20): byte (20 * 64 + 30) * 4 = 5240. JPEG is lossy, so each
    // channel may be off by up to 4.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(image->rgba[(20 * 64 + 30) * 4 + c], colour[c], 4);
    EXPECT_EQ(image->rgba[3], 255);

    library.Reset();
    EXPECT_EQ(library.GetState(), 0);
}

TEST_F(TavPhotoLibraryTest, APngIsSavedWithItsOwnPixels)
{
    // The second pixel has alpha 64 but red 250. Premultiplied colour could not exceed its alpha,
    // so equality also proves that the pixels come back unmultiplied.
    std::vector<uint8_t> rgba = {1, 2, 3, 255, 250, 128, 0, 64};
    ASSERT_TRUE(WritePng(Screens() / "share.png", 2, 1, rgba));
    TavPhotoLibrary library;
    library.SaveImage(TavStringT("DOCUMENTS:Screens/share.png"));
    EXPECT_EQ(library.GetState(), 2);
    auto image = platform::shell::LoadPlatformImage(platform::shell::PhotoAlbum::Saved().at(0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rgba, rgba);
}

TEST_F(TavPhotoLibraryTest, DeniedAccessMissingFilesAndNonPicturesFail)
{
    const uint8_t colour[3] = {1, 2, 3};
    WriteJpeg(Screens() / "photo.jpg", 4, 4, colour);
    std::ofstream(Screens() / "notes.jpg") << "not a picture";
    // Starts like a JPEG but holds no image, so looking at the first bytes alone would not be
    // enough to reject it.
    std::ofstream(Screens() / "cut.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 truncated";

    TavPhotoLibrary library;
    // In order: no such file, text under a picture name, a JPEG cut short, and a path that climbs
    // out of the documents directory.
    const char* failing[] = {"DOCUMENTS:Screens/missing.jpg", "DOCUMENTS:Screens/notes.jpg",
                             "DOCUMENTS:Screens/cut.jpg", "DOCUMENTS:../outside.jpg"};
    for (const char* path : failing) {
        library.SaveImage(TavStringT(path));
        EXPECT_EQ(library.GetState(), 3) << path;
    }
    // photo.jpg is a valid picture, so the refused access is the one reason left for this save to
    // fail.
    platform::shell::PhotoAlbum::SetAccessAllowed(false);
    library.SaveImage(TavStringT("DOCUMENTS:Screens/photo.jpg"));
    EXPECT_EQ(library.GetState(), 3);
    EXPECT_TRUE(platform::shell::PhotoAlbum::Saved().empty());
}

// --- Camera -----------------------------------------------------------------------

TEST_F(TavPhotoLibraryTest, WithoutACameraThePickerDoesNotStart)
{
    CameraDelegate camera;
    EXPECT_FALSE(camera.StartCameraController());
    EXPECT_EQ(platform::shell::ImagePicker::Showing(), nullptr);
}

TEST_F(TavPhotoLibraryTest, APictureComesBackAsPixelsInTheChosenLayout)
{
    // 640 x 480, one half-transparent pixel at (1, 0).
    std::vector<uint8_t> rgba(640 * 480 * 4, 255);
    // Expected bytes are premultiplied by alpha 128: 200 * 128 / 255 = 100, 100 gives 50 and 50
    // gives 25. Format 1 forces alpha to 255, format 2 puts alpha first and format 3 puts it last.
    const uint8_t pixel[4] = {200, 100, 50, 128};
    std::memcpy(&rgba[4], pixel, 4);
    ASSERT_TRUE(WritePng(m_dir.Path() / "camera.png", 640, 480, rgba));
    platform::shell::ImagePicker::SetCameraFile(m_dir.Path() / "camera.png");

    const struct {
        int32_t format;
        uint8_t expected[4];
    } cases[] = {{1, {100, 50, 25, 255}}, {2, {128, 100, 50, 25}}, {3, {100, 50, 25, 128}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        CameraDelegate camera;
        TavCameraPicture request;
        camera.SetRequest(&request);
        camera.SetPixelFormat(c.format);
        ASSERT_TRUE(camera.StartCameraController());
        ASSERT_NE(platform::shell::ImagePicker::Showing(), nullptr);
        EXPECT_FALSE(platform::shell::ImagePicker::Showing()->allowsEditing);
        platform::shell::ImagePicker::Showing()->TakePicture();
        EXPECT_EQ(platform::shell::ImagePicker::Showing(), nullptr);
        // An ASSERT, since the checks below read through request.pixels.
        ASSERT_EQ(request.state, 2);
        EXPECT_EQ(request.width, 640u);
        EXPECT_EQ(request.height, 480u);
        ASSERT_NE(request.pixels, nullptr);
        EXPECT_EQ(std::memcmp(request.pixels + 4, c.expected, 4), 0);
        // Byte 1 of a pixel is red in format 2 and green in the others; opaque white makes it 255
        // in all three.
        EXPECT_EQ(request.pixels[(640 * 480 - 1) * 4 + 1], 255); // last pixel, opaque white
        // The pixels belong to whoever made the request and go back through the delegate's own
        // release function.
        CameraDelegate::FreePixels(request.pixels);
    }
}

TEST_F(TavPhotoLibraryTest, AVideoOrACancelGivesStateThreeAndNoPixels)
{
    std::ofstream(m_dir.Path() / "clip.mp4", std::ios::binary) << "\x00\x00\x00\x18""ftypmp42";
    platform::shell::ImagePicker::SetCameraFile(m_dir.Path() / "clip.mp4");
    CameraDelegate camera;
    TavCameraPicture request;
    camera.SetRequest(&request);
    ASSERT_TRUE(camera.StartCameraController());
    platform::shell::ImagePicker::Showing()->TakePicture();
    EXPECT_EQ(request.state, 3);
    EXPECT_EQ(request.pixels, nullptr);

    // The same delegate takes a second record after the first one failed, so a failure does not
    // use it up.
    TavCameraPicture cancelled;
    camera.SetRequest(&cancelled);
    ASSERT_TRUE(camera.StartCameraController());
    platform::shell::ImagePicker::Showing()->Cancel();
    EXPECT_EQ(cancelled.state, 3);
    EXPECT_EQ(platform::shell::ImagePicker::Showing(), nullptr);
}

TEST(CameraDelegateTest, AnUnknownPixelFormatStopsTheProcess)
{
    // One pixel with its four bytes, so the format is the only thing wrong with the call.
    // EXPECT_DEATH runs it in a child process and matches the message against the pattern.
    platform::shell::PlatformImage image;
    image.width = 1;
    image.height = 1;
    image.rgba = {1, 2, 3, 4};
    EXPECT_DEATH(CameraDelegate::MakePixels(image, 4), "pixel format 4");
}

} // namespace
