/*
 * Turns JSON renderer texts into records that say which materials a renderer serves and which
 * shader methods, passes, samplers, parameters and attributes it uses. A text passes through the
 * JSON parser to a short-lived reader, which fills a fresh record and asks the shader backend to
 * resolve sampler and parameter names. The record then joins the front of one shared list, which
 * material lookups search. Shader files are shared by reference count, and attribute and variant
 * names become small ids in shared tables. Initialise must run first, since reading uses the
 * backend, and renderers must be destroyed before Shutdown drops that backend.
 */
#include "Tav3dMaterialsRenderManager.h"

#include "Tav3dShaderBackend.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "internal/Tav3dRendererState.h"

#include <GLES2/gl2.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Renderers are allocated under this id, and GetMemoryId hands out the same one. As a
// function-local static it is built on the first call, so it does not depend on the order in which
// static objects are constructed.
TavMemoryId& ManagerId()
{
    static TavMemoryId s_id("TAV Material Render manager");
    return s_id;
}

// Parsed by Initialise like a renderer file. The commented-out layers need the parser's
// kAllowComments flag, and leave an empty array, so no layers are made and one UV set is counted.
// The text has no "Materials" key, which is what marks a renderer as a default renderer in Read.
constexpr const char kDefaultRendererText[] = R"({
    "Name" : "Default",
    "Layers" : [
        // { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0 },
        // { "Name" : "BASECOLOUR", "Index" : 1, "UVIndex" : 0 },
        // { "Name" : "GRASS", "Index" : 2, "UVIndex" : 1 },
        // { "Name" : "LIGHTMAP", "Index" : 3, "UVIndex" : 1 }
    ],
    "Shader" : {
        "Filename" : "shaders/default",
        "Method" : "DefaultShaderUnskinned"
    }
})";

// The device's limit; 1 before the device has read it.
float MaxAnisotropy()
{
    // A value below 1 counts as not yet read, so callers can use the result directly as an upper
    // bound: 0 from the device gives 1, and 16 gives 16.
    const float limit = TavGraphicsDevice::GetMaxAnisotropy();
    return limit >= 1.0f ? limit : 1.0f;
}

bool Equal(const char* a, const char* b, bool anyCase) { return anyCase ? strcasecmp(a, b) == 0 : strcmp(a, b) == 0; }

// Reads one renderer text: keeps the file name and the renderer for
// messages, and checks every key and value type it meets.
class RendererReader {
public:
    // The reader owns neither pointer. Both must outlive it, and the renderer is filled in place,
    // so whatever was read before a bad entry stays in the record.
    RendererReader(const char* fileName, Tav3dMaterialRenderer* renderer) : m_file(fileName), m_r(renderer) {}

    void Read(const TavJSONValue* root);

private:
    const char* RName() const { return m_r->name.c_str(); }
    // Null while no shader has been attached, and also when the backend gave no file for it. Names
    // are resolved against this file, so Read attaches the shader before it reads layers, samplers
    // or parameters.
    TavShaderFile* File() const { return m_r->shader ? m_r->shader->file : nullptr; }

    // Reports every member whose key is none of the allowed ones.
    void CheckKeys(const TavJSONValue* object, std::initializer_list<const char*> allowed, bool anyCase,
                   const char* where)
    {
        // An unknown key is reported but does not stop the reading: the other members of the
        // object still take effect. The object must really be a JSON object, because its keys are
        // read without a type check.
        for (size_t i = 0; i < object->count; ++i) {
            bool known = false;
            for (const char* key : allowed)
                known = known || Equal(object->keys[i], key, anyCase);
            if (!known)
                Tav3dMaterialsRenderManager::Report("Renderer file '%s': unknown key '%s' in %s", m_file,
                                                    object->keys[i], where);
        }
    }
    void WrongType(const char* key, const char* where, const char* expected)
    {
        Tav3dMaterialsRenderManager::Report("Renderer file '%s': key '%s' in %s should be %s", m_file, key, where,
                                            expected);
    }
    static const TavJSONValue* Member(const TavJSONValue* object, const char* key, bool anyCase)
    {
        // Accepting null and non-objects lets callers chain lookups, as Read does with a missing
        // "Shader". When a key occurs twice the first one wins, and with anyCase set "name" and
        // "NAME" count as the same key.
        if (!object || object->type != kTavJSONObject)
            return nullptr;
        for (size_t i = 0; i < object->count; ++i)
            if (Equal(object->keys[i], key, anyCase))
                return object->values[i];
        return nullptr;
    }
    // The member's text, or null (absent, or reported when not a string).
    const char* String(const TavJSONValue* object, const char* key, bool anyCase, const char* where)
    {
        // The returned text belongs to the parsed JSON tree, which is gone once the renderer has
        // been created. Whatever the renderer keeps must therefore be copied, as the assignments
        // to its string fields do.
        const TavJSONValue* value = Member(object, key, anyCase);
        if (!value)
            return nullptr;
        if (value->type != kTavJSONString) {
            WrongType(key, where, "a string");
            return nullptr;
        }
        return value->string;
    }
    // The member's array, or null (absent, or reported when not an array).
    const TavJSONValue* Array(const TavJSONValue* object, const char* key, bool anyCase, const char* where)
    {
        const TavJSONValue* value = Member(object, key, anyCase);
        if (!value)
            return nullptr;
        if (value->type != kTavJSONArray) {
            WrongType(key, where, "an array");
            return nullptr;
        }
        return value;
    }
    bool Integer(const TavJSONValue* object, const char* key, bool anyCase, const char* where, int32_t& out)
    {
        const TavJSONValue* value = Member(object, key, anyCase);
        if (!value)
            return false;
        // A number must carry the integer flag and fit 32 bits: 2147483647 passes and 2147483648
        // is reported. On failure, as for an absent key, out is left alone, so the caller's
        // default survives.
        if (value->type != kTavJSONNumber || !(value->numberFlags & TavJSONValue::kIntValid) ||
            value->integer < INT32_MIN || value->integer > INT32_MAX) {
            WrongType(key, where, "an integer");
            return false;
        }
        out = static_cast<int32_t>(value->integer);
        return true;
    }
    // false is off, an integer is on unless 0, a string is on unless
    // "false" (any case), anything else is on.
    static uint8_t OnOff(const TavJSONValue* value)
    {
        switch (value->type) {
        case kTavJSONFalse:
            return 0;
        case kTavJSONNumber:
            if (value->numberFlags & TavJSONValue::kIntValid)
                return value->integer != 0;
            return 1;
        case kTavJSONString:
            return strcasecmp(value->string, "false") != 0;
        default:
            return 1;
        }
    }
    // An object element of an array, or null (reported).
    const TavJSONValue* Element(const TavJSONValue* array, size_t i, const char* key, const char* where)
    {
        // Callers skip a null result and carry on with the next element, so one bad entry does not
        // lose the rest of the array.
        const TavJSONValue* value = array->values[i];
        if (value->type == kTavJSONObject)
            return value;
        // Names the faulty element by its position counted from 0, so the third bad layer reads as
        // "Layers[2]". A context longer than 95 characters is cut to fit.
        char context[96];
        std::snprintf(context, sizeof(context), "%s[%zu]", key, i);
        WrongType(context, where, "an object");
        return nullptr;
    }

    void ReadDefines(const TavJSONValue* value, TavShaderKeyValueArray& out);
    void ReadFilterAndAddress(const TavJSONValue* object, const char* where, uint8_t& filtersGiven,
                              int32_t filters[3], uint8_t& addressesGiven, uint32_t address[2]);
    void ReadSamplers(const TavJSONValue* array, const char* where, std::vector<Tav3dSamplerSetting>& out);
    void ReadParameters(const TavJSONValue* array, const char* where, std::vector<Tav3dParameterSetting>& out);
    void ReadMaterials(const TavJSONValue* array);
    void ReadLayers(const TavJSONValue* array);
    void ReadAttributes(const TavJSONValue* array);
    void ReadSceneFlags(const TavJSONValue* array);
    void ReadTextureEffects(const TavJSONValue* array);
    void ReadMethods(const TavJSONValue* shader);
    void ReadPass(const TavJSONValue* object, Tav3dRendererPass& pass);
    void ReadResting(const TavJSONValue* object, Tav3dRendererMethod& method);
    bool ReadValueText(const char* text, int32_t type, float* out);
    Tav3dRendererMaterial* FindOwnMaterial(const char* name);

    const char* m_file;
    Tav3dMaterialRenderer* m_r;
};

void RendererReader::ReadDefines(const TavJSONValue* value, TavShaderKeyValueArray& out)
{
    // Accepts three forms. A single string "FOG" defines FOG as 1, and an array may mix strings
    // with name and value objects, so ["FOG", {"Name": "LIGHTS", "Value": "4"}] gives FOG as 1 and
    // LIGHTS as 4. A null value means the key was absent and adds nothing.
    if (!value)
        return;
    if (value->type == kTavJSONString) {
        out.AddKeyValuePair(value->string, "1");
        return;
    }
    if (value->type != kTavJSONArray) {
        WrongType("Flags", "a define list", "a string or an array");
        return;
    }
    for (size_t i = 0; i < value->count; ++i) {
        const TavJSONValue* entry = value->values[i];
        if (entry->type == kTavJSONString) {
            out.AddKeyValuePair(entry->string, "1");
        } else if (entry->type == kTavJSONObject) {
            const char* name = String(entry, "Name", false, "Flags");
            const char* text = String(entry, "Value", false, "Flags");
            // Both members are required and both are texts. A pair that lacks either one is
            // dropped, so a define is not added with a missing value.
            if (name && text)
                out.AddKeyValuePair(name, text);
        }
    }
}

void RendererReader::ReadFilterAndAddress(const TavJSONValue* object, const char* where, uint8_t& filtersGiven,
                                          int32_t filters[3], uint8_t& addressesGiven, uint32_t address[2])
{
    // filters: magnification, minification, mipmap.
    static constexpr const char* kFilterKeys[3] = {"magFilter", "minFilter", "mipFilter"};
    // The arrays come in holding the caller's current values and only the entries named in the
    // text are overwritten. The given flag covers the whole group: a text with just "minFilter"
    // sets filtersGiven and leaves the other two filters at the values passed in.
    for (int32_t i = 0; i < 3; ++i)
        if (const char* text = String(object, kFilterKeys[i], true, where)) {
            filtersGiven = 1;
            // The keys match in any case but the values do not: "none" is 0, "point" is 1, and any
            // other text, "Point" included, is 2.
            filters[i] = strcmp(text, "none") == 0 ? 0 : (strcmp(text, "point") == 0 ? 1 : 2);
        }
    static constexpr const char* kAddressKeys[2] = {"addressU", "addressV"};
    for (int32_t i = 0; i < 2; ++i)
        if (const char* text = String(object, kAddressKeys[i], true, where)) {
            addressesGiven = 1;
            // Texts other than "mirror" and "clamp" select GL_REPEAT. As with the filters, the
            // comparison is case-sensitive.
            address[i] = strcmp(text, "mirror") == 0 ? GL_MIRRORED_REPEAT
                         : strcmp(text, "clamp") == 0 ? GL_CLAMP_TO_EDGE
                                                      : GL_REPEAT;
        }
}

void RendererReader::ReadSamplers(const TavJSONValue* array, const char* where, std::vector<Tav3dSamplerSetting>& out)
{
    if (!array)
        return;
    // Shared by the renderer, its materials, methods and passes, with "where" naming the owner
    // when an element is not an object. Settings are appended in file order, and an absent array
    // leaves the output untouched.
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "Samplers", where);
        if (!object)
            continue;
        CheckKeys(object,
                  {"ShaderSampler", "SourceType", "LayerIndex", "EffectName", "UtilityName", "minFilter", "magFilter",
                   "mipFilter", "addressU", "addressV", "maxAnisotropy"},
                  true, "a sampler setting");
        Tav3dSamplerSetting s;
        if (const char* name = String(object, "ShaderSampler", true, "a sampler setting"))
            s.sampler = Tav3dMaterialsRenderManager::GetBackend()->FindSampler(File(), name);
        // An unrecognised source type becomes kNone, while an absent one keeps the default of the
        // setting. The entry is stored either way.
        if (const char* type = String(object, "SourceType", true, "a sampler setting")) {
            s.sourceType = strcmp(type, "Layer") == 0    ? Tav3dSamplerSetting::kLayer
                           : strcmp(type, "Effect") == 0  ? Tav3dSamplerSetting::kEffect
                           : strcmp(type, "Utility") == 0 ? Tav3dSamplerSetting::kUtility
                                                          : Tav3dSamplerSetting::kNone;
        }
        Integer(object, "LayerIndex", true, "a sampler setting", s.layerIndex);
        if (const char* effect = String(object, "EffectName", true, "a sampler setting"))
            s.effect = strcmp(effect, "EnvironmentMap") == 0 ? 1 : 0;
        if (const char* utility = String(object, "UtilityName", true, "a sampler setting"))
            s.utility = strcmp(utility, "BLACK") == 0         ? Tav3dSamplerSetting::kBlack
                        : strcmp(utility, "WHITE") == 0       ? Tav3dSamplerSetting::kWhite
                        : strcmp(utility, "TRANSLUCENT") == 0 ? Tav3dSamplerSetting::kTranslucent
                                                              : 0;
        // The settings live in separate fields while the shared reader wants arrays, so the
        // defaults are copied in and the results copied back out. Skipping the copy in would lose
        // the defaults of keys that the text leaves out.
        int32_t filters[3] = {s.magFilter, s.minFilter, s.mipFilter};
        uint32_t address[2] = {s.addressU, s.addressV};
        ReadFilterAndAddress(object, "a sampler setting", s.filtersGiven, filters, s.addressesGiven, address);
        s.magFilter = filters[0];
        s.minFilter = filters[1];
        s.mipFilter = filters[2];
        s.addressU = address[0];
        s.addressV = address[1];
        if (const TavJSONValue* anisotropy = Member(object, "maxAnisotropy", true)) {
            if (anisotropy->type == kTavJSONNumber) {
                s.anisotropyGiven = 1;
                // The cap is applied once, while reading, and the stored value is not revised here
                // later. With a device limit of 8 a request for 16 is stored as 8, and a request
                // for 4 stays 4.
                const float limit = MaxAnisotropy();
                const float value = static_cast<float>(anisotropy->floating);
                s.maxAnisotropy = value > limit ? limit : value;
            } else {
                WrongType("maxAnisotropy", "a sampler setting", "a number");
            }
        }
        out.push_back(s);
    }
}

void RendererReader::ReadParameters(const TavJSONValue* array, const char* where,
                                    std::vector<Tav3dParameterSetting>& out)
{
    if (!array)
        return;
    // An entry is stored only if its name, type and value are all present and the value parses.
    // Each failure is reported and skips just that entry, so the output can be shorter than the
    // array.
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "Parameters", where);
        if (!object)
            continue;
        CheckKeys(object, {"ShaderParameter", "Type", "Value"}, true, "a parameter setting");
        const char* name = String(object, "ShaderParameter", true, "a parameter setting");
        if (!name) {
            Tav3dMaterialsRenderManager::Report("Renderer '%s', No 'ShaderParameter' specified in parameters list",
                                                RName());
            continue;
        }
        // Names with a leading underscore are refused here and for the targets of exposed
        // attributes, so a renderer text cannot set such a parameter.
        if (name[0] == '_') {
            Tav3dMaterialsRenderManager::Report(
                "Renderer '%s', ShaderParameter '%s' may not start with '_'", RName(), name);
            continue;
        }
        const char* type = String(object, "Type", true, "a parameter setting");
        if (!type) {
            Tav3dMaterialsRenderManager::Report(
                "Renderer '%s', No 'Type' specified for ShaderParameter '%s' in parameters list", RName(), name);
            continue;
        }
        // Values are texts even for numbers: "Value": "0.5" is accepted. A bare 0.5 is reported
        // twice, first for its type and then as a missing value, and the entry is skipped.
        const char* value = String(object, "Value", true, "a parameter setting");
        if (!value) {
            Tav3dMaterialsRenderManager::Report(
                "Renderer '%s', No 'Value' specified for ShaderParameter '%s' in parameters list", RName(), name);
            continue;
        }
        Tav3dParameterSetting s;
        bool ok = true;
        if (strcasecmp(type, "Float") == 0) {
            s.type = Tav3dParameterSetting::kFloat;
            // The scan needs one leading number and ignores what follows it, so "0.5" and "0.5
            // units" both give 0.5, while "half" fails and is reported below.
            ok = std::sscanf(value, "%f", &s.floatValue) == 1;
        } else if (strcasecmp(type, "Vector4") == 0) {
            s.type = Tav3dParameterSetting::kVector4;
            // All four components are required. "1, 0, 0, 1" scans 4 values, while "1, 0" scans 2
            // and is rejected. A comma must follow its number directly, since the format has no
            // space before it.
            ok = std::sscanf(value, "%f, %f, %f, %f", &s.vector[0], &s.vector[1], &s.vector[2], &s.vector[3]) == 4;
        } else if (strcasecmp(type, "Material") == 0) {
            s.type = Tav3dParameterSetting::kMaterial;
            s.material = strcmp(value, "DIFFUSECOLOUR") == 0        ? Tav3dParameterSetting::kDiffuseColour
                         : strcmp(value, "SPECULARREFLECTION") == 0 ? Tav3dParameterSetting::kSpecularReflection
                                                                    : 0;
            // The names are matched case-sensitively and 0 stands for no match, which sends the
            // entry to the common bad value report.
            ok = s.material != 0;
        } else if (strcasecmp(type, "Attribute") == 0) {
            s.type = Tav3dParameterSetting::kAttribute;
            // Looks the name up without creating it, so a misspelt attribute is reported instead
            // of gaining an id of its own.
            const int32_t id = Tav3dMaterialsRenderManager::GetAttributeNameIndex(value, 0);
            if (id < 0) {
                Tav3dMaterialsRenderManager::Report(
                    "Renderer '%s', Shader parameter '%s' unable to find an attribute called '%s'", RName(), name,
                    value);
                continue;
            }
            // An attribute another renderer declares leaves the setting
            // without effect.
            for (size_t a = 0; a < m_r->exposedAttributes.size(); ++a)
                if (m_r->exposedAttributes[a].nameId == id)
                    s.attribute = static_cast<int32_t>(a);
        } else {
            Tav3dMaterialsRenderManager::Report("Renderer '%s', unknown 'Type' '%s' for ShaderParameter '%s'",
                                                RName(), type, name);
            continue;
        }
        if (!ok) {
            Tav3dMaterialsRenderManager::Report("Renderer '%s', bad 'Value' '%s' for ShaderParameter '%s'",
                                                RName(), value, name);
            continue;
        }
        // Resolved last, so the backend is asked only about entries that passed the checks above.
        s.parameter = Tav3dMaterialsRenderManager::GetBackend()->FindParameter(File(), name);
        out.push_back(s);
    }
}

void RendererReader::ReadMaterials(const TavJSONValue* array)
{
    // An entry is either a bare name or an object with its own settings. Both forms take the
    // renderer's default enabled and translucent values, so Read must have set those first.
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* entry = array->values[i];
        const char* name = nullptr;
        if (entry->type == kTavJSONString) {
            name = entry->string;
        } else if (entry->type == kTavJSONObject) {
            CheckKeys(entry, {"Name", "Flags", "Enabled", "Translucent", "Parameters", "Samplers"}, false,
                      "a material");
            name = String(entry, "Name", false, "a material");
        } else {
            WrongType("Materials", "the renderer", "an array of names or material objects");
            continue;
        }
        if (!name) {
            Tav3dMaterialsRenderManager::Report("Renderer file '%s': a material without a 'Name'", m_file);
            continue;
        }
        // A material belongs to one renderer, and the one registered earlier keeps it. The
        // renderer being read is not in the list yet, so the search sees only renderers created
        // before it. Names matched by another renderer's pattern count as taken too.
        if (Tav3dMaterialRenderer* other = Tav3dMaterialsRenderManager::FindMaterialRenderer(name)) {
            Tav3dMaterialsRenderManager::Report(
                "Renderer '%s' registering material '%s' which is already registered by renderer '%s'", RName(), name,
                other->name.c_str());
            continue;
        }
        Tav3dRendererMaterial m;
        m.name = name;
        // A "*" or "?" anywhere makes the name a pattern. Its hash stays 0 because a pattern is
        // compared by matching, and the lookups test the pattern flag before they look at the
        // hash.
        m.pattern = std::strpbrk(name, "*?") != nullptr;
        m.nameHash = m.pattern ? 0 : Tav3dMaterialsRenderManager::NameHash(name);
        m.enabled = m_r->defaultEnabled;
        m.translucent = m_r->defaultTranslucent;
        if (entry->type == kTavJSONObject) {
            ReadDefines(Member(entry, "Flags", false), m.defines);
            // The member is tested for presence first, so an object that leaves it out keeps the
            // renderer's default instead of being switched off.
            if (const TavJSONValue* v = Member(entry, "Enabled", false))
                m.enabled = OnOff(v);
            if (const TavJSONValue* v = Member(entry, "Translucent", false))
                m.translucent = OnOff(v);
            ReadParameters(Array(entry, "Parameters", false, "a material"), "a material", m.parameters);
            ReadSamplers(Array(entry, "Samplers", false, "a material"), "a material", m.samplers);
        }
        m_r->materials.push_back(std::move(m));
    }
}

void RendererReader::ReadLayers(const TavJSONValue* array)
{
    // Holds the highest UV index plus one, that is, a count. Layers that use UV indices 0 and 1
    // give 2 sets, and an empty list still gives 1 through the lower bound at the end.
    int32_t highestUV = 0;
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "Layers", "the renderer");
        if (!object)
            continue;
        CheckKeys(object,
                  {"Index", "UVIndex", "Name", "ShaderSampler", "minFilter", "magFilter", "mipFilter", "addressU",
                   "addressV", "maxAnisotropy"},
                  true, "a layer");
        Tav3dRendererLayer layer;
        Integer(object, "Index", true, "a layer", layer.index);
        Integer(object, "UVIndex", true, "a layer", layer.uvIndex);
        if (const char* name = String(object, "Name", true, "a layer"))
            layer.name = name;
        if (const char* sampler = String(object, "ShaderSampler", true, "a layer"))
            layer.samplerName = sampler;
        else
            layer.samplerName = "tex" + layer.name;
        // The sampler name is kept next to the resolved sampler, and both come from the shader
        // file attached when this renderer was read.
        layer.sampler = Tav3dMaterialsRenderManager::GetBackend()->FindSampler(File(), layer.samplerName.c_str());
        int32_t filters[3] = {layer.magFilter, layer.minFilter, layer.mipFilter};
        uint32_t address[2] = {layer.addressU, layer.addressV};
        ReadFilterAndAddress(object, "a layer", layer.filtersGiven, filters, layer.addressesGiven, address);
        layer.magFilter = filters[0];
        layer.minFilter = filters[1];
        layer.mipFilter = filters[2];
        layer.addressU = address[0];
        layer.addressV = address[1];
        if (const TavJSONValue* anisotropy = Member(object, "maxAnisotropy", true)) {
            if (anisotropy->type == kTavJSONNumber) {
                layer.anisotropyGiven = 1;
                layer.maxAnisotropy = static_cast<float>(anisotropy->floating);
            } else {
                WrongType("maxAnisotropy", "a layer", "a number");
            }
        }
        if (layer.uvIndex + 1 > highestUV)
            highestUV = layer.uvIndex + 1;
        m_r->layers.push_back(std::move(layer));
    }
    m_r->uvSetCount = highestUV > 1 ? highestUV : 1;
}

Tav3dRendererMaterial* RendererReader::FindOwnMaterial(const char* name)
{
    // An exact name beats a pattern, whatever their order in the file: with "Wall*" listed before
    // "WallRed", the name "WallRed" finds the second. The pointer refers into the materials
    // vector, so that vector must not grow while it is in use.
    for (Tav3dRendererMaterial& m : m_r->materials)
        if (!m.pattern && strcasecmp(m.name.c_str(), name) == 0)
            return &m;
    for (Tav3dRendererMaterial& m : m_r->materials)
        if (m.pattern && Tav3dMaterialsRenderManager::MatchesPattern(m.name.c_str(), name))
            return &m;
    return nullptr;
}

bool RendererReader::ReadValueText(const char* text, int32_t type, float* out)
{
    // The caller must supply room for 16 floats, the largest case. A failed scan may already have
    // written some of them, so callers scan into a temporary and copy to the block only on
    // success. Types without a text form, such as samplers, succeed and write nothing.
    switch (type) {
    case Tav3dExposedAttribute::kMatrix4:
        return std::sscanf(text, "%f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f", &out[0], &out[1],
                           &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8], &out[9], &out[10], &out[11],
                           &out[12], &out[13], &out[14], &out[15]) == 16;
    case Tav3dExposedAttribute::kVector4:
        return std::sscanf(text, "%f, %f, %f, %f", &out[0], &out[1], &out[2], &out[3]) == 4;
    case Tav3dExposedAttribute::kFloat:
        return std::sscanf(text, "%f", &out[0]) == 1;
    default:
        return true;
    }
}

void RendererReader::ReadAttributes(const TavJSONValue* array)
{
    struct Entry {
        const TavJSONValue* object;
        std::string name;
        int32_t type;
    };
    // The work takes two passes. The valid entries are gathered first, and then offsets are handed
    // out group by group, so the position in the file does not decide the position in the block.
    std::vector<Entry> entries;
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "ExposedAttributes", "the renderer");
        if (!object)
            continue;
        CheckKeys(object, {"Name", "Type", "ShaderParameter", "Default", "MaterialDefaults"}, true, "an attribute");
        const char* name = String(object, "Name", true, "an attribute");
        const char* type = String(object, "Type", true, "an attribute");
        int32_t kind = 0;
        if (type)
            kind = strcasecmp(type, "Matrix4") == 0   ? Tav3dExposedAttribute::kMatrix4
                   : strcasecmp(type, "Vector4") == 0 ? Tav3dExposedAttribute::kVector4
                   : strcasecmp(type, "float") == 0   ? Tav3dExposedAttribute::kFloat
                   : strcasecmp(type, "sampler") == 0 ? Tav3dExposedAttribute::kSampler
                                                      : 0;
        if (!name) {
            Tav3dMaterialsRenderManager::Report("Renderer file '%s': an attribute without a 'Name'", m_file);
            continue;
        }
        // An absent type and an unknown one both arrive here as 0. The entry is dropped before it
        // gets an offset, so it takes no room in the block.
        if (kind == 0) {
            Tav3dMaterialsRenderManager::Report("Renderer '%s' unknown attribute type '%s' for attribute '%s'",
                                                RName(), type ? type : "", name);
            continue;
        }
        entries.push_back({object, name, kind});
    }
    // Matrices first, then vectors, floats and samplers, each in file order.
    static constexpr int32_t kGroupOrder[4] = {Tav3dExposedAttribute::kMatrix4, Tav3dExposedAttribute::kVector4,
                                               Tav3dExposedAttribute::kFloat, Tav3dExposedAttribute::kSampler};
    // These pointers lead into entries, which has stopped growing by now and so cannot move its
    // elements. The list runs parallel to exposedAttributes: index i in one belongs to index i in
    // the other.
    std::vector<const Entry*> ordered;
    int32_t offset = 0;
    for (int32_t group : kGroupOrder)
        for (const Entry& e : entries) {
            if (e.type != group)
                continue;
            Tav3dExposedAttribute a;
            a.type = group;
            // Offsets are in bytes. A float, a matrix and a vector listed in that order are placed
            // with the matrix at 0, the vector at 64 and the float at 80, for 84 bytes in all.
            // Putting the larger types first keeps vectors on multiples of 16 and floats on
            // multiples of 4.
            a.offset = offset;
            // Creates the shared id if this is the first renderer to expose the name. Two
            // renderers that expose the same name share the id but may place the value at
            // different offsets.
            a.nameId = Tav3dMaterialsRenderManager::GetAttributeNameIndex(e.name.c_str(), 1);
            offset += group == Tav3dExposedAttribute::kMatrix4   ? 64
                      : group == Tav3dExposedAttribute::kVector4 ? 16
                      : group == Tav3dExposedAttribute::kFloat   ? 4
                                                                 : static_cast<int32_t>(sizeof(Tav3dSamplerAttributeValue));
            if (const char* target = String(e.object, "ShaderParameter", true, "an attribute")) {
                // A refused target is reported, but the attribute is still added and keeps its
                // room in the block. It is just not connected to a shader parameter.
                if (target[0] == '_')
                    Tav3dMaterialsRenderManager::Report(
                        "Renderer '%s', attribute '%s' names '%s', which may not start with '_'", RName(),
                        e.name.c_str(), target);
                else if (group == Tav3dExposedAttribute::kSampler)
                    a.sampler = Tav3dMaterialsRenderManager::GetBackend()->FindSampler(File(), target);
                else
                    a.parameter = Tav3dMaterialsRenderManager::GetBackend()->FindParameter(File(), target);
            }
            m_r->exposedAttributes.push_back(a);
            ordered.push_back(&e);
        }
    m_r->attributeBlockSize = offset;
    // The block can be sized only when the last offset is known, so the defaults are written in a
    // second loop. Attributes without a valid "Default" stay zero.
    m_r->defaultAttributeBlock.assign(static_cast<size_t>(offset), 0);
    for (size_t i = 0; i < ordered.size(); ++i) {
        const Tav3dExposedAttribute& a = m_r->exposedAttributes[i];
        const Entry& e = *ordered[i];
        float value[16] = {};
        if (const char* text = String(e.object, "Default", true, "an attribute")) {
            if (a.type != Tav3dExposedAttribute::kSampler) {
                // The copy length follows the type and not the size of the temporary, because 64
                // bytes written for a float would run over the attributes behind it.
                if (ReadValueText(text, a.type, value))
                    std::memcpy(&m_r->defaultAttributeBlock[a.offset], value,
                                a.type == Tav3dExposedAttribute::kMatrix4   ? 64
                                : a.type == Tav3dExposedAttribute::kVector4 ? 16
                                                                            : 4);
                else
                    Tav3dMaterialsRenderManager::Report("Renderer '%s', attribute '%s' has a bad 'Default' '%s'",
                                                        RName(), e.name.c_str(), text);
            }
        }
        const TavJSONValue* defaults = Array(e.object, "MaterialDefaults", true, "an attribute");
        if (!defaults)
            continue;
        for (size_t d = 0; d < defaults->count; ++d) {
            const TavJSONValue* object = Element(defaults, d, "MaterialDefaults", "an attribute");
            if (!object)
                continue;
            // The keys of these objects are material names chosen by the text, which is why they
            // are not checked against a fixed list. A name must match one of this renderer's own
            // materials, exactly or by pattern.
            for (size_t m = 0; m < object->count; ++m) {
                const char* material = object->keys[m];
                Tav3dRendererMaterial* own = FindOwnMaterial(material);
                if (!own) {
                    Tav3dMaterialsRenderManager::Report(
                        "Renderer '%s', attribute '%s' sets a default for material '%s', which it does not list",
                        RName(), e.name.c_str(), material);
                    continue;
                }
                if (object->values[m]->type != kTavJSONString) {
                    WrongType(material, "MaterialDefaults", "a value text");
                    continue;
                }
                // Sampler attributes have no text form for a value, so the entry is checked for a
                // known material and then ignored.
                if (a.type == Tav3dExposedAttribute::kSampler)
                    continue;
                float v[16] = {};
                if (!ReadValueText(object->values[m]->string, a.type, v)) {
                    Tav3dMaterialsRenderManager::Report(
                        "Renderer '%s', attribute '%s' has a bad default '%s' for material '%s'", RName(),
                        e.name.c_str(), object->values[m]->string, material);
                    continue;
                }
                if (own->attributeBlock.empty())
                    own->attributeBlock = m_r->defaultAttributeBlock;
                std::memcpy(&own->attributeBlock[a.offset], v,
                            a.type == Tav3dExposedAttribute::kMatrix4   ? 64
                            : a.type == Tav3dExposedAttribute::kVector4 ? 16
                                                                        : 4);
            }
        }
    }
}

void RendererReader::ReadSceneFlags(const TavJSONValue* array)
{
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "SceneFlags", "the renderer");
        if (!object)
            continue;
        CheckKeys(object, {"Name", "Comparison", "Flags"}, true, "a scene flag");
        const char* name = String(object, "Name", true, "a scene flag");
        if (!name) {
            Tav3dMaterialsRenderManager::Report("Renderer '%s', scene flags - no name specified", RName());
            continue;
        }
        Tav3dRendererSceneFlag flag;
        flag.pattern = name;
        // An unrecognised comparison counts as kHierarchy, while an absent one keeps the default
        // of the flag. The values are case-sensitive although the keys are not.
        if (const char* comparison = String(object, "Comparison", true, "a scene flag"))
            flag.comparison = strcmp(comparison, "This") == 0     ? Tav3dRendererSceneFlag::kThis
                              : strcmp(comparison, "Parent") == 0 ? Tav3dRendererSceneFlag::kParent
                              : strcmp(comparison, "Root") == 0   ? Tav3dRendererSceneFlag::kRoot
                                                                  : Tav3dRendererSceneFlag::kHierarchy;
        ReadDefines(Member(object, "Flags", true), flag.defines);
        m_r->sceneFlags.push_back(std::move(flag));
    }
}

void RendererReader::ReadTextureEffects(const TavJSONValue* array)
{
    for (size_t i = 0; i < array->count; ++i) {
        const TavJSONValue* object = Element(array, i, "TextureEffects", "the renderer");
        if (!object)
            continue;
        CheckKeys(object, {"Effect", "ShaderSampler"}, true, "a texture effect");
        const char* effect = String(object, "Effect", true, "a texture effect");
        const char* sampler = String(object, "ShaderSampler", true, "a texture effect");
        // Both members and the exact effect name are needed; other effects are passed over without
        // a report. If several entries match, the last one decides the sampler.
        if (effect && sampler && strcmp(effect, "EnvironmentMap") == 0) {
            m_r->environmentMap = 1;
            m_r->environmentSampler = Tav3dMaterialsRenderManager::GetBackend()->FindSampler(File(), sampler);
        }
    }
}

void RendererReader::ReadPass(const TavJSONValue* object, Tav3dRendererPass& pass)
{
    CheckKeys(object, {"ShaderTechnique", "RenderPrimitives", "StateChanges", "Parameters", "Samplers"}, true,
              "a pass");
    // A pass without a technique is reported but stays in the list, so the positions of the later
    // passes do not shift.
    if (const char* technique = String(object, "ShaderTechnique", true, "a pass"))
        pass.techniqueName = technique;
    else
        Tav3dMaterialsRenderManager::Report("Renderer '%s', a pass without a 'ShaderTechnique' draws nothing",
                                            RName());
    if (const TavJSONValue* v = Member(object, "RenderPrimitives", true))
        pass.renderPrimitives = OnOff(v);
    if (const TavJSONValue* changes = Array(object, "StateChanges", true, "a pass")) {
        for (size_t i = 0; i < changes->count; ++i) {
            const TavJSONValue* change = Element(changes, i, "StateChanges", "a pass");
            if (!change || change->count == 0)
                continue;
            // Only the first member of each object is used. Several changes are written as several
            // objects, such as [{"ZEnable": false}, {"CullMode": "NONE"}], and they are stored in
            // that order.
            const char* key = change->keys[0];
            const TavJSONValue* value = change->values[0];
            Tav3dStateChange s;
            if (strcasecmp(key, "ZEnable") == 0 || strcasecmp(key, "ZWriteEnable") == 0 ||
                strcasecmp(key, "BlendEnable") == 0) {
                s.kind = strcasecmp(key, "ZEnable") == 0        ? Tav3dStateChange::kZEnable
                         : strcasecmp(key, "ZWriteEnable") == 0 ? Tav3dStateChange::kZWriteEnable
                                                                : Tav3dStateChange::kBlendEnable;
                s.value = OnOff(value);
            } else if (strcasecmp(key, "BlendFunction") == 0 || strcasecmp(key, "CullMode") == 0) {
                const bool blend = strcasecmp(key, "BlendFunction") == 0;
                if (value->type != kTavJSONString) {
                    WrongType(key, "a state change", "a string");
                    continue;
                }
                s.kind = blend ? Tav3dStateChange::kBlendFunction : Tav3dStateChange::kCullMode;
                // A blend function is stored as its row in kTav3dBlendFunctions, so "TRANSLUCENT"
                // becomes 2. A cull mode is stored as 0 for "CW", 1 for "CCW" and 2 for "NONE". An
                // unknown name gives -1 in both cases and is dropped below.
                s.value = blend ? Tav3dBlendFunctionIndex(value->string)
                                : (strcmp(value->string, "NONE") == 0  ? 2
                                   : strcmp(value->string, "CW") == 0  ? 0
                                   : strcmp(value->string, "CCW") == 0 ? 1
                                                                       : -1);
                if (s.value < 0) {
                    Tav3dMaterialsRenderManager::Report("Renderer file '%s': unknown %s '%s'", m_file, key,
                                                        value->string);
                    continue;
                }
            } else {
                Tav3dMaterialsRenderManager::Report("Renderer file '%s': unknown key '%s' in a state change", m_file,
                                                    key);
                continue;
            }
            pass.stateChanges.push_back(s);
        }
    }
    ReadParameters(Array(object, "Parameters", true, "a pass"), "a pass", pass.parameters);
    ReadSamplers(Array(object, "Samplers", true, "a pass"), "a pass", pass.samplers);
}

// "Resting": { "Flags": the defines added, "While": parameter settings of
// type Float or Vector4, the values each parameter must hold }.
void RendererReader::ReadResting(const TavJSONValue* object, Tav3dRendererMethod& method)
{
    if (object->type != kTavJSONObject) {
        WrongType("Resting", "a method", "an object");
        return;
    }
    CheckKeys(object, {"Flags", "While"}, true, "a method's resting form");
    // Relies on the passes having been read already, so the caller handles "Resting" last.
    if (!method.passes.empty()) {
        Tav3dMaterialsRenderManager::Report("Renderer '%s', a method with passes has no resting form", RName());
        return;
    }
    // The conditions and defines are collected in locals and moved to the method only after the
    // checks have passed. A rejected form thus leaves the method without a resting form instead of
    // with half of one.
    std::vector<Tav3dParameterSetting> conditions;
    ReadParameters(Array(object, "While", true, "a method's resting form"), "a method's resting form", conditions);
    for (const Tav3dParameterSetting& c : conditions)
        if (c.type != Tav3dParameterSetting::kFloat && c.type != Tav3dParameterSetting::kVector4) {
            Tav3dMaterialsRenderManager::Report(
                "Renderer '%s', a resting form's values are floats or vectors, not materials or attributes", RName());
            return;
        }
    TavShaderKeyValueArray defines;
    ReadDefines(Member(object, "Flags", true), defines);
    // Without conditions there would be nothing to decide when the form applies, and without
    // defines it would not differ from the normal form, so both are required.
    if (conditions.empty() || defines.Count() == 0) {
        Tav3dMaterialsRenderManager::Report("Renderer '%s', a resting form needs its 'Flags' and its 'While'",
                                            RName());
        return;
    }
    method.restingWhile = std::move(conditions);
    method.restingDefines.Copy(defines);
}

void RendererReader::ReadMethods(const TavJSONValue* shader)
{
    // Walks the members directly instead of looking keys up, so a key that occurs twice is handled
    // twice. A member can yield several methods, one for each combination of deformation kind and
    // variant.
    for (size_t i = 0; i < shader->count; ++i) {
        const char* key = shader->keys[i];
        const TavJSONValue* value = shader->values[i];
        int32_t kind = 0;
        if (strcasecmp(key, "Method") == 0 || strcasecmp(key, "Technique") == 0)
            kind = kTav3dRigid;
        else if (strcasecmp(key, "SkinnedMethod") == 0 || strcasecmp(key, "SkinnedTechnique") == 0)
            kind = kTav3dSkinned;
        else if (strcasecmp(key, "BlendedMethod") == 0)
            kind = kTav3dBlended;
        else if (strcasecmp(key, "BlendedSkinnedMethod") == 0)
            kind = kTav3dBlendedSkinned;
        else if (strcasecmp(key, "Filename") == 0)
            continue;
        // Here 0 means that the key was not recognised, so the kTav3d kinds must be non-zero.
        // "Filename" is skipped earlier because Read has already used it.
        if (kind == 0) {
            Tav3dMaterialsRenderManager::Report("Renderer file '%s': unknown key '%s' in Shader", m_file, key);
            continue;
        }
        const char* technique = nullptr;
        const TavJSONValue* object = nullptr;
        bool allKinds = false;
        std::vector<std::string> variants;
        bool variantsGiven = false;
        uint8_t enabled = 1;
        if (value->type == kTavJSONString) {
            technique = value->string;
        } else if (value->type == kTavJSONObject) {
            object = value;
            CheckKeys(object,
                      {"ShaderTechnique", "Name", "Variant", "Variants", "Enabled", "Deformation", "Passes",
                       "Parameters", "Samplers", "Flags", "Resting"},
                      true, "a method");
            technique = String(object, "ShaderTechnique", true, "a method");
            if (!technique)
                technique = String(object, "Name", true, "a method");
            if (const TavJSONValue* v = Member(object, "Enabled", true))
                enabled = OnOff(v);
            // A given deformation replaces the kind implied by the key. Under "Method", the text
            // "skin" gives kTav3dSkinned and a text that contains both "skin" and "blend" gives
            // kTav3dBlendedSkinned. The text "auto" builds the method for the whole range of
            // kinds.
            if (const char* deformation = String(object, "Deformation", true, "a method")) {
                if (strcasecmp(deformation, "auto") == 0) {
                    allKinds = true;
                } else {
                    const bool skin = std::strstr(deformation, "skin") != nullptr;
                    const bool blend = std::strstr(deformation, "blend") != nullptr;
                    kind = skin && blend ? kTav3dBlendedSkinned
                           : skin        ? kTav3dSkinned
                           : blend       ? kTav3dBlended
                                         : kTav3dRigid;
                }
            }
            const TavJSONValue* v = Member(object, "Variant", true);
            if (!v)
                v = Member(object, "Variants", true);
            // The singular key is tried first, and either key may hold one text or an array. A
            // value of another type is reported and treated as absent, so the method is still
            // built as the default one.
            if (v) {
                variantsGiven = true;
                if (v->type == kTavJSONString) {
                    variants.emplace_back(v->string);
                } else if (v->type == kTavJSONArray) {
                    for (size_t n = 0; n < v->count; ++n) {
                        if (v->values[n]->type == kTavJSONString)
                            variants.emplace_back(v->values[n]->string);
                        else
                            WrongType("Variants", "a method", "an array of strings");
                    }
                } else {
                    WrongType("Variants", "a method", "a string or an array of strings");
                    variantsGiven = false;
                }
            }
        } else {
            WrongType(key, "Shader", "a technique name or a method object");
            continue;
        }
        // An unnamed variant stands for the default method, so the loop below runs once when no
        // variants were given. An empty array counts as given and builds nothing.
        if (!variantsGiven)
            variants.emplace_back();
        for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k) {
            if (!allKinds && k != kind)
                continue;
            for (const std::string& variant : variants) {
                Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
                // Checked for each combination, so a wrong technique name is reported once per
                // kind and variant. A missing shader file ends up here too, and no method is built
                // from it.
                if (!technique || !File() || !backend->HasTechnique(File(), technique)) {
                    if (!variant.empty())
                        Tav3dMaterialsRenderManager::Report(
                            "Renderer '%s', variant '%s' using shader technique '%s' which does not exist", RName(),
                            variant.c_str(), technique ? technique : "<Technique Not Specified>");
                    else
                        Tav3dMaterialsRenderManager::Report(
                            "Renderer '%s', using shader technique '%s' which does not exist", RName(),
                            technique ? technique : "<Technique Not Specified>");
                    continue;
                }
                // The object is read again for each combination because a method owns its passes,
                // settings and defines. A fault inside it is therefore reported once for each
                // method built.
                auto method = std::make_unique<Tav3dRendererMethod>();
                method->techniqueName = technique;
                method->variantName = variant;
                method->kind = k;
                method->enabled = enabled;
                if (!variant.empty())
                    method->variantId = Tav3dMaterialsRenderManager::GetMethodVariantNameIndex(variant.c_str(), 1);
                if (object) {
                    if (const TavJSONValue* passes = Array(object, "Passes", true, "a method"))
                        for (size_t p = 0; p < passes->count; ++p)
                            if (const TavJSONValue* pass = Element(passes, p, "Passes", "a method")) {
                                method->passes.emplace_back();
                                ReadPass(pass, method->passes.back());
                            }
                    ReadSamplers(Array(object, "Samplers", true, "a method"), "a method", method->samplers);
                    ReadParameters(Array(object, "Parameters", true, "a method"), "a method", method->parameters);
                    ReadDefines(Member(object, "Flags", true), method->defines);
                    if (const TavJSONValue* resting = Member(object, "Resting", true))
                        ReadResting(resting, *method);
                }
                // Puts the method at the front of the list for its kind. The lists hold plain
                // pointers while allMethods owns the methods. Growing that vector moves only the
                // owning pointers, so the list pointers stay valid.
                method->next = m_r->methods[k];
                m_r->methods[k] = method.get();
                // A later unnamed method of the same kind replaces the earlier default, though
                // both stay in the list. A renderer that names variants "A" and "B" only has two
                // methods and no default from them.
                if (variant.empty())
                    m_r->defaultMethod[k] = method.get();
                m_r->allMethods.push_back(std::move(method));
            }
        }
    }
    // Done after the loop, when the last unnamed method of each kind is known. A kind without one
    // starts with whatever its default pointer holds.
    for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k)
        m_r->currentMethod[k] = m_r->defaultMethod[k];
}

void RendererReader::Read(const TavJSONValue* root)
{
    // The renderer is left as constructed and is still registered by the caller, so the report is
    // the only sign that its text was unusable.
    if (root->type != kTavJSONObject) {
        Tav3dMaterialsRenderManager::Report("Renderer file '%s': the text is not one JSON object", m_file);
        return;
    }
    // The order of the steps below matters. The name comes first because messages quote it, the
    // default flags come before the materials that copy them, and the shader comes before anything
    // that resolves a sampler or parameter. Materials come before the attributes that set their
    // defaults, and attributes before the methods that refer to them.
    CheckKeys(root,
              {"Name", "Translucent", "Enabled", "Shader", "Materials", "Layers", "ExposedAttributes", "Samplers",
               "Parameters", "SceneFlags", "TextureEffects"},
              false, "the renderer");
    if (const char* name = String(root, "Name", false, "the renderer"))
        m_r->name = name;
    if (const TavJSONValue* v = Member(root, "Translucent", false))
        m_r->defaultTranslucent = OnOff(v);
    if (const TavJSONValue* v = Member(root, "Enabled", false))
        m_r->defaultEnabled = OnOff(v);
    const TavJSONValue* shader = Member(root, "Shader", false);
    if (shader && shader->type != kTavJSONObject) {
        WrongType("Shader", "the renderer", "an object");
        // Clearing the pointer makes the file name lookup below find nothing and skips the methods
        // at the end, so the wrong type needs no further checks.
        shader = nullptr;
    }
    if (const char* file = String(shader, "Filename", true, "Shader"))
        m_r->shader = Tav3dMaterialsRenderManager::CreateShader(file);
    else
        Tav3dMaterialsRenderManager::Report("Renderer '%s', no shader 'Filename' given", RName());

    const TavJSONValue* materials = Member(root, "Materials", false);
    if (!materials)
        m_r->defaultRenderer = 1;
    else if (materials->type != kTavJSONArray)
        WrongType("Materials", "the renderer", "an array");
    else
        ReadMaterials(materials);
    if (const TavJSONValue* layers = Array(root, "Layers", false, "the renderer"))
        ReadLayers(layers);
    if (const TavJSONValue* attributes = Array(root, "ExposedAttributes", false, "the renderer"))
        ReadAttributes(attributes);
    ReadSamplers(Array(root, "Samplers", false, "the renderer"), "the renderer", m_r->samplers);
    ReadParameters(Array(root, "Parameters", false, "the renderer"), "the renderer", m_r->parameters);
    if (const TavJSONValue* flags = Array(root, "SceneFlags", false, "the renderer"))
        ReadSceneFlags(flags);
    if (const TavJSONValue* effects = Array(root, "TextureEffects", false, "the renderer"))
        ReadTextureEffects(effects);
    if (shader)
        ReadMethods(shader);
}

} // namespace

// The row number is what state changes store, so moving a row changes the meaning of stored
// indices. After the name come two triples of source factor, destination factor and equation. In
// the first triple of "TRANSLUCENT", a source of 1.0 with alpha 0.25 over 0.5 gives 0.25 + 0.375 =
// 0.625. The count must equal the number of rows, since the lookup compares names up to it.
const Tav3dBlendFunction kTav3dBlendFunctions[kTav3dBlendFunctionCount] = {
    {"ADDITIVE", GL_ONE, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD},
    {"ADDITIVEMULTIPLIEDSRCALPHA", GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD},
    {"TRANSLUCENT", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD},
    {"PASSCOLOURMAXALPHA", GL_ONE, GL_ZERO, kGLMax, GL_ONE, GL_ONE, kGLMax},
    {"TRANSLUCENTPREMULTIPLIEDSRCALPHA", GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD},
    {"MULTIPLY", GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD},
    {"SUBTRACT", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_SUBTRACT, GL_ONE, GL_ZERO, GL_FUNC_SUBTRACT},
    {"MULTIPLYBYINVERSESOURCEALPHA", GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA,
     GL_FUNC_ADD},
    {"SETTOZERO", GL_ZERO, GL_ZERO, GL_FUNC_ADD, GL_ZERO, GL_ZERO, GL_FUNC_ADD},
    {"MIN", GL_ONE, GL_ONE, kGLMin, GL_ONE, GL_ONE, kGLMin},
    {"MAX", GL_ONE, GL_ONE, kGLMax, GL_ONE, GL_ONE, kGLMax},
    {"DISABLECOLOUR", GL_ZERO, GL_ONE, GL_FUNC_ADD, GL_ZERO, GL_ONE, GL_FUNC_ADD},
};

int32_t Tav3dBlendFunctionIndex(const char* name)
{
    // The match is case-sensitive, and -1 tells the caller that the name is unknown: "ADDITIVE"
    // gives 0 and "additive" gives -1.
    for (int32_t i = 0; i < kTav3dBlendFunctionCount; ++i)
        if (strcmp(kTav3dBlendFunctions[i].name, name) == 0)
            return i;
    return -1;
}

// ---- the registry ---------------------------------------------------------------

Tav3dRenderManagerState& RenderManagerState()
{
    // Built on first use and shared by the whole registry. Nothing here takes a lock, so callers
    // must not change the registry from two threads at once.
    static Tav3dRenderManagerState s_state;
    return s_state;
}

TavMemoryId* Tav3dMaterialsRenderManager::GetMemoryId() { return &ManagerId(); }

const char* Tav3dMaterialsRenderManager::GetDefaultRendererText() { return kDefaultRendererText; }

void Tav3dMaterialsRenderManager::Initialise(Tav3dShaderBackend* backend)
{
    // The backend must be in place before the built-in renderer is created, because reading its
    // text loads a shader and looks up a technique. Defines and names added before this call are
    // dropped, so global defines have to be added after it.
    Tav3dRenderManagerState& s = RenderManagerState();
    Tav3dForgetDrawParameters();
    s.backend = backend;
    s.registered = nullptr;
    s.attributeNames.clear();
    s.variantNames.clear();
    s.globalDefines.Free();
    // The size of the array includes the closing zero, which is not part of the JSON text, hence
    // the minus one.
    s.builtInDefault = CreateRendererFromMemory("DEFAULT", kDefaultRendererText, sizeof(kDefaultRendererText) - 1);
}

void Tav3dMaterialsRenderManager::Shutdown()
{
    Tav3dRenderManagerState& s = RenderManagerState();
    // Comes first because releasing techniques and the shader needs the backend. Other renderers
    // are only taken off the list, so their owners must destroy them before this call, while the
    // backend can still release what they hold.
    DestroyRenderer(s.builtInDefault);
    s.builtInDefault = nullptr;
    s.registered = nullptr;
    Tav3dForgetDrawParameters();
    s.attributeNames.clear();
    s.variantNames.clear();
    s.globalDefines.Free();
    // The backend goes with the 3D system: an instance drawn afterwards must
    // not reach it.
    s.backend = nullptr;
}

Tav3dShaderBackend* Tav3dMaterialsRenderManager::GetBackend() { return RenderManagerState().backend; }

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::CreateRendererFromFile(const char* path)
{
    TavFile file;
    // Null means that the file could not be loaded. Text that loads but does not parse still
    // yields a renderer, because CreateRendererFromMemory reports the error and goes on.
    if (!file.Load(path))
        return nullptr;
    Tav3dMaterialRenderer* renderer = CreateRendererFromMemory(path, static_cast<const char*>(file.GetData()),
                                                               static_cast<size_t>(file.GetSize()));
    // The text can go now: the JSON tree built from it has already been destroyed, and the
    // renderer keeps its names in strings of its own.
    file.FreeData();
    return renderer;
}

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::CreateRendererFromMemory(const char* name, const char* text,
                                                                            size_t length)
{
    Tav3dRenderManagerState& s = RenderManagerState();
    auto* renderer = TAV_NEW(&ManagerId()) Tav3dMaterialRenderer();
    TavJSON json;
    // A parse error is reported and leaves an empty renderer with no materials or methods. It is
    // registered and returned like any other, so a result is no proof that the text was good.
    if (!json.Parse(text, length, TavJSON::kAllowComments)) {
        char message[2049];
        // Copies at most 2048 characters of the parser's text. Report applies its own limit to the
        // finished message.
        std::snprintf(message, sizeof(message), "%s", json.GetError());
        Report("Renderer: '%s' error parsing JSON data:\n%s", name ? name : "", message);
    } else {
        RendererReader(name ? name : "", renderer).Read(json.GetRoot());
    }
    renderer->translucencyTest = IsTranslucent;
    renderer->draw = Draw;
    // Linked in only after reading, so the duplicate check in ReadMaterials does not see the
    // renderer itself. New renderers go to the front, which GetDefaultRenderer relies on.
    renderer->next = s.registered;
    s.registered = renderer;
    return renderer;
}

void Tav3dMaterialsRenderManager::DestroyRenderer(Tav3dMaterialRenderer* renderer)
{
    if (!renderer)
        return;
    Tav3dRenderManagerState& s = RenderManagerState();
    // Walks the links instead of the renderers, so removing the first one needs no special case. A
    // renderer that is not in the list, as after Shutdown has cleared it, just runs off the end.
    for (Tav3dMaterialRenderer** link = &s.registered; *link; link = &(*link)->next)
        if (*link == renderer) {
            *link = renderer->next;
            break;
        }
    // Techniques still referenced by configurations go with the renderer.
    for (const auto& method : renderer->allMethods) {
        for (Tav3dRendererProductConfiguration& c : method->configurations)
            if (c.technique)
                s.backend->ReleaseTechnique(c.technique);
        for (Tav3dRendererPass& pass : method->passes)
            for (Tav3dRendererProductConfiguration& c : pass.configurations)
                if (c.technique)
                    s.backend->ReleaseTechnique(c.technique);
        for (Tav3dRendererProductConfiguration& c : method->restingConfigurations)
            if (c.technique)
                s.backend->ReleaseTechnique(c.technique);
    }
    ReleaseShader(renderer->shader);
    // Clears the stored pointer if a caller destroys the built-in renderer directly, so Shutdown
    // does not destroy it a second time.
    if (s.builtInDefault == renderer)
        s.builtInDefault = nullptr;
    TAV_DELETE(renderer);
}

void Tav3dMaterialsRenderManager::SetErrorCallback(ErrorCallback callback) { RenderManagerState().errorCallback = callback; }

void Tav3dMaterialsRenderManager::Report(const char* format, ...)
{
    ErrorCallback callback = RenderManagerState().errorCallback;
    // Without a callback the message is dropped before it is formatted.
    if (!callback)
        return;
    char message[kMaxMessageCharacters + 1];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to kMaxMessageCharacters. The buffer lives on the stack, so a
    // callback that wants to keep the text must copy it.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    callback(message);
}

void Tav3dMaterialsRenderManager::AddGlobalDefine(const char* name, const char* value)
{
    RenderManagerState().globalDefines.AddKeyValuePair(name, value);
}

void Tav3dMaterialsRenderManager::ClearGlobalDefines() { RenderManagerState().globalDefines.Free(); }

const TavShaderKeyValueArray& Tav3dMaterialsRenderManager::GetGlobalDefines()
{
    return RenderManagerState().globalDefines;
}

Tav3dRendererShader* Tav3dMaterialsRenderManager::CreateShader(const char* fileName)
{
    Tav3dRenderManagerState& s = RenderManagerState();
    // File names are compared in any case, so "Shaders/Default" and "shaders/default" share one
    // entry and one loaded file. The caller owes one ReleaseShader for each call.
    for (const auto& shader : s.shaders)
        if (strcasecmp(shader->fileName.c_str(), fileName) == 0) {
            ++shader->referenceCount;
            return shader.get();
        }
    auto shader = std::make_unique<Tav3dRendererShader>();
    shader->fileName = fileName;
    // The entry is kept even if the backend returns no file. A later request for that name then
    // gets the same entry without another attempt to load, until the last reference is released.
    shader->file = s.backend->LoadShaderFile(fileName);
    shader->referenceCount = 1;
    s.shaders.push_back(std::move(shader));
    return s.shaders.back().get();
}

void Tav3dMaterialsRenderManager::ReleaseShader(Tav3dRendererShader* shader)
{
    // With two renderers on one shader the first release takes the count from 2 to 1 and stops
    // here; the second reaches 0 and goes on to unload the file.
    if (!shader || --shader->referenceCount > 0)
        return;
    Tav3dRenderManagerState& s = RenderManagerState();
    if (shader->file)
        s.backend->UnloadShaderFile(shader->file);
    for (auto it = s.shaders.begin(); it != s.shaders.end(); ++it)
        if (it->get() == shader) {
            // Erasing the entry deletes the shader, so the pointer passed in is dead from here on
            // and the loop has to stop.
            s.shaders.erase(it);
            break;
        }
}

int32_t Tav3dMaterialsRenderManager::GetMethodVariantNameIndex(const char* name, uint8_t create)
{
    if (!name)
        return -1;
    // Ids count up from 0 in order of creation and ignore case, so "Fog" and "FOG" share an id.
    // With create at 0 an unknown name gives -1 and the table stays as it was. Ids last until
    // Initialise or Shutdown clears the table.
    Tav3dRenderManagerState& s = RenderManagerState();
    const uint32_t hash = NameHash(name);
    for (const Tav3dVariantName& v : s.variantNames)
        if (v.hash == hash && strcasecmp(v.name.c_str(), name) == 0)
            return v.id;
    if (!create)
        return -1;
    const int32_t id = static_cast<int32_t>(s.variantNames.size());
    s.variantNames.push_back({name, hash, id});
    return id;
}

int32_t Tav3dMaterialsRenderManager::GetAttributeNameIndex(const char* name, uint8_t create)
{
    Tav3dRenderManagerState& s = RenderManagerState();
    // The id is the position in the table, so names must not be removed one at a time. Unlike
    // variant names, attribute names are case-sensitive: "Tint" and "tint" get two ids. The name
    // must not be null.
    for (size_t i = 0; i < s.attributeNames.size(); ++i)
        if (s.attributeNames[i] == name)
            return static_cast<int32_t>(i);
    if (!create)
        return -1;
    s.attributeNames.emplace_back(name);
    return static_cast<int32_t>(s.attributeNames.size() - 1);
}

uint32_t Tav3dMaterialsRenderManager::NameHash(const char* name)
{
    // Adds up the upper-case characters, each shifted by three bits more than the last, starting
    // over after eight characters. "AB" and "ab" both give 65 + (66 << 3) = 593. Different names
    // can share a hash, for example when characters eight places apart are swapped, so callers
    // confirm a match by comparing the names.
    uint32_t hash = 0;
    for (uint32_t i = 0; name[i]; ++i)
        hash += static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(name[i]))) << ((i % 8) * 3);
    return hash;
}

bool Tav3dMaterialsRenderManager::MatchesPattern(const char* pattern, const char* name)
{
    // Iterative glob with one backtrack point: linear in practice, and no
    // recursion for hostile patterns.
    const char* star = nullptr;
    const char* resume = nullptr;
    // In this scheme "*" matches any run of characters, an empty one included, and "?" matches
    // exactly one. With "*ab" against "aab", the first "a" matches but "b" fails on the second
    // "a". The scan then goes back to just after the star, restarts at the second character and
    // matches.
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::toupper(static_cast<unsigned char>(*pattern)) ==
                                    std::toupper(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Lets the last star take one more character and tries the rest of the pattern again.
            // Earlier stars need no second look, since a longer run for the last star covers the
            // same cases.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars may match nothing, so "Wall*" accepts "Wall". Anything else left in the
    // pattern means that the name was too short.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::FindMaterialRenderer(const char* materialName)
{
    if (!materialName)
        return nullptr;
    const uint32_t hash = NameHash(materialName);
    // Exact names are searched in all renderers before any pattern is tried, so a listed name
    // beats a pattern even in a newer renderer. The hash filters out most entries before the
    // slower text comparison.
    for (Tav3dMaterialRenderer* r = RenderManagerState().registered; r; r = r->next)
        for (const Tav3dRendererMaterial& m : r->materials)
            if (!m.pattern && m.nameHash == hash && strcasecmp(m.name.c_str(), materialName) == 0)
                return r;
    // Among patterns the newest renderer wins, because it stands first in the list. Within one
    // renderer the order of its materials does not matter, as the result is the renderer and not
    // the material.
    for (Tav3dMaterialRenderer* r = RenderManagerState().registered; r; r = r->next)
        for (const Tav3dRendererMaterial& m : r->materials)
            if (m.pattern && MatchesPattern(m.name.c_str(), materialName))
                return r;
    return nullptr;
}

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::GetDefaultRenderer()
{
    // Running to the end of the list means that a default renderer created later does not replace
    // an earlier one. The result is null when no registered renderer is a default one.
    Tav3dMaterialRenderer* found = nullptr;
    for (Tav3dMaterialRenderer* r = RenderManagerState().registered; r; r = r->next)
        if (r->defaultRenderer)
            found = r; // the list is newest first: keep the earliest
    return found;
}

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::GetBuiltInDefault() { return RenderManagerState().builtInDefault; }

Tav3dMaterialRenderer* Tav3dMaterialsRenderManager::GetFirstRenderer() { return RenderManagerState().registered; }

static const Tav3dExposedAttribute* FindAttribute(const Tav3dMaterialRenderer* renderer, const char* name)
{
    // Looks the name up without creating it, so asking for an unknown attribute does not add it to
    // the shared table. A name known only from another renderer has an id but is not found in this
    // one's list.
    const int32_t id = Tav3dMaterialsRenderManager::GetAttributeNameIndex(name, 0);
    if (!renderer || id < 0)
        return nullptr;
    for (const Tav3dExposedAttribute& a : renderer->exposedAttributes)
        if (a.nameId == id)
            return &a;
    return nullptr;
}

uint8_t* Tav3dMaterialsRenderManager::GetAttributeAddress(const Tav3dMaterialRenderer* renderer,
                                                          const char* attribute, uint8_t* block, int32_t size)
{
    const Tav3dExposedAttribute* a = FindAttribute(renderer, attribute);
    if (!a || !block)
        return nullptr;
    // The size counts floats, and only 1 and 4 are accepted. One float may go into a slot of any
    // type but sampler; in a vector or matrix slot it lands on the first component. The block must
    // have been laid out for this same renderer, since the offset comes from it.
    if (size == 1)
        return a->type == Tav3dExposedAttribute::kSampler ? nullptr : block + a->offset;
    // Four floats fit only in a vector or matrix slot.
    if (size == 4 && (a->type == Tav3dExposedAttribute::kVector4 || a->type == Tav3dExposedAttribute::kMatrix4))
        return block + a->offset;
    return nullptr;
}

int32_t Tav3dMaterialsRenderManager::SetAttributeFloat(const Tav3dMaterialRenderer* renderer, const char* attribute,
                                                      uint8_t* block, float value)
{
    uint8_t* address = GetAttributeAddress(renderer, attribute, block, 1);
    if (!address)
        return 0;
    // The block is raw bytes, so the value is copied instead of written through a cast pointer. On
    // a vector attribute this changes the first component and leaves the other three.
    std::memcpy(address, &value, 4);
    return 1;
}

int32_t Tav3dMaterialsRenderManager::SetAttributeVector(const Tav3dMaterialRenderer* renderer, const char* attribute,
                                                       uint8_t* block, const float value[4])
{
    uint8_t* address = GetAttributeAddress(renderer, attribute, block, 4);
    if (!address)
        return 0;
    // Copies 16 bytes. For a matrix attribute that is the first quarter of its 64 bytes, and the
    // rest keeps its old values. A float attribute is refused above, where the copy would run past
    // its 4 bytes.
    std::memcpy(address, value, 16);
    return 1;
}
