#pragma once

// The game's render manager: the two asset catalogues through which every
// renderer file and every 3D model of the game is loaded, the renderer
// groups of "Media/Shaders/Renderers.json" preloaded and kept, the start-up,
// frame and shut-down orders of the render sub-systems, and the photos the
// game shares (an off-screen capture of the view, a copy at most 600 pixels
// wide, the game's logo stamped into both).
//
// Free functions and module state, no instance. InitialiseAssets and
// Initialise run on the start-up worker, Deinitialise on the shut-down
// worker, everything else on the main thread; the framework never runs them
// at the same time as the frame functions.
//
// What the render manager needs from systems above it (the camera, the
// scenes, the game state, the full-screen UI flag, the photo folder) it asks
// the game GameMain implements once.

#include "TavMatrix.h"

#include <cstdint>

class Tav3dDatabase;
class TavDepthBuffer;
class TavRenderTarget;
class TavTexture;
class TavStringT;
struct Tav3dMaterialRenderer;

// The main camera as the world pass takes it: orientation quaternion
// (x, y, z, w; row 2 of its matrix is the look direction), position (w 1),
// field of view f in radians (the projection's x scale is 1 / tan(f / 2)),
// viewport size in pixels and the clip planes in metres.
struct GameRenderCamera {
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fieldOfView = 1.0f;
    float viewportWidth = 1.0f;
    float viewportHeight = 1.0f;
    float nearClip = 0.1f;
    float farClip = 100.0f;
};

class GameRenderHooks {
public:
    virtual ~GameRenderHooks() = default;

    // The main game camera; false: no camera (the world pass is skipped).
    virtual bool GetCamera(GameRenderCamera& out) = 0;
    // The current game state (1 main game, 2 comparison scene, 3 level-up).
    virtual int32_t GetGameState() = 0;
    // The full-screen UI is up: the frame is cleared to black, no world.
    virtual bool IsFullScreenUI() = 0;
    // Every renderer is built with "LowQuality" and no large logo is loaded.
    virtual bool IsLowEndDevice() = 0;
    // The engine's device class, which sizes the shadow maps (0: a model the
    // engine does not know).
    virtual int32_t GetDeviceClass() = 0;
    // Drawn last in the world pass, over the world and in its target (the
    // character's thought bubble).
    virtual void RenderWorldPass() = 0;
    // Drawn in the world pass with the world's camera, after the
    // renderables (the balloons' strings).
    virtual void RenderWorldStrips() = 0;
    // The photo's file (share = false) or its share copy's for a photo
    // number.
    virtual void GetPhotoPath(int32_t number, bool share, TavStringT& out) = 0;
    // The render catalogues destroy a renderer or a model nothing used,
    // before it goes: whoever still lists it forgets it (the object files).
    virtual void RendererDropped(Tav3dMaterialRenderer* renderer) = 0;
    virtual void DatabaseDropped(Tav3dDatabase* database) = 0;
    // While a scene state runs (the comparison or level-up scene), its
    // drawing replaces the world's: whether the state has one now, and the
    // drawing.
    virtual bool HasScene(int32_t state) = 0;
    virtual void RenderScene(int32_t state) = 0;
};

// Where the share copy and the logos go for a capture of W x H pixels.
struct GameRenderPhotoLayout {
    int32_t shareWidth = 0;
    int32_t shareHeight = 0;
    // W > 2w: the copy pass (a straight copy); else drawn as a texture.
    bool copyPass = false;
    // Logo rectangles (left, top, right, bottom in pixels of their target).
    float shareLogo[4] = {};
    float photoLogo[4] = {};
    // The photo carries the large logo (else the small one).
    bool photoUsesLargeLogo = false;
};

class Tav3dCamera;

namespace GameRender {

// Start-up and shut-down, in the framework's order.
void InitialiseAssets();
void Initialise();
void Deinitialise();
// The game the render manager asks (not owned; it outlives its
// installation). Null: none, so no camera and no world pass, the main game's
// state, no full-screen UI, a device neither low-end nor known, nothing drawn
// over the world, and the photos at "DOCUMENTS:Screens/Photo<n>.jpg" and
// "DOCUMENTS:Screens/Photo<n>_Share.jpg", nobody told of what the
// catalogues drop, and no scene state.
void SetHooks(GameRenderHooks* hooks);

// Per frame on the main thread: Update, then Render.
void Update(float dt);
void Render();
// The world pass into the given target (both null: the screen).
void RenderWorld(TavDepthBuffer* depthBuffer, TavRenderTarget* colourTarget);

// The model at the path, loaded on first use; persistent keeps it through
// purges. Null when it cannot be loaded, there is no catalogue or the path
// is not a relative path inside "Media".
Tav3dDatabase* GetAsset(const char* path, bool persistent);
void SetAssetPersistent(const char* path, bool persistent);
// The renderer file of that name, the same way.
Tav3dMaterialRenderer* GetSceneAsset(const char* name, bool persistent);
// Purges the model catalogue, then the renderer catalogue.
void UnloadUnusedAssets();
// Loads every renderer of one group of "Media/Shaders/Renderers.json"; a
// missing file or group loads nothing.
void LoadRendererSettings(const char* group, bool persistent);
// The Renderers.json path the groups are read from (tests point it at
// their own file; null: the shipped one).
void SetRendererSettingsPath(const char* path);
// A path data may name: relative, inside "Media/" (or "Media\"), no ".."
// part, no drive or engine prefix.
bool IsMediaPath(const char* path);

// Photos. A request takes one shot after its delay (at least 0.33 s); a
// request while one is pending is dropped; shots are clamped to 0..1 and a
// request with none ends at the next update. Immediate takes the shot inside
// the request and returns 0; else the clamped shot count.
int32_t RequestCapture(int32_t shots, float delay, int32_t immediate);
// Draws one frame into the capture target.
void RenderCaptureFrame();
// Writes the last capture and its share copy under the next free photo
// number: 1 when both were written, 0 when either was not or no capture frame
// was drawn since the last photo.
int32_t CapturePhoto();
void DrawScreenQuad(float left, float top, float right, float bottom, TavTexture* texture);
GameRenderPhotoLayout ComputePhotoLayout(int32_t width, int32_t height, const int32_t smallLogo[2],
                                         const int32_t* largeLogo);

// The projection of the world pass (row-vector, depth 0 at near, 1 at far).
void ComputeProjection(float fieldOfView, float width, float height, float nearClip, float farClip,
                       TavMatrix& out);
// The camera matrix of an orientation and position.
void ComputeCameraMatrix(const float orientation[4], const float position[4], TavMatrix& out);

// State for readers and tests.
bool IsCapturing();
bool IsCapturePending();
int32_t GetCaptureShots();
float GetCaptureCountdown();
float GetCaptureDelay();
bool WasFrameRendered();
// Whether the next Render does more than draw for the eye: no frame has been
// drawn since Initialise (what waits for a first drawn frame), or a photo is
// due to be taken from the world's drawing.
bool NeedsPicture();
// For a frame whose picture is left undrawn: the world's camera placed as
// Render would have placed it (GetWorldCamera, which what reads the world as
// last shown goes by), without drawing.
void PlaceCameraUndrawn();
// The camera the world was last drawn with (its view and projection).
const Tav3dCamera& GetWorldCamera();
int32_t GetLastPhotoNumber();
// Capture frames drawn since start-up (RenderCaptureFrame calls).
int32_t GetCaptureFrameCount();
// The target photos are drawn into; null until the first capture frame
// makes it.
TavRenderTarget* GetCaptureTarget();
// Back to the start state of the capture machine (tests).
void ResetCapture();

} // namespace GameRender
