#pragma once

// The belt ceremony after a level-up to a belt level: game state 3, a short
// cut-scene on its own ground before a painted background. The mentor and a
// cut-scene copy of the Tumbo play a start and an end animation, a belt in
// the new belt's colour joins them, a photo is captured at one of the Tumbo's
// markup events and its event 100 ends the scene. Main thread.

#include <cstdint>

class ProfileSource;
class TavDepthBuffer;
class TavRenderTarget;
struct TavDictionaryEntry;

namespace MentorSceneManager {

// Does nothing while the mode is 1; otherwise stores mode and hides the hint
// sub-screen.
void SetCeremonyMode(int32_t mode);
int32_t GetCeremonyMode();

// What the scene asks of the game: the screen's size in pixels (for the
// background's choice and the projection).
class Game {
public:
    virtual ~Game() = default;
    virtual void GetScreenSize(int32_t* outWidth, int32_t* outHeight) = 0;
};
// Not owned; it outlives its installation. Null: a 1024 x 768 screen.
void SetGame(Game* game);

// Builds the scene for the player's level; the belt the scene shows is given
// to profile's inventory when it holds none.
void Initialise(const ProfileSource& profile);
// Advances the characters (dt in seconds).
void Update(float dt);
// Draws the scene into the two targets: its own light, the camera, the
// background picture over the whole target, the ground, the Tumbo, the mentor
// and the belt once it shows; the lighting is left as it was found. Null
// targets draw into the screen. Without a graphics device only the
// characters are asked to draw.
void Render(TavRenderTarget* colourTarget, TavDepthBuffer* depthTarget);
// The same into the screen (the renderer's scene drawing).
void Render();
// Releases the scene, clears the mode and shows the sub-screens again.
void Exit();

// Placement offset plus hip, w = 1.
void GetMentorPosition(float out[4]);
void GetTumboPosition(float out[4]);

// The number of belts earned from level 2 to level (exact belt levels).
int32_t CountBelts(int32_t level);
// The start (0-3) and end (0-6) animations for a belt count: the entry of
// "Media/GlobalData/BeltAnimations.json" under the count's decimal text, else
// random ones from a generator seeded with seed (a missing file is logged).
void ChooseAnimations(int32_t beltCount, uint32_t seed, int32_t* outStart, int32_t* outEnd);
// The HD picture when either side exceeds 1024 pixels, else the SD one.
// The same from the file's parsed root (null: no file).
void ChooseAnimationsFrom(const TavDictionaryEntry* root, int32_t beltCount, uint32_t seed, int32_t* outStart,
                          int32_t* outEnd);
const char* GetBackgroundPath(int32_t width, int32_t height);
// The scene camera: the camera matrix (rows: axes, then the translation) and
// the projection for a render target of that size.
void GetCamera(float width, float height, float outCamera[16], float outProjection[16]);

// What the scene chose and where it stands (for tests and the renderer).
int32_t GetStartAnimation();
int32_t GetEndAnimation();
bool IsBeltStarted();
bool IsBeltShown();
bool IsBeltDrawnThisFrame();
const char* GetBackground();

} // namespace MentorSceneManager
