#pragma once

// Small models for the render tests, written with the model writer: boxes
// under named root scenes, optionally translucent, optionally with the
// default-view node, and the files the render manager reads.

#include "TavModelWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rendertest {

struct Root {
    std::string name;
    bool translucent = false;
    // Named child scenes, each with its own box.
    std::vector<std::string> children;
};

// A model of one 1 m box per root (and per child); with `camera` a
// "CAM_DEFAULTVIEW" node at (1, 2, 3) with a 50 degree field of view.
inline tavmodel::Model MakeModel(const std::vector<Root>& roots, bool camera = false)
{
    tavmodel::Model model;
    model.version = "render test";
    const float size[3] = {1.0f, 1.0f, 1.0f};
    for (const Root& root : roots) {
        tavmodel::Mesh mesh = tavmodel::MakeBox(root.name + "_mesh", size, -1);
        for (tavmodel::Material& material : mesh.materials)
            material.translucent = root.translucent;
        model.meshes.push_back(mesh);
        tavmodel::Scene scene;
        scene.name = root.name;
        scene.mesh = static_cast<int32_t>(model.meshes.size() - 1);
        for (const std::string& child : root.children) {
            model.meshes.push_back(tavmodel::MakeBox(child + "_mesh", size, -1));
            tavmodel::Scene sub;
            sub.name = child;
            sub.mesh = static_cast<int32_t>(model.meshes.size() - 1);
            scene.children.push_back(sub);
        }
        model.scenes.push_back(scene);
    }
    if (camera) {
        tavmodel::Animation view;
        view.name = "CAM_DEFAULTVIEW";
        tavmodel::Key key;
        key.translation[0] = 1.0f;
        key.translation[1] = 2.0f;
        key.translation[2] = 3.0f;
        key.extra = 50.0f;
        view.keys.push_back(key);
        model.animations.push_back(view);
    }
    return model;
}

// The model packed as the loader reads files (one zlib stream).
inline std::vector<uint8_t> PackedBytes(const tavmodel::Model& model)
{
    std::vector<uint8_t> plain, packed;
    std::string error;
    EXPECT_TRUE(tavmodel::WriteModel(model, &plain, &error)) << error;
    EXPECT_TRUE(tavmodel::Deflate(plain, &packed));
    return packed;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// An uncompressed 32-bit TGA of one colour (r, g, b, a), rows bottom first.
inline void WriteTga(const std::filesystem::path& file, int width, int height, const uint8_t rgba[4])
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(width & 0xFF);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height & 0xFF);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int i = 0; i < width * height; ++i) {
        bytes.push_back(rgba[2]);
        bytes.push_back(rgba[1]);
        bytes.push_back(rgba[0]);
        bytes.push_back(rgba[3]);
    }
    WriteBytes(file, bytes);
}

// Width and height from a JPEG's start-of-frame marker; 0 x 0 when none.
inline void JpegSize(const std::filesystem::path& file, int* outWidth, int* outHeight)
{
    *outWidth = *outHeight = 0;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 2; i + 9 < bytes.size();) {
        if (bytes[i] != 0xFF)
            return;
        const uint8_t marker = bytes[i + 1];
        const size_t length = (static_cast<size_t>(bytes[i + 2]) << 8) | bytes[i + 3];
        if (marker >= 0xC0 && marker <= 0xC2) {
            *outHeight = (bytes[i + 5] << 8) | bytes[i + 6];
            *outWidth = (bytes[i + 7] << 8) | bytes[i + 8];
            return;
        }
        i += 2 + length;
    }
}

} // namespace rendertest
