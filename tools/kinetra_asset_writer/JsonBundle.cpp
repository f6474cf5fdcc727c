// The JSON description of a bundle:
//   {"assets": [ {"type": 13, "id": 1, "alignment": 4, "guid": [16 bytes],
//                 one of:
//                 "stringTableSet": [[{"id": 1, "name": "walk.asa"}, ...] x up to 4],
//                 "stringTable": [{"id": .., "name": ..}, ...],
//                 "floatArray": [1.0, ...], "uintArray": [..], "intArray": [..], "boolArray": [..],
//                 "transformBuffer": [{"position": [x,y,z], "attitude": [x,y,z,w], "used": true}, ...],
//                 "bytes": [0, 1, ...] } ] }

#include "AssetWriter.h"

#include <yajl/yajl_tree.h>

#include <cmath>
#include <memory>

namespace KinetraTools {

namespace {

struct TreeDeleter
{
    void operator()(yajl_val value) const { yajl_tree_free(value); }
};

yajl_val member(yajl_val object, const char* name)
{
    const char* path[] = {name, nullptr};
    return yajl_tree_get(object, path, yajl_t_any);
}

bool readUInt(yajl_val value, uint64_t max, uint64_t& out)
{
    if (!value || !YAJL_IS_INTEGER(value) || YAJL_GET_INTEGER(value) < 0 ||
        static_cast<uint64_t>(YAJL_GET_INTEGER(value)) > max)
        return false;
    out = static_cast<uint64_t>(YAJL_GET_INTEGER(value));
    return true;
}

bool readFloat(yajl_val value, float& out)
{
    if (!value || !YAJL_IS_NUMBER(value))
        return false;
    out = static_cast<float>(YAJL_GET_DOUBLE(value));
    return std::isfinite(out);
}

bool readStringEntries(yajl_val array, std::vector<StringEntry>& out, std::string& error)
{
    if (!YAJL_IS_ARRAY(array))
    {
        error = "a string table is not an array";
        return false;
    }
    for (size_t i = 0; i < YAJL_GET_ARRAY(array)->len; ++i)
    {
        yajl_val entry = YAJL_GET_ARRAY(array)->values[i];
        uint64_t id = 0;
        yajl_val name = member(entry, "name");
        if (!readUInt(member(entry, "id"), 0xFFFFFFFFu, id) || !name || !YAJL_IS_STRING(name))
        {
            error = "a string table entry needs \"id\" and \"name\"";
            return false;
        }
        out.push_back({static_cast<uint32_t>(id), YAJL_GET_STRING(name)});
    }
    return true;
}

bool readFloats(yajl_val array, size_t count, float* out)
{
    if (!array || !YAJL_IS_ARRAY(array) || YAJL_GET_ARRAY(array)->len != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!readFloat(YAJL_GET_ARRAY(array)->values[i], out[i]))
            return false;
    return true;
}

bool readAssetData(yajl_val asset, Bytes& out, std::string& error)
{
    if (yajl_val set = member(asset, "stringTableSet"))
    {
        std::array<std::vector<StringEntry>, 4> tables;
        if (!YAJL_IS_ARRAY(set) || YAJL_GET_ARRAY(set)->len > 4)
        {
            error = "\"stringTableSet\" holds up to four tables";
            return false;
        }
        for (size_t i = 0; i < YAJL_GET_ARRAY(set)->len; ++i)
            if (!readStringEntries(YAJL_GET_ARRAY(set)->values[i], tables[i], error))
                return false;
        out = writeStringTableSet(tables);
        return true;
    }
    if (yajl_val table = member(asset, "stringTable"))
    {
        std::vector<StringEntry> entries;
        if (!readStringEntries(table, entries, error))
            return false;
        out = writeIDMappedStringTable(entries);
        return true;
    }
    if (yajl_val floats = member(asset, "floatArray"))
    {
        if (!YAJL_IS_ARRAY(floats))
        {
            error = "\"floatArray\" is not an array";
            return false;
        }
        std::vector<float> values(YAJL_GET_ARRAY(floats)->len);
        if (!readFloats(floats, values.size(), values.data()))
        {
            error = "\"floatArray\" holds a value that is not a finite number";
            return false;
        }
        out = writeFloatArrayAttrib(values);
        return true;
    }
    const struct
    {
        const char* key;
        uint16_t typeID;
        uint64_t max;
    } integerArrays[] = {{"boolArray", 6, 1}, {"intArray", 7, 0xFFFFFFFFu}, {"uintArray", 8, 0xFFFFFFFFu}};
    for (const auto& kind : integerArrays)
    {
        yajl_val array = member(asset, kind.key);
        if (!array)
            continue;
        std::vector<uint32_t> values;
        for (size_t i = 0; YAJL_IS_ARRAY(array) && i < YAJL_GET_ARRAY(array)->len; ++i)
        {
            yajl_val v = YAJL_GET_ARRAY(array)->values[i];
            if (kind.typeID == 7 && v && YAJL_IS_INTEGER(v) && YAJL_GET_INTEGER(v) >= INT32_MIN &&
                YAJL_GET_INTEGER(v) <= INT32_MAX)
            {
                values.push_back(static_cast<uint32_t>(static_cast<int32_t>(YAJL_GET_INTEGER(v))));
                continue;
            }
            uint64_t value = 0;
            if (kind.typeID == 6 && v && (YAJL_IS_TRUE(v) || YAJL_IS_FALSE(v)))
                value = YAJL_IS_TRUE(v) ? 1 : 0;
            else if (!readUInt(v, kind.max, value))
            {
                error = std::string("\"") + kind.key + "\" holds a value out of range";
                return false;
            }
            values.push_back(static_cast<uint32_t>(value));
        }
        out = writeArrayAttrib(kind.typeID, values);
        return true;
    }
    if (yajl_val channels = member(asset, "transformBuffer"))
    {
        std::vector<Transform> transforms;
        for (size_t i = 0; YAJL_IS_ARRAY(channels) && i < YAJL_GET_ARRAY(channels)->len; ++i)
        {
            yajl_val channel = YAJL_GET_ARRAY(channels)->values[i];
            Transform t;
            float position[3] = {};
            if (!readFloats(member(channel, "position"), 3, position) ||
                !readFloats(member(channel, "attitude"), 4, t.attitude.data()))
            {
                error = "a transform needs \"position\" [x, y, z] and \"attitude\" [x, y, z, w]";
                return false;
            }
            t.position = {position[0], position[1], position[2], 0.0f};
            yajl_val used = member(channel, "used");
            t.used = !used || !YAJL_IS_FALSE(used);
            transforms.push_back(t);
        }
        out = writeTransformBufferAttrib(transforms);
        return true;
    }
    if (yajl_val bytes = member(asset, "bytes"))
    {
        for (size_t i = 0; YAJL_IS_ARRAY(bytes) && i < YAJL_GET_ARRAY(bytes)->len; ++i)
        {
            uint64_t value = 0;
            if (!readUInt(YAJL_GET_ARRAY(bytes)->values[i], 255, value))
            {
                error = "\"bytes\" holds a value outside 0 to 255";
                return false;
            }
            out.push_back(static_cast<uint8_t>(value));
        }
        return true;
    }
    error = "an asset has no data (stringTableSet, stringTable, floatArray, boolArray, intArray, uintArray, "
            "transformBuffer or bytes)";
    return false;
}

} // namespace

bool writeBundleFromJson(const std::string& json, Bytes& outBundle, std::string& outError)
{
    char parseError[512] = {};
    std::unique_ptr<yajl_val_s, TreeDeleter> root(yajl_tree_parse(json.c_str(), parseError, sizeof(parseError)));
    if (!root)
    {
        outError = std::string("JSON: ") + parseError;
        return false;
    }
    yajl_val assets = member(root.get(), "assets");
    if (!assets || !YAJL_IS_ARRAY(assets))
    {
        outError = "the description needs an \"assets\" array";
        return false;
    }
    std::vector<BundleAsset> bundle;
    for (size_t i = 0; i < YAJL_GET_ARRAY(assets)->len; ++i)
    {
        yajl_val asset = YAJL_GET_ARRAY(assets)->values[i];
        BundleAsset out;
        uint64_t type = 0;
        uint64_t id = 0;
        uint64_t alignment = 4;
        if (!readUInt(member(asset, "type"), 0xFFFFFFFFu, type) || !readUInt(member(asset, "id"), 0xFFFFFFFFu, id))
        {
            outError = "asset " + std::to_string(i) + " needs \"type\" and \"id\"";
            return false;
        }
        if (member(asset, "alignment") &&
            (!readUInt(member(asset, "alignment"), 16, alignment) || alignment == 0 || (alignment & (alignment - 1))))
        {
            outError = "asset " + std::to_string(i) + ": \"alignment\" is a power of two up to 16";
            return false;
        }
        if (yajl_val guid = member(asset, "guid"))
        {
            for (size_t b = 0; b < 16; ++b)
            {
                uint64_t value = 0;
                if (!YAJL_IS_ARRAY(guid) || YAJL_GET_ARRAY(guid)->len != 16 ||
                    !readUInt(YAJL_GET_ARRAY(guid)->values[b], 255, value))
                {
                    outError = "asset " + std::to_string(i) + ": \"guid\" is 16 bytes";
                    return false;
                }
                out.guid[b] = static_cast<uint8_t>(value);
            }
        }
        out.type = static_cast<uint32_t>(type);
        out.id = static_cast<uint32_t>(id);
        out.alignment = static_cast<uint32_t>(alignment);
        std::string error;
        if (!readAssetData(asset, out.data, error))
        {
            outError = "asset " + std::to_string(i) + ": " + error;
            return false;
        }
        bundle.push_back(std::move(out));
    }
    outBundle = writeBundle(bundle);
    return true;
}

} // namespace KinetraTools
