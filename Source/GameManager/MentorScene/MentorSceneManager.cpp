/*
 * Runs the belt ceremony from one file-wide scene record that the functions and the animation
 * callbacks share. Initialise picks the animations, creates the figures, grants the belt item and
 * hides the sub-screens; Update advances the figures and starts the belt once the Tumbo's network
 * reaches its end switch; Render draws the result and puts the graphics state back. Markup events
 * from the Tumbo's network trigger the photo and the return to the main game state. Exit must
 * follow Initialise, since it releases the figures, withdraws the shadow casters and brings the
 * sub-screens back.
 */
#include "MentorScene/MentorSceneManager.h"

#include "Customisation.h"
#include "AnimNetworkIdsBelt.h"
#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkInstance.h"
#include "GameAnimNetworkTypeManager.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "TavKinetra.h"
#include "GameRender.h"
#include "GameStates.h"
#include "ProfileSource.h"
#include "UserProfile.h"
#include "TavString.h"
#include "InventoryManager.h"
#include "NIS/NISCharacter.h"
#include "NIS/NISTumbo.h"
#include "Progression.h"
#include "ShoppingInventory.h"
#include "SocialNetworkingManager.h"
#include "HudLink.h"
#include "SubScreenCamera.h"
#include "SubScreenCurrency.h"
#include "SubScreenInventory.h"
#include "SubScreenQuests.h"
#include "SubScreenXP.h"
#include "UICanvas.h"
#include "TavDictionary.h"
#include "TavRandom.h"
#include "Shadow/RenderShadow.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "TavDebug.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"
#include "TavTexture.h"
#include "Timer/GameTime.h"
#include "internal/SceneDrawing.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kGroundPath = "Media/Environment/MentorScene/ST_LevelUpGround_01.bof";
constexpr const char* kGroundNode = "ENVIRONMENT";
constexpr const char* kAnimationsPath = "Media/GlobalData/BeltAnimations.json";
constexpr const char* kBackgroundHD = "Media/Environment/MentorScene/MentorBG_asset_HD.jpg";
constexpr const char* kBackgroundSD = "Media/Environment/MentorScene/MentorBG_asset_SD.pvr";
constexpr const char* kMentorPath = "Media/Characters/Mentor/SK_Mentor.bof";
constexpr const char* kBeltPath = "Media/Characters/Belt/SK_Belt.bof";
// Used for two figures: on the Tumbo's network it ends the scene, on the belt's it makes the belt
// visible.
constexpr int32_t kEndEvent = 100;
// First of eight photo events, 101 to 108; Initialise listens for just one of them per ceremony.
constexpr int32_t kPhotoEventBase = 101;
constexpr int32_t kMainGameState = 1;
// The camera's tilt about x (2.025 degrees) and its place.
constexpr float kTiltCos = 0.9993755f;
constexpr float kTiltSin = 0.035335563f;
constexpr float kCameraPosition[3] = {-0.36766f, 1.09872f, 7.14791f};
// In radians and measured across the width: about 12.24 degrees to each side. GetCamera derives
// the vertical scale from it.
constexpr float kHalfFieldOfView = 0.21362831f;
// Depth terms of the scene's projection (near 0.25, far 170).
constexpr float kDepthScale = -1.00295f;
constexpr float kDepthOffset = -0.501475f;
// The scene's own light: white from above and in front, over a grey ambient;
// the ground's shadows are that much lighter.
constexpr float kLightDirection[3] = {0.4472136f, -0.8944272f, 0.0f};
constexpr float kAmbient = 0.555f;
constexpr float kShadowAmbient = 0.55f;
// Where the two stand on the ground, facing the camera: the Tumbo on the
// picture's left, the mentor on its right, the belt's model held between.
constexpr float kTumboPlacement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.75f, 0, 0, 1};
// Elements 12 to 14 hold the translation and the rest is the identity. GetMentorPosition and
// GetTumboPosition rely on that, because they add the translation without rotating the hip.
constexpr float kMentorPlacement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f, 0, 0, 1};

TavMemoryId& MemoryId()
{
    // Built on the first call, so it does not depend on the order in which file-level objects are
    // constructed.
    static TavMemoryId s_id("LevelUpManager");
    return s_id;
}

// The callbacks are registered with a null user pointer, so they can reach the scene only through
// the global instance of this record. Initialise resets the fields one by one, not as a whole,
// because ceremonyMode and game are set beforehand and must survive it.
struct Scene {
    int32_t ceremonyMode = 0;
    NISTumbo* tumbo = nullptr;
    NISCharacter* mentor = nullptr;
    NISCharacter* belt = nullptr;
    // Points at one of the two path constants, so it is never freed.
    const char* background = nullptr;
    TavTexture* backgroundTexture = nullptr;
    Tav3dInstance* ground = nullptr;
    // Latched when the Tumbo's end switch is first seen active; it stays true until the next
    // Initialise.
    bool beltStarted = false;
    bool beltShown = false;
    // True from the Update that starts the belt until the following Update, so drawing twice in
    // between shows the belt both times.
    bool beltFirstFrame = false;
    bool beltDrawn = false;
    // An owned copy, because the photo event reads it long after Initialise's local buffer is
    // gone.
    std::string beltItemName;
    int32_t start = 0;
    int32_t end = 0;
    MentorSceneManager::Game* game = nullptr;
};

Scene g_scene;
Tav3dCamera g_camera;

void ScreenSize(int32_t* width, int32_t* height)
{
    *width = 1024;
    *height = 768;
    // The defaults are written first, so they stand when no game is installed.
    if (g_scene.game)
        g_scene.game->GetScreenSize(width, height);
}

void OnTumboMarkup(MarkupEventCallbackData&, const AnimSampledEvent& event)
{
    // One callback serves both of the Tumbo's registrations: 100 leaves the scene, and whatever
    // else arrives is the chosen photo event.
    if (event.firstUserValue == kEndEvent) {
        GameStates::RequestState(kMainGameState);
        return;
    }
    GameRender::RequestCapture(1, 0, 1);
    SocialNetworkingManager::AddUnlockCacheItem(6, g_scene.beltItemName.c_str(), g_scene.beltItemName.c_str());
}

void OnBeltMarkup(MarkupEventCallbackData&, const AnimSampledEvent&)
{
    // Set once and not cleared when the markup passes, so the belt stays visible for the rest of
    // the scene.
    g_scene.beltShown = true;
}

// A markup event of the figure's network: its track's user value `event`,
// its own 0.
void AddMarkupCallback(Character* character, int32_t event, MarkupEventCallback callback)
{
    AnimNetworkInstance* network = character ? character->GetNetworkInstance() : nullptr;
    // A figure that failed to load is skipped silently, and its event then never arrives.
    // Initialise covers the one case that would stall the ceremony, a Tumbo without a network.
    if (!network)
        return;
    AnimEventFilter filter;
    filter.Set(event, 0);
    network->GetMarkupCallbacks().Add(filter, callback, nullptr);
}

// The shadow pass's casters: the Tumbo on map 0, the mentor on map 1.
class CeremonyShadows final : public RenderShadowFixedScene {
public:
    bool GetCasters(RenderShadowFixedCaster out[2]) const override
    {
        // Without the Tumbo there are no casters at all, while a missing mentor only leaves a null
        // instance in the second slot, with the origin as its position.
        if (!g_scene.tumbo)
            return false;
        float position[4];
        MentorSceneManager::GetTumboPosition(position);
        out[0].instance = g_scene.tumbo->GetInstance();
        std::memcpy(out[0].position, position, sizeof(out[0].position));
        MentorSceneManager::GetMentorPosition(position);
        out[1].instance = g_scene.mentor ? g_scene.mentor->GetInstance() : nullptr;
        std::memcpy(out[1].position, position, sizeof(out[1].position));
        return true;
    }
};
// Holds no data and lives as long as the program, so the pointer given to RenderShadow stays
// valid. Each GetCasters call reads the figures' current positions from the scene.
const CeremonyShadows kCeremonyShadows{};

// Multiplies quaternions (x, y, z, w): a then b applied as a b.
void Hamilton(const float a[4], const float b[4], float out[4])
{
    // Each component is written while the inputs are still needed for the later ones, so out must
    // not be the same array as a or b.
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// Rows: the rotated x, y and z axes.
void RotationRows(const float q[4], float out[16])
{
    // The formula expects a unit quaternion; another length would scale the axes.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float rows[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r * 4 + c] = rows[r][c];
        // Only the first three rows are filled. Elements 12 to 15 are left for the caller, and
        // GetCamera puts the position there.
        out[r * 4 + 3] = 0.0f;
    }
}

// The ground from the render asset catalogue; none (with a log) when it
// cannot be had, and the scene goes on without it.
void LoadGround()
{
    Tav3dDatabase* database = GameRender::GetAsset(kGroundPath, false);
    if (database)
        g_scene.ground = database->CreateInstance(&MemoryId(), kGroundNode, 0);
    // Catches both a missing asset and an instance that could not be created from the node.
    if (!g_scene.ground) {
        TavDebug::Printf("MentorSceneManager: no ground (%s, node %s)\n", kGroundPath, kGroundNode);
        return;
    }
    // Once is enough, since Update never moves the ground.
    g_scene.ground->UpdateRenderTransform();
}

// The ceremony fills the screen: the camera button, inventory, experience
// bar, quests and balances leave while it plays and come back after.
void ShowSubScreens(bool show)
{
    // The camera and currency screens are looked up and may be absent, so each is tested before
    // use; the other three are called through static functions.
    auto* camera = UICanvas::FindScreen<SubScreenCamera>();
    if (show) {
        if (camera)
            camera->ShowMe();
        SubScreenInventory::ShowMe();
        SubScreenXP::ShowMe();
        SubScreenQuests::ShowMe();
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            currency->ShowMe();
    } else {
        if (camera)
            camera->HideMe();
        SubScreenInventory::HideMe();
        SubScreenXP::HideMe();
        SubScreenQuests::HideMe();
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            currency->HideMe();
    }
}

} // namespace

namespace MentorSceneManager {

void SetCeremonyMode(int32_t mode)
{
    // Once the mode is 1 a later call cannot lower it: after SetCeremonyMode(1),
    // SetCeremonyMode(0) returns here and leaves both the mode and the hint alone. Exit is what
    // brings it back to 0.
    if (g_scene.ceremonyMode == 1)
        return;
    g_scene.ceremonyMode = mode;
    HudLink::HideHint();
}

int32_t GetCeremonyMode()
{
    return g_scene.ceremonyMode;
}

void SetGame(Game* game)
{
    g_scene.game = game;
}

int32_t CountBelts(int32_t level)
{
    int32_t count = 0;
    UniformColour belt;
    // Starts at level 2, so a level of 1 or less gives 0.
    for (int32_t l = 2; l <= level; ++l)
        if (Customisation::GetBeltColour(l, belt, nullptr, 0))
            ++count;
    return count;
}

void ChooseAnimations(int32_t beltCount, uint32_t seed, int32_t* outStart, int32_t* outEnd)
{
    // Must outlive the call below, which walks the entries through the root; only plain integers
    // come back out.
    TavDictionary file;
    const bool loaded = file.Load(kAnimationsPath, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
    if (!loaded)
        TavDebug::Printf("MentorSceneManager: %s is missing or not JSON; random animations\n", kAnimationsPath);
    ChooseAnimationsFrom(loaded ? file.GetRoot() : nullptr, beltCount, seed, outStart, outEnd);
}

void ChooseAnimationsFrom(const TavDictionaryEntry* root, int32_t beltCount, uint32_t seed, int32_t* outStart,
                          int32_t* outEnd)
{
    char key[16];
    // The key is the number of belts, not the player's level. Even the longest 32-bit value needs
    // 11 characters and a terminator, so 16 bytes suffice.
    std::snprintf(key, sizeof(key), "%d", beltCount);
    const TavDictionaryEntry* entry = root ? TavDictionaryEntry::GetEntry(root, key, 1) : nullptr;
    if (entry && entry->type == kTavDictionaryObject) {
        // An entry that lacks "start" or "end", or holds something other than an integer there,
        // gives 0 for that one. Random picks are used only when the whole entry is missing or is
        // not an object.
        int32_t start = 0;
        int32_t end = 0;
        if (const TavDictionaryEntry* s = TavDictionaryEntry::GetEntry(entry, "start", 1);
            s && s->type == kTavDictionaryInt)
            start = static_cast<int32_t>(s->intValue);
        if (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntry(entry, "end", 1);
            e && e->type == kTavDictionaryInt)
            end = static_cast<int32_t>(e->intValue);
        *outStart = start;
        *outEnd = end;
        return;
    }
    // The start takes the first byte and the end the second, so one seed repeats the same pair. A
    // first byte of 45 gives start 45 & 3 = 1; a second byte of 45 gives end 45 % 7 = 3.
    TavRandom random = TavRandom::TavRandomSeeded(seed, 0);
    *outStart = static_cast<int32_t>(random.GetUInt8() & 3u);
    *outEnd = static_cast<int32_t>(random.GetUInt8() % 7u);
}

const char* GetBackgroundPath(int32_t width, int32_t height)
{
    // Exactly 1024 still counts as small: 1024 x 768 takes the SD picture, 2048 x 1536 the HD one.
    return width > 1024 || height > 1024 ? kBackgroundHD : kBackgroundSD;
}

void GetCamera(float width, float height, float outCamera[16], float outProjection[16])
{
    // The tilt's quaternion from its matrix rows (1,0,0), (0,c,-s), (0,s,c).
    const float half = 0.5f * std::atan2(-kTiltSin, kTiltCos);
    // A quaternion holds half the rotation angle, hence the halving above: x comes to about
    // -0.0177 and w to about 0.9998.
    const float tilt[4] = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
    // A half turn about the vertical axis (w: the single-precision cos 90).
    const float turn[4] = {0.0f, 1.0f, 0.0f, -4.371139e-08f};
    float orientation[4];
    // The product is about (0, 0.9998, 0.0177, 0). RotationRows turns it into an x axis of about
    // (-1, 0, 0) and a z axis of about (0, 0.035, -0.999).
    Hamilton(turn, tilt, orientation);
    RotationRows(orientation, outCamera);
    outCamera[12] = kCameraPosition[0];
    outCamera[13] = kCameraPosition[1];
    outCamera[14] = kCameraPosition[2];
    outCamera[15] = 1.0f;

    std::memset(outProjection, 0, 16 * sizeof(float));
    // The horizontal scale is fixed at about 4.61 and the vertical one follows the target's shape:
    // at 1024 x 768 it is 4.61 * 4 / 3, about 6.15. A wider target therefore shows less height,
    // not more width. A height of zero skips the division and uses the horizontal scale for both.
    const float xScale = 1.0f / std::tan(kHalfFieldOfView);
    outProjection[0] = xScale;
    outProjection[5] = height > 0.0f ? xScale * width / height : xScale;
    outProjection[10] = kDepthScale;
    outProjection[11] = -1.0f;
    outProjection[14] = kDepthOffset;
}

void Initialise(const ProfileSource& profile)
{
    // Exit leaves these flags as they were, so a second ceremony would begin with its belt already
    // started if they were not cleared here.
    g_scene.beltStarted = false;
    g_scene.beltShown = false;
    g_scene.beltFirstFrame = false;
    if (scenedrawing::HasDevice())
        LoadGround();
    const int32_t level = Progression::GetLevel();
    const uint32_t now = static_cast<uint32_t>(GameTime::GetCurrentTime());
    ChooseAnimations(CountBelts(level), now, &g_scene.start, &g_scene.end);

    // The Tumbo's copy wears the world Tumbo's suit model.
    g_scene.tumbo = NISTumbo::Create(GameRenderCharacter::GetSuitAsset(),
                                     TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kCutSceneCharacter), 0);
    if (!g_scene.tumbo || !g_scene.tumbo->GetNetworkInstance()) {
        // Its end event is what ends the ceremony: without it there is
        // nothing to wait for, and the player goes back to the game.
        TavDebug::Printf("MentorSceneManager: no cut-scene Tumbo or network; the ceremony ends at once\n");
        // Setup carries on after this request, so the belt item is still granted and the
        // sub-screens are still hidden for Exit to restore.
        GameStates::RequestState(kMainGameState);
    }
    if (g_scene.tumbo)
        g_scene.tumbo->SetTransform(kTumboPlacement);
    TavRandom photo = TavRandom::TavRandomSeeded(now, 0);
    // The low three bits of a random byte choose the event: a byte of 45 gives 45 & 7 = 5, so
    // event 106. The result can never be 100, the end event.
    const int32_t photoEvent = kPhotoEventBase + static_cast<int32_t>(photo.GetUInt8() & 7u);
    AddMarkupCallback(g_scene.tumbo, kEndEvent, OnTumboMarkup);
    AddMarkupCallback(g_scene.tumbo, photoEvent, OnTumboMarkup);

    g_scene.mentor = NISCharacter::Create(TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kMentor),
                                          GameRender::GetAsset(kMentorPath, false));
    if (g_scene.mentor)
        g_scene.mentor->SetTransform(kMentorPlacement);
    g_scene.belt = NISCharacter::Create(TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kBelt),
                                        GameRender::GetAsset(kBeltPath, false));

    // White, ordinal 0, when no level has a belt.
    UniformColour colour;
    int32_t ordinal = 0;
    // Walks down to the nearest belt at or below the player's level. With belts at levels 5 and
    // 10, for example, a player at level 12 gets the one from level 10.
    for (int32_t l = level; l >= 1; --l)
        if (Customisation::GetBeltColour(l, colour, &ordinal, 0))
            break;
    if (Tav3dInstance* belt = g_scene.belt ? g_scene.belt->GetInstance() : nullptr) {
        belt->SetMaterialParameterVector("BELT", "BELT_COL", colour.colour);
        belt->SetMaterialParameterVector("BELT", "SPECULAR_COLOUR", colour.specular);
        belt->SetMaterialParameterFloat("BELT", "SPECULAR_POWER", colour.specularPower);
    }
    // Holds the prefix and any 32-bit ordinal; ordinal 3 gives "beltcolor3". This text is both the
    // inventory key and the shop lookup key.
    char item[32];
    std::snprintf(item, sizeof(item), "beltcolor%d", ordinal);
    if (InventoryManager* inventory = profile.GetInventory()) {
        const TavStringT beltItem(item);
        // Granting only at a count of zero keeps a repeated ceremony from stacking copies of the
        // same belt.
        if (inventory->GetItemCount(beltItem, true) == 0)
            inventory->AddItemToInventory(beltItem, 1, 1);
    }
    const ShoppingItem* shopItem = ShoppingInventory::GetItem(item);
    // Without a shop entry the raw key stands in, so the photo event still has a name to pass on.
    g_scene.beltItemName = shopItem ? shopItem->name.CStr() : item;

    // The networks take their parameters as floats, so both animation numbers are converted once
    // and shared, which keeps the figures on the same pair.
    const float start = static_cast<float>(g_scene.start);
    const float end = static_cast<float>(g_scene.end);
    if (g_scene.tumbo)
        g_scene.tumbo->SetControlParameters(start, end);
    if (g_scene.mentor) {
        g_scene.mentor->SetControlParameter(AnimNetworkIds::MentorNode_ControlParameters_startAnim, start);
        g_scene.mentor->SetControlParameter(AnimNetworkIds::MentorNode_ControlParameters_endAnim, end);
    }
    // The belt gets the end animation only, since it joins when the Tumbo reaches its end tree.
    if (g_scene.belt)
        g_scene.belt->SetControlParameter(AnimNetworkIds::BeltNode_ControlParameters_endAnim, end);

    int32_t width = 0;
    int32_t height = 0;
    ScreenSize(&width, &height);
    g_scene.background = GetBackgroundPath(width, height);
    g_scene.backgroundTexture = scenedrawing::LoadBackground(MemoryId(), g_scene.background);
    ShowSubScreens(false);
    // Installed after the figures exist, because GetCasters reads them from the scene.
    RenderShadow::SetMentorSceneCasters(&kCeremonyShadows);
}

void Update(float dt)
{
    // The Tumbo drives the sequence: without it neither the mentor nor the belt advances.
    if (!g_scene.tumbo)
        return;
    // Must run before the end switch is tested below, so that the belt starts in the same frame in
    // which the Tumbo enters its end tree.
    g_scene.tumbo->Update(dt);
    if (g_scene.mentor)
        g_scene.mentor->Update(dt);
    // The belt shows on the frame it starts, before its own markup shows it:
    // that frame only, however many times it is drawn.
    g_scene.beltFirstFrame = false;
    if (!g_scene.beltStarted) {
        const AnimNetworkInstance* network = g_scene.tumbo->GetNetworkInstance();
        // This id can be the missing-node value, and then the belt never starts; it is checked so
        // that the value is not passed to IsNodeActive.
        const uint16_t endSwitch = AnimNetworkIds::BumbloTumboNISNode_EndTree_EndSwitch;
        g_scene.beltStarted =
            network && endSwitch != AnimNetworkIds::kMissingNodeID && network->IsNodeActive(endSwitch) != 0;
        if (g_scene.beltStarted && g_scene.belt) {
            // Added before the belt's first Update, so markup in that very first step is already
            // heard. The beltStarted latch keeps it from being added a second time.
            AddMarkupCallback(g_scene.belt, kEndEvent, OnBeltMarkup);
            g_scene.beltFirstFrame = true;
        }
    }
    if (g_scene.belt && g_scene.beltStarted)
        g_scene.belt->Update(dt);
}

void Render()
{
    Render(nullptr, nullptr);
}

void Render(TavRenderTarget* colourTarget, TavDepthBuffer* depthTarget)
{
    // Cleared before the early return, so a Render without a Tumbo reports no belt.
    g_scene.beltDrawn = false;
    if (!g_scene.tumbo)
        return;
    // Without a device the figures have nothing to draw on.
    const bool device = scenedrawing::HasDevice();
    TavRenderStates saved;
    scenedrawing::SavedLighting lighting;
    if (device) {
        // The lighting found here must be saved before the scene's own is set, as RestoreLighting
        // below depends on it.
        scenedrawing::SaveLighting(&lighting);
        scenedrawing::SetLighting(kLightDirection, kAmbient);
        // The shadows are rendered before the scene's targets are bound and before the ground and
        // figures that use them are drawn.
        RenderShadow::RenderMentorSceneShadows();
        TavGraphicsDevice::BeginRenderBlock();
        float width = 0.0f;
        float height = 0.0f;
        scenedrawing::BindAndClear(colourTarget, depthTarget, &width, &height);
        TavMatrix camera;
        TavMatrix projection;
        // The camera is computed on every call from the size of the bound target, so a target of
        // another shape gets its own projection.
        GetCamera(width, height, &camera.rows[0][0], &projection.rows[0][0]);
        g_camera.SetFromMatrixPair(camera, projection, camera, projection);
        Tav3dInstance::SetCamera(&g_camera);
        // Taken before the first state change below, so the closing SetRenderStates gives back
        // what was in force here.
        TavGraphicsDevice::GetRenderStates(saved);
        // Drawn first, with the depth states set only afterwards, so the ground and figures go on
        // top of it.
        scenedrawing::DrawBackground(g_scene.backgroundTexture, width, height);
        TavGraphicsDevice::SetBlend(1);
        TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_SRC_ALPHA,
                                            GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
        TavGraphicsDevice::SetDepthTest(1);
        TavGraphicsDevice::SetDepthWrite(1);
        TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
        scenedrawing::SetShadowUse(1);
        RenderShadow::SetShadowAmbient(kShadowAmbient);
        if (g_scene.ground)
            g_scene.ground->Render(0, Tav3dInstance::kOpaque);
    }
    if (device) {
        g_scene.tumbo->Render();
        if (g_scene.mentor)
            g_scene.mentor->Render();
    }
    // In the frame the belt starts, beltFirstFrame lets it through. From the next Update on it is
    // drawn only if its own markup has set beltShown.
    if (g_scene.belt && g_scene.beltStarted && (g_scene.beltShown || g_scene.beltFirstFrame)) {
        if (device)
            g_scene.belt->Render();
        // Set even without a device, so IsBeltDrawnThisFrame tells whether the belt was due, not
        // whether pixels were written.
        g_scene.beltDrawn = true;
    }
    if (device) {
        scenedrawing::RestoreLighting(lighting);
        // The camera was installed for this scene alone; clearing it keeps later drawing from
        // using it.
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::SetRenderStates(saved);
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::EndRenderBlock();
    }
}

void Exit()
{
    // Withdrawn before the figures are destroyed, so the shadow pass cannot ask for casters that
    // are going away.
    RenderShadow::SetMentorSceneCasters(nullptr);
    g_scene.ceremonyMode = 0;
    g_scene.background = nullptr;
    // The ground's model stays with the render asset catalogue, which lets
    // it go when nothing else uses it.
    Tav3dInstance::Destroy(g_scene.ground);
    g_scene.ground = nullptr;
    TavTexture::Destroy(g_scene.backgroundTexture);
    g_scene.backgroundTexture = nullptr;
    NISTumbo::Destroy(g_scene.tumbo);
    NISCharacter::Destroy(g_scene.mentor);
    NISCharacter::Destroy(g_scene.belt);
    // Update and Render test these pointers, so calling them after Exit does nothing to the freed
    // figures.
    g_scene.tumbo = nullptr;
    g_scene.mentor = nullptr;
    g_scene.belt = nullptr;
    ShowSubScreens(true);
}

void GetMentorPosition(float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (!g_scene.mentor)
        return;
    // The hip is relative to the figure, so the placement's translation is added: a hip x of 0.02
    // gives 0.1 + 0.02 = 0.12. A missing mentor leaves the origin set above.
    g_scene.mentor->GetHipPosition(out);
    const float* placement = g_scene.mentor->GetTransform();
    for (int i = 0; i < 3; ++i)
        out[i] += placement[12 + i];
    out[3] = 1.0f;
}

void GetTumboPosition(float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (!g_scene.tumbo)
        return;
    // Works as for the mentor: a hip x of 0.02 gives -0.75 + 0.02 = -0.73.
    g_scene.tumbo->GetHipPosition(out);
    const float* placement = g_scene.tumbo->GetTransform();
    for (int i = 0; i < 3; ++i)
        out[i] += placement[12 + i];
    out[3] = 1.0f;
}

int32_t GetStartAnimation()
{
    // Keeps the last ceremony's choice after Exit, until Initialise picks again.
    return g_scene.start;
}

int32_t GetEndAnimation()
{
    return g_scene.end;
}

bool IsBeltStarted()
{
    return g_scene.beltStarted;
}

bool IsBeltShown()
{
    // Can still be false in the frame the belt first appears, because that frame is drawn through
    // beltFirstFrame.
    return g_scene.beltShown;
}

bool IsBeltDrawnThisFrame()
{
    return g_scene.beltDrawn;
}

const char* GetBackground()
{
    // Null before the first Initialise and again after Exit.
    return g_scene.background;
}

} // namespace MentorSceneManager
