/*
 * Turns the bytes of a model file into the CPU records of a Tav3dDatabase and refuses the file at
 * the first thing that does not fit. Load walks the top-level chunks, and ForEachSubChunk,
 * LoadItems and LoadItemList carry the walk down, handing out cursors limited to one payload. A
 * failure travels up as false: Fail keeps the first reason, and Push and Pop keep the chunk path
 * that Message puts before it. Name tables must precede the chunks that use their names, and
 * meshes must precede scenes. Other references may point forward and are checked by
 * CheckReferences after the walk.
 */
#include "internal/Tav3dFileLoader.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The values index m_seenData, which refuses a second chunk of the same kind, and select the
// loader in Load.
enum DataChunk { kTexturesChunk, kMeshesChunk, kScenesChunk, kSceneAnimationsChunk, kAnimationsChunk, kPlacementChunk };

// Bytes of one joint record, one light, one light extra.
constexpr int64_t kJointBytes = 140;
// An int32 type, vectors of 3 + 4 + 3 + 4 floats and one more float: 16 words of 4 bytes.
constexpr int64_t kLightBytes = 64;
// An int32 and 4 floats, 5 words.
constexpr int64_t kLightExtraBytes = 20;
// The 32-byte name and the int32 size. It is also the least an item can occupy, which is why item
// counts are checked against it before a list is sized.
constexpr int64_t kChunkHeaderBytes = 36;

bool Is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Reads the four bytes as an int32 and copies the bit pattern. memcpy is defined behaviour here,
// where reading the int through a float pointer would break the aliasing rules.
float LoadF32(const uint8_t* p)
{
    const int32_t bits = Tav3dReadI32(p);
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

// Grows the box in x, y and z and leaves the fourth component alone. fmin and fmax return the
// other operand when one is a NaN, so a NaN coordinate moves neither bound.
void Extend(float* boundsMin, float* boundsMax, const float* p)
{
    for (int i = 0; i < 3; ++i) {
        boundsMin[i] = std::fmin(boundsMin[i], p[i]);
        boundsMax[i] = std::fmax(boundsMax[i], p[i]);
    }
}

// Keeps first-seen order: adding 4, 2, 4 leaves 4, 2.
void AddDistinct(std::vector<int16_t>& list, int16_t value)
{
    for (int16_t v : list)
        if (v == value)
            return;
    list.push_back(value);
}

} // namespace

// Keeps a view of the bytes and no copy, so they must outlive the call to Load. What the loaders
// store is copied into the database's own vectors.
Tav3dFileLoader::Tav3dFileLoader(Tav3dDatabase& database, std::span<const uint8_t> bytes) : m_database(database)
{
    m_file.p = bytes.data();
    m_file.left = static_cast<int64_t>(bytes.size());
}

// Joins the path with slashes and appends the reason, for example
// MESHES/mesh[3]/MATERIALS-GEOMETRY/material[1]: followed by the text given to Fail.
std::string Tav3dFileLoader::Message() const
{
    std::string out;
    for (size_t i = 0; i < m_path.size(); ++i) {
        if (i)
            out += '/';
        out += m_path[i];
    }
    if (out.empty())
        out = "top level";
    return out + ": " + m_reason;
}

// Returns false in every case so that a check can fail and leave in one statement. The first
// reason is kept: a later call, made while the failure travels up, changes nothing. Text beyond
// 255 characters is cut by vsnprintf.
bool Tav3dFileLoader::Fail(const char* format, ...)
{
    if (!m_reason.empty())
        return false;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_reason = text;
    return false;
}

// A negative index leaves the brackets out; "mesh" with index 3 becomes "mesh[3]".
void Tav3dFileLoader::Push(const char* name, int32_t index)
{
    std::string entry = name;
    if (index >= 0)
        entry += "[" + std::to_string(index) + "]";
    m_path.push_back(std::move(entry));
}

void Tav3dFileLoader::Pop()
{
    // A failed load keeps the path of the failing chunk for its message.
    if (m_reason.empty())
        m_path.pop_back();
}

// Splits one chunk off the parent. The parent moves past the header and the whole payload at once,
// so the next header is found even if a handler reads only part of its payload or none of it.
bool Tav3dFileLoader::ReadHeader(Cursor& parent, Header& out)
{
    if (parent.left < kChunkHeaderBytes)
        return Fail("a chunk header is cut off (%lld bytes left)", static_cast<long long>(parent.left));
    // The name fills all 32 bytes when it has no padding, so the terminator goes into a byte of
    // its own.
    std::memcpy(out.name, parent.p, 32);
    out.name[32] = 0;
    const int32_t size = Tav3dReadI32(parent.p + 32);
    parent.p += kChunkHeaderBytes;
    parent.left -= kChunkHeaderBytes;
    // Compared with what is left after the header, so a nested chunk cannot reach beyond the one
    // that holds it. With 100 bytes left in the parent, the largest accepted size is 64.
    if (size < 0 || size > parent.left)
        return Fail("chunk \"%s\" has size %d but %lld bytes are left", out.name, size,
                    static_cast<long long>(parent.left));
    out.payload.p = parent.p;
    out.payload.left = size;
    parent.p += size;
    parent.left -= size;
    return true;
}

// On failure neither the cursor nor the output changes; what is the wording for the message.
bool Tav3dFileLoader::I32(Cursor& c, int32_t& out, const char* what)
{
    if (c.left < 4)
        return Fail("cut off reading %s", what);
    out = Tav3dReadI32(c.p);
    c.p += 4;
    c.left -= 4;
    return true;
}

bool Tav3dFileLoader::F32(Cursor& c, float& out, const char* what) { return Floats(c, &out, 1, what); }

// Reads all n floats or none: the length is tested before the first one is stored. The product is
// formed in 64 bits so that a large n cannot wrap.
bool Tav3dFileLoader::Floats(Cursor& c, float* out, int32_t n, const char* what)
{
    if (c.left < 4 * static_cast<int64_t>(n))
        return Fail("cut off reading %s", what);
    for (int32_t i = 0; i < n; ++i)
        out[i] = LoadF32(c.p + 4 * i);
    c.p += 4 * n;
    c.left -= 4 * n;
    return true;
}

// Reads a count and proves that the bytes left can hold that many entries of bytesEach, so callers
// may size a vector from it. A count taken from a few bytes thus cannot ask for more entries than
// the file could fill. With bytesEach 0 only the sign is checked.
bool Tav3dFileLoader::Count(Cursor& c, int32_t& out, int64_t bytesEach, const char* what)
{
    if (!I32(c, out, what))
        return false;
    if (out < 0)
        return Fail("%s is negative (%d)", what, out);
    // For example, 10 entries of 36 bytes need 360 bytes, counted after the count itself has been
    // consumed.
    if (static_cast<int64_t>(out) * bytesEach > c.left)
        return Fail("%s %d needs %lld bytes but %lld are left", what, out,
                    static_cast<long long>(out) * static_cast<long long>(bytesEach), static_cast<long long>(c.left));
    return true;
}

// Proves that an index may be passed to GetName, which does no range check. A table that has not
// been read yet has count 0 and refuses every index; -1 passes only where allowNone says that a
// name is optional.
bool Tav3dFileLoader::NameIndex(int32_t table, int32_t index, bool allowNone, const char* what)
{
    if (allowNone && index == -1)
        return true;
    const int32_t count = m_database.nameTables[table].count;
    if (index < 0 || index >= count)
        return Fail("%s %d is outside the \"%s\" table (%d names)", what, index, Tav3dNameTable::Label(table), count);
    return true;
}

bool Tav3dFileLoader::CheckTrackTiming(float keyRate, int32_t keyCount)
{
    // The negated comparison also catches a NaN, for which keyRate > 0 is false; isfinite then
    // catches infinity. A key count of 0 is accepted below.
    if (!(keyRate > 0.0f) || !std::isfinite(keyRate))
        return Fail("key rate %g is not a positive number", static_cast<double>(keyRate));
    if (keyCount < 0)
        return Fail("key count %d is negative", keyCount);
    return true;
}

// Callers pass "the list is not empty" as seen. A chunk whose count was 0 leaves its list empty,
// so another chunk of the same name is still accepted after it.
bool Tav3dFileLoader::ListCount(Cursor& c, bool seen, int32_t& count, int64_t bytesEach, const char* what)
{
    if (seen)
        return Fail("the chunk appears twice");
    return Count(c, count, bytesEach, what);
}

// Sizes the key list from the count in the animation's header, once this chunk is known to hold
// that many keys. The cursor is not moved; the caller reads the keys afterwards and may ignore the
// result of each read.
template <typename Key>
bool Tav3dFileLoader::SizeKeys(const Cursor& c, std::vector<Key>& keys, int32_t keyCount, int64_t bytesEach)
{
    if (static_cast<int64_t>(keyCount) * bytesEach > c.left)
        return Fail("%d keys need more than %lld bytes", keyCount, static_cast<long long>(c.left));
    keys.resize(static_cast<size_t>(keyCount));
    return true;
}

// Takes the cursor by value, so the caller's copy stays at the start of the payload. The handler
// gets each chunk in file order and returns true for names it does not know, which skips them.
// Leftover bytes too few for a header are a failure, not padding.
template <typename Handle>
bool Tav3dFileLoader::ForEachSubChunk(Cursor parent, Handle&& handle)
{
    while (parent.left > 0) {
        Header h;
        if (!ReadHeader(parent, h))
            return false;
        Push(h.name);
        if (!handle(h))
            return false;
        Pop();
    }
    return true;
}

// Reads count consecutive items, each with a header of its own. The name in that header is not
// compared with anything; the path shows itemName and the position instead. The cursor is taken by
// reference and ends behind the last item.
template <typename LoadItem>
bool Tav3dFileLoader::LoadItems(Cursor& c, int32_t count, const char* itemName, LoadItem&& loadItem)
{
    for (int32_t i = 0; i < count; ++i) {
        Header h;
        if (!ReadHeader(c, h))
            return false;
        Push(itemName, i);
        if (!loadItem(i, h.payload))
            return false;
        Pop();
    }
    return true;
}

// The common form of a list chunk: an int32 count, then that many items.
template <typename Container, typename LoadItem>
bool Tav3dFileLoader::LoadItemList(Cursor c, const char* countWhat, const char* itemName, Container& out,
                                   LoadItem&& loadItem)
{
    int32_t count = 0;
    if (!Count(c, count, kChunkHeaderBytes, countWhat))
        return false;
    // The whole list exists before the first item is read, so loadItem can index it and the
    // elements do not move while they are being filled.
    out.resize(static_cast<size_t>(count));
    return LoadItems(c, count, itemName, loadItem);
}

// Matches a chunk against the name tables, then VERSION, then the data chunks. A name that matches
// none of them leaves ok true, so the chunk is skipped without an error.
bool Tav3dFileLoader::Load()
{
    const bool read = ForEachSubChunk(m_file, [&](Header& h) {
        bool ok = true;
        bool handled = false;
        for (int32_t t = 0; t < Tav3dNameTable::kTableCount && !handled; ++t) {
            if (Is(h.name, Tav3dNameTable::ChunkName(t))) {
                handled = true;
                ok = LoadNameTable(t, h.payload);
            }
        }
        if (!handled) {
            struct Entry {
                const char* name;
                int32_t kind;
            };
            // Two of these, SCENE-ANIMATIONS and ANIMATIONS, share LoadAnimations and differ only
            // in the list they fill.
            static const Entry kData[] = {{"TEXTURES", kTexturesChunk},
                                          {"MESHES", kMeshesChunk},
                                          {"SCENES", kScenesChunk},
                                          {"SCENE-ANIMATIONS", kSceneAnimationsChunk},
                                          {"ANIMATIONS", kAnimationsChunk},
                                          {"PLACEMENT-ANIMATIONS", kPlacementChunk}};
            if (Is(h.name, "VERSION")) {
                ok = LoadVersion(h.payload);
            } else {
                for (const Entry& e : kData) {
                    if (!Is(h.name, e.name))
                        continue;
                    // A second chunk would resize a list that others may already point into; scene
                    // nodes, for one, hold addresses of elements of meshes.
                    if (m_seenData[e.kind]) {
                        ok = Fail("the chunk appears twice");
                        break;
                    }
                    m_seenData[e.kind] = true;
                    switch (e.kind) {
                    case kTexturesChunk: ok = LoadTextures(h.payload); break;
                    case kMeshesChunk: ok = LoadMeshes(h.payload); break;
                    case kScenesChunk: ok = LoadScenes(h.payload); break;
                    case kSceneAnimationsChunk: ok = LoadAnimations(m_database.sceneAnimations, h.payload); break;
                    case kAnimationsChunk: ok = LoadAnimations(m_database.animations, h.payload); break;
                    default: ok = LoadPlacementAnimations(h.payload); break;
                    }
                    break;
                }
            }
        }
        return ok;
    });
    // Runs only after a complete walk. CheckReferences overwrites m_path, which would lose the
    // location of an earlier failure.
    return read && CheckReferences();
}

// Copies the name block and points each entry of names into that copy, so the block must not
// change afterwards. Names and hashes are stored in step: number i of one belongs to number i of
// the other.
bool Tav3dFileLoader::LoadNameTable(int32_t table, Cursor c)
{
    if (m_seenTable[table])
        return Fail("the name table appears twice");
    m_seenTable[table] = true;
    Tav3dNameTable& t = m_database.nameTables[table];
    int32_t count = 0;
    // One byte per name is the least possible, the final 0 of an empty name.
    if (!Count(c, count, 1, "name count"))
        return false;
    // The block size is read only when there are names, so an empty table may end right after its
    // count.
    if (count == 0)
        return true;
    int32_t byteSize = 0;
    if (!Count(c, byteSize, 1, "name block size"))
        return false;
    t.block.assign(reinterpret_cast<const char*>(c.p), reinterpret_cast<const char*>(c.p) + byteSize);
    t.names.reserve(static_cast<size_t>(count));
    t.hashes.reserve(static_cast<size_t>(count));
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The search is limited to the rest of the block. For the bytes a, b, 0, c, 0 the names
        // start at 0 and 3; a third would start at 5, the end of the block, and is refused.
        const void* end = at < t.block.size() ? std::memchr(t.block.data() + at, 0, t.block.size() - at) : nullptr;
        if (!end)
            return Fail("name %d of %d is not terminated inside the %d-byte block", i, count, byteSize);
        const char* name = t.block.data() + at;
        t.names.push_back(name);
        t.hashes.push_back(Tav3dNameTable::Hash(name));
        // Steps over the terminator to the start of the next name. Bytes left in the block after
        // the last name are not an error.
        at = static_cast<size_t>(static_cast<const char*>(end) - t.block.data()) + 1;
    }
    // Set last: a table that fails half way keeps count 0, the number NameIndex checks against.
    t.count = count;
    t.byteSize = byteSize;
    return true;
}

// Replaces the default "Unknown". A length of 0 is accepted and gives an empty text.
bool Tav3dFileLoader::LoadVersion(Cursor c)
{
    if (m_seenVersion)
        return Fail("the chunk appears twice");
    m_seenVersion = true;
    int32_t length = 0;
    // The full length must be present in the chunk even when only the first 255 bytes are kept.
    if (!Count(c, length, 1, "version length"))
        return false;
    // The field holds 255 bytes of text and its final 0; a longer text is cut.
    const int32_t kept = length < 255 ? length : 255;
    std::memcpy(m_database.version, c.p, static_cast<size_t>(kept));
    m_database.version[kept] = 0;
    return true;
}

// ---- Textures.

bool Tav3dFileLoader::LoadTextures(Cursor c)
{
    return LoadItemList(c, "texture count", "texture", m_database.textures, [&](int32_t i, Cursor payload) {
        return LoadTexture(m_database.textures[static_cast<size_t>(i)], payload);
    });
}

// The header gives both the sizes in the file and, through LevelsToSkip, the sizes kept. The
// texture stores the kept ones, while the raw header goes on to LoadTextureImage, which has to
// step through the levels as the file has them.
bool Tav3dFileLoader::LoadTexture(Tav3dTexture& texture, Cursor item)
{
    // Positions used below: 1 name, 2 width, 3 height, 4 bytes per pixel, 5 level count, 6 storage
    // type.
    int32_t header[7] = {};
    bool seenHeader = false;
    bool seenImage = false;
    const bool read = ForEachSubChunk(item, [&](Header& h) {
        if (Is(h.name, "TEXTURE-HEADER")) {
            if (seenHeader)
                return Fail("the chunk appears twice");
            seenHeader = true;
            for (int32_t& v : header)
                if (!I32(h.payload, v, "the texture header"))
                    return false;
            const int32_t width = header[2], height = header[3], levels = header[5], type = header[6];
            // Has to pass before GetName is called with this index further down.
            if (!NameIndex(Tav3dNameTable::kTextures, header[1], false, "texture name"))
                return false;
            if (width < 1 || height < 1 || width > 65536 || height > 65536)
                return Fail("texture size %d x %d is outside 1 ... 65536", width, height);
            // 17 levels are the full chain of the largest side accepted here: 65536 >> 16 is 1.
            if (levels < 1 || levels > 17)
                return Fail("level count %d is outside 1 ... 17", levels);
            if (type < 0 || type >= Tav3dTexture::kStorageTypeCount)
                return Fail("storage type %d is unknown", type);
            if (type == 0 && header[4] != 3 && header[4] != 4)
                return Fail("type 0 needs 3 or 4 bytes per pixel, not %d", header[4]);
            // The run-length packets hold grey, RGB or RGBA pixels.
            if (type == Tav3dTexture::kRunLengthType && header[4] != 1 && header[4] != 3 && header[4] != 4)
                return Fail("type 13 needs 1, 3 or 4 bytes per pixel, not %d", header[4]);
            texture.state = 1;
            texture.nameIndex = header[1];
            texture.bytesPerPixel = header[4];
            texture.storageType = type;
            // The result is at most levels - 1, so at least one level remains and levelCount is 1
            // or more.
            texture.levelsSkipped =
                Tav3dTexture::LevelsToSkip(m_database.nameTables[Tav3dNameTable::kTextures].GetName(header[1]), width,
                                           levels);
            texture.levelCount = levels - texture.levelsSkipped;
            // The size of the first kept level. A 1024 x 2 texture with two levels skipped becomes
            // 256 x 0 by the shifts, and the height is then raised to 1.
            texture.width = width >> texture.levelsSkipped;
            texture.height = height >> texture.levelsSkipped;
            if (texture.width < 1)
                texture.width = 1;
            if (texture.height < 1)
                texture.height = 1;
            // Both limits apply to the kept size, not the stored one. A 32768 x 2048 texture with
            // one level skipped is kept as 16384 x 1024, which is exactly at the side limit and
            // exactly at the limit of 4096 x 4096 pixels.
            if (texture.width > Tav3dTexture::kMaxSide || texture.height > Tav3dTexture::kMaxSide)
                return Fail("the kept texture is %d x %d, above the largest the device makes (%d)", texture.width,
                            texture.height, Tav3dTexture::kMaxSide);
            // Run-length and block levels decode to RGBA at upload: a few
            // header bytes must not be able to ask for a gigabyte there.
            if (static_cast<int64_t>(texture.width) * texture.height > Tav3dTexture::kMaxDecodedPixels)
                return Fail("the kept texture is %d x %d, above the %lld pixels a texture may decode to",
                            texture.width, texture.height, static_cast<long long>(Tav3dTexture::kMaxDecodedPixels));
        } else if (Is(h.name, "TEXTURE-IMAGE")) {
            // The image has no sizes of its own besides byte counts; width, height, type and level
            // count all come from the header.
            if (!seenHeader)
                return Fail("TEXTURE-IMAGE comes before TEXTURE-HEADER");
            if (seenImage)
                return Fail("the chunk appears twice");
            seenImage = true;
            if (!LoadTextureImage(texture, header, h.payload))
                return false;
        }
        return true;
    });
    if (!read)
        return false;
    return true;
}

// Goes through all levels of the file, largest first, because the start of one is known only from
// the byte counts of those before it. Skipped levels get the same size checks as kept ones but are
// not stored.
bool Tav3dFileLoader::LoadTextureImage(Tav3dTexture& texture, const int32_t header[7], Cursor c)
{
    const int32_t type = header[6];
    if (type == Tav3dTexture::kNoTextureType)
        return Fail("storage type 14 holds no image");
    texture.levels.resize(static_cast<size_t>(texture.levelCount));
    for (int32_t l = 0; l < header[5]; ++l) {
        // Each side is halved per level and stops at 1: a 256 x 64 texture is 2 x 1 at level 7,
        // where the shift alone would give a height of 0.
        const int32_t w = std::max(1, header[2] >> l);
        const int32_t h = std::max(1, header[3] >> l);
        int64_t rows = 0, bytesPerRow = 0;
        // For block types the rows are not pixel rows, so the expected size has to come from the
        // storage type's layout and not from w and h.
        Tav3dTexture::LevelLayout(type, w, h, header[4], &rows, &bytesPerRow);
        int32_t byteSize = 0;
        if (!Count(c, byteSize, 1, "level size"))
            return false;
        if (type == Tav3dTexture::kRunLengthType) {
            // rows packets, each an int32 byte count and its bytes.
            Cursor packets{c.p, byteSize};
            // Packet sizes are checked against the bytes of this level, so a packet cannot run on
            // into the next one.
            for (int64_t r = 0; r < rows; ++r) {
                int32_t packetBytes = 0;
                if (!Count(packets, packetBytes, 1, "run-length packet size"))
                    return false;
                packets.p += packetBytes;
                packets.left -= packetBytes;
            }
        } else if (rows * bytesPerRow != byteSize) {
            return Fail("level %d has %d bytes where a %d x %d level of type %d has %lld", l, byteSize, w, h, type,
                        static_cast<long long>(rows * bytesPerRow));
        }
        if (l >= texture.levelsSkipped) {
            // Run-length data decodes at upload, after the file is accepted:
            // a level whose packets end early is refused here.
            if (type == Tav3dTexture::kRunLengthType &&
                !Tav3dTexture::CheckRunLengthLevel(w, h, header[4], std::span<const uint8_t>(c.p, byteSize)))
                return Fail("level %d's run-length packets end before its %d x %d pixels", l, w, h);
            // Level l of the file becomes level l - levelsSkipped of the texture: with two
            // skipped, file level 2 is stored as levels[0].
            texture.levels[static_cast<size_t>(l - texture.levelsSkipped)].assign(c.p, c.p + byteSize);
        }
        // Advances by the declared size of the level, whatever the packet walk above consumed.
        c.p += byteSize;
        c.left -= byteSize;
    }
    return true;
}

// ---- Meshes.

bool Tav3dFileLoader::LoadMeshes(Cursor c)
{
    // The list gets its final size before the first mesh is read, and MESHES is accepted once, so
    // the mesh addresses that scene nodes take later stay valid.
    return LoadItemList(c, "mesh count", "mesh", m_database.meshes, [&](int32_t i, Cursor payload) {
        Tav3dMesh& mesh = m_database.meshes[static_cast<size_t>(i)];
        mesh.database = &m_database;
        return LoadMesh(mesh, payload);
    });
}

// Reads the sub-chunks, then derives what needs several of them complete: layer pointers, bounds,
// coordinate slots and compacted blend targets. After MESH-HEADER an unknown sub-chunk is ignored;
// before it, any other name is an error.
bool Tav3dFileLoader::LoadMesh(Tav3dMesh& mesh, Cursor item)
{
    // The sub-chunks come in a fixed order: each needs what the ones before
    // it sized.
    enum Stage { kNone, kHeader, kSkeleton, kMaterials, kGeometry };
    Stage stage = kNone;
    bool seenAttributes = false, seenUV = false;
    const bool read = ForEachSubChunk(item, [&](Header& h) {
        Cursor c = h.payload;
        if (Is(h.name, "MESH-HEADER")) {
            if (stage != kNone)
                return Fail("MESH-HEADER is not the first sub-chunk");
            stage = kHeader;
            // v[1] is the name, v[2] the vertex count, v[3] the index count, v[4] the blend-target
            // count, v[5] the material count and v[6] the flags. The blend-target names follow in
            // the same chunk.
            int32_t v[7] = {};
            for (int32_t& x : v)
                if (!I32(c, x, "the mesh header"))
                    return false;
            if (!NameIndex(Tav3dNameTable::kMeshes, v[1], false, "mesh name"))
                return false;
            // With 65536 vertices the highest index is 65535, the largest a uint16_t holds. The
            // narrowing of the indices in LoadMaterialsGeometry relies on this limit.
            if (v[2] < 0 || v[2] > 65536)
                return Fail("vertex count %d is outside 0 ... 65536 (16-bit indices)", v[2]);
            if (v[3] < 0)
                return Fail("index count %d is negative", v[3]);
            if (v[5] < 0)
                return Fail("material count %d is negative", v[5]);
            mesh.nameIndex = v[1];
            mesh.vertexCount = v[2];
            mesh.indexCount = v[3];
            mesh.materialCount = v[5];
            mesh.meshFlags = v[6];
            // A triangle's three indices become three edges of two indices each, so 300 indices
            // give 600. The product is capped because the index count has not been compared with
            // any data yet.
            mesh.lineIndexCount = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, 2 * static_cast<int64_t>(v[3])));
            const int32_t targets = v[4];
            if (targets < 0 || 4 * static_cast<int64_t>(targets) > c.left)
                return Fail("%d blend-target names do not fit in %lld bytes", targets, static_cast<long long>(c.left));
            mesh.blendTargetCount = targets;
            // The targets are created here with their names only; their deltas are sized and read
            // with the geometry.
            mesh.blendTargets.resize(static_cast<size_t>(targets));
            for (int32_t t = 0; t < targets; ++t) {
                int32_t name = 0;
                if (!I32(c, name, "blend-target name") ||
                    !NameIndex(Tav3dNameTable::kBlendTargets, name, false, "blend-target name"))
                    return false;
                mesh.blendTargets[static_cast<size_t>(t)].nameIndex = name;
            }
        } else if (stage == kNone) {
            return Fail("MESH-HEADER must come first");
        } else if (Is(h.name, "SKELETON")) {
            // The bones have to be known before the geometry, since a skinned vertex record
            // carries eight more words and its bone numbers are checked against the bone count.
            if (stage != kHeader)
                return Fail("SKELETON comes after the materials or twice");
            stage = kSkeleton;
            int32_t count = 0;
            if (!Count(c, count, 4, "bone count"))
                return false;
            // One draw uploads the whole palette into a fixed array.
            if (count > Tav3dMesh::kMaxPaletteBones)
                return Fail("%d bones, more than the %d one palette holds", count, Tav3dMesh::kMaxPaletteBones);
            mesh.bones.resize(static_cast<size_t>(count));
            for (int32_t b = 0; b < count; ++b) {
                int32_t joint = 0;
                if (!I32(c, joint, "bone joint index"))
                    return false;
                // The upper limit is the largest joint for which joint * 64 still fits an int32:
                // 33554431 * 64 is 2147483584. The comparison with the actual joints waits for
                // CheckReferences, as skeletons are read with the scenes.
                if (joint < 0 || joint > 0x1FFFFFF)
                    return Fail("bone %d names joint %d", b, joint);
                mesh.bones[static_cast<size_t>(b)] = joint * 64;
            }
            mesh.boneCount = count;
            // A SKELETON chunk with no bones leaves the mesh unskinned, and its vertex records are
            // then read without bone data.
            if (count > 0) {
                mesh.skinned = 1;
                mesh.maxInfluences = 0;
            }
        } else if (Is(h.name, "MATERIALS-HEADER")) {
            // SKELETON is optional, so this chunk may follow either MESH-HEADER or SKELETON.
            if (stage >= kMaterials)
                return Fail("MATERIALS-HEADER appears twice or after the geometry");
            stage = kMaterials;
            if (!LoadMaterialsHeader(mesh, c))
                return false;
        } else if (Is(h.name, "MATERIALS-ATTRIBUTES")) {
            // The materials must exist to receive the values, and the geometry must not have been
            // read yet: it sets hasOpaque and hasTranslucent from the flag stored here.
            if (stage != kMaterials || seenAttributes)
                return Fail("MATERIALS-ATTRIBUTES outside its place after MATERIALS-HEADER");
            seenAttributes = true;
            if (!LoadMaterialsAttributes(mesh, c))
                return false;
        } else if (Is(h.name, "MATERIALS-UVINFORMATION2")) {
            // The layers sized by MATERIALS-HEADER set how many entries this chunk holds.
            if (stage != kMaterials || seenUV)
                return Fail("MATERIALS-UVINFORMATION2 outside its place after MATERIALS-HEADER");
            seenUV = true;
            if (!LoadMaterialsUVInformation(mesh, c))
                return false;
        } else if (Is(h.name, "MATERIALS-GEOMETRY")) {
            if (stage == kGeometry)
                return Fail("the chunk appears twice");
            // A mesh without materials may have this chunk directly after its header; nothing is
            // read from it then.
            if (mesh.materialCount > 0 && stage != kMaterials)
                return Fail("MATERIALS-GEOMETRY comes before MATERIALS-HEADER");
            stage = kGeometry;
            if (!LoadMaterialsGeometry(mesh, c))
                return false;
        }
        return true;
    });
    if (!read)
        return false;
    if (stage == kNone)
        return Fail("the mesh has no MESH-HEADER");
    if (mesh.materialCount > 0 && static_cast<int32_t>(mesh.materials.size()) != mesh.materialCount)
        return Fail("the mesh names %d materials but has no MATERIALS-HEADER", mesh.materialCount);
    // Materials without geometry would leave vertexCount and indexCount promising data that the
    // arrays do not hold.
    if (mesh.materialCount > 0 && stage != kGeometry)
        return Fail("the mesh has materials but no MATERIALS-GEOMETRY");

    // Layer pointers into their storage, now that nothing grows any more.
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        Tav3dMeshMaterial& material = mesh.materials[m];
        std::vector<Tav3dMeshMaterialLayer>& layers = mesh.materialLayers[m];
        material.layers = layers.empty() ? nullptr : layers.data();
        for (size_t l = 0; l < layers.size(); ++l) {
            // An empty list gives null, since the value of data() is unspecified for an empty
            // vector.
            const std::vector<int16_t>& list = mesh.layerPlacementAnimations[m][l];
            layers[l].placementAnimations = list.empty() ? nullptr : list.data();
            if (layers[l].uvPlacementIndex != -1)
                AddDistinct(mesh.uvPlacements, layers[l].uvPlacementIndex);
        }
    }
    if (mesh.boundsValid) {
        // The radius is half the box's diagonal: half extents of 3, 4 and 12 give 13. A mesh
        // without vertices never sets boundsValid and keeps a radius of 0.
        float length2 = 0.0f;
        for (int i = 0; i < 3; ++i) {
            mesh.centre[i] = (mesh.boundsMin[i] + mesh.boundsMax[i]) * 0.5f;
            mesh.halfExtent[i] = mesh.boundsMax[i] - mesh.centre[i];
            length2 += mesh.halfExtent[i] * mesh.halfExtent[i];
        }
        mesh.radius = std::sqrt(length2);
    }
    // By layer position until the renderers are known.
    mesh.PlaceTextureCoordinates();
    for (Tav3dMeshBlendTarget& target : mesh.blendTargets) {
        target.ComputeCentre();
        // Compact removes blocks from deltas, while the geometry reader addresses them by plain
        // vertex number times 6. It therefore has to wait until every vertex has been read.
        if (m_database.flags & Tav3dDatabase::kFlagBlendTargetBuffers)
            target.Compact(mesh.vertexCount);
    }
    return true;
}

// Creates the materials and their layers and stores their counts. The vertex and index counts are
// checked only for their sign here; LoadMaterialsGeometry compares their sums with the mesh
// header. The layer and list pointers stay unset until the end of LoadMesh.
bool Tav3dFileLoader::LoadMaterialsHeader(Tav3dMesh& mesh, Cursor c)
{
    // Each material entry is at least 20 bytes, each layer at least 12.
    if (static_cast<int64_t>(mesh.materialCount) * 20 > c.left)
        return Fail("%d materials need more than the %lld bytes of the chunk", mesh.materialCount,
                    static_cast<long long>(c.left));
    // The three lists run in parallel: entry m of each belongs to material m.
    const size_t count = static_cast<size_t>(mesh.materialCount);
    mesh.materials.resize(count);
    mesh.materialLayers.resize(count);
    mesh.layerPlacementAnimations.resize(count);
    mesh.hasOpaque = 0;
    mesh.hasTranslucent = 0;
    for (size_t m = 0; m < count; ++m) {
        Push("material", static_cast<int32_t>(m));
        Tav3dMeshMaterial& material = mesh.materials[m];
        int32_t layerCount = 0;
        // Five int32 per material. The layer count is tested against 12 bytes each, the size of a
        // layer without a texture; one with a texture takes 32.
        if (!I32(c, material.nameIndex, "material name") ||
            !NameIndex(Tav3dNameTable::kMaterials, material.nameIndex, false, "material name") ||
            !I32(c, material.headerValue, "material value") || !I32(c, material.vertexCount, "vertex count") ||
            !I32(c, material.indexCount, "index count") || !Count(c, layerCount, 12, "layer count"))
            return false;
        if (material.vertexCount < 0 || material.indexCount < 0)
            return Fail("vertex count %d or index count %d is negative", material.vertexCount, material.indexCount);
        material.layerCount = layerCount;
        material.materialIndex = static_cast<int32_t>(m);
        material.layerFlags = 0;
        // 300 indices and 120 vertices give 1200 + 1440 = 2640. Computed in 64 bits and capped,
        // because counts not yet compared with the data could overflow an int32.
        material.memoryEstimate = static_cast<int32_t>(
            std::min<int64_t>(INT32_MAX, static_cast<int64_t>(material.indexCount) * 4 +
                                             static_cast<int64_t>(material.vertexCount) * 12));
        std::vector<Tav3dMeshMaterialLayer>& layers = mesh.materialLayers[m];
        layers.resize(static_cast<size_t>(layerCount));
        mesh.layerPlacementAnimations[m].resize(static_cast<size_t>(layerCount));
        for (Tav3dMeshMaterialLayer& layer : layers) {
            int32_t kind = 0, name = 0, texture = 0;
            if (!I32(c, kind, "layer kind") || !I32(c, name, "layer name") || !I32(c, texture, "layer texture"))
                return false;
            if (kind < 0 || kind > 255)
                return Fail("layer kind %d is not a byte", kind);
            if (!NameIndex(Tav3dNameTable::kMaterialLayers, name, false, "layer name"))
                return false;
            // -1 stands for no texture. The upper end is what the int16_t field can hold; the
            // comparison with the textures is left to CheckReferences, because TEXTURES may come
            // after MESHES.
            if (texture < -1 || texture > INT16_MAX)
                return Fail("layer texture %d is out of range", texture);
            layer.kind = static_cast<uint8_t>(kind);
            layer.layerNameIndex = static_cast<int16_t>(name);
            layer.textureIndex = static_cast<int16_t>(texture);
            // These five words are stored only for a layer with a texture. Reading them for the
            // others would consume the words of the next layer.
            if (texture != -1) {
                int32_t v[5] = {};
                for (int32_t& x : v)
                    if (!I32(c, x, "layer texture settings"))
                        return false;
                // Here -1 is accepted: the UV-set name is optional.
                if (!NameIndex(Tav3dNameTable::kUVSets, v[0], true, "UV-set name"))
                    return false;
                layer.uvSetNameIndex = static_cast<int16_t>(v[0]);
                // Any non-zero word sets its flag. The words 1, 0, 1, 1 after the UV-set name give
                // kRepeatU, kLinearFilter and kMipmaps.
                layer.flags = static_cast<uint8_t>((v[1] ? Tav3dMeshMaterialLayer::kRepeatU : 0) |
                                                   (v[2] ? Tav3dMeshMaterialLayer::kRepeatV : 0) |
                                                   (v[3] ? Tav3dMeshMaterialLayer::kLinearFilter : 0) |
                                                   (v[4] ? Tav3dMeshMaterialLayer::kMipmaps : 0));
            }
        }
        Pop();
    }
    return true;
}

// Eight words per material in the order of MATERIALS-HEADER. The chunk has no count of its own, so
// it depends on the materials created there.
bool Tav3dFileLoader::LoadMaterialsAttributes(Tav3dMesh& mesh, Cursor c)
{
    for (Tav3dMeshMaterial& material : mesh.materials) {
        Push("material", material.materialIndex);
        int32_t translucent = 0;
        if (!Floats(c, material.diffuseColour, 4, "diffuse colour") ||
            !Floats(c, material.specularReflection, 3, "specular reflection") ||
            !I32(c, translucent, "translucent flag"))
            return false;
        // The file gives three components; the fourth is set so that all four are defined.
        material.specularReflection[3] = 0.0f;
        // Any non-zero value is reduced to 1.
        material.translucent = translucent != 0 ? 1 : 0;
        Pop();
    }
    return true;
}

// One entry per layer of each material, in header order: an optional placement name, a count and
// that many animation numbers.
bool Tav3dFileLoader::LoadMaterialsUVInformation(Tav3dMesh& mesh, Cursor c)
{
    // The first two words are read only to get past them.
    int32_t skipped = 0;
    if (!I32(c, skipped, "UV information") || !I32(c, skipped, "UV information"))
        return false;
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        Push("material", static_cast<int32_t>(m));
        std::vector<Tav3dMeshMaterialLayer>& layers = mesh.materialLayers[m];
        for (size_t l = 0; l < layers.size(); ++l) {
            int32_t placement = 0, count = 0;
            if (!I32(c, placement, "UV placement") ||
                !NameIndex(Tav3dNameTable::kUVPlacements, placement, true, "UV placement") ||
                !Count(c, count, 4, "placement animation count"))
                return false;
            // The layer stores this count as an int16_t, so a larger one would not survive the
            // cast below.
            if (count > INT16_MAX)
                return Fail("placement animation count %d is out of range", count);
            layers[l].uvPlacementIndex = static_cast<int16_t>(placement);
            layers[l].placementAnimationCount = static_cast<int16_t>(count);
            std::vector<int16_t>& list = mesh.layerPlacementAnimations[m][l];
            // Only the storage is filled here; LoadMesh points the layer at it once all the lists
            // are final.
            list.resize(static_cast<size_t>(count));
            for (int32_t a = 0; a < count; ++a) {
                int32_t index = 0;
                if (!I32(c, index, "placement animation index"))
                    return false;
                // Checked against the placement animations once the whole
                // file is read.
                if (index < 0 || index > INT16_MAX)
                    return Fail("placement animation index %d is out of range", index);
                list[static_cast<size_t>(a)] = static_cast<int16_t>(index);
            }
        }
        Pop();
    }
    return true;
}

// Reads, for one material after another, its vertex records and then its indices. They go into
// mesh-wide arrays at firstVertex and firstIndex, which advance by the material's counts, so the
// ranges of the materials follow each other without overlap.
bool Tav3dFileLoader::LoadMaterialsGeometry(Tav3dMesh& mesh, Cursor c)
{
    if (mesh.materials.empty())
        return true; // nothing is written into a mesh without materials
    int64_t vertexSum = 0, indexSum = 0;
    for (const Tav3dMeshMaterial& material : mesh.materials) {
        vertexSum += material.vertexCount;
        indexSum += material.indexCount;
    }
    // The arrays are sized from the mesh header but filled by the materials' counts. Larger sums
    // would write past their ends, and smaller ones would leave entries that no record fills.
    if (vertexSum != mesh.vertexCount || indexSum != mesh.indexCount)
        return Fail("the materials hold %lld vertices and %lld indices, the mesh header %d and %d",
                    static_cast<long long>(vertexSum), static_cast<long long>(indexSum), mesh.vertexCount,
                    mesh.indexCount);
    const bool colours = (mesh.meshFlags & 1) != 0;
    const bool skinned = mesh.skinned != 0;
    const int32_t targets = mesh.blendTargetCount;

    // Every material's records and indices must be in the chunk before
    // anything is sized from the counts.
    int64_t needed = 0;
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        const Tav3dMeshMaterial& material = mesh.materials[m];
        // The loop below reads 6 words for position and normal, 1 for a colour, 6 per blend
        // target, 2 per layer, 6 more for a kind-2 layer, and 8 for a skinned vertex.
        const int32_t words = Tav3dMesh::RecordWords(targets, colours, skinned, mesh.materialLayers[m],
                                                     material.layerFlags);
        if (Tav3dMesh::RecordsPerBlock(words) == 0) {
            Push("material", static_cast<int32_t>(m));
            return Fail("a vertex record of %d words is longer than a block of 4096", words);
        }
        // Indices take 4 bytes each in the file although they are kept in 2. A material of 100
        // vertices with 8 words each and 300 indices needs (800 + 300) * 4 = 4400 bytes.
        needed += (static_cast<int64_t>(material.vertexCount) * words + material.indexCount) * 4;
    }
    // This one test covers all the records, which is why most reads in the loop below ignore their
    // results.
    if (needed > c.left)
        return Fail("the geometry needs %lld bytes but the chunk has %lld", static_cast<long long>(needed),
                    static_cast<long long>(c.left));

    mesh.vertices.assign(static_cast<size_t>(mesh.vertexCount), Tav3dMeshVertex{});
    mesh.indices.assign(static_cast<size_t>(mesh.indexCount), 0);
    // Edges are kept only on request. The size counts whole triangles, six entries for each.
    if (m_database.flags & Tav3dDatabase::kFlagLineIndices)
        mesh.lineIndices.assign(static_cast<size_t>(mesh.indexCount / 3 * 6), 0);
    for (Tav3dMeshBlendTarget& target : mesh.blendTargets) {
        target.deltas.assign(static_cast<size_t>(mesh.vertexCount) * 6, 0.0f);
        // Rounded up so that a last, partly filled block has a counter too: 17 vertices need 2
        // blocks.
        target.blockCounters.assign(static_cast<size_t>((mesh.vertexCount + 15) / 16), 0);
    }
    if (skinned)
        mesh.skinBlockInfluences.assign(static_cast<size_t>((mesh.vertexCount + 15) / 16), 0);
    mesh.layerUVs.resize(mesh.materials.size());

    int32_t firstVertex = 0, firstIndex = 0;
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        Push("material", static_cast<int32_t>(m));
        Tav3dMeshMaterial& material = mesh.materials[m];
        const std::vector<Tav3dMeshMaterialLayer>& layers = mesh.materialLayers[m];
        std::vector<float>& uvs = mesh.layerUVs[m];
        uvs.assign(static_cast<size_t>(material.vertexCount) * layers.size() * 2, 0.0f);
        // Where the material's share of the mesh-wide arrays begins.
        material.firstVertex = firstVertex;
        material.firstIndex = firstIndex;
        for (int32_t n = 0; n < material.vertexCount; ++n) {
            // vi counts through the whole mesh, n through this material. The mesh arrays are
            // indexed by vi, the material's texture coordinates by n.
            const int32_t vi = firstVertex + n;
            Tav3dMeshVertex& v = mesh.vertices[static_cast<size_t>(vi)];
            Floats(c, v.position, 3, "position");
            Floats(c, v.normal, 3, "normal");
            // The first vertex sets both ends of the box. Extending the default zeros instead
            // would pull the origin into the bounds of a mesh that lies away from it.
            if (!mesh.boundsValid) {
                for (int i = 0; i < 3; ++i)
                    mesh.boundsMin[i] = mesh.boundsMax[i] = v.position[i];
                mesh.boundsValid = 1;
            } else {
                Extend(mesh.boundsMin, mesh.boundsMax, v.position);
            }
            if (colours) {
                // Four bytes, copied in file order without conversion; they count as one word of
                // the record.
                std::memcpy(v.colour, c.p, 4);
                c.p += 4;
                c.left -= 4;
            }
            for (int32_t t = 0; t < targets; ++t) {
                Tav3dMeshBlendTarget& target = mesh.blendTargets[static_cast<size_t>(t)];
                float* d = &target.deltas[static_cast<size_t>(vi) * 6];
                Floats(c, d, 6, "blend-target delta");
                // The vertex at full weight of this target. The target's bounds enclose these
                // positions, not the deltas, so that they can be compared with the mesh's own box.
                const float moved[3] = {v.position[0] + d[0], v.position[1] + d[1], v.position[2] + d[2]};
                // As with the mesh, vertex 0 sets the box. Only 12 bytes are copied, so the fourth
                // component keeps its 1.
                if (vi == 0) {
                    std::memcpy(target.boundsMin, moved, sizeof moved);
                    std::memcpy(target.boundsMax, moved, sizeof moved);
                } else {
                    Extend(target.boundsMin, target.boundsMax, moved);
                }
                // The sums decide, not the single components: position deltas of 4e-6 on all three
                // axes add up to 1.2e-5 and count as movement. A block whose counter stays 0 is
                // one that Compact leaves out, so a vertex below both limits can lose its deltas.
                const float positionSum = std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]);
                const float normalSum = std::fabs(d[3]) + std::fabs(d[4]) + std::fabs(d[5]);
                if (positionSum > 1e-5f || normalSum > 1e-5f)
                    ++target.blockCounters[static_cast<size_t>(vi / 16)];
            }
            if (layers.empty()) {
                const int32_t extra = ((material.layerFlags & 1) ? 2 : 0) + ((material.layerFlags & 2) ? 2 : 0) +
                                      ((material.layerFlags & 4) ? 8 : 0);
                c.p += 4 * extra;
                c.left -= 4 * extra;
            }
            for (size_t l = 0; l < layers.size(); ++l) {
                // Kept by layer: which slot a layer feeds is the renderer's
                // answer (PlaceTextureCoordinates).
                float* uv = &uvs[(static_cast<size_t>(n) * layers.size() + l) * 2];
                // Stored per vertex, then per layer. With two layers, vertex 3 and layer 1 begin
                // at (3 * 2 + 1) * 2 = 14.
                Floats(c, uv, 2, "texture coordinates");
                // A kind-2 record has these six floats with or without a texture, so they are read
                // in both cases to keep the cursor in step, and used only for a textured layer. If
                // several layers qualify, the last one sets the vertex's tangent.
                if (layers[l].kind == 2) {
                    float tb[6] = {};
                    if (!Floats(c, tb, 6, "tangent"))
                        return false;
                    if (layers[l].textureIndex != -1) {
                        const float* t = tb;
                        const float* b = tb + 3;
                        const float* nn = v.normal;
                        // The sign of (normal x tangent) . binormal gives the handedness. With
                        // normal (0, 0, 1), tangent (1, 0, 0) and binormal (0, 1, 0) the cross
                        // product is (0, 1, 0) and the dot product 1, so the stored tangent is
                        // (-1, 0, 0) with w = 1. A binormal of (0, -1, 0) gives w = -1.
                        const float cross[3] = {nn[1] * t[2] - nn[2] * t[1], nn[2] * t[0] - nn[0] * t[2],
                                                nn[0] * t[1] - nn[1] * t[0]};
                        const float dot = cross[0] * b[0] + cross[1] * b[1] + cross[2] * b[2];
                        v.tangent[0] = -t[0];
                        v.tangent[1] = -t[1];
                        v.tangent[2] = -t[2];
                        v.tangent[3] = dot >= 0.0f ? 1.0f : -1.0f;
                    }
                }
            }
            if (skinned) {
                // The bone numbers are stored as floats and index the mesh's own bone list, not
                // the skeleton's joints.
                float bones[4], weights[4];
                Floats(c, bones, 4, "bone indices");
                Floats(c, weights, 4, "bone weights");
                int32_t index[4];
                for (int i = 0; i < 4; ++i) {
                    // The cast drops the fraction, so anything above -1 and below boneCount lands
                    // in range: with 3 bones, -0.5 gives 0 and 2.9 gives 2. Other values, NaN
                    // included, become -1; converting them could be undefined. They are an error
                    // only if the slot carries weight.
                    if (!(bones[i] > -1.0f && bones[i] < static_cast<float>(mesh.boneCount)))
                        index[i] = -1;
                    else
                        index[i] = static_cast<int32_t>(bones[i]);
                    // The sort below relies on comparisons, which are all false for a NaN.
                    if (!std::isfinite(weights[i]))
                        return Fail("vertex %d has a bone weight that is not a number", n);
                }
                // All four sorted with their indices first, so a zero weight
                // in front does not hide the ones behind it.
                for (int pass = 0; pass < 3; ++pass) {
                    // Each pass moves the smallest remaining weight to the back, so three passes
                    // order four values: 0, 0.25, 0.75, 0 becomes 0.75, 0.25, 0, 0. The strict
                    // comparison leaves equal weights in their order.
                    for (int i = 0; i < 3 - pass; ++i) {
                        if (weights[i] < weights[i + 1]) {
                            std::swap(weights[i], weights[i + 1]);
                            std::swap(index[i], index[i + 1]);
                        }
                    }
                }
                int32_t influences = 0;
                for (int i = 0; i < 4; ++i) {
                    // Slots without a positive weight are not counted and may name a bone out of
                    // range.
                    if (weights[i] > 0.0f) {
                        ++influences;
                        if (index[i] < 0)
                            return Fail("vertex %d weights bone %g of %d", n, static_cast<double>(bones[i]),
                                        mesh.boneCount);
                    }
                    // A slot still at -1 has no positive weight; it is pointed at bone 0 so that
                    // whoever reads all four indices stays inside the palette.
                    v.boneIndices[i] = index[i] < 0 ? 0 : index[i];
                    v.boneWeights[i] = weights[i];
                }
                // Holds the highest influence count among 16 consecutive vertices: vertex 35
                // belongs to block 2. The deformation takes its influence count from here for the
                // whole block.
                uint8_t& block = mesh.skinBlockInfluences[static_cast<size_t>(vi / 16)];
                if (influences > block)
                    block = static_cast<uint8_t>(influences);
                if (influences > mesh.maxInfluences)
                    mesh.maxInfluences = influences;
            }
        }
        for (int32_t i = 0; i < material.indexCount; ++i) {
            int32_t index = 0;
            I32(c, index, "index");
            // The file counts indices from the material's first vertex, the mesh arrays from the
            // mesh's first. With firstVertex 100, index 5 becomes 105.
            const int64_t absolute = static_cast<int64_t>(index) + firstVertex;
            // The limit is the end of the mesh, not of the material, so an index may reach
            // vertices of a later material. The sum is formed in 64 bits so that a huge index
            // cannot wrap back into range.
            if (index < 0 || absolute >= mesh.vertexCount)
                return Fail("index %d is %d, outside the mesh's %d vertices", i, index, mesh.vertexCount);
            mesh.indices[static_cast<size_t>(firstIndex + i)] = static_cast<uint16_t>(absolute);
        }
        // Line ranges follow from triangle ranges: a material that starts at index 30 starts at
        // line index 30 / 3 * 6 = 60. They are set even when no line indices are kept.
        material.firstLineIndex = firstIndex / 3 * 6;
        material.lineIndexCount = material.indexCount / 3 * 6;
        if (!mesh.lineIndices.empty()) {
            for (int32_t t = 0; t < material.indexCount / 3; ++t) {
                const uint16_t* tri = &mesh.indices[static_cast<size_t>(firstIndex + 3 * t)];
                uint16_t* line = &mesh.lineIndices[static_cast<size_t>(material.firstLineIndex + 6 * t)];
                // The three edges of the triangle as pairs: 0-1, 0-2 and 1-2. An edge shared by
                // two triangles is stored once for each.
                line[0] = tri[0];
                line[1] = tri[1];
                line[2] = tri[0];
                line[3] = tri[2];
                line[4] = tri[1];
                line[5] = tri[2];
            }
        }
        // Uses the flag from MATERIALS-ATTRIBUTES. A mesh with both sorts of material ends with
        // both marks set.
        if (material.translucent)
            mesh.hasTranslucent = 1;
        else
            mesh.hasOpaque = 1;
        firstVertex += material.vertexCount;
        firstIndex += material.indexCount;
        Pop();
    }
    return true;
}

// ---- Scenes and skeletons.

bool Tav3dFileLoader::LoadScenes(Cursor c)
{
    // Root nodes are at depth 0 and have no parent. Each node is allocated on its own, so the
    // addresses kept by children and meshes do not depend on the list.
    return LoadItemList(c, "scene count", "scene", m_database.scenes, [&](int32_t i, Cursor payload) {
        m_database.scenes[static_cast<size_t>(i)] = std::make_unique<Tav3dScene>();
        return LoadScene(*m_database.scenes[static_cast<size_t>(i)], nullptr, payload, 0);
    });
}

// Reads one node and, through SCENE-CHILDREN, the subtree below it. SCENE-DATA has to come first,
// because the child count it holds sizes the children. Sub-chunks with other names are ignored
// once it has been read.
bool Tav3dFileLoader::LoadScene(Tav3dScene& scene, Tav3dScene* parent, Cursor item, int32_t depth)
{
    scene.database = &m_database;
    scene.parent = parent;
    bool seenData = false, seenChildren = false;
    const bool read = ForEachSubChunk(item, [&](Header& h) {
        Cursor c = h.payload;
        if (Is(h.name, "SCENE-DATA")) {
            if (seenData)
                return Fail("the chunk appears twice");
            seenData = true;
            int32_t meshIndex = 0;
            // Roots and nested nodes take their names from different tables; parent tells which
            // one applies.
            if (!I32(c, scene.nameIndex, "scene name") ||
                !NameIndex(parent ? Tav3dNameTable::kSubScenes : Tav3dNameTable::kScenes, scene.nameIndex, false,
                           "scene name") ||
                !I32(c, meshIndex, "mesh index") || !I32(c, scene.childCount, "child count") ||
                !Floats(c, scene.translation, 3, "translation") || !Floats(c, scene.rotation, 4, "rotation") ||
                !Floats(c, scene.scale, 3, "scale"))
                return false;
            // Compared with the meshes loaded so far, so MESHES must come before SCENES in a file
            // whose nodes have meshes. -1 stands for a node without one.
            if (meshIndex != -1 && (meshIndex < 0 || meshIndex >= static_cast<int32_t>(m_database.meshes.size())))
                return Fail("mesh index %d is outside the %zu meshes read so far", meshIndex,
                            m_database.meshes.size());
            if (scene.childCount < 0)
                return Fail("child count %d is negative", scene.childCount);
            scene.meshIndex = meshIndex;
            if (meshIndex != -1) {
                scene.mesh = &m_database.meshes[static_cast<size_t>(meshIndex)];
                // A mesh has one owner: if several nodes name it, the one read last remains.
                scene.mesh->ownerNode = &scene;
            }
        } else if (!seenData) {
            return Fail("SCENE-DATA must come first");
        } else if (Is(h.name, "SCENE-ANIMATIONS")) {
            int32_t count = 0;
            if (!ListCount(c, !scene.sceneAnimations.empty(), count, 4, "animation count"))
                return false;
            scene.sceneAnimations.resize(static_cast<size_t>(count));
            // ListCount has proved that the bytes are there. The numbers themselves are compared
            // with the scene animations in CheckSceneReferences, since that list may come later in
            // the file.
            for (int32_t& index : scene.sceneAnimations)
                I32(c, index, "animation index");
        } else if (Is(h.name, "THRESHOLDS")) {
            int32_t count = 0;
            if (!ListCount(c, !scene.thresholds.empty(), count, 4, "threshold count"))
                return false;
            scene.thresholds.resize(static_cast<size_t>(count));
            Floats(c, scene.thresholds.data(), count, "thresholds");
        } else if (Is(h.name, "SKELETON")) {
            if (scene.skeleton)
                return Fail("the chunk appears twice");
            scene.skeleton = std::make_unique<Tav3dSkeleton>();
            // Set before the joints are read, as the skeleton belongs to this database from the
            // start.
            scene.skeleton->database = &m_database;
            if (!LoadSkeleton(*scene.skeleton, c))
                return false;
        } else if (Is(h.name, "SKELETON-ANIMATIONS")) {
            // The entries of this chunk are stored in the joints, which the SKELETON chunk
            // creates.
            if (!scene.skeleton)
                return Fail("SKELETON-ANIMATIONS comes before SKELETON");
            if (!LoadSkeletonAnimations(*scene.skeleton, c))
                return false;
        } else if (Is(h.name, "CURVES")) {
            int32_t count = 0;
            // 12 bytes are the three words before a curve's keys, the least a curve can take.
            if (!ListCount(c, !scene.curves.empty(), count, 12, "curve count"))
                return false;
            scene.curves.resize(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                Tav3dSceneCurve& curve = scene.curves[static_cast<size_t>(i)];
                int32_t keyCount = 0, tangents = 0;
                if (!I32(c, curve.firstValue, "curve value"))
                    return false;
                // Key size is known only after the tangent flag.
                if (!I32(c, keyCount, "key count") || !I32(c, tangents, "tangent flag"))
                    return false;
                curve.hasTangents = tangents != 0;
                // A key is a point of 3 floats, 12 bytes; with two tangents of 4 floats each it is
                // 11 floats, 44 bytes.
                const int64_t keyBytes = curve.hasTangents ? 44 : 12;
                // This curve's keys are checked on their own, as the test on the curve count did
                // not include them.
                if (keyCount < 0 || keyCount * keyBytes > c.left)
                    return Fail("curve %d has %d keys for %lld bytes", i, keyCount, static_cast<long long>(c.left));
                curve.keys.resize(static_cast<size_t>(keyCount));
                for (Tav3dSceneCurve::Key& key : curve.keys) {
                    Floats(c, key.point, 3, "curve point");
                    if (curve.hasTangents) {
                        Floats(c, key.tangentIn, 4, "curve tangent");
                        Floats(c, key.tangentOut, 4, "curve tangent");
                    }
                }
            }
        } else if (Is(h.name, "SCENE-CHILDREN")) {
            if (seenChildren)
                return Fail("the chunk appears twice");
            seenChildren = true;
            // Bounds the recursion of this method and of CheckSceneReferences. The root has depth
            // 0, so the deepest node accepted has depth 63, which makes 64 nodes in a line; a node
            // there may not have this chunk at all.
            if (depth + 1 >= Tav3dDatabase::kMaxSceneDepth)
                return Fail("scenes nest deeper than %d", Tav3dDatabase::kMaxSceneDepth);
            // The chunk has no count of its own. The one from SCENE-DATA is checked here, before
            // the list is sized, against the 36 bytes of header that every child needs.
            if (static_cast<int64_t>(scene.childCount) * kChunkHeaderBytes > c.left)
                return Fail("%d children do not fit in %lld bytes", scene.childCount, static_cast<long long>(c.left));
            scene.children.resize(static_cast<size_t>(scene.childCount));
            if (!LoadItems(c, scene.childCount, "child", [&](int32_t i, Cursor payload) {
                    scene.children[static_cast<size_t>(i)] = std::make_unique<Tav3dScene>();
                    return LoadScene(*scene.children[static_cast<size_t>(i)], &scene, payload, depth + 1);
                }))
                return false;
        } else if (Is(h.name, "LIGHTS")) {
            int32_t count = 0;
            if (!ListCount(c, !scene.lights.empty(), count, kLightBytes, "light count"))
                return false;
            scene.lights.resize(static_cast<size_t>(count));
            for (Tav3dLight& light : scene.lights) {
                // The file order is type, A, C, B, D, value. A and B have three components there
                // and keep the 1 in their fourth.
                I32(c, light.lightType, "light type");
                Floats(c, light.vectorA, 3, "light");
                Floats(c, light.vectorC, 4, "light");
                Floats(c, light.vectorB, 3, "light");
                Floats(c, light.vectorD, 4, "light");
                F32(c, light.value, "light");
            }
        } else if (Is(h.name, "LIGHTS-EXTRA")) {
            // Holds one entry per light already read, without a count. Ahead of LIGHTS there are
            // no lights, so nothing would be read.
            if (static_cast<int64_t>(scene.lights.size()) * kLightExtraBytes > c.left)
                return Fail("%zu light extras need more than %lld bytes", scene.lights.size(),
                            static_cast<long long>(c.left));
            for (Tav3dLight& light : scene.lights) {
                I32(c, light.extraType, "light extra");
                Floats(c, light.extra, 4, "light extra");
            }
        }
        return true;
    });
    if (!read)
        return false;
    if (!seenData)
        return Fail("the scene has no SCENE-DATA");
    // Otherwise childCount would name more nodes than children holds.
    if (scene.childCount > 0 && !seenChildren)
        return Fail("SCENE-DATA names %d children but there is no SCENE-CHILDREN", scene.childCount);
    return true;
}

// Reads the joints and then proves that they form a forest before InitialiseHierarchy runs:
// parents come before their children, the child counts add up, and every child slot and root slot
// is filled exactly once.
bool Tav3dFileLoader::LoadSkeleton(Tav3dSkeleton& skeleton, Cursor c)
{
    int32_t jointCount = 0, rootCount = 0;
    // Roots have no records of their own, so the size of 0 reduces this check to the sign.
    if (!I32(c, jointCount, "joint count") || !Count(c, rootCount, 0, "root count"))
        return false;
    // A joint is 5 int32 and 16 + 4 + 4 + 3 + 3 = 30 floats, 35 words or 140 bytes. The product is
    // formed in 64 bits, and the reads below rely on this test.
    if (jointCount < 0 || jointCount * kJointBytes > c.left)
        return Fail("%d joints need more than %lld bytes", jointCount, static_cast<long long>(c.left));
    if (rootCount > jointCount)
        return Fail("%d roots among %d joints", rootCount, jointCount);
    skeleton.jointCount = jointCount;
    skeleton.rootCount = rootCount;
    skeleton.joints.resize(static_cast<size_t>(jointCount));
    for (int32_t i = 0; i < jointCount; ++i) {
        Tav3dJoint& joint = skeleton.joints[static_cast<size_t>(i)];
        I32(c, joint.firstValue, "joint");
        I32(c, joint.parentIndex, "joint");
        I32(c, joint.childSlot, "joint");
        I32(c, joint.childCount, "joint");
        I32(c, joint.nameIndex, "joint");
        Floats(c, &joint.bindMatrix.rows[0][0], 16, "bind matrix");
        Floats(c, joint.rotation, 4, "joint rotation");
        Floats(c, joint.orientation, 4, "joint orientation");
        Floats(c, joint.translation, 3, "joint translation");
        Floats(c, joint.scale, 3, "joint scale");
        if (!NameIndex(Tav3dNameTable::kJoints, joint.nameIndex, false, "joint name"))
            return false;
        // Parents before children keeps the world-transform pass one loop.
        if (joint.parentIndex != -1 && (joint.parentIndex < 0 || joint.parentIndex >= i))
            return Fail("joint %d has parent %d (parents come first)", i, joint.parentIndex);
        // A first limit for a single joint; the sum over all joints is compared further down.
        if (joint.childCount < 0 || joint.childCount > jointCount)
            return Fail("joint %d has %d children", i, joint.childCount);
    }
    // Every joint but a root is one parent's child: the child counts must
    // add up before slot tables are sized from them.
    int64_t childTotal = 0;
    for (const Tav3dJoint& joint : skeleton.joints)
        childTotal += joint.childCount;
    // Five joints with two roots must name three children in all. Without this test each joint
    // could claim jointCount children, and the slot tables would grow with the square of the
    // count.
    if (childTotal != static_cast<int64_t>(jointCount) - rootCount)
        return Fail("the joints name %lld children but %d joints are not roots", static_cast<long long>(childTotal),
                    jointCount - rootCount);
    // Every child slot of every parent, and every root slot, filled once.
    std::vector<int32_t> children(static_cast<size_t>(jointCount), 0);
    // One mark per root position, used like the per-parent tables below.
    std::vector<uint8_t> rootTaken(static_cast<size_t>(rootCount), 0);
    std::vector<std::vector<uint8_t>> slotTaken(static_cast<size_t>(jointCount));
    for (int32_t i = 0; i < jointCount; ++i)
        slotTaken[static_cast<size_t>(i)].assign(static_cast<size_t>(skeleton.joints[static_cast<size_t>(i)].childCount),
                                                 0);
    for (int32_t i = 0; i < jointCount; ++i) {
        const Tav3dJoint& joint = skeleton.joints[static_cast<size_t>(i)];
        // For a root, childSlot is a position among the roots; for any other joint it is a
        // position among its parent's children.
        std::vector<uint8_t>& taken =
            joint.parentIndex == -1 ? rootTaken : slotTaken[static_cast<size_t>(joint.parentIndex)];
        if (joint.childSlot < 0 || joint.childSlot >= static_cast<int32_t>(taken.size()) ||
            taken[static_cast<size_t>(joint.childSlot)])
            return Fail("joint %d takes slot %d of %zu, or a slot already taken", i, joint.childSlot, taken.size());
        taken[static_cast<size_t>(joint.childSlot)] = 1;
        if (joint.parentIndex != -1)
            ++children[static_cast<size_t>(joint.parentIndex)];
    }
    // Since no slot was taken twice or lies out of range, a matching count means that none of the
    // parent's slots is empty.
    for (int32_t i = 0; i < jointCount; ++i)
        if (children[static_cast<size_t>(i)] != skeleton.joints[static_cast<size_t>(i)].childCount)
            return Fail("joint %d names %d children but has %d", i, skeleton.joints[static_cast<size_t>(i)].childCount,
                        children[static_cast<size_t>(i)]);
    // An unmarked slot means that fewer joints have parent -1 than rootCount says.
    for (uint8_t taken : rootTaken)
        if (!taken)
            return Fail("the skeleton names %d roots but has fewer", rootCount);
    // Called only now, when parent, slot and child count of each joint are known to agree.
    skeleton.InitialiseHierarchy();
    return true;
}

// Each entry gives a joint and its list of animation numbers. If a joint appears twice, the later
// list replaces the earlier one.
bool Tav3dFileLoader::LoadSkeletonAnimations(Tav3dSkeleton& skeleton, Cursor c)
{
    int32_t count = 0;
    // 8 bytes are the joint number and the list length, the least an entry can take.
    if (!Count(c, count, 8, "entry count"))
        return false;
    for (int32_t e = 0; e < count; ++e) {
        int32_t joint = 0, animationCount = 0;
        if (!I32(c, joint, "joint index") || !Count(c, animationCount, 4, "animation count"))
            return false;
        if (joint < 0 || joint >= skeleton.jointCount)
            return Fail("entry %d names joint %d of %d", e, joint, skeleton.jointCount);
        std::vector<int32_t>& list = skeleton.joints[static_cast<size_t>(joint)].animations;
        list.resize(static_cast<size_t>(animationCount));
        // The bytes were counted just above; the numbers are compared with the scene animations in
        // CheckSceneReferences.
        for (int32_t& index : list)
            I32(c, index, "animation index");
    }
    return true;
}

// ---- Animations.

bool Tav3dFileLoader::LoadAnimations(std::vector<Tav3dAnimation>& out, Cursor c)
{
    // Serves both animation chunks; out is the list of the one being read.
    return LoadItemList(c, "animation count", "animation", out, [&](int32_t i, Cursor payload) {
        out[static_cast<size_t>(i)].database = &m_database;
        return LoadAnimation(out[static_cast<size_t>(i)], payload);
    });
}

// The header has to come first, because its key count sizes the key list, and the visibility
// values go into keys that already exist. Unknown sub-chunks are ignored.
bool Tav3dFileLoader::LoadAnimation(Tav3dAnimation& animation, Cursor item)
{
    bool seenHeader = false, seenKeys = false, seenVisibility = false;
    const bool read = ForEachSubChunk(item, [&](Header& h) {
        Cursor c = h.payload;
        if (Is(h.name, "ANIMATION-HEADER")) {
            if (seenHeader)
                return Fail("the chunk appears twice");
            seenHeader = true;
            if (!I32(c, animation.clipId, "clip id") || !F32(c, animation.keyRate, "key rate") ||
                !I32(c, animation.keyCount, "key count"))
                return false;
            if (!CheckTrackTiming(animation.keyRate, animation.keyCount))
                return false;
        } else if (Is(h.name, "ANIMATION-KEYFRAMES")) {
            if (!seenHeader || seenKeys)
                return Fail("ANIMATION-KEYFRAMES comes before ANIMATION-HEADER or twice");
            seenKeys = true;
            // A key is 3 + 4 + 3 + 1 floats, 44 bytes.
            if (!SizeKeys(c, animation.keys, animation.keyCount, 44))
                return false;
            for (Tav3dTransformKey& key : animation.keys) {
                Floats(c, key.translation, 3, "key");
                Floats(c, key.rotation, 4, "key");
                Floats(c, key.scale, 3, "key");
                F32(c, key.extra, "key");
            }
        } else if (Is(h.name, "ANIMATION-KEYFRAMESVIS")) {
            if (!seenKeys || seenVisibility)
                return Fail("ANIMATION-KEYFRAMESVIS comes before ANIMATION-KEYFRAMES or twice");
            seenVisibility = true;
            // One int32 per key in key order, with no count in the chunk. Without this chunk the
            // keys keep their default visibility.
            if (static_cast<int64_t>(animation.keyCount) * 4 > c.left)
                return Fail("%d visibility values need more than %lld bytes", animation.keyCount,
                            static_cast<long long>(c.left));
            for (Tav3dTransformKey& key : animation.keys)
                I32(c, key.visibility, "visibility");
        }
        return true;
    });
    if (!read)
        return false;
    if (!seenHeader)
        return Fail("the animation has no ANIMATION-HEADER");
    // An animation with a key count of 0 may leave the key chunk out.
    if (animation.keyCount > 0 && !seenKeys)
        return Fail("the animation names %d keys but has no ANIMATION-KEYFRAMES", animation.keyCount);
    // Runs last, when the rate, the count and the keys have all passed their checks.
    animation.SetTiming();
    return true;
}

bool Tav3dFileLoader::LoadPlacementAnimations(Cursor c)
{
    // Texture-placement animations differ from the transform ones in header and key layout, so
    // they have a loader of their own.
    return LoadItemList(c, "animation count", "animation", m_database.placementAnimations, [&](int32_t i, Cursor payload) {
        m_database.placementAnimations[static_cast<size_t>(i)].database = &m_database;
        return LoadPlacementAnimation(m_database.placementAnimations[static_cast<size_t>(i)], payload);
    });
}

// Like LoadAnimation, the header gives the key count and has to precede the keys. There is no
// visibility chunk here.
bool Tav3dFileLoader::LoadPlacementAnimation(Tav3dPlacementAnimation& animation, Cursor item)
{
    bool seenHeader = false, seenKeys = false;
    const bool read = ForEachSubChunk(item, [&](Header& h) {
        Cursor c = h.payload;
        if (Is(h.name, "PLACEMENT-ANIMATION-HEADER2")) {
            if (seenHeader)
                return Fail("the chunk appears twice");
            seenHeader = true;
            if (!I32(c, animation.firstValue, "header") || !I32(c, animation.secondValue, "header") ||
                !I32(c, animation.clipId, "clip id") || !F32(c, animation.keyRate, "key rate") ||
                !I32(c, animation.keyCount, "key count"))
                return false;
            if (!CheckTrackTiming(animation.keyRate, animation.keyCount))
                return false;
        } else if (Is(h.name, "PLACEMENT-ANIMATION-KEYFRAMES")) {
            if (!seenHeader || seenKeys)
                return Fail("PLACEMENT-ANIMATION-KEYFRAMES comes before its header or twice");
            seenKeys = true;
            // Ten floats per key, 40 bytes.
            if (!SizeKeys(c, animation.keys, animation.keyCount, 40))
                return false;
            for (Tav3dPlacementKey& key : animation.keys) {
                float f[10] = {};
                if (!Floats(c, f, 10, "key"))
                    return false;
                // The file stores each quantity in two parts, which are combined into one: offsets
                // and rotations are added, scales multiplied. Offset parts of 0.25 and 0.5 give
                // 0.75; scale parts of 2 and 0.5 give 1.
                key.offsetU = f[0] + f[2];
                key.offsetV = f[1] + f[3];
                key.scaleU = f[6] * f[4];
                key.scaleV = f[7] * f[5];
                key.rotation = f[8] + f[9];
            }
        }
        return true;
    });
    if (!read)
        return false;
    if (!seenHeader)
        return Fail("the animation has no PLACEMENT-ANIMATION-HEADER2");
    if (animation.keyCount > 0 && !seenKeys)
        return Fail("the animation names %d keys but has no keys chunk", animation.keyCount);
    animation.SetTiming();
    return true;
}

// ---- Indices that name things of later chunks.

bool Tav3dFileLoader::CheckReferences()
{
    // Every chunk has been read by now, so these counts are final, whatever order the file had. If
    // a chunk did not occur its count is 0, and any reference into it fails.
    const int32_t textureCount = static_cast<int32_t>(m_database.textures.size());
    const int32_t placementCount = static_cast<int32_t>(m_database.placementAnimations.size());
    for (size_t i = 0; i < m_database.meshes.size(); ++i) {
        const Tav3dMesh& mesh = m_database.meshes[i];
        for (size_t m = 0; m < mesh.materialLayers.size(); ++m) {
            for (size_t l = 0; l < mesh.materialLayers[m].size(); ++l) {
                const Tav3dMeshMaterialLayer& layer = mesh.materialLayers[m][l];
                // No chunk is open during these checks, so the path for a message is written out
                // by hand before each test.
                m_path = {"MESHES", "mesh[" + std::to_string(i) + "]", "material[" + std::to_string(m) + "]"};
                // A layer without a texture holds -1, which is below any count and passes.
                if (layer.textureIndex >= textureCount)
                    return Fail("layer %zu names texture %d of %d", l, layer.textureIndex, textureCount);
                for (int16_t a : mesh.layerPlacementAnimations[m][l])
                    if (a >= placementCount)
                        return Fail("layer %zu names placement animation %d of %d", l, a, placementCount);
            }
        }
    }
    for (size_t i = 0; i < m_database.scenes.size(); ++i) {
        m_path = {"SCENES", "scene[" + std::to_string(i) + "]"};
        // Covers the whole subtree by recursion and fails under the path of the root scene.
        if (!CheckSceneReferences(*m_database.scenes[i]))
            return false;
        // A skinned mesh of the subtree names joints of the subtree's
        // skeleton.
        const Tav3dSkeleton* skeleton = nullptr;
        // Walks the subtree with a stack of its own. The skinned meshes are collected first and
        // checked afterwards, because the skeleton may be on a node visited later than the mesh.
        std::vector<const Tav3dScene*> stack{m_database.scenes[i].get()};
        std::vector<const Tav3dMesh*> skinned;
        while (!stack.empty()) {
            const Tav3dScene* node = stack.back();
            stack.pop_back();
            // The first skeleton met in the walk is the one compared with; others in the same
            // subtree are not looked at.
            if (!skeleton && node->skeleton)
                skeleton = node->skeleton.get();
            if (node->mesh && node->mesh->skinned)
                skinned.push_back(node->mesh);
            for (const auto& child : node->children)
                stack.push_back(child.get());
        }
        if (skeleton) {
            for (const Tav3dMesh* mesh : skinned)
                for (int32_t bone : mesh->bones)
                    if (bone / 64 >= skeleton->jointCount)
                        return Fail("mesh %d names joint %d of %d", static_cast<int32_t>(mesh - m_database.meshes.data()),
                                    bone / 64, skeleton->jointCount);
        }
    }
    // The path set for the last item would otherwise remain after success.
    m_path.clear();
    return true;
}

// Recurses into the children; LoadScene has already limited the depth to kMaxSceneDepth.
bool Tav3dFileLoader::CheckSceneReferences(const Tav3dScene& scene)
{
    const int32_t count = static_cast<int32_t>(m_database.sceneAnimations.size());
    for (int32_t index : scene.sceneAnimations)
        if (index < 0 || index >= count)
            return Fail("the scene names scene animation %d of %d", index, count);
    // The animation lists of the joints index the same scene animations as the node's own list, so
    // both are held to the same count.
    if (scene.skeleton)
        for (const Tav3dJoint& joint : scene.skeleton->joints)
            for (int32_t index : joint.animations)
                if (index < 0 || index >= count)
                    return Fail("a joint names scene animation %d of %d", index, count);
    for (const auto& child : scene.children)
        if (!CheckSceneReferences(*child))
            return false;
    return true;
}
