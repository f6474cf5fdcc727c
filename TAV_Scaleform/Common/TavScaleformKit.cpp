// The kit's start and stop, and its per-frame work: advancing and drawing
// every movie instance, and routing touches, taps and rotation to them.

#include "TavScaleform.h"

#include "ImageHandlers/TavDDS_ImageFile.h"
#include "ImageHandlers/TavPNG_ImageFile.h"
#include "ImageHandlers/TavPVR_ImageFile.h"
#include "ImageHandlers/TavTGA_ImageFile.h"
#include "TavScaleformAllocator.h"
#include "TavScaleformFile.h"
#include "TavScaleformRenderBackend.h"
#include "TavScaleformTranslator.h"
#include "TavScaleformURLBuilder.h"

#include "TavDevice.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavSoundEvent.h"
#include "TavTouch.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>

using namespace platform::flashui;

namespace {

// Kit messages are the kit's own business: the program's log stays quiet.
class SilentLog final : public Log {
public:
    void LogMessage(LogLevel, std::string_view) override {}
};

// The kit's sound renderer on a category of the engine's sound events: the
// UI's volume and mute act on the category, so they never touch the game's.
class SoundRenderer final : public platform::flashui::SoundRenderer {
public:
    void Start()
    {
        m_category = TavSoundEvent::CreateCategory("UI");
        Apply();
    }
    void SetMasterVolume(float volume) override
    {
        m_volume = volume;
        Apply();
    }
    float GetMasterVolume() const override { return m_volume; }
    void Mute(bool mute) override
    {
        m_muted = mute;
        Apply();
    }
    bool IsMuted() const override { return m_muted; }
    void Finalize() override
    {
        TavSoundEvent::DestroyCategory(m_category);
        m_category = nullptr;
    }

private:
    // Pushes both stored settings to the category. Without one, before Start or after Finalize,
    // the setters only store their value, and Start applies what is stored.
    void Apply()
    {
        if (!m_category)
            return;
        TavSoundEvent::SetCategoryVolume(m_category, m_volume);
        TavSoundEvent::SetCategoryMute(m_category, m_muted);
    }
    TavSoundCategoryHandle* m_category = nullptr;
    float m_volume = 1.0f;
    bool m_muted = false;
};

// One finger the UI is following, matched by id from press to release. The movie pointer is
// borrowed, so ForgetMovieTouches must clear the slot before the movie goes; assigning a default
// TouchSlot frees it.
struct TouchSlot {
    bool active = false;
    void* id = nullptr;
    TavScaleformMovie* movie = nullptr;
    // Pressed on an object that hands the finger on: the movie hears it and
    // the listeners after the kit (the game) get it too.
    bool through = false;
};

// What lives from Initialise to Shutdown. The loader is given pointers to the bridges above it, so
// it is declared after them: members are destroyed in reverse order, and the loader goes before
// the bridges do.
struct Kit {
    int32_t flags = 0;
    TavScaleformAllocator allocator;
    TavScaleformFileOpener fileOpener;
    TavScaleformURLBuilder urlBuilder;
    TavScaleformTranslator translator;
    SilentLog log;
    SoundRenderer sound;
    TavScaleformRenderBackend backend;
    std::unique_ptr<Loader> loader;
    std::string shaderCachePath;
    uint32_t glyphSlotHeight = 64;
    float glyphRasterScale = 1.5f;
    TavTouchNotifyRegistration* touchRegistration = nullptr;
    TavGestureRegistration* tapRegistration = nullptr;
    bool rotateRegistered = false;
};

std::unique_ptr<Kit> g_kit;
TouchSlot g_touches[TavScaleform::kTouchSlots];
// RenderMovies remembers only the last framebuffer it drew to, so going 0, 5, 0 counts three
// creations. The made flag lets the first draw count even when its framebuffer is 0, the starting
// value here.
uint32_t g_renderTargetFramebuffer = 0;
bool g_renderTargetMade = false;
uint32_t g_renderTargetCreations = 0;

// The kit changes GL behind the device's caches: they are forgotten before
// GL is handed back (and before the kit starts, so it finds GL as the
// device left it).
void InvalidateInBlock()
{
    TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::EndRenderBlock();
}

// Screen pixels of a touch position (fractions of the screen).
void ToPixels(float fx, float fy, float* outX, float* outY)
{
    // Uses the full-screen viewport, so hits line up with where movies are laid out. On a screen
    // 1920 wide, 0.25 becomes 480; nearbyint rounds to whole pixels in the current rounding mode.
    const Viewport screen = TavScaleformMovie::FullScreenViewport();
    *outX = std::nearbyint(fx * static_cast<float>(screen.width));
    *outY = std::nearbyint(fy * static_cast<float>(screen.height));
}

// Shifts the point into the movie's own viewport before handing it over: with left at 100, screen
// x 250 arrives as 150.
void SendMouse(TavScaleformMovie* movie, InputEvent::Kind kind, float x, float y)
{
    Movie& kit = *movie->GetKitMovie();
    const Viewport& v = kit.GetViewport();
    InputEvent e;
    e.kind = kind;
    e.x = x - static_cast<float>(v.left);
    e.y = y - static_cast<float>(v.top);
    kit.HandleEvent(e);
}

} // namespace

// Walks the instances in creation order and stops at the first hit, so where two overlap the older
// one gets the touch. The render and advance masks play no part.
TavScaleformMovie* TavScaleform::FindTouchedMovie(float x, float y)
{
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n; n = n->next) {
        TavScaleformMovie* movie = n->item;
        if (!movie->m_acceptsInput)
            continue;
        const Movie& kit = *movie->GetKitMovie();
        const Viewport& v = kit.GetViewport();
        if (kit.HitTest(x - static_cast<float>(v.left), y - static_cast<float>(v.top),
                        HitTestType::ShapesNoInvisible))
            return movie;
    }
    return nullptr;
}

uint8_t TavScaleform::IsInitialised()
{
    return g_kit ? 1 : 0;
}

int32_t TavScaleform::Initialise(int32_t flags)
{
    // A second start reports success and changes nothing, its flags included.
    if (g_kit)
        return 1;
    // Without a graphics device there is no 2D renderer to draw with.
    if (!TavGraphicsDevice::IsInitialised())
        return 0;
    // Built in a local and moved into g_kit at the end, so IsInitialised answers 0 until the
    // callbacks are registered. Moving the unique_ptr leaves the Kit at its address, which keeps
    // the pointers given to the loader and to SetRenderBackend valid.
    auto kit = std::make_unique<Kit>();
    kit->flags = flags;

    LoaderStates states;
    states.allocator = &kit->allocator;
    states.fileOpener = &kit->fileOpener;
    states.imageHandlers = {&TavPVR_ImageFile::Get(), &TavDDS_ImageFile::Get(), &TavTGA_ImageFile::Get(),
                            &TavPNG_ImageFile::Get()};
    states.urlBuilder = &kit->urlBuilder;
    states.translator = &kit->translator;
    states.log = &kit->log;
    states.soundRenderer = &kit->sound;
    kit->loader = std::make_unique<Loader>(std::move(states));

    kit->sound.Start();
    kit->sound.SetMasterVolume(1.0f);
    kit->sound.Mute(false);

    TavFile::CreateDirectory("CACHE:TavScaleform");
    // Tests bit 1: flags of 2 or 3 leave the path empty, 0 or 1 fill it. It also stays empty when
    // the path cannot be resolved.
    if (!(flags & 2)) {
        char resolved[512];
        if (TavFile::ResolvePath(resolved, sizeof resolved, "CACHE:TavScaleform"))
            kit->shaderCachePath = std::string(resolved) + "/";
    }

    TavGraphicsDevice::EnterCriticalSection();
    InvalidateInBlock();
    // Initialise has to be called on the graphics device's thread, because this marks whichever
    // thread is running here.
    SetDeviceThread();
    InvalidateInBlock();
    TavGraphicsDevice::LeaveCriticalSection();

    SetLoader(kit->loader.get());
    SetRenderBackend(&kit->backend);
    kit->touchRegistration = TavTouch::AddTouchNotifyFunction(OnTouch, 0, 0, nullptr);
    kit->tapRegistration = TavTouch::AddGestureTapNotifyFunction(OnTapGesture, nullptr);
    kit->rotateRegistered = TavDevice::AddDeviceRotateToCallback(OnDeviceRotate) != 0;
    g_kit = std::move(kit);
    return 1;
}

void TavScaleform::InitialiseGlyphCache(uint32_t maxSlotHeight, float maxRasterScale)
{
    // Values given before Initialise are dropped, and Shutdown discards them with the Kit, so this
    // must follow each start.
    if (!g_kit)
        return;
    // The engine's fonts are pre-rendered pages: the parameters are kept for
    // the text the kit would rasterise itself.
    g_kit->glyphSlotHeight = maxSlotHeight;
    g_kit->glyphRasterScale = maxRasterScale;
}

void TavScaleform::SetSoundMuted(bool muted)
{
    if (g_kit)
        g_kit->sound.Mute(muted);
}

bool TavScaleform::IsSoundMuted()
{
    return g_kit && g_kit->sound.IsMuted();
}

void TavScaleform::Shutdown()
{
    if (!g_kit)
        return;
    // The order matters: callbacks go first so that no input reaches a kit being taken down, the
    // back end is released under the graphics lock, and the loader and back-end pointers are
    // cleared before the reset frees the objects they point to.
    TavDevice::RemoveDeviceRotateToCallback(OnDeviceRotate);
    TavTouch::RemoveTouchNotifyFunction(g_kit->touchRegistration);
    TavTouch::RemoveGestureTapNotifyFunction(g_kit->tapRegistration);
    {
        TavGraphicsLock lock;
        g_kit->backend.Release();
    }
    g_kit->sound.Finalize();
    SetLoader(nullptr);
    SetRenderBackend(nullptr);
    // Makes the first draw after a restart count as a new creation, even into the same
    // framebuffer; the counter itself runs on.
    g_renderTargetMade = false;
    g_kit.reset();
    for (TouchSlot& s : g_touches)
        s = TouchSlot();
}

TavScaleformRenderBackend* TavScaleform::GetKitRenderBackend()
{
    return g_kit ? &g_kit->backend : nullptr;
}

uint32_t TavScaleform::GetRenderTargetCreations()
{
    return g_renderTargetCreations;
}

// Saves the device's targets, runs each chosen movie and puts the targets back. The device calls
// are made inside a render block, opened here only when the caller has none; in that case the
// movies themselves advance outside a block.
void TavScaleform::AdvanceMovies(float dt, int32_t catchUp, uint32_t mask)
{
    TavGraphicsDevice::EnterCriticalSection();
    const bool inBlock = TavGraphicsDevice::IsInRenderBlock() != 0;
    TavSavedRenderTargets saved;
    if (!inBlock)
        TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::SaveRenderTargets(saved);
    TavGraphicsDevice::InvalidateStateCache();
    if (!inBlock)
        TavGraphicsDevice::EndRenderBlock();

    // A movie's script may destroy movies (its own is deferred by the flash
    // manager): take the next node before advancing.
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n;) {
        auto* next = n->next;
        TavScaleformMovie* movie = n->item;
        if (movie->m_advanceMask & mask)
            movie->GetKitMovie()->Advance(dt, static_cast<uint32_t>(catchUp & 1), true);
        n = next;
    }

    if (!inBlock)
        TavGraphicsDevice::BeginRenderBlock();
    // The caches are forgotten before the restore: they may still describe GL as it was before the
    // movies ran, and a restore judged against them could skip a bind that is needed.
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::RestoreRenderTargets(saved);
    if (!inBlock)
        TavGraphicsDevice::EndRenderBlock();
    TavGraphicsDevice::LeaveCriticalSection();
}

void TavScaleform::RenderMovies(uint32_t mask)
{
    if (!g_kit)
        return;
    TavGraphicsLock lock;
    TavRenderTarget* current = TavGraphicsDevice::GetBoundColourTarget();
    const bool offscreen = !current || current != TavGraphicsDevice::GetScreenTarget();

    TavSavedRenderTargets saved;
    TavGraphicsDevice::SaveRenderTargets(saved);
    const uint32_t framebuffer = saved.colour ? saved.colour->framebuffer : TavGraphicsDevice::GetScreenFramebuffer();
    if (!g_renderTargetMade || g_renderTargetFramebuffer != framebuffer) {
        g_renderTargetFramebuffer = framebuffer;
        g_renderTargetMade = true;
        ++g_renderTargetCreations;
    }
    TavGraphicsDevice::InvalidateStateCache();

    // First pass: brings each movie's render-texture flag in line with the target. A movie last
    // drawn to a texture and now bound for the screen has the flag cleared and is captured again,
    // so that its display data follows the new viewport. Hidden movies are included; only the
    // second pass checks visibility.
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n; n = n->next) {
        TavScaleformMovie* movie = n->item;
        if (!(movie->m_renderMask & mask))
            continue;
        Movie& kit = *movie->GetKitMovie();
        Viewport v = kit.GetViewport();
        const bool flagged = (v.flags & kViewportRenderTexture) != 0;
        if (flagged != offscreen) {
            v.flags = offscreen ? (v.flags | kViewportRenderTexture) : (v.flags & ~kViewportRenderTexture);
            kit.SetViewport(v);
            kit.Capture();
        }
    }
    if (saved.colour)
        TavGraphicsDevice::SetRenderTarget(saved.depth, saved.colour);
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n; n = n->next) {
        TavScaleformMovie* movie = n->item;
        if ((movie->m_renderMask & mask) && movie->GetKitMovie()->GetVisible())
            movie->GetKitMovie()->Display(g_kit->backend);
    }
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::RestoreRenderTargets(saved);
}

void TavScaleform::WriteOpaqueFillDepth(uint32_t mask)
{
    if (!g_kit)
        return;
    TavGraphicsLock lock;
    if (TavGraphicsDevice::GetBoundColourTarget() != TavGraphicsDevice::GetScreenTarget())
        return;
    const int32_t screenWidth = TavGraphicsDevice::GetScreenWidth();
    const int32_t screenHeight = TavGraphicsDevice::GetScreenHeight();
    // The quads of one draw, kept between frames: the frame allocates
    // nothing.
    static constexpr int32_t kQuads = 64;
    // Static storage is shared by all calls; the graphics lock taken above keeps two from filling
    // it together. Each quad takes four entries, so 64 quads need 256 per array.
    static float x[kQuads * 4], y[kQuads * 4];
    int32_t quads = 0;
    TavRenderStates saved;
    // States are saved and changed only at the first fill found, so a frame without one leaves
    // them untouched.
    bool begun = false;
    auto flush = [&]() {
        if (quads > 0)
            TavDrawSystem::DrawStripQuads2D(quads, x, y, -1.0f, 1, nullptr, nullptr, nullptr, nullptr, 1);
        quads = 0;
    };
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n; n = n->next) {
        TavScaleformMovie* movie = n->item;
        const Movie& kit = *movie->GetKitMovie();
        if (!(movie->m_renderMask & mask) || !kit.GetVisible())
            continue;
        const DisplayList& list = kit.GetDisplayHandle();
        const Viewport& v = list.viewport;
        // Only what Display draws straight onto this screen, whole: a render
        // texture flips y, and a scissor would cut fills this pass cannot.
        if (list.frame.renderTexture || (kit.GetViewport().flags & kViewportRenderTexture) ||
            list.frame.width != screenWidth || list.frame.height != screenHeight ||
            (v.scissorWidth > 0 && v.scissorHeight > 0))
            continue;
        for (const DrawItem& item : list.items) {
            // A plain fill of full alpha hides what is under it whatever
            // the blend; an image or text may let it through.
            if (item.type != NodeType::Rect || item.imageResource || (item.argb >> 24) != 0xFF)
                continue;
            if (!begun) {
                begun = true;
                TavGraphicsDevice::GetRenderStates(saved);
                TavGraphicsDevice::SetViewport(0, 0, screenWidth, screenHeight);
                TavGraphicsDevice::DisableScissor();
                TavGraphicsDevice::SetBlend(0);
                TavGraphicsDevice::SetColourMask(0);
                // GL writes depth only while the depth test is enabled, so the test is on and
                // GL_ALWAYS lets each quad pass whatever depth is already there.
                TavGraphicsDevice::SetDepthTest(1);
                TavGraphicsDevice::SetDepthFunction(GL_ALWAYS);
                TavGraphicsDevice::SetDepthWrite(1);
            }
            // A full batch is drawn before the next quad would run past the arrays; the flush
            // after the loops draws the rest, while the depth-only states are still set.
            if (quads == kQuads)
                flush();
            // The strip order the backend draws a quad in.
            static constexpr int kOrder[4] = {0, 1, 3, 2};
            // Corners run round the outline, while a strip needs the last two swapped: 0, 1, 3, 2
            // gives triangles 0-1-3 and 1-3-2, which fill the quad.
            for (int i = 0; i < 4; ++i) {
                x[quads * 4 + i] = item.corners[kOrder[i]].x;
                y[quads * 4 + i] = item.corners[kOrder[i]].y;
            }
            ++quads;
        }
    }
    flush();
    if (begun)
        TavGraphicsDevice::SetRenderStates(saved);
}

// The new size comes from FullScreenViewport, not from the arguments. Each instance's viewport is
// replaced whole, whatever its masks or visibility.
void TavScaleform::OnDeviceRotate(int32_t, float)
{
    const Viewport v = TavScaleformMovie::FullScreenViewport();
    for (auto* n = TavScaleformMovie::GetList().GetHead(); n; n = n->next)
        n->item->GetKitMovie()->SetViewport(v);
}

int32_t TavScaleform::OnTouch(TavTouchRecord* touch, void*)
{
    float x = 0, y = 0;
    ToPixels(touch->x, touch->y, &x, &y);
    // Later phases go by identity and never hit-test again, so a finger that slides off a movie
    // still belongs to it until the touch ends or is cancelled.
    if (touch->phase != kTavTouchBegan) {
        for (TouchSlot& s : g_touches) {
            if (!s.active || s.id != touch->identity)
                continue;
            // Turning input off in mid-touch stops the events, but the slot and the answer stay as
            // they were, so a touch the UI took does not reach the game half way through.
            if (s.movie->m_acceptsInput) {
                if (touch->phase == kTavTouchEnded)
                    SendMouse(s.movie, InputEvent::Kind::MouseUp, x, y);
                else if (touch->phase == kTavTouchMoved)
                    SendMouse(s.movie, InputEvent::Kind::MouseMove, x, y);
            }
            // Copied first, since freeing the slot resets it.
            const bool through = s.through;
            if (touch->phase == kTavTouchEnded || touch->phase == kTavTouchCancelled)
                s = TouchSlot();
            return through ? 1 : 0;
        }
        return 1;
    }
    TavScaleformMovie* movie = FindTouchedMovie(x, y);
    if (!movie)
        return 1;
    SendMouse(movie, InputEvent::Kind::MouseDown, x, y);
    const bool through = movie->GetKitMovie()->PressGoesThrough();
    for (TouchSlot& s : g_touches) {
        if (s.active)
            continue;
        s.active = true;
        s.id = touch->identity;
        s.movie = movie;
        s.through = through;
        TavTouch::SetTouchNotifyFunction(touch->identity, OnTouch);
        break;
    }
    return through ? 1 : 0;
}

// Taps bypass the touch slots and hit-test afresh. The downcast below relies on this function
// being registered as the tap callback, as Initialise does.
int32_t TavScaleform::OnTapGesture(int32_t state, TavGestureData* gesture, void*)
{
    if (state != kTavGestureBegan || !gesture)
        return 1;
    const auto* tap = static_cast<const TavGestureTapData*>(gesture);
    float x = 0, y = 0;
    ToPixels(tap->position.x, tap->position.y, &x, &y);
    TavScaleformMovie* movie = FindTouchedMovie(x, y);
    if (!movie)
        return 1;
    Movie& kit = *movie->GetKitMovie();
    const Viewport& v = kit.GetViewport();
    InputEvent e;
    e.kind = InputEvent::Kind::Tap;
    e.x = x - static_cast<float>(v.left);
    e.y = y - static_cast<float>(v.top);
    kit.HandleEvent(e);
    return 0;
}

// Must run before a movie is destroyed, since OnTouch dereferences the slot's pointer. Later
// phases of a forgotten touch match no slot and go on to the game.
void TavScaleform::ForgetMovieTouches(TavScaleformMovie* movie)
{
    for (TouchSlot& s : g_touches)
        if (s.active && s.movie == movie)
            s = TouchSlot();
}

int32_t TavScaleform::GetTrackedTouchCount()
{
    int32_t count = 0;
    for (const TouchSlot& s : g_touches)
        count += s.active ? 1 : 0;
    return count;
}
