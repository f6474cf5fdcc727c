// How long a quit takes while the game loads, against a quit of the loaded
// game in its courtyard, in the same run.
//
// Both start the optimised program headless on a fresh data folder and send
// it SIGTERM; the time is the wall time from the signal to the process's end.
//   BM_QuitWhileLoading  the signal as the new player's profile appears (it
//                        is written part-way through the loading; the first
//                        run's marker comes only at its end), so the loader
//                        is mid-way through its steps
//   BM_QuitInCourtyard   the signal a second after the loading's end (the
//                        first-run marker): the whole game's shutdown
// Each row's time is milliseconds per quit; its "slowest_ms" the slowest
// of its quits. The first over the second is the loading quit's cost against
// an ordinary one. The program is build/release's tumbo beside the sources
// unless TUMBO_PROGRAM names another.

#include <benchmark/benchmark.h>

#include "ProgramSpawn.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

enum class When { WhileLoading, InCourtyard };

// Seconds from the signal to the end; negative when the run failed.
double QuitOnce(When when)
{
    char folder[] = "/tmp/quit-loading-XXXXXX";
    if (!mkdtemp(folder))
        return -1.0;
    const std::filesystem::path data(folder);
    const std::filesystem::path profile = data / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile";
    const std::filesystem::path firstRun = data / "data/Documents/first.run";
    const std::vector<std::string> arguments = {tavbench::ProgramPath(), "--headless", "--frames", "100000000", "--data-dir", folder};
    const pid_t pid = tavbench::SpawnQuietly(arguments);
    double seconds = -1.0;
    if (pid >= 0) {
        const std::filesystem::path& sign = when == When::WhileLoading ? profile : firstRun;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool running = true;
        while (!Exists(sign) && std::chrono::steady_clock::now() < limit) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                running = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (running && when == When::InCourtyard)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (running) {
            // A loading quit only counts when the loading was still going.
            const bool counts = when == When::InCourtyard || !Exists(firstRun);
            const auto start = std::chrono::steady_clock::now();
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            const auto end = std::chrono::steady_clock::now();
            if (counts && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
                seconds = std::chrono::duration<double>(end - start).count();
        }
    }
    std::error_code error;
    std::filesystem::remove_all(data, error);
    return seconds;
}

void MeasureQuit(benchmark::State& state, When when)
{
    if (access(tavbench::ProgramPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no optimised program: build build/release's tumbo or set TUMBO_PROGRAM");
        return;
    }
    double slowest = 0.0;
    for (auto _ : state) {
        const double seconds = QuitOnce(when);
        if (seconds < 0.0) {
            state.SkipWithError("the program did not quit as asked (or had finished loading)");
            return;
        }
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["slowest_ms"] = 1000.0 * slowest;
}

void BM_QuitWhileLoading(benchmark::State& state)
{
    MeasureQuit(state, When::WhileLoading);
}
BENCHMARK(BM_QuitWhileLoading)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_QuitInCourtyard(benchmark::State& state)
{
    MeasureQuit(state, When::InCourtyard);
}
BENCHMARK(BM_QuitInCourtyard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
