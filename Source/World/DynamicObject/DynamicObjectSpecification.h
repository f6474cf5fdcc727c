#pragma once

// The shared description of one kind of world object, read from a ".spec"
// JSON file: its physics blueprint and locators, its 3D model and renderers,
// its labels, audio, type, flags, shop data and the data blocks of its
// optional components. Object specs live in their catalogue under their
// file path and are loaded on first request; the entity manifest names the
// ones registered at start-up and those whose models load at once.
//
// Start-up runs on the Initialise Game worker, later requests on the main
// thread; nothing here is locked.

#include "Audio/AudioEventList.h"
#include "DynamicObject/HittableData.h"
#include "DynamicObject/NavData.h"
#include "DynamicObject/PerpetualMotion.h"
#include "DynamicObject/PlacementData.h"
#include "ObjectUsage.h"
#include "PhysicsBlueprint.h"
#include "UtilAssetCatalogue.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CustomBehaviourSpec;
struct TavJSONValue;
class Tav3dDatabase;
struct Tav3dMaterialRenderer;

// An object spec's renderable settings: the names of its object effects
// (the effects themselves are made by the effect factory) and its visibility.
struct RenderableData {
    std::vector<TavStringT> effectNames;
    bool visible = true;
    // The render layer's record of the effects (its templates), made from
    // the "Effects" array by the loader the render layer installs; empty
    // without one.
    std::shared_ptr<void> effects;
    using EffectsLoader = std::shared_ptr<void> (*)(const TavJSONValue* effects);
    static void SetEffectsLoader(EffectsLoader loader);
    static EffectsLoader GetEffectsLoader();
};

struct SpecificationShopData {
    TavStringT category;
    TavStringT id;
    bool repairable = false;
    bool valid = false; // category, id and repairable were all read
    bool infinite = false;
    TavStringT itemIconPath; // UI_DATA "itemIconPath"
};

class DynamicObjectSpecification {
public:
    enum WeightClass : int32_t { kWeightNone = 0, kWeightSuperLight = 1, kWeightLight = 2, kWeightHeavy = 3 };

    inline static constexpr const char* kManifestPath = "Media/Objects/EntityManifest.json";
    inline static constexpr const char* kDefaultAudioPath = "Media/Objects/DefaultObjectAudio.json";

    explicit DynamicObjectSpecification(const char* path);
    virtual ~DynamicObjectSpecification();
    DynamicObjectSpecification(const DynamicObjectSpecification&) = delete;
    DynamicObjectSpecification& operator=(const DynamicObjectSpecification&) = delete;

    // Creates both catalogues, reads the default object audio, then the
    // manifest: every "Specs" path is loaded (without render assets), then
    // every "PreLoad" name loads its render asset as persistent. Materials
    // are made through `physics` (null: the engine's).
    static void Initialise(platform::physics::Physics* physics = nullptr);
    // Destroys both catalogues (every object spec and blueprint) and
    // empties the default object audio.
    static void Deinitialise();

    // The object spec at the path, loaded on first request; null without a
    // catalogue.
    static DynamicObjectSpecification* GetSpecification(const char* path);
    // The first loaded object spec of that name; null when none (an empty
    // name matches nothing).
    static DynamicObjectSpecification* FindByName(const char* name);
    // "balloon" in any letter case anywhere in the id: the one named
    // "ST_Balloon"; else the first whose shop id equals.
    static DynamicObjectSpecification* FindByItemId(const char* id);
    // The render asset, loaded on first use or refreshed when marked dirty.
    static Tav3dDatabase* GetRenderAsset(DynamicObjectSpecification* spec, bool persistent);
    static void MarkRenderAssetDirty(const Tav3dDatabase* asset);
    static void ForgetRenderer(const Tav3dMaterialRenderer* renderer);
    static void SetRenderAssetPersistent(DynamicObjectSpecification* spec, bool persistent);
    static const AudioEventList& GetDefaultObjectAudio();
    // Every loaded object spec, in load order.
    static const std::vector<DynamicObjectSpecification*>& GetLoaded();

    // Reads the parsed file into the object spec (the loader's step).
    void LoadSpecification(const TavJSONValue* root);
    // Counts LoadSpecification calls: a change means some object spec may
    // read differently (its capping group, say).
    static uint32_t GetLoadRevision();

    // Shortcuts for the inventory and the hints: the shop item id of the
    // object spec of that name, the type and the lives settings of the
    // object spec of that shop item id (null when none).
    static const char* GetItemIdForName(const char* name);
    static const char* GetFactoryTypeForItemId(const char* itemId);
    static const ObjectLives* FindLivesByItemId(const char* itemId);

    PhysicsBlueprint* physicsBlueprint = nullptr; // shared, not owned
    // This object spec's own locators on the blueprint (the object's build
    // copies these, never another object spec's).
    PhysicsLocatorSet locators;
    Tav3dDatabase* renderAsset = nullptr;
    bool renderAssetDirty = false;
    std::vector<Tav3dMaterialRenderer*> renderers;
    TavStringT path;
    TavStringT name;
    TavStringT scenePath;
    TavStringT properties;
    std::vector<TavStringT> rendererPaths;
    TavJSON document;
    const TavJSONValue* physicsData = nullptr;
    RenderableData renderable;
    const TavJSONValue* interactionData = nullptr;
    bool indestructible = false;
    bool attachBalloons = true;
    bool castsShadow = true;
    bool testItem = false;
    bool interesting = true;
    bool isSerialised = true;
    std::vector<uint32_t> labels;
    AudioEventList audio;
    SpecificationShopData shop;
    // The component blocks, read by their components.
    const TavJSONValue* navData = nullptr;
    const TavJSONValue* hittableData = nullptr;
    HittableData hittable; // read from hittableData
    const TavJSONValue* grabbableData = nullptr;
    const TavJSONValue* hammerspaceData = nullptr;
    const TavJSONValue* placementData = nullptr;
    const TavJSONValue* customGrabPointData = nullptr;
    const TavJSONValue* durabilityData = nullptr;
    ObjectLives lives;
    const TavJSONValue* perpetualMotionData = nullptr;
    // The navigation, placement and perpetual-motion blocks as read.
    NavData nav;
    PlacementData placement;
    PerpetualMotionData perpetualMotion;
    const TavJSONValue* hintsData = nullptr;
    const TavJSONValue* droppableData = nullptr;
    const TavJSONValue* customBehaviourData = nullptr;
    // Built from customBehaviourData when the object spec has one.
    std::unique_ptr<CustomBehaviourSpec> customBehaviour;
    TavStringT factoryType;
    uint32_t cappingGroup = 0;
    TavStringT repairType;
    int32_t weightClass = kWeightNone;
    bool waypointMonitoring = false;
    bool hotspotsDisabled = false;
    bool climbable = false;
    bool ignoreJumpingOnThisObject = false;
    bool attackWhenTapped = false;
    bool hideable = true;
    float prodForce = 500.0f;
};

class DynamicObjectSpecCatalogue : public UtilAssetCatalogue<DynamicObjectSpecCatalogue> {
public:
    DynamicObjectSpecCatalogue() = default;
    ~DynamicObjectSpecCatalogue() override = default;
    // Creates and loads an object spec (a missing or unparsable file gives
    // one with every default).
    void* LoadAsset(const char* name) override;
    void UnloadAsset(void* asset) override;
};
