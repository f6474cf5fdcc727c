// Sampling the same 60-joint, 2-second clip at 30 frames per second stored as
// "qsa" (per-frame channels, and splines with a knot every 4 frames) and as
// "nsa", per sample. Each benchmark reports the clip's size in bytes.

#include "ClipBenchCommon.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "QsaWriter.h"

#include <string>
#include <vector>

namespace {

using namespace clipbench;

enum class Kind
{
    Nsa,
    QsaSampled,
    QsaSpline,
};

// The clip written as `kind`.
std::vector<uint8_t> writeClip(Kind kind)
{
    const KinetraTools::ClipDesc desc = makeClip();
    std::vector<uint8_t> bytes;
    std::string error;
    if (kind == Kind::Nsa)
    {
        KinetraTools::writeClipNSA(desc, bytes, error);
    }
    else
    {
        KinetraTools::QsaEncoding encoding;
        encoding.positionStep = 1e-3f;
        encoding.rotationStep = 5e-4f;
        encoding.splineKnotSpacing = kind == Kind::QsaSpline ? 4 : 0;
        KinetraTools::writeClipQSA(desc, encoding, bytes, error);
    }
    return bytes;
}

void sample(benchmark::State& state, Kind kind)
{
    std::vector<uint16_t> table;
    for (uint16_t j = 0; j < kJoints; ++j)
        table.push_back(static_cast<uint16_t>(j + 1));
    LocatedClip fixture(writeClip(kind), KinetraTools::writeRigToAnimMapTable(kJoints + 1, table),
                        kind == Kind::Nsa ? KR::locateAnimSourceNSA : KR::locateAnimSourceQSA);
    if (sampleLoop(state, fixture, &fixture.allocator))
        state.counters["clipBytes"] = static_cast<double>(fixture.clipSize);
}

void BM_SampleNSA(benchmark::State& state) { sample(state, Kind::Nsa); }
void BM_SampleQSA(benchmark::State& state) { sample(state, Kind::QsaSampled); }
void BM_SampleQSASpline(benchmark::State& state) { sample(state, Kind::QsaSpline); }

BENCHMARK(BM_SampleNSA);
BENCHMARK(BM_SampleQSA);
BENCHMARK(BM_SampleQSASpline);

} // namespace

BENCHMARK_MAIN();
