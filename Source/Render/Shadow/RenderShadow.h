#pragma once

// The game's shadow set: one Tav3dShadow of which the game uses two maps.
// Map 0 is a small map that follows the player character; map 1 covers the
// ground in front of the camera and holds the world objects' shadows. Each
// frame of the world view RenderShadowMaps decides which renderables cast
// into which map and renders both maps before the scene is drawn; two more
// passes render the maps of the cut-scene views (the level-up ceremony and
// the comparison scene), one fixed caster per map.
//
// The receivers tell the shaders which map to sample and how dark a shadow
// is through three parameters of the 3D system's parameter block:
// "g_shadowMapIndex", "g_shadowAmbient" and "g_shadowLMThreshold" (one float
// each, 0.0 at start).
//
// The game world, the camera and the cut scenes sit above this library, so
// what the passes read comes through RenderShadowScene and two caster
// providers that the game installs. Initialise and Deinitialise run on the
// game's state workers; the passes and setters on the main thread.

#include <cstdint>

class Tav3dInstance;
class Tav3dShadow;
struct TavShaderParameterBlock;
struct TavShaderParameterInternal;

// One renderable the world pass may draw into a map.
struct RenderShadowCaster {
    // The renderable's shadow-map index, written by the pass: 0 or 1 when
    // drawn into that map this frame, -1 when it casts no shadow.
    int32_t* shadowMapIndex = nullptr;
    // World position: the character's position, an object's bounds centre.
    float position[3] = {};
    // An object spec's "CastsShadow" and its renderable's
    // casts-shadow flag (the character always casts).
    bool castsShadow = true;
    bool visible = true;
    bool ready = true;
    // Handed back to RenderShadowScene::RenderToShadowMap.
    void* renderable = nullptr;
};

// The main camera as the pass reads it.
struct RenderShadowCamera {
    float position[3] = {};
    // Orientation quaternion x, y, z, w; its +z axis is the view direction.
    float orientation[4] = {0, 0, 0, 1};
    float nearPlane = 1.0f;
};

// What the world pass reads from the game: implemented above this library
// (over the game world, its objects and the main camera) and by tests.
class RenderShadowScene {
public:
    virtual ~RenderShadowScene() = default;
    // False without a main camera: map 1 is then centred on the origin.
    virtual bool GetCamera(RenderShadowCamera& out) = 0;
    // False when there is no player character with a renderable.
    virtual bool GetCharacter(RenderShadowCaster& out) = 0;
    // The world objects in the order of the global object list; GetObject
    // is false for an object without a renderable.
    virtual int32_t GetObjectCount() = 0;
    virtual bool GetObject(int32_t index, RenderShadowCaster& out) = 0;
    // Draws the caster's renderable into the map being rendered.
    virtual void RenderToShadowMap(const RenderShadowCaster& caster) = 0;
};

// A cut scene's fixed caster: its render instance and position.
struct RenderShadowFixedCaster {
    Tav3dInstance* instance = nullptr;
    float position[3] = {};
};
// A cut scene above the renderer that casts its own shadows.
class RenderShadowFixedScene {
public:
    virtual ~RenderShadowFixedScene() = default;
    // Fills the scene's two casters (map 0's, map 1's); false: no scene to
    // draw.
    virtual bool GetCasters(RenderShadowFixedCaster outCasters[2]) const = 0;
};

struct RenderShadowSettings {
    // The engine's device class (0: a model not in its table).
    int32_t deviceClass = 0;
    bool lowEndDevice = false;
    // Where the three parameters live; null: the 3D system's parameter block
    // (none there without the shader manager's services: then the setters
    // only keep nothing and write nothing).
    TavShaderParameterBlock* parameters = nullptr;
};

class RenderShadow {
public:
    static constexpr int32_t kMapCount = 2;
    // Map 1's side is the distance along z from the camera's reference point
    // to the plane z = -11, kept in this range: at the plane itself the side
    // would be 0 (a degenerate projection) and far away it would grow
    // without bound, spreading the map's texels ever thinner.
    static constexpr float kGroundPlaneZ = -11.0f;
    static constexpr float kMinGroundSide = 2.5f;
    static constexpr float kMaxGroundSide = 60.0f;
    static constexpr float kLightDistance = 25.0f;

    // Map sizes for a device: class 0 or 5 both 2560, a low-end device both
    // 512, otherwise 512 and 1024 (square maps).
    static void ChooseMapSizes(int32_t deviceClass, bool lowEndDevice, int32_t outSizes[kMapCount]);
    // Caps the sides of the maps the next Initialise creates (0, as at
    // start: the device's sizes). For a program run in a test harness: its
    // frames are a few hundred pixels, and clearing two 2560 x 2560 maps
    // each frame costs the software renderer more than the rest of the
    // frame. The cap stays until it is set again.
    static void SetMapSideLimit(int32_t side);

    // Creates the shadow set and its two maps (front faces culled, depth
    // biases -0.00025 and -0.000575), then binds the three parameters and
    // writes 0.0 into each. Needs the graphics device.
    static void Initialise(const RenderShadowSettings& settings = {});
    // Destroys the shadow set; does nothing when there is none, so it may be
    // called twice. The parameters stay bound.
    static void Deinitialise();
    static Tav3dShadow* GetShadowSet();

    // Parameter writes: nothing when the value is unchanged, else stored,
    // change count raised and uploaded when bound. The index arrives as a
    // float (-1 as -1.0).
    static void SetShadowMapIndex(int32_t index);
    static void SetShadowAmbient(float ambient);
    static void SetShadowLMThreshold(float threshold);
    static TavShaderParameterInternal* GetShadowMapIndexParameter();
    static TavShaderParameterInternal* GetShadowAmbientParameter();
    static TavShaderParameterInternal* GetShadowLMThresholdParameter();

    // The world view's pass (null: none installed, the pass does nothing).
    static void SetScene(RenderShadowScene* scene);
    // The level-up and comparison scenes while they run (not owned; null:
    // none).
    static void SetMentorSceneCasters(const RenderShadowFixedScene* scene);
    static void SetKardavoCasters(const RenderShadowFixedScene* scene);

    // Once per frame of the world view, before the scene is drawn: every
    // object's and the character's index to -1 (also without a shadow
    // set), then map 0 around the character and map 1 over the ground in
    // front of the camera. Lights 0 and 1's shadowed flags are clear after.
    static void RenderShadowMaps();
    // The level-up ceremony (the Tumbo 2.0, the mentor 1.5) and the
    // comparison scene (left and right characters, 2.0 each). Nothing
    // without a shadow set or a scene.
    static void RenderMentorSceneShadows();
    static void RenderKardavoShadows();

    // The square the last pass covered with map i: centre x, z and side.
    static void GetMapSquare(int32_t map, float outCentre[2], float* outSide);
};
