// The program in a real window, driven as a person drives it: an X server of
// its own (Xvfb), the mouse and keyboard through xdotool, the window read back
// from the X server. The program is the build's own (sanitized in the test
// build), so its exit status and standard error also tell of memory faults.
//
// Skipped only when no X server can start here.

#include "TempDir.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Generous: the sanitized program under a software renderer on a shared
// machine can be slow. These are limits on waiting, not expectations.
constexpr int kWaitSeconds = 90;

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

bool IsWhite(Rgb c)
{
    return c.r >= 250 && c.g >= 250 && c.b >= 250;
}

// A finger's marker: white while the game has not decided what the finger
// is, yellow for a hold, cyan once an interaction (a drag's camera
// interaction) has taken it.
bool IsFingerMarker(Rgb c)
{
    const bool cyan = c.r <= 5 && c.g >= 250 && c.b >= 250;
    const bool yellow = c.r >= 250 && c.g >= 250 && c.b <= 5;
    return IsWhite(c) || cyan || yellow;
}

bool IsBlack(Rgb c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// The courtyard's brick walls: red well over green and blue.
bool IsBrick(Rgb c)
{
    return c.r > c.g + 30 && c.r > c.b + 30;
}

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Polls until ready() holds or the limit passes; answers ready()'s last word.
// X errors of the test's own requests: a window the program has just
// replaced (or closed) is a bad drawable for a moment; the default handler
// would end the whole test program, so the error is noted and the request
// answers nothing.
int g_xErrors = 0;
int NoteXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

bool WaitFor(const std::function<bool()>& ready, int seconds = kWaitSeconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Whether `wanted` appears in `lines` in this order (other lines may come
// between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < wanted.size() && line == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

size_t CountOf(const std::string& text, const std::string& line)
{
    size_t n = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        n += l == line ? 1 : 0;
    return n;
}

bool HasSanitizerReport(const std::string& errors)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "}) {
        if (errors.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// The profile with what differs between two runs of the same input left
// out: the clock stamps the game's trusted time reads from the machine's
// clock (seconds since 1970) and the checksum, which covers them and the
// install's own id.
std::string WithoutStampsAndIds(const std::string& profile)
{
    static const std::regex kStamps("\"([a-z_]*time[a-z_]*)\":[0-9]{9,}");
    static const std::regex kChecksum("\"sec\":\"[0-9a-f]*\"");
    return std::regex_replace(std::regex_replace(profile, kStamps, "\"$1\":_"), kChecksum, "\"sec\":_");
}

bool ReadPng(const std::string& path, Image& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = Rgb{buffer[i * 3], buffer[i * 3 + 1], buffer[i * 3 + 2]};
    return true;
}

// A process started with its standard output and error in files.
class Process
{
public:
    Process(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
    {
        m_pid = fork();
        if (m_pid == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0)
                dup2(out, 1);
            if (err >= 0)
                dup2(err, 2);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Exited()
    {
        if (m_exited)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_exited;
    }
    // The exit status, or -1 when it has not ended within the limit.
    int Wait()
    {
        return WaitFor([this] { return Exited(); }) ? m_status : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = -1;
};


// Runs a command line with the test's X display; answers its exit status and
// standard output.
int Shell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int XDo(const std::string& arguments)
{
    return Shell("xdotool " + arguments + " >/dev/null 2>&1");
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<tavtest::VirtualDisplay>("1280x800x24");
        if (m_server->Name().empty())
            GTEST_SKIP() << "No X server could start here (Xvfb is missing or failed); the window path is not tested.";
        setenv("DISPLAY", m_server->Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Shell("command -v xdotool >/dev/null"), 0) << "xdotool is missing (scripts/deps.sh installs it)";
        m_display = XOpenDisplay(m_server->Name().c_str());
        ASSERT_NE(m_display, nullptr) << "cannot connect to " << m_server->Name();
        XSetErrorHandler(NoteXError);
    }
    void TearDown() override
    {
        m_program.reset();
        if (m_display)
            XCloseDisplay(m_display);
        m_server.reset();
    }

    std::string OutPath() const { return m_temp.Str() + "/out.txt"; }
    std::string ErrPath() const { return m_temp.Str() + "/err.txt"; }
    std::string ShotPath() const { return m_temp.Str() + "/shot.png"; }
    std::string Out() const { return ReadText(OutPath()); }
    std::string Err() const { return ReadText(ErrPath()); }

    // Starts the program in a window of width x height pixels (with more
    // options when given) and waits until it shows the game; answers the
    // window's id (0 when it did not).
    Window Start(int width, int height, const std::vector<std::string>& options = {})
    {
        const Window window = StartLoading(width, height, options);
        // The loading screen (white beside its splash) gives way to the game.
        if (!window || !WaitFor([&] { return !IsWhite(PixelOf(window, 2, height / 2)); }))
            return 0;
        return window;
    }

    // The same, waiting only until the window shows its first frame: the
    // game is loading then.
    Window StartLoading(int width, int height, const std::vector<std::string>& options = {})
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::vector<std::string> argv{TUMBO_EXECUTABLE, "--windowed", "--size", size, "--scale", "2", "--data-dir",
                                      m_temp.Str() + "/data", "--screenshot", ShotPath()};
        argv.insert(argv.end(), options.begin(), options.end());
        m_program = std::make_unique<Process>(argv, OutPath(), ErrPath());
        if (!m_program->Started())
            return 0;
        // The program's window, found again should the one found go (a
        // request about a gone window is an X error).
        Window window = 0;
        const auto find = [&] {
            std::string found;
            if (Shell("timeout " + std::to_string(kWaitSeconds) +
                          " xdotool search --sync --onlyvisible --name '^Tumbo$' | tail -n 1",
                      &found) != 0)
                return false;
            window = std::strtoul(found.c_str(), nullptr, 10);
            return window != 0;
        };
        if (!find())
            return 0;
        // The first frame replaces the black of a new window.
        if (!WaitFor([&] {
                const int errors = g_xErrors;
                const bool drawn = !IsBlack(PixelOf(window, width / 2, height / 2));
                if (g_xErrors == errors)
                    return drawn;
                find();
                return false;
            }))
            return 0;
        return window;
    }

    Image Capture(Window window)
    {
        Image out;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return out;
        XImage* image = XGetImage(m_display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.width = attributes.width;
        out.height = attributes.height;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                out.pixels[static_cast<size_t>(y) * out.width + x] =
                    Rgb{static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
                        static_cast<int>(p & image->blue_mask)};
            }
        }
        XDestroyImage(image);
        return out;
    }

    Rgb PixelOf(Window window, int x, int y)
    {
        XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return Rgb{};
        unsigned long p = XGetPixel(image, 0, 0);
        Rgb c{static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
              static_cast<int>(p & image->blue_mask)};
        XDestroyImage(image);
        return c;
    }

    bool WindowSizeIs(Window window, int width, int height)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.width == width &&
               attributes.height == height;
    }

    bool LogHas(const std::string& line, size_t times = 1)
    {
        return WaitFor([&] { return CountOf(Out(), line) >= times; });
    }

    // What the window's close button does: the window manager's request to
    // close, which xdotool of this vintage cannot send.
    void SendClose(Window window)
    {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    // The program ends by itself with status 0, no memory fault reported,
    // and the application's end the last life-cycle event.
    void ExpectCleanEnd()
    {
        EXPECT_EQ(m_program->Wait(), 0);
        const std::string errors = Err();
        EXPECT_FALSE(HasSanitizerReport(errors)) << errors;
        const auto lifeCycle = LinesStartingWith(Out(), "Life cycle:");
        ASSERT_FALSE(lifeCycle.empty());
        EXPECT_EQ(lifeCycle.back(), "Life cycle: terminating");
    }

    // The window's close button pressed on the program's window, `width`
    // pixels wide: the run ends cleanly, its last frame saved.
    void CloseAndExpectCleanEnd(Window window, int width)
    {
        ASSERT_NE(window, 0u) << "the program showed no window\n" << Err();
        SendClose(window);
        ExpectCleanEnd();
        Image saved;
        EXPECT_TRUE(ReadPng(ShotPath(), saved));
        EXPECT_EQ(saved.width, width);
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<tavtest::VirtualDisplay> m_server;
    std::unique_ptr<Process> m_program;
    Display* m_display = nullptr;
};

TEST_F(WindowTest, MouseAndCommandKeysReachTheGameAndEscapeEndsTheRun)
{
    constexpr int kWidth = 480, kHeight = 320;
    // The finger markers are the debug overlay's.
    Window window = Start(kWidth, kHeight, {"--debug-overlay"});
    ASSERT_NE(window, 0u) << "the program showed no window\n" << Err();
    const std::string w = std::to_string(window);
    // The game shows the courtyard: its back wall behind the player
    // character, left and right of the middle.
    EXPECT_TRUE(WaitFor([&] { return IsBrick(PixelOf(window, kWidth * 30 / 96, kHeight * 26 / 64)); }))
        << "the courtyard's back wall is not in view";
    EXPECT_TRUE(IsBrick(PixelOf(window, kWidth * 66 / 96, kHeight * 26 / 64)));

    // A click, then a drag held at its end: the finger's marker is drawn
    // where the pointer is.
    ASSERT_EQ(XDo("mousemove --window " + w + " 120 80 click 1"), 0);
    // A tap is told once the time for a second one has passed: the drag
    // waits for it, or its pan may be told first.
    EXPECT_TRUE(WaitFor([&] { return CountOf(Out(), "Gesture: tap") > 0; }, 5)) << Out();
    ASSERT_EQ(XDo("mousemove --window " + w + " 200 160 mousedown 1 mousemove --window " + w +
                  " 260 180 mousemove --window " + w + " 320 200 mousemove --window " + w + " 360 220"),
              0);
    EXPECT_TRUE(WaitFor([&] { return IsFingerMarker(PixelOf(window, 360, 220)); }))
        << "no finger marker under the pointer";
    EXPECT_FALSE(IsFingerMarker(PixelOf(window, 120, 220))) << "a marker where no finger is";
    // F3 hides the overlay, and the held finger's marker with it; F3 again
    // shows them.
    ASSERT_EQ(XDo("key F3"), 0);
    EXPECT_TRUE(WaitFor([&] { return !IsFingerMarker(PixelOf(window, 360, 220)); }))
        << "the marker stayed with the overlay hidden";
    ASSERT_EQ(XDo("key F3"), 0);
    EXPECT_TRUE(WaitFor([&] { return IsFingerMarker(PixelOf(window, 360, 220)); }))
        << "the marker did not come back with the overlay";
    ASSERT_EQ(XDo("mouseup 1"), 0);
    EXPECT_TRUE(WaitFor([&] { return !IsFingerMarker(PixelOf(window, 360, 220)); }))
        << "the marker stayed after the finger rose";

    // The recogniser sees touches once a frame, and a loaded machine makes the
    // sanitized program's frames long: both clicks may then fall into one
    // frame, which reads as one tap. A person would click again; so does the
    // test, a few times.
    bool doubleTap = false;
    for (int attempt = 0; attempt < 3 && !doubleTap; ++attempt) {
        ASSERT_EQ(XDo("mousemove --window " + w + " 100 260 click --repeat 2 --delay 200 1"), 0);
        doubleTap = WaitFor([&] { return CountOf(Out(), "Gesture: double tap") > 0; }, 5);
        XDo("sleep 0.6");
    }
    EXPECT_TRUE(doubleTap) << Out();

    // The command keys: memory warning, shake, to the background and back.
    ASSERT_EQ(XDo("key m s"), 0);
    EXPECT_TRUE(LogHas("Life cycle: memory warning"));
    ASSERT_EQ(XDo("key b"), 0);
    EXPECT_TRUE(LogHas("Life cycle: entered background"));
    ASSERT_EQ(XDo("key b"), 0);
    EXPECT_TRUE(LogHas("Life cycle: became active", 2));

    // Resized to half as large again: the frame fills the window and a finger
    // lands where the pointer is in the window.
    ASSERT_EQ(XDo("windowsize " + w + " 720 480"), 0);
    ASSERT_TRUE(WaitFor([&] { return WindowSizeIs(window, 720, 480); }));
    ASSERT_EQ(XDo("mousemove --window " + w + " 180 360 mousedown 1"), 0);
    EXPECT_TRUE(WaitFor([&] { return IsFingerMarker(PixelOf(window, 180, 360)); }))
        << "after a resize the finger's marker is not under the pointer";
    EXPECT_FALSE(IsBlack(PixelOf(window, 715, 475))) << "the frame does not fill the resized window";
    ASSERT_EQ(XDo("mouseup 1"), 0);
    ASSERT_EQ(XDo("windowsize " + w + " " + std::to_string(kWidth) + " " + std::to_string(kHeight)), 0);
    ASSERT_TRUE(WaitFor([&] { return WindowSizeIs(window, kWidth, kHeight); }));
    EXPECT_TRUE(WaitFor([&] { return !IsWhite(PixelOf(window, 120, 240)); }));

    // In the background nothing is drawn: the window keeps the last frame,
    // which is also what the program's own screenshot holds at the end. The
    // last gesture's band goes after a while; wait for that first, so that a
    // frame drawn on the way out cannot differ from the one shown by it.
    XDo("sleep 1.5");
    ASSERT_EQ(XDo("key b"), 0);
    ASSERT_TRUE(LogHas("Life cycle: entered background", 2));
    // The event is logged as it is handled; a frame drawn just before it may
    // still be on its way to the window. Take the window once it holds still.
    Image shown = Capture(window);
    for (int attempt = 0; attempt < 20; ++attempt) {
        XDo("sleep 0.2");
        Image again = Capture(window);
        const bool still = again.width == shown.width && again.height == shown.height &&
                           std::equal(again.pixels.begin(), again.pixels.end(), shown.pixels.begin(),
                                      [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; });
        shown = std::move(again);
        if (still)
            break;
    }
    ASSERT_EQ(XDo("key Escape"), 0);
    EXPECT_EQ(m_program->Wait(), 0);
    const std::string errors = Err();
    EXPECT_FALSE(HasSanitizerReport(errors)) << errors;

    Image saved;
    ASSERT_TRUE(ReadPng(ShotPath(), saved)) << "no screenshot written\n" << errors;
    ASSERT_EQ(saved.width, shown.width);
    ASSERT_EQ(saved.height, shown.height);
    int differing = 0;
    for (size_t i = 0; i < saved.pixels.size(); ++i) {
        const Rgb a = saved.pixels[i], b = shown.pixels[i];
        if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2)
            ++differing;
    }
    EXPECT_EQ(differing, 0) << "the window and the program's screenshot differ";

    const std::string log = Out();
    const auto gestures = LinesStartingWith(log, "Gesture:");
    EXPECT_TRUE(InOrder(gestures, {"Gesture: tap", "Gesture: pan", "Gesture: double tap"})) << log;
    const auto lifeCycle = LinesStartingWith(log, "Life cycle:");
    EXPECT_TRUE(InOrder(lifeCycle, {"Life cycle: became active", "Life cycle: memory warning",
                                    "Life cycle: resign active", "Life cycle: entered background",
                                    "Life cycle: entering foreground", "Life cycle: became active",
                                    "Life cycle: resign active", "Life cycle: entered background",
                                    "Life cycle: terminating"}))
        << log;
    ASSERT_FALSE(lifeCycle.empty());
    EXPECT_EQ(lifeCycle.back(), "Life cycle: terminating");
}

TEST_F(WindowTest, LosingTheKeyboardFocusResignsAndRegainingItReactivates)
{
    Window window = Start(320, 200);
    ASSERT_NE(window, 0u) << "the program showed no window\n" << Err();
    const std::string w = std::to_string(window);
    ASSERT_EQ(XDo("windowfocus --sync " + w), 0);
    XSetInputFocus(m_display, DefaultRootWindow(m_display), RevertToNone, CurrentTime);
    XFlush(m_display);
    EXPECT_TRUE(LogHas("Life cycle: resign active"));
    ASSERT_EQ(XDo("windowfocus --sync " + w), 0);
    EXPECT_TRUE(LogHas("Life cycle: became active", 2));
    ASSERT_EQ(XDo("key Escape"), 0);
    EXPECT_EQ(m_program->Wait(), 0);
    EXPECT_FALSE(HasSanitizerReport(Err())) << Err();
    EXPECT_TRUE(InOrder(LinesStartingWith(Out(), "Life cycle:"),
                        {"Life cycle: became active", "Life cycle: resign active", "Life cycle: became active",
                         "Life cycle: resign active", "Life cycle: terminating"}))
        << Out();
}

// A touch script plays into the window as the mouse would: its tap on the
// HUD's Menu button opens the settings, and its Escape ends the run.
TEST_F(WindowTest, ATouchScriptTapsTheMenuButtonAndEndsTheRun)
{
    // 512 x 384 pixels at one a point: the canvas's 1024 x 768 stage at half
    // size, its Menu button at (966, 102) on the stage.
    const std::string script = m_temp.Str() + "/script.txt";
    std::ofstream(script) << "# the Menu button, then Escape\n"
                             "30 1 483 51 down\n"
                             "34 1 483 51 up\n"
                             "240 key Escape\n";
    Window window = Start(512, 384, {"--scale", "1", "--touch-script", script});
    ASSERT_NE(window, 0u) << "the program showed no window\n" << Err();
    // The settings panel's dark blue-grey between its two columns of buttons.
    EXPECT_TRUE(WaitFor([&] {
        const Rgb c = PixelOf(window, 224, 100);
        return c.r < 0x40 && c.g < 0x48 && c.b < 0x60 && c.b > c.r;
    })) << "the settings did not open";
    ExpectCleanEnd();
}

// A seeded run's clocks follow the refreshes in the window as headless,
// however fast the machine draws the window: the same script (the intro's
// three pop-ups closed by their OKs) at the same refreshes leaves the same
// last frame and the same saved profile, the walk-through's step and the
// play time in it.
TEST_F(WindowTest, ASeededRunInTheWindowPlaysWhatTheSameHeadlessRunPlays)
{
    const std::string script = m_temp.Str() + "/script.txt";
    std::ofstream(script) << "60 1 250 107 down\n64 1 250 107 up\n"
                             "100 1 250 107 down\n104 1 250 107 up\n"
                             "140 1 250 107 down\n144 1 250 107 up\n";
    const std::vector<std::string> options{"--scale", "1", "--seed", "1", "--frames", "900", "--touch-script", script};
    Window window = Start(320, 240, options);
    ASSERT_NE(window, 0u) << "the program showed no window\n" << Err();
    ExpectCleanEnd();

    const std::string headless = m_temp.Str() + "/headless";
    std::vector<std::string> argv{TUMBO_EXECUTABLE, "--headless", "--size", "320x240", "--data-dir", headless + "/data",
                                  "--screenshot", headless + "/shot.png"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::filesystem::create_directories(headless);
    Process run(argv, headless + "/out.txt", headless + "/err.txt");
    ASSERT_EQ(run.Wait(), 0) << ReadText(headless + "/err.txt");

    const std::string profilePath = "/data/data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile";
    const std::string profile = ReadText(m_temp.Str() + profilePath);
    ASSERT_NE(profile.find("\"tutorial\":{\"active\":{\"id\":\"OnBoarding1\""), std::string::npos) << profile;
    EXPECT_EQ(WithoutStampsAndIds(profile), WithoutStampsAndIds(ReadText(headless + profilePath)));
    Image shown, played;
    ASSERT_TRUE(ReadPng(ShotPath(), shown));
    ASSERT_TRUE(ReadPng(headless + "/shot.png", played));
    ASSERT_EQ(shown.pixels.size(), played.pixels.size());
    EXPECT_TRUE(std::equal(shown.pixels.begin(), shown.pixels.end(), played.pixels.begin(),
                           [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }))
        << "the window's last frame and the headless run's differ";
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun)
{
    CloseAndExpectCleanEnd(Start(320, 200), 320);
}

// While the game loads, its GL context goes back and forth between the
// loading worker and the main thread while the loading screen is drawn and
// shown, and the driver may run the calls on a thread of its own: a close
// then ends the run as cleanly as a close in the game.
TEST_F(WindowTest, ClosingTheWindowWhileTheGameLoadsEndsTheRun)
{
    CloseAndExpectCleanEnd(StartLoading(320, 200), 320);
}

} // namespace
