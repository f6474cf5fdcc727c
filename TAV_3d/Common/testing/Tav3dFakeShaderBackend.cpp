#include "Tav3dFakeShaderBackend.h"

#include "TavGraphicsDevice.h"

#include <cstring>
#include <strings.h>

namespace {

template <typename T, typename H>
T* As(H* handle)
{
    return reinterpret_cast<T*>(handle);
}

} // namespace

Tav3dFakeShaderBackend::~Tav3dFakeShaderBackend() = default;

TavShaderFile* Tav3dFakeShaderBackend::LoadShaderFile(const char* name)
{
    for (auto& f : m_files)
        if (strcasecmp(f->name.c_str(), name) == 0) {
            ++f->loads;
            return As<TavShaderFile>(f.get());
        }
    auto file = std::make_unique<File>();
    file->name = name;
    file->loads = 1;
    m_files.push_back(std::move(file));
    return As<TavShaderFile>(m_files.back().get());
}

void Tav3dFakeShaderBackend::UnloadShaderFile(TavShaderFile* file)
{
    --As<File>(file)->loads;
    ++unloads;
}

uint8_t Tav3dFakeShaderBackend::HasTechnique(TavShaderFile*, const char* technique)
{
    return missingTechniques.count(technique) ? 0 : 1;
}

TavShaderTechnique* Tav3dFakeShaderBackend::GetTechnique(TavShaderFile* file, const char* technique,
                                                       const TavShaderKeyValueArray& defines)
{
    if (missingTechniques.count(technique) || failingTechniques.count(technique))
        return nullptr;
    const File* f = As<File>(file);
    for (auto& t : m_techniques)
        if (t->file == f && t->name == technique && t->defines.Equals(&defines)) {
            ++t->references;
            return As<TavShaderTechnique>(t.get());
        }
    auto t = std::make_unique<Technique>();
    t->file = f;
    t->name = technique;
    t->defines.Copy(defines);
    t->references = 1;
    m_techniques.push_back(std::move(t));
    return As<TavShaderTechnique>(m_techniques.back().get());
}

void Tav3dFakeShaderBackend::ReleaseTechnique(TavShaderTechnique* technique) { --As<Technique>(technique)->references; }

TavShaderParameter* Tav3dFakeShaderBackend::FindParameter(TavShaderFile* file, const char* name)
{
    const File* f = As<File>(file);
    for (auto& p : m_parameters)
        if (p->file == f && p->name == name)
            return As<TavShaderParameter>(p.get());
    auto p = std::make_unique<Parameter>();
    p->file = f;
    p->name = name;
    m_parameters.push_back(std::move(p));
    return As<TavShaderParameter>(m_parameters.back().get());
}

TavShaderSamplerInternal* Tav3dFakeShaderBackend::FindSampler(TavShaderFile* file, const char* name)
{
    const File* f = As<File>(file);
    for (auto& s : m_samplers)
        if (s->file == f && s->name == name)
            return As<TavShaderSamplerInternal>(s.get());
    auto s = std::make_unique<Sampler>();
    s->file = f;
    s->name = name;
    m_samplers.push_back(std::move(s));
    return As<TavShaderSamplerInternal>(m_samplers.back().get());
}

uint8_t Tav3dFakeShaderBackend::ReadParameter(TavShaderParameter* parameter, float* values, int32_t count)
{
    const Parameter* p = As<Parameter>(parameter);
    if (!p || !values || count < 1 || count > 4)
        return 0;
    std::memcpy(values, p->values, sizeof(float) * static_cast<size_t>(count));
    return 1;
}

void Tav3dFakeShaderBackend::SetParameter(TavShaderParameter* parameter, const float* values, int32_t count,
                                          uint8_t onlyWhenChanged)
{
    Parameter* p = As<Parameter>(parameter);
    if (onlyWhenChanged && std::memcmp(p->values, values, sizeof(float) * static_cast<size_t>(count)) == 0)
        return;
    std::memcpy(p->values, values, sizeof(float) * static_cast<size_t>(count));
    ++p->writes;
}

void Tav3dFakeShaderBackend::SetParameterArray(TavShaderParameter* parameter, const float* values,
                                               int32_t matrixCount)
{
    Parameter* p = As<Parameter>(parameter);
    p->array.assign(values, values + 16 * static_cast<size_t>(matrixCount));
    ++p->writes;
}

void Tav3dFakeShaderBackend::SetParameterVectors(TavShaderParameter* parameter, const float* values,
                                                 int32_t vectorCount)
{
    Parameter* p = As<Parameter>(parameter);
    const size_t count = 4 * static_cast<size_t>(vectorCount);
    std::memcpy(p->values, values, sizeof(float) * (count < 16 ? count : 16));
    p->array.assign(values, values + count);
    ++p->writes;
}

void Tav3dFakeShaderBackend::SetSampler(TavShaderSamplerInternal* sampler, Tav3dSamplerSourceKind kind,
                                        const void* source, const Tav3dSamplerState& state)
{
    Sampler* s = As<Sampler>(sampler);
    s->kind = kind;
    s->source = source;
    s->state = state;
    ++s->sets;
}

void Tav3dFakeShaderBackend::DrawIndexed(TavShaderTechnique* technique, uint32_t primitiveType, int32_t startIndex,
                                         int32_t primitiveCount)
{
    Draw d{As<Technique>(technique), primitiveType, startIndex, primitiveCount, 0};
    if (recordDepthTest) {
        TavRenderStates states;
        TavGraphicsDevice::GetRenderStates(states);
        d.depthTest = states.depthTestEnable;
    }
    draws.push_back(d);
}

void Tav3dFakeShaderBackend::BindTechnique(TavShaderTechnique* technique)
{
    binds.push_back("+" + As<Technique>(technique)->name);
}

void Tav3dFakeShaderBackend::UnbindTechnique(TavShaderTechnique* technique)
{
    binds.push_back("-" + As<Technique>(technique)->name);
}

const Tav3dFakeShaderBackend::File* Tav3dFakeShaderBackend::FindFile(const char* name) const
{
    for (auto& f : m_files)
        if (f->name == name)
            return f.get();
    return nullptr;
}

Tav3dFakeShaderBackend::Parameter* Tav3dFakeShaderBackend::GetParameter(const char* file, const char* name)
{
    const File* f = file ? FindFile(file) : nullptr;
    for (auto& p : m_parameters)
        if (p->file == f && p->name == name)
            return p.get();
    return nullptr;
}

Tav3dFakeShaderBackend::Sampler* Tav3dFakeShaderBackend::GetSampler(const char* file, const char* name)
{
    const File* f = file ? FindFile(file) : nullptr;
    for (auto& s : m_samplers)
        if (s->file == f && s->name == name)
            return s.get();
    return nullptr;
}

int32_t Tav3dFakeShaderBackend::LiveTechniqueCount() const
{
    int32_t count = 0;
    for (auto& t : m_techniques)
        count += t->references > 0;
    return count;
}

bool Tav3dFakeShaderBackend::HasDefine(const Technique* technique, const char* name) const
{
    for (size_t i = 0; i < technique->defines.Count(); ++i)
        if (strcasecmp(technique->defines.Pair(i).name.c_str(), name) == 0)
            return true;
    return false;
}
