/*
 * Stages two cut-scene figures before a background, from entry to exit. Enter creates the figures,
 * loads the background and the bot lists, notes the start time and registers the shadow casters;
 * Exit takes this down and adds the elapsed time to the profile. In between, Update advances and
 * places the figures, and Render draws them through the camera that GetCamera builds. The figure
 * pointers shared by these calls may be null, so they are tested before use. Exit must come before
 * another Enter, which overwrites the pointers and appends to the bot lists.
 */
#include "ComparisonScene/Kardavo.h"

#include "AnimNetworkInstance.h"
#include "GameAnimNetworkTypeManager.h"
#include "NIS/NISTumbo.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "TavKinetra.h"
#include "Shadow/RenderShadow.h"
#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"
#include "TavTexture.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"
#include "internal/SceneDrawing.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace {

constexpr const char* kBotsPath = "Media\\PvP\\Bots.json";
constexpr float kCos90 = -4.371139e-08f;
// The first three rows are the world directions of the model's axes. Local z (third row) becomes
// -x, so from x = 0.75 it points at the other figure; kSecondPlacement mirrors this, with z
// becoming +x at x = -0.75.
constexpr float kFirstPlacement[16] = {kCos90, -0.0f, 1.0f,   0.0f, 0.0f,  1.0f, 0.0f, 0.0f,
                                       -1.0f,  0.0f,  kCos90, 0.0f, 0.75f, 0.0f, 0.0f, 1.0f};
constexpr float kSecondPlacement[16] = {kCos90, -0.0f, -1.0f,  0.0f, -0.0f,  1.0f, 0.0f, 0.0f,
                                        1.0f,   0.0f,  kCos90, 0.0f, -0.75f, 0.0f, 0.0f, 1.0f};
// 1 / tan(22.5 degrees): a 45 degree horizontal field of view.
constexpr float kFocal = 2.4142137f;

// The scene's own light: white, from above at 45 degrees across the pair.
constexpr float kLightDirection[3] = {0.70710677f, -0.70710677f, 0.0f};
constexpr float kAmbient = 0.555f;

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("Kardavo");
    return s_id;
}

NISTumbo* g_first = nullptr;
TavTexture* g_background = nullptr;
Tav3dCamera g_camera;
NISTumbo* g_second = nullptr;
std::vector<TavStringT> g_names;
std::vector<Kardavo::BotColour> g_colours;

// Takes both number types, so a JSON 1 reads as 1.0f. On false, out is left untouched.
bool Number(const TavDictionaryEntry* entry, float* out)
{
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryFloat)
        *out = entry->floatValue;
    else if (entry->type == kTavDictionaryInt)
        *out = static_cast<float>(entry->intValue);
    else
        return false;
    return true;
}

// Adds elements 12 to 14 of the transform, its translation row, to the hip position. A missing
// figure gives (0, 0, 0, 1), so the public getters can be called outside Enter and Exit.
void Position(const NISTumbo* character, float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (!character)
        return;
    character->GetHipPosition(out);
    const float* placement = character->GetTransform();
    for (int i = 0; i < 3; ++i)
        out[i] += placement[12 + i];
    out[3] = 1.0f;
}

// The shadow pass's casters: the first figure on map 0, the second on map 1.
class ComparisonShadows final : public RenderShadowFixedScene {
public:
    // Each figure keeps its slot: if just the second exists, slot 0 gets a null instance and the
    // origin. With neither, the result is false and out is not written.
    bool GetCasters(RenderShadowFixedCaster out[2]) const override
    {
        if (!g_first && !g_second)
            return false;
        NISTumbo* figures[2] = {g_first, g_second};
        for (int i = 0; i < 2; ++i) {
            float position[4];
            Position(figures[i], position);
            out[i].instance = figures[i] ? figures[i]->GetInstance() : nullptr;
            std::memcpy(out[i].position, position, sizeof(out[i].position));
        }
        return true;
    }
};
const ComparisonShadows kComparisonShadows{};

} // namespace

namespace Kardavo {

void Enter()
{
    // Both copies wear the world Tumbo's suit model.
    AnimNetworkDef* network = TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kCutSceneCharacter);
    g_first = NISTumbo::Create(GameRenderCharacter::GetSuitAsset(), network, 0);
    g_second = NISTumbo::Create(GameRenderCharacter::GetSuitAsset(), network, 0);
    if (!g_first || !g_second)
        TavDebug::Printf("Kardavo: no cut-scene Tumbos; the scene shows its background only\n");
    for (NISTumbo* tumbo : {g_first, g_second})
        if (tumbo)
            tumbo->SetControlParameter(3.0f);
    g_background = scenedrawing::LoadBackground(MemoryId(), kBackground);
    LoadBots();
    UserProfile::SetComparisonStart(GameTime::GetCurrentTime());
    RenderShadow::SetKardavoCasters(&kComparisonShadows);
}

void Exit()
{
    // Withdrawn before the figures are destroyed, because GetCasters reads their instances
    // whenever the shadow pass asks.
    RenderShadow::SetKardavoCasters(nullptr);
    TavTexture::Destroy(g_background);
    g_background = nullptr;
    NISTumbo::Destroy(g_first);
    NISTumbo::Destroy(g_second);
    g_first = nullptr;
    g_second = nullptr;
    ClearBots();
    // A start of 100 and a current time of 130 add 30.
    UserProfile::AddComparisonTime(GameTime::GetCurrentTime() - UserProfile::GetComparisonStart());
}

void Update(float dt)
{
    if (g_first) {
        g_first->Update(dt);
        // Set after the animation step, so this placement stands whatever Update left in the
        // transform.
        g_first->SetTransform(kFirstPlacement);
    }
    if (g_second) {
        g_second->Update(dt);
        g_second->SetTransform(kSecondPlacement);
    }
}

void Render()
{
    // Asked once, so that setup and restore take the same branch: the last block puts back what
    // the first one saved.
    const bool device = scenedrawing::HasDevice();
    TavRenderStates saved;
    scenedrawing::SavedLighting lighting;
    if (device) {
        scenedrawing::SaveLighting(&lighting);
        scenedrawing::SetLighting(kLightDirection, kAmbient);
        // Comes before the screen is bound and cleared, so the shadows are ready when the figures
        // are drawn with shadow use on.
        RenderShadow::RenderKardavoShadows();
        TavGraphicsDevice::BeginRenderBlock();
        float width = 0.0f;
        float height = 0.0f;
        scenedrawing::BindAndClear(nullptr, nullptr, &width, &height);
        TavMatrix view;
        TavMatrix projection;
        // A height of 0 falls back to an aspect of 1 instead of dividing by zero.
        GetCamera(height > 0.0f ? width / height : 1.0f, &view.rows[0][0], &projection.rows[0][0]);
        g_camera.SetFromMatrixPair(view, projection, view, projection);
        Tav3dInstance::SetCamera(&g_camera);
        // Saved before the background and the settings below can change the states.
        TavGraphicsDevice::GetRenderStates(saved);
        scenedrawing::DrawBackground(g_background, width, height);
        // The background is down by now; the figures go over it unblended, with the depth test
        // sorting them against each other.
        TavGraphicsDevice::SetBlend(0);
        TavGraphicsDevice::SetDepthTest(1);
        TavGraphicsDevice::SetDepthWrite(1);
        TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
        scenedrawing::SetShadowUse(1);
    }
    if (device) {
        for (NISTumbo* tumbo : {g_first, g_second})
            if (tumbo)
                tumbo->Render();
    }
    if (device) {
        scenedrawing::RestoreLighting(lighting);
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::SetRenderStates(saved);
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::EndRenderBlock();
    }
}

void LoadBots()
{
    TavDictionary file;
    if (!file.Load(kBotsPath, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        TavDebug::Printf("Kardavo: %s is missing or not JSON; no bots", kBotsPath);
        return;
    }
    LoadBotsFrom(file.GetRoot());
}

void LoadBotsFrom(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* names = TavDictionaryEntry::GetEntry(root, "NAMES", 1);
    if (names && names->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* name = TavDictionaryEntry::GetEntryByIndex(names, 0); name;
             name = TavDictionaryEntry::GetNext(name)) {
            // A non-string keeps its place as an empty name, so indices match the file: "A", 5,
            // "B" gives "A", "", "B".
            TavStringT text;
            if (name->type == kTavDictionaryString)
                TavDictionaryEntry::GetString(name, &text);
            g_names.push_back(std::move(text));
        }
    }
    const TavDictionaryEntry* colours = TavDictionaryEntry::GetEntry(root, "COLOURS", 1);
    if (colours && colours->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* colour = TavDictionaryEntry::GetEntryByIndex(colours, 0); colour;
             colour = TavDictionaryEntry::GetNext(colour)) {
            if (colour->type != kTavDictionaryArray)
                continue;
            // New for each element, so a partly read colour is dropped whole and alpha stays 1.
            // Skipping closes the gap: if the second of three is incomplete, the third lands at
            // index 1, so names and colours need not line up.
            BotColour bot;
            bool complete = true;
            // Stops at the first element Number rejects; a fourth element is ignored.
            for (uint32_t i = 0; i < 3 && complete; ++i)
                complete = Number(TavDictionaryEntry::GetEntryByIndex(colour, i), &bot.rgba[i]);
            if (!complete) {
                TavDebug::Printf("Kardavo: a bot colour needs three numbers; skipped");
                continue;
            }
            g_colours.push_back(bot);
        }
    }
}

void ClearBots()
{
    g_names.clear();
    g_colours.clear();
}

void GetLeftCharacterPosition(float out[4])
{
    Position(g_first, out);
}

void GetRightCharacterPosition(float out[4])
{
    Position(g_second, out);
}

const float* GetFirstPlacement()
{
    return kFirstPlacement;
}

const float* GetSecondPlacement()
{
    return kSecondPlacement;
}

void GetCamera(float aspect, float outView[16], float outProjection[16])
{
    // Shifts the world by (0, 1, -3.5), which puts the eye at (0, -1, 3.5) looking along -z.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, -3.5f, 1};
    std::memcpy(outView, view, sizeof(view));
    std::memset(outProjection, 0, 16 * sizeof(float));
    outProjection[0] = kFocal;
    // The width of the view is fixed and its height follows the aspect: at aspect 2 this is 4.83,
    // about 23 degrees from top to bottom.
    outProjection[5] = kFocal * aspect;
    // Together with element 14, gives depth 0 at distance 0.1 and 1 at distance 10: (10.101 -
    // 0.101) / 10 = 1. Element 11 puts the distance into w for that divide.
    outProjection[10] = -1.0101011f;
    outProjection[11] = -1.0f;
    outProjection[14] = -0.1010101f;
}

// Refers to the live list, which Exit empties; copy whatever must outlast the scene.
const std::vector<TavStringT>& GetBotNames()
{
    return g_names;
}

const std::vector<BotColour>& GetBotColours()
{
    return g_colours;
}

} // namespace Kardavo
