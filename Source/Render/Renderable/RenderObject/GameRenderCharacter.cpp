/*
 * Dresses, poses and flashes the player character through one file-level state record shared by
 * the static methods. Create picks the outfit and hands its model path to SetSuit, which swaps the
 * instance, the joint mapping and the face binding together. Each frame UpdateAnimations writes
 * the material colours and then lays the flash over them, while UpdateFace and UpdateJointMappings
 * pose the instances of both passes. Lookups go through the installed services when there are any,
 * so SetServices has to come before PreloadSuits, and PreloadSuits before the first suit that is
 * meant to stay loaded.
 */
#include "GameRenderCharacter.h"

#include "GameRenderJointMapping.h"

#include "CharacterUniform.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "Tav3d.h"
#include "Tav3dInstance.h"
#include "Tav3dShaderManagerBackend.h"
#include "TavDebug.h"
#include "TavShaderManager.h"

#include <cmath>

bool GameRenderPlayerCustomisation(SuitCustomisation& out)
{
    // On success the record points into the player's uniform, so it must not be kept longer than
    // that uniform. On failure `out` is left as the caller passed it.
    const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    if (!uniform)
        return false;
    out.suit = &uniform->GetSuit();
    out.belt = &uniform->GetBelt();
    out.headband = &uniform->GetHeadband();
    out.outfit = uniform->GetAppliedOutfit();
    return true;
}

int32_t GameRenderProfileOutfit()
{
    const UserProfile* profile = ProfileManager::GetProfile();
    // A profile without a customisation record also gives outfit 0.
    return profile && profile->customisation ? profile->customisation->outfit : 0;
}

std::span<const OutfitEntry> GameRenderOutfits()
{
    return Customisation::GetOutfits();
}

namespace {

// Starts with no services, no suit and no flash, so the static methods can run before anything is
// installed.
struct CharacterState {
    GameRenderCharacterServices* services = nullptr;
    Tav3dDatabase* suit = nullptr;
    GameRenderJointMapping* mapping = nullptr;
    CharacterFace face;
    // Decided by PreloadSuits; until that runs, SetSuit requests its models as not persistent.
    bool suitsPersistent = false;
    // Negative while idle; otherwise the angle in radians of the last flash step, from 0 up to pi.
    float flashPhase = -1.0f;
    // In the order GetFresnelParameter indexes them: factor, colour, edge. An entry is null when
    // its parameter was not bound.
    TavShaderParameterInternal* fresnel[3] = {};
    float fresnelMaxFactor = 0.0f;
    float fresnelMaxEdge = 0.0f;
};

CharacterState g_character;

constexpr float kPi = 3.1415927f;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Fixed highlight power for the metal parts, which take no colour set from the player.
constexpr float kMetallicPower = 24.0f;
// The flash's target for the suit's own materials, before its gain.
constexpr float kFlashTarget[3] = {0.8203125f, 0.91796875f, 0.94921875f};
// Twice kFlashTarget, and kEyesBlackTarget is six times it (0.8203125 gives 1.640625 and
// 4.921875). Values above 1 push a material beyond its plain white.
constexpr float kSkinTarget[3] = {1.640625f, 1.8359375f, 1.8984375f};
constexpr float kEyesBlackTarget[3] = {4.921875f, 5.5078125f, 5.6953125f};

// Suit, headband and belt colour sets: customisable outfits take the
// player's colours, the others stay white with power 1.
struct ColourSet {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularPower = 1.0f;

    void CopyFrom(const UniformColour* c)
    {
        // A missing colour leaves the white, power 1 defaults in place.
        if (!c)
            return;
        for (int i = 0; i < 4; ++i) {
            colour[i] = c->colour[i];
            specular[i] = c->specular[i];
        }
        specularPower = c->specularPower;
    }
};

const OutfitEntry* FindOutfit(int32_t index)
{
    // The test for installed services is repeated in each of these helpers, so the renderer works
    // the same way with or without them.
    return g_character.services ? g_character.services->FindOutfit(index) : Customisation::FindOutfitByIndex(index);
}

bool PlayerCustomisation(SuitCustomisation& out)
{
    return g_character.services ? g_character.services->GetCustomisation(out) : GameRenderPlayerCustomisation(out);
}

int32_t ProfileOutfit()
{
    return g_character.services ? g_character.services->GetProfileOutfit() : GameRenderProfileOutfit();
}

bool IsLowEnd()
{
    return g_character.services && g_character.services->IsLowEndDevice();
}

bool Customisable(const SuitCustomisation& record)
{
    // An index with no table entry counts as not customisable, so such an outfit is drawn with the
    // white sets.
    const OutfitEntry* outfit = FindOutfit(record.outfit);
    return outfit && outfit->Customisable;
}

// Blends the three colour channels linearly and fixes alpha at 1. With base 1, target 1.640625 and
// h 0.5 the channel becomes 1.3203125; h 0 gives the base back.
void Lerp(SuitMaterialTarget& target, const char* material, const float base[3], const float to[3], float h)
{
    float value[4];
    for (int i = 0; i < 3; ++i)
        value[i] = base[i] + h * (to[i] - base[i]);
    value[3] = 1.0f;
    target.SetVector(material, "BASE_COLOUR", value);
}

} // namespace

void InstanceSuitMaterials::SetVector(const char* material, const char* parameter, const float value[4])
{
    m_instance.SetMaterialParameterVector(material, parameter, value);
}

void InstanceSuitMaterials::SetFloat(const char* material, const char* parameter, float value)
{
    m_instance.SetMaterialParameterFloat(material, parameter, value);
}

void GameRenderCharacter::SetServices(GameRenderCharacterServices* services)
{
    g_character.services = services;
}

void GameRenderCharacter::InitialiseFresnelParameters(TavShaderParameterBlock* block)
{
    // Without a block from the caller or from the backend the three parameters stay null, and
    // SetFresnelParameters then updates the cached values alone.
    if (!block)
        if (Tav3dShaderManagerBackend* backend = Tav3d::GetShaderManagerBackend())
            block = backend->GetParameterBlock();
    const char* names[3] = {"g_tumboFresnelMaxFactor", "g_tumboFresnelColour", "g_tumboFresnelMaxEdge"};
    for (int i = 0; i < 3; ++i)
        g_character.fresnel[i] = block ? TavShaderManager::GetParameter(names[i], block, nullptr) : nullptr;
    // The cache must differ from the first values so that they are written.
    g_character.fresnelMaxFactor = -1.0f;
    g_character.fresnelMaxEdge = -1.0f;
    const float colour[4] = {1.0f, 0.475f, 0.375f, 1.0f};
    SetFresnelParameters(0.6f, 1.0f, colour);
}

void GameRenderCharacter::SetFresnelParameters(float maxFactor, float maxEdge, const float colour[4])
{
    // The cache is updated even when the parameter is unbound. Binding later therefore needs the
    // cache reset that InitialiseFresnelParameters does, or an unchanged value would not reach the
    // new parameter.
    if (maxFactor != g_character.fresnelMaxFactor) {
        g_character.fresnelMaxFactor = maxFactor;
        if (g_character.fresnel[0])
            g_character.fresnel[0]->SetFloat(maxFactor);
    }
    if (g_character.fresnel[1])
        g_character.fresnel[1]->SetVector4(colour);
    if (maxEdge != g_character.fresnelMaxEdge) {
        g_character.fresnelMaxEdge = maxEdge;
        if (g_character.fresnel[2])
            g_character.fresnel[2]->SetFloat(maxEdge);
    }
}

TavShaderParameterInternal* GameRenderCharacter::GetFresnelParameter(int32_t which)
{
    return which >= 0 && which < 3 ? g_character.fresnel[which] : nullptr;
}

void GameRenderCharacter::PreloadSuits()
{
    // Set before the early return, because SetSuit reads the flag even when nothing is preloaded
    // here.
    g_character.suitsPersistent = !IsLowEnd();
    if (!g_character.suitsPersistent || !g_character.services)
        return;
    const std::span<const OutfitEntry> outfits = g_character.services->GetOutfits();
    for (const OutfitEntry& outfit : outfits)
        g_character.services->GetAsset(outfit.Asset.CStr(), true);
}

bool GameRenderCharacter::AreSuitsPersistent()
{
    return g_character.suitsPersistent;
}

GameRenderCharacter* GameRenderCharacter::Create(GameRenderCharacterBody& body)
{
    // The renderer holds a reference to the body, so the body must outlive it.
    auto* renderer = new GameRenderCharacter(body);
    const int32_t index = ProfileOutfit();
    if (const OutfitEntry* outfit = FindOutfit(index))
        SetSuit(renderer, outfit->Asset.CStr());
    else
        TavDebug::Printf("character renderer: no outfit %d in the outfit table; the character has no suit", index);
    return renderer;
}

void GameRenderCharacter::Destroy(GameRenderCharacter* renderer)
{
    // Frees the renderer object alone. The joint mapping belongs to the file-level state and is
    // freed by DestroyJointMapping or by the next SetSuit.
    delete renderer;
}

void GameRenderCharacter::SetSuit(GameRenderCharacter* renderer, const char* path)
{
    if (!renderer)
        return;
    GameRenderCharacterBody& body = renderer->m_body;
    // The old instance, mapping and face binding all refer to the old model, so they are let go
    // before the purge further down can unload it.
    if (body.GetFirstInstance(0))
        body.DestroyFirstInstance();
    DestroyJointMapping();
    g_character.face.Unbind();
    // The old suit goes unless it is kept.
    g_character.suit = nullptr;
    if (g_character.services)
        g_character.services->UnloadUnusedAssets();
    Tav3dDatabase* asset =
        g_character.services && path ? g_character.services->GetAsset(path, g_character.suitsPersistent) : nullptr;
    // Stored before the instance is attempted: a model that loads but lacks the node is still what
    // GetSuitAsset returns, although nothing is drawn.
    g_character.suit = asset;
    Tav3dInstance* instance = asset ? body.AddInstance(asset, kSuitNode) : nullptr;
    if (!instance) {
        TavDebug::Printf("character renderer: suit \"%s\" %s; the character is drawn without it", path ? path : "",
                         asset ? "has no ENVIRONMENT node" : "could not be loaded");
        return;
    }
    const KR::AnimRigDef* rig = g_character.services ? g_character.services->GetCharacterRig() : nullptr;
    // May be null, for instance when no rig joint fits the model. UpdateJointMappings then does
    // nothing and the suit is still drawn.
    g_character.mapping = GameRenderJointMapping::Create(rig, asset, instance);
    if (!g_character.face.Bind(instance))
        TavDebug::Printf("character renderer: suit \"%s\" has no face joints; its face stays as built", path);
}

void GameRenderCharacter::UpdateAnimations(GameRenderCharacter* renderer, [[maybe_unused]] float dt)
{
    // The time step is unused: the flash advances once per call, so its length is counted in
    // frames and not in seconds.
    if (!renderer)
        return;
    SuitCustomisation record;
    // Returning here or for a missing instance also holds the flash where it is; it goes on from
    // the same phase once both are available.
    if (!PlayerCustomisation(record))
        return;
    Tav3dInstance* instance = renderer->m_body.GetFirstInstance(0);
    if (!instance)
        return;
    InstanceSuitMaterials target(*instance);
    // The plain colours go first because the flash writes the same BASE_COLOUR parameters and has
    // to win. Rewriting them every frame also brings the cloth, headband and belt back once the
    // flash has ended.
    SetupSuitMaterials(target, record);
    ApplySuitMaterials(target, record);
}

void GameRenderCharacter::SetupSuitMaterials(SuitMaterialTarget& target, const SuitCustomisation& record)
{
    ColourSet suit, belt, headband;
    const bool customisable = Customisable(record);
    if (customisable) {
        suit.CopyFrom(record.suit);
        belt.CopyFrom(record.belt);
        headband.CopyFrom(record.headband);
    }
    const bool lowEnd = IsLowEnd();
    target.SetVector("COTTON_BASEMAT", "BASE_COLOUR", suit.colour);
    target.SetVector("SATINHEAD_BASEMAT", "BASE_COLOUR", headband.colour);
    target.SetVector("SATINBODY_BASEMAT", "BASE_COLOUR", belt.colour);
    target.SetVector("COTTON_BASEMAT", "SPECULAR_COLOUR", suit.specular);
    target.SetVector("SATINHEAD_BASEMAT", "SPECULAR_COLOUR", headband.specular);
    target.SetVector("SATINBODY_BASEMAT", "SPECULAR_COLOUR", belt.specular);
    if (!lowEnd) {
        target.SetFloat("COTTON_BASEMAT", "SPECULAR_POWER", suit.specularPower);
        target.SetFloat("SATINHEAD_BASEMAT", "SPECULAR_POWER", headband.specularPower);
        target.SetFloat("SATINBODY_BASEMAT", "SPECULAR_POWER", belt.specularPower);
        target.SetFloat("METALLIC_BASEMAT", "SPECULAR_POWER", kMetallicPower);
    } else {
        // Low-end devices get one power for all materials in place of four separate ones: 0.2 for
        // a customisable outfit, 0 for any other.
        target.SetFloat("*", "SPECULAR_POWER", customisable ? 0.2f : 0.0f);
    }
    // Black specular takes the highlight off the skin, whatever the outfit.
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    target.SetVector("TUMBO_SKIN", "SPECULAR_COLOUR", black);
}

void GameRenderCharacter::ApplySuitMaterials(SuitMaterialTarget& target, const SuitCustomisation& record)
{
    ColourSet suit, belt, headband;
    // Outfits with fixed colours flash six times as strongly: the first channel of the target is
    // 4.921875 for them and 0.8203125 for a customisable one.
    float gain = 6.0f;
    if (Customisable(record)) {
        suit.CopyFrom(record.suit);
        belt.CopyFrom(record.belt);
        headband.CopyFrom(record.headband);
        gain = 1.0f;
    }
    if (g_character.flashPhase < 0.0f)
        return;
    // The phase is advanced before it is used, so the first frame after StartFlash already shows
    // sin(0.25), about 0.25 of the way to the target. The peak is near the sixth frame, at 1.5
    // rad.
    const float phase = g_character.flashPhase + kFlashStep;
    // The thirteenth step reaches 3.25, just past pi, where the sine is about -0.11; the absolute
    // value keeps the blend from going below the base colour.
    const float h = std::fabs(std::sin(phase));
    // Passing pi ends the flash, but this last step is still drawn because h has been computed
    // already.
    g_character.flashPhase = phase > kPi ? -1.0f : phase;

    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = kFlashTarget[i] * gain;
    // The wildcard covers every material, so it must come first; the named writes after it replace
    // its value where a material has its own base or target.
    Lerp(target, "*", kWhite, t, h);
    Lerp(target, "COTTON_BASEMAT", suit.colour, t, h);
    Lerp(target, "SATINHEAD_BASEMAT", headband.colour, t, h);
    Lerp(target, "SATINBODY_BASEMAT", belt.colour, t, h);
    Lerp(target, "METALLIC_BASEMAT", kWhite, t, h);
    Lerp(target, "TUMBO_EYESWHITE", kWhite, kSkinTarget, h);
    Lerp(target, "TUMBO_SKIN", kWhite, kSkinTarget, h);
    Lerp(target, "TUMBO_EYESBLACK", kWhite, kEyesBlackTarget, h);
    Lerp(target, "TUMBO_EYEBROWS", kWhite, kSkinTarget, h);
    Lerp(target, "TUMBO_BODY", kWhite, kSkinTarget, h);
}

void GameRenderCharacter::UpdateJointMappings(GameRenderCharacter* renderer, const GameRenderJointPose& pose)
{
    if (!renderer || !g_character.mapping)
        return;
    // One mapping serves both passes, since it holds joint indices and no pointers into an
    // instance.
    for (int32_t pass = 0; pass < 2; ++pass)
        if (Tav3dInstance* instance = renderer->m_body.GetFirstInstance(pass))
            GameRenderJointMapping::Apply(g_character.mapping, instance, pose);
}

void GameRenderCharacter::UpdateFace(GameRenderCharacter* renderer, const GameRenderFace& face)
{
    if (!renderer)
        return;
    for (int32_t pass = 0; pass < 2; ++pass)
        g_character.face.Pose(renderer->m_body.GetFirstInstance(pass), face);
}

void GameRenderCharacter::DestroyJointMapping()
{
    GameRenderJointMapping::Destroy(g_character.mapping);
    // Cleared so that a second call, or a pose update before the next suit, finds no mapping.
    g_character.mapping = nullptr;
}

void GameRenderCharacter::StartFlash()
{
    // Also restarts a flash that is under way: at phase 2.0 it drops to 0 and the next update
    // draws 0.25.
    g_character.flashPhase = 0.0f;
}

float GameRenderCharacter::GetFlashPhase()
{
    return g_character.flashPhase;
}

Tav3dDatabase* GameRenderCharacter::GetSuitAsset()
{
    return g_character.suit;
}

const GameRenderJointMapping* GameRenderCharacter::GetJointMapping()
{
    return g_character.mapping;
}
