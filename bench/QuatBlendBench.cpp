// Quaternion blends and slerp over 1,000 joints: the scalar forms against the
// four-lane forms, in one run.

#include "QMP/Quat.h"
#include "QMP/Vpu.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times four ways of blending joint rotations on the same random poses. Poses fills two input
// arrays outside the timed loop, and one iteration writes all 1,000 results to out. The count must
// stay a multiple of four: the four-lane loops step by 4, so their last group starts at 996 and
// ends exactly at 999.
constexpr int kJoints = 1000;

struct Poses
{
    Poses() : a(kJoints), b(kJoints), out(kJoints)
    {
        // The fixed seed gives every row the same inputs, so the times differ by method and not by
        // data.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < kJoints; ++i)
        {
            a[i] = {d(rng), d(rng), d(rng), d(rng)};
            b[i] = {d(rng), d(rng), d(rng), d(rng)};
            a[i].normalise();
            b[i].normalise();
        }
    }
    std::vector<QMP::Quat> a, b, out;
};

void ScalarSlerp(benchmark::State& state)
{
    Poses p;
    for (auto _ : state)
    {
        for (int i = 0; i < kJoints; ++i)
            p.out[i].slerp(p.a[i], p.b[i], 0.3f);
        // Makes the results count as used, so the compiler cannot drop the loop.
        benchmark::DoNotOptimize(p.out.data());
    }
}

void ScalarFastInterpolate(benchmark::State& state)
{
    Poses p;
    for (auto _ : state)
    {
        for (int i = 0; i < kJoints; ++i)
        {
            QMP::Quat b = p.b[i];
            // q and -q are the same rotation, so flipping b when the dot product is negative makes
            // the blend take the shorter way round.
            if (p.a[i].dot(b) < 0)
                b = -b;
            p.out[i] = QMP::Quat::fastInterpolate(p.a[i], b, 0.3f);
        }
        benchmark::DoNotOptimize(p.out.data());
    }
}

void FourLaneInterpBlend(benchmark::State& state)
{
    Poses p;
    const QMP::vpu::vector4_t t = QMP::vpu::vector4_t::splat(0.3f);
    for (auto _ : state)
    {
        for (int i = 0; i < kJoints; i += 4)
        {
            QMP::vpu::QuatMP r;
            r.interpBlend(QMP::vpu::QuatMP::load(&p.a[i]), QMP::vpu::QuatMP::load(&p.b[i]), t);
            r.store(&p.out[i]);
        }
        benchmark::DoNotOptimize(p.out.data());
    }
}

void FourLaneAdditiveBlend(benchmark::State& state)
{
    Poses p;
    const QMP::vpu::vector4_t t = QMP::vpu::vector4_t::splat(0.3f);
    for (auto _ : state)
    {
        for (int i = 0; i < kJoints; i += 4)
        {
            QMP::vpu::QuatMP r;
            r.additiveBlend(QMP::vpu::QuatMP::load(&p.a[i]), QMP::vpu::QuatMP::load(&p.b[i]), t);
            r.store(&p.out[i]);
        }
        benchmark::DoNotOptimize(p.out.data());
    }
}

} // namespace

BENCHMARK(ScalarSlerp);
BENCHMARK(ScalarFastInterpolate);
BENCHMARK(FourLaneInterpBlend);
BENCHMARK(FourLaneAdditiveBlend);
