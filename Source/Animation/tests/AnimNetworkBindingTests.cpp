// The element mechanism every name table uses, on small tables of the test's
// own, and the release of the main network's real tables at exit.

#include "AnimNetworkBinding.h"
#include "AnimNetworkIdsMain.h"

#include "KR/NetworkDef.h"
#include "NameTableDefinition.h"
#include "TavString.h"
#include "TavStringSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace AnimNetworkIds;

namespace {

// The free hook is a plain function without a context argument, so the recorded buffers go to a
// global.
std::vector<const void*> g_freed;
void RecordFree(const void* buffer) { g_freed.push_back(buffer); }

// Installs the recorder for one scope.
struct FreeRecorder
{
    // The list is cleared before the hook goes in, so a scope sees just its own frees. The
    // destructor puts back whichever hook was there before.
    FreeRecorder()
    {
        g_freed.clear();
        previous = TavStringSystem::SetFreeHook(RecordFree);
    }
    ~FreeRecorder() { TavStringSystem::SetFreeHook(previous); }
    TavStringFreeHook previous = nullptr;
};

// A released element must be back to no buffer with its sizes at zero; a null buffer alone would
// not show that stale lengths are gone.
bool IsReleased(const TavStringT& element)
{
    return element.GetMode() == TavStringT::kModeNoBuffer && element.GetBuffer() == nullptr &&
           element.GetCapacity() == 0 && element.GetCharCount() == 0 && element.GetLength() == 0;
}

} // namespace

TEST(AnimNameTableElements, BuiltInIndexOrderAsOwnedPooledStrings)
{
    // The names cover an ordinary one, an empty one, one with a path separator and one long enough
    // to need a larger block.
    const char* const names[] = {"mainNetwork", "", "ControlParameters|Banking",
                                 "a name long enough to need a buffer of a larger pool block class"};
    TavStringT elements[4];
    BuildNameTable(elements, names);
    const void* previousBuffer = nullptr;
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const TavStringT& e = elements[i];
        const char* buffer = static_cast<const char*>(e.GetBuffer());
        ASSERT_NE(buffer, nullptr); // the empty name too owns a buffer
        // Neighbouring elements must not share a buffer, since each one is released by itself.
        EXPECT_NE(buffer, previousBuffer);
        previousBuffer = buffer;
        EXPECT_EQ(e.GetWidth(), 1u);
        EXPECT_EQ(e.GetMode(), TavStringT::kModePooled);
        EXPECT_EQ(e.GetLength(), std::strlen(names[i]));
        EXPECT_EQ(e.GetCharCount(), e.GetLength());
        EXPECT_GE(e.GetCapacity(), e.GetLength());
        EXPECT_STREQ(buffer, names[i]);
        EXPECT_EQ(buffer[e.GetLength()], 0);
        // Index GetCapacity() is the furthest place a terminator can take; the byte after it must
        // read 3.
        EXPECT_EQ(buffer[e.GetCapacity() + 1], 3);
    }
    ReleaseNameTable(elements);
}

TEST(AnimNameTableElements, ReleasedLastToFirstAndLeftWithNoBuffer)
{
    const char* const names[] = {"Forwards", "Stop", "a name long enough for a larger block class", ""};
    TavStringT elements[4];
    BuildNameTable(elements, names);
    // The addresses are taken before the release, because afterwards every GetBuffer() returns
    // null.
    std::vector<const void*> expected;
    // Testing before the decrement lets an unsigned counter visit 3, 2, 1, 0 and stop there.
    for (uint32_t i = 4; i-- > 0;)
        expected.push_back(elements[i].GetBuffer());
    {
        // The recorder's scope holds just the release and the comparison, so frees made by the
        // rest of the test stay out of the list.
        FreeRecorder recorder;
        ReleaseNameTable(elements);
        EXPECT_EQ(g_freed, expected);
    }
    for (const TavStringT& e : elements)
        EXPECT_TRUE(IsReleased(e));
}

TEST(AnimNameTableElements, TheMainTablesAreReleasedAtExitNodesFirstLastElementFirst)
{
    // The tables are really destroyed here, which must happen in a child process: other tests in
    // this program still read them. The expected list is the node buffers from last to first, then
    // the request buffers from last to first. The child leaves through _Exit, so no exit handler
    // runs after the two direct calls.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handlers run here as the program's exit would run them; the child
    // process exits 0 only if the pool saw the buffers in the right order and
    // every element was left released.
    EXPECT_EXIT(
        {
            std::vector<const void*> expected;
            for (uint32_t i = kMainNodeCount; i-- > 0;)
                expected.push_back(MainNodeNames[i].GetBuffer());
            for (uint32_t i = kMainRequestCount; i-- > 0;)
                expected.push_back(MainRequestNames[i].GetBuffer());
            TavStringSystem::SetFreeHook(RecordFree);
            DestroyMainNodeNames();
            DestroyMainRequestNames();
            TavStringSystem::SetFreeHook(nullptr);
            bool released = true;
            for (const TavStringT& e : MainNodeNames)
                released = released && IsReleased(e);
            for (const TavStringT& e : MainRequestNames)
                released = released && IsReleased(e);
            std::_Exit(released && g_freed == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AnimNameTableBinding, SmallTablesBindUnbindAndReportWhatIsMissing)
{
    const char* const requestText[] = {"Walk", "Run", "Jump"};
    const char* const nodeText[] = {"mainNetwork", "", "Legs|Left", "Legs|Right"};
    TavStringT requestNames[3];
    TavStringT nodeNames[4];
    BuildNameTable(requestNames, requestText);
    BuildNameTable(nodeNames, nodeText);
    // The slots start at zero, so a -1 or 0xFFFF found later was written by the binding and is not
    // left over.
    int32_t requestIDs[3] = {};
    uint16_t nodeIDs[4] = {};
    // The read lists hold table indices: "Run" and "Jump" for the requests, the empty name and
    // "Legs|Right" for the nodes. Each list thus has one entry that the first definition provides
    // and one that it lacks.
    const uint32_t readRequests[] = {1, 2};
    const uint32_t readNodes[] = {1, 3};
    const AnimNameTables tables{"Test", requestNames, requestIDs, readRequests, nodeNames, nodeIDs, readNodes};

    AnimTesting::NameTableDefinitionSettings settings;
    settings.nodeCount = 40;
    // "Legs|Right" is missing; the empty name resolves only to an entry whose
    // name is empty.
    settings.nodeNames = std::vector<KinetraTools::StringEntry>{{7, "mainNetwork"}, {9, ""}, {30, "Legs|Left"}};
    // "Run" is listed before "Walk", the reverse of the table, so a match by position would give
    // the wrong identifiers.
    settings.messageNames = std::vector<KinetraTools::StringEntry>{{4, "Run"}, {2, "Walk"}};
    AnimTesting::NameTableDefinition definition(settings);
    ASSERT_NE(definition.get(), nullptr);

    testing::internal::CaptureStderr();
    const AnimBindResult result = BindNameTables(*definition.get(), tables);
    const std::string log = testing::internal::GetCapturedStderr();
    // "Walk" gets 2 and "Run" gets 4, while "Jump" has no entry and gets -1. A missing node gets
    // 0xFFFF, as its slot is unsigned and 16 bits wide.
    EXPECT_EQ(std::vector<int32_t>(requestIDs, requestIDs + 3), (std::vector<int32_t>{2, 4, -1}));
    EXPECT_EQ(std::vector<uint16_t>(nodeIDs, nodeIDs + 4), (std::vector<uint16_t>{7, 9, 30, 0xFFFF}));
    // The two counts cover the whole table; the two lists hold the indices of missing entries that
    // are also in a read list.
    EXPECT_EQ(result.missingRequests, 1u);
    EXPECT_EQ(result.missingNodes, 1u);
    EXPECT_EQ(result.missingReadRequests, std::vector<uint32_t>{2});
    EXPECT_EQ(result.missingReadNodes, std::vector<uint32_t>{3});
    EXPECT_EQ(result.definitionNodeCount, 40u);
    // This is the largest identifier bound, 30, and not the last of the 40 slots.
    EXPECT_EQ(result.largestNodeID, 30);
    EXPECT_NE(log.find("\"Jump\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Legs|Right\""), std::string::npos) << log;

    // Without an empty entry in the definition the empty name is missing.
    settings.nodeNames.erase(settings.nodeNames.begin() + 1);
    // The names are serialised in the constructor, so changed settings need a new definition.
    AnimTesting::NameTableDefinition withoutEmpty(settings);
    ASSERT_NE(withoutEmpty.get(), nullptr);
    // The capture just keeps the expected messages out of the test output; the text is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(BindNameTables(*withoutEmpty.get(), tables).missingReadNodes, (std::vector<uint32_t>{1, 3}));
    testing::internal::GetCapturedStderr();
    // The slot held 9 from the first binding, so a rebinding must overwrite what it cannot find
    // and not skip it.
    EXPECT_EQ(nodeIDs[1], 0xFFFF);

    // Unbinding writes the missing values and not zero, because 0 is a real node's identifier.
    UnbindNameTables(tables);
    EXPECT_EQ(std::vector<int32_t>(requestIDs, requestIDs + 3), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(std::vector<uint16_t>(nodeIDs, nodeIDs + 4), (std::vector<uint16_t>(4, 0xFFFF)));
    ReleaseNameTable(nodeNames);
    ReleaseNameTable(requestNames);
}
