/*
 * Runs stored attribute records through their locate, dislocate and relocate functions and checks
 * both the values read and the raw bytes left behind. Good records must come back unchanged after
 * locating and dislocating, and bad ones must be refused with their bytes intact. These functions
 * work in place, so the tests hand them a copy and keep the source bytes to compare with. The last
 * two tests cover records built at run time and the manager's registration.
 */
#include "BehaviourAttribWriter.h"
#include "FakeRig.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/AttribDataBodyDef.h"

#include "KR/Manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace somatratest {
namespace {

using SomatraTesting::AlignedBytes;
using SomatraTesting::Bytes;

struct StoredCase
{
    const char* name;
    Bytes bytes;
    bool (*locate)(KR::AttribData*, uint32_t);
    void (*dislocate)(KR::AttribData*);
};

std::vector<StoredCase> storedCases()
{
    return {
        {"body def", SomatraTesting::writeIdAttrib(91, 7), SR::AttribDataBodyDef::locate,
         SR::AttribDataBodyDef::dislocate},
        {"proxy def", SomatraTesting::writeIdAttrib(92, 3), SR::AttribDataInteractionProxyDef::locate,
         SR::AttribDataInteractionProxyDef::dislocate},
        {"setup", SomatraTesting::writeBehaviourSetup(5, {0, 0xFFFF, 0x2FFFF, 4}), SR::AttribDataBehaviourSetup::locate,
         SR::AttribDataBehaviourSetup::dislocate},
        {"parameters", SomatraTesting::writeBehaviourParameters({1, 2, 3}, {0.5f, 1.5f}, {20, 21, 22, 23, 24}, {30}),
         SR::AttribDataBehaviourParameters::locate, SR::AttribDataBehaviourParameters::dislocate},
    };
}

TEST(BehaviourAttribTests, StoredTypesLocateAndDislocateToTheirOwnBytes)
{
    for (const StoredCase& c : storedCases())
    {
        AlignedBytes block(c.bytes);
        auto* attrib = reinterpret_cast<KR::AttribData*>(block.data);
        ASSERT_TRUE(c.locate(attrib, block.size)) << c.name;
        c.dislocate(attrib);
        EXPECT_EQ(0, std::memcmp(block.data, c.bytes.data(), c.bytes.size())) << c.name;
    }
}

TEST(BehaviourAttribTests, LocatedSetupAndParametersReadTheirTables)
{
    const Bytes setupBytes = SomatraTesting::writeBehaviourSetup(5, {0, 0xFFFF, 0x2FFFF, 4});
    AlignedBytes setupBlock(setupBytes);
    auto* setup = reinterpret_cast<SR::AttribDataBehaviourSetup*>(setupBlock.data);
    ASSERT_TRUE(SR::AttribDataBehaviourSetup::locate(setup, setupBlock.size));
    EXPECT_EQ(setup->m_behaviourID, 5);
    ASSERT_EQ(setup->getNumInputs(), 4u);
    // Inputs 1 and 2 hold 0xFFFF and 0x2FFFF, which share the low half 0xFFFF, and both must read
    // as unconnected; 0 is a connected input, not an empty one.
    const bool expected[] = {true, false, false, true};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(setup->isInputConnected(i), expected[i]) << i;
    EXPECT_FALSE(setup->isInputConnected(4));

    const Bytes paramBytes =
        SomatraTesting::writeBehaviourParameters({1, 2, 3}, {0.5f, 1.5f}, {20, 21, 22, 23, 24}, {30});
    AlignedBytes paramBlock(paramBytes);
    auto* params = reinterpret_cast<SR::AttribDataBehaviourParameters*>(paramBlock.data);
    ASSERT_TRUE(SR::AttribDataBehaviourParameters::locate(params, paramBlock.size));
    using P = SR::AttribDataBehaviourParameters;
    EXPECT_EQ(params->getTable(P::kIntDefaults)->values<uint32_t>()[2], 3u);
    EXPECT_EQ(params->getTable(P::kFloatDefaults)->values<float>()[1], 1.5f);
    EXPECT_EQ(params->getTable(P::kInputSemantics)->m_numValues, 5u);
    EXPECT_EQ(params->getTable(P::kOutputSemantics)->values<uint32_t>()[0], 30u);

    // A whole-record copy relocates to the same tables.
    std::vector<uint8_t> copyStore(paramBytes.size() + 16);
    // Rounds the address up to a multiple of 16: 0x1008 + 15 = 0x1017, and clearing the low four
    // bits gives 0x1010. At most 15 bytes are skipped, which the 16 spare bytes in copyStore
    // cover.
    auto* copy = reinterpret_cast<P*>((reinterpret_cast<uintptr_t>(copyStore.data()) + 15) & ~uintptr_t(15));
    std::memcpy(static_cast<void*>(copy), params, paramBytes.size());
    P::relocate(copy);
    EXPECT_EQ(copy->getTable(P::kFloatDefaults)->values<float>()[0], 0.5f);
    EXPECT_EQ(copy->getTable(P::kInputSemantics)->values<uint32_t>()[4], 24u);
    // The values above would also match if the copy's tables still led into paramBlock, which is
    // alive and holds the same numbers. This address check shows that the integer table is the
    // copy's own, 48 bytes from its start.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy->getTable(P::kIntDefaults)),
              reinterpret_cast<const uint8_t*>(copy) + 48);
}

// Bad stored forms: each is refused and keeps its bytes.
TEST(BehaviourAttribTests, TruncatedOrOutOfRangeRecordsAreRefusedUnchanged)
{
    // Both helpers take the record by value, so each case damages its own copy and the shared
    // setup and params stay whole.
    auto setAt = [](Bytes b, uint32_t at, uint32_t value) {
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    auto truncate = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    // The setup cases rely on this layout: the table's offset at byte 20, the table itself at 32
    // with its type first, its count at 48 and two 4-byte inputs from 64. The cut case keeps 32 +
    // 32 + 8 - 1 = 71 bytes, one short of the second input's end. The huge count 0x40000000 times
    // 4 is 0x100000000, which wraps to 0 in 32 bits.
    const Bytes setup = SomatraTesting::writeBehaviourSetup(5, {0, 1});
    // With one value each, a table takes 32 bytes plus 4 padded to 16, so the four tables start at
    // 48, 96, 144 and 192 and the record is 240 bytes long. The last-table cut keeps 240 - 16 + 4
    // - 1 = 227 bytes, so the final value loses one byte. An offset of 0xFFFFFFF0 plus a 32-byte
    // table header wraps to 0x10 in 32 bits.
    const Bytes params = SomatraTesting::writeBehaviourParameters({1}, {2.0f}, {3}, {4});
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool (*locate)(KR::AttribData*, uint32_t);
    } cases[] = {
        {"body def short", truncate(SomatraTesting::writeIdAttrib(91, 1), 18), SR::AttribDataBodyDef::locate},
        {"proxy short", truncate(SomatraTesting::writeIdAttrib(92, 1), 16), SR::AttribDataInteractionProxyDef::locate},
        {"setup short", truncate(setup, 24), SR::AttribDataBehaviourSetup::locate},
        {"setup table cut", truncate(setup, 32 + 32 + 8 - 1), SR::AttribDataBehaviourSetup::locate},
        {"setup table past end", setAt(setup, 20, 4096), SR::AttribDataBehaviourSetup::locate},
        {"setup table over payload", setAt(setup, 20, 16), SR::AttribDataBehaviourSetup::locate},
        {"setup table misaligned", setAt(setup, 20, 36), SR::AttribDataBehaviourSetup::locate},
        {"setup table huge count", setAt(setup, 48, 0x40000000), SR::AttribDataBehaviourSetup::locate},
        {"setup table wrong type", setAt(setup, 32, 9), SR::AttribDataBehaviourSetup::locate},
        {"params short", truncate(params, 28), SR::AttribDataBehaviourParameters::locate},
        {"params last table cut", truncate(params, params.size() - 16 + 4 - 1), SR::AttribDataBehaviourParameters::locate},
        {"params table absent", setAt(params, 24, 0), SR::AttribDataBehaviourParameters::locate},
        {"params tables overlap", setAt(params, 28, 48), SR::AttribDataBehaviourParameters::locate},
        {"params float table wrong type", setAt(params, 20, 48), SR::AttribDataBehaviourParameters::locate},
        {"params last table's elements elsewhere", setAt(setAt(params, 48 + 8, 0x1234), 192 + 20, 64), SR::AttribDataBehaviourParameters::locate},
        {"params table past end", setAt(params, 28, 0xFFFFFFF0u), SR::AttribDataBehaviourParameters::locate},
    };
    for (const Case& c : cases)
    {
        AlignedBytes block(c.bytes);
        EXPECT_FALSE(c.locate(reinterpret_cast<KR::AttribData*>(block.data), block.size)) << c.name;
        // In several cases only the last table is bad, so the tables before it are good when the
        // refusal comes; equal bytes show that none of them was altered on the way.
        EXPECT_EQ(0, std::memcmp(block.data, c.bytes.data(), c.bytes.size())) << c.name;
    }
}

TEST(BehaviourAttribTests, RunTimeRecordsAreBuiltInOneResource)
{
    const QMP::Memory::Requirements req = SR::AttribDataBehaviourState::getMemoryRequirements(3, 5);
    // The extra alignment bytes leave room to start the record on an aligned address wherever the
    // vector's storage begins.
    std::vector<uint8_t> store(req.size + req.alignment);
    QMP::Memory::Resource resource{store.data(), store.size()};
    SR::AttribDataBehaviourState* state = SR::AttribDataBehaviourState::init(resource, 3, 5, 1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_typeID, SR::kAttribTypeBehaviourState);
    EXPECT_EQ(state->m_ints->m_numValues, 3u);
    EXPECT_EQ(state->m_floats->m_numValues, 5u);
    EXPECT_EQ(state->m_floats->m_typeID, KR::ATTRIB_TYPE_FLOAT_ARRAY);
    // Everything lies inside the block the requirements asked for.
    const uint8_t* end = reinterpret_cast<const uint8_t*>(state) + req.size;
    EXPECT_LE(reinterpret_cast<const uint8_t*>(state->m_floats->values<float>() + 5), end);
    // One whole pointer per integer slot for physics objects, none at first.
    EXPECT_LE(reinterpret_cast<const uint8_t*>(state->m_objects + 3), end);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(state->m_objects[i], nullptr);
    EXPECT_LE(resource.ptr, end);

    const QMP::Memory::Requirements perfReq = SR::AttribDataPerformanceBehaviourData::getMemoryRequirements();
    std::vector<uint8_t> perfStore(perfReq.size + 16);
    QMP::Memory::Resource perfResource{perfStore.data(), perfStore.size()};
    // A made-up address that is only compared, so init may store the network pointer but must not
    // follow it.
    auto* network = reinterpret_cast<KR::Network*>(uintptr_t(0x1000));
    auto* data = SR::AttribDataPerformanceBehaviourData::init(perfResource, network, nullptr, 0);
    EXPECT_EQ(data->m_network, network);
    EXPECT_EQ(data->m_typeID, SR::kAttribTypePerformanceBehaviourData);
}

TEST(BehaviourAttribTests, RegistrationGivesTheManagerTheTypesAndTheBodyLocator)
{
    KR::Manager::initLibrary();
    SR::registerBehaviourAttribDataTypes();
    EXPECT_EQ(KR::Manager::getAssetLocator(SR::kAssetTypeBodyDef), &SR::locateBodyDefAsset);
    // The plain numbers pin each type to its ID: registering one under another number fails here.
    EXPECT_EQ(KR::Manager::getAttribDataTypeLocateFn(91), &SR::AttribDataBodyDef::locate);
    EXPECT_EQ(KR::Manager::getAttribDataTypeLocateFn(94), &SR::AttribDataBehaviourSetup::locate);
    EXPECT_EQ(KR::Manager::getAttribDataTypeDislocateFn(95), &SR::AttribDataBehaviourParameters::dislocate);
    EXPECT_EQ(KR::Manager::getAttribDataTypeRelocateFn(95), &SR::AttribDataBehaviourParameters::relocate);
    EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(97), nullptr);
    // The checks above do not end the test when they fail, so this line is still reached and the
    // library does not stay initialised for the next test.
    KR::Manager::termLibrary();
}

} // namespace
} // namespace somatratest
