/*
 * Runs a minimal program on the engine: the start-up hook registers an init and a frame callback,
 * and each frame advances a clock, clears the screen to a colour computed from it and draws a
 * square for each active touch. The clock and frame count are file-wide state, zeroed by the init
 * callback or by a reset.
 */
#include "StandInGame.h"

#include "TavAppStartUp.h"
#include "TavInput.h"
#include "TavSystem.h"
#include "TavTimer.h"
#include "TavTouch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

double g_elapsed = 0.0;
uint64_t g_frames = 0;

int32_t Init()
{
    g_elapsed = 0.0;
    g_frames = 0;
    return 1;
}

void Frame()
{
    TavSystem::Update();
    TavInput::Update();
    g_elapsed += TavTimer::GetFrameTime();
    ++g_frames;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int32_t width = viewport[2];
    const int32_t height = viewport[3];

    float colour[4];
    ClearColourAt(g_elapsed, colour);
    // glClear obeys the scissor rectangle, so the test must be off for the clear to reach the
    // whole screen.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Fingers: positions are fractions of the screen, y downwards; GL's
    // window origin is the bottom left.
    const int32_t size = MarkerSize(height);
    // A clear limited by the scissor fills a plain rectangle without any shader or vertex buffer.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int32_t i = 0; i < TavTouch::GetActiveTouchCount(); ++i) {
        const TavTouchRecord* touch = TavTouch::GetActiveTouch(i);
        if (!touch)
            continue;
        int32_t cx = static_cast<int32_t>(std::lround(touch->x * static_cast<float>(width)));
        // On a screen 1000 pixels high, a touch at y = 0.25 gives cy = 750, and its 50-pixel
        // square spans rows 725 to 775.
        int32_t cy = static_cast<int32_t>(std::lround((1.0f - touch->y) * static_cast<float>(height)));
        glScissor(cx - size / 2, cy - size / 2, size, size);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

void ClearColourAt(double seconds, float outRgba[4])
{
    // Each channel stays within 0 to 1. The three speeds come back into step after 20 pi seconds,
    // about 63, when the colours repeat.
    outRgba[0] = static_cast<float>(0.5 + 0.5 * std::sin(0.9 * seconds));
    outRgba[1] = static_cast<float>(0.5 + 0.5 * std::sin(0.7 * seconds + 2.0));
    outRgba[2] = static_cast<float>(0.5 + 0.5 * std::sin(0.5 * seconds + 4.0));
    outRgba[3] = 1.0f;
}

double ElapsedSeconds()
{
    return g_elapsed;
}

uint64_t FrameCount()
{
    return g_frames;
}

int32_t MarkerSize(int32_t screenHeight)
{
    // A twentieth of the height, 54 for 1080; the floor of 8 holds for heights below 180.
    return std::max(8, screenHeight / 20);
}

void Reset()
{
    g_elapsed = 0.0;
    g_frames = 0;
}

} // namespace standin

uint32_t* FillApplicationDescription(TavAppStartUp* record)
{
    record->initCallback = standin::Init;
    record->frameCallback = standin::Frame;
    record->SetApplicationName("Tumbo");
    record->maximumUpdateRate = 60;
    record->gameFlag = 1;
    record->colourFormat = kTavTextureFormatRGBA8;
    TavAppStartUp::ApplyPlatformDefaults(record);
    uint32_t* flags = TavGetStartUpFlags();
    *flags = kTavStartUpSystem | kTavStartUpInput | kTavStartUpGraphics;
    return flags;
}
