#pragma once

// A launched engine on the headless shell, for the delegate, controller and
// view tests. The game's start-up hook is the test's: each test says what it
// fills in. Every global the launch touches is put back between tests.

#include "Application.h"
#include "HeadlessDriver.h"
#include "TavAppStartUp.h"
#include "TempDir.h"

#include <functional>
#include <memory>

class TavAppDelegate;

namespace devicetest {

// What the start-up hook does (set by each test; default: the stand-in
// values of a game that starts and draws).
extern std::function<void(TavAppStartUp*, uint32_t* flags)> g_fill;
extern int g_initCalls;
extern int g_frameCalls;
int32_t CountingInit();
int32_t FailingInit();
void CountingFrame();

// Fills a record like a game: counting init and frame callbacks, RGBA8, 60
// frames per second, the given flags.
void FillGame(TavAppStartUp* record, uint32_t* flags, uint32_t startUpFlags);

void ResetEngineGlobals();

class Engine {
public:
    explicit Engine(const platform::shell::HeadlessConfig& config = SmallScreen());
    ~Engine();

    static platform::shell::HeadlessConfig SmallScreen();

    platform::shell::HeadlessDriver& Driver() { return *m_driver; }
    platform::shell::Application& App() { return *m_app; }
    TavAppDelegate& Delegate() { return *m_delegate; }
    const tavtest::TempDir& Folder() const { return m_folder; }

private:
    tavtest::TempDir m_folder;
    std::unique_ptr<platform::shell::HeadlessDriver> m_driver;
    std::unique_ptr<TavAppDelegate> m_delegate;
    std::unique_ptr<platform::shell::Application> m_app;
};

} // namespace devicetest
