/*
 * Turns a test's settings into a network definition the runtime can use: a base descriptor is
 * widened and given the chosen names, the asset writer serialises it, and the runtime locates the
 * result in place in an aligned block that the object owns. The descriptor is built from the host
 * identifiers the started runtime hands back, so the runtime comes up before the first definition
 * is written. The free functions supply the input, copying the generated tables into plain strings
 * and dealing identifiers to them.
 */
#include "NameTableDefinition.h"

#include "AnimNetworkIdsMain.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "NetworkDefWriter.h"
#include "NetworkFixture.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace AnimTesting {

namespace {

// The runtime, started on first use and shut down at exit.
struct Runtime
{
    Runtime() { ids = nettest::startRuntime(dispatcher); }
    ~Runtime()
    {
        // The dispatcher is destroyed while the library is still up; termLibrary comes last.
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    KR::Dispatcher* dispatcher = nullptr;
    nettest::HostIDs ids;
};

const nettest::HostIDs& RuntimeOnce()
{
    // A function-local static starts the runtime on the first call, and later calls reuse the same
    // identifiers.
    static Runtime runtime;
    return runtime.ids;
}

} // namespace

NameTableDefinition::NameTableDefinition(const NameTableDefinitionSettings& settings)
{
    KinetraTools::NetworkDefDesc desc = nettest::makeNetworkDesc(RuntimeOnce(), 1);
    KinetraTools::NodeDesc empty;
    empty.present = false;
    // The max keeps the base nodes when a test asks for fewer slots. With the three real nodes, a
    // nodeCount of 40 appends 37 copies of the absent node.
    desc.nodes.resize(std::max<size_t>(settings.nodeCount, desc.nodes.size()), empty);
    desc.nodeNames = settings.nodeNames;
    desc.messageNames = settings.messageNames;
    const KinetraTools::Bytes bytes = KinetraTools::writeNetworkDef(desc);
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes are rounded up
    // to 112.
    m_bytes = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
    std::memcpy(m_bytes, bytes.data(), bytes.size());
    auto* definition = reinterpret_cast<KR::NetworkDef*>(m_bytes);
    // Locating works on the block itself, so m_definition points into m_bytes and must not outlive
    // it. It gets the written size, not the rounded one.
    if (KR::locateNetworkDefAsset(10, m_bytes, static_cast<uint32_t>(bytes.size())))
        m_definition = definition;
    else
        ADD_FAILURE() << "the runtime refused the test's network definition";
}

NameTableDefinition::~NameTableDefinition() { std::free(m_bytes); }

ShuffledNames ShuffleWithIDs(const std::vector<std::string>& names, uint32_t firstID, uint32_t idRange,
                             std::mt19937& random)
{
    // Shuffling a run of consecutive values and taking the front gives distinct identifiers
    // without a retry loop. An idRange below names.size() would read past the end.
    std::vector<uint32_t> ids(idRange);
    std::iota(ids.begin(), ids.end(), firstID);
    std::shuffle(ids.begin(), ids.end(), random);
    ShuffledNames out;
    out.idOfIndex.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(names.size()));
    // A second shuffle sets the listing order, so an entry's position gives away neither its index
    // nor its identifier.
    std::vector<uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    for (uint32_t index : order)
        out.entries.push_back({out.idOfIndex[index], names[index]});
    return out;
}

std::vector<std::string> NameListOf(std::span<const TavStringT> table)
{
    std::vector<std::string> names;
    for (const TavStringT& name : table)
        names.emplace_back(name.CStr(), name.GetLength());
    return names;
}

std::vector<std::string> MainRequestNameList()
{
    std::vector<std::string> names;
    for (const TavStringT& name : AnimNetworkIds::MainRequestNames)
        names.emplace_back(name.CStr(), name.GetLength());
    return names;
}

std::vector<std::string> MainNodeNameList()
{
    std::vector<std::string> names;
    for (const TavStringT& name : AnimNetworkIds::MainNodeNames)
        names.emplace_back(name.CStr(), name.GetLength());
    return names;
}

} // namespace AnimTesting
