/*
 * Once Scaleform is initialised, each update makes sure the canvas movie is loaded, updates the
 * flash manager and advances the movies; Render then draws them. g_canvas links the two: Update
 * fills it, DestroyScreens clears it, and Render draws nothing while it is null. Besides recording
 * themselves, Initialise and Shutdown only switch whether the movie gets the UI's audio functions.
 */
#include "UICanvas.h"

#include "StandInRecord.h"

#include "Audio/AudioManager.h"

#include "TavFlashManager.h"
#include "TavGraphicsDevice.h"
#include "TavScaleform.h"
#include "TavString.h"
#include "TextureFromFilename.h"

namespace {

constexpr const char* kCanvasMovie = "Media/UI/Canvas/canvas.swf";
TavFlashManagerMovie* g_canvas = nullptr;
TextureFromFilename* g_badge = nullptr;
// Between the main game's Initialise and Shutdown the canvas's movies play
// the UI's sounds through _root.audio.
bool g_inMainGame = false;

// The canvas is loaded once the kit runs, and again after the kit restarted.
void EnsureCanvas()
{
    // A stored pointer that is no longer among the active movies counts as gone, and the canvas is
    // loaded again; it is compared here, not followed.
    for (auto* n = TavFlashManager::GetActiveMovies().GetHead(); n; n = n->next)
        if (n->item == g_canvas)
            return;
    TavFlashManager::SetScreenClassCreatedEnabled(false);
    g_canvas = TavFlashManager::LoadMovie(TavStringT(kCanvasMovie), 0);
    // Made once and kept across reloads, while the image replacement below is repeated for each
    // newly loaded movie.
    if (!g_badge)
        g_badge = new TextureFromFilename();
    if (TavTexture* badge = g_badge->SetFilename(TavStringT("Media/UI/Canvas/images/badge.tga")))
        TavScaleform::ReplaceImageWithTexture(g_canvas->GetDefinition(), "badge", badge);
}

} // namespace

void UICanvas::ReleaseImages()
{
    delete g_badge;
    // Null makes the next canvas load create a new badge.
    g_badge = nullptr;
}

TavFlashManagerMovie* UICanvas::GetCanvasMovie()
{
    return g_canvas;
}

void UICanvas::Render()
{
    if (!TavScaleform::IsInitialised() || !g_canvas)
        return;
    TavGraphicsDevice::BeginRenderBlock();
    TavScaleform::RenderMovies(1);
    TavGraphicsDevice::EndRenderBlock();
    TavFlashManager::Render();
}

void UICanvas::CreateScreens()
{
    standins::Record("UICanvas::CreateScreens");
}

void UICanvas::DestroyScreens()
{
    standins::Record("UICanvas::DestroyScreens");
    g_canvas = nullptr;
}

void UICanvas::Initialise()
{
    standins::Record("UICanvas::Initialise");
    g_inMainGame = true;
}

void UICanvas::Shutdown()
{
    standins::Record("UICanvas::Shutdown");
    g_inMainGame = false;
}

void UICanvas::Update(float dt)
{
    standins::RecordF("UICanvas::Update", "%g", static_cast<double>(dt));
    if (!TavScaleform::IsInitialised())
        return;
    EnsureCanvas();
    TavFlashManager::Update(dt);
    // Registering on every update, before the movies advance, also covers a canvas that was
    // reloaded a moment ago.
    if (g_inMainGame && g_canvas && g_canvas->GetInstance())
        AudioManager::RegisterUiFunctions(g_canvas->GetInstance(), "_root.audio");
    TavScaleform::AdvanceMovies(dt, 0, 1);
}

void UICanvas::DisableInputFor([[maybe_unused]] int32_t milliseconds)
{
    standins::RecordF("UICanvas::DisableInputFor", "%d", milliseconds);
}
