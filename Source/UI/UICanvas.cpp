/*
 * Owns the root canvas movie and connects it to the game: screens are created and destroyed
 * through registered classes, and the movie's script calls back for text, pausing, input and
 * device settings. All of it works on one file-wide state, which holds the canvas, the class
 * table, the game interface and the input countdown. Initialise loads the canvas and registers the
 * callbacks, Update and Render then drive the countdown and the movies each frame, and Shutdown
 * unloads the canvas. Creating and destroying the screens are separate calls, and the class table
 * must be filled before CreateScreens.
 */
#include "UICanvas.h"

#include "BackdropManager.h"
#include "MovieInfoManager.h"
#include "MovieTextureManager.h"

#include "Audio/AudioManager.h"
#include "Audio/AudioCategories.h"
#include "GameFlags.h"
#include "HudLink.h"

#include "TavDebug.h"
#include "TavDevice.h"
#include "TavFlashManager.h"
#include "TavGraphicsDevice.h"
#include "TavScaleform.h"
#include "TavScreen.h"
#include "TavString.h"
#include "TavTranslator.h"

#include "platform/flashui/Movie.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

using platform::flashui::Value;

constexpr const char* kCanvasMovie = "Media/UI/Canvas/canvas.swf";
constexpr int32_t kMaxInputBlockMs = 5000;
constexpr float kAmbienceFadeSeconds = 0.5f;

// The position of a name here is also its slot in State::classes, so reordering the list changes
// both the creation order and the slots.
constexpr std::array<const char*, 26> kCreationOrder = {
    "ScreenCoinShop",       "ScreenCredits",        "ScreenCustomisation",    "ScreenCutscene",
    "ScreenHome",           "ScreenLevelUp",        "ScreenGeneratorCollect", "ScreenMap",
    "ScreenBeltProgress",   "ScreenPicture",        "ScreenPopupPromotion",   "ScreenPopup",
    "ScreenPopupPhoto",     "ScreenQuestPause",     "ScreenQuestPopup",       "ScreenSettings",
    "ScreenSleep",          "ScreenLegal",          "SubScreenInventory",     "SubScreenMainMenu",
    "SubScreenQuests",      "SubScreenXP",          "SubScreenCurrency",      "SubScreenCamera",
    "SubScreenHint",        "SubScreenStarProgress",
};

// Must hold exactly the names of kCreationOrder: DestroyScreens uses the IndexOf result as an
// array index without checking for -1. It is not a plain reversal of the creation order, so a new
// screen has to be placed in both lists by hand.
constexpr std::array<const char*, 26> kDestructionOrder = {
    "SubScreenStarProgress", "SubScreenHint",        "SubScreenCamera",        "SubScreenCurrency",
    "SubScreenXP",           "SubScreenQuests",      "SubScreenMainMenu",      "SubScreenInventory",
    "ScreenSleep",           "ScreenSettings",       "ScreenQuestPopup",       "ScreenPicture",
    "ScreenPopup",           "ScreenPopupPromotion", "ScreenPopupPhoto",       "ScreenQuestPause",
    "ScreenMap",             "ScreenLevelUp",        "ScreenGeneratorCollect", "ScreenHome",
    "ScreenCutscene",        "ScreenCustomisation",  "ScreenCredits",          "ScreenCoinShop",
    "ScreenBeltProgress",    "ScreenLegal",
};

struct State {
    // Null until Initialise has loaded the canvas and again after Shutdown; CanvasInstance turns
    // that into a null movie for its callers.
    TavFlashManagerMovie* canvas = nullptr;
    bool fullScreenActive = false;
    // Milliseconds until Update turns canvas input back on; 0 means no countdown is running.
    int32_t inputDisableMs = 0;
    // Borrowed pointers, as is game: nothing here deletes them, so they must stay valid until they
    // are replaced or cleared. A null slot is a class that was not registered.
    std::array<UICanvas::ScreenClass*, kCreationOrder.size()> classes{};
    UICanvas::Game* game = nullptr;
    void (*observer)(int32_t) = nullptr;
};
State g_state;

int32_t IndexOf(const char* className)
{
    if (!className)
        return -1;
    for (size_t i = 0; i < kCreationOrder.size(); ++i)
        if (std::strcmp(kCreationOrder[i], className) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

TavScaleformMovie* CanvasInstance()
{
    return g_state.canvas ? g_state.canvas->GetInstance() : nullptr;
}

// Does nothing without a canvas instance, so the countdown in Update can end after the canvas has
// gone.
void SetTouchInput(bool on)
{
    if (TavScaleformMovie* movie = CanvasInstance())
        movie->m_acceptsInput = on ? 1 : 0;
}

// Pushes zero for both amounts when no game is set, so the game should be set before Initialise if
// the first display is to show real values.
void RefreshCurrency()
{
    UICanvas::Game* game = g_state.game;
    HudLink::CurrencyChanged(game ? game->GetCoins() : 0, game ? game->GetGems() : 0);
}

bool CallCanvas(const char* function, const char* screenId)
{
    TavScaleformMovie* movie = CanvasInstance();
    if (!movie || !movie->GetKitMovie() || !screenId)
        return false;
    // The argument span points at this local, which lives until Invoke returns.
    const Value id{std::string(screenId)};
    return movie->GetKitMovie()->Invoke(std::string("_root.") + function, std::span<const Value>(&id, 1));
}

// ---- the canvas's callbacks on the game ----

void TranslateText(TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&, const Value* args,
                   uint32_t argCount)
{
    if (argCount < 1 || !outResult)
        return;
    const std::string key = args[0].IsString() ? args[0].GetString() : args[0].ToString();
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(key.c_str());
    // An unknown key is given back as its own text, so the screen shows the key rather than an
    // empty field.
    if (!entry) {
        *outResult = Value(key);
        return;
    }
    TavStringT text;
    TavTranslator::TranslateEntry(*entry, text, nullptr);
    *outResult = Value(std::string(text.CStr()));
}

// Sets only the two game flags and leaves fullScreenActive alone, so IsFullScreenUIActive does not
// change and a later EnterUI still does its full work.
void ActivateFullScreenUI(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                          uint32_t argCount)
{
    if (argCount < 1)
        return;
    const bool on = args[0].IsBool() ? args[0].GetBool() : args[0].GetNumber() != 0.0;
    GameFlags::SetWorldPaused(on);
    GameFlags::SetTouchBlocked(on);
}

void EnterUI(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    // A repeated EnterUI is ignored, so the fade and the panel closing happen once per entry;
    // ExitUI has the mirrored check and undoes nothing that was not entered.
    if (g_state.fullScreenActive)
        return;
    GameFlags::SetWorldPaused(true);
    GameFlags::SetTouchBlocked(true);
    BackdropManager::SetVisible(true);
    AudioCategories::FadeCategory("ambience", 1, kAmbienceFadeSeconds);
    HudLink::CloseCollectPanel();
    g_state.fullScreenActive = true;
}

void ExitUI(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    if (!g_state.fullScreenActive)
        return;
    g_state.fullScreenActive = false;
    AudioCategories::FadeCategory("ambience", 0, kAmbienceFadeSeconds);
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    BackdropManager::SetVisible(false);
    // Minigame progress is reset only on a real exit from the full-screen UI, and only with a game
    // set.
    if (g_state.game)
        g_state.game->ResetMinigameProgress();
    HudLink::HideHint();
}

void DisableInput(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                  uint32_t argCount)
{
    if (argCount != 1 || !args[0].IsNumeric())
        return;
    // Drops the fraction before the range check: 1500.9 becomes 1500, while 0.5 becomes 0 and is
    // ignored.
    const double ms = std::trunc(args[0].GetNumber());
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected along
    // with zero and negative values.
    if (!(ms >= 1.0))
        return;
    // Values over 1e9 are replaced before the cast, because converting a double outside the
    // int32_t range is undefined. Smaller ones pass unclamped: 7000 reaches DisableInputFor as
    // 7000 and is cut to 5000 there.
    UICanvas::DisableInputFor(ms > 1e9 ? kMaxInputBlockMs : static_cast<int32_t>(ms));
}

// Acts on the movie that made the call, not on the stored canvas.
void EnableInput(TavScaleformMovie* movie, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    if (movie)
        movie->m_acceptsInput = 1;
}

void GetDeviceSettings(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&,
                       const Value*, uint32_t)
{
    if (!outResult || !kitMovie)
        return;
    Value settings = kitMovie->CreateObject("Object");
    settings.SetMember("dScale", Value(static_cast<double>(UICanvas::GetDeviceScale())));
    // With no game set the script gets the defaults: not low performance, and social features
    // disabled.
    settings.SetMember("dLowPerformance", Value(g_state.game && g_state.game->IsLowEndDevice()));
    settings.SetMember("disableSocialFeatures",
                       Value(!(g_state.game && g_state.game->IsSocialAvailable())));
    *outResult = settings;
}

} // namespace

std::span<const char* const> UICanvas::GetCreationOrder()
{
    return kCreationOrder;
}

std::span<const char* const> UICanvas::GetDestructionOrder()
{
    return kDestructionOrder;
}

bool UICanvas::RegisterScreenClass(const char* className, ScreenClass* screenClass)
{
    // IndexOf gives -1 for a null or unlisted name, so only listed classes can be registered.
    // Registering a name again replaces the earlier pointer without calling Destroy on it.
    const int32_t index = IndexOf(className);
    if (index < 0 || !screenClass)
        return false;
    g_state.classes[static_cast<size_t>(index)] = screenClass;
    return true;
}

// Only forgets the pointers. DestroyScreens has to run first if the classes are to get their
// Destroy call, since it skips empty slots.
void UICanvas::ClearScreenClasses()
{
    g_state.classes = {};
}

TavFlashManagerListener* UICanvas::GetScreenInstance(const char* className)
{
    const int32_t index = IndexOf(className);
    ScreenClass* c = index < 0 ? nullptr : g_state.classes[static_cast<size_t>(index)];
    return c ? c->Instance() : nullptr;
}

void UICanvas::SetGame(Game* game)
{
    g_state.game = game;
}

void UICanvas::CreateScreens()
{
    g_state.inputDisableMs = 0;
    // Both movie managers are set up before any screen's Create and, in DestroyScreens, torn down
    // after the last Destroy, so screens can count on them for their whole life.
    MovieInfoManager::Create();
    MovieTextureManager::Initialise();
    for (size_t i = 0; i < kCreationOrder.size(); ++i) {
        if (g_state.classes[i])
            g_state.classes[i]->Create();
        else
            TavDebug::Printf("UICanvas: no screen class %s registered\n", kCreationOrder[i]);
    }
}

void UICanvas::Initialise()
{
    TavFlashManager::SetScreenClassCreatedEnabled(false);
    BackdropManager::Initialise();
    if (!g_state.canvas && !TavScaleform::GetLoader()) {
        // Runs without the UI kit (tools, tests of the game's flow) have no canvas.
        TavDebug::Printf("UICanvas: the UI kit is not started; no canvas\n");
    } else if (!g_state.canvas) {
        // A canvas that is already loaded is kept, so a second Initialise loads and registers
        // nothing and only resets the flags, backdrop and currency below.
        g_state.canvas = TavFlashManager::LoadMovie(TavStringT(kCanvasMovie), 0);
        TavScaleformMovie* movie = CanvasInstance();
        if (movie && movie->GetKitMovie()) {
            movie->GetKitMovie()->SetVariable("_root.mc_debug._visible", Value(false));
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "TranslateText", TranslateText);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "ActivateFullScreenUI", ActivateFullScreenUI);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "ExitUI", ExitUI);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "EnterUI", EnterUI);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "DisableInput", DisableInput);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "EnableInput", EnableInput);
            TavScaleformMovie::RegisterFunctionAtPath(movie, "_root", "GetDeviceSettings", GetDeviceSettings);
            // The screens play the UI's sounds by name through _root.audio.
            AudioManager::RegisterUiFunctions(movie, "_root.audio");
            // The first frame runs now, with the callbacks in place.
            TavGraphicsDevice::EnterCriticalSection();
            movie->GetKitMovie()->Advance(0.0f, 2);
            TavGraphicsDevice::LeaveCriticalSection();
        }
    }
    // Starts from the state ExitUI leaves, whether or not a canvas was loaded: world running,
    // touch allowed, backdrop hidden.
    g_state.fullScreenActive = false;
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    BackdropManager::SetVisible(false);
    RefreshCurrency();
}

void UICanvas::Update(float timeStep)
{
    if (g_state.inputDisableMs > 0) {
        // The step is in seconds. A block of 1000 ms with steps of 0.25 loses 250 per call and
        // ends on the fourth, before the movies advance in that same call.
        g_state.inputDisableMs -= static_cast<int32_t>(timeStep * 1000.0f);
        if (g_state.inputDisableMs <= 0) {
            g_state.inputDisableMs = 0;
            SetTouchInput(true);
        }
    }
    TavFlashManager::Update(timeStep);
    if (TavScaleform::GetLoader())
        TavScaleform::AdvanceMovies(timeStep, 0, 1);
}

void UICanvas::Render()
{
    TavFlashManager::Render();
    if (!TavScaleform::IsInitialised())
        return;
    TavGraphicsDevice::BeginRenderBlock();
    // The backdrop is drawn before the movies so that it lies behind them.
    BackdropManager::Render();
    TavScaleform::RenderMovies(1);
    TavGraphicsDevice::EndRenderBlock();
}

bool UICanvas::LoadScreen(const char* screenId)
{
    return CallCanvas("LoadScreen", screenId);
}

bool UICanvas::UnloadScreen(const char* screenId)
{
    return CallCanvas("UnloadScreen", screenId);
}

void UICanvas::DisableInputFor(int32_t milliseconds)
{
    // The observer gets the requested value before the limit and the checks below, so it also
    // hears of requests that block nothing, such as zero or one made with no canvas.
    if (g_state.observer)
        g_state.observer(milliseconds);
    if (milliseconds <= 0 || !CanvasInstance())
        return;
    // A new request replaces the time left instead of adding to it: 1000 requested with 3000 left
    // ends the block after 1000.
    g_state.inputDisableMs = milliseconds > kMaxInputBlockMs ? kMaxInputBlockMs : milliseconds;
    SetTouchInput(false);
}

float UICanvas::GetDeviceScaleForWidth(float width)
{
    // The bounds themselves belong to the middle steps: 512 and 848 give 1.0, 1280 gives 1.5, and
    // only wider screens give 2.0.
    if (width < 512.0f)
        return 0.5f;
    if (width > 1280.0f)
        return 2.0f;
    return width > 848.0f ? 1.5f : 1.0f;
}

float UICanvas::GetDeviceScale()
{
    return GetDeviceScaleForWidth(static_cast<float>(TavDevice::GetScreenWidth()));
}

void UICanvas::Shutdown()
{
    BackdropManager::Deinitialise();
    if (g_state.canvas) {
        // The audio manager keeps the movie it put _root.audio in; it must not
        // outlive the canvas.
        AudioManager::UnregisterUiFunctions();
        TavFlashManager::UnloadMovie(g_state.canvas);
        g_state.canvas = nullptr;
    }
    // The canvas is unloaded through the flash manager, so the manager is shut down only after
    // that. The game, the observer and the class table stay set.
    TavFlashManager::Deinitialise();
    g_state.fullScreenActive = false;
    g_state.inputDisableMs = 0;
}

void UICanvas::DestroyScreens()
{
    for (const char* name : kDestructionOrder) {
        // Unregistered classes are skipped here just as CreateScreens skipped them.
        if (ScreenClass* c = g_state.classes[static_cast<size_t>(IndexOf(name))])
            c->Destroy();
    }
    MovieTextureManager::Deinitialise();
    MovieInfoManager::Destroy();
}

TavFlashManagerMovie* UICanvas::GetCanvasMovie()
{
    return g_state.canvas;
}

bool UICanvas::IsFullScreenUIActive()
{
    return g_state.fullScreenActive;
}

int32_t UICanvas::GetInputDisableTime()
{
    return g_state.inputDisableMs;
}

void UICanvas::SetDisableInputObserver(void (*observer)(int32_t milliseconds))
{
    g_state.observer = observer;
}
