// The program: the shell's options (Platform/Shell/ApplicationMain.h) and its
// own, listed by --help (kUsage below).

#include "Application.h"
#include "DebugOverlay.h"
#include "GameBoot.h"
#include "GameStateFunctions.h"
#include "Fonts/GameFonts.h"
#include "Renderable/GameRenderable.h"
#include "MainGameTouchScript.h"
#include "GLContext.h"
#include "PngWriter.h"
#include "OnlineServices.h"
#include "TavAppDelegate.h"
#include "TavCrashLogger.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "Tav3dInstance.h"
#include "TouchScript.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

bool g_screenshotFailed = false;

constexpr const char* kUsage =
    "Usage: tumbo [options]\n"
    "  --headless            run without a window (the default without a display)\n"
    "  --windowed            open a window even so\n"
    "  --frames N            end after N display refreshes, 60 a second (headless default 60)\n"
    "  --size WxH            the screen in pixels (default 1136x640)\n"
    "  --scale S             pixels per point (default 2)\n"
    "  --data-dir DIR        keep the data and cache folders under DIR\n"
    "  --bundle DIR          read the game's files from DIR\n"
    "  --screenshot FILE     write the last frame as a PNG when the run ends\n"
    "  --online FILE         the online settings (else online.json in the documents folder;\n"
    "                        without one the program stays offline)\n"
    "  --touch-script FILE   play a player's touches and keys from FILE, one event a line:\n"
    "                          FRAME FINGER X Y down|move|up   (X, Y in screen points)\n"
    "                          FRAME key NAME                  (S B M P Escape F3 and the\n"
    "                                                           window's other command keys)\n"
    "                        '#' starts a comment. FRAME counts display refreshes (60 a\n"
    "                        second) from the main game's first frame: frame 0's events\n"
    "                        come just after it, frame N's N refreshes later, so the\n"
    "                        loading's length does not shift the script. A malformed\n"
    "                        line ends the program before it starts (status 2).\n"
    "  --seed N              a repeatable run (N from 0 to 59): the game's chance clock\n"
    "                        reads N, the loading is waited for instead of drawn while\n"
    "                        it works, and the game's clocks follow the refreshes from\n"
    "                        a fixed start (in a window too), so the same script gives\n"
    "                        the same frames and the same saved profile\n"
    "  --debug-overlay       show the debug overlay (bones, state lines, frame time,\n"
    "                        finger squares, gesture band); F3 in the window toggles it\n"
    "  --print-first-frame   print when the first frame was drawn\n"
    "  --help                this text\n";

bool ReadSeed(const char* text, int32_t& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end || errno || value < 0 || value > 59)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

} // namespace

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

namespace {

void DrawWithEngine(Tav3dInstance* instance, uint32_t flags)
{
    instance->Render(0, flags);
}

} // namespace

int main(int argc, char** argv)
{
    // Every thread allocates from the one heap. glibc gives a thread that
    // finds the heap busy a heap of its own, which keeps its own free top
    // (up to the trim threshold below) and its own freed middle: the
    // driver's GL thread had one for its churn, about 4 MiB of it free, and
    // the loading worker another. With one heap the peak resident set is
    // about 1.5 MiB lower; the frame costs the same (each thread takes most
    // blocks from its own small cache, without the heap's lock). Set before
    // any thread starts.
    mallopt(M_ARENA_MAX, 1);
    // Before anything can load the GL driver, which starts its rasteriser's
    // threads as it loads.
    platform::gl::ChooseSoftwareRasteriserThreads();
    platform::gl::ChooseDriverGLThread();
    // Blocks of 256 KiB and more (files read whole, decoded images, the
    // renderer's large buffers) get pages of their own, given back when
    // freed. Left to itself, glibc raises this threshold to the largest block
    // freed so far, after which such blocks come from the heap, whose freed
    // middle it keeps: the resident set stayed a few megabytes higher.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The free top of the heap is given back once it passes 4 MiB. The
    // driver frees and takes again a few hundred kilobytes there every
    // frame: at 256 KiB the heap shrank and grew again most frames, a system
    // call and a page fault for every page taken back.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    // The program draws its fonts and instances with the engine's own calls
    // and asks the crash logger whether the last run crashed.
    GameFonts::SetFontFactory(TavFont::Create, TavFont::Destroy);
    GameRenderable::SetDrawFunction(DrawWithEngine);
    InitialiseGameState::SetCrashedLastRunQuery(TavCrashLogger::DidCrashLastRun);
    std::string screenshot;
    std::unique_ptr<MainGameTouchScript> touchScript;
    bool overlay = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--touch-script") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "--touch-script needs a file name\n");
                return 2;
            }
            std::vector<platform::shell::TouchScriptEvent> events;
            std::string error;
            if (!platform::shell::ReadTouchScriptFile(argv[++i], events, error)) {
                std::fprintf(stderr, "Touch script %s\n", error.c_str());
                return 2;
            }
            touchScript = std::make_unique<MainGameTouchScript>(std::move(events));
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            int32_t seed = 0;
            if (i + 1 >= argc || !ReadSeed(argv[i + 1], seed)) {
                std::fprintf(stderr, "--seed needs a whole number from 0 to 59\n");
                return 2;
            }
            ++i;
            GameBoot::MakeRunRepeatable(seed);
        } else if (std::strcmp(argv[i], "--debug-overlay") == 0) {
            overlay = true;
        } else if (std::strcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "--screenshot needs a file name\n");
                return 2;
            }
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--print-first-frame") == 0) {
            debugoverlay::PrintFirstFrameTime(true);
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
    if (touchScript) {
        // A run that ends before the script does says so: the frames or the
        // script's last frames may be wrong.
        platform::shell::Application::AddRunEndObserver([script = touchScript.get()] {
            if (const platform::shell::TouchScriptEvent* next = script->Next()) {
                std::fprintf(stderr, "Touch script: the run ended %s, before line %u (frame %llu)\n",
                             script->Started() ? "in the main game" : "before the main game", next->line,
                             static_cast<unsigned long long>(next->frame));
            }
        });
    }
    debugoverlay::Install();
    debugoverlay::ShowOverlay(overlay);
    platform::shell::Application::SetRefreshListener(touchScript.get());
    int status = TavApplicationMain(argc, argv);
    platform::shell::Application::SetRefreshListener(nullptr);
    return (status == 0 && g_screenshotFailed) ? 1 : status;
}
