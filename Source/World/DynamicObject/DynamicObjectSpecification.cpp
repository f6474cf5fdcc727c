/*
 * Loads object specs from JSON and keeps them findable by path, name and shop item id. Initialise
 * first reads the manifest in a pass that registers specs without their models, then loads those
 * marked for preloading; other models come in when GetRenderAsset is called. The catalogue makes
 * and deletes the specs, while a shared load-order list serves the searches and the render
 * updates. Each spec keeps its parsed document, because many of its fields point into it.
 */
#include "DynamicObject/DynamicObjectSpecification.h"

#include "DynamicObject/BallSpecification.h"

#include "DynamicObject/CustomBehaviour.h"

#include "JsonHelpers.h"
#include "PhysicsBlueprintCatalogue.h"
#include "RenderCatalogues.h"
#include "ShoppingInventory.h"
#include "TavHashId.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The list does not own its specs: LoadAsset adds each one, and UnloadAsset takes it out before
// deleting it. While manifestPass is true, GetRenderAsset works out names but loads no models.
struct SpecificationState {
    std::vector<DynamicObjectSpecification*> loaded; // load order
    AudioEventList defaultAudio;
    bool manifestPass = false;
};

SpecificationState& State()
{
    static SpecificationState state;
    return state;
}

const TavJSONValue* ObjectOrNull(const TavJSONValue* root, const char* key)
{
    const TavJSONValue* value = nullptr;
    return JsonHelpers::GetObject(root, key, &value) ? value : nullptr;
}

// The text after the last "/" less its last four characters (a dot and a
// three-letter extension); a path without "/" is taken whole.
void NameFromScenePath(const TavStringT& scenePath, TavStringT& outName)
{
    const std::string path = scenePath.CStr();
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // "scenes/Crate.abc" gives "Crate". A file part of four characters or fewer has nothing before
    // its extension and gives an empty name.
    outName.AssignCString(file.size() > 4 ? file.substr(0, file.size() - 4).c_str() : "");
}

// Fetches only the empty slots, so renderers already found are kept and those cleared by
// ForgetRenderer are looked up again. Relies on renderers having the same length as rendererPaths.
void LoadRenderers(DynamicObjectSpecification& spec)
{
    for (size_t i = 0; i < spec.rendererPaths.size(); ++i) {
        if (!spec.renderers[i])
            spec.renderers[i] = RendererCatalogue::Get(spec.rendererPaths[i].CStr());
    }
}

} // namespace

// Sets what a spec has before its file is read. "Fluff" is not in the factory's type table, so an
// object whose file names no type comes out as kDecor.
DynamicObjectSpecification::DynamicObjectSpecification(const char* specPath)
{
    path.AssignCString(specPath ? specPath : "");
    factoryType.AssignCString("Fluff");
    cappingGroup = TavHashId("SuperLight").GetId();
}

DynamicObjectSpecification::~DynamicObjectSpecification() = default;

void DynamicObjectSpecification::Initialise(platform::physics::Physics* physics)
{
    // The new pointers are not kept here: the catalogues are reached through their static calls
    // and go away in Deinitialise. Both must exist before the manifest is read, as loading a spec
    // uses them.
    if (!DynamicObjectSpecCatalogue::GetInstance())
        new DynamicObjectSpecCatalogue;
    if (!PhysicsBlueprintCatalogue::GetInstance())
        new PhysicsBlueprintCatalogue(physics);
    SpecificationState& state = State();

    TavJSON audio;
    if (JsonHelpers::LoadFile(kDefaultAudioPath, &audio, 1, "Object default audio missing."))
        AudioEventList::Load(audio.GetRoot(), &state.defaultAudio);
    else
        std::fprintf(stderr, "Object default audio missing (%s): objects get none\n", kDefaultAudioPath);

    TavJSON manifest;
    if (!JsonHelpers::LoadFile(kManifestPath, &manifest, 1, nullptr)) {
        std::fprintf(stderr, "The entity manifest %s is missing: no object specs are registered\n",
                     kManifestPath);
        // Without a manifest the catalogues and the default sounds stay in place, so specs can
        // still be asked for by path.
        return;
    }
    const TavJSONValue* specs = nullptr;
    if (JsonHelpers::GetArray(manifest.GetRoot(), "Specs", &specs)) {
        // Registers every listed spec by name and item id without the cost of its model. The flag
        // must go down again before the preload below, or GetRenderAsset would return null for
        // each entry.
        state.manifestPass = true;
        for (size_t i = 0; i < specs->count; ++i) {
            if (specs->values[i]->type == kTavJSONString)
                GetSpecification(specs->values[i]->string);
        }
        state.manifestPass = false;
    }
    // Preload entries are names, not paths, so this can only follow the pass that registers the
    // specs. Their models are marked to survive purges.
    const TavJSONValue* preload = nullptr;
    if (JsonHelpers::GetArray(manifest.GetRoot(), "PreLoad", &preload)) {
        for (size_t i = 0; i < preload->count; ++i) {
            if (preload->values[i]->type != kTavJSONString)
                continue;
            if (DynamicObjectSpecification* spec = FindByName(preload->values[i]->string))
                GetRenderAsset(spec, true);
        }
    }
}

void DynamicObjectSpecification::Deinitialise()
{
    // Object specs first: they point into the blueprints.
    DynamicObjectSpecCatalogue::Destroy();
    PhysicsBlueprintCatalogue::Destroy();
    // The state is a static that outlives the catalogues, so it is emptied by hand and a later
    // Initialise starts afresh.
    SpecificationState& state = State();
    state.loaded.clear();
    state.defaultAudio.Clear();
    state.manifestPass = false;
}

DynamicObjectSpecification* DynamicObjectSpecification::GetSpecification(const char* specPath)
{
    // The cast back from void* holds because LoadAsset makes nothing but
    // DynamicObjectSpecification objects.
    return static_cast<DynamicObjectSpecification*>(DynamicObjectSpecCatalogue::GetAsset(specPath));
}

// If two specs share a name, the one loaded first is found. Names are taken from the scene path in
// GetRenderAsset, so one without a scene gets none from there; refusing an empty search keeps such
// specs from matching.
DynamicObjectSpecification* DynamicObjectSpecification::FindByName(const char* specName)
{
    if (!specName || !*specName)
        return nullptr;
    for (DynamicObjectSpecification* spec : State().loaded) {
        if (std::strcmp(spec->name.CStr(), specName) == 0)
            return spec;
    }
    return nullptr;
}

DynamicObjectSpecification* DynamicObjectSpecification::FindByItemId(const char* id)
{
    if (!id)
        return nullptr;
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Any id with "balloon" in it, in any case, leads to the one balloon spec: "RedBalloon_02"
    // gives "ST_Balloon". If that spec is not loaded the answer is null, with no search by id.
    // Other ids must match exactly, case included.
    if (lower.find("balloon") != std::string::npos)
        return FindByName("ST_Balloon");
    for (DynamicObjectSpecification* spec : State().loaded) {
        if (std::strcmp(spec->shop.id.CStr(), id) == 0)
            return spec;
    }
    return nullptr;
}

namespace {

// The render manager's model catalogue (it lives below the world): the model
// at the path, loaded on first use, kept through purges when persistent.
Tav3dDatabase* CatalogueAsset(const char* path, bool persistent)
{
    Tav3dDatabase* database = RenderAssetCatalogue::Get(path);
    if (database && persistent)
        RenderAssetCatalogue::SetKeep(path, true);
    return database;
}

} // namespace

// Loads the model on first request, fetches it again after MarkRenderAssetDirty, and otherwise
// returns the pointer it holds. The persistent flag counts only on the first load;
// SetRenderAssetPersistent changes it afterwards.
Tav3dDatabase* DynamicObjectSpecification::GetRenderAsset(DynamicObjectSpecification* spec, bool persistent)
{
    if (!spec)
        return nullptr;
    if (!spec->renderAsset) {
        // The name is set before the early return below, which is how specs become findable by
        // name during the manifest pass.
        NameFromScenePath(spec->scenePath, spec->name);
        if (State().manifestPass || spec->scenePath.IsEmpty())
            return nullptr;
        LoadRenderers(*spec);
        spec->renderAsset = CatalogueAsset(spec->scenePath.CStr(), persistent);
        spec->renderAssetDirty = false;
        // Runs only when the model is first loaded, and needs the blueprint, so LoadSpecification
        // resolves physics before the scene.
        if (spec->renderAsset && spec->physicsBlueprint)
            spec->physicsBlueprint->PrepareMeshes(*spec->renderAsset);
    } else if (spec->renderAssetDirty) {
        LoadRenderers(*spec);
        // Passing false does not end persistence: CatalogueAsset only ever turns the keep flag on,
        // so an earlier request stands.
        spec->renderAsset = CatalogueAsset(spec->scenePath.CStr(), false);
        spec->renderAssetDirty = false;
    }
    return spec->renderAsset;
}

// Only raises a flag; the new pointer is fetched when GetRenderAsset is next called. Several specs
// may share a model, so the whole list is searched.
void DynamicObjectSpecification::MarkRenderAssetDirty(const Tav3dDatabase* asset)
{
    for (DynamicObjectSpecification* spec : State().loaded) {
        if (spec->renderAsset == asset)
            spec->renderAssetDirty = true;
    }
}

// Empties each slot that holds the renderer, so no spec keeps a pointer to it. The slots fill
// again when LoadRenderers next runs, on a first load or a refresh.
void DynamicObjectSpecification::ForgetRenderer(const Tav3dMaterialRenderer* renderer)
{
    for (DynamicObjectSpecification* spec : State().loaded) {
        for (Tav3dMaterialRenderer*& slot : spec->renderers) {
            if (slot == renderer)
                slot = nullptr;
        }
    }
}

// The flag is kept by scene path, so specs that share a scene share it too.
void DynamicObjectSpecification::SetRenderAssetPersistent(DynamicObjectSpecification* spec, bool persistent)
{
    if (spec && !spec->scenePath.IsEmpty())
        RenderAssetCatalogue::SetKeep(spec->scenePath.CStr(), persistent);
}

const AudioEventList& DynamicObjectSpecification::GetDefaultObjectAudio()
{
    return State().defaultAudio;
}

const std::vector<DynamicObjectSpecification*>& DynamicObjectSpecification::GetLoaded()
{
    return State().loaded;
}

const char* DynamicObjectSpecification::GetItemIdForName(const char* specName)
{
    const DynamicObjectSpecification* spec = FindByName(specName);
    // A spec whose shopping block lacks one of the required keys counts as having no item id. The
    // text belongs to the spec and goes with it.
    return spec && spec->shop.valid ? spec->shop.id.CStr() : nullptr;
}

const char* DynamicObjectSpecification::GetFactoryTypeForItemId(const char* itemId)
{
    const DynamicObjectSpecification* spec = FindByItemId(itemId);
    return spec ? spec->factoryType.CStr() : nullptr;
}

const ObjectLives* DynamicObjectSpecification::FindLivesByItemId(const char* itemId)
{
    const DynamicObjectSpecification* spec = FindByItemId(itemId);
    // Points into the spec itself, so it is good only until that spec is unloaded.
    return spec ? &spec->lives : nullptr;
}

namespace {
uint32_t g_loadRevision = 0;
} // namespace

uint32_t DynamicObjectSpecification::GetLoadRevision()
{
    return g_loadRevision;
}

// Fills the spec from its document; the stored section pointers are valid only as long as that
// document is. Root is null when the file could not be read, and the spec then goes on with its
// defaults. The order counts in places: properties before waypoint monitoring, and physics before
// locators and scene.
void DynamicObjectSpecification::LoadSpecification(const TavJSONValue* root)
{
    ++g_loadRevision;
    physicsData = ObjectOrNull(root, "PHYSICS_DATA");
    perpetualMotionData = ObjectOrNull(physicsData, "Motion");
    PerpetualMotionData::Load(perpetualMotionData, perpetualMotion);
    interactionData = ObjectOrNull(root, "INTERACTION_DATA");
    const TavJSONValue* groups = nullptr;
    if (JsonHelpers::GetArray(root, "GROUPS", &groups)) {
        for (size_t i = 0; i < groups->count; ++i) {
            if (groups->values[i]->type == kTavJSONString)
                labels.push_back(TavHashId(groups->values[i]->string).GetId());
        }
    }
    if (const TavJSONValue* audioData = ObjectOrNull(root, "AUDIO_DATA"))
        AudioEventList::Load(audioData, &audio);
    JsonHelpers::GetString(root, "Properties", &properties);
    JsonHelpers::GetString(root, "FactoryType", &factoryType);
    // The default goes in before the lookup, so a file without the key still hashes a real group
    // name.
    TavStringT capping("SuperLight");
    JsonHelpers::GetString(root, "ObjectCappingGroup", &capping);
    cappingGroup = TavHashId(capping.CStr()).GetId();
    JsonHelpers::GetString(root, "RepairType", &repairType);
    JsonHelpers::GetBool(root, "Indestructible", &indestructible);
    JsonHelpers::GetBool(root, "Interesting", &interesting);
    JsonHelpers::GetBool(root, "AttachBalloons", &attachBalloons);
    TavStringT weight;
    if (JsonHelpers::GetString(root, "WeightClass", &weight)) {
        // The names must match exactly. Another word, such as "Medium", gives kWeightNone, while a
        // missing key leaves the class as it was.
        weightClass = std::strcmp(weight.CStr(), "SuperLight") == 0 ? kWeightSuperLight
                      : std::strcmp(weight.CStr(), "Light") == 0    ? kWeightLight
                      : std::strcmp(weight.CStr(), "Heavy") == 0    ? kWeightHeavy
                                                                    : kWeightNone;
    }
    // Animals are monitored by default and the file's own key may then override it. The whole text
    // has to be "Animal": "Animal,Small" does not count.
    waypointMonitoring = std::strcmp(properties.CStr(), "Animal") == 0;
    JsonHelpers::GetBool(root, "WaypointMonitoring", &waypointMonitoring);
    JsonHelpers::GetBool(root, "HotspotsDisabled", &hotspotsDisabled);
    JsonHelpers::GetBool(root, "Climbable", &climbable);
    JsonHelpers::GetBool(root, "IgnoreJumpingOnThisObject", &ignoreJumpingOnThisObject);
    JsonHelpers::GetBool(root, "AttackWhenTapped", &attackWhenTapped);
    JsonHelpers::GetBool(root, "Hideable", &hideable);
    JsonHelpers::GetBool(root, "CastsShadow", &castsShadow);
    JsonHelpers::GetBool(root, "IsSerialised", &isSerialised);
    JsonHelpers::GetBool(root, "TestItem", &testItem);
    navData = ObjectOrNull(root, "NAV_DATA");
    NavData::Load(navData, nav);
    if (const TavJSONValue* shopping = ObjectOrNull(root, "SHOPPING_DATA")) {
        const bool category = JsonHelpers::GetString(shopping, "category", &shop.category) != 0;
        const bool id = JsonHelpers::GetString(shopping, "id", &shop.id) != 0;
        const bool repairable = JsonHelpers::GetBool(shopping, "repairable", &shop.repairable) != 0;
        JsonHelpers::GetBool(shopping, "infinite", &shop.infinite);
        // What counts is that the three keys are present, not what they say: an item with
        // repairable set to false is still valid. Only valid items are entered in the shopping
        // inventory.
        shop.valid = category && id && repairable;
        if (shop.valid)
            ShoppingInventory::SetItemSpecName(path.CStr(), shop.id.CStr());
    }
    if (const TavJSONValue* ui = ObjectOrNull(root, "UI_DATA"))
        JsonHelpers::GetString(ui, "itemIconPath", &shop.itemIconPath);
    placementData = ObjectOrNull(root, "PLACEMENT_DATA");
    PlacementData::Load(placementData, placement);
    hittableData = ObjectOrNull(root, "HITTABLE_DATA");
    hittable = HittableData::Load(hittableData);
    grabbableData = ObjectOrNull(root, "GRABBABLE_DATA");
    hammerspaceData = ObjectOrNull(root, "HAMMERSPACE_DATA");
    customGrabPointData = ObjectOrNull(root, "CUSTOMGRABPOINT_DATA");
    durabilityData = ObjectOrNull(root, "DURABILITY_DATA");
    ObjectLives::Load(&lives, ObjectOrNull(root, "USAGE_DATA"));
    JsonHelpers::GetFloat(root, "ProdForce", &prodForce);
    hintsData = ObjectOrNull(root, "HINTS_DATA");
    droppableData = ObjectOrNull(root, "DROPPABLE_DATA");
    customBehaviourData = ObjectOrNull(root, "CUSTOM_BEHAVIOUR_DATA");
    customBehaviour = customBehaviourData ? std::make_unique<CustomBehaviourSpec>(customBehaviourData) : nullptr;

    TavStringT physicsPath;
    if (JsonHelpers::GetString(root, "PHYSICS_PATH", &physicsPath)) {
        // The object's physics data is handed to the catalogue around the lookup, as Get takes
        // only a path. It is reset afterwards so that the next blueprint does not pick up this
        // object's data.
        PhysicsBlueprintCatalogue::SetCurrentPhysicsData(physicsData);
        physicsBlueprint = PhysicsBlueprintCatalogue::Get(physicsPath.CStr());
        PhysicsBlueprintCatalogue::SetCurrentPhysicsData(nullptr);
    }
    TavStringT locatorPath;
    // Locators need a blueprint to read them. The hotspot data goes on after them, and is applied
    // even when the locator file itself fails to load.
    if (physicsBlueprint && JsonHelpers::GetString(root, "LOCATOR_PATH", &locatorPath)) {
        TavJSON locatorFile;
        if (JsonHelpers::LoadFile(locatorPath.CStr(), &locatorFile, 0, nullptr))
            physicsBlueprint->LoadLocators(locatorFile.GetRoot(), locators);
        physicsBlueprint->ApplyHotspotsData(root, locators);
    }
    if (JsonHelpers::GetString(root, "SCENE_PATH", &scenePath)) {
        const TavJSONValue* paths = nullptr;
        if (JsonHelpers::GetArray(root, "RENDERER_PATHS", &paths)) {
            for (size_t i = 0; i < paths->count; ++i) {
                TavStringT rendererPath;
                // An entry that is not a string still takes a place, which keeps the list in step
                // with the indices of the file.
                TavJSON::ValueGetString(paths->values[i], &rendererPath);
                rendererPaths.push_back(std::move(rendererPath));
            }
            // Gives one empty slot per path. It must come before GetRenderAsset, whose
            // LoadRenderers indexes both lists together.
            renderers.assign(rendererPaths.size(), nullptr);
        }
        GetRenderAsset(this, false);
    }
    if (const TavJSONValue* renderableData = ObjectOrNull(root, "RENDERABLE_DATA")) {
        const TavJSONValue* effects = nullptr;
        if (JsonHelpers::GetArray(renderableData, "Effects", &effects)) {
            for (size_t i = 0; i < effects->count; ++i) {
                TavStringT effectName;
                // An effect may be a plain string or an object with a "Name". An entry that is
                // neither is skipped, so the name list can be shorter than the array.
                if (TavJSON::ValueGetString(effects->values[i], &effectName) ||
                    JsonHelpers::GetString(effects->values[i], "Name", &effectName))
                    renderable.effectNames.push_back(std::move(effectName));
            }
            // The loader is plugged in from outside. Without one only the names are kept.
            if (RenderableData::EffectsLoader loader = RenderableData::GetEffectsLoader())
                renderable.effects = loader(effects);
        }
        JsonHelpers::GetBool(renderableData, "Visible", &renderable.visible);
    }
}

namespace {
RenderableData::EffectsLoader g_effectsLoader = nullptr;
} // namespace

void RenderableData::SetEffectsLoader(EffectsLoader loader)
{
    g_effectsLoader = loader;
}

RenderableData::EffectsLoader RenderableData::GetEffectsLoader()
{
    return g_effectsLoader;
}

void* DynamicObjectSpecCatalogue::LoadAsset(const char* name)
{
    auto* spec = new DynamicObjectSpecification(name);
    const bool read = JsonHelpers::LoadFile(name, &spec->document, 0, nullptr) != 0;
    // The document is read into the spec rather than a local, because LoadSpecification stores
    // pointers into it. A file that cannot be read still yields a spec, so a returned pointer does
    // not prove that the file exists.
    spec->LoadSpecification(read ? spec->document.GetRoot() : nullptr);
    // Listed only once it is filled, so searches made during the load do not find a half-read
    // spec.
    State().loaded.push_back(spec);
    BallSpecification::OnSpecificationLoaded(*spec);
    return spec;
}

void DynamicObjectSpecCatalogue::UnloadAsset(void* asset)
{
    auto* spec = static_cast<DynamicObjectSpecification*>(asset);
    std::vector<DynamicObjectSpecification*>& loaded = State().loaded;
    // Leaves the list first, so searches no longer return it, and BallSpecification is told while
    // the spec can still be read.
    loaded.erase(std::remove(loaded.begin(), loaded.end(), spec), loaded.end());
    BallSpecification::OnSpecificationUnloaded(*spec);
    delete spec;
}
