// Images drawn from descriptions: hand-computed pixels and refusals.

#include "UiImageTool.h"

#include <gtest/gtest.h>

namespace {

using uiimage::Draw;
using uiimage::Picture;

uint32_t At(const Picture& p, int x, int y)
{
    const uint8_t* d = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return (uint32_t(d[3]) << 24) | (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
}

TEST(UiImageTool, ShapesDrawInOrderWithTheirColours)
{
    Picture p;
    std::vector<std::string> problems;
    ASSERT_TRUE(Draw(R"({"width":20,"height":10,"background":"#FF000000","shapes":[
        {"type":"rect","x":0,"y":0,"w":10,"h":10,"colour":"#FFFF0000"},
        {"type":"rect","x":10,"y":0,"w":10,"h":10,"colour":"#800000FF"},
        {"type":"circle","cx":5,"cy":5,"r":2,"colour":"#00FF00"}]})",
                     &p, &problems));
    ASSERT_EQ(p.width, 20);
    EXPECT_EQ(At(p, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(p, 5, 5), 0xFF00FF00u);     // the circle over the rect
    EXPECT_EQ(At(p, 15, 5), 0xFF000080u);    // half blue over black
}

TEST(UiImageTool, RoundedCornersAndGradients)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":20,"height":20,"shapes":[
        {"type":"rect","x":0,"y":0,"w":20,"h":10,"radius":5,"colour":"#FFFFFFFF"},
        {"type":"gradient","x":0,"y":10,"w":20,"h":10,"from":"#FF000000","to":"#FFFFFFFF"}]})",
                     &p, nullptr));
    EXPECT_EQ(At(p, 0, 0) >> 24, 0u);       // outside the corner's arc
    EXPECT_EQ(At(p, 10, 5), 0xFFFFFFFFu);
    EXPECT_LT(At(p, 10, 10) & 0xFF, 20u);   // the gradient's dark top row
    EXPECT_GT(At(p, 10, 19) & 0xFF, 235u);  // and its light bottom row
}

TEST(UiImageTool, TheTriangleCoversItsInside)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":10,"height":10,"shapes":[
        {"type":"triangle","points":[0,0,10,0,0,10],"colour":"#FFFFFFFF"}]})",
                     &p, nullptr));
    EXPECT_EQ(At(p, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 8, 8) >> 24, 0u);
}

TEST(UiImageTool, BadDescriptionsAreRefusedWithAReason)
{
    const char* cases[] = {
        "nope",
        R"({"width":0,"height":10})",
        R"({"width":5000,"height":10})",
        R"({"width":10})",
        R"({"width":10,"height":10,"background":"red"})",
        R"({"width":10,"height":10,"shapes":[{"type":"star"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"rect","x":0,"y":0,"w":1,"colour":"#FFFFFF"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"triangle","points":[0,0,1],"colour":"#FFFFFF"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"gradient","x":0,"y":0,"w":1,"h":1,"from":"#FFF","to":"#FFFFFF"}]})",
    };
    for (const char* json : cases) {
        Picture p;
        p.width = 77;
        std::vector<std::string> problems;
        EXPECT_FALSE(Draw(json, &p, &problems)) << json;
        EXPECT_FALSE(problems.empty()) << json;
        EXPECT_EQ(p.width, 77) << json;
    }
}

TEST(UiImageTool, TgaAndPngCarryThePixels)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":2,"height":1,"background":"#80102030"})", &p, nullptr));
    const std::string tga = uiimage::WriteTga(p);
    ASSERT_EQ(tga.size(), 18u + 8u);
    EXPECT_EQ(static_cast<uint8_t>(tga[18]), 0x30);  // blue first
    EXPECT_EQ(static_cast<uint8_t>(tga[21]), 0x80);  // alpha last
    const std::string png = uiimage::WritePng(p);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

} // namespace
