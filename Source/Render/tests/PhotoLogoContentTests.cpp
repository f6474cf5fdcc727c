// The two photo logos the bundle carries, read the way the photo code reads
// them: through the engine's file system by their "Media\UI\PhotoOverlay"
// names.

#include "TavFile.h"
#include "TavRGBAImage.h"
#include "TavTGA.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words a logo's picture is drawn with, its lines joined by a space.
std::string LogoWords(const char* description)
{
    const std::string text = ReadText(std::string(TAV_CONTENT_DIR) + "/UI/PhotoOverlay/" + description);
    const std::regex word("\"type\": *\"text\", *\"text\": *\"([^\"]*)\"");
    std::string words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words += (words.empty() ? "" : " ") + (*it)[1].str();
    return words;
}

// A photo carries the game's name where a shared picture shows it: the same
// name the title bar and the credits give the game (and the photo's share
// text, "A photo from ..."), not another.
TEST(PhotoLogoContent, BothLogosReadTheGamesNameAsTheTitleBarShowsIt)
{
    const std::string texts = ReadText(std::string(TAV_CONTENT_DIR) + "/Translations/Texts.json");
    std::smatch title;
    ASSERT_TRUE(std::regex_search(texts, title, std::regex("\"TXT_CANVAS_TITLE\": *\\{\"US ENGLISH\": *\"([^\"]*)\"")));
    EXPECT_EQ(title[1].str(), "Tumbo's Dojo");
    for (const char* logo : {"BT_logo_small.tga.image.json", "BT_logo_large.tga.image.json"})
        EXPECT_EQ(LogoWords(logo), title[1].str()) << logo;
}

TEST(PhotoLogoContent, BothLogosAreTransparentOutsideTheirRoundedPanel)
{
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    struct Logo {
        const char* path;
        int32_t width;
        int32_t height;
    };
    const Logo logos[] = {{"Media\\UI\\PhotoOverlay\\BT_logo_small.tga", 160, 48},
                          {"Media\\UI\\PhotoOverlay\\BT_logo_large.tga", 320, 96}};
    for (const Logo& logo : logos) {
        TavRGBAImage image;
        int32_t bytesPerPixel = 0;
        const char* reason = nullptr;
        ASSERT_TRUE(TavTGA::LoadTGAImage(logo.path, image, &bytesPerPixel, &reason)) << logo.path << ": " << reason;
        EXPECT_EQ(bytesPerPixel, 4) << logo.path;
        ASSERT_EQ(image.Width(), logo.width) << logo.path;
        ASSERT_EQ(image.Height(), logo.height) << logo.path;
        const uint8_t* px = image.Pixels();
        auto alpha = [&](int32_t x, int32_t y) { return px[(static_cast<size_t>(y) * image.Width() + x) * 4 + 3]; };
        // Rounded corners let the photo through; the emblem is opaque.
        EXPECT_EQ(alpha(0, 0), 0) << logo.path;
        EXPECT_EQ(alpha(logo.width - 1, logo.height - 1), 0) << logo.path;
        EXPECT_EQ(alpha(logo.height / 2, logo.height / 2), 255) << logo.path;
        EXPECT_GT(alpha(logo.width - logo.height / 2, logo.height / 2), 0) << logo.path;
    }
    TavFile::ShutdownFileSystem();
}

} // namespace
