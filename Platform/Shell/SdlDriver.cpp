#include "SdlDriver.h"
#include "TextInput.h"

#include "Application.h"
#include "TouchTracker.h"

#include "SdlLibrary.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace platform::shell {

namespace {
// Finger id of the mouse; SDL's finger ids are small numbers of one device.
constexpr uint64_t kMouseFinger = ~0ull;

uint64_t FingerId(const SDL_TouchFingerEvent& finger)
{
    return (static_cast<uint64_t>(finger.touchId) << 32) ^ static_cast<uint64_t>(finger.fingerId);
}

// The command key (KeyCommands.h) of SDL's key code; null for other keys.
const KeyBinding* BindingOf(SDL_Keycode key)
{
    if (key == SDLK_ESCAPE)
        return FindKeyBinding("Escape");
    if (key == SDLK_F3)
        return FindKeyBinding("F3");
    if (key >= SDLK_a && key <= SDLK_z) {
        const char letter = static_cast<char>(key);
        return FindKeyBinding(std::string_view(&letter, 1));
    }
    return nullptr;
}

// The window system's stamp of an input event it sends, in milliseconds of
// its own clock; false for other events and window systems.
bool InputStamp(const SDL_Event& event, uint32_t& outStamp)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = message->msg.x11.event;
    switch (x.type) {
    case KeyPress:
    case KeyRelease: outStamp = static_cast<uint32_t>(x.xkey.time); return true;
    case ButtonPress:
    case ButtonRelease: outStamp = static_cast<uint32_t>(x.xbutton.time); return true;
    case MotionNotify: outStamp = static_cast<uint32_t>(x.xmotion.time); return true;
    case EnterNotify:
    case LeaveNotify: outStamp = static_cast<uint32_t>(x.xcrossing.time); return true;
    default: return false;
    }
#else
    (void)event;
    (void)outStamp;
    return false;
#endif
}
} // namespace

std::unique_ptr<SdlDriver> SdlDriver::Create(const SdlConfig& config)
{
    // Open reports why when SDL2 cannot be loaded.
    if (!sdl::Open())
        return nullptr;
    // GL ES through EGL, as on the device: the context comes from Mesa's EGL
    // whatever the window system.
    sdl::Get().SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    sdl::Get().SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // Mouse and fingers are separate sources; no synthesised doubles.
    sdl::Get().SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    sdl::Get().SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (sdl::Get().Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL cannot start video: %s\n", sdl::Get().GetError());
        return nullptr;
    }
    sdl::Get().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl::Get().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl::Get().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl::Get().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    sdl::Get().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    sdl::Get().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    sdl::Get().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    sdl::Get().GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    sdl::Get().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = sdl::Get().CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.pixelWidth, config.pixelHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "SDL cannot open a window: %s\n", sdl::Get().GetError());
        sdl::Get().Quit();
        return nullptr;
    }
    return std::unique_ptr<SdlDriver>(new SdlDriver(config, window));
}

SdlDriver::SdlDriver(const SdlConfig& config, SDL_Window* window)
    : m_config(config), m_screen(config.pixelWidth, config.pixelHeight, config.scale),
      m_orientation(config.pixelWidth > config.pixelHeight ? kOrientationLandscapeLeft : kOrientationPortrait),
      m_window(window), m_clock(config.wallStartMicroseconds),
      m_pace(config.refreshRate > 0 ? config.refreshRate : 60, RefreshPace::Clock::now())
{
    if (m_config.refreshRate <= 0)
        m_config.refreshRate = 60;
    // The window system's own message for each event comes just before the
    // events SDL makes of it: it carries the input's time.
    sdl::Get().EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (m_config.refreshClock)
        SetCurrentClock(&m_clock);
}

SdlDriver::~SdlDriver()
{
    if (&CurrentClock() == &m_clock)
        SetCurrentClock(nullptr);
    sdl::Get().DestroyWindow(m_window);
    sdl::Get().Quit();
}

Point SdlDriver::ToPoints(float windowX, float windowY) const
{
    // The screen keeps its size when the window is resized; presenting
    // stretches it over the window, so a position in the window is the same
    // fraction of the screen.
    int windowWidth = 0, windowHeight = 0;
    sdl::Get().GetWindowSize(m_window, &windowWidth, &windowHeight);
    float pixelX = windowX, pixelY = windowY;
    if (windowWidth > 0 && windowHeight > 0) {
        pixelX = windowX * static_cast<float>(m_config.pixelWidth) / static_cast<float>(windowWidth);
        pixelY = windowY * static_cast<float>(m_config.pixelHeight) / static_cast<float>(windowHeight);
    }
    return Point{pixelX / m_screen.Scale(), pixelY / m_screen.Scale()};
}

void SdlDriver::Handle(Application& app, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        app.RequestQuit(0);
        break;
    case SDL_APP_LOWMEMORY:
        app.ReceiveMemoryWarning();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: app.ResignActive(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: app.BecomeActive(); break;
        case SDL_WINDOWEVENT_MINIMIZED: app.EnterBackground(); break;
        case SDL_WINDOWEVENT_RESTORED: app.BecomeActive(); break;
        case SDL_WINDOWEVENT_CLOSE: app.RequestQuit(0); break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            app.Touches().Began(kMouseFinger, ToPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK))
            app.Touches().Moved(kMouseFinger, ToPoints(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            app.Touches().Ended(kMouseFinger);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions come normalised to the window, which shows the
        // whole screen.
        Point position{event.tfinger.x * static_cast<float>(m_config.pixelWidth) / m_screen.Scale(),
                       event.tfinger.y * static_cast<float>(m_config.pixelHeight) / m_screen.Scale()};
        if (event.type == SDL_FINGERDOWN)
            app.Touches().Began(FingerId(event.tfinger), position);
        else if (event.type == SDL_FINGERMOTION)
            app.Touches().Moved(FingerId(event.tfinger), position);
        else
            app.Touches().Ended(FingerId(event.tfinger));
        break;
    }
    case SDL_KEYDOWN:
        // While a text field has the keyboard, keys are typing, not commands.
        if (event.key.repeat || TextField::FirstResponder())
            break;
        if (const KeyBinding* key = BindingOf(event.key.keysym.sym))
            PressKey(app, *key);
        break;
    case SDL_KEYUP:
        if (TextField::FirstResponder())
            break;
        if (const KeyBinding* key = BindingOf(event.key.keysym.sym))
            ReleaseKey(app, *key);
        break;
    case SDL_DROPTEXT:
    case SDL_DROPFILE:
        if (event.drop.file) {
            app.OpenURL(event.drop.file, nullptr);
            sdl::Get().free(event.drop.file);
        }
        break;
    default:
        break;
    }
}

void SdlDriver::ReadEvents()
{
    bool stamped = false;
    uint32_t stamp = 0;
    SDL_Event event;
    while (sdl::Get().PollEvent(&event)) {
        if (event.type == SDL_SYSWMEVENT) {
            stamped = InputStamp(event, stamp);
            continue;
        }
        // An event the window system gave no time (a window's focus, SDL's
        // own) is put with the one before it: never later than it was read,
        // never ahead of what came before.
        InputTimes::Clock::time_point when = m_lastHeld;
        if (stamped)
            when = std::max(m_inputTimes.When(stamp, InputTimes::Clock::now()), m_lastHeld);
        stamped = false;
        m_lastHeld = when;
        m_held.Hold(event, when);
    }
}

int SdlDriver::Run(Application& app)
{
    using Steady = RefreshPace::Clock;
    const uint64_t rate = static_cast<uint64_t>(m_config.refreshRate);
    // The pace starts with the loop's first refresh, however long the launch took.
    m_pace.Restart();
    for (uint64_t n = 0; m_config.frames == 0 || n < m_config.frames; ++n) {
        const Steady::time_point due = m_pace.Next(Steady::now());
        if (Steady::now() < due)
            std::this_thread::sleep_until(due);
        ReadEvents();
        m_held.TakeUntil(due, [&](const SDL_Event& event) { Handle(app, event); });
        if (app.QuitRequested())
            break;
        if (m_config.refreshClock) {
            const uint64_t before = m_clockSteps * 1'000'000ull / rate;
            ++m_clockSteps;
            m_clock.Advance(m_clockSteps * 1'000'000ull / rate - before);
        }
        app.DisplayRefresh();
    }
    return app.ExitStatus();
}

} // namespace platform::shell
