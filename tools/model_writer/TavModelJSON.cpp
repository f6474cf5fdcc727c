/*
 * Turns a JSON description into a Model: it parses the text, then runs each listed entry through a
 * Parser method that checks it and adds the result to the model. Entries refer to one another by
 * name, and names are resolved to indices or copies as they are read, so the lists are taken in a
 * fixed order: textures, skeletons, meshes, animations, scenes. Meshes come from generators or
 * from earlier meshes, and are then optionally blended or skinned. The first failure stores its
 * message in the shared error string and its false result stops the rest.
 */
#include "TavModelWriter.h"

#include "TavJSON.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavmodel {

namespace {

// Holds the state the entry methods share while one description is read. Every bool method returns
// true to go on, also where an optional key is missing, and false once Fail has stored a message.
struct Parser {
    // Refers to the caller's model, so entries land there as they are read and nothing is copied
    // over at the end.
    Model& model;
    // Empty means that nothing has failed yet. MeshEntry relies on this to tell a missing texture
    // key from an unknown texture name.
    std::string error;
    // The description's own skeletons by name ("skeletons"), for skinned
    // meshes and the scenes that carry them.
    std::vector<std::pair<std::string, std::vector<Joint>>> skeletons;

    // The pointer leads into the skeletons vector and is good only until another skeleton is
    // added. Callers use it after the whole list has been read, or just as a yes or no. The
    // built-in "biped15" is not found here.
    const std::vector<Joint>* FindSkeleton(const std::string& name) const
    {
        for (const auto& [each, joints] : skeletons)
            if (each == name)
                return &joints;
        return nullptr;
    }

    // "skeletons": [{"name", "joints": [{"name", "position" (model space),
    // "parent" (an earlier joint's name; none: a root)}]}]: joints without
    // rotation, each bound where it stands.
    bool SkeletonEntry(const TavJSONValue* k)
    {
        std::string name;
        const TavJSONValue* joints = nullptr;
        // A missing name and an empty one are refused alike, because an unnamed skeleton could not
        // be referred to.
        if (!TavJSON::GetStringByName(k, &name, "name") || name.empty())
            return Fail("a skeleton needs \"name\"");
        if (!TavJSON::GetArrayByName(k, &joints, "joints") || joints->count == 0)
            return Fail("skeleton \"" + name + "\" needs at least one joint");
        // "biped15" is reserved: SceneEntry looks at the described skeletons first, so a described
        // one of that name would hide the built-in.
        if (FindSkeleton(name) || name == "biped15")
            return Fail("skeleton \"" + name + "\" is described twice");
        if (joints->count > 32)
            return Fail("skeleton \"" + name + "\" has more than 32 joints");
        std::vector<Joint> out;
        // Model-space positions of the joints in out, index for index. A child needs its parent's
        // position here, as the Joint itself keeps only the offset from the parent.
        std::vector<std::array<float, 3>> world;
        for (size_t i = 0; i < joints->count; ++i) {
            const TavJSONValue* j = joints->values[i];
            Joint joint;
            float at[3] = {0.0f, 0.0f, 0.0f};
            const TavJSONValue* position = nullptr;
            if (!TavJSON::GetStringByName(j, &joint.name, "name") || joint.name.empty())
                return Fail("skeleton \"" + name + "\": a joint needs \"name\"");
            // Names must be unique within a skeleton, since parents are looked up by name and
            // SceneEntry matches walk tracks to joints by name.
            for (const Joint& earlier : out)
                if (earlier.name == joint.name)
                    return Fail("skeleton \"" + name + "\": joint \"" + joint.name + "\" is described twice");
            // Without "position" the joint stays at the model's origin. The finite check keeps
            // infinities and NaN out of the bind matrix, from which Skin later takes its
            // distances.
            if (TavJSON::GetArrayByName(j, &position, "position") &&
                (position->count != 3 || !TavJSON::ValueGetFloatArray(position, at, 3) || !std::isfinite(at[0]) ||
                 !std::isfinite(at[1]) || !std::isfinite(at[2])))
                return Fail("skeleton \"" + name + "\": joint \"" + joint.name + "\": \"position\" is three numbers");
            std::string parent;
            if (TavJSON::GetStringByName(j, &parent, "parent")) {
                // Only joints already in out are searched, so a parent's index is always lower
                // than its child's. That rules out cycles and a joint that is its own parent, and
                // guarantees that world[parent] exists below.
                for (size_t p = 0; p < out.size(); ++p)
                    if (out[p].name == parent)
                        joint.parent = static_cast<int32_t>(p);
                if (joint.parent < 0)
                    return Fail("skeleton \"" + name + "\": joint \"" + joint.name + "\" names parent \"" + parent +
                                "\" that is not described before it");
            }
            // Positions are given in model space but stored relative to the parent. With a parent
            // at y 1.0 and a joint at y 1.5, the translation becomes 0.5 while the bind matrix
            // gets -1.5.
            for (int k = 0; k < 3; ++k) {
                const float base = joint.parent < 0 ? 0.0f : world[static_cast<size_t>(joint.parent)][static_cast<size_t>(k)];
                joint.translation[k] = at[k] - base;
                // No rotation: the bind matrix is the negated position.
                joint.bindMatrix[12 + k] = -at[k];
            }
            // World and out must grow together, or the parent indices of later joints would pick
            // the wrong position.
            world.push_back({at[0], at[1], at[2]});
            out.push_back(joint);
        }
        skeletons.emplace_back(name, std::move(out));
        return true;
    }

    // "skin": {"skeleton", "reach"}: every vertex follows the joints within
    // `reach` metres of it (model space), each by (1 - distance / reach)²,
    // at most the four nearest, the weights adding up to one; a vertex out
    // of every joint's reach follows the nearest alone.
    bool Skin(const TavJSONValue* m, Mesh& mesh)
    {
        const TavJSONValue* skin = nullptr;
        // A mesh without "skin" is left as it is, which counts as success.
        if (!TavJSON::GetObjectByName(m, &skin, "skin"))
            return true;
        std::string name;
        float reach = 1.0f;
        TavJSON::GetStringByName(skin, &name, "skeleton");
        TavJSON::GetFloatByName(skin, &reach, "reach");
        // Only described skeletons can be named here; the built-in one that SceneEntry also
        // accepts is not considered.
        const std::vector<Joint>* skeleton = FindSkeleton(name);
        if (!skeleton)
            return Fail("mesh \"" + mesh.name + "\" is skinned to skeleton \"" + name + "\" that is not described");
        // Written as a negated comparison so that NaN is refused too. Reach is a divisor below and
        // must not be zero.
        if (!(reach > 0.0f) || !std::isfinite(reach))
            return Fail("mesh \"" + mesh.name + "\": \"reach\" is a positive number");
        // Runs before anything is changed, so bones and vertex weights set by a generator or by
        // BlendTargets are never mixed with these.
        if (!mesh.blendTargets.empty() || !mesh.bones.empty())
            return Fail("mesh \"" + mesh.name + "\": a blended or skinned mesh takes no other skin");
        // The joints' model-space positions.
        std::vector<std::array<float, 3>> world(skeleton->size());
        // Recovers the positions by negating the bind translation. This holds because
        // SkeletonEntry writes joints without rotation; with a rotation in the matrix the negated
        // translation would no longer be the position.
        for (size_t i = 0; i < skeleton->size(); ++i)
            for (size_t k = 0; k < 3; ++k)
                world[i][k] = -(*skeleton)[i].bindMatrix[12 + k];
        // The mesh uses all the joints in skeleton order, so bone n is joint n and the indices
        // stored in the vertices fit both lists.
        for (size_t i = 0; i < skeleton->size(); ++i)
            mesh.bones.push_back(static_cast<int32_t>(i));
        for (Material& material : mesh.materials) {
            for (Vertex& v : material.vertices) {
                std::vector<std::pair<float, int32_t>> near;
                for (size_t i = 0; i < world.size(); ++i) {
                    const float d[3] = {v.position[0] - world[i][0], v.position[1] - world[i][1],
                                        v.position[2] - world[i][2]};
                    near.emplace_back(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), static_cast<int32_t>(i));
                }
                // Pairs sort by distance first and by joint index second, so joints at equal
                // distance are taken in a fixed order.
                std::sort(near.begin(), near.end());
                float total = 0.0f;
                float weights[4] = {};
                // With reach 1 and joints at 0.5 and 0.75, the falloffs are 0.5 and 0.25 and their
                // squares 0.25 and 0.0625. The total is 0.3125, which gives final weights of 0.8
                // and 0.2. Joints beyond the reach are clamped to 0, as squaring a negative
                // falloff would make them count again.
                for (size_t n = 0; n < 4 && n < near.size(); ++n) {
                    const float f = std::max(0.0f, 1.0f - near[n].first / reach);
                    weights[n] = f * f;
                    total += weights[n];
                }
                // All four slots are written, even for a skeleton of fewer joints: spare slots get
                // index 0 and weight 0. A total of zero means no joint is in reach; testing it
                // avoids a division by zero and gives slot 0, the nearest joint, the full weight.
                for (size_t n = 0; n < 4; ++n) {
                    v.boneIndices[n] = n < near.size() ? static_cast<float>(near[n].second) : 0.0f;
                    v.boneWeights[n] = total > 0.0f ? weights[n] / total : (n == 0 ? 1.0f : 0.0f);
                }
            }
        }
        return true;
    }

    // Always returns false, so that callers can write "return Fail(...)". Only the first message
    // is kept, which is the one closest to the cause.
    bool Fail(const std::string& text)
    {
        if (error.empty())
            error = text;
        return false;
    }

    // Returns -1 both when no texture is asked for and when the name is unknown. Only the second
    // sets the error, so the caller has to look at it.
    int32_t TextureIndex(const TavJSONValue* object)
    {
        std::string name;
        if (!TavJSON::GetStringByName(object, &name, "texture"))
            return -1;
        const int32_t index = FindTexture(model, name);
        if (index < 0)
            Fail("texture \"" + name + "\" is not described");
        return index;
    }

    // Leaves out untouched and succeeds when the key is missing, so the caller's initial colour
    // serves as the default.
    bool Colour(const TavJSONValue* object, const char* key, uint8_t out[4])
    {
        const TavJSONValue* array = nullptr;
        if (!TavJSON::GetArrayByName(object, &array, key))
            return true;
        // Alpha starts at 255, so a colour of three numbers comes out opaque.
        float c[4] = {255, 255, 255, 255};
        if (array->count < 3 || array->count > 4 || !TavJSON::ValueGetFloatArray(array, c, array->count))
            return Fail(std::string("\"") + key + "\" is not a colour of 3 or 4 numbers");
        // Clamps before the cast, which then drops the fraction: 300 becomes 255, -5 becomes 0 and
        // 127.9 becomes 127.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(c[i] < 0 ? 0 : (c[i] > 255 ? 255 : c[i]));
        return true;
    }

    bool Texture(const TavJSONValue* t)
    {
        std::string name, generate;
        if (!TavJSON::GetStringByName(t, &name, "name") || !TavJSON::GetStringByName(t, &generate, "generate"))
            return Fail("a texture needs \"name\" and \"generate\"");
        // Checked ahead of everything else, so that past this point whatever is not "checker" must
        // be "radial".
        if (generate != "checker" && generate != "radial")
            return Fail("unknown texture generator \"" + generate + "\"");
        int32_t size = 64;
        TavJSON::GetIntByName(t, &size, "size");
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64
        // and is refused. The lower bound comes first because 0 would pass the bit test.
        if (size < 1 || size > 4096 || (size & (size - 1)))
            return Fail("texture size must be a power of two up to 4096");
        uint8_t a[4] = {230, 230, 230, 255}, b[4] = {60, 60, 60, 255};
        if (!Colour(t, "colourA", a) || !Colour(t, "colourB", b))
            return false;
        if (generate == "checker") {
            model.textures.push_back(MakeCheckerTexture(name, size, a, b));
            return true;
        }
        // "radial": colourA at radius "peak" (0, the middle, when left
        // out), colourB from "width" away (1), "rays" spokes (none).
        float peak = 0.0f, width = 1.0f;
        int32_t rays = 0;
        TavJSON::GetFloatByName(t, &peak, "peak");
        TavJSON::GetFloatByName(t, &width, "width");
        TavJSON::GetIntByName(t, &rays, "rays");
        // The float ranges are negated as a whole so that NaN fails them as well.
        if (!(peak >= 0.0f && peak <= 1.0f) || !(width > 0.0f && width <= 2.0f) || rays < 0 || rays > 16)
            return Fail("texture \"" + name + "\": a radial texture's peak is 0 ... 1, its width over 0 up to 2, rays 0 ... 16");
        model.textures.push_back(MakeRadialTexture(name, size, a, b, peak, width, rays));
        return true;
    }

    // v rotated by the unit quaternion q (x, y, z, w).
    static void Rotate(const float q[4], float v[3])
    {
        // Uses t = 2 (q.xyz × v) and then v + w t + q.xyz × t, which spares building a matrix. A
        // quarter turn about z, q = (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to t = (0, 1.4142, 0)
        // and so to (0, 1, 0). The result is gathered in r first because every component reads the
        // old v.
        const float t[3] = {2.0f * (q[1] * v[2] - q[2] * v[1]), 2.0f * (q[2] * v[0] - q[0] * v[2]),
                            2.0f * (q[0] * v[1] - q[1] * v[0])};
        const float r[3] = {v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]),
                            v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
                            v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0])};
        std::copy(r, r + 3, v);
    }

    // "combine": one mesh of the materials of meshes described before it,
    // each part placed by its "translation" and "rotation" (x, y, z, w), so
    // that one scene node (a root scene's own mesh) carries them all.
    bool CombineEntry(const TavJSONValue* m, const std::string& name)
    {
        const TavJSONValue* parts = nullptr;
        if (!TavJSON::GetArrayByName(m, &parts, "combine") || parts->count == 0)
            return Fail("mesh \"" + name + "\": \"combine\" lists the meshes it is made of");
        // Built apart from model.meshes and added only when all the parts are in. The iterator
        // found below stays valid meanwhile, a mesh cannot find itself, and a failure adds no
        // half-built mesh.
        Mesh combined;
        combined.name = name;
        for (size_t i = 0; i < parts->count; ++i) {
            const TavJSONValue* part = parts->values[i];
            std::string meshName;
            TavJSON::GetStringByName(part, &meshName, "mesh");
            const auto found = std::find_if(model.meshes.begin(), model.meshes.end(),
                                            [&](const Mesh& mesh) { return mesh.name == meshName; });
            if (found == model.meshes.end())
                return Fail("mesh \"" + name + "\" combines mesh \"" + meshName + "\" that is not described before it");
            // Only the materials and the colours flag are carried over, not bones or blend target
            // names, so parts that have them are refused. The combined mesh can still be skinned
            // as a whole afterwards.
            if (!found->bones.empty() || !found->blendTargets.empty())
                return Fail("mesh \"" + name + "\" combines skinned or blended mesh \"" + meshName + "\"");
            float at[3] = {0.0f, 0.0f, 0.0f};
            // The identity rotation, used when the part names none.
            float turn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            TavJSON::GetVector3ByName(part, at, "translation");
            const TavJSONValue* rotation = nullptr;
            if (TavJSON::GetArrayByName(part, &rotation, "rotation") &&
                (rotation->count != 4 || !TavJSON::ValueGetFloatArray(rotation, turn, 4)))
                return Fail("mesh \"" + name + "\": a part's \"rotation\" is a quaternion x, y, z, w");
            // Rotate expects a unit quaternion, and any other length would distort the part.
            // Dividing by the length lets (0, 0, 0, 2) stand for (0, 0, 0, 1); a length of zero or
            // one that is not finite has no direction to keep.
            const float length = std::sqrt(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3]);
            if (!(length > 0.0f) || !std::isfinite(length))
                return Fail("mesh \"" + name + "\": a part's \"rotation\" is not a rotation");
            for (float& c : turn)
                c /= length;
            combined.colours = combined.colours || found->colours;
            // Takes each material by value, so the source mesh stays unplaced and can be used
            // again, even several times in the same combination.
            for (Material material : found->materials) {
                for (Vertex& v : material.vertices) {
                    // Rotation comes first, about the part's own origin, and the translation
                    // follows. Normal, tangent and binormal are directions, so they turn but are
                    // not moved.
                    Rotate(turn, v.position);
                    Rotate(turn, v.normal);
                    Rotate(turn, v.tangent);
                    Rotate(turn, v.binormal);
                    for (int k = 0; k < 3; ++k)
                        v.position[k] += at[k];
                }
                combined.materials.push_back(std::move(material));
            }
        }
        model.meshes.push_back(std::move(combined));
        return true;
    }

    bool MeshEntry(const TavJSONValue* m)
    {
        std::string name, generate;
        if (!TavJSON::GetStringByName(m, &name, "name") || !TavJSON::GetStringByName(m, &generate, "generate"))
            return Fail("a mesh needs \"name\" and \"generate\"");
        // A combined mesh keeps the materials of its parts, so the texture, colour and material
        // keys further down are not read for it. The && matters: back() is the new mesh only once
        // CombineEntry has succeeded.
        if (generate == "combine")
            return CombineEntry(m, name) && Skin(m, model.meshes.back());
        const int32_t texture = TextureIndex(m);
        // An index of -1 alone is no failure, as a mesh may go without a texture, so the error
        // string decides.
        if (!error.empty())
            return false;
        float size = 1.0f, repeat = 1.0f, radius = 0.5f, height = 1.0f;
        int32_t rings = 8, segments = 16;
        TavJSON::GetFloatByName(m, &repeat, "uvRepeat");
        TavJSON::GetFloatByName(m, &radius, "radius");
        TavJSON::GetFloatByName(m, &height, "height");
        TavJSON::GetIntByName(m, &rings, "rings");
        TavJSON::GetIntByName(m, &segments, "segments");
        // Applied to whatever generator is named, including those that use none of these values;
        // the defaults pass.
        if (!(radius > 0.0f) || !(height > 0.0f) || rings < 2 || rings > 256 || segments < 3 || segments > 256)
            return Fail("mesh \"" + name + "\": radius and height are positive, rings 2 ... 256, segments 3 ... 256");
        // "size" is one edge or, for a box, three.
        float sides[3] = {1.0f, 1.0f, 1.0f};
        const TavJSONValue* array = nullptr;
        // A grid is left out because its "size" is an array of two, read in its own branch, and
        // would fail the test for three here.
        if (generate != "grid" && TavJSON::GetArrayByName(m, &array, "size")) {
            if (array->count != 3 || !TavJSON::ValueGetFloatArray(array, sides, 3))
                return Fail("mesh \"" + name + "\": \"size\" is one number or three");
        } else if (TavJSON::GetFloatByName(m, &size, "size")) {
            // A single number gives a box three equal edges.
            sides[0] = sides[1] = sides[2] = size;
        }
        bool inward = false;
        TavJSON::GetBoolByName(m, &inward, "inward");
        if (generate == "cube")
            model.meshes.push_back(MakeCube(name, size, texture));
        else if (generate == "box")
            model.meshes.push_back(MakeBox(name, sides, texture, inward));
        else if (generate == "sphere")
            model.meshes.push_back(MakeSphere(name, radius, rings, segments, texture));
        else if (generate == "cylinder")
            model.meshes.push_back(MakeCylinder(name, radius, height, segments, texture));
        else if (generate == "plane")
            model.meshes.push_back(MakePlane(name, size, repeat, texture));
        else if (generate == "grid") {
            // "size" [width, depth], "cells" [across, deep]: a sheet seen
            // from both sides.
            float extent[2] = {1.0f, 1.0f};
            // Read as floats since both numbers come through the float array call. The range is
            // checked before the cast to integers, which drops any fraction: 4.7 cells become 4.
            float cells[2] = {4.0f, 4.0f};
            const TavJSONValue* value = nullptr;
            if (TavJSON::GetArrayByName(m, &value, "size") &&
                (value->count != 2 || !TavJSON::ValueGetFloatArray(value, extent, 2)))
                return Fail("mesh \"" + name + "\": a grid's \"size\" is its width and depth");
            if (TavJSON::GetArrayByName(m, &value, "cells") &&
                (value->count != 2 || !TavJSON::ValueGetFloatArray(value, cells, 2)))
                return Fail("mesh \"" + name + "\": a grid's \"cells\" are two counts");
            if (!(extent[0] > 0.0f) || !(extent[1] > 0.0f) || !(cells[0] >= 1.0f && cells[0] <= 128.0f) ||
                !(cells[1] >= 1.0f && cells[1] <= 128.0f))
                return Fail("mesh \"" + name + "\": a grid is positive in size with 1 ... 128 cells each way");
            model.meshes.push_back(MakeGrid(name, extent, static_cast<int32_t>(cells[0]),
                                            static_cast<int32_t>(cells[1]), repeat, texture));
        }
        else if (generate == "capsule_figure")
            model.meshes.push_back(MakeCapsuleFigure(name, MakeBiped15Skeleton(), texture));
        else
            return Fail("unknown mesh generator \"" + generate + "\"");
        // The material's diffuse colour, 0 ... 1 each (alpha 1 when left out).
        if (TavJSON::GetArrayByName(m, &array, "colour")) {
            float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (array->count < 3 || array->count > 4 || !TavJSON::ValueGetFloatArray(array, colour, array->count))
                return Fail("mesh \"" + name + "\": \"colour\" is 3 or 4 numbers");
            for (Material& material : model.meshes.back().materials)
                std::copy(colour, colour + 4, material.diffuse);
        }
        // The material's name (renderers bind materials by name) and whether
        // it is drawn in the translucent pass.
        std::string material;
        if (TavJSON::GetStringByName(m, &material, "material")) {
            if (material.empty())
                return Fail("mesh \"" + name + "\": \"material\" names the material");
            for (Material& each : model.meshes.back().materials)
                each.name = material;
        }
        bool translucent = false;
        // The flag is written only when the key is present, so otherwise the generator's own
        // setting stands.
        if (TavJSON::GetBoolByName(m, &translucent, "translucent"))
            for (Material& each : model.meshes.back().materials)
                each.translucent = translucent;
        // Blend targets are read before the skin, and Skin refuses a mesh that has any, so a
        // description asking for both fails instead of losing one of them.
        return BlendTargets(m, model.meshes.back()) && Skin(m, model.meshes.back());
    }

    // "blendTargets": shapes the mesh blends towards, each named, moving
    // every vertex p by (p - pivot) * (scale - 1) + offset (scale, pivot and
    // offset are three numbers each; scale 1, pivot and offset 0 when left
    // out). Normals do not move.
    bool BlendTargets(const TavJSONValue* m, Mesh& mesh)
    {
        const TavJSONValue* targets = nullptr;
        if (!TavJSON::GetArrayByName(m, &targets, "blendTargets"))
            return true;
        // The counterpart of the check in Skin, for a generator that has already given the mesh
        // bones.
        if (!mesh.bones.empty())
            return Fail("mesh \"" + mesh.name + "\": a skinned mesh takes no blend targets");
        for (size_t i = 0; i < targets->count; ++i) {
            const TavJSONValue* t = targets->values[i];
            std::string name;
            if (!TavJSON::GetStringByName(t, &name, "name") || name.empty())
                return Fail("mesh \"" + mesh.name + "\": a blend target needs \"name\"");
            if (std::find(mesh.blendTargets.begin(), mesh.blendTargets.end(), name) != mesh.blendTargets.end())
                return Fail("mesh \"" + mesh.name + "\": blend target \"" + name + "\" is described twice");
            float scale[3] = {1.0f, 1.0f, 1.0f}, pivot[3] = {0.0f, 0.0f, 0.0f}, offset[3] = {0.0f, 0.0f, 0.0f};
            // The pairs hold pointers to the three arrays, so writing through out fills scale,
            // pivot and offset themselves. A missing key keeps its default.
            for (const auto& [key, out] : {std::pair{"scale", scale}, std::pair{"pivot", pivot}, std::pair{"offset", offset}}) {
                const TavJSONValue* array = nullptr;
                if (!TavJSON::GetArrayByName(t, &array, key))
                    continue;
                if (array->count != 3 || !TavJSON::ValueGetFloatArray(array, out, 3) || !std::isfinite(out[0]) ||
                    !std::isfinite(out[1]) || !std::isfinite(out[2]))
                    return Fail("mesh \"" + mesh.name + "\": blend target \"" + name + "\": \"" + key +
                                "\" is three numbers");
            }
            // The name and one delta per vertex are added in the same pass, so that names and
            // deltas keep the same order.
            mesh.blendTargets.push_back(name);
            for (Material& material : mesh.materials)
                for (Vertex& v : material.vertices) {
                    std::array<float, 6> delta{};
                    // With p = 2, pivot = 1, scale = 1.5 and offset = 0.25 the vertex moves by 1 *
                    // 0.5 + 0.25 = 0.75. The result is a difference from the rest position, not a
                    // new position. The last three values of the delta stay zero.
                    for (int k = 0; k < 3; ++k)
                        delta[static_cast<size_t>(k)] = (v.position[k] - pivot[k]) * (scale[k] - 1.0f) + offset[k];
                    v.deltas.push_back(delta);
                }
        }
        return true;
    }

    // A transform animation: its name, key rate and keys, each a translation,
    // a rotation (x, y, z, w) and an extra value (a camera node's field of
    // view in degrees).
    bool AnimationEntry(const TavJSONValue* a)
    {
        Animation animation;
        if (!TavJSON::GetStringByName(a, &animation.name, "name"))
            return Fail("an animation needs \"name\"");
        TavJSON::GetIntByName(a, &animation.clipId, "clip");
        TavJSON::GetFloatByName(a, &animation.keyRate, "rate");
        const TavJSONValue* keys = nullptr;
        // The rate is tested in negated form so that NaN is refused, and an empty key list counts
        // as a missing one.
        if (!(animation.keyRate > 0.0f) || !TavJSON::GetArrayByName(a, &keys, "keys") || keys->count == 0)
            return Fail("animation \"" + animation.name + "\" needs a positive rate and at least one key");
        for (size_t i = 0; i < keys->count; ++i) {
            const TavJSONValue* k = keys->values[i];
            // A fresh key each time, so values left out fall back to the defaults of Key and not
            // to those of the key before.
            Key key;
            TavJSON::GetVector3ByName(k, key.translation, "translation");
            TavJSON::GetVector3ByName(k, key.scale, "scale");
            const TavJSONValue* value = nullptr;
            if (TavJSON::GetArrayByName(k, &value, "rotation") &&
                (value->count != 4 || !TavJSON::ValueGetFloatArray(value, key.rotation, 4)))
                return Fail("animation \"" + animation.name + "\": \"rotation\" is a quaternion x, y, z, w");
            TavJSON::GetFloatByName(k, &key.extra, "extra");
            animation.keys.push_back(key);
        }
        model.animations.push_back(std::move(animation));
        return true;
    }

    // Fills one scene node in place and calls itself for the children, which may therefore use
    // every key a root scene can.
    bool SceneEntry(const TavJSONValue* s, Scene& out)
    {
        if (!TavJSON::GetStringByName(s, &out.name, "name"))
            return Fail("a scene needs \"name\"");
        std::string meshName;
        if (TavJSON::GetStringByName(s, &meshName, "mesh")) {
            // The loop runs to the end, so among meshes of the same name the last one is taken.
            for (size_t i = 0; i < model.meshes.size(); ++i)
                if (model.meshes[i].name == meshName)
                    out.mesh = static_cast<int32_t>(i);
            if (out.mesh < 0)
                return Fail("scene \"" + out.name + "\" names mesh \"" + meshName + "\" that is not described");
        }
        TavJSON::GetVector3ByName(s, out.translation, "translation");
        const TavJSONValue* value = nullptr;
        if (TavJSON::GetArrayByName(s, &value, "rotation") &&
            (value->count != 4 || !TavJSON::ValueGetFloatArray(value, out.rotation, 4)))
            return Fail("\"rotation\" is a quaternion x, y, z, w");
        if (TavJSON::GetArrayByName(s, &value, "thresholds")) {
            // Sized before reading, because the numbers are written straight into the vector's
            // storage.
            out.thresholds.resize(value->count);
            if (!TavJSON::ValueGetFloatArray(value, out.thresholds.data(), value->count))
                return Fail("\"thresholds\" are numbers");
        }
        std::string skeleton;
        if (TavJSON::GetStringByName(s, &skeleton, "skeleton")) {
            // The scene gets its own copy of the joints. The walk below adds animation indices to
            // them, which must not show up in other scenes using the same skeleton.
            if (const std::vector<Joint>* own = FindSkeleton(skeleton))
                out.skeleton = *own;
            else if (skeleton == "biped15")
                out.skeleton = MakeBiped15Skeleton();
            else
                return Fail("scene \"" + out.name + "\" names unknown skeleton \"" + skeleton + "\"");
        }
        const TavJSONValue* walk = nullptr;
        if (TavJSON::GetObjectByName(s, &walk, "walk")) {
            // Depends on "skeleton" having been handled above, whatever the order of the keys in
            // the text.
            if (out.skeleton.empty())
                return Fail("\"walk\" needs a skeleton");
            int32_t clip = 1, keys = 16;
            float rate = 15.0f;
            TavJSON::GetIntByName(walk, &clip, "clip");
            TavJSON::GetIntByName(walk, &keys, "keys");
            TavJSON::GetFloatByName(walk, &rate, "rate");
            if (keys < 1 || keys > 10000 || !(rate > 0.0f))
                return Fail("\"walk\" needs 1 ... 10000 keys and a positive rate");
            for (Animation& track : MakeBiped15Walk(out.skeleton, clip, keys, rate)) {
                // Tracks are tied to joints by name: "walk_" and the joint's name. The index is
                // the size of the list before the push, which is where this track is about to
                // land, so the push has to come after the loop.
                for (Joint& joint : out.skeleton)
                    if ("walk_" + joint.name == track.name)
                        joint.animations.push_back(static_cast<int32_t>(model.sceneAnimations.size()));
                model.sceneAnimations.push_back(std::move(track));
            }
        }
        if (TavJSON::GetArrayByName(s, &value, "children")) {
            // Resized once before the recursion, so the reference handed to each child stays valid
            // while it is filled.
            out.children.resize(value->count);
            for (size_t i = 0; i < value->count; ++i)
                if (!SceneEntry(value->values[i], out.children[i]))
                    return false;
        }
        return true;
    }
};

} // namespace

// Returns the first texture of that name, or -1 if there is none.
int32_t FindTexture(const Model& model, const std::string& name)
{
    for (size_t i = 0; i < model.textures.size(); ++i)
        if (model.textures[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns true when the whole description was read. The error pointer may be null and is written
// only on failure. Text that does not parse leaves *out as it was; a later failure leaves it reset
// and holding the entries read so far.
bool ModelFromJSON(const char* text, size_t length, Model* out, std::string* error)
{
    TavJSON json;
    if (!json.Parse(text, length, TavJSON::kAllowComments)) {
        if (error)
            *error = std::string("not JSON: ") + json.GetError();
        return false;
    }
    *out = Model{};
    // The model has to be reset before this, as the parser appends to it through a reference.
    Parser parser{*out, {}, {}};
    const TavJSONValue* root = json.GetRoot();
    TavJSON::GetStringByName(root, &out->version, "version");
    const TavJSONValue* list = nullptr;
    bool ok = true;
    // A missing list is simply skipped, so a description may leave out any of them. Textures come
    // before meshes because TextureIndex searches the ones already made.
    if (TavJSON::GetArrayByName(root, &list, "textures"))
        for (size_t i = 0; ok && i < list->count; ++i)
            ok = parser.Texture(list->values[i]);
    // Read ahead of meshes and scenes, both of which look skeletons up by name.
    if (TavJSON::GetArrayByName(root, &list, "skeletons"))
        for (size_t i = 0; ok && i < list->count; ++i)
            ok = parser.SkeletonEntry(list->values[i]);
    if (ok && TavJSON::GetArrayByName(root, &list, "meshes"))
        for (size_t i = 0; ok && i < list->count; ++i)
            ok = parser.MeshEntry(list->values[i]);
    if (ok && TavJSON::GetArrayByName(root, &list, "animations"))
        for (size_t i = 0; ok && i < list->count; ++i)
            ok = parser.AnimationEntry(list->values[i]);
    // Comes last, since a scene stores the index of a finished mesh. The list gets its full size
    // first, so that each entry is filled where it will stay.
    if (ok && TavJSON::GetArrayByName(root, &list, "scenes")) {
        out->scenes.resize(list->count);
        for (size_t i = 0; ok && i < list->count; ++i)
            ok = parser.SceneEntry(list->values[i], out->scenes[i]);
    }
    if (!ok && error)
        *error = parser.error;
    return ok;
}

} // namespace tavmodel
