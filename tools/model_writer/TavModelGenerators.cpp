#include "TavModelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavmodel {

namespace {

constexpr float kPi = 3.14159265358979f;

void Set3(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The material's diffuse layer, only when it has a texture: a renderer
// samples every layer a material names, and a layer without a texture
// samples nothing (black), hiding the material's own colour.
void AddDiffuseLayer(Material& material, int32_t texture)
{
    if (texture < 0)
        return;
    Layer layer;
    layer.kind = 1;
    layer.name = "Diffuse";
    layer.texture = texture;
    material.layers.push_back(layer);
}

struct BipedJoint {
    const char* name;
    int32_t parent;
    float world[3];
    float radius;
    float leafEnd[3]; // end of the capsule when the joint has no child
};

// Pelvis first; parents before children.
const BipedJoint kBiped[15] = {
    {"pelvis", -1, {0.0f, 1.0f, 0.0f}, 0.14f, {}},
    {"spine", 0, {0.0f, 1.2f, 0.0f}, 0.13f, {}},
    {"chest", 1, {0.0f, 1.4f, 0.0f}, 0.15f, {}},
    {"neck", 2, {0.0f, 1.6f, 0.0f}, 0.05f, {}},
    {"head", 3, {0.0f, 1.7f, 0.0f}, 0.11f, {0.0f, 1.92f, 0.0f}},
    {"l_upperarm", 2, {0.2f, 1.55f, 0.0f}, 0.05f, {}},
    {"l_forearm", 5, {0.45f, 1.55f, 0.0f}, 0.045f, {}},
    {"l_hand", 6, {0.7f, 1.55f, 0.0f}, 0.04f, {0.82f, 1.55f, 0.0f}},
    {"r_upperarm", 2, {-0.2f, 1.55f, 0.0f}, 0.05f, {}},
    {"r_forearm", 8, {-0.45f, 1.55f, 0.0f}, 0.045f, {}},
    {"r_hand", 9, {-0.7f, 1.55f, 0.0f}, 0.04f, {-0.82f, 1.55f, 0.0f}},
    {"l_thigh", 0, {0.1f, 0.95f, 0.0f}, 0.07f, {}},
    {"l_shin", 11, {0.1f, 0.5f, 0.0f}, 0.055f, {0.1f, 0.04f, 0.0f}},
    {"r_thigh", 0, {-0.1f, 0.95f, 0.0f}, 0.07f, {}},
    {"r_shin", 13, {-0.1f, 0.5f, 0.0f}, 0.055f, {-0.1f, 0.04f, 0.0f}},
};

int32_t FirstChild(int32_t joint)
{
    for (int32_t i = joint + 1; i < 15; ++i)
        if (kBiped[i].parent == joint)
            return i;
    return -1;
}

} // namespace

namespace {

// A square RGBA texture of `size` with its whole mip chain, each level's
// texels from texel(level side, x, y, rgba out).
template <typename Texel>
Texture MakeTexture(const std::string& name, int32_t size, Texel texel)
{
    Texture t;
    t.name = name;
    t.width = t.height = size;
    t.bytesPerPixel = 4;
    t.storageType = 0;
    for (int32_t s = size; s >= 1; s /= 2) {
        std::vector<uint8_t> level(static_cast<size_t>(s) * static_cast<size_t>(s) * 4);
        for (int32_t y = 0; y < s; ++y)
            for (int32_t x = 0; x < s; ++x)
                texel(s, x, y, &level[(static_cast<size_t>(y) * static_cast<size_t>(s) + static_cast<size_t>(x)) * 4]);
        t.levels.push_back(std::move(level));
    }
    return t;
}

} // namespace

Texture MakeCheckerTexture(const std::string& name, int32_t size, const uint8_t a[4], const uint8_t b[4])
{
    return MakeTexture(name, size, [&](int32_t s, int32_t x, int32_t y, uint8_t* out) {
        const int32_t cell = s >= 8 ? s / 8 : 1;
        const uint8_t* c = ((x / cell + y / cell) & 1) ? b : a;
        std::copy(c, c + 4, out);
    });
}

Texture MakeRadialTexture(const std::string& name, int32_t size, const uint8_t centre[4], const uint8_t edge[4],
                          float peak, float width, int32_t rays)
{
    return MakeTexture(name, size, [&](int32_t s, int32_t x, int32_t y, uint8_t* out) {
        // The texel's middle, -1 ... 1 from the texture's middle.
        const float u = (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(s) - 1.0f;
        const float v = (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(s) - 1.0f;
        const float d = std::sqrt(u * u + v * v);
        float amount = std::max(0.0f, 1.0f - std::fabs(d - peak) / width);
        amount *= amount;
        if (rays > 0) {
            // Thin spokes fading to the edge: a star's points.
            const float spoke = std::pow(std::fabs(std::cos(0.5f * static_cast<float>(rays) * std::atan2(v, u))), 24.0f);
            amount = std::max(amount, spoke * std::max(0.0f, 1.0f - d));
        }
        amount = std::min(1.0f, amount);
        for (int k = 0; k < 4; ++k) {
            const float c = static_cast<float>(edge[k]) + (static_cast<float>(centre[k]) - static_cast<float>(edge[k])) * amount;
            out[k] = static_cast<uint8_t>(std::lround(c));
        }
    });
}

std::vector<uint8_t> MakeRunLengthLevel(int32_t w, int32_t h, int32_t bytesPerPixel, const uint8_t* pixels)
{
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    std::vector<uint8_t> out;
    const int32_t packets = h > 4 ? h / 4 : 1;
    for (int32_t packet = 0; packet < packets; ++packet) {
        const int32_t rows = std::min(4, h - packet * 4);
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(w);
        const uint8_t* in = pixels + static_cast<size_t>(packet) * 4 * static_cast<size_t>(w) * bpp;
        auto same = [&](size_t a, size_t b) { return std::memcmp(in + a * bpp, in + b * bpp, bpp) == 0; };
        std::vector<uint8_t> data;
        size_t i = 0;
        while (i < count) {
            size_t run = 1;
            while (run < 128 && i + run < count && same(i, i + run))
                ++run;
            if (run >= 2) {
                data.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                data.insert(data.end(), in + i * bpp, in + (i + 1) * bpp);
                i += run;
                continue;
            }
            size_t literal = 1;
            while (literal < 128 && i + literal < count && !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
                ++literal;
            data.push_back(static_cast<uint8_t>(literal - 1));
            data.insert(data.end(), in + i * bpp, in + (i + literal) * bpp);
            i += literal;
        }
        const int32_t size = static_cast<int32_t>(data.size());
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(size) >> (8 * k)) & 0xFF));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

Mesh MakeCube(const std::string& name, float size, int32_t texture)
{
    const float sides[3] = {size, size, size};
    return MakeBox(name, sides, texture);
}

Mesh MakeBox(const std::string& name, const float size[3], int32_t texture, bool inward)
{
    Mesh mesh;
    mesh.name = name;
    Material m;
    AddDiffuseLayer(m, texture);
    const float half[3] = {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f};
    // Per face: normal, then two axes spanning it (their cross product is
    // the normal, so the corners below wind anticlockwise seen from outside).
    const float faces[6][3][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float facing = inward ? -1.0f : 1.0f;
    for (const auto& f : faces) {
        const int32_t base = static_cast<int32_t>(m.vertices.size());
        for (const auto& c : corners) {
            Vertex v;
            for (int k = 0; k < 3; ++k) {
                v.position[k] = (f[0][k] + c[0] * f[1][k] + c[1] * f[2][k]) * half[k];
                v.normal[k] = f[0][k] * facing;
                v.tangent[k] = f[1][k];
                v.binormal[k] = f[2][k] * facing;
            }
            v.uv[0][0] = (c[0] + 1) * 0.5f;
            v.uv[0][1] = 1.0f - (c[1] + 1) * 0.5f;
            m.vertices.push_back(v);
        }
        const int32_t outside[6] = {0, 1, 2, 0, 2, 3};
        const int32_t inside[6] = {0, 2, 1, 0, 3, 2};
        for (int32_t i : inward ? inside : outside)
            m.indices.push_back(base + i);
    }
    mesh.materials.push_back(std::move(m));
    return mesh;
}

Mesh MakeSphere(const std::string& name, float radius, int32_t rings, int32_t segments, int32_t texture)
{
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    Mesh mesh;
    mesh.name = name;
    Material m;
    AddDiffuseLayer(m, texture);
    // A grid of (rings + 1) x (segments + 1) vertices: the seam and the poles
    // repeat so every band has its own texture coordinates.
    for (int32_t r = 0; r <= rings; ++r) {
        const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int32_t s = 0; s <= segments; ++s) {
            const float around = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vertex v;
            Set3(v.normal, std::sin(polar) * std::cos(around), std::cos(polar), -std::sin(polar) * std::sin(around));
            Set3(v.position, v.normal[0] * radius, v.normal[1] * radius, v.normal[2] * radius);
            Set3(v.tangent, -std::sin(around), 0.0f, -std::cos(around));
            v.uv[0][0] = static_cast<float>(s) / static_cast<float>(segments);
            v.uv[0][1] = static_cast<float>(r) / static_cast<float>(rings);
            m.vertices.push_back(v);
        }
    }
    const int32_t row = segments + 1;
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t a = r * row + s, b = a + row;
            for (int32_t i : {a, b, a + 1, a + 1, b, b + 1})
                m.indices.push_back(i);
        }
    mesh.materials.push_back(std::move(m));
    return mesh;
}

Mesh MakeCylinder(const std::string& name, float radius, float height, int32_t segments, int32_t texture)
{
    segments = std::max(segments, 3);
    Mesh mesh;
    mesh.name = name;
    Material m;
    AddDiffuseLayer(m, texture);
    const float h = height * 0.5f;
    // The side: one column of two vertices per segment edge, the seam repeated.
    for (int32_t s = 0; s <= segments; ++s) {
        const float around = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float x = std::cos(around), z = -std::sin(around);
        for (float y : {-h, h}) {
            Vertex v;
            Set3(v.position, x * radius, y, z * radius);
            Set3(v.normal, x, 0.0f, z);
            Set3(v.tangent, -z, 0.0f, x);
            Set3(v.binormal, 0.0f, 1.0f, 0.0f);
            v.uv[0][0] = static_cast<float>(s) / static_cast<float>(segments);
            v.uv[0][1] = y < 0.0f ? 1.0f : 0.0f;
            m.vertices.push_back(v);
        }
    }
    for (int32_t s = 0; s < segments; ++s) {
        const int32_t a = s * 2;
        for (int32_t i : {a, a + 2, a + 1, a + 1, a + 2, a + 3})
            m.indices.push_back(i);
    }
    // The caps: a centre and a ring each, facing out along y.
    for (float side : {-1.0f, 1.0f}) {
        const int32_t centre = static_cast<int32_t>(m.vertices.size());
        Vertex middle;
        Set3(middle.position, 0.0f, side * h, 0.0f);
        Set3(middle.normal, 0.0f, side, 0.0f);
        middle.uv[0][0] = middle.uv[0][1] = 0.5f;
        m.vertices.push_back(middle);
        for (int32_t s = 0; s < segments; ++s) {
            const float around = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vertex v = middle;
            Set3(v.position, std::cos(around) * radius, side * h, -std::sin(around) * radius);
            v.uv[0][0] = 0.5f + 0.5f * std::cos(around);
            v.uv[0][1] = 0.5f + 0.5f * std::sin(around);
            m.vertices.push_back(v);
        }
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t a = centre + 1 + s, b = centre + 1 + (s + 1) % segments;
            if (side > 0.0f)
                m.indices.insert(m.indices.end(), {centre, a, b});
            else
                m.indices.insert(m.indices.end(), {centre, b, a});
        }
    }
    mesh.materials.push_back(std::move(m));
    return mesh;
}

Mesh MakePlane(const std::string& name, float size, float uvRepeat, int32_t texture)
{
    Mesh mesh;
    mesh.name = name;
    Material m;
    AddDiffuseLayer(m, texture);
    const float h = size * 0.5f;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto& c : corners) {
        Vertex v;
        Set3(v.position, c[0] * h, 0.0f, c[1] * h);
        Set3(v.normal, 0, 1, 0);
        v.uv[0][0] = (c[0] + 1) * 0.5f * uvRepeat;
        v.uv[0][1] = (c[1] + 1) * 0.5f * uvRepeat;
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    mesh.materials.push_back(std::move(m));
    return mesh;
}

Mesh MakeGrid(const std::string& name, const float size[2], int32_t cellsX, int32_t cellsZ, float uvRepeat,
              int32_t texture)
{
    Mesh mesh;
    mesh.name = name;
    Material m;
    AddDiffuseLayer(m, texture);
    const int32_t across = cellsX + 1, deep = cellsZ + 1;
    for (int32_t side = 0; side < 2; ++side) {
        const float up = side == 0 ? 1.0f : -1.0f;
        for (int32_t z = 0; z < deep; ++z)
            for (int32_t x = 0; x < across; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(cellsX);
                const float w = static_cast<float>(z) / static_cast<float>(cellsZ);
                Vertex v;
                Set3(v.position, (u - 0.5f) * size[0], 0.0f, (w - 0.5f) * size[1]);
                Set3(v.normal, 0, up, 0);
                v.uv[0][0] = u * uvRepeat;
                v.uv[0][1] = w * uvRepeat;
                m.vertices.push_back(v);
            }
        const int32_t base = side * across * deep;
        for (int32_t z = 0; z < cellsZ; ++z)
            for (int32_t x = 0; x < cellsX; ++x) {
                const int32_t a = base + z * across + x, b = a + 1, c = a + across, d = c + 1;
                // Counter-clockwise seen from the side the layer faces.
                if (side == 0)
                    for (int32_t i : {a, c, b, b, c, d})
                        m.indices.push_back(i);
                else
                    for (int32_t i : {a, b, c, b, d, c})
                        m.indices.push_back(i);
            }
    }
    mesh.materials.push_back(std::move(m));
    return mesh;
}

std::vector<Joint> MakeBiped15Skeleton()
{
    std::vector<Joint> joints;
    for (int32_t i = 0; i < 15; ++i) {
        const BipedJoint& b = kBiped[i];
        Joint j;
        j.name = b.name;
        j.parent = b.parent;
        for (int k = 0; k < 3; ++k) {
            const float parent = b.parent < 0 ? 0.0f : kBiped[b.parent].world[k];
            j.translation[k] = b.world[k] - parent;
            // The bind matrix takes model space to the joint's space: with no
            // rotation it is the negated world position.
            j.bindMatrix[12 + k] = -b.world[k];
        }
        joints.push_back(j);
    }
    return joints;
}

Mesh MakeCapsuleFigure(const std::string& name, const std::vector<Joint>& skeleton, int32_t texture)
{
    Mesh mesh;
    mesh.name = name;
    for (int32_t i = 0; i < static_cast<int32_t>(skeleton.size()); ++i)
        mesh.bones.push_back(i);
    Material m;
    m.name = "SKINNED";
    AddDiffuseLayer(m, texture);
    constexpr int32_t kSides = 8;
    for (int32_t j = 0; j < 15; ++j) {
        const int32_t child = FirstChild(j);
        const float* a = kBiped[j].world;
        const float* b = child >= 0 ? kBiped[child].world : kBiped[j].leafEnd;
        float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (float& v : axis)
            v /= length;
        // Two directions across the bone.
        float side[3] = {0, 0, 1};
        float other[3] = {axis[1] * side[2] - axis[2] * side[1], axis[2] * side[0] - axis[0] * side[2],
                          axis[0] * side[1] - axis[1] * side[0]};
        const int32_t base = static_cast<int32_t>(m.vertices.size());
        for (int32_t ring = 0; ring < 3; ++ring) {
            const float t = static_cast<float>(ring) * 0.5f;
            for (int32_t s = 0; s < kSides; ++s) {
                const float angle = 2.0f * kPi * static_cast<float>(s) / kSides;
                const float cs = std::cos(angle), sn = std::sin(angle);
                Vertex v;
                for (int k = 0; k < 3; ++k) {
                    v.normal[k] = cs * other[k] + sn * side[k];
                    v.position[k] = a[k] + axis[k] * length * t + v.normal[k] * kBiped[j].radius;
                    v.tangent[k] = axis[k];
                }
                v.uv[0][0] = static_cast<float>(s) / kSides;
                v.uv[0][1] = t;
                // The far ring shares its weight with the next joint so the
                // skin bends smoothly at the joint.
                if (ring == 2 && child >= 0) {
                    v.boneIndices[0] = static_cast<float>(j);
                    v.boneIndices[1] = static_cast<float>(child);
                    v.boneWeights[0] = 0.5f;
                    v.boneWeights[1] = 0.5f;
                } else {
                    v.boneIndices[0] = static_cast<float>(j);
                    v.boneWeights[0] = 1.0f;
                }
                m.vertices.push_back(v);
            }
        }
        for (int32_t ring = 0; ring < 2; ++ring)
            for (int32_t s = 0; s < kSides; ++s) {
                const int32_t a0 = base + ring * kSides + s;
                const int32_t a1 = base + ring * kSides + (s + 1) % kSides;
                const int32_t b0 = a0 + kSides, b1 = a1 + kSides;
                for (int32_t i : {a0, b0, a1, a1, b0, b1})
                    m.indices.push_back(i);
            }
    }
    mesh.materials.push_back(std::move(m));
    return mesh;
}

std::vector<Animation> MakeBiped15Walk(const std::vector<Joint>& skeleton, int32_t clipId, int32_t keyCount,
                                       float keyRate)
{
    std::vector<Animation> tracks;
    for (size_t j = 0; j < skeleton.size(); ++j) {
        Animation a;
        a.name = "walk_" + skeleton[j].name;
        a.clipId = clipId;
        a.keyRate = keyRate;
        const std::string& n = skeleton[j].name;
        float amplitude = 0.0f;
        if (n == "l_thigh" || n == "r_upperarm")
            amplitude = 0.5f;
        else if (n == "r_thigh" || n == "l_upperarm")
            amplitude = -0.5f;
        else if (n == "l_shin" || n == "r_shin")
            amplitude = 0.3f;
        for (int32_t k = 0; k < keyCount; ++k) {
            Key key;
            for (int c = 0; c < 3; ++c)
                key.translation[c] = skeleton[j].translation[c];
            // The last key equals the first, so the clip loops seamlessly.
            const float phase = keyCount > 1 ? 2.0f * kPi * static_cast<float>(k) / static_cast<float>(keyCount - 1)
                                             : 0.0f;
            const float angle = amplitude * std::sin(phase);
            key.rotation[0] = std::sin(angle * 0.5f);
            key.rotation[3] = std::cos(angle * 0.5f);
            a.keys.push_back(key);
        }
        tracks.push_back(std::move(a));
    }
    return tracks;
}

} // namespace tavmodel
