// Locates hostile physics rig definitions, anim-to-physics maps and trajectory
// override definitions (the first byte picks which: 2 the override, else bit
// 0 a map); when one is accepted, reads everything its offsets lead
// to, then dislocates it and checks the bytes came back exactly.

#include "KR/AttribData.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsPoseNodes.h"
#include "PhysicsLayer/PhysicsRigDef.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Copies the input after its selector byte into an aligned block, locates that in place as one of
// three asset kinds, reads it when accepted and dislocates it again. A second copy, taken before
// locate runs, is the reference for the byte comparison at the end. That comparison runs for
// refused blocks too, so a locate that fails must leave the bytes as they were. The volatile sinks
// keep the reads from being optimised away.
volatile uint32_t g_sink;
volatile float g_floatSink;

void readRigDef(const KR::PhysicsRigDef& def)
{
    uint32_t sum = uint32_t(def.getRootPartIndex());
    for (uint32_t p = 0; p < def.getNumParts(); ++p)
    {
        const KR::PhysicsRigPartRecord* part = def.getPart(p);
        // strlen walks the whole name, so a name without a terminator inside the block makes the
        // read run on past it. Null names and null data pointers are skipped.
        if (const char* name = part->getName())
            sum += uint32_t(std::strlen(name));
        for (uint32_t list = 0; list < KR::PhysicsRigPartRecord::kNumShapeLists; ++list)
            for (uint32_t s = 0; s < part->m_numShapes[list]; ++s)
                if (const uint8_t* data = part->m_shapes[list][s].m_data.get())
                    sum += *data;
        if (const uint8_t* data = part->m_contactOffsetGrowthLimit.get())
            sum += *data;
    }
    for (uint32_t j = 0; j < def.getNumJoints(); ++j)
    {
        const KR::PhysicsRigJointRecord* joint = def.getJoint(j);
        sum += uint32_t(joint->m_parentPartIndex + joint->m_childPartIndex);
        g_floatSink = g_floatSink + joint->getLimits().m_twistHigh;
        if (const uint8_t* data = joint->m_jointExtra.get())
            sum += *data;
    }
    // The group entries are themselves part indices and go straight back into getPart, so this
    // loop depends on locate having checked their values as well as the array's extent.
    for (uint32_t g = 0; g < def.getNumPartGroups(); ++g)
        for (uint32_t i = 0; i < def.getPartGroupNumParts(g); ++i)
            if (const char* name = def.getPart(uint32_t(def.getPartGroupParts(g)[i]))->getName())
                sum += uint32_t(*name);
    for (uint32_t t = 0; t < def.getNumTrajectoryParts(); ++t)
        sum += uint32_t(def.getTrajectoryPartIndex(t));
    sum += uint32_t(def.getPartIndexFromName("Spine", true));
    g_sink = sum;
}

void readMap(const KR::AnimToPhysicsMap& map)
{
    uint32_t sum = 0;
    // Runs one step beyond both ends on purpose: with 3 parts it asks for -1, 0, 1, 2 and 3. The
    // cast to int32_t is needed, since in an unsigned comparison -1 would become the largest value
    // and the loop would never start.
    for (int32_t p = -1; p <= int32_t(map.getNumParts()); ++p)
        sum += uint32_t(map.getAnimIndexFromPhysicsIndex(p));
    for (int32_t c = -1; c <= int32_t(map.getNumChannels()); ++c)
        sum += uint32_t(map.getPhysicsIndexFromAnimIndex(c));
    if (const KR::AttribDataArray* weights = map.getWeights())
        for (uint32_t i = 0; i < weights->m_numValues; ++i)
            g_floatSink = g_floatSink + weights->values<float>()[i];
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least one byte must follow the selector, so length is never zero below.
    if (size < 2 || size > (1u << 20))
        return 0;
    // The value 2 is tested before this flag is used: 2 picks the override, 1 and 3 a map, 0 and 4
    // a rig definition.
    const bool isMap = (data[0] & 1) != 0;
    const size_t length = size - 1;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, (length + 16) & ~size_t(15)));
    std::memcpy(block, data + 1, length);
    const std::vector<uint8_t> original(data + 1, data + size);
    const uint32_t length32 = static_cast<uint32_t>(length);

    bool located = false;
    if (data[0] == 2)
    {
        auto* attrib = reinterpret_cast<KR::AttribData*>(block);
        // A block too short for the attribute header skips locate and goes on to the comparison
        // unchanged.
        if (length >= sizeof(KR::AttribData))
        {
            located = KR::locateTrajectoryOverrideDef(attrib, length32);
            if (located)
            {
                // Every field the override task reads lies inside the block.
                float probe;
                uint32_t part;
                std::memcpy(&probe, block + 32, sizeof(probe));
                std::memcpy(&part, block + 36, sizeof(part));
                g_floatSink = g_floatSink + probe;
                // The highest byte read is at offset 40, so an accepted block has to be at least
                // 41 bytes long.
                g_sink = part + block[40];
                KR::AttribData::dislocate(attrib);
                // Bytes 8 to 15 are put back from the input, which leaves them out of the
                // comparison, as in the map branch.
                std::memcpy(block + 8, original.data() + 8, 8);
            }
        }
    }
    else if (isMap)
    {
        auto* attrib = reinterpret_cast<KR::AttribData*>(block);
        if (length >= sizeof(KR::AttribData))
        {
            // Locate clears the allocator field; compare the rest.
            located = KR::AttribDataAnimToPhysicsMap::locate(attrib, length32);
            if (located)
            {
                readMap(*static_cast<KR::AttribDataAnimToPhysicsMap*>(attrib)->getMap());
                KR::AttribDataAnimToPhysicsMap::dislocate(attrib);
                std::memcpy(block + 8, original.data() + 8, 8);
            }
        }
    }
    else
    {
        auto* def = reinterpret_cast<KR::PhysicsRigDef*>(block);
        // No length test comes first here, so locate itself has to refuse short blocks, down to a
        // single byte.
        located = def->locate(length32);
        if (located)
        {
            readRigDef(*def);
            def->dislocate();
        }
    }
    // Compares length bytes and not the rounded-up allocation, whose tail was never written.
    if (std::memcmp(block, original.data(), length) != 0)
    {
        std::fprintf(stderr, "%s bytes changed (located: %d)\n", isMap ? "map" : "rig definition", int(located));
        // Aborting is what makes the fuzzer record the input as a failure.
        std::abort();
    }
    std::free(block);
    return 0;
}
