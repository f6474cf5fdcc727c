#include "ApplicationMain.h"

#include "AppFolders.h"
#include "Application.h"
#include "HeadlessDriver.h"
#include "SdlDriver.h"

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::shell {

namespace {

bool ReadCount(const char* text, uint64_t& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end || errno || text[0] == '-')
        return false;
    out = value;
    return true;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void OnEndSignal(int signal)
{
    Application::RequestQuitFromSignal(signal);
}

// A request to end (a terminal's interrupt or hang-up, a session's or a
// supervisor's termination) ends the run as a quit does: the application
// terminates, saving its state, and says why; without this the default
// action ended the process at once, silently and unsaved. A second signal
// of the same kind takes the default action. A closed output (a log pipe
// whose reader went) makes writes fail instead of ending the process.
void AskToEndOnSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = &OnEndSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& out, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--headless") == 0) {
            out.headless = true;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            out.windowed = true;
        } else if (std::strcmp(arg, "--seed") == 0) {
            // The program checks the number.
            out.repeatable = true;
        } else if (std::strcmp(arg, "--frames") == 0) {
            if (!ReadCount(value, out.frames)) {
                error = "--frames needs a whole number of frames";
                return false;
            }
            out.framesGiven = true;
            ++i;
        } else if (std::strcmp(arg, "--size") == 0) {
            int w = 0, h = 0;
            char tail = 0;
            if (!value || std::sscanf(value, "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
                error = "--size needs WIDTHxHEIGHT in pixels";
                return false;
            }
            out.pixelWidth = w;
            out.pixelHeight = h;
            ++i;
        } else if (std::strcmp(arg, "--scale") == 0) {
            char* end = nullptr;
            float scale = value ? std::strtof(value, &end) : 0.0f;
            if (!value || *end || !(scale >= 0.25f && scale <= 8.0f)) {
                error = "--scale needs a number from 0.25 to 8";
                return false;
            }
            out.scale = scale;
            ++i;
        } else if (std::strcmp(arg, "--bundle") == 0) {
            if (!value || !*value) {
                error = "--bundle needs a folder";
                return false;
            }
            out.bundleDir = value;
            ++i;
        } else if (std::strcmp(arg, "--data-dir") == 0) {
            if (!value || !*value) {
                error = "--data-dir needs a folder";
                return false;
            }
            out.dataDir = value;
            ++i;
        }
    }
    if (out.headless && out.windowed) {
        error = "--headless and --windowed exclude each other";
        return false;
    }
    return true;
}

int ApplicationMain(int argc, const char* const* argv, const DelegateFactory& makeDelegate)
{
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!options.dataDir.empty())
        SetAppFolderRoot(options.dataDir);
    if (!options.bundleDir.empty())
        SetBundleFolder(options.bundleDir);

    std::unique_ptr<Driver> driver;
    bool headless = options.headless || (!options.windowed && !HasDisplay());
    if (!headless) {
        SdlConfig config;
        config.pixelWidth = options.pixelWidth;
        config.pixelHeight = options.pixelHeight;
        config.scale = options.scale;
        config.frames = options.frames;
        config.refreshClock = options.repeatable;
        driver = SdlDriver::Create(config);
        if (!driver)
            std::fprintf(stderr, "No window could be opened; running headless.\n");
    }
    // A headless run's refreshes keep a display's pace, so the game gets as
    // many frames while it loads as on a device and `--frames N` covers N
    // sixtieths of a second of it. An end signal cuts the wait for the next
    // refresh short.
    WakeableClock pace(Application::QuitSignalDescriptor());
    if (!driver) {
        HeadlessConfig config;
        config.pace = &pace;
        config.pixelWidth = options.pixelWidth;
        config.pixelHeight = options.pixelHeight;
        config.scale = options.scale;
        config.frames = options.framesGiven ? options.frames : 60;
        driver = std::make_unique<HeadlessDriver>(config);
    }

    std::unique_ptr<ApplicationDelegate> delegate = makeDelegate();
    int status = 0;
    {
        Application app(*driver, *delegate);
        AskToEndOnSignals();
        app.Launch();
        status = driver->Run(app);
        if (const int signal = Application::QuitSignal()) {
            std::printf("Life cycle: asked to end (%s)\n", SignalName(signal));
            std::fflush(stdout);
        }
        Application::CallRunEndObservers();
        app.Terminate();
        // The delegate's window, views and display links go while the
        // application they belong to still exists.
        delegate.reset();
    }
    return status;
}

} // namespace platform::shell
