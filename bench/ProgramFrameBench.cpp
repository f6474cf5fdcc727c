// The whole program's CPU per refresh in the courtyard, against a minimal
// EGL program that only clears a screen of the same size, in the same run.
//
// And the first frame: from the moment the program or the least GL ES
// program is started to its first frame's drawing done (BM_FirstFrame*,
// below).
//
// Both are measured as processes from outside: the operating system's user
// plus system time of the finished child, every thread included (Mesa's
// rasteriser threads do most of the work on a software renderer). Each is
// run twice, for a short and a long count of refreshes, and the difference
// is divided by the difference in refreshes, so that start-up, loading and
// shutdown drop out and what is left is the steady frame.
//
// Pair (run with --benchmark_filter=Program):
//   BM_ProgramCourtyard/0  tumbo --headless --frames N --seed 7, a fresh data
//                        folder: the first run's courtyard (the Tumbo, the
//                        chicken, the crates, the HUD and the mentor's
//                        pop-up), repeatable (the loading takes the same
//                        refreshes and the game plays the same each time)
//   BM_ProgramCourtyard/1  tumbo --headless --frames N --seed 27 in a copy of
//                        the returning player's data folder
//                        (App/tests/profiles/WalkedThrough): the Tumbo walks
//                        on, stands in its idle some 620 refreshes in, and
//                        the chicken and the squirrel go about the
//                        courtyard; measured from refresh 1200 to 3600, the
//                        2400 refreshes CourtyardFrameBench's
//                        BM_CourtyardGameFrame/1 measures in-process as 1200
//                        game frames (its figure is twice main_ms here)
//   BM_ProgramEglClear   this executable with --egl-clear N: a surfaceless
//                        GL ES context, one RGBA8 + depth-stencil framebuffer
//                        of the same size, cleared and finished N times;
//                        /1 with the driver asked what the program asks of
//                        it (on a software renderer no rasteriser threads of
//                        its own and the GL calls on the driver's thread,
//                        platform::gl::ChooseSoftwareRasteriserThreads and
//                        ChooseDriverGLThread), the like-for-like yardstick;
//                        /0 with the driver's defaults (llvmpipe's one
//                        rasteriser thread a core, whose waking and waiting
//                        make the clear's own cost follow the machine's load);
//                        /2 as /1, and a clear each refresh at the program's
//                        own pace (60 a second) instead of back to back: a
//                        screen cleared thousands of times a second never
//                        leaves the processor's cache, one cleared once a
//                        refresh finds it gone, as the program's does (on
//                        llvmpipe the clear is a fill of its 5.8 MB of
//                        colour and depth-stencil, bound by memory; 0.24 ms
//                        back to back, 0.5-0.65 ms paced, as much as the
//                        program's own clear measured the same way)
// Each row's time is the whole process's CPU milliseconds of one refresh,
// a 60th of a second ("main_ms" the main thread's alone, "main_sys_ms" the
// part of that spent in the kernel: waking the rasteriser's threads,
// growing and shrinking the heap, page faults). The least program clears
// and shows a picture every refresh; the game runs a frame, and draws its
// picture, every other refresh (30 a second), so a courtyard row's
// "game_frame_ms" (twice its time) is what one of its pictures costs, and
// the frame's ratio is that over a clear row's time: picture against
// picture. The time alone against the clear would credit the game with the
// refresh it does not draw. The program is the optimised build's
// (build/release/bin/tumbo beside the sources) unless TUMBO_PROGRAM names
// another; measure with this bench built optimised too.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "GLContext.h"
#include "ProgramSpawn.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
// The first run's: a short and a long run, both past the loading.
constexpr int kShortRefreshes = 240;
constexpr int kLongRefreshes = 840;
// The returning player's: both past the start scene's walk-on and the warm
// refreshes after it.
constexpr int kReturningShortRefreshes = 1200;
constexpr int kReturningLongRefreshes = 3600;

// CPU seconds of one child run: the whole process's and its main thread's
// (user plus system, and system alone); negative when it could not run or
// failed.
struct ChildCpu {
    double whole = -1.0;
    double mainThread = -1.0;
    double mainThreadSystem = -1.0;
};

struct ThreadSeconds {
    double total = -1.0;
    double system = -1.0;
};

// The main thread's user plus system seconds, and its system seconds, of a
// child that has ended but not yet been reaped (its /proc entry is still
// there).
ThreadSeconds MainThreadSeconds(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return {};
    char line[2048] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The command name may hold spaces: the fields are counted from its end.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    if (!end || std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return {};
    const auto ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {static_cast<double>(user + system) / ticks, static_cast<double>(system) / ticks};
}

ChildCpu RunChild(const std::vector<std::string>& arguments)
{
    const pid_t pid = tavbench::SpawnQuietly(arguments);
    if (pid < 0)
        return {};
    // Waited for without reaping first, so that the main thread's own time
    // can still be read.
    siginfo_t ended{};
    const bool waited = waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0;
    const ThreadSeconds mainThread = waited ? MainThreadSeconds(pid) : ThreadSeconds{};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), mainThread.total, mainThread.system};
}

std::string SelfPath()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// `returning`: in a copy of the returning player's data folder, seed 27;
// else a fresh folder, seed 7.
ChildCpu ProgramRun(int refreshes, bool returning)
{
    char folder[] = "/tmp/program-frame-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    std::error_code error;
    if (returning)
        // The profile is a data folder: the program keeps it under <root>/data.
        std::filesystem::copy(TAV_RETURNING_PROFILE, std::filesystem::path(folder) / "data",
                              std::filesystem::copy_options::recursive, error);
    const ChildCpu cpu =
        error ? ChildCpu{}
              : RunChild({tavbench::ProgramPath(), "--headless", "--frames", std::to_string(refreshes), "--seed",
                          returning ? "27" : "7", "--data-dir", folder, "--size",
                          std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    std::filesystem::remove_all(folder, error);
    return cpu;
}

// How the least program clears: with the driver's defaults, asked what the
// program asks of it, or that and at the program's pace.
enum class ClearForm { kDefaults = 0, kAsProgram = 1, kAsProgramPaced = 2 };

ChildCpu ClearRun(int refreshes, ClearForm form)
{
    std::vector<std::string> arguments{SelfPath(), "--egl-clear", std::to_string(refreshes)};
    if (form == ClearForm::kAsProgram)
        arguments.emplace_back("--as-program");
    else if (form == ClearForm::kAsProgramPaced)
        arguments.emplace_back("--as-program-paced");
    return RunChild(arguments);
}

// Runs `run` for both lengths once per iteration; the manual time is the
// whole process's CPU of one steady refresh, the counters "main_ms" its main
// thread's and "main_sys_ms" that thread's time in the kernel. Returns the
// mean of the manual time in milliseconds (0 when a child failed).
template <typename Run>
double MeasurePerRefresh(benchmark::State& state, Run run, int shortRefreshes = kShortRefreshes,
                         int longRefreshes = kLongRefreshes)
{
    double whole = 0.0;
    double mainThread = 0.0;
    double mainThreadSystem = 0.0;
    for (auto _ : state) {
        const ChildCpu shortRun = run(shortRefreshes);
        const ChildCpu longRun = run(longRefreshes);
        if (shortRun.whole < 0.0 || longRun.whole < 0.0 || shortRun.mainThread < 0.0 || longRun.mainThread < 0.0) {
            state.SkipWithError("the child did not run to its end");
            return 0.0;
        }
        const double refreshes = longRefreshes - shortRefreshes;
        state.SetIterationTime((longRun.whole - shortRun.whole) / refreshes);
        whole += (longRun.whole - shortRun.whole) / refreshes;
        mainThread += (longRun.mainThread - shortRun.mainThread) / refreshes;
        mainThreadSystem += (longRun.mainThreadSystem - shortRun.mainThreadSystem) / refreshes;
    }
    state.counters["main_ms"] = 1000.0 * mainThread / static_cast<double>(state.iterations());
    state.counters["main_sys_ms"] = 1000.0 * mainThreadSystem / static_cast<double>(state.iterations());
    return 1000.0 * whole / static_cast<double>(state.iterations());
}

void BM_ProgramCourtyard(benchmark::State& state)
{
    if (access(tavbench::ProgramPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no optimised program: build build/release's tumbo or set TUMBO_PROGRAM");
        return;
    }
    const bool returning = state.range(0) != 0;
    const double perRefresh = MeasurePerRefresh(
        state, [returning](int refreshes) { return ProgramRun(refreshes, returning); },
        returning ? kReturningShortRefreshes : kShortRefreshes, returning ? kReturningLongRefreshes : kLongRefreshes);
    // One picture: the game draws on every other refresh.
    state.counters["game_frame_ms"] = 2.0 * perRefresh;
}
BENCHMARK(BM_ProgramCourtyard)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramEglClear(benchmark::State& state)
{
    const auto form = static_cast<ClearForm>(state.range(0));
    MeasurePerRefresh(state, [form](int refreshes) { return ClearRun(refreshes, form); });
}
BENCHMARK(BM_ProgramEglClear)->Arg(1)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The program's refreshes a second, the pace its headless run keeps too.
constexpr int kRefreshRate = 60;

// The yardstick: as little as a GL ES program can do to show a frame;
// `asProgram` asks the driver for what the program asks before it loads it,
// `paced` clears once a refresh as the program draws.
int EglClear(int refreshes, bool asProgram, bool paced)
{
    if (asProgram) {
        platform::gl::ChooseSoftwareRasteriserThreads();
        platform::gl::ChooseDriverGLThread();
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return 1;
    eglBindAPI(EGL_OPENGL_ES_API);
    // As the program's headless context asks: the surfaceless platform has
    // no window configurations, the default surface type.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return 1;
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return 1;
    GLuint framebuffer = 0, buffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 1;
    glViewport(0, 0, kWidth, kHeight);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < refreshes; ++i) {
        if (paced)
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000LL / kRefreshRate));
        glClearColor(static_cast<float>(i & 1), 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFinish();
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}

// From the moment a child is started to its first frame's drawing done (the
// "First frame:" line the program and the minimal frame print), in wall
// seconds, and
// the child's main-thread CPU seconds until then; negative when it could not
// run, failed or printed no such line.
struct FirstFrame {
    double wall = -1.0;
    double mainThread = -1.0;
};

FirstFrame FirstFrameOf(const std::vector<std::string>& arguments)
{
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    int output = -1;
    const pid_t pid = tavbench::SpawnReadingOutput(arguments, &output);
    if (pid < 0)
        return {};
    std::string text;
    char buffer[1024];
    for (ssize_t got = 0; (got = read(output, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(output);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const size_t line = text.find("First frame: ");
    long long drawn = 0, cpu = 0;
    if (line == std::string::npos || std::sscanf(text.c_str() + line, "First frame: %lld %lld", &drawn, &cpu) != 2)
        return {};
    const long long start = static_cast<long long>(started.tv_sec) * 1000000000LL + started.tv_nsec;
    return {static_cast<double>(drawn - start) * 1e-9, static_cast<double>(cpu) * 1e-9};
}

// Each iteration's manual time is one start's wall time to its first frame;
// the counter "main_ms" the main thread's CPU until then.
template <typename Start>
void MeasureFirstFrame(benchmark::State& state, Start start)
{
    double mainThread = 0.0;
    for (auto _ : state) {
        const FirstFrame first = start();
        if (first.wall < 0.0) {
            state.SkipWithError("the child did not draw its first frame");
            return;
        }
        state.SetIterationTime(first.wall);
        mainThread += first.mainThread;
    }
    state.counters["main_ms"] = 1000.0 * mainThread / static_cast<double>(state.iterations());
}

// Pair (run with --benchmark_filter=FirstFrame):
//   BM_FirstFrameProgram/0  a new player's start: a fresh data folder each
//                           time (the game's shader cache still empty)
//   BM_FirstFrameProgram/1  a returning player's: the folder a run before
//                           left, its caches written
//   BM_FirstFrameMinimalEgl the least a headless GL ES program does before
//                           its first frame (tools/first_frame), the
//                           baseline scripts/first_frame.sh uses too
void BM_FirstFrameProgram(benchmark::State& state)
{
    if (access(tavbench::ProgramPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no optimised program: build build/release's tumbo or set TUMBO_PROGRAM");
        return;
    }
    const bool returning = state.range(0) != 0;
    char kept[] = "/tmp/first-frame-XXXXXX";
    if (returning && !mkdtemp(kept)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto arguments = [](const std::string& folder) {
        return std::vector<std::string>{tavbench::ProgramPath(), "--headless", "--frames", "1", "--print-first-frame",
                                        "--data-dir", folder, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    };
    if (returning)
        FirstFrameOf(arguments(kept));
    MeasureFirstFrame(state, [&] {
        if (returning)
            return FirstFrameOf(arguments(kept));
        char fresh[] = "/tmp/first-frame-XXXXXX";
        if (!mkdtemp(fresh))
            return FirstFrame{};
        const FirstFrame first = FirstFrameOf(arguments(fresh));
        std::error_code error;
        std::filesystem::remove_all(fresh, error);
        return first;
    });
    if (returning) {
        std::error_code error;
        std::filesystem::remove_all(kept, error);
    }
}
BENCHMARK(BM_FirstFrameProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_FirstFrameMinimalEgl(benchmark::State& state)
{
    MeasureFirstFrame(state, [] { return FirstFrameOf({TAV_MINIMAL_EGL_FRAME}); });
}
BENCHMARK(BM_FirstFrameMinimalEgl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

// Read by the leak checker of a sanitized build: the driver leaves blocks at
// exit that the checker cannot place (it has unloaded the module that made
// them), and a leak report would fail the clear's run; this program measures
// time and holds nothing of its own.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--egl-clear") == 0) {
        const char* form = argc == 4 ? argv[3] : "";
        const bool paced = std::strcmp(form, "--as-program-paced") == 0;
        return EglClear(std::atoi(argv[2]), paced || std::strcmp(form, "--as-program") == 0, paced);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
