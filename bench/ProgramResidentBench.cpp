// Whether the program's memory stays flat once it has warmed up: the peak
// resident set of a run that ends after the warm-up against one that goes on
// for 10,000 more refreshes, in the same run of the bench.
//
// Both are the optimised program headless in the courtyard (--seed 1, the
// default screen size), measured from outside: the operating system's peak
// resident set of the finished child (every thread and the driver included).
// The peak of a run includes its loading and its shutdown, which both runs
// share, so what the long run adds is what ten thousand refreshes keep.
//   BM_ProgramResident/0  an empty data folder: the first run's courtyard
//   BM_ProgramResident/1  the returning player's data (the walked-through
//                         profile the program saved, App/tests/profiles)
// Each row's counters: "warm_MiB" the short run's peak, "long_MiB" the long
// run's, "ratio" the second over the first (1.00 is flat). A row takes
// several minutes on the software renderer: this bench is run by hand, never
// by CI. The program is build/release's tumbo beside the sources unless
// TUMBO_PROGRAM names another.

#include <benchmark/benchmark.h>

#include "ProgramSpawn.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A minute of play: sampled through a long run, the resident set still
// rises for the first 3,000-3,600 refreshes and then moves by less than a
// fifth of a megabyte.
constexpr int kWarmUpRefreshes = 3600;
constexpr int kLongRefreshes = kWarmUpRefreshes + 10000;

// The finished child's peak resident set in MiB; negative when it could not
// run or failed.
double PeakMiB(const std::vector<std::string>& arguments)
{
    const pid_t pid = tavbench::SpawnQuietly(arguments);
    if (pid < 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double ProgramRun(int refreshes, bool returning)
{
    char folder[] = "/tmp/program-resident-XXXXXX";
    if (!mkdtemp(folder))
        return -1.0;
    std::error_code error;
    if (returning)
        // The profile is a data folder: the program keeps it under <root>/data.
        std::filesystem::copy(TAV_RETURNING_PROFILE, std::filesystem::path(folder) / "data",
                              std::filesystem::copy_options::recursive, error);
    const double peak = error ? -1.0
                              : PeakMiB({tavbench::ProgramPath(), "--headless", "--frames", std::to_string(refreshes), "--seed", "1",
                                         "--data-dir", folder});
    std::filesystem::remove_all(folder, error);
    return peak;
}

void BM_ProgramResident(benchmark::State& state)
{
    if (access(tavbench::ProgramPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no optimised program: build build/release's tumbo or set TUMBO_PROGRAM");
        return;
    }
    const bool returning = state.range(0) != 0;
    double warm = 0.0, longer = 0.0;
    for (auto _ : state) {
        warm = ProgramRun(kWarmUpRefreshes, returning);
        longer = ProgramRun(kLongRefreshes, returning);
        if (warm <= 0.0 || longer <= 0.0) {
            state.SkipWithError("the child did not run to its end");
            return;
        }
    }
    state.counters["warm_MiB"] = warm;
    state.counters["long_MiB"] = longer;
    state.counters["ratio"] = longer / warm;
}
BENCHMARK(BM_ProgramResident)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
