// Seeds: model files made by the model writer, reaching every chunk kind the
// loader reads (textures, meshes with colours, blend targets, skinning and
// tangent layers, scenes with skeletons and children, all three track kinds),
// and the sample courtyard's environment model.

#include "TavLevelWriter.h"
#include "TavModelWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

tavmodel::Model Figure()
{
    tavmodel::Model model;
    model.version = "seed";
    const uint8_t a[4] = {255, 255, 255, 255}, b[4] = {0, 0, 0, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("checker", 4, a, b));
    const auto skeleton = tavmodel::MakeBiped15Skeleton();
    model.meshes.push_back(tavmodel::MakeCapsuleFigure("figure", skeleton, 0));
    tavmodel::Scene scene;
    scene.name = "FIGURE";
    scene.mesh = 0;
    scene.skeleton = skeleton;
    scene.thresholds = {10, 20};
    auto tracks = tavmodel::MakeBiped15Walk(skeleton, 1, 4, 10.0f);
    for (size_t j = 0; j < tracks.size(); ++j) {
        scene.skeleton[j].animations.push_back(static_cast<int32_t>(j));
        model.sceneAnimations.push_back(tracks[j]);
    }
    tavmodel::Scene child;
    child.name = "child";
    child.sceneAnimations = {0};
    scene.children.push_back(child);
    model.scenes.push_back(scene);
    return model;
}

tavmodel::Model Layered()
{
    tavmodel::Model model;
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 255, 0, 255};
    model.textures.push_back(tavmodel::MakeCheckerTexture("t", 2, a, b));
    model.uvPlacements = {"scroll"};
    tavmodel::PlacementAnimation p;
    p.name = "scroll";
    p.keys = {{0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {0.5f, 0, 0, 0, 1, 1, 1, 1, 0, 0}};
    model.placementAnimations = {p};
    tavmodel::Mesh mesh = tavmodel::MakeCube("cube", 1.0f, 0);
    mesh.colours = true;
    mesh.blendTargets = {"bulge"};
    tavmodel::Layer tangent;
    tangent.kind = 2;
    tangent.name = "Normal";
    tangent.texture = 0;
    tangent.uvSet = "map1";
    tangent.uvPlacement = 0;
    tangent.placementAnimations = {0};
    mesh.materials[0].layers.push_back(tangent);
    mesh.materials[0].translucent = true;
    for (auto& v : mesh.materials[0].vertices)
        v.deltas.push_back({0.1f, 0, 0, 0, 0, 0});
    model.meshes.push_back(mesh);
    tavmodel::Scene scene;
    scene.name = "CUBE";
    scene.mesh = 0;
    model.scenes.push_back(scene);
    tavmodel::Animation blink;
    blink.name = "blink";
    blink.keys.resize(3);
    blink.keys[1].visibility = 0;
    blink.writeVisibility = true;
    model.animations.push_back(blink);
    return model;
}

// One texture of every storage type the software decoders read: run-length
// (grey, RGB, RGBA), S3TC, PVRTC, ETC1 and ATC, two levels each.
tavmodel::Model Textures()
{
    tavmodel::Model model;
    uint8_t pixels[8 * 8 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i)
        pixels[i] = static_cast<uint8_t>(i < 40 ? 7 : i * 37);
    for (int32_t bpp : {1, 3, 4}) {
        tavmodel::Texture t;
        t.name = "rle" + std::to_string(bpp);
        t.width = t.height = 8;
        t.bytesPerPixel = bpp;
        t.storageType = 13;
        t.levels = {tavmodel::MakeRunLengthLevel(8, 8, bpp, pixels), tavmodel::MakeRunLengthLevel(4, 4, bpp, pixels)};
        model.textures.push_back(t);
    }
    // Level sizes of an 8 x 8 texture and its 4 x 4 level, by type.
    const struct {
        int32_t type;
        size_t level0, level1;
    } blocks[] = {{1, 64, 16}, {2, 64, 16}, {6, 32, 8}, {11, 64, 16}, {15, 32, 8}, {16, 32, 8}, {17, 64, 16},
                  {18, 64, 16}, {7, 32, 32}, {8, 32, 32}, {9, 32, 32}, {10, 32, 32}};
    for (const auto& b : blocks) {
        tavmodel::Texture t;
        t.name = "block" + std::to_string(b.type);
        t.width = t.height = 8;
        t.storageType = b.type;
        t.levels = {std::vector<uint8_t>(pixels, pixels + b.level0), std::vector<uint8_t>(pixels + 64, pixels + 64 + b.level1)};
        model.textures.push_back(t);
    }
    return model;
}

// The courtyard as the bundle has it (its description in the content).
tavmodel::Model Courtyard()
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/levels/Courtyard.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    tavmodel::Level level;
    std::string error;
    if (!tavmodel::LevelFromJSON(text.data(), text.size(), &level, &error))
        std::fprintf(stderr, "courtyard: %s\n", error.c_str());
    return level.model;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_model_file_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (const auto& [name, model] : {std::pair{"figure.bof", Figure()}, std::pair{"layered.bof", Layered()},
                                      std::pair{"textures.bof", Textures()},
                                      std::pair{"courtyard.bof", Courtyard()}}) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!tavmodel::WriteModel(model, &bytes, &error)) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return 1;
        }
        Save(folder + "/" + name, bytes);
        ++written;
    }
    return written == 4 ? 0 : 1;
}
