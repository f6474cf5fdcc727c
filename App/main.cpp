// The program. Besides the shell's options (see Platform/Shell/ApplicationMain.h)
// it takes --screenshot FILE.png: the last frame, written when the run ends,
// and --print-first-frame: prints when the first frame was drawn (see
// standin::PrintFirstFrameTime), and --online FILE: the online settings file
// (else "online.json" in the documents folder; without one the program stays
// offline and sends nothing).

#include "Application.h"
#include "GLContext.h"
#include "PngWriter.h"
#include "OnlineServices.h"
#include "StandInGame.h"
#include "TavAppDelegate.h"
#include "TavCrashLogger.h"
#include "TavGraphicsDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
bool g_screenshotFailed = false;
}

// Read by the leak checker of the sanitized build. SDL's window path leaves a
// few blocks of its own and of libdbus allocated at exit (SDL closes its D-Bus
// connections but leaves the library's global state alone); they are made once
// per run inside those libraries, and without this every windowed run would
// end with a leak report and a failing exit status.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}

// Without this the checker lists the suppressions it used at every exit.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

int main(int argc, char** argv)
{
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "--screenshot needs a file name\n");
                return 2;
            }
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--print-first-frame") == 0) {
            standin::PrintFirstFrameTime(true);
        } else if (std::strcmp(argv[i], "--online") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "--online needs a settings file\n");
                return 2;
            }
            OnlineServices::SetSettingsFile(argv[++i]);
        }
    }
    // No address is built in: crash reports go only where the online
    // settings say.
    TavCrashLoggerSettings crashLogger;
    crashLogger.defaultURL = "";
    TavCrashLogger::SetSettings(crashLogger);
    if (!screenshot.empty()) {
        platform::shell::Application::AddRunEndObserver([screenshot] {
            // A run that ends while the game loads may leave the GL context
            // with the loading worker: the device's lock brings it back.
            TavGraphicsLock lock;
            platform::gl::Context* context = platform::gl::Context::Current();
            platform::gl::PixelImage image;
            std::string error = "no frame was drawn";
            if (!context || !context->ReadDrawablePixels(image) || !WritePng(screenshot, image, error)) {
                std::fprintf(stderr, "Screenshot not written: %s\n", error.c_str());
                g_screenshotFailed = true;
                return;
            }
            std::printf("Screenshot: %s (%dx%d)\n", screenshot.c_str(), image.width, image.height);
        });
    }
    standin::InstallOverlay();
    standin::ShowUI(true);
    int status = TavApplicationMain(argc, argv);
    return (status == 0 && g_screenshotFailed) ? 1 : status;
}
