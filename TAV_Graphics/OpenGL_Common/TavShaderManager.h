#pragma once

// The shader manager: every GPU program the engine draws with.
//
// A client loads a shader technique file (".glshad") into a TavShaderFile,
// asks it for a technique by name and define set, and gets a
// reference-counted TavShaderTechnique: a linked program with the uniforms
// and samplers read from it. Values go to named parameters and samplers,
// never to GL uniform locations:
//
//   TavShaderFile file;
//   TavShaderManager::LoadShader(&file, "shaders/draw", nullptr);
//   TavShaderTechnique* flat = TavShaderManager::GetTechnique(&file, "DrawColour", nullptr, 1);
//   TavShaderParameterInternal* vp = TavShaderManager::GetParameter("g_viewProjection", nullptr, &file);
//   vp->SetMatrix4(matrix);                 // uploads now when bound, else at the next bind
//   TavShaderManager::BindTechnique(flat);  // uploads what changed, binds sampler units
//   ... draw ...
//   TavShaderManager::UnbindTechnique(flat);
//   TavShaderManager::ReleaseTechnique(flat);
//   TavShaderManager::UnloadShader(&file);
//
// A parameter or sampler lives either in one shader file (shared by all its
// techniques) or in a TavShaderParameterBlock (shared by every file loaded
// with that block: a block parameter named like a file parameter feeds that
// parameter's uniform in every technique of every such file, also in
// techniques made later). Samplers keep one texture unit across the
// techniques that use them, so a block sampler's texture can stay bound.
//
// Everything runs on the thread that renders or loads graphics resources;
// GL program work runs under the graphics device's critical section. The
// message output (file parse, include, compile and link errors, unsupported
// uniforms) goes through PrintMessage to one callback the application
// installs; without a callback messages are dropped.

#include "TavShaderProduct.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TavRenderTarget;
class TavShaderParser;
class TavTexture;
struct TavProgramAttributeMapping;
struct TavShaderFile;
struct TavShaderParameterBlock;
struct TavShaderSamplerSlot;
struct TavShaderTechnique;
struct TavShaderTechniqueProduct;

// A named value: floats, ints or bools, vectors of 1 to 4 components (16
// bytes per element) or 3x3 and 4x4 matrices (64 bytes per element).
struct TavShaderParameterInternal {
    std::string name;
    // GL uniform location while a technique that uses it is bound, else -1.
    int32_t location = -1;
    // 1, 2, 3, 4, 9 or 16 (a 2x2 matrix counts 4); 0 before any storage.
    int32_t componentCount = 0;
    int32_t elementCount = 0;
    // Incremented by every writer; a slot uploads when its copy differs.
    int32_t changeCounter = 0;
    // How the bound uniform takes the values (kind 1 float, 2 int, 3 bool,
    // and the program's component and element counts); valid while bound.
    int32_t uploadKind = 1;
    int32_t uploadComponents = 0;
    int32_t uploadElements = 0;
    TavShaderFile* file = nullptr;
    TavShaderParameterBlock* block = nullptr;
    // A file's parameter whose uniform the file's block feeds (a block
    // parameter of the same name): the one whose values its techniques
    // draw with. Null otherwise, and for a block's own parameters.
    TavShaderParameterInternal* providedBy = nullptr;
    // 16-byte aligned, zero-filled; elementCount x 16 bytes for up to four
    // components, elementCount x 64 bytes otherwise. Memory id "Shader Manager".
    float* values = nullptr;

    TavShaderParameterInternal() = default;
    ~TavShaderParameterInternal();
    TavShaderParameterInternal(const TavShaderParameterInternal&) = delete;
    TavShaderParameterInternal& operator=(const TavShaderParameterInternal&) = delete;

    // Grows the storage to at least these counts, keeping the old values as
    // far as they fit. Never shrinks.
    static void ResizeValues(TavShaderParameterInternal* parameter, int32_t components, int32_t elements);

    // Writing, the one way every client sets a value: storage made to fit,
    // the change counter raised, the values stored (each element in its
    // 16- or 64-byte cell) and, when the parameter is bound (location not
    // -1), uploaded at once. `components` floats per element.
    void SetFloats(const float* data, int32_t components, int32_t elements);
    void SetFloat(float value) { SetFloats(&value, 1, 1); }
    void SetVector4(const float vector[4]) { SetFloats(vector, 4, 1); }
    void SetVector4(float x, float y, float z, float w);
    // Column-major 4x4 (as GL takes it), `count` matrices.
    void SetMatrix4(const float* matrices, int32_t count = 1) { SetFloats(matrices, 16, count); }
    // Column-major 3x3, nine floats a matrix.
    void SetMatrix3(const float* matrices, int32_t count = 1) { SetFloats(matrices, 9, count); }
    // Stored value of an element (tests and readers).
    const float* Element(int32_t index) const;
    // Uploads the stored values at `location` as `kind` with this layout.
    void Upload(int32_t location, int32_t kind, int32_t components, int32_t elements) const;
};

// Where a sampler's texture comes from.
enum TavShaderSamplerSource : int32_t {
    kTavSamplerSourceNotSet = 0,
    kTavSamplerSourceCubeTexture = 1,
    kTavSamplerSourceRenderTarget = 2,
    kTavSamplerSourceTexture = 3,
    kTavSamplerSourceNone = 4,
};

// A named texture input with its filtering, wrapping and anisotropy.
struct TavShaderSamplerInternal {
    std::string name;
    // The slot of the bound technique that uses it (null when none is bound).
    TavShaderSamplerSlot* slot = nullptr;
    TavShaderFile* file = nullptr;
    TavShaderParameterBlock* block = nullptr;
    // Set on a file's own sampler when a block sampler of the same name
    // takes its slots.
    uint8_t providedByBlock = 0;
    int32_t sourceKind = kTavSamplerSourceNotSet;
    // The cube texture (an engine texture bound on the cube target), the
    // render target or the texture, by sourceKind.
    TavTexture* texture = nullptr;
    TavRenderTarget* renderTarget = nullptr;
    uint32_t minFilter = 0x2601; // GL_LINEAR
    uint32_t magFilter = 0x2601;
    uint32_t wrapS = 0x2901; // GL_REPEAT
    uint32_t wrapT = 0x2901;
    uint32_t wrapR = 0x2901;
    float maxAnisotropy = 1.0f;

    // Filter codes: 0 none, 1 point, 2 linear, 3 anisotropic. A mip filter
    // on a one-level texture is dropped. Applied at once when the sampler
    // holds a slot of the bound technique (and is not a block sampler),
    // else recorded for the next bind. Wraps are GL enums.
    static void SetTexture(TavShaderSamplerInternal* sampler, TavTexture* texture, int32_t minFilter,
                           int32_t magFilter, int32_t mipFilter, uint32_t wrapS, uint32_t wrapT, uint32_t wrapR,
                           float anisotropy);
    // The same for a cube texture (bound on GL_TEXTURE_CUBE_MAP; wraps are
    // never clamped; wrap R and anisotropy stored only).
    static void SetTextureAndFilter(TavShaderSamplerInternal* sampler, TavTexture* cube, int32_t minFilter,
                                    int32_t magFilter, int32_t mipFilter, uint32_t wrapS, uint32_t wrapT,
                                    uint32_t wrapR, float anisotropy);
    // A render target's texture, with no filter changes (null: none bound).
    static void SetRenderTarget(TavShaderSamplerInternal* sampler, TavRenderTarget* target);
    // Binds nothing for this sampler from now on.
    static void SetNone(TavShaderSamplerInternal* sampler);
};

// Parameters and samplers shared by every shader file loaded with the block
// (the 3D system's "g_matWVP", "g_matWorld", "g_matBones", ...). Made and
// emptied by its owner (ReleaseBlock); the manager only links to it.
struct TavShaderParameterBlock {
    std::vector<TavShaderFile*> files;
    std::vector<std::unique_ptr<TavShaderParameterInternal>> parameters;
    std::vector<std::unique_ptr<TavShaderSamplerInternal>> samplers;

    TavShaderParameterBlock() = default;
    TavShaderParameterBlock(const TavShaderParameterBlock&) = delete;
    TavShaderParameterBlock& operator=(const TavShaderParameterBlock&) = delete;
};

// One active non-sampler uniform of a technique.
struct TavShaderUniformSlot {
    int32_t location = -1;
    // 1 float, 2 int, 3 bool.
    int32_t kind = 1;
    int32_t uploadedCounter = 0;
    TavShaderParameterInternal* parameter = nullptr;
    uint8_t providedByBlock = 0;
};

// One active sampler uniform of a technique.
struct TavShaderSamplerSlot {
    static constexpr int32_t kCube = 1;
    static constexpr int32_t kShadow = 2;
    static constexpr int32_t k2D = 3;

    TavShaderSamplerInternal* sampler = nullptr;
    // GL_TEXTURE0 + n, or -1 before a unit is assigned (and for samplers
    // beyond the units a technique may use).
    int32_t unit = -1;
    int32_t type = k2D;
    uint8_t providedByBlock = 0;
    // The sampler uniform's location in the program.
    int32_t location = -1;
};

struct TavShaderBlockBinding {
    TavShaderParameterInternal* parameter = nullptr; // block parameter bindings
    TavShaderSamplerInternal* sampler = nullptr;     // block sampler bindings
    // Index of the uniform or sampler slot it feeds.
    size_t slot = 0;
};

struct TavShaderTechnique {
    static constexpr int32_t kMaxSamplers = 7;
    static constexpr int32_t kMaxUnits = 8;

    uint32_t program = 0;
    TavShaderFile* file = nullptr;
    const TavProgramAttributeMapping* mapping = nullptr;
    TavShaderTechniqueProduct* product = nullptr;
    int32_t referenceCount = 0;
    // The technique definition's name (at most 127 characters kept).
    char name[128] = {};
    std::vector<TavShaderBlockBinding> blockParameterBindings;
    std::vector<TavShaderBlockBinding> blockSamplerBindings;
    std::vector<TavShaderUniformSlot> uniformSlots;
    std::vector<TavShaderSamplerSlot> samplerSlots;
    uint8_t usedUnits[kMaxUnits] = {};
    // Set while the program waits for its first bind (builds on first bind):
    // the name asked for and the define set it is to be built with. The
    // program, mapping, product and slots are empty until then.
    uint8_t pending = 0;
    std::string pendingName;
    TavShaderKeyValueArray pendingDefines;
};

// A loaded shader technique file. Owned by its loader; LoadShader fills it,
// UnloadShader empties it.
struct TavShaderFile {
    TavShaderParameterBlock* block = nullptr;
    std::vector<std::unique_ptr<TavShaderTechnique>> techniques;
    std::vector<std::unique_ptr<TavShaderSamplerInternal>> samplers;
    std::vector<std::unique_ptr<TavShaderParameterInternal>> parameters;
    uint8_t linkedToBlock = 0;
    uint8_t loaded = 0;
    std::unique_ptr<TavShaderParser> parser;

    TavShaderFile();
    ~TavShaderFile();
    TavShaderFile(const TavShaderFile&) = delete;
    TavShaderFile& operator=(const TavShaderFile&) = delete;
};

class TavShaderManager {
public:
    using MessageCallback = void (*)(const char* text);

    static constexpr int32_t kMaxMessageCharacters = 1022;

    // Start and stop the shader parser and its caches (after the device).
    static void Initialise(double buildVersion = 0.0, double osVersion = 0.0);
    static void Shutdown();
    // Writes the program caches' new entries (see TavShaderParser). The
    // graphics' frame update calls it from the second frame on, so the first
    // frame never waits for the disk.
    static void SaveCaches();

    // Loads and parses "<name>.glshad" into the file, links the file into the
    // block (once) and offers it every block sampler and parameter. Returns
    // 1 (a file that could not be read simply has no techniques).
    static int32_t LoadShader(TavShaderFile* file, const char* name, TavShaderParameterBlock* block);
    // Unlinks and frees everything made from the file, whatever the
    // techniques' reference counts. Null and an unloaded file are ignored.
    static void UnloadShader(TavShaderFile* file);
    // Empties a block the owner is about to drop (its files must be unloaded).
    static void ReleaseBlock(TavShaderParameterBlock* block);
    // Loaded shader files (tests).
    static size_t GetLoadedShaderCount();

    static uint8_t HasTechnique(TavShaderFile* file, const char* name);
    // On: a technique asked for with `create` and not yet built is handed
    // out unbuilt and its program is compiled and linked by its first bind,
    // so that programs nothing draws with are never compiled (the driver's
    // compiler keeps memory for each one it builds). A compile or link
    // failure is then found at that bind: the technique draws nothing from
    // then on. Off at start; the game's graphics start turns it on.
    static void SetBuildOnFirstBind(bool on);
    static bool GetBuildOnFirstBind();
    // The technique for the define set (null: none) with one more reference;
    // created when `create` is 1. Null for a missing technique or (when built
    // at once) a failed compile or link.
    static TavShaderTechnique* GetTechnique(TavShaderFile* file, const char* name,
                                            const TavShaderKeyValueArray* defines, uint8_t create);
    // Drops one reference; at zero the technique is freed (its GL program
    // stays with the file's technique product). Null is ignored.
    static void ReleaseTechnique(TavShaderTechnique* technique);

    // Builds a technique still waiting for its first bind, then binds it;
    // one whose build failed binds no program.
    static void BindTechnique(TavShaderTechnique* technique);
    static void UnbindTechnique(TavShaderTechnique* technique);
    // Binds, applies streams and pending states, draws from the current index
    // buffer (primitive types as the draw system numbers them) and unbinds.
    // A technique without a program draws nothing.
    static void DrawIndexed(TavShaderTechnique* technique, int32_t primitiveType, int32_t baseVertex,
                            int32_t minimumIndex, int32_t vertexCount, int32_t startIndex, int32_t primitiveCount);

    // The block's parameter of that name when a block is given, else the
    // file's (case ignored), created with empty storage when missing.
    static TavShaderParameterInternal* GetParameter(const char* name, TavShaderParameterBlock* block,
                                                    TavShaderFile* file);
    static TavShaderParameterInternal* GetParameterInternal(const char* name, TavShaderParameterBlock* block,
                                                            TavShaderFile* file);
    static TavShaderSamplerInternal* GetSampler(const char* name, TavShaderParameterBlock* block,
                                                TavShaderFile* file);
    static TavShaderSamplerInternal* GetSamplerInternal(const char* name, TavShaderParameterBlock* block,
                                                        TavShaderFile* file);
    static void AddParameterFromPool(TavShaderFile* file, TavShaderParameterInternal* blockParameter);
    static void AddSamplerFromPool(TavShaderFile* file, TavShaderSamplerInternal* blockSampler);

    // Binds the sampler's source on a unit (GL_TEXTURE0 + n) through the
    // device's unit cache and each texture's cached parameters.
    static void ApplySampler(TavShaderSamplerInternal* sampler, int32_t unit);
    // Every sampler whose source is the texture is set to kind none. Called
    // when a texture is destroyed.
    static void RemoveTextureFromSamplers(TavTexture* texture);

    // Installs (or, with null, removes) the message callback.
    // optional: a developer's listener of the shader compiler's messages; none in the game
    static void SetMessageCallback(MessageCallback callback);
    static MessageCallback GetMessageCallback();
    // Formats printf-style into at most 1,022 characters and hands the text
    // to the callback.
    static void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
