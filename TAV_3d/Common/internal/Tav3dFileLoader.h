#pragma once

// Private to Tav3d: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_Tav3d
#error "an internal header of Tav3d: include its public headers instead"
#endif

// Reads a model file's bytes into a database, checking every size, count and
// index against its chunk, its parent and the file before use. On the first
// failure it stops and keeps a message naming the chunk and the reason; the
// caller then throws the half-built database away.

#include "Tav3dDatabase.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// A little-endian int32 of a model file.
inline int32_t Tav3dReadI32(const uint8_t* p)
{
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

class Tav3dFileLoader {
public:
    Tav3dFileLoader(Tav3dDatabase& database, std::span<const uint8_t> bytes);
    // true when the whole file was read and every check passed.
    bool Load();
    // "CHUNK/CHUNK[i]/...: reason" of the failure.
    std::string Message() const;

    // A bounded view of the bytes left of a chunk payload.
    struct Cursor {
        const uint8_t* p = nullptr;
        int64_t left = 0;
    };

private:
    struct Header {
        char name[33] = {};
        Cursor payload;
    };

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool ReadHeader(Cursor& parent, Header& out);
    bool I32(Cursor& c, int32_t& out, const char* what);
    bool F32(Cursor& c, float& out, const char* what);
    bool Floats(Cursor& c, float* out, int32_t n, const char* what);
    bool Count(Cursor& c, int32_t& out, int64_t bytesEach, const char* what);
    bool NameIndex(int32_t table, int32_t index, bool allowNone, const char* what);
    // A track header's key rate (a positive number) and key count (not
    // negative).
    bool CheckTrackTiming(float keyRate, int32_t keyCount);
    // The count of a list a chunk may give only once (`seen`: it was given).
    bool ListCount(Cursor& c, bool seen, int32_t& count, int64_t bytesEach, const char* what);
    // `keys` sized to keyCount once the chunk holds keyCount keys of
    // bytesEach.
    template <typename Key>
    bool SizeKeys(const Cursor& c, std::vector<Key>& keys, int32_t keyCount, int64_t bytesEach);
    void Push(const char* name, int32_t index = -1);
    void Pop();
    // Each sub-chunk of `parent` in turn, its name on the path while
    // `handle(header)` reads it; false at the first failure.
    template <typename Handle>
    bool ForEachSubChunk(Cursor parent, Handle&& handle);
    // `count` item chunks from `c`, item i read by `loadItem(i, payload)`
    // with "itemName[i]" on the path.
    template <typename LoadItem>
    bool LoadItems(Cursor& c, int32_t count, const char* itemName, LoadItem&& loadItem);
    // A data chunk: its item count (each item at least a chunk header), the
    // container sized to it, then the items.
    template <typename Container, typename LoadItem>
    bool LoadItemList(Cursor c, const char* countWhat, const char* itemName, Container& out, LoadItem&& loadItem);

    bool LoadNameTable(int32_t table, Cursor c);
    bool LoadVersion(Cursor c);
    bool LoadTextures(Cursor c);
    bool LoadTexture(Tav3dTexture& texture, Cursor item);
    bool LoadTextureImage(Tav3dTexture& texture, const int32_t header[7], Cursor c);
    bool LoadMeshes(Cursor c);
    bool LoadMesh(Tav3dMesh& mesh, Cursor item);
    bool LoadMaterialsHeader(Tav3dMesh& mesh, Cursor c);
    bool LoadMaterialsAttributes(Tav3dMesh& mesh, Cursor c);
    bool LoadMaterialsUVInformation(Tav3dMesh& mesh, Cursor c);
    bool LoadMaterialsGeometry(Tav3dMesh& mesh, Cursor c);
    bool LoadScenes(Cursor c);
    bool LoadScene(Tav3dScene& scene, Tav3dScene* parent, Cursor item, int32_t depth);
    bool LoadSkeleton(Tav3dSkeleton& skeleton, Cursor c);
    bool LoadSkeletonAnimations(Tav3dSkeleton& skeleton, Cursor c);
    bool LoadAnimations(std::vector<Tav3dAnimation>& out, Cursor c);
    bool LoadAnimation(Tav3dAnimation& animation, Cursor item);
    bool LoadPlacementAnimations(Cursor c);
    bool LoadPlacementAnimation(Tav3dPlacementAnimation& animation, Cursor item);
    bool CheckReferences();
    bool CheckSceneReferences(const Tav3dScene& scene);

    Tav3dDatabase& m_database;
    Cursor m_file;
    std::vector<std::string> m_path;
    std::string m_reason;
    bool m_seenTable[Tav3dNameTable::kTableCount] = {};
    bool m_seenData[6] = {};
    bool m_seenVersion = false;
};
