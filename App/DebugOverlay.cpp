#include "DebugOverlay.h"

#include "GameBoot.h"
#include "GameRender.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "KeyCommands.h"
#include "DebugBones.h"
#include "DebugNavigation.h"
#include "DebugView.h"

#include "Audio/AudioEventIds.h"
#include "Audio/AudioManager.h"
#include "Audio/ObjectAudio.h"
#include "Audio/ScaleformAudio.h"

#include "TavAppCallback.h"
#include "TavFont.h"
#include "Currency/CurrencyManager.h"
#include "Kumbara/KumbaraManager.h"
#include "Minigames/MinigameManager.h"
#include "ObjectUsage.h"
#include "OnlineServices.h"
#include "Progression.h"
#include "Quests/QuestManager.h"
#include "Timer/GameTime.h"
#include "TavGraphicsDevice.h"
#include "TavTimer.h"
#include "TavTouch.h"
#include "TouchManager.h"
#include "Interactions/Interaction.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace debugoverlay {

namespace {

double g_elapsed = 0.0;
uint64_t g_frames = 0;
bool g_printFirstFrame = false;
GestureKind g_lastGesture = GestureKind::None;
double g_lastGestureTime = 0.0;
bool g_gesturesRegistered = false;
TavGestureRegistration* g_gestureRegistrations[5] = {};
// The frame-time font, loaded once the font module is ready; a font that
// does not load is not asked for again every frame.
TavFont* g_font = nullptr;
bool g_fontTried = false;
bool g_shown = false;

void ReleaseFont()
{
    TavFont::Destroy(g_font);
    g_font = nullptr;
}

// Before the graphics go: the font's page is a texture of the device.
void DropFont()
{
    if (g_font)
        TavGraphicsDevice::RunReleaseStep(ReleaseFont);
    g_fontTried = false;
}

// Pixels between the progress line's bottom and the frame time's.
constexpr float kProgressLineHeight = 26.0f;

void DrawFrameTime()
{
    if (!TavFont::IsCommonReady())
        return;
    if (!g_font && !g_fontTried) {
        g_fontTried = true;
        g_font = TavFont::Create(kFrameTimeFont);
    }
    if (!g_font)
        return;
    // The device draws into the screen it knows bound: the overlay cleared
    // the view's framebuffer with plain GL calls.
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, TavGraphicsDevice::GetScreenWidth(), TavGraphicsDevice::GetScreenHeight());
    char text[32];
    FormatFrameTime(TavTimer::GetFrameTime(), text, sizeof text);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Screen pixels, y downwards: the text's bottom sits the margin above the
    // screen's bottom edge.
    const float bottom = static_cast<float>(TavGraphicsDevice::GetScreenHeight()) - kFrameTimeMargin;
    // Text blends its colour but would write the glyphs' own alpha (the
    // font's alpha factors are one and zero), leaving holes in the screen's
    // alpha that a window shown through an alpha-aware visual would show: the
    // text is drawn with alpha writes off, so the screen stays opaque without
    // a second clear. The graphics device's cached mask stays all channels;
    // the text batch is drawn before DrawTextAt returns.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    TavFont::DrawTextAt(g_font, text, kFrameTimeMargin, bottom, kWhite, TavFont::kBottom, 0.0f, nullptr, nullptr);
    // The player's progress and the soonest event timer, a line above.
    char progress[96];
    int64_t soonest = 0;
    const bool hasTimer = GameTime::GetSoonestTimeRemaining(&soonest);
    FormatProgress(Progression::GetLevel(), Progression::GetXp(), CurrencyManager::GetCoins(),
                   hasTimer ? &soonest : nullptr, progress, sizeof progress);
    TavFont::DrawTextAt(g_font, progress, kFrameTimeMargin, bottom - kProgressLineHeight, kWhite, TavFont::kBottom,
                        0.0f, nullptr, nullptr);
    // The online services' state and core id, a line above that.
    char online[96];
    OnlineServices::FormatStatus(online, sizeof online);
    TavFont::DrawTextAt(g_font, online, kFrameTimeMargin, bottom - 2.0f * kProgressLineHeight, kWhite,
                        TavFont::kBottom, 0.0f, nullptr, nullptr);
    // The running training minigame, a line above that.
    char training[96];
    Minigame* minigame = MinigameManager::GetActiveMinigame();
    const ObjectUsage* record = minigame ? minigame->GetTrainingProgress() : nullptr;
    const float percent = record ? Minigame::GetProgressPercent(*record) : 0.0f;
    FormatTraining(minigame ? minigame->GetType() : 0, minigame ? minigame->GetItemName() : "",
                   record ? &percent : nullptr, training, sizeof training);
    TavFont::DrawTextAt(g_font, training, kFrameTimeMargin, bottom - 3.0f * kProgressLineHeight, kWhite,
                        TavFont::kBottom, 0.0f, nullptr, nullptr);
    // The quest line: the current term, quest and progress, a line above.
    char quests[96];
    QuestManager::FormatStatus(quests, sizeof quests);
    TavFont::DrawTextAt(g_font, quests, kFrameTimeMargin, bottom - 4.0f * kProgressLineHeight, kWhite,
                        TavFont::kBottom, 0.0f, nullptr, nullptr);
    // The last Kumbara feat and the combo's length, a line above.
    char feats[96];
    KumbaraManager::FormatStatus(feats, sizeof feats);
    TavFont::DrawTextAt(g_font, feats, kFrameTimeMargin, bottom - 5.0f * kProgressLineHeight, kWhite,
                        TavFont::kBottom, 0.0f, nullptr, nullptr);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

int32_t OnGesture(int32_t state, TavGestureData*, void* userData)
{
    const auto kind = static_cast<GestureKind>(reinterpret_cast<uintptr_t>(userData));
    // A tap on the world sounds through the UI's own audio component.
    if (kind == GestureKind::Tap && state == kTavGestureBegan)
        ObjectAudio::PlayEvent(AudioManager::GetScaleformAudio(), AudioEventIds::SCREENTAP, 0);
    // Continuous gestures report every change; show them while they last.
    if (state == kTavGestureBegan || state == kTavGestureChanged) {
        if (kind != g_lastGesture || state == kTavGestureBegan) {
            std::printf("Gesture: %s\n", GestureName(kind));
            // The log is followed while the program runs (also when it goes
            // to a file or a pipe).
            std::fflush(stdout);
        }
        g_lastGesture = kind;
        g_lastGestureTime = g_elapsed;
    }
    return 1;
}

// The application's life-cycle events, named on standard output as they
// happen, so that a run can be followed from its log.
constexpr int32_t kLoggedEvents[] = {
    kTavAppEventResignActive, kTavAppEventEnteredBackground, kTavAppEventEnteringForeground,
    kTavAppEventBecameActive, kTavAppEventMemoryWarning,     kTavAppEventTerminating,
};

void OnLifeCycleEvent(int32_t event, const TavAppCallbackData*)
{
    std::printf("Life cycle: %s\n", LifeCycleEventName(event));
    std::fflush(stdout);
}

void OnOpenURL(int32_t, const TavAppCallbackData* data)
{
    if (data && data->text && std::strcmp(data->text, platform::shell::kDebugOverlayCommandURL) == 0)
        g_shown = !g_shown;
}

void* GestureUserData(GestureKind kind)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(kind));
}

// The view keeps its gesture registrations for the life of the run and gives
// them back when the application ends.
void OnTerminating(int32_t, const TavAppCallbackData*)
{
    if (!g_gesturesRegistered)
        return;
    TavTouch::RemoveGestureTapNotifyFunction(g_gestureRegistrations[0]);
    TavTouch::RemoveGestureDoubleTapNotifyFunction(g_gestureRegistrations[1]);
    TavTouch::RemoveGesturePanNotifyFunction(g_gestureRegistrations[2]);
    TavTouch::RemoveGesturePinchNotifyFunction(g_gestureRegistrations[3]);
    TavTouch::RemoveGestureLongPressNotifyFunction(g_gestureRegistrations[4]);
    g_gesturesRegistered = false;
    DropFont();
    StopBones();
    // This callback stays registered: a callback must not remove itself while
    // it is being called, and the list is emptied at exit.
}

// The bones' shader goes before the game shuts the graphics down (the game's
// own terminating callback runs in the list after this one).
void OnTerminatingFigure(int32_t, const TavAppCallbackData*)
{
    StopBones();
}

void RegisterGestures()
{
    if (!g_gesturesRegistered) {
        g_gestureRegistrations[0] = TavTouch::AddGestureTapNotifyFunction(OnGesture, GestureUserData(GestureKind::Tap));
        g_gestureRegistrations[1] =
            TavTouch::AddGestureDoubleTapNotifyFunction(OnGesture, GestureUserData(GestureKind::DoubleTap));
        g_gestureRegistrations[2] = TavTouch::AddGesturePanNotifyFunction(OnGesture, GestureUserData(GestureKind::Pan));
        g_gestureRegistrations[3] = TavTouch::AddGesturePinchNotifyFunction(OnGesture, GestureUserData(GestureKind::Pinch));
        g_gestureRegistrations[4] =
            TavTouch::AddGestureLongPressNotifyFunction(OnGesture, GestureUserData(GestureKind::LongPress));
        g_gesturesRegistered = true;
        TavAppCallback::Remove(kTavAppEventTerminating, OnTerminating); // once, however often Init runs
        TavAppCallback::Add(kTavAppEventTerminating, OnTerminating, 2);
        TavAppCallback::Remove(kTavAppEventTerminating, OnTerminatingFigure);
        TavAppCallback::Add(kTavAppEventTerminating, OnTerminatingFigure, 1);
    }
}

// Waits until the frame's drawing is done and prints when it was.
void PrintFirstFrame()
{
    glFinish();
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::printf("First frame: %lld %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    std::fflush(stdout);
}

// The bones' view of the world pass's camera: its look row is the forward
// direction, and its field of view spans the width (the bones' spans the
// height).
View ViewOf(const GameRenderCamera& camera)
{
    TavMatrix frame;
    GameRender::ComputeCameraMatrix(camera.orientation, camera.position, frame);
    View view{};
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = camera.position[i];
        view.forward[i] = frame.rows[2][i];
    }
    NormaliseVector(view.forward);
    const float aspect = camera.viewportHeight > 0.0f ? camera.viewportWidth / camera.viewportHeight : 1.0f;
    view.fieldOfView = 2.0f * std::atan(std::tan(camera.fieldOfView / 2.0f) / aspect);
    view.nearClip = camera.nearClip;
    view.farClip = camera.farClip;
    return view;
}

// The navigation lines when asked for, and the overlay when shown.
void Draw()
{
    // While a worker state runs, the loading screen owns the whole frame.
    const int32_t state = GameStates::GetCurrentState();
    if (state == GameStates::kInitialiseGame || state == GameStates::kDeinitialiseGame ||
        state == GameStates::kReturnToApp)
        return;
    if (!g_shown && !IsNavigationShown())
        return;

    // The whole screen, whatever the game's drawing left bound.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int32_t width = TavGraphicsDevice::GetScreenWidth() > 0 ? TavGraphicsDevice::GetScreenWidth() : viewport[2];
    const int32_t height = TavGraphicsDevice::GetScreenHeight() > 0 ? TavGraphicsDevice::GetScreenHeight() : viewport[3];
    glViewport(0, 0, width, height);

    // The game has drawn the frame (the world from the level's default view,
    // or a scene, and the UI): the player character's bones and the
    // navigation lines go over the world's view.
    const bool sceneState = state == GameStates::kComparisonScene || state == GameStates::kLevelUpScene;
    if (!sceneState) {
        GameRenderCamera camera;
        if (GameRenderWiring::DefaultView(width, height, camera))
            SetActiveView(ViewOf(camera));
        // The lines go on with plain GL calls: the device's bindings (its
        // vertex array among them) are let go so that they find the state
        // they expect.
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::EndRenderBlock();
        DrawNavigation(width, height);
        if (g_shown)
            DrawBones(width, height);
    }
    TavGraphicsDevice::BeginRenderBlock();
    TavGraphicsDevice::ApplyRenderStates();
    TavGraphicsDevice::EndRenderBlock();
    if (!g_shown)
        return;

    // Fingers: positions are fractions of the screen, y downwards; GL's
    // window origin is the bottom left.
    const int32_t size = MarkerSize(height);
    glEnable(GL_SCISSOR_TEST);
    const auto mark = [&](float x, float y, FingerState state) {
        float colour[4];
        FingerColour(state, colour);
        glClearColor(colour[0], colour[1], colour[2], colour[3]);
        const int32_t cx = static_cast<int32_t>(std::lround(x * static_cast<float>(width)));
        const int32_t cy = static_cast<int32_t>(std::lround((1.0f - y) * static_cast<float>(height)));
        glScissor(cx - size / 2, cy - size / 2, size, size);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    for (int32_t i = 0; i < TavTouch::GetActiveTouchCount(); ++i) {
        const TavTouchRecord* touch = TavTouch::GetActiveTouch(i);
        if (touch && !TouchManager::Find(reinterpret_cast<uintptr_t>(touch->identity)))
            mark(touch->x, touch->y, FingerState::Undecided);
    }
    // The game's records, by what it made of each finger.
    for (auto* node = TouchManager::GetTouches().GetHead(); node; node = node->next) {
        const ExtendedTouchEvent* record = node->item;
        FingerState state = FingerState::Undecided;
        if (dynamic_cast<const Interaction*>(record))
            state = FingerState::Interaction;
        else if (record->gestureState == ExtendedTouchEvent::kGestureTap)
            state = FingerState::Tap;
        else if (record->gestureState == ExtendedTouchEvent::kGestureHold)
            state = FingerState::Hold;
        mark(record->currentPosition.x, record->currentPosition.y, state);
    }

    // The last gesture: a band along the top edge in the gesture's colour.
    if (g_lastGesture != GestureKind::None && g_elapsed - g_lastGestureTime <= kGestureShowSeconds) {
        float band[4];
        GestureColour(g_lastGesture, band);
        glClearColor(band[0], band[1], band[2], band[3]);
        glScissor(0, height - size, width, size);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    DrawFrameTime();
}

// Called by the game at the end of each frame, drawn or not; the game's
// frame has already run the engine's system and input updates.
void Frame()
{
    RegisterGestures();
    g_elapsed += TavTimer::GetFrameTime();
    ++g_frames;
}

// Called by the game over the frame it drew.
void DrawFrame()
{
    Draw();
    if (g_printFirstFrame && g_frames == 1)
        PrintFirstFrame();
}

class OverlayView final : public GameBoot::DebugOverlay {
public:
    void Advance() override { Frame(); }
    void Draw() override { DrawFrame(); }
};

} // namespace

void FormatProgress(int32_t level, int32_t xp, int32_t coins, const int64_t* soonestSeconds, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    if (!soonestSeconds) {
        std::snprintf(out, size, "Level %d  XP %d  Coins %d  Next -", level, xp, coins);
        return;
    }
    const int64_t seconds = std::max<int64_t>(*soonestSeconds, 0);
    std::snprintf(out, size, "Level %d  XP %d  Coins %d  Next %lld:%02lld:%02lld", level, xp, coins,
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
}

void FormatTraining(int32_t type, const char* item, const float* percent, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    static constexpr const char* kNames[] = {"none", "punch bag", "dummy", "trampoline", "deflect", "Kumbara session",
                                             "skating"};
    if (type <= 0 || type >= static_cast<int32_t>(std::size(kNames))) {
        std::snprintf(out, size, "Training: none");
        return;
    }
    if (percent)
        std::snprintf(out, size, "Training: %s  %s  %d%%", kNames[type], item ? item : "",
                      static_cast<int32_t>(*percent));
    else
        std::snprintf(out, size, "Training: %s  %s", kNames[type], item ? item : "");
}

void FormatFrameTime(float seconds, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    std::snprintf(out, size, "%.1f ms", static_cast<double>(seconds) * 1000.0);
}

void FingerColour(FingerState state, float outRgba[4])
{
    static constexpr float kColours[][3] = {
        {1.0f, 1.0f, 1.0f}, // undecided
        {1.0f, 0.0f, 0.0f}, // tap
        {1.0f, 1.0f, 0.0f}, // hold
        {0.0f, 1.0f, 1.0f}, // taken by an interaction
    };
    const auto index = static_cast<size_t>(state);
    outRgba[0] = kColours[index][0];
    outRgba[1] = kColours[index][1];
    outRgba[2] = kColours[index][2];
    outRgba[3] = 1.0f;
}

void GestureColour(GestureKind kind, float outRgba[4])
{
    static constexpr float kColours[][3] = {
        {0.0f, 0.0f, 0.0f}, // none
        {1.0f, 0.0f, 0.0f}, // tap
        {0.0f, 0.0f, 1.0f}, // double tap
        {0.0f, 1.0f, 0.0f}, // pan
        {1.0f, 0.0f, 1.0f}, // pinch
        {1.0f, 0.5f, 0.0f}, // long press
    };
    const auto index = static_cast<size_t>(kind);
    outRgba[0] = kColours[index][0];
    outRgba[1] = kColours[index][1];
    outRgba[2] = kColours[index][2];
    outRgba[3] = 1.0f;
}

const char* GestureName(GestureKind kind)
{
    switch (kind) {
    case GestureKind::Tap: return "tap";
    case GestureKind::DoubleTap: return "double tap";
    case GestureKind::Pan: return "pan";
    case GestureKind::Pinch: return "pinch";
    case GestureKind::LongPress: return "long press";
    case GestureKind::None: break;
    }
    return "none";
}

const char* LifeCycleEventName(int32_t event)
{
    switch (event) {
    case kTavAppEventResignActive: return "resign active";
    case kTavAppEventEnteredBackground: return "entered background";
    case kTavAppEventEnteringForeground: return "entering foreground";
    case kTavAppEventBecameActive: return "became active";
    case kTavAppEventMemoryWarning: return "memory warning";
    case kTavAppEventTerminating: return "terminating";
    default: break;
    }
    return "other";
}

void ShowOverlay(bool show)
{
    g_shown = show;
}

bool IsOverlayShown()
{
    return g_shown;
}

GestureKind LastGesture()
{
    return g_lastGesture;
}

uint64_t FrameCount()
{
    return g_frames;
}

int32_t MarkerSize(int32_t screenHeight)
{
    return std::max(8, screenHeight / 20);
}

void Reset()
{
    g_shown = false;
    TavAppCallback::Remove(kTavAppEventOpenUrl, OnOpenURL);
    g_elapsed = 0.0;
    g_frames = 0;
    g_lastGesture = GestureKind::None;
    g_lastGestureTime = 0.0;
    // The input system frees its registrations when it is deinitialised.
    TavAppCallback::Remove(kTavAppEventTerminating, OnTerminating);
    TavAppCallback::Remove(kTavAppEventTerminating, OnTerminatingFigure);
    for (int32_t event : kLoggedEvents)
        TavAppCallback::Remove(event, OnLifeCycleEvent);
    g_gesturesRegistered = false;
    DropFont();
    StopBones();
    StopNavigationView();
    SetActiveView(FigureView());
}

void PrintFirstFrameTime(bool print)
{
    g_printFirstFrame = print;
}

void Install()
{
    g_shown = false;
    TavAppCallback::Remove(kTavAppEventOpenUrl, OnOpenURL);
    TavAppCallback::Add(kTavAppEventOpenUrl, OnOpenURL, 2);
    g_elapsed = 0.0;
    g_frames = 0;
    g_lastGesture = GestureKind::None;
    // Before the launch, so that the first activation is logged too; once,
    // however often the overlay is installed.
    for (int32_t event : kLoggedEvents) {
        TavAppCallback::Remove(event, OnLifeCycleEvent);
        TavAppCallback::Add(event, OnLifeCycleEvent, 1);
    }
    InstallNavigationView();
    // The view's state is this file's; the view only forwards to it.
    static OverlayView s_view;
    GameBoot::SetDebugOverlay(&s_view);
}

} // namespace debugoverlay
