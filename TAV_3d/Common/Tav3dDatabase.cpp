#include "Tav3dDatabase.h"

#include "internal/Tav3dFileLoader.h"
#include "Tav3dLighting.h"

#include "TavDebug.h"
#include "TavFile.h"
#include "TavMemory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <zlib.h>

namespace {

TavMemoryId g_databaseMemoryId("TAV 3D Database");

struct DatabaseList {
    Tav3dDatabase* head = nullptr;
    Tav3dDatabase* tail = nullptr;
    int32_t count = 0;
    // At exit the list is emptied, never its databases destroyed: one that
    // is destroyed later finds itself unlisted and leaves the list alone.
    ~DatabaseList() { Tav3dDatabase::UnlinkAll(); }
};
DatabaseList g_list;

const char* const kLabels[Tav3dNameTable::kTableCount] = {
    "Textures",  "Meshes",     "Joints",           "Blend-Targets", "Scenes", "Sub-Scenes",   "Materials",
    "Material-Layers", "Animations", "Scene-Animations", "Curves", "UVSets", "UVPlacements", "Lights"};
const char* const kChunkNames[Tav3dNameTable::kTableCount] = {
    "NAME-TEXTURES",        "NAME-MESHES",     "NAME-JOINTS",     "NAME-BLENDTARGETS",   "NAME-ROOTSCENES",
    "NAME-SUBSCENES",       "NAME-MATERIALS",  "NAME-MATERIALLAYERS", "NAME-ANIMATIONS", "NAME-SCENEANIMATIONS",
    "NAME-CURVES",          "NAME-UVSETS",     "NAME-UVPLACEMENTS", "NAME-LIGHTS"};

void Report(Tav3dLoadError* outError, const char* format, const char* name, const char* detail)
{
    char text[sizeof(Tav3dLoadError::text)];
    snprintf(text, sizeof text, format, name, detail);
    TavDebug::Printf("Model file refused: %s\n", text);
    if (outError)
        memcpy(outError->text, text, sizeof text);
}

// Inflates one zlib stream, at most kMaxFileBytes. Empty on damage.
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        reason = "the inflater could not start";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    out.clear();
    int result = Z_OK;
    uint8_t buffer[32768];
    while (result != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            reason = "the zlib stream is damaged or cut off";
            break;
        }
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        if (static_cast<int64_t>(out.size()) > Tav3dDatabase::kMaxFileBytes) {
            reason = "the file inflates to more than the model size limit";
            result = Z_DATA_ERROR;
            break;
        }
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            reason = "the zlib stream is cut off";
            result = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

// ---- Name tables.

int32_t Tav3dNameTable::Hash(const char* name)
{
    uint32_t hash = 0;
    for (int32_t i = 0; name[i]; ++i) {
        // Through unsigned char: toupper is undefined for negative values.
        const int upper = std::toupper(static_cast<unsigned char>(name[i]));
        // Taken as a signed byte, as the stored hashes always were.
        const int32_t c = static_cast<int8_t>(static_cast<uint8_t>(upper));
        hash += static_cast<uint32_t>(c) << ((i & 7) * 3);
    }
    int32_t out;
    memcpy(&out, &hash, 4);
    return out;
}

const char* Tav3dNameTable::Label(int32_t table) { return kLabels[table]; }
const char* Tav3dNameTable::ChunkName(int32_t table) { return kChunkNames[table]; }

int32_t Tav3dNameTable::Find(const char* name) const
{
    const int32_t hash = Hash(name);
    for (int32_t i = 0; i < count; ++i)
        if (hashes[static_cast<size_t>(i)] == hash && strcasecmp(names[static_cast<size_t>(i)], name) == 0)
            return i;
    return -1;
}

// ---- The database.

Tav3dDatabase* Tav3dDatabase::Create(TavMemoryId* memoryId, const char* path, int32_t flags, Tav3dLoadError* outError)
{
    if (outError)
        outError->text[0] = 0;
    if (!path || !TavFile::Exists(path)) {
        Report(outError, "%s: %s", path ? path : "(none)", "no such file");
        return nullptr;
    }
    TavFile file;
    if (!file.Load(path)) {
        Report(outError, "%s: %s", path, "the file could not be read");
        return nullptr;
    }
    const uint8_t* data = static_cast<const uint8_t*>(file.GetData());
    const size_t size = static_cast<size_t>(file.GetSize());
    if (flags & kFlagPlainFile)
        return CreateFromMemory(memoryId, path, std::span<const uint8_t>(data, size), flags, outError);
    std::vector<uint8_t> inflated;
    std::string reason;
    if (!Inflate(data, size, inflated, reason)) {
        Report(outError, "%s: %s", path, reason.c_str());
        return nullptr;
    }
    return CreateFromMemory(memoryId, path, inflated, flags, outError);
}

Tav3dDatabase* Tav3dDatabase::CreateFromMemory(TavMemoryId* memoryId, const char* name,
                                               std::span<const uint8_t> bytes, int32_t flags,
                                               Tav3dLoadError* outError)
{
    if (outError)
        outError->text[0] = 0;
    if (static_cast<int64_t>(bytes.size()) > kMaxFileBytes) {
        Report(outError, "%s: %s", name, "the file is larger than the model size limit");
        return nullptr;
    }
    Tav3dDatabase* database = TAV_NEW(memoryId ? memoryId : &g_databaseMemoryId) Tav3dDatabase();
    database->flags = flags;
    database->memoryId = memoryId;
    database->fileName.assign(name, name + strlen(name) + 1);
    for (int32_t t = 0; t < Tav3dNameTable::kTableCount; ++t)
        snprintf(database->nameTables[t].label, sizeof database->nameTables[t].label, "%s", kLabels[t]);

    Tav3dFileLoader loader(*database, bytes);
    if (!loader.Load()) {
        Report(outError, "%s: %s", name, loader.Message().c_str());
        TAV_DELETE(database);
        return nullptr;
    }
    for (auto& scene : database->scenes)
        scene->Initialise();
    // Placement animations used by the meshes' layers, counted per reference.
    for (Tav3dMesh& mesh : database->meshes) {
        for (size_t m = 0; m < mesh.materialLayers.size(); ++m) {
            for (size_t l = 0; l < mesh.materialLayers[m].size(); ++l) {
                for (int16_t a : mesh.layerPlacementAnimations[m][l]) {
                    ++database->placementAnimations[static_cast<size_t>(a)].useCount;
                    bool present = false;
                    for (int16_t v : mesh.placementAnimations)
                        present = present || v == a;
                    if (!present)
                        mesh.placementAnimations.push_back(a);
                }
            }
        }
    }
    // The device side first: it moves material layers to their renderer
    // positions, and the scenes keep pointers to the animated layers.
    if (!(flags & kFlagNoDevice))
        database->CreateDeviceResources();
    for (auto& scene : database->scenes)
        scene->PostLoadFixup();
    Tav3dRender::ApplyGlobalTextureReplacements(*database);

    // Registered only once whole.
    database->previous = g_list.tail;
    if (g_list.tail)
        g_list.tail->next = database;
    else
        g_list.head = database;
    g_list.tail = database;
    ++g_list.count;
    return database;
}

void Tav3dDatabase::Destroy(Tav3dDatabase* database) { TAV_DELETE(database); }

Tav3dDatabase::~Tav3dDatabase()
{
    ReleaseDeviceResources();
    const bool listed = previous || next || g_list.head == this;
    if (!listed)
        return;
    if (previous)
        previous->next = next;
    else
        g_list.head = next;
    if (next)
        next->previous = previous;
    else
        g_list.tail = previous;
    --g_list.count;
}

int32_t Tav3dDatabase::GetLiveCount() { return g_list.count; }

void Tav3dDatabase::UnlinkAll()
{
    for (Tav3dDatabase* d = g_list.head; d;) {
        Tav3dDatabase* next = d->next;
        d->next = d->previous = nullptr;
        d = next;
    }
    g_list.head = g_list.tail = nullptr;
    g_list.count = 0;
}

Tav3dScene* Tav3dDatabase::FindScene(const char* name) const
{
    const int32_t index = nameTables[Tav3dNameTable::kScenes].Find(name);
    if (index < 0)
        return nullptr;
    for (const auto& scene : scenes)
        if (scene->nameIndex == index)
            return scene.get();
    return nullptr;
}

// ---- Textures.

namespace {
int32_t g_defaultMipSkip = 0;
std::vector<std::pair<std::string, int32_t>> g_mipSkips;
} // namespace

void Tav3dTexture::SetDefaultMipSkip(int32_t count) { g_defaultMipSkip = count < 0 ? 0 : count; }

void Tav3dTexture::SetMipSkip(const char* name, int32_t count)
{
    for (auto& entry : g_mipSkips) {
        if (strcasecmp(entry.first.c_str(), name) == 0) {
            entry.second = count;
            return;
        }
    }
    g_mipSkips.emplace_back(name, count);
}

void Tav3dTexture::ClearMipSkips()
{
    g_mipSkips.clear();
    g_defaultMipSkip = 0;
}

int32_t Tav3dTexture::LevelsToSkip(const char* name, int32_t width, int32_t levelCount)
{
    int32_t skip = g_defaultMipSkip;
    for (const auto& entry : g_mipSkips)
        if (name && strcasecmp(entry.first.c_str(), name) == 0)
            skip = entry.second;
    if (width > 2048)
        skip = 1;
    if (skip > levelCount - 1)
        skip = levelCount - 1;
    return skip < 0 ? 0 : skip;
}

int32_t Tav3dTexture::LevelLayout(int32_t type, int32_t w, int32_t h, int32_t bytesPerPixel, int64_t* outRows,
                                  int64_t* outBytesPerRow)
{
    const int64_t W = w, H = h;
    const int64_t blockRows = H / 4 > 1 ? H / 4 : 1;
    const int64_t pvrRows = H > 7 ? H / 4 : 2;
    int64_t rows = 0, bytes = 0;
    switch (type) {
    case 0: rows = H; bytes = W * bytesPerPixel; break;
    case 1: case 2: case 3: case 11: case 17: case 18:
        rows = blockRows; bytes = W < 4 ? 16 : (4 * W) / 16 * 16; break;
    case 4: rows = H; bytes = W; break;
    case 5: case 12: rows = H; bytes = 2 * W; break;
    case 6: case 15: case 16: rows = blockRows; bytes = W < 4 ? 8 : (2 * W) / 8 * 8; break;
    case 7: case 8: rows = pvrRows; bytes = W < 16 ? 16 : W / 8 * 8; break;
    case 9: case 10: rows = pvrRows; bytes = W < 8 ? 16 : (2 * W) / 8 * 8; break;
    case 13: rows = H > 4 ? H / 4 : 1; bytes = 0; break;
    default: *outRows = 0; *outBytesPerRow = 0; return 0;
    }
    *outRows = rows;
    *outBytesPerRow = bytes;
    return 1;
}

// ---- Meshes.

int32_t Tav3dMesh::RecordWords(int32_t blendTargets, bool colours, bool skinned,
                               std::span<const Tav3dMeshMaterialLayer> layers, int32_t layerFlags)
{
    int64_t words = 6 + 6 * static_cast<int64_t>(blendTargets) + (colours ? 1 : 0) + (skinned ? 8 : 0);
    if (layers.empty()) {
        words += ((layerFlags & 1) ? 2 : 0) + ((layerFlags & 2) ? 2 : 0) + ((layerFlags & 4) ? 8 : 0);
    } else {
        for (const Tav3dMeshMaterialLayer& layer : layers)
            words += 2 + (layer.kind == 2 ? 6 : 0);
    }
    return words > INT32_MAX ? INT32_MAX : static_cast<int32_t>(words);
}

int32_t Tav3dMesh::RecordsPerBlock(int32_t recordWords)
{
    if (recordWords <= 0 || recordWords > 4096)
        return 0;
    return 4096 / recordWords;
}

int32_t Tav3dMesh::UsesTexture(int32_t texture) const
{
    for (const auto& layers : materialLayers)
        for (const Tav3dMeshMaterialLayer& layer : layers)
            if (layer.kind != 3 && layer.textureIndex == texture)
                return 1;
    return 0;
}
