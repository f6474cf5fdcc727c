/*
 * Draws a full-screen loading picture with a progress bar that glides towards the last reported
 * percentage and, when asked, a tip and a tappable link line. Begin loads the images and resets
 * the tip, Render moves the bar one step and paints a frame, and End frees the images. Mutex
 * guards the images and the tip through Begin, Render and End, while the progress numbers have a
 * second lock, so that reporting progress does not wait for a frame to be drawn. Begin leaves the
 * progress alone: a fresh start needs SetProgress(0) too, which pulls the shown value back.
 */
#include "LoadingScreen.h"

#include "Translations.h"
#include "UICanvas.h"

#include "TavDebug.h"
#include "TavDevice.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavRandom.h"
#include "TavRenderStates.h"
#include "TavScreen.h"
#include "TavString.h"
#include "TavTexture.h"
#include "TavTouch.h"
#include "TavTranslator.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// StepProgress counts each call as a thirtieth of a second and measures no time, so the bar's real
// speed follows the rate of Render calls.
constexpr float kFrameSeconds = 0.033333335f;
// Added to the tip's alpha on each frame that draws it: 15 frames from invisible to opaque.
constexpr float kTipFadeStep = 0.06666667f;
// Left, top, right and bottom as fractions of the screen: at 1000 pixels wide the tip may run from
// 50 to 950.
constexpr float kTipBox[4] = {0.05f, 0.868f, 0.95f, 0.9345f};
// Same order as the tip box. OnTap tests against it, while DrawLink places its text on its own at
// (0.5, 0.035), the middle of this box, so the two have to move together.
constexpr float kLinkBox[4] = {0.1f, 0.01f, 0.9f, 0.06f};
constexpr float kLinkColour[4] = {0.0f, 0.0f, 0.0f, 0.125f};
constexpr uint32_t kCentredSnapped = 0x105;
// Single-level images stay RGBA 8888.
constexpr int32_t kKeepRgba = 78;
constexpr const char* kTipKey = "TXT_LOADING_TIP_";
// The maker's privacy policy; a setting.
constexpr const char* kDefaultPrivacyPolicyURL = "https://tumbo.example/privacy";

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("LoadingScreen");
    return s_id;
}

struct State {
    int32_t style = LoadingScreen::kNone;
    bool showTip = false;
    bool showPrivacyLink = false;
    TavTexture* splash = nullptr;
    TavTexture* bar = nullptr;
    TavTexture* barBackground = nullptr;
    float shown = 0.0f;
    float target = 0.0f;
    float speed = 10.0f;
    float tipAlpha = 0.0f;
    // -1 makes DrawTip count on its next call; 0 means counted with none found, and stays so until
    // Begin or End resets it.
    int32_t tipCount = -1;
    int32_t tipIndex = -1;
    LoadingScreen::Game* game = nullptr;
    std::string privacyURL = kDefaultPrivacyPolicyURL;
};
State g_state;

// The mutex is initialised inside the static's initialiser, so the first caller gets it ready for
// use and later callers skip that step. It is never freed.
TavMutex& Mutex()
{
    static TavMutex* s_mutex = [] {
        auto* m = new TavMutex();
        m->Initialise();
        return m;
    }();
    return *s_mutex;
}

// Stands in a plain Game while none is set, so callers can use the result without a null test.
LoadingScreen::Game& ScreenGame()
{
    static LoadingScreen::Game none;
    return g_state.game ? *g_state.game : none;
}

bool IsLarge()
{
    return ScreenGame().IsLargeScreen();
}

const char* Folder(int32_t style)
{
    return style == LoadingScreen::kLevelChange ? "Media/Loading/LevelChange/" : "Media/Loading/Default/";
}

TavTexture* Load(const std::string& path)
{
    TavTexture* texture = TavTexture::CreateFromFile(&MemoryId(), path.c_str(), 0, kKeepRgba, nullptr, 0, 0);
    if (!texture)
        TavDebug::Printf("LoadingScreen: cannot load %s; drawing a plain bar\n", path.c_str());
    return texture;
}

// Corners go top-left, bottom-left, top-right, bottom-right, the order a strip needs for two
// triangles to fill the rectangle. u1 and v1 are the texture coordinates of the far corner; a
// smaller value shows just the left or top part of the image. Without a texture they are ignored
// and the colour alone is drawn.
void Quad(float x0, float y0, float x1, float y1, float u1, float v1, TavTexture* texture, const float colour[4])
{
    const float x[4] = {x0, x0, x1, x1};
    const float y[4] = {y0, y1, y0, y1};
    const float u[4] = {0.0f, 0.0f, u1, u1};
    const float v[4] = {0.0f, v1, 0.0f, v1};
    float colours[16];
    for (int i = 0; i < 4; ++i)
        std::copy(colour, colour + 4, colours + i * 4);
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, colours, texture ? u : nullptr, texture ? v : nullptr, texture,
                               1, nullptr, nullptr, nullptr, nullptr, 0, 1);
}

// The default splash's picture: its top rows (1484 of the large picture's
// 1536, 742 of the small one's 768) between these fractions of the screen's
// height.
constexpr float kSplashTop = 0.072183095f;
constexpr float kSplashBottom = 0.84330988f;

float SplashRows(float height)
{
    return height * 1484.0f / 1536.0f;
}

// The large default splash, and a copy of it at a third of its size (drawn
// from it by averaging, so that it is the same picture as seen at that size):
// a screen that shows no more rows than the copy holds draws the copy, whose
// upload before the first frame is a ninth of the large one's.
constexpr const char* kLargeSplash = "Loading_screen_HD.pvr";
constexpr const char* kThirdSplash = "Loading_screen_HD_512.pvr";
constexpr float kThirdSplashHeight = 512.0f;

void DrawSplash(float W, float H)
{
    TavTexture* s = g_state.splash;
    const float white[4] = {1, 1, 1, 1};
    const float w = static_cast<float>(s->width), h = static_cast<float>(s->height);
    // This style fills the screen's height and keeps the image's proportions: a 4:3 image on a
    // 1280 x 720 screen is 960 wide, from x = 160 to 1120. On a screen narrower than the image
    // both sides are cut equally.
    if (g_state.style == LoadingScreen::kLevelChange) {
        const float drawnWidth = H * w / h;
        Quad((W - drawnWidth) * 0.5f, 0.0f, (W + drawnWidth) * 0.5f, H, 1.0f, 1.0f, s, white);
        return;
    }
    // Only the rows that hold the picture are drawn, so the width is scaled by rows and not by the
    // full height. For a 512-row file that is about 494.7 rows, and v ends at 0.966.
    const float rows = SplashRows(h);
    const float top = kSplashTop * H, bottom = kSplashBottom * H;
    const float drawnWidth = (bottom - top) * w / rows;
    Quad((W - drawnWidth) * 0.5f, top, (W + drawnWidth) * 0.5f, bottom, 1.0f, rows / h, s, white);
}

void DrawBar(float W, float H, float shown)
{
    // Bar images are sized for a screen 640 wide: at W = 1280 the plain 400 x 12 bar becomes 800 x
    // 24, from x = 240 to 1040.
    const float scale = W / 640.0f;
    // Without images: a plain bar of the usual size in the usual place.
    const float bw = g_state.bar ? static_cast<float>(g_state.bar->width) : 400.0f;
    const float bh = g_state.bar ? static_cast<float>(g_state.bar->height) : 12.0f;
    const float cx = W * 0.5f, cy = 0.958984375f * H;
    const float x0 = cx - scale * bw * 0.5f, x1 = cx + scale * bw * 0.5f;
    const float y0 = cy - scale * bh * 0.5f, y1 = cy + scale * bh * 0.5f;
    const float fraction = shown / 100.0f;
    const float white[4] = {1, 1, 1, 1};
    // Both bar images are needed here; with one missing the plain bar is drawn, though still in
    // the size of the bar image if that one was loaded.
    if (g_state.bar && g_state.barBackground) {
        Quad(x0, y0, x1, y1, 1.0f, 1.0f, g_state.barBackground, white);
        // The quad's width and its u end shrink by the same fraction, so the image is uncovered
        // from the left instead of squeezed: at 25 the left quarter of the bar shows the left
        // quarter of the image.
        Quad(x0, y0, x0 + (x1 - x0) * fraction, y1, fraction, 1.0f, g_state.bar, white);
        return;
    }
    const float back[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float front[4] = {0.816f, 0.4f, 0.067f, 1.0f};
    Quad(x0, y0, x1, y1, 0, 0, nullptr, back);
    Quad(x0, y0, x0 + (x1 - x0) * fraction, y1, 0, 0, nullptr, front);
}

TavFont* Font(int32_t slot)
{
    return ScreenGame().GetFont(slot);
}

// Numbers are padded to three digits, so 7 gives "TXT_LOADING_TIP_007". The prefix has 16
// characters, which leaves room in the buffer for any int32_t.
std::string TipKey(int32_t number)
{
    char key[32];
    std::snprintf(key, sizeof key, "%s%03d", kTipKey, number);
    return key;
}

void DrawTip(float W, float H)
{
    // Counting and choosing happen once after Begin, so the same tip stays up for the whole run of
    // the screen. With 5 tips a random 12 gives index 2, which is key 003 since the keys start at
    // 1.
    if (g_state.tipCount < 0) {
        g_state.tipCount = LoadingScreen::CountTips();
        if (g_state.tipCount > 0)
            g_state.tipIndex = static_cast<int32_t>(TavRandom::GlobalGetUInt16() % static_cast<uint32_t>(g_state.tipCount));
    }
    if (g_state.tipCount < 1)
        return;
    // A font may turn up late; until then the function leaves before the fade step, so the tip
    // still fades in from nothing once it can be drawn.
    TavFont* font = Font(IsLarge() ? 3 : 2);
    if (!font)
        return;
    const float scale = UICanvas::GetDeviceScale() * (IsLarge() ? 0.5f : 1.0f);
    font->SetScale(scale, scale);
    const TavStringT text = TavTranslator::TranslateWithParameters(TavStringT(TipKey(g_state.tipIndex + 1).c_str()), nullptr);
    g_state.tipAlpha = std::min(1.0f, g_state.tipAlpha + kTipFadeStep);
    const float colour[4] = {g_state.style == LoadingScreen::kLevelChange ? 0.975f : 0.816f,
                             g_state.style == LoadingScreen::kLevelChange ? 0.975f : 0.4f,
                             g_state.style == LoadingScreen::kLevelChange ? 0.975f : 0.067f, g_state.tipAlpha};
    // At depth 0: the 2D text space clips depth outside [-1, 1] (text draws
    // without a depth test, so depth orders nothing here), and a tip drawn
    // further back would never be seen.
    TavFont::DrawStringInRect(font, text.CStr(), kTipBox[0] * W, kTipBox[1] * H, kTipBox[2] * W, kTipBox[3] * H, 0.0f,
                              0, colour, kCentredSnapped, 0.0f, nullptr, nullptr);
    // The font belongs to the game, so its scale is put back for other users of it.
    font->SetScale(1.0f, 1.0f);
}

void DrawLink(float W, float H)
{
    TavFont* font = Font(1);
    if (!font)
        return;
    const float scale = UICanvas::GetDeviceScale() * 0.75f;
    font->SetScale(scale, scale);
    const TavStringT text = TavTranslator::TranslateWithParameters(TavStringT("TXT_PRIVACY_POLICY_LINK"), nullptr);
    TavFont::DrawString(font, text.CStr(), 0.5f * W, 0.035f * H, 0.0f, 0, kLinkColour, kCentredSnapped, 0.0f, nullptr,
                        nullptr);
    font->SetScale(1.0f, 1.0f);
}

// Called with Mutex held. The pointers are cleared so that a second call cannot free the same
// textures again and Render sees that there are no images.
void ReleaseImages()
{
    TavTexture::Destroy(g_state.splash);
    TavTexture::Destroy(g_state.bar);
    TavTexture::Destroy(g_state.barBackground);
    g_state.splash = g_state.bar = g_state.barBackground = nullptr;
}

} // namespace

const char* LoadingScreen::GetSplashPath(int32_t style, bool largeScreen)
{
    return GetSplashPath(style, largeScreen, 0);
}

const char* LoadingScreen::GetSplashPath(int32_t style, bool largeScreen, int32_t screenHeight)
{
    // The result points into this static string and holds until the next call of either overload;
    // Begin copies it at once by passing it to Load.
    static std::string s_path;
    s_path = Folder(style);
    // Height in pixels that the picture will cover. At 640 that is about 493.5, within the 494.7
    // picture rows of the small copy, so the copy is used; at 720 it is about 555 and the large
    // file is taken.
    const float shownRows = (kSplashBottom - kSplashTop) * static_cast<float>(screenHeight);
    if (!largeScreen)
        s_path += "Loading_screen_SD.tga";
    else if (style == kLevelChange)
        s_path += "Loading_screen_HD.jpg";
    else
        s_path += screenHeight > 0 && shownRows <= SplashRows(kThirdSplashHeight) ? kThirdSplash : kLargeSplash;
    return s_path.c_str();
}

const char* LoadingScreen::GetBarPath(int32_t style)
{
    return style == kLevelChange ? "Media/Loading/LevelChange/loading_bar.png" : "Media/Loading/Default/loading_bar.png";
}

const char* LoadingScreen::GetBarBackgroundPath(int32_t style)
{
    return style == kLevelChange ? "Media/Loading/LevelChange/loading_bar_bg.png"
                                 : "Media/Loading/Default/loading_bar_bg.png";
}

void LoadingScreen::Begin(int32_t style, bool showTip, bool showPrivacyLink)
{
    Mutex().Lock();
    // The old images go before the new ones are loaded, so two sets are never held together and a
    // second Begin without End loses no texture.
    ReleaseImages();
    g_state.style = style;
    g_state.showTip = showTip;
    g_state.showPrivacyLink = showPrivacyLink;
    g_state.splash = Load(GetSplashPath(style, IsLarge(), TavScreen::GetHeight()));
    g_state.bar = Load(GetBarPath(style));
    g_state.barBackground = Load(GetBarBackgroundPath(style));
    g_state.tipCount = -1;
    g_state.tipIndex = -1;
    g_state.tipAlpha = 0.0f;
    Mutex().Unlock();
}

// The progress values have a lock of their own: SetProgress touches no GL,
// and a worker waiting for the graphics lock while the main thread joins it
// (a state ended early by the application's end) would never get it.
static std::mutex& ProgressMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

void LoadingScreen::SetProgress(float percent)
{
    std::lock_guard<std::mutex> lock(ProgressMutex());
    // The speed has to be worked out before shown and target are overwritten, as it uses their old
    // values. With shown 20, target 40 and percent 60 it is 10 + 10 + 14 = 34 a second, or about
    // 1.13 a frame, and it holds until the next call. percent is not clamped; 0 to 100 keeps
    // DrawBar's fill inside the bar.
    g_state.speed = 10.0f + std::max(0.0f, (g_state.target - g_state.shown) * 0.5f) +
                    std::max(0.0f, (percent - g_state.target) * 0.7f);
    g_state.shown = std::min(percent, g_state.shown);
    g_state.target = percent;
}

void LoadingScreen::StepProgress()
{
    std::lock_guard<std::mutex> lock(ProgressMutex());
    // Capping at the target makes the last step land exactly on it, which is what lets IsFinished
    // become true.
    g_state.shown = std::min(g_state.target, g_state.shown + g_state.speed * kFrameSeconds);
}

void LoadingScreen::Render()
{
    // Locks are taken in the order Mutex, graphics section, then briefly the progress lock, and
    // released in reverse. Code that needs more than one of them has to keep this order to avoid a
    // deadlock.
    Mutex().Lock();
    TavGraphicsDevice::EnterCriticalSection();
    // The frame's screen pass is the application's: the loading screen only
    // binds the screen and draws into it, and gives the viewport back.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    TavGraphicsDevice::BeginRenderBlock();
    // Drawn without depth: the screen's depth buffer is made for the first
    // pass that uses it, not for the program's first frames.
    TavScreen::SetAsColourTarget();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    TavGraphicsDevice::ClearColour(white);
    // Done before the size and Draw2D tests, so the bar reaches its target, and a wait on
    // IsFinished ends, even when nothing can be drawn.
    StepProgress();
    const float W = static_cast<float>(TavScreen::GetWidth());
    const float H = static_cast<float>(TavScreen::GetHeight());
    if (W > 0.0f && H > 0.0f && TavDraw2D::IsInitialised()) {
        TavRenderStates saved;
        TavGraphicsDevice::GetRenderStates(saved);
        TavGraphicsDevice::SetDepthTest(0);
        TavGraphicsDevice::SetDepthWrite(0);
        // The splash covers what is below it without blending; blending is turned on afterwards
        // for the bar and the text, whose alpha matters.
        TavGraphicsDevice::SetBlend(0);
        // Clamping keeps filtering at the image edges from picking up the opposite side.
        TavDraw2D::SetTextureAddressModes(0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        const bool images = g_state.splash && g_state.bar && g_state.barBackground;
        if (images)
            DrawSplash(W, H);
        TavGraphicsDevice::SetBlend(1);
        TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                            GL_FUNC_ADD);
        DrawBar(W, H, LoadingScreen::GetShownProgress());
        // DrawTip counts once per Begin, so running it before the translations are loaded would
        // fix the count at 0 and no tip would appear.
        if (images && Translations::IsLoaded()) {
            if (g_state.showTip)
                DrawTip(W, H);
            if (g_state.showPrivacyLink)
                DrawLink(W, H);
        }
        TavGraphicsDevice::SetRenderStates(saved);
    }
    TavGraphicsDevice::SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    TavGraphicsDevice::EndRenderBlock();
    TavGraphicsDevice::LeaveCriticalSection();
    Mutex().Unlock();
}

bool LoadingScreen::IsFinished()
{
    // Also true before any progress has been set, as both values start at 0; a waiting state has
    // to set its target first.
    std::lock_guard<std::mutex> lock(ProgressMutex());
    return g_state.shown >= g_state.target;
}

void LoadingScreen::End()
{
    // The progress values stay, so IsFinished gives the same answer before and after this call.
    Mutex().Lock();
    ReleaseImages();
    g_state.style = kNone;
    g_state.tipCount = -1;
    g_state.tipIndex = -1;
    Mutex().Unlock();
}

int32_t LoadingScreen::OnTap(int32_t state, TavGestureData* data, void*)
{
    // Has to be registered for tap gestures, because data is cast to the tap type without a check.
    // The box's edges count as inside.
    if (state != 1 || !g_state.showPrivacyLink || !data)
        return 1;
    const TavTouchPosition& p = static_cast<TavGestureTapData*>(data)->position;
    if (p.x >= kLinkBox[0] && p.x <= kLinkBox[2] && p.y >= kLinkBox[1] && p.y <= kLinkBox[3]) {
        TavDebug::Printf("LoadingScreen: opening the privacy policy %s\n", g_state.privacyURL.c_str());
        ScreenGame().OpenURL(g_state.privacyURL.c_str());
    }
    return 1;
}

bool LoadingScreen::Game::OpenURL(const char* url)
{
    return TavDevice::OpenURL(url);
}

void LoadingScreen::SetGame(Game* game)
{
    // Fonts and the tip's size follow the new game on the next frame, but the splash was chosen in
    // Begin and is not loaded again.
    g_state.game = game;
}

void LoadingScreen::SetPrivacyPolicyURL(const char* url)
{
    // Null is stored as an empty address, because a std::string must not be assigned a null
    // pointer.
    g_state.privacyURL = url ? url : "";
}

const char* LoadingScreen::GetPrivacyPolicyURL()
{
    return g_state.privacyURL.c_str();
}

int32_t LoadingScreen::CountTips()
{
    int32_t count = 0;
    // Stops at the first gap: with 001, 002 and 004 present the count is 2. The limit of 999 is
    // the last number with three digits.
    while (count < 999 && TavTranslator::FindEntry(TipKey(count + 1).c_str()))
        ++count;
    return count;
}

float LoadingScreen::GetShownProgress()
{
    std::lock_guard<std::mutex> lock(ProgressMutex());
    return g_state.shown;
}

float LoadingScreen::GetTargetProgress()
{
    return g_state.target;
}

float LoadingScreen::GetSpeed()
{
    return g_state.speed;
}

int32_t LoadingScreen::GetStyle()
{
    return g_state.style;
}

bool LoadingScreen::HasImages()
{
    return g_state.splash && g_state.bar && g_state.barBackground;
}

int32_t LoadingScreen::GetTipCount()
{
    return g_state.tipCount;
}

int32_t LoadingScreen::GetTipIndex()
{
    return g_state.tipIndex;
}

void LoadingScreen::Reset()
{
    // Comes first because assigning a new State would drop the texture pointers without freeing
    // them. The game pointer is carried over, while the privacy address returns to its default.
    End();
    LoadingScreen::Game* game = g_state.game;
    std::lock_guard<std::mutex> lock(ProgressMutex());
    g_state = State{};
    g_state.game = game;
}
