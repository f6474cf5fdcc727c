#pragma once

// The shader services the 3D material renderers and the 3D shader
// parameters draw on: technique files loaded with the 3D parameter block,
// techniques built per define set and shared by reference count, parameter
// and sampler handles, and indexed drawing with a technique.
//
// The renderers reach them only through this interface so that one shader
// manager serves the engine: Tav3dShaderManagerBackend hands out the
// graphics library's shader manager records (the 3D start-up uses it by
// default), and tests supply a recording one (Tav3dFakeShaderBackend).

#include <cstdint>

class TavShaderKeyValueArray;
class TavTexture;
class TavRenderTarget;

// Opaque handles owned by the shader manager.
struct TavShaderFile;
struct TavShaderTechnique;
class TavShaderParameter;
struct TavShaderSamplerInternal;

// How a sampler reads its source. Filters: 0 none, 1 point, 2 linear;
// addresses are GL wrap values.
struct Tav3dSamplerState {
    int32_t magFilter = 2;
    int32_t minFilter = 2;
    int32_t mipFilter = 2;
    uint32_t addressU = 0x2901; // GL_REPEAT
    uint32_t addressV = 0x2901;
    uint32_t addressR = 0x2901;
    float anisotropy = 1.0f;
};

enum Tav3dSamplerSourceKind : int32_t {
    kTav3dSamplerTexture = 1,
    kTav3dSamplerCubeTexture = 2,
    kTav3dSamplerRenderTarget = 3,
};

class Tav3dShaderBackend {
public:
    virtual ~Tav3dShaderBackend() = default;

    // A technique file (name without extension) loaded with the 3D system's
    // parameter block, or null when it cannot be loaded. Each load is undone
    // by one UnloadShaderFile.
    virtual TavShaderFile* LoadShaderFile(const char* name) = 0;
    virtual void UnloadShaderFile(TavShaderFile* file) = 0;
    // 1 when the file defines a technique of that name.
    virtual uint8_t HasTechnique(TavShaderFile* file, const char* technique) = 0;
    // The technique built for the define set (made on first use, else one
    // more reference), or null when it cannot be built. Each is undone by
    // one ReleaseTechnique.
    virtual TavShaderTechnique* GetTechnique(TavShaderFile* file, const char* technique,
                                             const TavShaderKeyValueArray& defines) = 0;
    virtual void ReleaseTechnique(TavShaderTechnique* technique) = 0;

    // Handles in a file's own parameters and samplers, or in the 3D
    // parameter block when file is null; null when there is none.
    virtual TavShaderParameter* FindParameter(TavShaderFile* file, const char* name) = 0;
    virtual TavShaderSamplerInternal* FindSampler(TavShaderFile* file, const char* name) = 0;

    // Writes count floats (1, 4 or 16). With onlyWhenChanged equal values
    // are not written again; a written value is uploaded when the parameter
    // is bound to a program.
    virtual void SetParameter(TavShaderParameter* parameter, const float* values, int32_t count,
                              uint8_t onlyWhenChanged) = 0;
    // The first count floats (1 to 4) of the value a draw would read for the
    // parameter now: where a parameter block feeds a file's parameter, the
    // block's. 0, and nothing written, when the backend cannot tell; a
    // caller then assumes nothing about the value.
    virtual uint8_t ReadParameter(TavShaderParameter*, float*, int32_t) { return 0; }
    // Writes an array parameter (the skinning palette: matrixCount 4x4
    // matrices, row by row). Backends without arrays write the first matrix.
    virtual void SetParameterArray(TavShaderParameter* parameter, const float* values, int32_t matrixCount)
    {
        if (matrixCount > 0)
            SetParameter(parameter, values, 16, 0);
    }
    // Writes an array of vectorCount four-float vectors (the four lights'
    // colours, directions ...). Backends without arrays write the first.
    virtual void SetParameterVectors(TavShaderParameter* parameter, const float* values, int32_t vectorCount)
    {
        if (vectorCount > 0)
            SetParameter(parameter, values, 4, 0);
    }
    // Binds a texture, cube texture or render target (null: none) to the
    // sampler with the given state.
    virtual void SetSampler(TavShaderSamplerInternal* sampler, Tav3dSamplerSourceKind kind, const void* source,
                            const Tav3dSamplerState& state) = 0;
    // Makes the technique current for draws the caller issues itself (the
    // draw system's immediate draws); undone by UnbindTechnique.
    virtual void BindTechnique(TavShaderTechnique*) {}
    virtual void UnbindTechnique(TavShaderTechnique*) {}
    // Draws primitiveCount primitives of the bound streams from startIndex
    // with the technique (GL primitive type).
    virtual void DrawIndexed(TavShaderTechnique* technique, uint32_t primitiveType, int32_t startIndex,
                             int32_t primitiveCount) = 0;
};
