#include "TavDraw2D.h"

#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"

#include <GLES2/gl2.h>

#include <atomic>

namespace {

constexpr const char* kBlendTechniques[15] = {
    "DrawColourTexturesMultiply",
    "DrawColourTexturesMultiplyThenGreyscale",
    "DrawColourTexturesBlendRGBA",
    "DrawColourTexturesBlendLerpRGB",
    "DrawColourTexturesBlendLerpRGB_PMA",
    "DrawColourTexturesPreAlphaBlend",
    "DrawColourTexturesRGBFrom0AlphaFrom1",
    "DrawColourTexturesRGBFrom0AlphaFrom1Luminosity",
    "DrawColourTexturesBlendOverlay",
    "DrawColourTexturesBlendColourBurn",
    "DrawColourTexturesBlendColourDodge",
    "DrawColourTexturesBlendVividLight",
    "DrawColourTexturesFontHack",
    "DrawColourTexturesCorrect16BitRounding",
    "DrawColourTexturesNTSCInterlace",
};

constexpr const char* kSamplerNames[3] = {"texTexture", "texTexture2", "texCubeMap"};
constexpr const char* kParameterNames[7] = {"g_cubeOrientation", "g_viewProjection",  "g_viewportDimensions",
                                            "g_fontHackColour0", "g_fontHackColour1", "g_fontHackColour2",
                                            "g_cubeSamplerBias"};

struct State {
    TavShaderFile file;
    uint8_t initialised = 0;
    TavShaderTechnique* colour = nullptr;
    TavShaderTechnique* texture = nullptr;
    TavShaderTechnique* cube = nullptr;
    TavShaderTechnique* blend[15] = {};
    // Set once the cube and blend programs exist; read without the lock.
    std::atomic<uint8_t> laterTechniques{0};
    TavShaderSamplerInternal* samplers[3] = {};
    TavShaderParameterInternal* parameters[7] = {};
};

State& S()
{
    // Never destroyed: at exit no GL work may run after the context is gone.
    static State* s_state = new State();
    return *s_state;
}

// Process-wide: they outlive a resource rebuild.
int32_t s_filters[2] = {2, 2};
uint32_t s_addressModes[2][3] = {{GL_REPEAT, GL_REPEAT, GL_REPEAT}, {GL_REPEAT, GL_REPEAT, GL_REPEAT}};

} // namespace

void TavDraw2D::Initialise()
{
    State& s = S();
    if (s.initialised)
        return;
    TavShaderManager::LoadShader(&s.file, "shaders/draw", nullptr);
    for (int i = 0; i < 3; ++i)
        s.samplers[i] = TavShaderManager::GetSampler(kSamplerNames[i], nullptr, &s.file);
    s.colour = TavShaderManager::GetTechnique(&s.file, "DrawColour", nullptr, 1);
    s.texture = TavShaderManager::GetTechnique(&s.file, "DrawColourTexture", nullptr, 1);
    for (int i = 0; i < 7; ++i)
        s.parameters[i] = TavShaderManager::GetParameter(kParameterNames[i], nullptr, &s.file);
    TavDrawSystem::SetUpCubeMatrices();
    s.initialised = 1;
}

void TavDraw2D::CreateLaterTechniques()
{
    // Under the device's lock throughout, like the post-process set: another
    // thread asking meanwhile waits for all of them.
    TavGraphicsLock lock;
    State& s = S();
    if (!s.initialised || s.laterTechniques.load(std::memory_order_relaxed))
        return;
    s.cube = TavShaderManager::GetTechnique(&s.file, "DrawColourCubeTexture", nullptr, 1);
    for (int i = 0; i < 15; ++i)
        s.blend[i] = TavShaderManager::GetTechnique(&s.file, kBlendTechniques[i], nullptr, 1);
    s.laterTechniques.store(1, std::memory_order_release);
}

void TavDraw2D::Shutdown()
{
    State& s = S();
    if (!s.initialised)
        return;
    for (auto*& sampler : s.samplers)
        sampler = nullptr;
    TavShaderManager::ReleaseTechnique(s.colour);
    TavShaderManager::ReleaseTechnique(s.texture);
    TavShaderManager::ReleaseTechnique(s.cube);
    s.colour = s.texture = s.cube = nullptr;
    for (auto*& technique : s.blend) {
        TavShaderManager::ReleaseTechnique(technique);
        technique = nullptr;
    }
    for (auto*& parameter : s.parameters)
        parameter = nullptr;
    TavShaderManager::UnloadShader(&s.file);
    s.initialised = 0;
    s.laterTechniques.store(0, std::memory_order_relaxed);
}

uint8_t TavDraw2D::IsInitialised()
{
    return S().initialised;
}

TavShaderTechnique* TavDraw2D::GetTechniqueForBlendType(int32_t type)
{
    if (type < 1 || type > 15)
        return nullptr;
    if (!S().laterTechniques.load(std::memory_order_acquire))
        CreateLaterTechniques();
    return S().blend[type - 1];
}

TavShaderTechnique* TavDraw2D::GetColourTechnique()
{
    return S().colour;
}

TavShaderTechnique* TavDraw2D::GetTextureTechnique()
{
    return S().texture;
}

TavShaderTechnique* TavDraw2D::GetCubeTechnique()
{
    if (!S().laterTechniques.load(std::memory_order_acquire))
        CreateLaterTechniques();
    return S().cube;
}

TavShaderSamplerInternal* TavDraw2D::GetSampler(int32_t index)
{
    return index >= 0 && index < 3 ? S().samplers[index] : nullptr;
}

TavShaderParameterInternal* TavDraw2D::GetParameter(const char* name)
{
    State& s = S();
    if (!s.initialised || !name)
        return nullptr;
    return TavShaderManager::GetParameter(name, nullptr, &s.file);
}

TavShaderFile* TavDraw2D::GetShaderFile()
{
    return S().initialised ? &S().file : nullptr;
}

void TavDraw2D::SetTextureAddressModes(int32_t unit, uint32_t u, uint32_t v, uint32_t w)
{
    if (unit < 0 || unit > 1)
        return;
    s_addressModes[unit][0] = u;
    s_addressModes[unit][1] = v;
    s_addressModes[unit][2] = w;
}

void TavDraw2D::GetTextureAddressModes(int32_t unit, uint32_t outModes[3])
{
    const int32_t index = unit == 1 ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        outModes[i] = s_addressModes[index][i];
}

int32_t TavDraw2D::GetFilter(int32_t unit)
{
    return s_filters[unit == 1 ? 1 : 0];
}
