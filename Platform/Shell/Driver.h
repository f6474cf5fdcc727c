#pragma once

namespace platform::shell {

class Application;
class Screen;

// What runs the application: the screen it shows on, the window system if
// any, and the loop that turns the outside world's events and the display's
// refreshes into calls on the application.
class Driver
{
public:
    virtual ~Driver() = default;

    virtual Screen& MainScreen() = 0;
    // The interface orientation the application starts in.
    virtual int InitialOrientation() const = 0;
    // The native window (SDL_Window*) on the desktop; null headless.
    virtual void* NativeWindow() { return nullptr; }
    // Runs the loop of a launched application until it quits (or the
    // driver's frame budget is spent); returns the exit status.
    virtual int Run(Application& app) = 0;
    // The refreshes after the current one keep their pace from when it ends:
    // whatever the run fell behind so far is not made up for by refreshes
    // coming at once. Nothing for a driver that never makes up for lost time.
    virtual void RestartPace() {}
};

} // namespace platform::shell
