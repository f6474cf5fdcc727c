// Locates hostile IK node attributes (the first byte picks the kind: head-look
// chain, gun-aim chain, joint limits, uneven-terrain chain, uneven-terrain
// prediction definition) and, when one is accepted, reads everything its
// offsets lead to.

#include "IKAttribBytes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Copies the input after its first byte into an aligned block and hands it to the locate function
// of the kind that byte selects. When locate accepts the block, the code follows the located
// offsets and stored counts and sums what it finds there. The loops have no bounds of their own
// beyond those counts, so they rely on locate having checked them against the length. The sums end
// in this volatile, which keeps the compiler from dropping the reads.
volatile float g_sink;

void readJointRecords(const QMRU::PointIK::Params& params, uint32_t entries)
{
    float sum = params.pointingVector.x + params.upVector.y;
    for (uint32_t i = 0; i < entries; ++i)
        sum += params.jointParams[i].weight + params.jointParams[i].limits.upperTwist;
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no kind byte. The cap of 1 MiB also keeps the length within uint32_t for
    // n.
    if (size < 1 || size > (1u << 20))
        return 0;
    // The remainder maps all byte values onto the five kinds: 7 gives 2, the joint limits.
    const uint8_t kind = data[0] % IKAttribBytes::kNumKinds;
    const size_t length = size - 1;
    // aligned_alloc wants a size that is a multiple of the alignment. Adding 16 before masking
    // also keeps it above zero: length 0 gives 16 and length 20 gives 32.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (length + 16) & ~size_t(15)));
    std::memcpy(block, data + 1, length);
    auto* attrib = reinterpret_cast<KR::AttribData*>(block);
    const uint32_t n = uint32_t(length);
    if (kind == IKAttribBytes::kHeadLookChain)
    {
        if (KR::AttribDataHeadLookChain::locate(attrib, n))
        {
            const auto* chain = reinterpret_cast<const KR::AttribDataHeadLookChain*>(block);
            // A head-look chain has one joint record more than its joint count, as the seeds built
            // by headLookChain do.
            readJointRecords(KR::iknodes::embeddedPointIKParams(attrib, KR::AttribDataHeadLookChain::kPointIKParamsField),
                             chain->m_jointCount + 1);
        }
    }
    else if (kind == IKAttribBytes::kGunAimChain)
    {
        if (KR::AttribDataGunAimIKChain::locate(attrib, n))
        {
            const auto* chain = reinterpret_cast<const KR::AttribDataGunAimIKChain*>(block);
            // Here the records outnumber the spine joints by two, matching gunAimChain.
            readJointRecords(KR::iknodes::embeddedPointIKParams(attrib, KR::AttribDataGunAimIKChain::kPointIKParamsField),
                             chain->m_spineJointCount + 2);
        }
    }
    else if (kind == IKAttribBytes::kUnevenTerrainChain)
    {
        if (KR::AttribDataUnevenTerrainChain::locate(attrib, n))
        {
            const auto* chain = reinterpret_cast<const KR::AttribDataUnevenTerrainChain*>(block);
            float sum = 0.0f;
            for (uint32_t l = 0; l < chain->m_numLegs; ++l)
            {
                const KR::UnevenTerrainLegDef& leg = chain->m_legs[l];
                sum += leg.m_kneeAxis.x + float(leg.m_hipIndex);
                for (uint32_t f = 0; f < leg.m_numFootJoints; ++f)
                    sum += float(leg.m_footIndices[f]);
            }
            g_sink = sum;
        }
    }
    else if (kind == IKAttribBytes::kUnevenTerrainPredictionDef)
    {
        if (KR::AttribDataUnevenTerrainPredictionDef::locate(attrib, n))
        {
            const auto* def = reinterpret_cast<const KR::AttribDataUnevenTerrainPredictionDef*>(block);
            float sum = def->m_maxGradient + def->m_lateralRatio + def->m_minLandingDistance;
            for (uint32_t l = 0; l < KR::kUnevenTerrainMaxLegs; ++l)
                sum += float(def->m_trackIDs[l]);
            g_sink = sum;
        }
    }
    else if (KR::AttribDataJointLimits::locate(attrib, n))
    {
        const auto* limits = reinterpret_cast<const KR::AttribDataJointLimits*>(block);
        float sum = 0.0f;
        // The bound is inclusive, so getLimit is also asked about the index equal to m_numJoints.
        // A null answer adds nothing.
        for (uint32_t j = 0; j <= limits->m_numJoints; ++j)
            if (const QMRU::JointLimits::Params* limit = limits->getLimit(j))
                sum += limit->upperTwist + limit->swingLimit2;
        g_sink = sum;
    }
    std::free(block);
    return 0;
}
