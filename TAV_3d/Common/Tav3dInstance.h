#pragma once

// A placed copy of a root scene of a loaded model. The scene tree, meshes,
// materials and blend targets stay shared, read-only data; everything that
// differs between two copies lives here (world transform, per-node local
// transforms, visibility and level-of-detail choice, material visibility and
// parameter values, blend-target weights, texture substitutions, skeleton
// pose, texture-placement matrices) and is written into the shared records
// just before they are used for drawing.
//
// Matrices are row-vector (rows 0-2 the axes, row 3 the translation);
// quaternions are x, y, z, w. Main (render) thread only: the depth-sort
// queue is module-wide, so sorted Render calls must not overlap.

#include "TavMatrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Tav3dCamera;
class Tav3dInstanceAnimationController;
class Tav3dDatabase;
class Tav3dMesh;
class Tav3dScene;
class Tav3dSkeletonInstance;
class Tav3dVertices;
struct Tav3dDeformedVertices;
class TavMemoryId;
class TavTexture;
struct Tav3dMeshBlendTarget;

struct Tav3dSubInstance {
    float scale[4] = {1, 1, 1, 1};
    float translation[4] = {0, 0, 0, 1};
    float rotation[4] = {0, 0, 0, 1};
    TavMatrix worldMatrix;
    Tav3dSubInstance* parent = nullptr;
    // The node's children, contiguous in the instance's array.
    Tav3dSubInstance* children = nullptr;
    Tav3dScene* scene = nullptr;
    Tav3dDeformedVertices* deformedSet = nullptr;
    Tav3dDeformedVertices* secondDeformedSet = nullptr;
    int32_t lodChild = 0;
    // Not visible: skipped with its whole subtree when drawing.
    uint8_t visible = 1;
    uint8_t transformDirty = 0;
};

// The weight of every blend-target record of one name in the scene.
struct Tav3dInstanceBlendTarget {
    float weight = 0.0f;
    int32_t nameIndex = 0;
    std::vector<Tav3dMeshBlendTarget*> records;
};

// A texture of the model drawn with another texture by one instance (the
// instance owns the node, not the substitute).
struct Tav3dTextureSubstitution {
    int32_t textureIndex = 0; // into the database's textures
    TavTexture* substitute = nullptr;
    Tav3dTextureSubstitution* next = nullptr;
    Tav3dTextureSubstitution* previous = nullptr;
};

class Tav3dInstance {
public:
    // Render flags read here (all pass through to the mesh drawing).
    enum : uint32_t {
        kOpaque = 0x1,
        kTranslucent = 0x2,
        kPrepared = 0x40,
        kLodFirst = 0x100,
        kLodStored = 0x200,
        kLodNoScale = 0x400,
        kDepthSort = 0x800,
        kLines = 0x800000,
        kUVTransforms = 0x4000000,
    };
    // Called for each mesh before it draws; anything but 1 skips it.
    using MeshCallback = int32_t (*)(Tav3dInstance* instance, Tav3dMesh* mesh, const TavMatrix& matrix,
                                     uint32_t flags, void* user);

    // The depth-sort queue (32 entries at start).
    static void Initialise();
    static void Deinitialise();
    // The camera drawing and level-of-detail selection use (not owned).
    static void SetCamera(const Tav3dCamera* camera);
    static const Tav3dCamera* GetCamera();

    Tav3dInstance(TavMemoryId* memoryId, Tav3dScene* scene, int32_t flags);

    // A node's matrix as drawing composes it this frame: its own scale,
    // rotation and translation, then its parents', then renderMatrix.
    TavMatrix DrawnMatrix(const Tav3dSubInstance* node) const;
    ~Tav3dInstance();
    Tav3dInstance(const Tav3dInstance&) = delete;
    Tav3dInstance& operator=(const Tav3dInstance&) = delete;
    // Null is ignored.
    static void Destroy(Tav3dInstance* instance);

    // Draws the meshes whose materials the flags ask for. Opaque meshes are
    // drawn unsorted (kOpaque); translucent ones sorted back to front
    // (kTranslucent | kDepthSort): equal depths draw the later queued first.
    void Render(int32_t reserved, uint32_t flags, MeshCallback callback = nullptr, void* user = nullptr);
    // Draws the meshes into the shadow map being rendered: blend weights and
    // material visibility applied, no texture substitutions, no queue.
    void RenderToShadowMap(uint32_t flags);
    // Brings the skeleton pose up to date and fixes the drawing transform.
    void UpdateRenderTransform();
    // Deformation flags of UpdateMeshVertices.
    enum : int32_t { kDeformBlend = 0x1, kDeformSkin = 0x2, kDeformVisibleNodes = 0x8, kDeformVisibleMaterials = 0x10 };
    // Creation flags: bit 0 deformed vertex sets on the processor (for a
    // model loaded deformable whose root scene has a skeleton or blend
    // targets); bit 1 double buffered, bit 2 triple, bit 3 dynamic buffers.
    enum : int32_t { kCreateDeformed = 0x1, kCreateDouble = 0x2, kCreateTriple = 0x4, kCreateDynamic = 0x8 };
    // Deforms every mesh that has a deformed set from the skeleton pose and
    // blend weights (after UpdateRenderTransform, before Render); with
    // kDeformVisibleNodes hidden sub-instances are skipped.
    void UpdateMeshVertices(int32_t flags);
    // A scene-animation controller linked at the head of the list; destroy
    // it with Tav3dInstanceAnimationController::Destroy (the instance
    // destroys those left when it goes).
    Tav3dInstanceAnimationController* CreateAnimationController();

    // World matrices of every sub-instance from the local transforms (a node
    // whose game-written worldMatrix is marked dirty has its local
    // transform derived from it first).
    void UpdateSubInstanceTransforms();
    // The box of every node's mesh bounds in the instance's own space,
    // hidden nodes and every level-of-detail child included.
    void ComputeBoundingBox();
    // The first sub-instance (depth first) of that sub-scene name, or null.
    Tav3dSubInstance* FindSubScene(const char* name);
    Tav3dSubInstance* FindSubSceneByIndex(int32_t nameIndex);

    // The blend-target group of that name, or null.
    Tav3dInstanceBlendTarget* FindBlendTarget(const char* name);
    // Material i of the root mesh drawn or not.
    void SetMaterialVisible(int32_t material, uint8_t visible);
    // The root mesh's materials whose renderer lists materials by name
    // (materials of default renderers never match) and whose name matches
    // `pattern` ('*' any run, '?' any one character, case ignored).
    // 1 when at least one matched, else 0.
    int32_t SetMaterialVisible(const char* pattern, uint8_t visible);
    // The value of the renderer's exposed attribute `parameter` in every
    // matching material's portion of this instance's parameter block; the
    // number of materials written (0 for no match or no such attribute).
    int32_t SetMaterialParameterVector(const char* pattern, const char* parameter, const float value[4]);
    int32_t SetMaterialParameterFloat(const char* pattern, const char* parameter, float value);
    // The addresses SetMaterialParameterVector (size 4) or
    // SetMaterialParameterFloat (size 1) writes, appended in its order; the
    // number appended. They stay valid while the instance lives.
    int32_t GetMaterialParameterAddresses(const char* pattern, const char* parameter, int32_t size,
                                          std::vector<uint8_t*>& out);
    // Draws `substitute` (not owned) instead of the texture named
    // `textureName` (case ignored). Null, allocating nothing, when no such
    // texture exists or no mesh of the instance uses it. Nodes are kept
    // newest first and applied in that order, so of two substitutions of
    // one texture the older one is drawn.
    Tav3dTextureSubstitution* CreateTextureSubstitution(const char* textureName, TavTexture* substitute);
    // Removes the newest substitution of that texture: 1, or 0 for none.
    int32_t RemoveTextureSubstitution(const char* textureName);
    // Position of placement name index `nameIndex` in the root scene's
    // texture placements, or -1.
    int32_t FindUVPlacement(int32_t nameIndex) const;
    // Draws `substitute` instead of the database's texture `textureIndex`
    // (null: removes the substitution).
    void SetTextureSubstitution(int32_t textureIndex, TavTexture* substitute);

    TavMemoryId* memoryId = nullptr;
    Tav3dSubInstance* children = nullptr;
    std::vector<Tav3dSubInstance> allSubInstances;
    Tav3dScene* scene = nullptr;
    Tav3dSkeletonInstance* skeletonInstance = nullptr;
    int32_t lodChild = 0;
    uint8_t hasDeformedSet = 0;
    uint8_t hasSecondDeformedSet = 0;
    uint8_t hasOpaque = 0;
    uint8_t hasTranslucent = 0;
    // The root mesh's deformed vertices (instances of deformable models
    // created with flag bit 0).
    Tav3dDeformedVertices* deformedSet = nullptr;
    Tav3dDeformedVertices* secondDeformedSet = nullptr;
    std::vector<Tav3dInstanceBlendTarget> blendTargets;
    int32_t materialCount = 0;
    std::vector<uint8_t*> materialParameters;
    std::vector<uint8_t> materialVisible;
    float boundingRadius = 0.0f;
    float boxMin[4] = {0, 0, 0, 1};
    float boxMax[4] = {0, 0, 0, 1};
    float boxCentre[4] = {0, 0, 0, 1};
    float boxHalfExtent[4] = {};
    TavMatrix worldMatrix;
    TavMatrix renderMatrix;
    std::vector<TavMatrix> uvPlacementMatrices;
    // The same matrices by the database's placement-animation index, as
    // material layers name them (refreshed by Render).
    std::vector<TavMatrix> placementMatricesByAnimation;
    // The database's textures as drawn: each one's substitute or its own.
    std::vector<TavTexture*> drawTextures;
    std::vector<TavTexture*> textureSubstitutions;
    // Newest first.
    Tav3dTextureSubstitution* substitutionList = nullptr;
    // Head of the animation controllers' list.
    Tav3dInstanceAnimationController* animationControllers = nullptr;

private:
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    void UpdateNode(Tav3dSubInstance* node, const TavMatrix& parent);
    void BoundNode(Tav3dSubInstance* node, const TavMatrix& parent, bool& first);
    bool MeshUsesTexture(int32_t textureIndex) const;
    template <typename Set>
    int32_t ForMatchingMaterials(const char* pattern, Set&& set);
    void BuildChildren(Tav3dSubInstance* parent, Tav3dScene* node, size_t& next);
    void ApplyState(bool parameters);
    void RestoreState();
    void DrawNode(Tav3dSubInstance* node, const TavMatrix& parentMatrix, uint32_t flags, MeshCallback callback,
                  void* user);
    void DrawChildren(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t& storedLod, const TavMatrix& matrix,
                      uint32_t flags, MeshCallback callback, void* user);
    void DrawMesh(Tav3dMesh* mesh, void* owner, bool isInstance, const TavMatrix& matrix, uint32_t flags,
                  MeshCallback callback, void* user);
    void ShadowChildren(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t storedLod, const TavMatrix& matrix,
                        uint32_t flags);
    void DrawMeshNow(Tav3dMesh* mesh, Tav3dDeformedVertices* deformed, const TavMatrix& matrix, uint32_t flags,
                     MeshCallback callback, void* user);
    void CreateDeformedSets(Tav3dSubInstance* block, size_t count, int32_t setFlags);
    void UpdateNodeVertices(Tav3dScene* node, Tav3dSubInstance* childBlock, int32_t storedLod, int32_t flags);

    std::unique_ptr<uint8_t, AlignedFree> m_parameterBlock;
    Tav3dDatabase* m_database = nullptr;
};

// Reads the triangles of a sub-instance's mesh for collision cooking, from
// the mesh's CPU copy of its vertices and indices (the GPU buffers are
// write-only once filled).
class Tav3dMeshTriangleReader {
public:
    // 0 without a sub-instance or when its node has no mesh.
    int32_t Begin(const Tav3dSubInstance* sub);
    int32_t GetTriangleCount() const;
    // Vertex positions, three floats each, `stride` floats apart.
    const float* GetVertices(int32_t* outStride) const;
    void GetTriangle(int32_t index, int32_t out[3]) const;
    void End();

private:
    const Tav3dMesh* m_mesh = nullptr;
};

// The rotation of a quaternion as the upper 3x3 of a matrix (row-vector).
void Tav3dQuaternionToMatrix(const float q[4], float out[3][3]);
