#pragma once

// The shader services of the 3D system served by the graphics library's
// shader manager: the 3D parameter block lives here, technique files are
// loaded with it, and every technique, parameter and sampler handle handed
// out is the manager's own record. Nothing is cached on this side beyond the
// loaded files, so there is one technique system.
//
// A file name loaded twice is one TavShaderFile with a load count: the
// renderers and the 3D start-up that name the same file share its
// techniques, parameters and samplers.

#include "Tav3dShaderBackend.h"
#include "TavShaderManager.h"

#include <memory>
#include <string>
#include <vector>

class Tav3dShaderManagerBackend : public Tav3dShaderBackend {
public:
    Tav3dShaderManagerBackend();
    // Unloads every file still loaded and empties the parameter block.
    ~Tav3dShaderManagerBackend() override;
    Tav3dShaderManagerBackend(const Tav3dShaderManagerBackend&) = delete;
    Tav3dShaderManagerBackend& operator=(const Tav3dShaderManagerBackend&) = delete;

    TavShaderFile* LoadShaderFile(const char* name) override;
    void UnloadShaderFile(TavShaderFile* file) override;
    uint8_t HasTechnique(TavShaderFile* file, const char* technique) override;
    TavShaderTechnique* GetTechnique(TavShaderFile* file, const char* technique,
                                     const TavShaderKeyValueArray& defines) override;
    void ReleaseTechnique(TavShaderTechnique* technique) override;
    // Names starting with "_" are never fed by a program (the manager skips
    // such uniforms), so they answer null.
    TavShaderParameter* FindParameter(TavShaderFile* file, const char* name) override;
    TavShaderSamplerInternal* FindSampler(TavShaderFile* file, const char* name) override;
    uint8_t ReadParameter(TavShaderParameter* parameter, float* values, int32_t count) override;
    void SetParameter(TavShaderParameter* parameter, const float* values, int32_t count,
                      uint8_t onlyWhenChanged) override;
    // The whole palette in one upload (a multiple of 16 floats is a matrix
    // array for the manager).
    void SetParameterArray(TavShaderParameter* parameter, const float* values, int32_t matrixCount) override;
    // vectorCount elements of four floats each.
    void SetParameterVectors(TavShaderParameter* parameter, const float* values, int32_t vectorCount) override;
    void BindTechnique(TavShaderTechnique* technique) override;
    void UnbindTechnique(TavShaderTechnique* technique) override;
    void SetSampler(TavShaderSamplerInternal* sampler, Tav3dSamplerSourceKind kind, const void* source,
                    const Tav3dSamplerState& state) override;
    void DrawIndexed(TavShaderTechnique* technique, uint32_t primitiveType, int32_t startIndex,
                     int32_t primitiveCount) override;

    // The 3D parameter block ("g_matWVP", "g_matWorld", "g_matBones", ...).
    TavShaderParameterBlock* GetParameterBlock() { return &m_block; }
    // The manager's record behind a parameter handle.
    static TavShaderParameterInternal* AsParameter(TavShaderParameter* parameter)
    {
        return reinterpret_cast<TavShaderParameterInternal*>(parameter);
    }
    static TavShaderParameter* AsHandle(TavShaderParameterInternal* parameter)
    {
        return reinterpret_cast<TavShaderParameter*>(parameter);
    }
    // Files currently loaded (each once, whatever its load count).
    size_t GetLoadedFileCount() const { return m_files.size(); }

private:
    struct LoadedFile {
        std::string name;
        int32_t loads = 0;
        std::unique_ptr<TavShaderFile> file;
    };

    TavShaderParameterBlock m_block;
    std::vector<LoadedFile> m_files;
};
