#pragma once

// Draws the player character: one instance, the "ENVIRONMENT" node of the
// current suit's model, driven by one joint mapping from the character's
// animation rig. Every frame it colours the suit's materials from the
// player's customisation, flashes the whole character for 13 frames after an
// XP orb is collected, and it owns the character's fresnel parameters. There
// is one character renderer: the suit model, the joint mapping, the flash and
// the fresnel values are file-level state. Main thread.
//
// The renderer's instances belong to the renderable that draws them
// (GameRenderCharacterBody), and the render manager's asset catalogue, the
// animation rig, the customisation and the device class come through
// GameRenderCharacterServices: both are installed by the game above this
// library.

#include "CharacterFace.h"
#include "Customisation.h"

#include <cstdint>
#include <span>

class Tav3dDatabase;
class Tav3dInstance;
struct GameRenderJointPose;
struct TavShaderParameterBlock;
struct TavShaderParameterInternal;

namespace KR {
struct AnimRigDef;
}

// The player's suit, belt and headband colours (not owned; null: white with
// power 1) and the outfit worn (its position in the outfit table). Pointers,
// so that the per-frame update copies nothing.
struct SuitCustomisation {
    const UniformColour* suit = nullptr;
    const UniformColour* belt = nullptr;
    const UniformColour* headband = nullptr;
    int32_t outfit = 0;
};

// Material parameter writes by material name ('*' matches every material);
// a Tav3dInstance in the game (InstanceSuitMaterials).
class SuitMaterialTarget {
public:
    virtual ~SuitMaterialTarget() = default;
    virtual void SetVector(const char* material, const char* parameter, const float value[4]) = 0;
    virtual void SetFloat(const char* material, const char* parameter, float value) = 0;
};

class InstanceSuitMaterials : public SuitMaterialTarget {
public:
    explicit InstanceSuitMaterials(Tav3dInstance& instance) : m_instance(instance) {}
    void SetVector(const char* material, const char* parameter, const float value[4]) override;
    void SetFloat(const char* material, const char* parameter, float value) override;

private:
    Tav3dInstance& m_instance;
};

// The renderable that holds the character's instances (pass 0 the opaque
// pass, pass 1 the other).
class GameRenderCharacterBody {
public:
    virtual ~GameRenderCharacterBody() = default;
    // The first instance of the pass, or null.
    virtual Tav3dInstance* GetFirstInstance(int32_t pass) = 0;
    virtual void DestroyFirstInstance() = 0;
    // An instance of the model's node added to the renderable, or null when
    // the model has no such node.
    virtual Tav3dInstance* AddInstance(Tav3dDatabase* asset, const char* node) = 0;
};

// The player's CharacterUniform (its colours and applied outfit); false
// without a player uniform.
bool GameRenderPlayerCustomisation(SuitCustomisation& out);
// The outfit the profile's customisation record stores (0 without a profile).
int32_t GameRenderProfileOutfit();
// Customisation's outfit table.
std::span<const OutfitEntry> GameRenderOutfits();

// What the character renderer asks of the systems around it, implemented
// once by the game; tests replace it.
class GameRenderCharacterServices {
public:
    virtual ~GameRenderCharacterServices() = default;

    // The render manager's asset catalogue: a model by path (null when it
    // cannot be loaded), kept through purges when persistent; and the purge.
    virtual Tav3dDatabase* GetAsset(const char* path, bool persistent) = 0;
    virtual void UnloadUnusedAssets() = 0;
    // The character animation rig (the first rig of the animation asset
    // table), or null.
    virtual const KR::AnimRigDef* GetCharacterRig() = 0;
    // The player character's customisation; false when the world has no
    // character.
    virtual bool GetCustomisation(SuitCustomisation& out) = 0;
    // The outfit the profile stores.
    virtual int32_t GetProfileOutfit() = 0;
    virtual bool IsLowEndDevice() = 0;
    // The outfit table.
    virtual const OutfitEntry* FindOutfit(int32_t index) = 0;
    virtual std::span<const OutfitEntry> GetOutfits() = 0;
};

class GameRenderCharacter {
public:
    static constexpr const char* kSuitNode = "ENVIRONMENT";
    // Frames of one XP flash: the phase steps 0.25 rad a frame up to pi.
    static constexpr float kFlashStep = 0.25f;

    // Not owned; they outlive their installation. Null: none, so no model
    // is loaded or purged, no rig, a device not low-end, and the player's
    // customisation, the profile's outfit and the outfit table are read
    // directly (GameRenderPlayerCustomisation, GameRenderProfileOutfit,
    // Customisation's table).
    static void SetServices(GameRenderCharacterServices* services);

    // Binds "g_tumboFresnelMaxFactor", "g_tumboFresnelColour" and
    // "g_tumboFresnelMaxEdge" (in `block`, null: the 3D parameter block) and
    // sets 0.6, (1.0, 0.475, 0.375, 1.0) and 1.0.
    static void InitialiseFresnelParameters(TavShaderParameterBlock* block = nullptr);
    // Each float written only when it differs from the value last set; the
    // colour always.
    static void SetFresnelParameters(float maxFactor, float maxEdge, const float colour[4]);
    static TavShaderParameterInternal* GetFresnelParameter(int32_t which); // 0 factor, 1 colour, 2 edge

    // Suits are kept loaded unless the device is low-end; then no suit is
    // preloaded. Otherwise every outfit's model is loaded, kept, in table
    // order.
    static void PreloadSuits();
    static bool AreSuitsPersistent();

    // The renderer over its body (not owned), wearing the outfit the profile
    // stores. Destroy with Destroy (null ignored).
    static GameRenderCharacter* Create(GameRenderCharacterBody& body);
    static void Destroy(GameRenderCharacter* renderer);
    // Replaces the instance and the joint mapping with the suit at `path`.
    // A model that does not load or lacks the "ENVIRONMENT" node leaves the
    // renderer without an instance and without a mapping (logged).
    static void SetSuit(GameRenderCharacter* renderer, const char* path);
    // Once a frame: the suit's colours, then one step of the flash (nothing
    // without a character or an instance).
    static void UpdateAnimations(GameRenderCharacter* renderer, float dt);
    static void SetupSuitMaterials(SuitMaterialTarget& target, const SuitCustomisation& record);
    static void ApplySuitMaterials(SuitMaterialTarget& target, const SuitCustomisation& record);
    // The rig pose onto the first instance of pass 0 and, when there is
    // one, of pass 1.
    static void UpdateJointMappings(GameRenderCharacter* renderer, const GameRenderJointPose& pose);
    // The face (pupils, lids, expression) onto the same instances, before
    // UpdateJointMappings recomputes their world transforms. A suit without
    // face joints keeps its built face.
    static void UpdateFace(GameRenderCharacter* renderer, const GameRenderFace& face);
    static void DestroyJointMapping();

    // The XP orb pickup starts a flash; -1 means no flash.
    static void StartFlash();
    static float GetFlashPhase();
    static Tav3dDatabase* GetSuitAsset();
    static const class GameRenderJointMapping* GetJointMapping();
    GameRenderCharacterBody& GetBody() { return m_body; }

private:
    explicit GameRenderCharacter(GameRenderCharacterBody& body) : m_body(body) {}
    GameRenderCharacterBody& m_body;
};
