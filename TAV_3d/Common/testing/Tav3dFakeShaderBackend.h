#pragma once

// Shader services that record what the 3D code asks for: every technique
// exists unless named in missingTechniques; techniques are shared per
// (file, name, define set) with reference counts; parameters remember their
// last value and count their writes; draws are listed.

#include "Tav3dShaderBackend.h"
#include "TavShaderProduct.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class Tav3dFakeShaderBackend : public Tav3dShaderBackend {
public:
    struct File {
        std::string name;
        int32_t loads = 0;
    };
    struct Technique {
        const File* file = nullptr;
        std::string name;
        TavShaderKeyValueArray defines;
        int32_t references = 0;
        // Depth test state when last drawn with.
    };
    struct Parameter {
        const File* file = nullptr;
        std::string name;
        float values[16] = {};
        int32_t writes = 0;
        // The last array written (SetParameterArray).
        std::vector<float> array;
    };
    struct Sampler {
        const File* file = nullptr;
        std::string name;
        Tav3dSamplerSourceKind kind = kTav3dSamplerTexture;
        const void* source = nullptr;
        Tav3dSamplerState state;
        int32_t sets = 0;
    };
    struct Draw {
        const Technique* technique = nullptr;
        uint32_t primitiveType = 0;
        int32_t start = 0;
        int32_t count = 0;
        int32_t depthTest = 0;
    };

    ~Tav3dFakeShaderBackend() override;

    TavShaderFile* LoadShaderFile(const char* name) override;
    void UnloadShaderFile(TavShaderFile* file) override;
    uint8_t HasTechnique(TavShaderFile* file, const char* technique) override;
    TavShaderTechnique* GetTechnique(TavShaderFile* file, const char* technique,
                                     const TavShaderKeyValueArray& defines) override;
    void ReleaseTechnique(TavShaderTechnique* technique) override;
    TavShaderParameter* FindParameter(TavShaderFile* file, const char* name) override;
    TavShaderSamplerInternal* FindSampler(TavShaderFile* file, const char* name) override;
    // The last value written (no parameter block: each parameter is its own).
    uint8_t ReadParameter(TavShaderParameter* parameter, float* values, int32_t count) override;
    void SetParameter(TavShaderParameter* parameter, const float* values, int32_t count,
                      uint8_t onlyWhenChanged) override;
    void SetParameterArray(TavShaderParameter* parameter, const float* values, int32_t matrixCount) override;
    // The first 16 floats to values, all of them to array.
    void SetParameterVectors(TavShaderParameter* parameter, const float* values, int32_t vectorCount) override;
    void SetSampler(TavShaderSamplerInternal* sampler, Tav3dSamplerSourceKind kind, const void* source,
                    const Tav3dSamplerState& state) override;
    void DrawIndexed(TavShaderTechnique* technique, uint32_t primitiveType, int32_t startIndex,
                     int32_t primitiveCount) override;
    // Binds and unbinds are listed as "+name" and "-name".
    void BindTechnique(TavShaderTechnique* technique) override;
    void UnbindTechnique(TavShaderTechnique* technique) override;

    // Lookups for tests (null when absent; file null: the parameter block).
    const File* FindFile(const char* name) const;
    Parameter* GetParameter(const char* file, const char* name);
    Sampler* GetSampler(const char* file, const char* name);
    static const Technique* AsTechnique(const TavShaderTechnique* technique)
    {
        return reinterpret_cast<const Technique*>(technique);
    }
    // Techniques with at least one reference.
    int32_t LiveTechniqueCount() const;
    bool HasDefine(const Technique* technique, const char* name) const;

    std::set<std::string> missingTechniques;
    // Techniques that fail to build (GetTechnique answers null).
    std::set<std::string> failingTechniques;
    bool recordDepthTest = false;
    std::vector<Draw> draws;
    std::vector<std::string> binds;
    int32_t unloads = 0;

private:
    std::vector<std::unique_ptr<File>> m_files;
    std::vector<std::unique_ptr<Technique>> m_techniques;
    std::vector<std::unique_ptr<Parameter>> m_parameters;
    std::vector<std::unique_ptr<Sampler>> m_samplers;
};
