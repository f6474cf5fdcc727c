// Engine strings against std::string and snprintf, in the same run.
//
// Pairs to compare (run with --benchmark_filter=String):
//   Create:  BM_TavStringCreate      vs BM_StdStringCreate
//   Append:  BM_TavStringAppend      vs BM_StdStringAppend
//   Format:  BM_TavStringPrintf      vs BM_Snprintf (into a std::string)
// The ratio of a pair is the engine row's time over the standard row's time.
// Measure in a Release build: the sanitised Debug build times the checks.

#include "TavString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const char* const kWords[] = {"player", "Tumbo", "coins", "Caf\xC3\xA9", "a longer name of a game object",
                              "Media/Audio/ambient_courtyard_loop.fev"};

void BM_TavStringCreate(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        TavStringT s(kWords[i++ % 6]);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(BM_TavStringCreate);

// The same with other strings alive, as in a running game: the pool's pages
// stay in use, so a create/destroy cycle does not give a page back to the
// heap and take it again each time.
void BM_TavStringCreateWarm(benchmark::State& state)
{
    TavStringT alive[6];
    for (size_t k = 0; k < 6; ++k)
        alive[k].AssignCString(kWords[k]);
    size_t i = 0;
    for (auto _ : state) {
        TavStringT s(kWords[i++ % 6]);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(BM_TavStringCreateWarm);

void BM_StdStringCreate(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        std::string s(kWords[i++ % 6]);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringCreate);

void BM_TavStringAppend(benchmark::State& state)
{
    for (auto _ : state) {
        TavStringT s;
        s.Reserve(TavStringT::kDefaultReserve);
        for (int i = 0; i < 32; ++i)
            s.AppendCString(kWords[i % 6]);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(BM_TavStringAppend);

void BM_StdStringAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        s.reserve(16);
        for (int i = 0; i < 32; ++i)
            s.append(kWords[i % 6]);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAppend);

void BM_TavStringPrintf(benchmark::State& state)
{
    TavStringT s;
    int i = 0;
    for (auto _ : state) {
        s.Printf("%s %d: %08x %.3f [%s]", kWords[i % 6], i, i * 2654435761u, double(i) * 0.25, "done");
        ++i;
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(BM_TavStringPrintf);

void BM_Snprintf(benchmark::State& state)
{
    std::string s;
    int i = 0;
    for (auto _ : state) {
        char buffer[256];
        const int n = snprintf(buffer, sizeof(buffer), "%s %d: %08x %.3f [%s]", kWords[i % 6], i, i * 2654435761u,
                               double(float(double(i) * 0.25)), "done");
        s.assign(buffer, size_t(n));
        ++i;
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Snprintf);

} // namespace
