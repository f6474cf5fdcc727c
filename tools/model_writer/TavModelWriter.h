#pragma once

// Writes model files (".bof") from a readable description: the whole
// database as plain records, or a JSON text whose meshes, skeletons and
// animations may be generated (a cube, a ground plane, a capsule figure on a
// 15-joint skeleton and its walk). Name tables and "VERSION" are written
// first and "MESHES" before "SCENES", as the loader expects.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavmodel {

struct Texture {
    std::string name;
    int32_t width = 1;
    int32_t height = 1;
    int32_t bytesPerPixel = 4;
    int32_t storageType = 0;
    // One block per level, laid out as the storage type stores it.
    std::vector<std::vector<uint8_t>> levels;
};

struct Layer {
    int32_t kind = 1; // 2: the records carry a tangent and binormal
    std::string name;
    int32_t texture = -1;
    std::string uvSet; // empty: none
    bool repeatU = true;
    bool repeatV = true;
    bool linearFiltering = true;
    bool mipmapping = true;
    int32_t uvPlacement = -1; // index of uvPlacements
    std::vector<int32_t> placementAnimations;
};

struct Vertex {
    float position[3] = {};
    float normal[3] = {0, 1, 0};
    uint8_t colour[4] = {255, 255, 255, 255};
    float uv[4][2] = {}; // per layer, in layer order
    float tangent[3] = {1, 0, 0};
    float binormal[3] = {0, 0, 1};
    float boneIndices[4] = {};
    float boneWeights[4] = {};
    std::vector<std::array<float, 6>> deltas; // per blend target
};

struct Material {
    std::string name = "DEFAULT";
    int32_t value = 0;
    std::vector<Layer> layers;
    float diffuse[4] = {1, 1, 1, 1};
    float specular[3] = {0, 0, 0};
    bool translucent = false;
    std::vector<Vertex> vertices;
    std::vector<int32_t> indices; // relative to the material's first vertex
};

struct Mesh {
    std::string name;
    bool colours = false;
    std::vector<std::string> blendTargets;
    std::vector<int32_t> bones; // joint indices; non-empty: skinned
    std::vector<Material> materials;
};

struct Joint {
    std::string name;
    int32_t parent = -1; // earlier joint, or -1
    int32_t firstValue = 1;
    float bindMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float rotation[4] = {0, 0, 0, 1};
    float orientation[4] = {0, 0, 0, 1};
    float translation[3] = {};
    float scale[3] = {1, 1, 1};
    std::vector<int32_t> animations; // scene-animation indices
};

struct Scene {
    std::string name;
    int32_t mesh = -1;
    float translation[3] = {};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    std::vector<float> thresholds;
    std::vector<int32_t> sceneAnimations;
    std::vector<Joint> skeleton;
    std::vector<Scene> children;
};

struct Key {
    float translation[3] = {};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    float extra = 0.0f;
    int32_t visibility = 1;
};

struct Animation {
    std::string name;
    int32_t clipId = 0;
    float keyRate = 30.0f;
    std::vector<Key> keys;
    bool writeVisibility = false;
};

struct PlacementAnimation {
    std::string name;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    int32_t clipId = 0;
    float keyRate = 30.0f;
    std::vector<std::array<float, 10>> keys;
};

struct Model {
    std::string version;
    std::vector<Texture> textures;
    std::vector<Mesh> meshes;
    std::vector<Scene> scenes;
    std::vector<Animation> animations;
    std::vector<Animation> sceneAnimations;
    std::vector<PlacementAnimation> placementAnimations;
    std::vector<std::string> uvPlacements;
};

// The file's bytes. Refuses (false, with a reason) what the loader would:
// indices out of range, a mesh over 65536 vertices, a record over a block.
bool WriteModel(const Model& model, std::vector<uint8_t>* out, std::string* error);
// One zlib stream of the bytes: the form the loader reads by default.
bool Deflate(const std::vector<uint8_t>& plain, std::vector<uint8_t>* out);
// The index of the texture of that name, or -1.
int32_t FindTexture(const Model& model, const std::string& name);
// A model from its JSON description (see content/models).
bool ModelFromJSON(const char* text, size_t length, Model* out, std::string* error);

// Generators the descriptions name.
Texture MakeCheckerTexture(const std::string& name, int32_t size, const uint8_t a[4], const uint8_t b[4]);
// A round texture for light drawn additively (black adds nothing): `centre`
// where the profile peaks, fading to `edge` `width` away from it (radii in
// halves of the texture, 0 its middle, 1 its sides' middles), squared;
// `rays` thin spokes (a star's points) over it, none for 0.
Texture MakeRadialTexture(const std::string& name, int32_t size, const uint8_t centre[4], const uint8_t edge[4],
                          float peak, float width, int32_t rays);
// One level of the run-length storage type 13 from w x h pixels of
// bytesPerPixel bytes each (grey; or blue, green, red and alpha as the file
// keeps them), rows top first: a packet of up to 4 rows at a time, each an
// int32 byte count then the run-length packets (header bit 7 marks a run of
// one repeated pixel, else literal pixels follow; 1 to 128 pixels each).
std::vector<uint8_t> MakeRunLengthLevel(int32_t w, int32_t h, int32_t bytesPerPixel, const uint8_t* pixels);

// A cube of edge `size`: the box of three equal sides.
Mesh MakeCube(const std::string& name, float size, int32_t texture);
// A box of edge lengths size[0..2] centred on the origin. Inward: its faces
// look into the box (a room or a sky seen from inside).
Mesh MakeBox(const std::string& name, const float size[3], int32_t texture, bool inward = false);
// A UV sphere of `rings` bands from pole to pole and `segments` around.
Mesh MakeSphere(const std::string& name, float radius, int32_t rings, int32_t segments, int32_t texture);
// A capped cylinder standing on its centre, along y from -height/2 to
// +height/2, of `segments` sides.
Mesh MakeCylinder(const std::string& name, float radius, float height, int32_t segments, int32_t texture);
Mesh MakePlane(const std::string& name, float size, float uvRepeat, int32_t texture);
// A sheet of size[0] x size[1] in x and z centred on the origin, cellsX by
// cellsZ cells, drawn from above and below (two layers of vertices).
Mesh MakeGrid(const std::string& name, const float size[2], int32_t cellsX, int32_t cellsZ, float uvRepeat,
              int32_t texture);
// The figure's 15 joints (pelvis first), its skinned capsule mesh and one
// walk clip of one scene animation per joint (clip id `clipId`).
std::vector<Joint> MakeBiped15Skeleton();
Mesh MakeCapsuleFigure(const std::string& name, const std::vector<Joint>& skeleton, int32_t texture);
std::vector<Animation> MakeBiped15Walk(const std::vector<Joint>& skeleton, int32_t clipId, int32_t keyCount,
                                       float keyRate);

} // namespace tavmodel
