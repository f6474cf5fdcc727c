// Closest-anim selection against 8 candidate clips of 60 matched joints from
// precomputed quantised tables: decode each candidate's position and
// orientation tables and score it against the current pose. The baseline
// scores the same candidates already held as plain floats, so the ratio is
// the cost of the compact tables.

#include "KR/QuantisedPoseTables.h"
#include "Nodes/ClosestAnimMatching.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kCandidates = 8;
constexpr uint32_t kJoints = 60;
// Tables are decoded in blocks of four joints, rounded up: 60 joints take 15 blocks, 61 would take
// 16.
constexpr uint32_t kBlocks = (kJoints + 3) / 4;

struct Tables
{
    std::vector<uint8_t> position;
    std::vector<uint8_t> orientation;
};

// Builds one candidate's tables byte by byte. Both begin with scale at 0, offset at 16 and the
// joint count at 32. The position table then has one data offset and a 4-byte word per joint, 280
// bytes in all; the orientation table has three offsets and three arrays of 2-byte values, 408
// bytes in all.
Tables makeTables(uint32_t seed)
{
    Tables t;
    t.position.assign(40 + 4 * kBlocks * 4, 0);
    t.orientation.assign(48 + 6 * kBlocks * 4, 0);
    const float scale[4] = {0.001f, 0.001f, 0.002f, 0.0f};
    const float offset[4] = {-1.0f, 0.0f, -1.0f, 0.0f};
    for (std::vector<uint8_t>* bytes : {&t.position, &t.orientation})
    {
        std::memcpy(bytes->data(), scale, 16);
        std::memcpy(bytes->data() + 16, offset, 16);
        std::memcpy(bytes->data() + 32, &kJoints, 4);
    }
    // Not a count but the byte offset of the packed words, just past the 40-byte header.
    const uint32_t words = 40;
    std::memcpy(t.position.data() + 36, &words, 4);
    for (uint32_t j = 0; j < kJoints; ++j)
    {
        // The mask keeps v within 10 bits, so the three fields, at bits 21, 10 and 0, can't run
        // into each other. With j = 1 and seed 0, v is 37 and the middle field 368.
        const uint32_t v = (j * 37u + seed * 101u) & 0x3FFu;
        const uint32_t word = (v << 21) | ((v ^ 0x155u) << 10) | v;
        std::memcpy(t.position.data() + 40 + 4 * j, &word, 4);
    }
    // Here c is one of the three value arrays, not a candidate. They start at bytes 48, 168 and
    // 288, each 120 bytes long.
    for (uint32_t c = 0; c < 3; ++c)
    {
        const uint32_t at = 48 + c * 2 * kBlocks * 4;
        std::memcpy(t.orientation.data() + 36 + 4 * c, &at, 4);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            const uint16_t v = uint16_t((j * 13u + c * 7u + seed) % 400u);
            std::memcpy(t.orientation.data() + at + 2 * j, &v, 2);
        }
    }
    // Locating works in place and has to come before any decode. Returning the tables moves the
    // vectors, so their bytes stay at the same address.
    reinterpret_cast<KR::QuantisedPositionTable*>(t.position.data())->locate(uint32_t(t.position.size()));
    reinterpret_cast<KR::QuantisedOrientationTable*>(t.orientation.data())->locate(uint32_t(t.orientation.size()));
    return t;
}

void unpack(const KR::QuantisedBlock4* positions, const KR::QuantisedBlock4* attitudes, QMP::Vector3* outPos,
            QMP::Quat* outAtt)
{
    // Spreads the four-joint blocks into the per-joint arrays the scorer takes. The fourth
    // position component is dropped and set to zero.
    for (uint32_t j = 0; j < kJoints; ++j)
    {
        const QMP::Quat p = KR::quantisedBlockEntry(positions, j);
        outPos[j] = {p.x, p.y, p.z, 0.0f};
        outAtt[j] = KR::quantisedBlockEntry(attitudes, j);
    }
}

struct Fixture
{
    Fixture()
    {
        for (uint32_t c = 0; c < kCandidates; ++c)
        {
            tables.push_back(makeTables(c));
            const auto* pt = reinterpret_cast<const KR::QuantisedPositionTable*>(tables.back().position.data());
            const auto* ot = reinterpret_cast<const KR::QuantisedOrientationTable*>(tables.back().orientation.data());
            // The block arrays are scratch shared by all candidates, so each decode has to be
            // unpacked before the next one overwrites it.
            pt->decode(positionBlocks);
            ot->decode(attitudeBlocks);
            unpack(positionBlocks, attitudeBlocks, plainPos[c], plainAtt[c]);
        }
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            // The current pose is candidate 3's own decoded pose, so one candidate matches it
            // exactly in both benchmarks.
            currentPos[j] = plainPos[3][j];
            currentAtt[j] = plainAtt[3][j];
            weights[j] = 1.0f;
        }
    }
    std::vector<Tables> tables;
    KR::QuantisedBlock4 positionBlocks[kBlocks];
    KR::QuantisedBlock4 attitudeBlocks[kBlocks];
    QMP::Vector3 plainPos[kCandidates][kJoints];
    QMP::Quat plainAtt[kCandidates][kJoints];
    QMP::Vector3 currentPos[kJoints];
    QMP::Quat currentAtt[kJoints];
    QMP::Vector3 work[kJoints];
    QMP::Quat workAtt[kJoints];
    float weights[kJoints];
};

void BM_ClosestAnimPlainCandidates(benchmark::State& state)
{
    // Static, so the tables are built once, before the timed loop, even if the function is called
    // again, and the large arrays stay off the stack.
    static Fixture f;
    for (auto _ : state)
    {
        float scores[kCandidates];
        for (uint32_t c = 0; c < kCandidates; ++c)
            scores[c] = KR::scoreClosestAnimFrame(f.currentPos, f.currentAtt, f.plainPos[c], f.plainAtt[c], f.weights,
                                                  kJoints, {});
        // Consuming the chosen index keeps the compiler from dropping the scoring.
        benchmark::DoNotOptimize(KR::pickClosestAnimCandidate(scores, kCandidates));
    }
}
BENCHMARK(BM_ClosestAnimPlainCandidates);

void BM_ClosestAnimQuantisedTables(benchmark::State& state)
{
    static Fixture f;
    for (auto _ : state)
    {
        float scores[kCandidates];
        for (uint32_t c = 0; c < kCandidates; ++c)
        {
            // Decoding is repeated in every iteration on purpose. The scoring and the pick are the
            // same as in the baseline, so the difference in time is the decoding and the
            // unpacking.
            reinterpret_cast<const KR::QuantisedPositionTable*>(f.tables[c].position.data())->decode(f.positionBlocks);
            reinterpret_cast<const KR::QuantisedOrientationTable*>(f.tables[c].orientation.data())
                ->decode(f.attitudeBlocks);
            unpack(f.positionBlocks, f.attitudeBlocks, f.work, f.workAtt);
            scores[c] = KR::scoreClosestAnimFrame(f.currentPos, f.currentAtt, f.work, f.workAtt, f.weights, kJoints, {});
        }
        benchmark::DoNotOptimize(KR::pickClosestAnimCandidate(scores, kCandidates));
    }
}
BENCHMARK(BM_ClosestAnimQuantisedTables);

} // namespace
