/*
 * Forwards the shader backend interface to TavShaderManager and keeps two things of its own: the
 * 3D parameter block and the list of loaded files. A file lives from its first load, through
 * further loads that share its record, until the unload that brings its count to 0. Handles are
 * looked up in a file when one is given and in the block otherwise. Writes made through
 * SetParameter first pass through Layout, because the manager's parameters take components and
 * elements rather than a plain float count.
 */
#include "Tav3dShaderManagerBackend.h"

#include "TavShaderProduct.h"
#include "TavTexture.h"

#include <cstring>
#include <strings.h>

namespace {

// The manager's components and elements for a write of `count` floats: a
// scalar, a vector, a 3x3 matrix, or one or more 4x4 matrices. 0 when the
// count fits none of them.
bool Layout(int32_t count, int32_t& components, int32_t& elements)
{
    // Set before the count is judged, so a refused count still leaves 1 here while components
    // stays as the caller had it; callers must look at the result first.
    elements = 1;
    if (count >= 1 && count <= 4) {
        components = count;
        return true;
    }
    if (count == 9) {
        components = 9;
        return true;
    }
    // 48 floats give 16 components and 3 elements. Counts such as 8 or 20 fit no case and are
    // refused.
    if (count >= 16 && count % 16 == 0) {
        components = 16;
        elements = count / 16;
        return true;
    }
    return false;
}

// The null test comes first because the second test reads the first character.
bool Refused(const char* name) { return !name || name[0] == '_'; }

} // namespace

Tav3dShaderManagerBackend::Tav3dShaderManagerBackend() = default;

Tav3dShaderManagerBackend::~Tav3dShaderManagerBackend()
{
    // Load counts are ignored here: each file is unloaded once, however many loads are
    // outstanding. The files go before the block because they were loaded with a pointer to it.
    for (LoadedFile& loaded : m_files)
        TavShaderManager::UnloadShader(loaded.file.get());
    m_files.clear();
    TavShaderManager::ReleaseBlock(&m_block);
}

TavShaderFile* Tav3dShaderManagerBackend::LoadShaderFile(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // The match ignores case, so two spellings that differ only in case share one record and one
    // count.
    for (LoadedFile& loaded : m_files)
        if (strcasecmp(loaded.name.c_str(), name) == 0) {
            ++loaded.loads;
            return loaded.file.get();
        }
    LoadedFile loaded;
    loaded.name = name;
    loaded.loads = 1;
    // The record sits on the heap so that the pointer handed out stays valid when m_files grows
    // and moves its entries.
    loaded.file = std::make_unique<TavShaderFile>();
    if (TavShaderManager::LoadShader(loaded.file.get(), name, &m_block) != 1) {
        // A failed load is unloaded too, before its record dies with the local entry. Nothing was
        // added to m_files, so a later call with the same name tries the load again.
        TavShaderManager::UnloadShader(loaded.file.get());
        return nullptr;
    }
    m_files.push_back(std::move(loaded));
    return m_files.back().file.get();
}

void Tav3dShaderManagerBackend::UnloadShaderFile(TavShaderFile* file)
{
    // A null or unknown file matches no entry and is ignored.
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->file.get() != file)
            continue;
        if (--it->loads > 0)
            return;
        // The manager must finish with the record before erase frees it. The loop ends right
        // after, as erase invalidates the iterator.
        TavShaderManager::UnloadShader(file);
        m_files.erase(it);
        return;
    }
}

uint8_t Tav3dShaderManagerBackend::HasTechnique(TavShaderFile* file, const char* technique)
{
    if (!file || !technique)
        return 0;
    return TavShaderManager::HasTechnique(file, technique);
}

TavShaderTechnique* Tav3dShaderManagerBackend::GetTechnique(TavShaderFile* file, const char* technique,
                                                          const TavShaderKeyValueArray& defines)
{
    if (!file || !technique)
        return nullptr;
    // An empty define set is passed as null rather than as a pointer to an empty array.
    return TavShaderManager::GetTechnique(file, technique, defines.Count() ? &defines : nullptr, 1);
}

void Tav3dShaderManagerBackend::ReleaseTechnique(TavShaderTechnique* technique)
{
    TavShaderManager::ReleaseTechnique(technique);
}

TavShaderParameter* Tav3dShaderManagerBackend::FindParameter(TavShaderFile* file, const char* name)
{
    if (Refused(name))
        return nullptr;
    return AsHandle(file ? TavShaderManager::GetParameter(name, nullptr, file)
                         : TavShaderManager::GetParameter(name, &m_block, nullptr));
}

TavShaderSamplerInternal* Tav3dShaderManagerBackend::FindSampler(TavShaderFile* file, const char* name)
{
    if (Refused(name))
        return nullptr;
    return file ? TavShaderManager::GetSampler(name, nullptr, file)
                : TavShaderManager::GetSampler(name, &m_block, nullptr);
}

void Tav3dShaderManagerBackend::SetParameter(TavShaderParameter* handle, const float* values, int32_t count,
                                             uint8_t onlyWhenChanged)
{
    TavShaderParameterInternal* parameter = AsParameter(handle);
    int32_t components = 0;
    int32_t elements = 0;
    // A null handle, null values or a count Layout refuses drops the write silently.
    if (!parameter || !values || !Layout(count, components, elements))
        return;
    // The manager's parameters skip equal values whether asked or not.
    (void)onlyWhenChanged;
    parameter->SetFloats(values, components, elements);
}

uint8_t Tav3dShaderManagerBackend::ReadParameter(TavShaderParameter* handle, float* values, int32_t count)
{
    const TavShaderParameterInternal* parameter = AsParameter(handle);
    // A parameter fed by another one is read from its provider, whose value is the one a draw
    // uses.
    if (parameter && parameter->providedBy)
        parameter = parameter->providedBy;
    if (!parameter || !values || count < 1 || count > 4)
        return 0;
    const float* stored = parameter->Element(0);
    // A shorter read of a longer vector is allowed: 3 floats from a four-component parameter gives
    // its first three. 4 floats from a three-component one, or a read from a matrix, answers 0 and
    // leaves values untouched.
    if (!stored || parameter->componentCount < count || parameter->componentCount > 4)
        return 0;
    std::memcpy(values, stored, sizeof(float) * static_cast<size_t>(count));
    return 1;
}

void Tav3dShaderManagerBackend::SetParameterArray(TavShaderParameter* parameter, const float* values,
                                                  int32_t matrixCount)
{
    // Three matrices become 48 floats, which Layout turns back into 3 elements of 16.
    if (matrixCount > 0)
        SetParameter(parameter, values, 16 * matrixCount, 0);
}

void Tav3dShaderManagerBackend::SetParameterVectors(TavShaderParameter* handle, const float* values,
                                                    int32_t vectorCount)
{
    TavShaderParameterInternal* parameter = AsParameter(handle);
    // Goes to SetFloats directly because Layout would misread the total: four vectors are 16
    // floats, which it takes for one 4x4 matrix, and two vectors are 8 floats, which it refuses.
    if (parameter && values && vectorCount > 0)
        parameter->SetFloats(values, 4, vectorCount);
}

void Tav3dShaderManagerBackend::SetSampler(TavShaderSamplerInternal* sampler, Tav3dSamplerSourceKind kind,
                                           const void* source, const Tav3dSamplerState& state)
{
    if (!sampler)
        return;
    // The manager's records are not changed through the sources; the 3D
    // code hands them as const because it only names them.
    switch (kind) {
    // The manager takes the minifying filter before the magnifying one, the reverse of their order
    // in Tav3dSamplerState.
    case kTav3dSamplerTexture:
        TavShaderSamplerInternal::SetTexture(sampler, static_cast<TavTexture*>(const_cast<void*>(source)),
                                             state.minFilter, state.magFilter, state.mipFilter, state.addressU,
                                             state.addressV, state.addressR, state.anisotropy);
        break;
    case kTav3dSamplerCubeTexture:
        TavShaderSamplerInternal::SetTextureAndFilter(sampler, static_cast<TavTexture*>(const_cast<void*>(source)),
                                                      state.minFilter, state.magFilter, state.mipFilter,
                                                      state.addressU, state.addressV, state.addressR,
                                                      state.anisotropy);
        break;
    case kTav3dSamplerRenderTarget:
        // The sampler state is not passed on for a render target.
        TavShaderSamplerInternal::SetRenderTarget(sampler,
                                                  static_cast<TavRenderTarget*>(const_cast<void*>(source)));
        break;
    default:
        TavShaderSamplerInternal::SetNone(sampler);
        break;
    }
}

void Tav3dShaderManagerBackend::BindTechnique(TavShaderTechnique* technique)
{
    if (technique)
        TavShaderManager::BindTechnique(technique);
}

void Tav3dShaderManagerBackend::UnbindTechnique(TavShaderTechnique* technique)
{
    if (technique)
        TavShaderManager::UnbindTechnique(technique);
}

void Tav3dShaderManagerBackend::DrawIndexed(TavShaderTechnique* technique, uint32_t primitiveType, int32_t startIndex,
                                            int32_t primitiveCount)
{
    // The draw system numbers primitive types as GL does (points 0 ...
    // triangle fan 6), so the GL type passes through.
    TavShaderManager::DrawIndexed(technique, static_cast<int32_t>(primitiveType), 0, 0, 0, startIndex,
                                  primitiveCount);
}
