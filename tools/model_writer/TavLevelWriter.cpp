// A level's environment model and its collision file from one description,
// so the boxes the player sees, the ones the world collides with and the
// ones the path finder walks on cannot disagree.

#include "TavLevelWriter.h"

#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavmodel {

namespace {

struct LevelParser {
    Model& model;
    std::string error;

    bool Fail(const std::string& text)
    {
        if (error.empty())
            error = text;
        return false;
    }

    bool Vector(const TavJSONValue* object, const char* key, float out[3], const std::string& owner)
    {
        const TavJSONValue* array = nullptr;
        if (!TavJSON::GetArrayByName(object, &array, key) || array->count != 3 ||
            !TavJSON::ValueGetFloatArray(array, out, 3))
            return Fail(owner + ": \"" + key + "\" is three numbers");
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(out[i]))
                return Fail(owner + ": \"" + key + "\" is not finite");
        return true;
    }

    int32_t TextureIndex(const TavJSONValue* object, const std::string& owner)
    {
        std::string name;
        if (!TavJSON::GetStringByName(object, &name, "texture"))
            return -1;
        const int32_t index = FindTexture(model, name);
        if (index < 0)
            Fail(owner + " names texture \"" + name + "\" that is not described");
        return index;
    }

    bool Colour(const TavJSONValue* object, Mesh& mesh, const std::string& owner)
    {
        const TavJSONValue* array = nullptr;
        if (!TavJSON::GetArrayByName(object, &array, "colour"))
            return true;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (array->count < 3 || array->count > 4 || !TavJSON::ValueGetFloatArray(array, colour, array->count))
            return Fail(owner + ": \"colour\" is 3 or 4 numbers");
        for (Material& material : mesh.materials)
            std::copy(colour, colour + 4, material.diffuse);
        return true;
    }

    // The material's name ("material"), for a renderer that binds the
    // material by it; left out, the writer's default name.
    bool MaterialName(const TavJSONValue* object, Mesh& mesh, const std::string& owner)
    {
        std::string material;
        if (!TavJSON::GetStringByName(object, &material, "material"))
            return true;
        if (material.empty())
            return Fail(owner + ": \"material\" names the material");
        for (Material& each : mesh.materials)
            each.name = material;
        return true;
    }

    int32_t AddMesh(Mesh mesh)
    {
        model.meshes.push_back(std::move(mesh));
        return static_cast<int32_t>(model.meshes.size() - 1);
    }

    Scene& Root(const char* name)
    {
        for (Scene& scene : model.scenes)
            if (scene.name == name)
                return scene;
        Scene root;
        root.name = name;
        model.scenes.push_back(std::move(root));
        return model.scenes.back();
    }

    static Scene Placed(const std::string& name, int32_t mesh, const float at[3])
    {
        Scene scene;
        scene.name = name;
        scene.mesh = mesh;
        std::copy(at, at + 3, scene.translation);
        return scene;
    }

    bool Boxes(const TavJSONValue* list, std::vector<LevelBox>& collision)
    {
        for (size_t i = 0; i < list->count; ++i) {
            const TavJSONValue* entry = list->values[i];
            LevelBox box;
            if (!TavJSON::GetStringByName(entry, &box.name, "name") || box.name.empty())
                return Fail("a box needs \"name\"");
            const std::string owner = "box \"" + box.name + "\"";
            if (!Vector(entry, "centre", box.centre, owner) || !Vector(entry, "size", box.size, owner))
                return false;
            if (!(box.size[0] > 0.0f && box.size[1] > 0.0f && box.size[2] > 0.0f))
                return Fail(owner + ": every side is positive");
            bool shown = true, collides = true, walkable = false;
            TavJSON::GetBoolByName(entry, &shown, "shown");
            TavJSON::GetBoolByName(entry, &collides, "collision");
            TavJSON::GetBoolByName(entry, &walkable, "navigation");
            const int32_t texture = TextureIndex(entry, owner);
            if (!error.empty())
                return false;
            if (shown || walkable) {
                Mesh mesh = MakeBox(box.name, box.size, texture);
                if (!Colour(entry, mesh, owner) || !MaterialName(entry, mesh, owner))
                    return false;
                const int32_t index = AddMesh(std::move(mesh));
                if (shown)
                    Root("ENVIRONMENT").children.push_back(Placed(box.name, index, box.centre));
                if (walkable)
                    Root("NAVIGATION").children.push_back(Placed("NAV_" + box.name, index, box.centre));
            }
            if (collides)
                collision.push_back(box);
        }
        return true;
    }

    bool Skydome(const TavJSONValue* sky)
    {
        float size = 100.0f;
        TavJSON::GetFloatByName(sky, &size, "size");
        if (!(size > 0.0f) || !std::isfinite(size))
            return Fail("\"skydome\": \"size\" is positive");
        const float sides[3] = {size, size, size};
        const int32_t texture = TextureIndex(sky, "\"skydome\"");
        if (!error.empty())
            return false;
        Mesh mesh = MakeBox("SKYDOME", sides, texture, true);
        if (!Colour(sky, mesh, "\"skydome\"") || !MaterialName(sky, mesh, "\"skydome\""))
            return false;
        const float centre[3] = {};
        Root("SKYDOME").children.push_back(Placed("SKY", AddMesh(std::move(mesh)), centre));
        return true;
    }

    bool Steps(const TavJSONValue* steps)
    {
        std::string name, prefix;
        if (!TavJSON::GetStringByName(steps, &name, "name") || name.rfind("STEPS", 0) != 0)
            return Fail("\"steps\": \"name\" begins with STEPS");
        // The path finder reads a marker's index after the first seven
        // characters of its name.
        if (!TavJSON::GetStringByName(steps, &prefix, "prefix") || prefix.size() != 7)
            return Fail("\"steps\": \"prefix\" is seven characters");
        const TavJSONValue* points = nullptr;
        if (!TavJSON::GetArrayByName(steps, &points, "points") || points->count < 2)
            return Fail("\"steps\": \"points\" lists two or more positions");
        Scene node;
        node.name = name;
        for (size_t i = 0; i < points->count; ++i) {
            float at[3];
            const TavJSONValue* p = points->values[i];
            if (p->count != 3 || !TavJSON::ValueGetFloatArray(p, at, 3))
                return Fail("\"steps\": a point is three numbers");
            node.children.push_back(Placed(prefix + std::to_string(i), -1, at));
        }
        Root("CONNECTIONS").children.push_back(std::move(node));
        return true;
    }

    bool Triggers(const TavJSONValue* list)
    {
        Root("TRIGGERS");
        for (size_t i = 0; i < list->count; ++i) {
            const TavJSONValue* entry = list->values[i];
            std::string name;
            if (!TavJSON::GetStringByName(entry, &name, "name") || name.empty())
                return Fail("a trigger needs \"name\"");
            float centre[3], size[3];
            if (!Vector(entry, "centre", centre, "trigger \"" + name + "\"") ||
                !Vector(entry, "size", size, "trigger \"" + name + "\""))
                return false;
            if (!(size[0] > 0.0f && size[1] > 0.0f && size[2] > 0.0f))
                return Fail("trigger \"" + name + "\": every side is positive");
            const int32_t mesh = AddMesh(MakeBox(name, size, -1));
            Root("TRIGGERS").children.push_back(Placed(name, mesh, centre));
        }
        return true;
    }

    bool Camera(const TavJSONValue* camera)
    {
        Animation view;
        view.name = "CAM_DEFAULTVIEW";
        TavJSON::GetStringByName(camera, &view.name, "name");
        Key key;
        if (!Vector(camera, "position", key.translation, "\"camera\""))
            return false;
        const TavJSONValue* rotation = nullptr;
        if (TavJSON::GetArrayByName(camera, &rotation, "rotation") &&
            (rotation->count != 4 || !TavJSON::ValueGetFloatArray(rotation, key.rotation, 4)))
            return Fail("\"camera\": \"rotation\" is a quaternion x, y, z, w");
        if (!TavJSON::GetFloatByName(camera, &key.extra, "fieldOfView") || !(key.extra > 1.0f && key.extra < 179.0f))
            return Fail("\"camera\": \"fieldOfView\" is in degrees, 1 ... 179");
        view.keys.push_back(key);
        model.animations.push_back(std::move(view));
        return true;
    }
};

void AppendNumber(std::string& out, float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value) == 0.0 ? 0.0 : static_cast<double>(value));
    out += text;
}

void AppendCentimetres(std::string& out, const float metres[3])
{
    out += "[";
    for (int i = 0; i < 3; ++i) {
        if (i)
            out += ", ";
        AppendNumber(out, std::round(metres[i] * 100000.0f) / 1000.0f);
    }
    out += "]";
}

} // namespace

bool LevelFromJSON(const char* text, size_t length, Level* out, std::string* error)
{
    *out = Level{};
    // Textures, meshes, animations and scenes given as a model description
    // come first; the level's own keys add to them.
    if (!ModelFromJSON(text, length, &out->model, error))
        return false;
    TavJSON json;
    if (!json.Parse(text, length, TavJSON::kAllowComments)) {
        if (error)
            *error = std::string("not JSON: ") + json.GetError();
        return false;
    }
    const TavJSONValue* root = json.GetRoot();
    LevelParser parser{out->model, {}};
    const TavJSONValue* value = nullptr;
    bool ok = true;
    if (TavJSON::GetArrayByName(root, &value, "boxes"))
        ok = parser.Boxes(value, out->collision);
    else
        ok = parser.Fail("a level needs \"boxes\"");
    if (ok && TavJSON::GetObjectByName(root, &value, "skydome"))
        ok = parser.Skydome(value);
    if (ok && TavJSON::GetObjectByName(root, &value, "steps"))
        ok = parser.Steps(value);
    if (ok && TavJSON::GetArrayByName(root, &value, "triggers"))
        ok = parser.Triggers(value);
    if (ok) {
        if (TavJSON::GetObjectByName(root, &value, "camera"))
            ok = parser.Camera(value);
        else
            ok = parser.Fail("a level needs \"camera\" (its default view)");
    }
    if (!ok && error)
        *error = parser.error;
    return ok;
}

std::string CollisionJSON(const std::vector<LevelBox>& boxes)
{
    // Centimetres, as the physics blueprints read them; one shape a line.
    std::string out = "{\n  \"Shapes\": [";
    for (size_t i = 0; i < boxes.size(); ++i) {
        const LevelBox& box = boxes[i];
        out += i ? ",\n" : "\n";
        out += "    {\"Name\": \"" + box.name + "\", \"Type\": \"box\", \"Position\": ";
        AppendCentimetres(out, box.centre);
        out += ", \"Size\": ";
        AppendCentimetres(out, box.size);
        out += "}";
    }
    out += boxes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace tavmodel
