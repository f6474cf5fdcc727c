#pragma once

// A loaded model file (".bof"): fourteen name tables and the textures,
// meshes, root scenes with their sub-scenes, transform animations, scene
// animations and texture-placement animations they name. The whole file is
// read and checked by Create; afterwards the database is immutable shared
// data. A file that fails any check is refused as a whole: Create returns
// null with a message naming the file, the chunk and the reason, and nothing
// of it stays registered.
//
// The file is a flat sequence of chunks: 32 bytes of NUL-padded name, an
// int32 payload size (excluding the 36-byte header), the payload. Every
// integer and float is 4 bytes little-endian. Names compare without case.

#include "Tav3dAnimation.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dSkeleton.h"
#include "TavMatrix.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Tav3dCamera;
class Tav3dDatabase;
class Tav3dScene;
class TavMemoryId;
class TavIndexBuffer;
class TavTexture;
class Tav3dVertices;
struct Tav3dDeformedVertices;
class Tav3dSkeletonInstance;
class Tav3dInstance;

// One table of names with their hashes.
class Tav3dNameTable {
public:
    enum : int32_t {
        kTextures,
        kMeshes,
        kJoints,
        kBlendTargets,
        kScenes,
        kSubScenes,
        kMaterials,
        kMaterialLayers,
        kAnimations,
        kSceneAnimations,
        kCurves,
        kUVSets,
        kUVPlacements,
        kLights,
        kTableCount
    };

    // Sum of toupper(c_i) << ((i & 7) * 3) over the characters, wrapping in
    // 32 bits: the ninth character is added unshifted again.
    static int32_t Hash(const char* name);
    // The fixed label of table `table` ("Textures", ...) and the chunk that
    // fills it ("NAME-TEXTURES", ...).
    static const char* Label(int32_t table);
    static const char* ChunkName(int32_t table);

    // Name number `index` (the caller keeps it in range).
    const char* GetName(int32_t index) const { return names[static_cast<size_t>(index)]; }
    // The first index whose name equals `name` ignoring case, or -1.
    int32_t Find(const char* name) const;

    char label[32] = {};
    int32_t count = 0;
    int32_t byteSize = 0;
    std::vector<char> block;
    std::vector<const char*> names;
    std::vector<int32_t> hashes;
};

// A texture of the file, its kept levels held as stored (storage type
// layout). The GPU texture is made by the renderer from these levels.
class Tav3dTexture {
public:
    enum : int32_t { kStorageTypeCount = 19, kNoTextureType = 14, kRunLengthType = 13 };
    // The widest and tallest texture the device makes; a file whose kept
    // first level is larger is refused.
    static constexpr int32_t kMaxSide = 16384;
    // The most pixels the first kept level may hold (the game's largest
    // texture, 4096 x 4096): its RGBA form, and all the kept levels below it
    // together, stay within 64 MiB and a third of that again.
    static constexpr int64_t kMaxDecodedPixels = 4096 * 4096;

    // Default number of top levels skipped (0 until set).
    static void SetDefaultMipSkip(int32_t count);
    // Per-name skip counts, matched ignoring case.
    static void SetMipSkip(const char* name, int32_t count);
    static void ClearMipSkips();
    // Levels skipped for a texture of this name, width and level count: the
    // name's entry or the default, exactly 1 above 2048 pixels wide, never
    // more than levelCount - 1.
    static int32_t LevelsToSkip(const char* name, int32_t width, int32_t levelCount);
    // Rows and bytes per row of one level of a storage type (w and h at least
    // 1). For the run-length type 13 rows is the packet count. 0 for an
    // unknown type or type 14.
    static int32_t LevelLayout(int32_t storageType, int32_t w, int32_t h, int32_t bytesPerPixel, int64_t* outRows,
                               int64_t* outBytesPerRow);

    int32_t state = 0;
    int32_t nameIndex = 0;
    int32_t width = 0; // of the first level kept
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t levelCount = 0; // levels kept
    int32_t storageType = 0;
    int32_t levelsSkipped = 0;

    // One stored level as RGBA 8888 (w x h x 4 bytes, top row first), for
    // the types the device takes as RGBA (0, 13) and the block types a
    // device may lack (S3TC 1, 2, 6, 11; PVRTC 7-10; ETC1 15; ATC 16-18).
    // False, `out` unspecified, for a type without a software form (3, whose
    // format has no decoder; 4, 5 and 12, which every device takes as
    // stored; 14), a side outside 1 ... kMaxSide, fewer bytes than the
    // layout, run-length packets that end early or hold 2-byte pixels, and
    // PVRTC whose block counts are not powers of two.
    static bool DecodeLevelBytes(int32_t storageType, int32_t w, int32_t h, int32_t bytesPerPixel,
                                 std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // The same for kept level `level` (0: the first kept).
    bool DecodeLevel(int32_t level, std::vector<uint8_t>& out) const;
    // Whether a type-13 level's packets decode, through a scratch of four
    // rows (the loader's check: no whole image is decoded).
    static bool CheckRunLengthLevel(int32_t w, int32_t h, int32_t bytesPerPixel, std::span<const uint8_t> bytes);

    // The device texture from the kept levels, labelled with `name`, when
    // the storage type gives one (type 14 gives none). A block type the
    // device lacks becomes RGBA decoded in software; a level without a
    // software form (type 3 on such a device) stays as created.
    void CreateDeviceTexture(TavMemoryId* memoryId, const char* name);
    void ReleaseDeviceTexture();

    TavTexture* texture = nullptr;
    TavTexture* substitute = nullptr;
    std::vector<std::vector<uint8_t>> levels;
};

struct Tav3dBox {
    float min[4] = {0, 0, 0, 1};
    float max[4] = {0, 0, 0, 1};
    float centre[4] = {0, 0, 0, 1};
    float halfExtent[4] = {};
};

// One vertex of a mesh as read from its record.
struct Tav3dMeshVertex {
    float position[3] = {};
    float normal[3] = {};
    uint8_t colour[4] = {255, 255, 255, 255};
    float uv[4][2] = {};     // by texture-coordinate slot
    float tangent[4] = {};   // negated tangent, handedness in w
    int32_t boneIndices[4] = {};
    float boneWeights[4] = {}; // descending; the non-zero ones first
};

// One deformed vertex: position, then the normal as signed bytes scaled by
// 127 (16 bytes, as the deformed vertex stream holds it).
struct Tav3dDeformedVertex {
    float position[3];
    int8_t normal[4];
};

struct Tav3dMeshBlendTarget {
    static constexpr int32_t kBlockSize = 16;

    int32_t nameIndex = 0; // name table "Blend-Targets"
    // Written by the instance being drawn or deformed, just before use.
    float weight = 0.0f;
    // Per vertex: position delta x, y, z, normal delta x, y, z. Once
    // compacted, only the blocks that move, in block order.
    std::vector<float> deltas;
    float boundsMin[4] = {0, 0, 0, 1};
    float boundsMax[4] = {0, 0, 0, 1};
    float centre[4] = {};
    float halfExtent[4] = {};
    // Per block of 16 vertices: how many vertices move.
    std::vector<uint16_t> blockCounters;
    // Set by Compact: deltas then holds the moved blocks only, and
    // storedBlock gives each block's place among them (-1: not stored).
    uint8_t compacted = 0;
    std::vector<int32_t> storedBlock;

    // centre = (boundsMin + boundsMax) / 2, halfExtent = boundsMax - centre.
    void ComputeCentre();
    // Keeps only the blocks whose counter is not 0 (room for at least one
    // vertex); nothing changes for no vertices or when every block moves.
    // `vertexCount` is the mesh's.
    void Compact(int32_t vertexCount);
    // The six deltas of a vertex, compacted or not; null for a vertex of a
    // block compaction dropped (its deltas are negligible).
    const float* VertexDeltas(int32_t vertex) const
    {
        if (!compacted)
            return &deltas[static_cast<size_t>(vertex) * 6];
        const int32_t stored = storedBlock[static_cast<size_t>(vertex / kBlockSize)];
        if (stored < 0)
            return nullptr;
        return &deltas[(static_cast<size_t>(stored) * kBlockSize + static_cast<size_t>(vertex % kBlockSize)) * 6];
    }
};

class Tav3dMesh {
public:
    // Words of one vertex record. Every kind-2 layer's record carries its
    // tangent and binormal, textured or not.
    static int32_t RecordWords(int32_t blendTargets, bool colours, bool skinned,
                               std::span<const Tav3dMeshMaterialLayer> layers, int32_t layerFlags);
    // Records read per block of at most 4,096 words; 0 for a record too long
    // for one block (such a mesh is refused).
    static int32_t RecordsPerBlock(int32_t recordWords);

    // 1 when a layer of any material uses texture `texture`.
    int32_t UsesTexture(int32_t texture) const;
    // Texture-coordinate slots: the largest over the materials of 1 + the
    // highest UV index its renderer instance uses, or its layer count
    // without a renderer instance; 0 without materials.
    int32_t GetUVSlotCount() const;
    // The slot layer `layer` of `material` writes its coordinates to: the
    // "UVIndex" of the renderer layer of the layer's name (-1, reported by
    // the render manager, when the renderer has no such layer); 0 for every
    // layer of a default renderer; the layer's position without a renderer
    // instance.
    int32_t LayerUVIndex(const Tav3dMeshMaterial& material, int32_t layer) const;
    // Rewrites every vertex's slot coordinates from its material's layer
    // coordinates (layerUVs), each layer to its LayerUVIndex; a slot outside
    // 0 ... 3 is not written, and slots no layer writes are 0. The loader
    // places them by layer position; the device side again once the
    // renderer instances exist and the layers have moved to their renderer
    // positions (layerSources: the coordinates follow their layer, a
    // dropped layer's are not placed).
    void PlaceTextureCoordinates();
    // Some material has a kind-2 layer with a texture.
    bool NeedsTangents() const;
    // Places the element kinds of the three vertex sets for database flags
    // `databaseFlags`: main (drawn), deformSource (deformation inputs) and
    // instanceLayout (each instance's deformed vertices). Only the first four
    // blend targets get elements; above four slots no coordinates.
    void AddVertexElements(int32_t databaseFlags, Tav3dVertices& main, Tav3dVertices& deformSource,
                           Tav3dVertices& instanceLayout) const;

    // The most bones one draw's palette holds; a mesh with more is refused
    // when it loads, so the palette upload never runs past its array.
    static constexpr int32_t kMaxPaletteBones = 32;

    // The GPU side of loading, once the file is read: a renderer instance
    // per material (when the render manager runs), materials of one
    // renderer brought next to each other (file order kept within one
    // renderer; every material keeps its loaded vertex and index ranges),
    // the opaque/translucent flags from the renderers, the three vertex
    // sets filled from the CPU records, and the index buffers. Needs the
    // graphics device.
    void CreateDeviceResources(int32_t databaseFlags, TavMemoryId* memoryId);
    // Releases what CreateDeviceResources made; safe to call twice.
    void ReleaseDeviceResources();
    // The material's renderer-instance translucency, or its file flag
    // without a renderer instance.
    static uint8_t IsTranslucent(const Tav3dMeshMaterial& material);

    Tav3dDatabase* database = nullptr;
    Tav3dScene* ownerNode = nullptr;
    uint8_t skinned = 0;
    uint8_t hasOpaque = 0;
    uint8_t hasTranslucent = 0;
    int32_t boneCount = 0;
    std::vector<int32_t> bones; // joint index x 64
    int32_t blendTargetCount = 0;
    int32_t materialCount = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t lineIndexCount = 0;
    int32_t maxInfluences = 0;
    std::vector<int16_t> uvPlacements;        // distinct, first-seen order
    std::vector<int16_t> placementAnimations; // distinct, first-seen order
    int32_t meshFlags = 0; // bit 0: vertex colours
    int32_t nameIndex = 0;
    std::vector<Tav3dMeshBlendTarget> blendTargets;
    std::vector<uint8_t> skinBlockInfluences; // per 16 vertices, when skinned
    std::vector<uint16_t> indices;
    std::vector<uint16_t> lineIndices;
    std::vector<Tav3dMeshVertex> vertices;
    std::vector<Tav3dMeshMaterial> materials;
    // Storage behind each material's layers and layer placement lists.
    std::vector<std::vector<Tav3dMeshMaterialLayer>> materialLayers;
    std::vector<std::vector<std::vector<int16_t>>> layerPlacementAnimations;
    // Each material's texture coordinates as read, by file position: per
    // vertex of the material, per layer, u then v.
    std::vector<std::vector<float>> layerUVs;
    // Per material, once its layers are moved to their renderer's
    // positions: the file position of the layer at each position (-1 for
    // none). Empty while positions are file positions.
    std::vector<std::vector<int16_t>> layerSources;
    float radius = 0.0f;
    uint8_t boundsValid = 0;
    float boundsMin[4] = {0, 0, 0, 1};
    float boundsMax[4] = {0, 0, 0, 1};
    float centre[4] = {0, 0, 0, 1};
    float halfExtent[4] = {0, 0, 0, 0};

    // Sorts blendTargetOrder by weight, descending (stable), and answers how
    // many have a weight above 0.
    int32_t SortBlendTargets();
    // The bounds widened by the blend targets of weight above 0: for each,
    // min += (target min - boundsMin) x weight and max += (target max -
    // boundsMax) x weight, always against the mesh's own bounds; centre and
    // half extent from the result.
    void GetBlendedBounds(Tav3dBox* outBox) const;
    // The bounding-box centre under `matrix`, as a view-space depth of the
    // current camera (larger is nearer: the camera looks down -z).
    float GetViewDepth(const TavMatrix& matrix) const;
    // bones x 16 floats: each bone's palette matrix, brought into the owner
    // node's space when that node is not at the origin. At most
    // kMaxPaletteBones are written.
    int32_t ComputeBoneMatrices(float* out, const Tav3dSkeletonInstance* skeleton) const;

    // ---- Drawing (main thread; the camera is Tav3dInstance's) ----
    // Draw-flag bits read by the mesh drawing.
    enum : uint32_t {
        kDrawOpaque = 0x1,
        kDrawTranslucent = 0x2,
        kDrawPalette = 0x4,
        kDrawWeights = 0x8,
        kDrawNoCull = 0x10,
        kDrawLines = 0x800000,
        kDrawSkinned = 0x1000000,
        kDrawBlended = 0x2000000,
    };
    // The per-object shader parameters for world matrix `world`.
    static void SetTransformParameters(const TavMatrix& world);
    // False when the mesh (never a skinned one, nor with kDrawNoCull) lies
    // wholly outside the camera's view volume.
    bool IsVisible(const TavMatrix& world, uint32_t flags) const;
    // While a shadow map is drawn: false when the mesh under `world` can
    // darken nothing the picture's camera sees (Tav3dShadow::ReachesPicture);
    // a skinned or blended mesh, or one drawn with kDrawNoCull, always may.
    bool ReachesShadowPicture(const TavMatrix& world, uint32_t flags) const;
    // Index buffer, palette (GPU deformation or kDrawPalette), blend weights
    // (GPU deformation or kDrawWeights) and streams; answers the flags with
    // kDrawSkinned / kDrawBlended added for what was uploaded.
    // With a deformed set the instance deforms on the processor: its
    // current buffer is stream 0, the main buffer stream 1, the
    // deformation source stream 3, drawn with the instance layout.
    uint32_t PrepareDraw(const Tav3dSkeletonInstance* skeleton, uint32_t flags, Tav3dDeformedVertices* deformed);
    // Into the shadow map being rendered (the camera is the shadow camera):
    // "g_matWVP" (unless prepared), palette and weights, the depth technique
    // for what was uploaded, streams, then one draw of the whole mesh when
    // every material is visible, else one per visible material.
    void RenderToShadowMap(const Tav3dSkeletonInstance* skeleton, const TavMatrix& world, uint32_t flags,
                           bool prepared, Tav3dDeformedVertices* deformed = nullptr);
    // While a shadow print is taken (Tav3dShadow::BeginPrint): what
    // RenderToShadowMap would draw, added to the print instead.
    void AddShadowDrawToPrint(const TavMatrix& world, uint32_t flags, bool prepared,
                              const Tav3dDeformedVertices* deformed) const;
    // Releases the shadow technique bound last and forgets it.
    static void EndShadowInstance();
    // For the prepared shadow path: "g_matWVP" = world x the current
    // camera's view-projection, once per instance.
    static void PrepareShadowInstance(const TavMatrix& world);

    // The visible materials of the passes in flags, through their renderers.
    void DrawMaterials(uint32_t flags, const struct Tav3dMaterialDrawSources& sources) const;

    // ---- Deformation on the processor ----
    enum : int32_t { kDeformBlend = 0x1, kDeformSkin = 0x2, kDeformVisibleOnly = 0x10 };
    static constexpr int32_t kMaxCpuBlendTargets = 128;
    // Deforms the CPU copy of the vertices into `out` (vertexCount entries):
    // the active blend targets' weighted deltas (at most 128, heaviest
    // first), then skinning by the palette `bones` (ComputeBoneMatrices)
    // with the block's influence count. A vertex whose weights sum to 0
    // stays rigid on its first bone. With kDeformVisibleOnly only blocks of
    // visible materials are written. Allocates nothing.
    void DeformVertices(const float* bones, int32_t flags, struct Tav3dDeformedVertex* out);
    // One frame of an instance's deformation: the ring advances and its new
    // current buffer receives the deformed vertices (blend targets with
    // kDeformBlend, skinning by the instance's skeleton with kDeformSkin,
    // only visible materials' blocks with kDeformVisibleOnly). Allocates
    // nothing.
    void UpdateDeformedVertices(const Tav3dSkeletonInstance* skeleton, Tav3dDeformedVertices& set, int32_t flags);

    // Blend targets by descending weight, rewritten on every draw.
    std::vector<int32_t> blendTargetOrder;

    // Made by CreateDeviceResources (owned; released by the database).
    Tav3dVertices* vertexSet = nullptr;      // main, stream 0 drawn
    Tav3dVertices* deformSource = nullptr;   // none when it has no elements
    Tav3dVertices* instanceLayout = nullptr; // layout only
    TavIndexBuffer* indexBuffer = nullptr;
    TavIndexBuffer* lineIndexBuffer = nullptr;
    // Per blend target, its position and normal deltas laid out as the main
    // set's stream 4, bound to streams 4-7 for the four heaviest targets
    // when the GPU blends (none when the main set has no blend streams).
    std::vector<Tav3dVertices*> blendTargetSets;
};

struct Tav3dLight {
    float vectorA[4] = {0, 0, 0, 1};
    float vectorB[4] = {0, 0, 0, 1};
    float vectorC[4] = {};
    float vectorD[4] = {};
    int32_t lightType = 0;
    float value = 0.0f;
    int32_t extraType = 2;
    float extra[4] = {};
};

struct Tav3dSceneCurve {
    struct Key {
        float point[4] = {0, 0, 0, 1};
        float tangentIn[4] = {};
        float tangentOut[4] = {};
    };
    bool hasTangents = false;
    int32_t firstValue = 0;
    std::vector<Key> keys;
};


class Tav3dScene {
public:
    enum : int32_t { kIgnoreLodScale = 0x400 };

    // World and inverse world matrices of the subtree, descendant and
    // blend-target counts (root scenes, once after loading).
    void Initialise();
    // Gathers the texture placements, placement animations and animated
    // layers of the subtree (root scenes, once the whole file is read).
    void PostLoadFixup();
    // From table "Scenes" for a root, "Sub-Scenes" otherwise.
    const char* GetName() const;
    // Index of the first threshold above the distance from the camera to
    // the matrix's translation row (scaled by the camera's lodScale unless
    // kIgnoreLodScale), or thresholdCount.
    int32_t SelectThreshold(const TavMatrix& matrix, int32_t flags, const Tav3dCamera& camera) const;
    // Union of the subtree's mesh bounds (0 when no mesh has bounds).
    int32_t GetBoundingBox(Tav3dBox* outBox) const;

    float scale[4] = {1, 1, 1, 1};
    float translation[4] = {0, 0, 0, 1};
    float rotation[4] = {0, 0, 0, 1};
    TavMatrix worldMatrix;
    TavMatrix inverseWorldMatrix;
    uint8_t worldIsIdentity = 1;
    int32_t nameIndex = 0;
    int32_t meshIndex = -1;
    int32_t childCount = 0;
    int32_t descendantCount = 0;
    int32_t subtreeBlendTargetCount = 0;
    std::vector<int32_t> sceneAnimations;
    std::vector<float> thresholds;
    std::vector<int16_t> uvPlacements;
    std::vector<int16_t> placementAnimations;
    std::vector<Tav3dMeshMaterialLayer*> animatedLayers; // by slot
    std::unique_ptr<Tav3dSkeleton> skeleton;
    Tav3dMesh* mesh = nullptr;
    Tav3dScene* parent = nullptr;
    std::vector<std::unique_ptr<Tav3dScene>> children;
    std::vector<Tav3dSceneCurve> curves;
    std::vector<Tav3dLight> lights;
    Tav3dDatabase* database = nullptr;

private:
    void InitialiseWorld(const TavMatrix& parentWorld);
    int32_t CountDescendants();
    int32_t AccumulateBoundingBox(Tav3dBox* outBox, int32_t first) const;
};

// Why a model file was refused: file, chunk path and reason.
struct Tav3dLoadError {
    char text[512] = {};
};

class Tav3dDatabase {
public:
    enum : int32_t {
        kFlagDeformable = 0x1,
        kFlagBlendTargetBuffers = 0x2,
        kFlagDynamicDeform = 0x4,
        kFlagLineIndices = 0x10,
        kFlagPlainFile = 0x20, // clear: the file is one zlib stream
        // Scenes and bounds only, nothing on the device: for a reader of the
        // model's data that never draws it, and so may outlive the renderers.
        kFlagNoDevice = 0x40,
    };
    // The whole file must inflate to at most this many bytes.
    static constexpr int64_t kMaxFileBytes = 256 * 1024 * 1024;
    // Scene nodes nest at most this deep.
    static constexpr int32_t kMaxSceneDepth = 64;

    // Loads the file at `path`: null when it does not exist or is refused
    // (the reason in outError and on the debug output). Released with
    // Destroy.
    static Tav3dDatabase* Create(TavMemoryId* memoryId, const char* path, int32_t flags,
                                 Tav3dLoadError* outError = nullptr);
    // The same from the file's bytes (already inflated); `name` names the
    // file in messages.
    static Tav3dDatabase* CreateFromMemory(TavMemoryId* memoryId, const char* name, std::span<const uint8_t> bytes,
                                           int32_t flags, Tav3dLoadError* outError = nullptr);
    // Null is ignored.
    static void Destroy(Tav3dDatabase* database);
    // Live databases.
    static int32_t GetLiveCount();
    // Empties the list of live databases without destroying any (done at
    // program exit); a database destroyed afterwards leaves the list as it
    // is.
    static void UnlinkAll();

    Tav3dDatabase* FinishLoad() { return this; }

    // A new placed copy of the root scene of that name (its flags passed
    // through), or null when no root scene has that name. Destroy it with
    // Tav3dInstance::Destroy before the database.
    Tav3dInstance* CreateInstance(TavMemoryId* memoryId, const char* name, int32_t instanceFlags);
    int32_t liveInstances = 0;

    // Device textures, mesh buffers and material renderer instances, made
    // by Create when the graphics device runs (a database loaded without a
    // device holds the CPU records only). Called again it does nothing.
    void CreateDeviceResources();
    void ReleaseDeviceResources();
    bool HasDeviceResources() const { return m_deviceResources; }

    const Tav3dNameTable& GetNameTable(int32_t table) const { return nameTables[table]; }
    // Root scene of that name, or null.
    Tav3dScene* FindScene(const char* name) const;

    Tav3dDatabase(const Tav3dDatabase&) = delete;
    Tav3dDatabase& operator=(const Tav3dDatabase&) = delete;
    ~Tav3dDatabase();

    int32_t flags = 0;
    TavMemoryId* memoryId = nullptr;
    std::vector<char> fileName;
    std::vector<Tav3dMesh> meshes;
    std::vector<Tav3dTexture> textures;
    std::vector<std::unique_ptr<Tav3dScene>> scenes;
    std::vector<Tav3dAnimation> animations;
    std::vector<Tav3dAnimation> sceneAnimations;
    std::vector<Tav3dPlacementAnimation> placementAnimations;
    Tav3dNameTable nameTables[Tav3dNameTable::kTableCount];
    // At most 255 bytes of text and a final 0.
    char version[256] = "Unknown";

private:
    friend class Tav3dFileLoader;
    Tav3dDatabase() = default;
    Tav3dDatabase* next = nullptr;
    Tav3dDatabase* previous = nullptr;
    bool m_deviceResources = false;
};
