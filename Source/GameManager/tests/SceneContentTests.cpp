// The scenes' content sources (content/MentorScene, content/UI/Textures), made
// by the tools that build them into the bundle and read back by the readers
// the game loads them with: the ceremony's ground, its HD and SD backgrounds
// and the comparison scene's matte.

#include "TavImageCodecs.h"
#include "TavModelWriter.h"
#include "TavPVR.h"
#include "TavRGBAImage.h"
#include "UiImageTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Picture {
    const char* source;  // under content/
    const char* written; // the bundle's name, whose extension picks the format
    int32_t width;
    int32_t height;
};

} // namespace

TEST(SceneContentTest, TheCeremonyGroundIsAFlatEnvironmentAtFloorLevel)
{
    const std::string text = ReadSource("MentorScene/ST_LevelUpGround_01.json");
    ASSERT_FALSE(text.empty());
    tavmodel::Model model;
    std::string error;
    ASSERT_TRUE(tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) << error;
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.scenes[0].name, "ENVIRONMENT");
    ASSERT_GE(model.scenes[0].mesh, 0);
    const tavmodel::Mesh& mesh = model.meshes[static_cast<size_t>(model.scenes[0].mesh)];
    // Flat at y = 0, facing up, wide enough for the mentor and the Tumbo at
    // the origin and the camera's view back to it.
    float extent = 0.0f;
    for (const tavmodel::Material& material : mesh.materials)
        for (const tavmodel::Vertex& vertex : material.vertices) {
            EXPECT_EQ(vertex.position[1], 0.0f);
            EXPECT_GT(vertex.normal[1], 0.99f);
            extent = std::max({extent, std::abs(vertex.position[0]), std::abs(vertex.position[2])});
        }
    EXPECT_GE(extent, 5.0f);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
}

TEST(SceneContentTest, TheBackgroundsDrawAtTheirSizesAndReadBackInTheirFormats)
{
    const Picture pictures[] = {
        {"MentorScene/MentorBG_asset_HD.jpg.image.json", "MentorBG_asset_HD.jpg", 2048, 1536},
        {"MentorScene/MentorBG_asset_SD.pvr.image.json", "MentorBG_asset_SD.pvr", 1024, 768},
        {"UI/Textures/PvP_BGMatte_Asset.png.image.json", "PvP_BGMatte_Asset.png", 1024, 768},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.source);
        const std::string description = ReadSource(picture.source);
        uiimage::Picture drawn;
        std::vector<std::string> problems;
        ASSERT_TRUE(uiimage::Draw(description, &drawn, &problems)) << (problems.empty() ? "" : problems[0]);
        EXPECT_EQ(drawn.width, picture.width);
        EXPECT_EQ(drawn.height, picture.height);
        const std::string file = uiimage::WriteFor(picture.written, drawn);
        ASSERT_FALSE(file.empty());
        const auto* data = reinterpret_cast<const uint8_t*>(file.data());
        const std::string name = picture.written;
        const std::string extension = name.substr(name.rfind('.'));
        const char* reason = nullptr;
        if (extension == ".pvr") {
            TavPVRFile pvr;
            ASSERT_TRUE(TavPVR::ReadFile(data, file.size(), pvr, &reason)) << reason;
            EXPECT_EQ(pvr.header.width, static_cast<uint32_t>(picture.width));
            EXPECT_EQ(pvr.header.height, static_cast<uint32_t>(picture.height));
            EXPECT_FALSE(TavPVR::IsCompressed(pvr.pixels));
        } else {
            TavRGBAImage image;
            const bool decoded = extension == ".jpg" ? TavJPEG::Decode(data, file.size(), image, &reason)
                                                     : TavPNG::Decode(data, file.size(), image, &reason);
            ASSERT_TRUE(decoded) << reason;
            EXPECT_EQ(image.Width(), picture.width);
            EXPECT_EQ(image.Height(), picture.height);
        }
        // Opaque: the scenes draw them with blending off over black.
        for (size_t i = 3; i < drawn.rgba.size(); i += 4)
            ASSERT_EQ(drawn.rgba[i], 255) << "pixel " << i / 4;
    }
}
