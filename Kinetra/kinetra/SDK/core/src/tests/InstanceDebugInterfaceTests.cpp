/*
 * Checks that the debug interface owns its copies of module and control names and gives them back
 * in term. Both tests record the allocator's byte count first and expect the same count after
 * term, so a leaked name shows up as a difference. The sequence is init, then the name setters,
 * then term, after which the object can be initialised again.
 */
#include "KR/InstanceDebugInterface.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceDebugInterfaceTest, NamesAreCopiedAndReleased)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    KR::InstanceDebugInterface debug;
    // Calling term before init must be harmless, since nothing has been allocated yet.
    debug.term(); // never bound: nothing happens
    EXPECT_FALSE(debug.isBound());
    auto* list = reinterpret_cast<KR::DebugOutputList*>(&debug); // any non-null list marks it bound
    debug.init(7, nullptr, list);
    const char* modules[] = {"arm", "leg"};
    const char* owners[] = {"body", "hips"};
    debug.setModuleNames(2, modules, owners);
    const char* controls[] = {"speed"};
    debug.setControlNames(1, controls);
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    EXPECT_EQ(debug.getNumModules(), 2u);
    EXPECT_STREQ(debug.getModuleName(1), "leg");
    EXPECT_STREQ(debug.getModuleOwnerName(0), "body");
    // No flags are passed in, so each module's flag starts at zero.
    EXPECT_EQ(debug.getModuleFlags()[1], 0);
    EXPECT_STREQ(debug.getControlName(0), "speed");
    EXPECT_EQ(debug.getInstanceID(), 7u);
    debug.term();
    EXPECT_FALSE(debug.isBound());
    EXPECT_EQ(debug.getNumModules(), 0u);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);

    debug.init(8, nullptr, list);
    // With a count of zero the arrays may be null.
    debug.setModuleNames(0, nullptr, nullptr);
    EXPECT_EQ(debug.getNumModules(), 0u);
    debug.term();
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

// A host that never binds an output list still gets its names back at term.
TEST(InstanceDebugInterfaceTest, UnboundNamesAreReleasedToo)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    KR::InstanceDebugInterface debug;
    // A null list leaves the interface unbound, yet the setters below still allocate, so term
    // can't skip the release just because nothing is bound.
    debug.init(3, nullptr, nullptr);
    const char* modules[] = {"arm"};
    const char* owners[] = {""};
    debug.setModuleNames(1, modules, owners);
    const char* controls[] = {"speed", "drag"};
    debug.setControlNames(2, controls);
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    debug.term();
    EXPECT_EQ(debug.getNumModules(), 0u);
    EXPECT_EQ(debug.getNumControls(), 0u);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

} // namespace
