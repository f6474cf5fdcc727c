#include "GameRenderEnvironment.h"

#include "GameRender.h"
#include "GameWorldSpec.h"
#include "Shadow/RenderShadow.h"

#include "Tav3dAnimation.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "TavAssert.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace GameRenderEnvironment {
bool showDecorations = false;
} // namespace GameRenderEnvironment

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("GameRenderEnvironment");
    return s_id;
}

struct Environment {
    Tav3dDatabase* environmentDatabase = nullptr;
    Tav3dDatabase* decorationsDatabase = nullptr;
    Tav3dInstance* skydome = nullptr;
    Tav3dInstance* environment = nullptr;
    Tav3dInstance* decorations = nullptr;
    bool hasTransparent = false;
    float uvOffset[2] = {0.0f, 0.0f};
    // The level's "Lighting": how much light a shadow leaves on the ground,
    // and the direct light at or below which the ground takes no shadow.
    float shadowAmbience = 0.0f;
    float shadowThreshold = 0.0f;
};

Environment g_env;

Tav3dInstance* Instance(Tav3dDatabase* database, const char* root)
{
    if (!database || !database->FindScene(root))
        return nullptr;
    Tav3dInstance* instance = database->CreateInstance(&MemoryId(), root, 0);
    if (instance) {
        instance->ComputeBoundingBox();
        instance->UpdateRenderTransform();
    }
    return instance;
}

void SetLightShadows(uint8_t on)
{
    bool changed = false;
    for (int32_t light = 0; light < 2; ++light) {
        Tav3dLight4& record = Tav3dLighting::GetLight(light);
        changed = changed || record.shadowFlag != on;
        record.shadowFlag = on;
    }
    if (changed)
        Tav3dLighting::MarkChanged();
}

// The ground samples the objects' map (and, through it, the character's).
void BeginShadowed()
{
    SetLightShadows(1);
    Tav3dShadow::SetActive(RenderShadow::GetShadowSet());
    RenderShadow::SetShadowMapIndex(1);
}

void EndShadowed()
{
    Tav3dShadow::SetActive(nullptr);
    SetLightShadows(0);
}

float Scroll(float offset, float speed, float dt)
{
    offset -= speed * dt;
    if (offset < -32.0f)
        offset += 32.0f;
    return offset;
}

} // namespace

bool GameRenderEnvironment::Initialise()
{
    return InitialiseLevel(GameWorldSpec::GetCurrentLevel());
}

bool GameRenderEnvironment::InitialiseLevel(const LevelSpec* level)
{
    showDecorations = false;
    g_env.hasTransparent = false;
    if (!level)
        return false;
    g_env.shadowAmbience = level->shadowAmbience;
    g_env.shadowThreshold = level->shadowLightmapThreshold;
    for (const TavStringT& path : level->rendererPaths)
        if (!GameRender::GetSceneAsset(path.CStr(), false))
            std::printf("Level %s: renderer %s not loaded\n", level->name.CStr(), path.CStr());
    g_env.environmentDatabase =
        level->environmentDbPath.IsEmpty() ? nullptr : GameRender::GetAsset(level->environmentDbPath.CStr(), true);
    g_env.decorationsDatabase =
        level->decorationsPath.IsEmpty() ? nullptr : GameRender::GetAsset(level->decorationsPath.CStr(), true);
    if (!level->decorationsPath.IsEmpty() && !g_env.decorationsDatabase)
        std::printf("Level %s: %s did not load (drawn without decorations)\n", level->name.CStr(),
                    level->decorationsPath.CStr());
    if (!g_env.environmentDatabase) {
        std::printf("Level %s: %s did not load; nothing is drawn for the level\n", level->name.CStr(),
                    level->environmentDbPath.CStr());
        return false;
    }
    if (!g_env.environmentDatabase->FindScene("ENVIRONMENT")) {
        std::printf("Level %s: %s has no ENVIRONMENT scene; the environment is refused\n", level->name.CStr(),
                    level->environmentDbPath.CStr());
        g_env.environmentDatabase = nullptr;
        g_env.decorationsDatabase = nullptr;
        return false;
    }
    g_env.skydome = Instance(g_env.environmentDatabase, "SKYDOME");
    g_env.environment = Instance(g_env.environmentDatabase, "ENVIRONMENT");
    g_env.hasTransparent = g_env.environment && g_env.environment->hasTranslucent;
    return g_env.hasTransparent;
}

void GameRenderEnvironment::Deinitialise()
{
    Tav3dInstance::Destroy(g_env.environment);
    Tav3dInstance::Destroy(g_env.skydome);
    Tav3dInstance::Destroy(g_env.decorations);
    g_env.environment = g_env.skydome = g_env.decorations = nullptr;
    g_env.environmentDatabase = g_env.decorationsDatabase = nullptr;
    g_env.hasTransparent = false;
}

void GameRenderEnvironment::Update(float dt)
{
    g_env.uvOffset[0] = Scroll(g_env.uvOffset[0], 0.2f, dt);
    g_env.uvOffset[1] = Scroll(g_env.uvOffset[1], 0.05f, dt);
    if (showDecorations) {
        if (g_env.decorationsDatabase && !g_env.decorations)
            g_env.decorations = Instance(g_env.decorationsDatabase, "ENVIRONMENT");
    } else if (g_env.decorations) {
        Tav3dInstance::Destroy(g_env.decorations);
        g_env.decorations = nullptr;
    }
}

void GameRenderEnvironment::RenderSkydome()
{
    // After the opaque step, tested against its depth and writing none: the
    // dome surrounds the level, so it shows exactly where nothing opaque was
    // drawn, the picture a dome drawn first without a depth test and then
    // painted over gives, without shading the pixels the level covers (on
    // a processor that fills every pixel, about a fifth of a courtyard
    // frame's work).
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetCullMode(0);
    if (g_env.skydome) {
        g_env.skydome->UpdateRenderTransform();
        g_env.skydome->Render(0, Tav3dInstance::kOpaque | Tav3dInstance::kTranslucent);
    }
    TavGraphicsDevice::SetRenderStates(saved);
}

void GameRenderEnvironment::ApplyShadowThreshold()
{
    if (g_env.environment)
        RenderShadow::SetShadowLMThreshold(g_env.shadowThreshold);
}

void GameRenderEnvironment::RenderOpaque()
{
    if (!g_env.environment)
        return;
    RenderShadow::SetShadowLMThreshold(g_env.shadowThreshold);
    RenderShadow::SetShadowAmbient(g_env.shadowAmbience);
    const float water[4] = {g_env.uvOffset[0], 0.0f, 0.0f, 0.0f};
    const float ray[4] = {g_env.uvOffset[1], 0.0f, 0.0f, 0.0f};
    g_env.environment->SetMaterialParameterVector("WATER_DL_NOSHADOW*", "UV_OFFSET", water);
    g_env.environment->SetMaterialParameterVector("RAY_VC_D_NOLIGHTING*", "UV_OFFSET", ray);
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(0);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetCullMode(0);
    g_env.environment->UpdateRenderTransform();
    BeginShadowed();
    g_env.environment->Render(0, Tav3dInstance::kOpaque);
    if (g_env.decorations) {
        g_env.decorations->UpdateRenderTransform();
        g_env.decorations->Render(0, Tav3dInstance::kOpaque);
    }
    EndShadowed();
    TavGraphicsDevice::SetRenderStates(saved);
}

void GameRenderEnvironment::RenderTransparent()
{
    if (!g_env.hasTransparent || !g_env.environment)
        return;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetCullMode(0);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD);
    RenderShadow::SetShadowAmbient(g_env.shadowAmbience);
    BeginShadowed();
    g_env.environment->Render(0, Tav3dInstance::kTranslucent | Tav3dInstance::kDepthSort);
    EndShadowed();
    TavGraphicsDevice::SetRenderStates(saved);
}

Tav3dAnimation* GameRenderEnvironment::FindNode(const char* name)
{
    Tav3dDatabase* database = g_env.environmentDatabase;
    if (!database)
        return nullptr;
    const int32_t index = name ? database->GetNameTable(Tav3dNameTable::kAnimations).Find(name) : -1;
    if (index < 0 || static_cast<size_t>(index) >= database->animations.size()) {
        TAV_FATAL("The environment %s has no node %s", database->fileName.empty() ? "" : database->fileName.data(),
                  name ? name : "(null)");
    }
    return &database->animations[static_cast<size_t>(index)];
}

bool GameRenderEnvironment::HasEnvironment()
{
    return g_env.environment != nullptr;
}

Tav3dDatabase* GameRenderEnvironment::GetEnvironmentDatabase()
{
    return g_env.environmentDatabase;
}

Tav3dInstance* GameRenderEnvironment::GetSkydomeInstance()
{
    return g_env.skydome;
}

Tav3dInstance* GameRenderEnvironment::GetEnvironmentInstance()
{
    return g_env.environment;
}

Tav3dInstance* GameRenderEnvironment::GetDecorationsInstance()
{
    return g_env.decorations;
}

const float* GameRenderEnvironment::GetUVOffset()
{
    return g_env.uvOffset;
}

void GameRenderEnvironment::SetUVOffset(float water, float ray)
{
    g_env.uvOffset[0] = water;
    g_env.uvOffset[1] = ray;
}
