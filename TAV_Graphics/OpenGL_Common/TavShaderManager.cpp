/*
 * Turns loaded shader files into bindable techniques and keeps GL's uniform and texture state in
 * step with named parameters and samplers. LoadShader attaches a parser and perhaps a shared
 * block, GetTechnique yields a record for a program, BindTechnique uploads changed values and
 * applies samplers, and UnbindTechnique ends the span in which a setter reaches GL at once.
 * Parameters and samplers live in a file or a block; where names match, the block's copy supplies
 * the value. Change counters and the cached device state let repeated binds skip GL calls that
 * would alter nothing.
 */
#include "TavShaderManager.h"

#include "TavAssert.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderTarget.h"
#include "TavShaderParser.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#ifndef GL_SAMPLER_2D_SHADOW_EXT
#define GL_SAMPLER_2D_SHADOW_EXT 0x8B62
#endif
#ifndef GL_PROGRAM_OBJECT_EXT
#define GL_PROGRAM_OBJECT_EXT 0x8B40
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

using tavdevice::Device;
using tavdevice::DeviceState;

namespace {

TavShaderManager::MessageCallback s_messageCallback = nullptr;
// Plain pointers, not owned: LoadShader adds a file and UnloadShader removes it. The file's
// destructor unloads too, so an entry does not outlive its file.
std::vector<TavShaderFile*> s_loadedFiles;

TavMemoryId& ManagerId()
{
    static TavMemoryId s_id("Shader Manager");
    return s_id;
}

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

template <typename T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& list, const char* name)
{
    // Items are held by unique_ptr, so the returned pointer survives growth of the list; it ends
    // when the item is erased or the list cleared. Names differing just in case find the same
    // item.
    for (const auto& item : list)
        if (SameName(item->name, name))
            return item.get();
    return nullptr;
}

// Floats a stored element takes: a 16-byte cell for up to four components,
// a 64-byte cell for matrices.
int32_t CellFloats(int32_t components)
{
    // A mat2 counts four components and takes the small cell, while a mat3 with nine takes 16
    // floats and leaves seven unused.
    return components <= 4 ? 4 : 16;
}

struct UniformType {
    int32_t components; // 0: a sampler
    int32_t kind;       // 1 float, 2 int, 3 bool; sampler type for samplers
    const char* word;
};

bool DescribeUniform(GLenum type, UniformType& out)
{
    // A false result makes ReadUniforms pass over the uniform, so a type without a case here gets
    // neither a parameter nor a slot. The component count later picks the GL call in Upload.
    switch (type) {
    case GL_FLOAT: out = {1, 1, "float"}; return true;
    case GL_INT: out = {1, 2, "int"}; return true;
    case GL_BOOL: out = {1, 3, "bool"}; return true;
    case GL_FLOAT_VEC2: out = {2, 1, "vec2"}; return true;
    case GL_FLOAT_VEC3: out = {3, 1, "vec3"}; return true;
    case GL_FLOAT_VEC4: out = {4, 1, "vec4"}; return true;
    case GL_INT_VEC2: out = {2, 2, "vec2"}; return true;
    case GL_INT_VEC3: out = {3, 2, "vec3"}; return true;
    case GL_INT_VEC4: out = {4, 2, "vec4"}; return true;
    case GL_BOOL_VEC2: out = {2, 3, "vec2"}; return true;
    case GL_BOOL_VEC3: out = {3, 3, "vec3"}; return true;
    case GL_BOOL_VEC4: out = {4, 3, "vec4"}; return true;
    case GL_FLOAT_MAT2: out = {4, 1, "mat2"}; return true;
    case GL_FLOAT_MAT3: out = {9, 1, "mat3"}; return true;
    case GL_FLOAT_MAT4: out = {16, 1, "mat4"}; return true;
    case GL_SAMPLER_CUBE: out = {0, TavShaderSamplerSlot::kCube, "samplerCube"}; return true;
    case GL_SAMPLER_2D_SHADOW_EXT: out = {0, TavShaderSamplerSlot::kShadow, "sampler2DShadow"}; return true;
    case GL_SAMPLER_2D: out = {0, TavShaderSamplerSlot::k2D, "sampler2D"}; return true;
    default: return false;
    }
}

bool ArrayUnsupported(GLenum type)
{
    // Asked for arrays alone, and a true answer leads to a message; the uniform still gets its
    // storage and slot.
    switch (type) {
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3: return true;
    default: return false;
    }
}

// Uploads are packed here when the stored layout is wider than GL's (one-
// to three-component arrays, 3x3 matrices, integers). Render thread only.
constexpr int32_t kPackFloats = 4096;
float s_packFloats[kPackFloats];
GLint s_packInts[kPackFloats];

void ActivateUnit(uint32_t glUnit)
{
    // The device state mirrors GL's active unit so that repeated selection costs no call. A direct
    // ActiveTexture call that bypasses this function would leave the mirror stale, and later binds
    // could land on another unit.
    DeviceState& d = Device();
    if (d.activeUnit != glUnit) {
        d.activeUnit = glUnit;
        TavGL().ActiveTexture(glUnit);
    }
}

// Sets one cached texture parameter of the bound texture on that unit.
void SetCached(uint32_t& cached, uint32_t value, GLenum target, GLenum name, uint32_t glUnit)
{
    // Filter and wrap modes belong to the texture object in GL ES 2, which is why the cached value
    // lives in the texture and not per unit. The texture must already be bound on glUnit, because
    // TexParameteri acts on whatever is bound there.
    if (cached == value)
        return;
    ActivateUnit(glUnit);
    TavGL().TexParameteri(target, name, static_cast<GLint>(value));
    cached = value;
}

void BindOnUnit(uint32_t glUnit, GLenum target, TavTexture* texture)
{
    DeviceState& d = Device();
    // The unit arrives as a GL enum, so GL_TEXTURE3 becomes index 3 in the device table. A unit
    // outside the table is ignored, and a texture already recorded there returns before the unit
    // is activated; that is why SetCached activates the unit itself.
    const int32_t index = static_cast<int32_t>(glUnit - GL_TEXTURE0);
    if (index < 0 || index >= TavGraphicsDevice::kMaxTextureUnits || d.units[index] == texture)
        return;
    ActivateUnit(glUnit);
    TavGL().BindTexture(target, texture ? texture->name : 0);
    d.units[index] = texture;
}

void ApplyTexture(TavShaderSamplerInternal& sampler, uint32_t glUnit)
{
    TavTexture* texture = sampler.texture;
    if (!texture) {
        BindOnUnit(glUnit, GL_TEXTURE_2D, nullptr);
        return;
    }
    BindOnUnit(glUnit, GL_TEXTURE_2D, texture);
    SetCached(texture->magFilter, sampler.magFilter, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glUnit);
    SetCached(texture->minFilter, sampler.minFilter, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glUnit);
    // Core GL ES 2 has no wrap mode for a third axis, so this value is recorded without a GL call.
    texture->wrapR = sampler.wrapR;
    // GL ES 2 samples a non-power-of-two texture only when it is clamped.
    const uint32_t wrapS = texture->notPowerOfTwo ? GL_CLAMP_TO_EDGE : sampler.wrapS;
    const uint32_t wrapT = texture->notPowerOfTwo ? GL_CLAMP_TO_EDGE : sampler.wrapT;
    SetCached(texture->wrapS, wrapS, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glUnit);
    SetCached(texture->wrapT, wrapT, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glUnit);
    if (texture->maxAnisotropy != sampler.maxAnisotropy) {
        texture->maxAnisotropy = sampler.maxAnisotropy;
        // Without the extension the enum is an error; the value stays cached.
        if (TavGraphicsDevice::GetCapability(kTavCapAnisotropicFiltering)) {
            ActivateUnit(glUnit);
            TavGL().TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, sampler.maxAnisotropy);
        }
    }
}

void ApplyCube(TavShaderSamplerInternal& sampler, uint32_t glUnit)
{
    TavTexture* cube = sampler.texture;
    if (!cube) {
        BindOnUnit(glUnit, GL_TEXTURE_CUBE_MAP, nullptr);
        return;
    }
    BindOnUnit(glUnit, GL_TEXTURE_CUBE_MAP, cube);
    SetCached(cube->magFilter, sampler.magFilter, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, glUnit);
    SetCached(cube->minFilter, sampler.minFilter, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, glUnit);
    SetCached(cube->wrapS, sampler.wrapS, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, glUnit);
    SetCached(cube->wrapT, sampler.wrapT, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, glUnit);
    cube->wrapR = sampler.wrapR;
}

void ForgetCurrentProgram()
{
    DeviceState& d = Device();
    // Storing kUnknown makes the next BindTechnique see a different program and call UseProgram;
    // the mapping of the old program is dropped with it.
    d.currentProgram = tavdevice::kUnknown;
    TavGraphicsDevice::SetProgramMapping(nullptr);
}

void FreeTechnique(TavShaderTechnique& technique)
{
    // Samplers must not keep pointers into the slots about to go.
    for (TavShaderSamplerSlot& slot : technique.samplerSlots)
        if (slot.sampler && slot.sampler->slot == &slot)
            slot.sampler->slot = nullptr;
    for (const TavShaderBlockBinding& binding : technique.blockSamplerBindings)
        if (binding.sampler && binding.sampler->slot == &technique.samplerSlots[binding.slot])
            binding.sampler->slot = nullptr;
    DeviceState& d = Device();
    // GL may hand a deleted program's name to a new program. Were the old name left as current,
    // BindTechnique could take the new program for one already in use and skip UseProgram. The
    // program itself is not deleted here.
    if (d.currentProgram == technique.program)
        ForgetCurrentProgram();
}

// The texture unit a sampler prefers: the one most often given to slots fed
// by it in these techniques (lowest among equals), or -1.
int32_t PreferredUnit(const std::vector<TavShaderTechnique*>& techniques, const TavShaderSamplerInternal* sampler,
                      bool viaBlock)
{
    // Counts are kept per zero-based unit, while slots store GL enum values; slots without a unit
    // add no count.
    int32_t counts[TavShaderTechnique::kMaxUnits] = {};
    for (const TavShaderTechnique* technique : techniques) {
        if (viaBlock) {
            for (const TavShaderBlockBinding& binding : technique->blockSamplerBindings) {
                const int32_t unit = technique->samplerSlots[binding.slot].unit;
                if (binding.sampler == sampler && unit >= static_cast<int32_t>(GL_TEXTURE0))
                    ++counts[unit - GL_TEXTURE0];
            }
        } else {
            for (const TavShaderSamplerSlot& slot : technique->samplerSlots)
                if (slot.sampler == sampler && !slot.providedByBlock && slot.unit >= static_cast<int32_t>(GL_TEXTURE0))
                    ++counts[slot.unit - GL_TEXTURE0];
        }
    }
    int32_t best = -1;
    // The strict comparison keeps the lowest unit on a tie: counts of 2 on unit 1 and 2 on unit 4
    // give 1, while counts of 1 and 3 give 4.
    for (int32_t i = 0; i < TavShaderTechnique::kMaxUnits; ++i)
        if (counts[i] > 0 && (best < 0 || counts[i] > counts[best]))
            best = i;
    return best;
}

void AssignTextureUnits(TavShaderTechnique& technique)
{
    // Runs after the slots are read and paired with the block. Keeping a sampler on the same unit
    // across techniques means that a switch can find its texture already bound there, so
    // BindOnUnit returns early.
    TavShaderFile& file = *technique.file;
    const int32_t units = std::min(TavGraphicsDevice::GetTextureUnitCount(), TavShaderTechnique::kMaxUnits);
    auto take = [&](TavShaderSamplerSlot& slot, int32_t unit) {
        // A refused unit, including the -1 that PreferredUnit returns for no preference, leaves
        // the slot unassigned so that step 3 can place it.
        if (unit < 0 || unit >= units || technique.usedUnits[unit])
            return;
        slot.unit = static_cast<int32_t>(GL_TEXTURE0) + unit;
        technique.usedUnits[unit] = 1;
    };
    // Slots past this limit keep a negative unit, so the steps below and BindTechnique pass them
    // by.
    const size_t assignable = std::min<size_t>(technique.samplerSlots.size(), TavShaderTechnique::kMaxSamplers);

    // 1. Block samplers keep the unit they have in the block's other techniques.
    if (file.block) {
        // Techniques of every file on the block have a say, so a shared texture can stay on one
        // unit even when the next draw uses another file.
        std::vector<TavShaderTechnique*> all;
        for (TavShaderFile* other : file.block->files)
            for (auto& t : other->techniques)
                if (t.get() != &technique)
                    all.push_back(t.get());
        for (const TavShaderBlockBinding& binding : technique.blockSamplerBindings)
            if (binding.slot < assignable && technique.samplerSlots[binding.slot].unit < 0)
                take(technique.samplerSlots[binding.slot], PreferredUnit(all, binding.sampler, true));
    }
    // 2. File samplers keep the unit they have in the file's other techniques.
    std::vector<TavShaderTechnique*> siblings;
    for (auto& t : file.techniques)
        if (t.get() != &technique)
            siblings.push_back(t.get());
    // Slots fed by the block are left out, because the unit their file's own sampler once had says
    // nothing about the block's sampler.
    for (size_t i = 0; i < assignable; ++i) {
        TavShaderSamplerSlot& slot = technique.samplerSlots[i];
        if (slot.unit < 0 && !slot.providedByBlock)
            take(slot, PreferredUnit(siblings, slot.sampler, false));
    }
    // 3. The rest take the lowest free unit, shadow samplers last.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 takes ordinary samplers and pass 1 shadow samplers. With four units and unit 0
        // taken, slots of type 2D, shadow and 2D get units 1, 3 and 2. If the units run out, a
        // slot stays unassigned and BindTechnique applies nothing for it.
        for (size_t i = 0; i < assignable; ++i) {
            TavShaderSamplerSlot& slot = technique.samplerSlots[i];
            const bool shadow = slot.type == TavShaderSamplerSlot::kShadow;
            if (slot.unit >= 0 || shadow != (pass == 1))
                continue;
            for (int32_t unit = 0; unit < units; ++unit) {
                if (!technique.usedUnits[unit]) {
                    take(slot, unit);
                    break;
                }
            }
        }
    }
    // 4. The program's sampler uniforms name their units.
    TavGraphicsLock lock;
    // Uniform1i writes to the program in use, so this one must be current first. A sampler uniform
    // takes the zero-based unit, not the enum: a slot on GL_TEXTURE2 sends 2.
    TavGL().UseProgram(technique.program);
    for (const TavShaderSamplerSlot& slot : technique.samplerSlots)
        if (slot.unit >= 0 && slot.location >= 0)
            TavGL().Uniform1i(slot.location, slot.unit - static_cast<int32_t>(GL_TEXTURE0));
    TavGL().UseProgram(0);
    // ForgetCurrentProgram writes kUnknown, so the zero that matches UseProgram(0) has to be
    // stored after it.
    ForgetCurrentProgram();
    Device().currentProgram = 0;
}

void ReadUniforms(TavShaderTechnique& technique)
{
    TavShaderFile& file = *technique.file;
    const char* shaderName = file.parser ? file.parser->GetFileName().c_str() : "";
    TavGraphicsLock lock;
    const TavGLFunctions& gl = TavGL();
    gl.UseProgram(technique.program);
    GLint count = 0;
    gl.GetProgramiv(technique.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count && i < 1024; ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(technique.program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        name[sizeof(name) - 1] = '\0';
        // GL reports an array by its first element, so lights[0] becomes lights. The location of
        // the bare name is that of element 0, where an array upload starts.
        if (char* bracket = std::strchr(name, '['))
            *bracket = '\0';
        UniformType described;
        // Built-in gl_ uniforms have no location to write to, and types that DescribeUniform does
        // not know are dropped with them.
        if (!name[0] || std::strncmp(name, "gl_", 3) == 0 || !DescribeUniform(type, described))
            continue;
        const GLint location = gl.GetUniformLocation(technique.program, name);
        if (described.components == 0) {
            if (technique.samplerSlots.size() >= static_cast<size_t>(TavShaderTechnique::kMaxSamplers))
                TavShaderManager::PrintMessage(
                    "Shader: %s, technique: %s, sampler '%s' is beyond the %d samplers a technique may use; it gets "
                    "no texture unit",
                    shaderName, technique.name, name, TavShaderTechnique::kMaxSamplers);
            TavShaderSamplerSlot slot;
            // The record belongs to the file, not the technique, so techniques naming the same
            // sampler share one source and one set of filter and wrap settings.
            slot.sampler = TavShaderManager::GetSamplerInternal(name, nullptr, &file);
            slot.type = described.kind;
            slot.location = location;
            technique.samplerSlots.push_back(slot);
            continue;
        }
        if (name[0] == '_') {
            // Such names are reserved; the uniform keeps its default value.
            TavShaderManager::PrintMessage("Shader: %s, technique: %s, parameter '%s' starts with '_'; it is ignored",
                                           shaderName, technique.name, name);
            continue;
        }
        TavShaderParameterInternal* parameter = TavShaderManager::GetParameterInternal(name, nullptr, &file);
        const int32_t elements = size > 0 ? size : 1;
        // Storage grows to the largest shape the file's techniques have declared so far. With
        // float[4] in one program and float[8] in another, both share a parameter of eight
        // elements; GL ignores elements past the end of the shorter array.
        TavShaderParameterInternal::ResizeValues(parameter, described.components, elements);
        if (elements > 1 && ArrayUnsupported(type))
            TavShaderManager::PrintMessage(
                "Shader: %s, technique: %s, parameter '%s' is an array of type %s. This is not supported", shaderName,
                technique.name, name, described.word);
        TavShaderUniformSlot slot;
        slot.location = location;
        slot.kind = described.kind;
        slot.parameter = parameter;
        technique.uniformSlots.push_back(slot);
    }
    gl.UseProgram(0);
    ForgetCurrentProgram();
    Device().currentProgram = 0;
}

void LinkToBlock(TavShaderFile& file)
{
    // Called at load and again when a technique is filled; the flag keeps the file in the block's
    // list once.
    if (!file.block || file.linkedToBlock)
        return;
    file.block->files.push_back(&file);
    file.linkedToBlock = 1;
}

void OfferBlock(TavShaderFile& file)
{
    if (!file.block)
        return;
    // Pairing works by name against what the file has at this moment, so it is repeated after a
    // technique's uniforms are read. Techniques that already hold a binding for the entry are
    // skipped, so the repetition adds no duplicates.
    for (auto& sampler : file.block->samplers)
        TavShaderManager::AddSamplerFromPool(&file, sampler.get());
    for (auto& parameter : file.block->parameters)
        TavShaderManager::AddParameterFromPool(&file, parameter.get());
}

GLenum PrimitiveMode(int32_t type)
{
    switch (type) {
    case 0: return GL_POINTS;
    case 1: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

int32_t IndexCount(int32_t type, int32_t primitives)
{
    // Strips and fans need two indices more than they have triangles: 10 triangles take 12 indices
    // as a strip and 30 as a list. A type without a case yields 0, and DrawIndexed then issues no
    // draw, whatever mode PrimitiveMode returns for it.
    switch (type) {
    case 0: return primitives;
    case 1: return primitives * 2;
    case 3: return primitives + 1;
    case 4: return primitives * 3;
    case 5:
    case 6: return primitives + 2;
    default: return 0;
    }
}

} // namespace

// ---- parameters -------------------------------------------------------------------

TavShaderParameterInternal::~TavShaderParameterInternal()
{
    // Must name the heap that ResizeValues allocated from.
    if (values)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &ManagerId(), values);
}

void TavShaderParameterInternal::ResizeValues(TavShaderParameterInternal* parameter, int32_t components,
                                              int32_t elements)
{
    if (!parameter || components <= 0 || elements <= 0)
        return;
    // Storage does not shrink, so a request that fits in both directions returns at once and the
    // values stay where they are.
    if (parameter->values && parameter->componentCount >= components && parameter->elementCount >= elements)
        return;
    // Growing one count never shrinks the other.
    const int32_t newComponents = std::max(components, parameter->componentCount);
    const int32_t newElements = std::max(elements, parameter->elementCount);
    // Storage of 4 components by 8 elements, asked for 16 by 1, becomes 16 by 8: eight cells of 16
    // floats, or 512 bytes.
    const size_t cell = static_cast<size_t>(CellFloats(newComponents));
    const size_t bytes = cell * static_cast<size_t>(newElements) * sizeof(float);
    auto* fresh =
        static_cast<float*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &ManagerId(), bytes, 16, 0));
    if (!fresh)
        TAV_FATAL("no memory for shader parameter '%s'", parameter->name.c_str());
    // Elements that nobody has written yet read as zero.
    std::memset(fresh, 0, bytes);
    if (parameter->values) {
        // The cell may widen from 4 to 16 floats, so elements are moved one at a time: element 2
        // goes from float 8 to float 32. Pointers taken earlier from Element refer to the freed
        // storage after this.
        const size_t oldCell = static_cast<size_t>(CellFloats(parameter->componentCount));
        const size_t copy = std::min(oldCell, cell);
        for (int32_t e = 0; e < parameter->elementCount; ++e)
            std::memcpy(fresh + cell * e, parameter->values + oldCell * e, copy * sizeof(float));
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &ManagerId(), parameter->values);
    }
    parameter->values = fresh;
    parameter->componentCount = newComponents;
    parameter->elementCount = newElements;
}

void TavShaderParameterInternal::SetFloats(const float* data, int32_t components, int32_t elements)
{
    if (!data || components <= 0 || components > 16 || elements <= 0)
        return;
    // Taken before ResizeValues, because afterwards the counts fit in any case and freshly zeroed
    // cells would match incoming zeros. The counter test serves the same purpose: a first write of
    // zeros must still count as a change.
    const bool stored = values && changeCounter != 0 && componentCount >= components && elementCount >= elements;
    ResizeValues(this, components, elements);
    const int32_t cell = CellFloats(componentCount);
    // The values it holds already: the program bound has them (they were
    // uploaded when it was bound or when they were written), and every
    // other program is given them at its bind, so nothing is written or
    // sent. Scenes write the same light and material values before every
    // object.
    if (stored) {
        bool same = true;
        // The comparison is bitwise, so 0.0 and -0.0 count as different and are sent.
        for (int32_t e = 0; e < elements && same; ++e)
            same = std::memcmp(values + static_cast<size_t>(cell) * e, data + static_cast<size_t>(components) * e,
                               static_cast<size_t>(std::min(components, cell)) * sizeof(float)) == 0;
        if (same)
            return;
    }
    ++changeCounter;
    // The caller's data is tightly packed while storage steps by cell: for two vec3 values, the
    // source floats 0 and 3 go to floats 0 and 4.
    for (int32_t e = 0; e < elements; ++e)
        std::memcpy(values + static_cast<size_t>(cell) * e, data + static_cast<size_t>(components) * e,
                    static_cast<size_t>(std::min(components, cell)) * sizeof(float));
    // BindTechnique sets the location and UnbindTechnique resets it to -1, so a write in between
    // goes straight to the program in use. The slot's uploaded counter is not moved here, so the
    // next bind sends the value once more.
    if (location != -1)
        Upload(location, uploadKind, uploadComponents, uploadElements);
}

void TavShaderParameterInternal::SetVector4(float x, float y, float z, float w)
{
    const float vector[4] = {x, y, z, w};
    SetFloats(vector, 4, 1);
}

const float* TavShaderParameterInternal::Element(int32_t index) const
{
    if (!values || index < 0 || index >= elementCount)
        return nullptr;
    // The step is the cell, not the component count: element 2 of a vec3 array starts at float 8.
    return values + static_cast<size_t>(CellFloats(componentCount)) * index;
}

void TavShaderParameterInternal::Upload(int32_t at, int32_t kind, int32_t components, int32_t elements) const
{
    if (!values || at < 0 || components <= 0 || elements <= 0)
        return;
    // Never read past the storage, whatever the program declares.
    elements = std::min(elements, elementCount);
    const int32_t cell = CellFloats(componentCount);
    const TavGLFunctions& gl = TavGL();
    if (kind == 1 && components == 16) {
        // With 16-float cells the storage already has the layout GL reads, so it goes out
        // unpacked. GL ES 2 accepts no transpose value but GL_FALSE.
        if (cell == 16)
            gl.UniformMatrix4fv(at, elements, GL_FALSE, values);
        return;
    }
    if (kind == 1 && components == 9) {
        // Stored as nine floats at the start of each 64-byte cell.
        const int32_t count = std::min(elements, kPackFloats / 9);
        if (cell != 16)
            return;
        for (int32_t e = 0; e < count; ++e)
            std::memcpy(s_packFloats + 9 * e, values + 16 * e, 9 * sizeof(float));
        gl.UniformMatrix3fv(at, count, GL_FALSE, s_packFloats);
        return;
    }
    if (components > 4)
        return;
    const int32_t count = std::min(elements, kPackFloats / 4);
    if (kind == 1) {
        const float* source = values;
        // A float[3] lies at floats 0, 4 and 8 and is packed to 0, 1 and 2, since GL reads arrays
        // without gaps. A single element needs no packing because its components start the cell.
        if (components < 4 && count > 1) {
            for (int32_t e = 0; e < count; ++e)
                std::memcpy(s_packFloats + components * e, values + cell * e, components * sizeof(float));
            source = s_packFloats;
        }
        switch (components) {
        case 1: gl.Uniform1fv(at, count, source); break;
        case 2: gl.Uniform2fv(at, count, source); break;
        case 3: gl.Uniform3fv(at, count, source); break;
        default: gl.Uniform4fv(at, count, source); break;
        }
        return;
    }
    // Integers and booleans are stored as floats and cut toward zero here: 2.7 is sent as 2, and a
    // boolean given 0.5 arrives as false.
    for (int32_t e = 0; e < count; ++e)
        for (int32_t c = 0; c < components; ++c)
            s_packInts[components * e + c] = static_cast<GLint>(values[cell * e + c]);
    switch (components) {
    case 1: gl.Uniform1iv(at, count, s_packInts); break;
    case 2: gl.Uniform2iv(at, count, s_packInts); break;
    case 3: gl.Uniform3iv(at, count, s_packInts); break;
    default: gl.Uniform4iv(at, count, s_packInts); break;
    }
}

// ---- samplers -----------------------------------------------------------------

namespace {

void StoreAndApply(TavShaderSamplerInternal& sampler)
{
    // Block samplers and samplers without a bound slot are applied at the
    // next bind.
    if (sampler.block || !sampler.slot || sampler.slot->unit < 0)
        return;
    // BindTechnique sets the slot and UnbindTechnique clears it, so a change made in between
    // reaches GL now, while one made outside waits for the next bind.
    TavShaderManager::ApplySampler(&sampler, sampler.slot->unit);
}

void Filters(int32_t levels, int32_t minFilter, int32_t magFilter, int32_t mipFilter, uint32_t& outMin,
             uint32_t& outMag)
{
    // A texture larger than one texel with a single level is incomplete under a mipmap filter and
    // samples as black in GL ES 2, so mipmapping is dropped for it.
    if (mipFilter && levels == 1)
        mipFilter = 0;
    uint32_t base = GL_NEAREST;
    if (mipFilter == 1)
        base = GL_NEAREST_MIPMAP_NEAREST;
    else if (mipFilter == 2 || mipFilter == 3)
        base = GL_NEAREST_MIPMAP_LINEAR;
    // The linear enum directly follows the nearest one in each group. With mipFilter 2 and
    // minFilter 2, GL_NEAREST_MIPMAP_LINEAR plus one is GL_LINEAR_MIPMAP_LINEAR; with mipFilter 0
    // the sum is plain GL_LINEAR.
    outMin = base + ((minFilter == 2 || minFilter == 3) ? 1u : 0u);
    outMag = (magFilter == 2 || magFilter == 3) ? GL_LINEAR : GL_NEAREST;
}

} // namespace

void TavShaderSamplerInternal::SetTexture(TavShaderSamplerInternal* sampler, TavTexture* texture, int32_t minFilter,
                                          int32_t magFilter, int32_t mipFilter, uint32_t wrapS, uint32_t wrapT,
                                          uint32_t wrapR, float anisotropy)
{
    if (!sampler)
        return;
    // The level count is read now, so a texture that gains levels later has to be set again before
    // mipmapping applies. A null texture counts as one level.
    Filters(texture ? texture->levelCount : 1, minFilter, magFilter, mipFilter, sampler->minFilter,
            sampler->magFilter);
    sampler->maxAnisotropy = anisotropy;
    sampler->sourceKind = kTavSamplerSourceTexture;
    sampler->texture = texture;
    sampler->renderTarget = nullptr;
    sampler->wrapS = wrapS;
    sampler->wrapT = wrapT;
    sampler->wrapR = wrapR;
    StoreAndApply(*sampler);
}

void TavShaderSamplerInternal::SetTextureAndFilter(TavShaderSamplerInternal* sampler, TavTexture* cube,
                                                   int32_t minFilter, int32_t magFilter, int32_t mipFilter,
                                                   uint32_t wrapS, uint32_t wrapT, uint32_t wrapR, float anisotropy)
{
    if (!sampler)
        return;
    Filters(cube ? cube->levelCount : 1, minFilter, magFilter, mipFilter, sampler->minFilter, sampler->magFilter);
    sampler->maxAnisotropy = anisotropy;
    sampler->sourceKind = kTavSamplerSourceCubeTexture;
    sampler->texture = cube;
    sampler->renderTarget = nullptr;
    sampler->wrapS = wrapS;
    sampler->wrapT = wrapT;
    sampler->wrapR = wrapR;
    StoreAndApply(*sampler);
}

void TavShaderSamplerInternal::SetRenderTarget(TavShaderSamplerInternal* sampler, TavRenderTarget* target)
{
    if (!sampler)
        return;
    // The filter and wrap fields keep their former values, and ApplySampler does not use them for
    // a render target.
    sampler->sourceKind = kTavSamplerSourceRenderTarget;
    sampler->renderTarget = target;
    sampler->texture = nullptr;
    StoreAndApply(*sampler);
}

void TavShaderSamplerInternal::SetNone(TavShaderSamplerInternal* sampler)
{
    if (!sampler)
        return;
    // This differs from a sampler that was not set: here the next bind clears the unit, whereas
    // BindTechnique leaves a file sampler's unit alone while its source is
    // kTavSamplerSourceNotSet.
    sampler->sourceKind = kTavSamplerSourceNone;
    sampler->texture = nullptr;
    sampler->renderTarget = nullptr;
    StoreAndApply(*sampler);
}

void TavShaderManager::ApplySampler(TavShaderSamplerInternal* sampler, int32_t unit)
{
    // The unit is a GL enum value, so a bare index such as 3 is rejected.
    if (!sampler || unit < static_cast<int32_t>(GL_TEXTURE0) ||
        unit >= static_cast<int32_t>(GL_TEXTURE0) + TavGraphicsDevice::kMaxTextureUnits)
        return;
    const uint32_t glUnit = static_cast<uint32_t>(unit);
    switch (sampler->sourceKind) {
    case kTavSamplerSourceCubeTexture: ApplyCube(*sampler, glUnit); break;
    case kTavSamplerSourceRenderTarget:
        // The owner texture is bound with whatever filter and wrap modes it carries already.
        BindOnUnit(glUnit, GL_TEXTURE_2D, sampler->renderTarget ? sampler->renderTarget->ownerTexture : nullptr);
        break;
    case kTavSamplerSourceTexture: ApplyTexture(*sampler, glUnit); break;
    case kTavSamplerSourceNone: BindOnUnit(glUnit, GL_TEXTURE_2D, nullptr); break;
    default: break;
    }
}

void TavShaderManager::RemoveTextureFromSamplers(TavTexture* texture)
{
    if (!texture)
        return;
    // A texture can be held directly or through the render target that owns it, and both count.
    // The render target is read here, so it must still exist. A block shared by several files is
    // visited once per file; later visits find nothing left to clear.
    auto clear = [texture](TavShaderSamplerInternal& sampler) {
        const bool holds = sampler.texture == texture ||
                           (sampler.renderTarget && sampler.renderTarget->ownerTexture == texture);
        if (!holds)
            return;
        sampler.sourceKind = kTavSamplerSourceNone;
        sampler.texture = nullptr;
        sampler.renderTarget = nullptr;
    };
    for (TavShaderFile* file : s_loadedFiles) {
        if (file->block)
            for (auto& sampler : file->block->samplers)
                clear(*sampler);
        for (auto& sampler : file->samplers)
            clear(*sampler);
    }
}

// ---- files ----------------------------------------------------------------------

TavShaderFile::TavShaderFile() = default;
TavShaderFile::~TavShaderFile()
{
    // The loaded list and the block hold plain pointers to this file, so they must let go of it
    // before it is destroyed.
    if (loaded)
        TavShaderManager::UnloadShader(this);
}

void TavShaderManager::Initialise(double buildVersion, double osVersion)
{
    TavShaderParser::Initialise(buildVersion, osVersion);
}

void TavShaderManager::Shutdown()
{
    TavShaderParser::Shutdown();
}

void TavShaderManager::SaveCaches()
{
    TavShaderParser::SaveCaches();
}

int32_t TavShaderManager::LoadShader(TavShaderFile* file, const char* name, TavShaderParameterBlock* block)
{
    if (!file || !name)
        return 0;
    // Loading over a loaded file first discards its techniques, parameters and samplers, so
    // pointers obtained from it before are no longer valid.
    if (file->loaded)
        UnloadShader(file);
    file->parser = std::make_unique<TavShaderParser>();
    file->parser->LoadShaderFile(name);
    // The block has to be set first, because LinkToBlock and OfferBlock read it from the file.
    file->block = block;
    LinkToBlock(*file);
    OfferBlock(*file);
    s_loadedFiles.push_back(file);
    file->loaded = 1;
    return 1;
}

void TavShaderManager::UnloadShader(TavShaderFile* file)
{
    if (!file || !file->loaded)
        return;
    s_loadedFiles.erase(std::remove(s_loadedFiles.begin(), s_loadedFiles.end(), file), s_loadedFiles.end());
    if (file->block && file->linkedToBlock) {
        auto& files = file->block->files;
        files.erase(std::remove(files.begin(), files.end(), file), files.end());
    }
    file->linkedToBlock = 0;
    // Reference counts are not consulted: every technique of the file goes. FreeTechnique reaches
    // samplers through the slots, so the techniques are dealt with before the samplers are
    // cleared, and before the parser that supplied their products is destroyed.
    for (auto& technique : file->techniques)
        FreeTechnique(*technique);
    file->techniques.clear();
    file->samplers.clear();
    file->parameters.clear();
    if (file->parser)
        file->parser->Destroy();
    file->parser.reset();
    file->block = nullptr;
    file->loaded = 0;
}

void TavShaderManager::ReleaseBlock(TavShaderParameterBlock* block)
{
    if (!block)
        return;
    for (TavShaderFile* file : block->files) {
        file->linkedToBlock = 0;
        file->block = nullptr;
        for (auto& parameter : file->parameters)
            parameter->providedBy = nullptr;
    }
    block->files.clear();
    block->parameters.clear();
    block->samplers.clear();
}

size_t TavShaderManager::GetLoadedShaderCount()
{
    return s_loadedFiles.size();
}

uint8_t TavShaderManager::HasTechnique(TavShaderFile* file, const char* name)
{
    return file && file->parser && name ? file->parser->HasTechnique(name) : 0;
}

// ---- techniques -------------------------------------------------------------------

namespace {

// With this on, GetTechnique may hand out a record that has no program yet, and its first bind
// pays for compiling and linking.
bool s_buildOnFirstBind = false;

// Gives a technique record its program: the product's program and mapping,
// its uniforms and samplers, its block bindings and its texture units.
void FillTechnique(TavShaderTechnique& technique, TavShaderTechniqueProduct* product, const char* requestedName)
{
    TavShaderFile& file = *technique.file;
    technique.program = product->program;
    technique.mapping = product->mapping;
    technique.product = product;
    if (TavGL().LabelObjectEXT && TavGraphicsDevice::GetGLExtensionSupported("GL_EXT_debug_label")) {
        TavGraphicsLock lock;
        // A length of 0 tells the extension that the label ends at its null character.
        TavGL().LabelObjectEXT(GL_PROGRAM_OBJECT_EXT, technique.program, 0, requestedName);
    }
    // The order matters: ReadUniforms makes the slots, OfferBlock pairs them with block entries by
    // name, and AssignTextureUnits relies on those pairings to choose preferred units.
    ReadUniforms(technique);
    LinkToBlock(file);
    OfferBlock(file);
    AssignTextureUnits(technique);
}

// The first bind of a technique handed out unbuilt: compile and link now.
void BuildPending(TavShaderTechnique& technique)
{
    // Cleared before the attempt, so a build that fails is not tried again at each bind; the
    // technique then stays without a program and draws nothing.
    technique.pending = 0;
    const std::string name = std::move(technique.pendingName);
    TavShaderKeyValueArray defines;
    // The record has no use for its defines once the build starts, so they are copied out and its
    // own set is freed.
    defines.Copy(technique.pendingDefines);
    technique.pendingDefines.Free();
    TavShaderFile& file = *technique.file;
    if (!file.parser)
        return;
    TavShaderTechniqueProduct* product = file.parser->FindOrCreateTechniqueProduct(name.c_str(), &defines, 1);
    if (!product || !product->program)
        return;
    FillTechnique(technique, product, name.c_str());
}

} // namespace

void TavShaderManager::SetBuildOnFirstBind(bool on)
{
    s_buildOnFirstBind = on;
}

bool TavShaderManager::GetBuildOnFirstBind()
{
    return s_buildOnFirstBind;
}

TavShaderTechnique* TavShaderManager::GetTechnique(TavShaderFile* file, const char* name,
                                                   const TavShaderKeyValueArray* defines, uint8_t create)
{
    if (!file || !file->parser || !name)
        return nullptr;
    // A loading worker asks for techniques while the main thread's first
    // binds build others of the same file: both change the file's lists.
    TavGraphicsLock lock;
    TavShaderKeyValueArray copy;
    if (defines)
        copy.Copy(*defines);
    // Left unbuilt when nothing is built for it yet: the lookup alone
    // compiles nothing.
    const bool later = create && s_buildOnFirstBind;
    // Passing 0 limits the call to a lookup, so a product that exists already is used even in
    // deferred mode. With neither a product nor permission to create one, the function returns
    // null further down.
    TavShaderTechniqueProduct* product = file->parser->FindOrCreateTechniqueProduct(name, &copy, later ? 0 : create);
    if (later && !product) {
        const TavShaderTechniqueDefinition* definition = file->parser->FindTechnique(name);
        // A GL ES 2 program needs both stages, so a definition lacking one is refused now and not
        // at the first bind.
        if (!definition || !definition->vertexStage || !definition->pixelStage)
            return nullptr;
        for (auto& technique : file->techniques) {
            // A request matches a waiting record when both names resolve to the same definition
            // and the defines are equal in any order. The record is then shared and counted.
            if (technique->pending && file->parser->FindTechnique(technique->pendingName.c_str()) == definition &&
                technique->pendingDefines.Equals(&copy)) {
                ++technique->referenceCount;
                return technique.get();
            }
        }
        auto made = std::make_unique<TavShaderTechnique>();
        made->file = file;
        made->referenceCount = 1;
        std::snprintf(made->name, sizeof(made->name), "%s", definition->name.c_str());
        made->pending = 1;
        made->pendingName = name;
        made->pendingDefines.Copy(copy);
        file->techniques.push_back(std::move(made));
        return file->techniques.back().get();
    }
    if (!product || !product->program)
        return nullptr;
    for (auto& technique : file->techniques) {
        // A built record is reused, so two callers share its uniform slots and upload counters,
        // and each owes one ReleaseTechnique.
        if (technique->product == product) {
            ++technique->referenceCount;
            return technique.get();
        }
    }
    auto made = std::make_unique<TavShaderTechnique>();
    TavShaderTechnique& technique = *made;
    technique.file = file;
    technique.referenceCount = 1;
    const std::string& definitionName = product->definition ? product->definition->name : std::string(name);
    std::snprintf(technique.name, sizeof(technique.name), "%s", definitionName.c_str());
    // The record enters the list before it is filled, because OfferBlock finds techniques through
    // file->techniques; added afterwards, it would miss its block bindings. The reference stays
    // valid since the move transfers the pointer, not the object.
    file->techniques.push_back(std::move(made));
    FillTechnique(technique, product, name);
    return &technique;
}

void TavShaderManager::ReleaseTechnique(TavShaderTechnique* technique)
{
    if (!technique)
        return;
    TavGraphicsLock lock;
    // The last release destroys the record, and the caller's pointer ends with it. A bound
    // technique has to be unbound first: UnbindTechnique resets the parameter locations, which
    // FreeTechnique does not touch.
    if (--technique->referenceCount > 0)
        return;
    TavShaderFile* file = technique->file;
    FreeTechnique(*technique);
    auto& list = file->techniques;
    list.erase(std::remove_if(list.begin(), list.end(), [technique](const auto& t) { return t.get() == technique; }),
               list.end());
}

void TavShaderManager::BindTechnique(TavShaderTechnique* technique)
{
    if (!technique)
        return;
    TavGraphicsLock lock;
    if (technique->pending)
        BuildPending(*technique);
    DeviceState& d = Device();
    if (!technique->program) {
        // A failed build: no program, so nothing drawn until another bind.
        TavGL().UseProgram(0);
        d.currentProgram = 0;
        TavGraphicsDevice::SetProgramMapping(nullptr);
        return;
    }
    if (d.currentProgram != technique->program) {
        TavGL().UseProgram(technique->program);
        d.currentProgram = technique->program;
    }
    TavGraphicsDevice::SetProgramMapping(technique->mapping);

    for (const TavShaderBlockBinding& binding : technique->blockParameterBindings) {
        TavShaderUniformSlot& slot = technique->uniformSlots[binding.slot];
        // The shape comes from the file's own parameter, which was sized from its programs, while
        // the values come from the block.
        TavShaderParameterInternal* own = slot.parameter;
        TavShaderParameterInternal* shared = binding.parameter;
        // Uniform values are program state in GL, so each slot remembers the counter it last sent.
        // With the parameter at 5 and the slot at 3, the value is uploaded and the slot moves to
        // 5; the next bind of this technique sends nothing unless the value has changed.
        if (shared->changeCounter != slot.uploadedCounter) {
            shared->Upload(slot.location, slot.kind, own->componentCount, own->elementCount);
            slot.uploadedCounter = shared->changeCounter;
        }
        // Recorded even without an upload, so that a SetFloats before UnbindTechnique can go
        // straight to this program.
        shared->location = slot.location;
        shared->uploadKind = slot.kind;
        shared->uploadComponents = own->componentCount;
        shared->uploadElements = own->elementCount;
    }
    // Block samplers are applied on each bind because StoreAndApply does not forward their
    // changes. Unchanged state costs no GL call, thanks to the caches behind BindOnUnit and
    // SetCached.
    for (const TavShaderBlockBinding& binding : technique->blockSamplerBindings) {
        const TavShaderSamplerSlot& slot = technique->samplerSlots[binding.slot];
        if (slot.unit >= 0)
            ApplySampler(binding.sampler, slot.unit);
    }
    // Slots fed by the block were handled above; uploading the file's own value as well would
    // overwrite the block's.
    for (TavShaderUniformSlot& slot : technique->uniformSlots) {
        if (slot.providedByBlock)
            continue;
        TavShaderParameterInternal* parameter = slot.parameter;
        parameter->location = slot.location;
        parameter->uploadKind = slot.kind;
        parameter->uploadComponents = parameter->componentCount;
        parameter->uploadElements = parameter->elementCount;
        if (parameter->changeCounter != slot.uploadedCounter) {
            parameter->Upload(slot.location, slot.kind, parameter->componentCount, parameter->elementCount);
            slot.uploadedCounter = parameter->changeCounter;
        }
    }
    for (TavShaderSamplerSlot& slot : technique->samplerSlots) {
        if (slot.providedByBlock)
            continue;
        // This points into the vector, so samplerSlots must not grow while the technique is bound.
        slot.sampler->slot = &slot;
        if (slot.sampler->sourceKind != kTavSamplerSourceNotSet && slot.unit >= 0)
            ApplySampler(slot.sampler, slot.unit);
    }
}

void TavShaderManager::UnbindTechnique(TavShaderTechnique* technique)
{
    if (!technique)
        return;
    // Without this reset, a later SetFloats would write to an old location in whatever program is
    // in use. The GL program stays current, so binding the same technique next needs no
    // UseProgram.
    for (TavShaderUniformSlot& slot : technique->uniformSlots)
        slot.parameter->location = -1;
    for (const TavShaderBlockBinding& binding : technique->blockParameterBindings)
        binding.parameter->location = -1;
    // The file's techniques share their samplers. If another technique was bound since, the
    // sampler points at that one's slot, and the comparison leaves it in place.
    for (TavShaderSamplerSlot& slot : technique->samplerSlots)
        if (!slot.providedByBlock && slot.sampler->slot == &slot)
            slot.sampler->slot = nullptr;
}

void TavShaderManager::DrawIndexed(TavShaderTechnique* technique, int32_t primitiveType, int32_t, int32_t, int32_t,
                                   int32_t startIndex, int32_t primitiveCount)
{
    if (!technique)
        return;
    // BindTechnique takes this lock again while it is held here, so the lock has to be re-entrant.
    TavGraphicsLock lock;
    BindTechnique(technique);
    // Without a program, BindTechnique returned before recording any location or slot, so there is
    // nothing to unbind.
    if (!technique->program)
        return;
    TavGraphicsDevice::ApplyVertexStreams();
    TavGraphicsDevice::ApplyRenderStates();
    const TavIndexBuffer* indices = Device().indexBuffer;
    const int32_t count = IndexCount(primitiveType, primitiveCount);
    if (indices && count > 0) {
        // The offset is in bytes: start index 6 with two-byte indices gives 12. With a GL index
        // buffer bound, the pointer argument is read as this offset, while a memory-only buffer
        // supplies a real address.
        const uintptr_t offset = static_cast<uintptr_t>(startIndex) * static_cast<uintptr_t>(indices->GetIndexSize());
        const void* pointer = indices->IsMemoryOnly() ? static_cast<const void*>(indices->GetMemoryData() + offset)
                                                      : reinterpret_cast<const void*>(offset);
        TavGL().DrawElements(PrimitiveMode(primitiveType), count, indices->GetGLType(), pointer);
    }
    UnbindTechnique(technique);
}

// ---- parameters and samplers by name ----------------------------------------------------

TavShaderParameterInternal* TavShaderManager::GetParameter(const char* name, TavShaderParameterBlock* block,
                                                           TavShaderFile* file)
{
    return GetParameterInternal(name, block, file);
}

TavShaderParameterInternal* TavShaderManager::GetParameterInternal(const char* name, TavShaderParameterBlock* block,
                                                                   TavShaderFile* file)
{
    if (!name || (!block && !file))
        return nullptr;
    // A block, when given, takes precedence and the file is ignored. An unknown name creates a
    // record, so a value can be set before any technique that declares the name is built.
    auto& list = block ? block->parameters : file->parameters;
    if (TavShaderParameterInternal* found = FindNamed(list, name))
        return found;
    auto made = std::make_unique<TavShaderParameterInternal>();
    made->name = name;
    made->block = block;
    made->file = block ? nullptr : file;
    TavShaderParameterInternal* parameter = made.get();
    list.push_back(std::move(made));
    // A file that already has the name is paired now; one that gains it later is paired by
    // OfferBlock when the technique is filled.
    if (block)
        for (TavShaderFile* member : block->files)
            AddParameterFromPool(member, parameter);
    return parameter;
}

TavShaderSamplerInternal* TavShaderManager::GetSampler(const char* name, TavShaderParameterBlock* block,
                                                       TavShaderFile* file)
{
    return GetSamplerInternal(name, block, file);
}

TavShaderSamplerInternal* TavShaderManager::GetSamplerInternal(const char* name, TavShaderParameterBlock* block,
                                                               TavShaderFile* file)
{
    if (!name || (!block && !file))
        return nullptr;
    // Follows the same find-or-create path as parameters. ReadUniforms comes through here too, so
    // a sampler set beforehand and the program's uniform meet in one record.
    auto& list = block ? block->samplers : file->samplers;
    if (TavShaderSamplerInternal* found = FindNamed(list, name))
        return found;
    auto made = std::make_unique<TavShaderSamplerInternal>();
    made->name = name;
    made->block = block;
    made->file = block ? nullptr : file;
    TavShaderSamplerInternal* sampler = made.get();
    list.push_back(std::move(made));
    if (block)
        for (TavShaderFile* member : block->files)
            AddSamplerFromPool(member, sampler);
    return sampler;
}

void TavShaderManager::AddParameterFromPool(TavShaderFile* file, TavShaderParameterInternal* blockParameter)
{
    if (!file || !blockParameter)
        return;
    TavShaderParameterInternal* own = FindNamed(file->parameters, blockParameter->name.c_str());
    if (!own)
        return;
    own->providedBy = blockParameter;
    // The block's storage grows to the shape the file needs, because BindTechnique uploads the
    // block's values with the file's counts.
    TavShaderParameterInternal::ResizeValues(blockParameter, own->componentCount, own->elementCount);
    for (auto& technique : file->techniques) {
        // Checked once per technique, before its slots are walked: repeated offers add nothing,
        // yet two slots sharing the same parameter are both bound.
        const bool bound =
            std::any_of(technique->blockParameterBindings.begin(), technique->blockParameterBindings.end(),
                        [blockParameter](const TavShaderBlockBinding& b) { return b.parameter == blockParameter; });
        if (bound)
            continue;
        for (size_t i = 0; i < technique->uniformSlots.size(); ++i) {
            TavShaderUniformSlot& slot = technique->uniformSlots[i];
            if (slot.parameter != own)
                continue;
            TavShaderBlockBinding binding;
            binding.parameter = blockParameter;
            // An index, unlike a pointer, still holds if the slot vector reallocates.
            binding.slot = i;
            technique->blockParameterBindings.push_back(binding);
            // From now on BindTechnique skips this slot in the pass over the file's own values and
            // takes the block's value.
            slot.providedByBlock = 1;
        }
    }
}

void TavShaderManager::AddSamplerFromPool(TavShaderFile* file, TavShaderSamplerInternal* blockSampler)
{
    if (!file || !blockSampler)
        return;
    TavShaderSamplerInternal* own = FindNamed(file->samplers, blockSampler->name.c_str());
    if (!own)
        return;
    own->providedByBlock = 1;
    for (auto& technique : file->techniques) {
        const bool bound =
            std::any_of(technique->blockSamplerBindings.begin(), technique->blockSamplerBindings.end(),
                        [blockSampler](const TavShaderBlockBinding& b) { return b.sampler == blockSampler; });
        if (bound)
            continue;
        // A slot that already has its unit keeps it; the pairing changes just which sampler
        // supplies the texture.
        for (size_t i = 0; i < technique->samplerSlots.size(); ++i) {
            TavShaderSamplerSlot& slot = technique->samplerSlots[i];
            if (slot.sampler != own)
                continue;
            TavShaderBlockBinding binding;
            binding.sampler = blockSampler;
            binding.slot = i;
            technique->blockSamplerBindings.push_back(binding);
            slot.providedByBlock = 1;
        }
    }
}

// ---- messages -------------------------------------------------------------------

void TavShaderManager::SetMessageCallback(MessageCallback callback)
{
    s_messageCallback = callback;
}

TavShaderManager::MessageCallback TavShaderManager::GetMessageCallback()
{
    return s_messageCallback;
}

void TavShaderManager::PrintMessage(const char* format, ...)
{
    // Without a callback the message is dropped before any formatting is done.
    const MessageCallback callback = s_messageCallback;
    if (!callback)
        return;
    char text[kMaxMessageCharacters + 1];
    va_list arguments;
    va_start(arguments, format);
    // A longer message is cut to kMaxMessageCharacters and still ends in a null character. The
    // text lives in this stack frame, so a callback that wants to keep it has to copy it.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    callback(text);
}
