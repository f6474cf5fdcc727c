// A node library installed before the core registrations fills the core's
// slots for its functions, tasks and attribute types under the core's own
// identifiers and names; without one the slots keep their stops.

#include "KR/AttribData.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/NodeLibraryExtension.h"
#include "KR/Task.h"
#include "Nodes/NodeBlend2.h"
#include "Nodes/NodeBlend2x2.h"
#include "Nodes/NodeBlendN.h"
#include "Nodes/NodeFeatherBlend2.h"
#include "Nodes/NodeTransit.h"
#include "Nodes/NodeTransitSyncEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

namespace {

// The tests tell the library's functions from the core's by address, so no expectation rests on
// what this one or its neighbours return.
KR::Task* libraryQueue(KR::NodeDef*, KR::TaskQueue*, KR::Network*, KR::Task*, KR::TaskParameter*)
{
    return nullptr;
}
uint16_t libraryUpdate(KR::NodeDef*, KR::Network*)
{
    return 77;
}
void libraryTask(KR::Dispatcher::TaskParameters*) {}
bool libraryLocate(KR::AttribData*, uint32_t)
{
    return true;
}
void libraryDislocate(KR::AttribData*) {}

// Function entries are matched to a core slot by name, so these strings must equal the names
// registerWith looks up. The task and attribute type entries go by number instead, 62 and 31, and
// registerWith asks for the same two numbers.
const KR::ExtensionQueuingFn kQueuing[] = {{"nodeHipsIKQueueUpdateTransforms", libraryQueue}};
const KR::ExtensionUpdateConnectionsFn kUpdate[] = {{"nodeLockFootUpdateConnections", libraryUpdate}};
const KR::ExtensionTask kTasks[] = {{62, libraryTask}};
const KR::ExtensionAttribType kTypes[] = {{31, libraryLocate, libraryDislocate, nullptr}};
const KR::NodeLibraryExtension kLibrary{kQueuing, kUpdate, kTasks, kTypes};

// Scans identifiers from 1 up to and including the count, which leaves 0 free to mean that no slot
// has the name. The tests call it between initLibrary and termLibrary, while there are
// registrations to search.
uint32_t queuingIDNodeLibraryExtension(const char* name)
{
    for (uint32_t id = 1; id <= KR::Manager::getNumQueuingFns(); ++id)
        if (std::strcmp(KR::Manager::getQueuingFnName(id), name) == 0)
            return id;
    return 0;
}

// The same scan over the update-connections functions, which are counted and numbered apart from
// the queuing functions.
uint32_t updateID(const char* name)
{
    for (uint32_t id = 1; id <= KR::Manager::getNumUpdateNodeConnectionsFns(); ++id)
        if (std::strcmp(KR::Manager::getUpdateNodeConnectionsFnName(id), name) == 0)
            return id;
    return 0;
}

// Snapshot of what one registration put into the slots. It is filled before the library is shut
// down, so two registrations can be compared after both have ended.
struct Registered
{
    KR::QueueAttrTaskFn queue;
    KR::UpdateNodeConnectionsFn update;
    KR::Dispatcher::TaskFn task;
    KR::AttribLocateFn locate;
    uint32_t queueID;
    uint32_t numQueuingFns;
};

// Runs one complete registration cycle. The extension has to be installed before initLibrary,
// because the slots are filled during the core's registrations; passing null gives the cycle
// without a library.
Registered registerWith(const KR::NodeLibraryExtension* library)
{
    KR::installNodeLibraryExtension(library);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns a Registered.
    EXPECT_EQ(KR::Manager::initLibrary(), 1u);
    KR::Manager::allocateSemanticTables();
    KR::Dispatcher* dispatcher = KR::DispatcherBasic::create();
    KR::registerCoreTasks(dispatcher);
    KR::Task task{};
    // The dispatcher finds the function from a task, so a value-initialised task carrying just the
    // identifier is enough for the lookup.
    task.m_taskid = 62;
    Registered r;
    r.queueID = queuingIDNodeLibraryExtension("nodeHipsIKQueueUpdateTransforms");
    r.queue = KR::Manager::getQueuingFn(r.queueID);
    r.update = KR::Manager::getUpdateNodeConnectionsFn(updateID("nodeLockFootUpdateConnections"));
    r.task = dispatcher->getTaskFn(&task);
    r.locate = KR::Manager::getAttribDataTypeLocateFn(31);
    r.numQueuingFns = KR::Manager::getNumQueuingFns();
    // The lookups above must be done by now, as the dispatcher and then the registrations go away
    // here.
    dispatcher->destroy();
    KR::Manager::termLibrary();
    // Uninstalls the extension so that it cannot leak into the next cycle or test.
    KR::installNodeLibraryExtension(nullptr);
    return r;
}

TEST(NodeLibraryExtension, FillsTheCoreSlotsUnderTheirIdentifiers)
{
    const Registered without = registerWith(nullptr);
    const Registered with = registerWith(&kLibrary);
    EXPECT_EQ(with.queue, &libraryQueue);
    EXPECT_EQ(with.update, &libraryUpdate);
    EXPECT_EQ(with.task, &libraryTask);
    EXPECT_EQ(with.locate, &libraryLocate);
    // The identifiers and the table sizes are the core's.
    EXPECT_NE(with.queueID, 0u);
    // An equal identifier and, below, an equal count show that the library's entry took over an
    // existing slot and was not appended as a new one.
    EXPECT_EQ(with.queueID, without.queueID);
    EXPECT_EQ(with.numQueuingFns, without.numQueuingFns);
    // Without the library the slots hold the core's stops.
    EXPECT_NE(without.queue, &libraryQueue);
    // An unfilled queuing slot still holds a function, not null. For the other three slots the
    // test asks only that the library's function is absent.
    EXPECT_NE(without.queue, nullptr);
    EXPECT_NE(without.update, &libraryUpdate);
    EXPECT_NE(without.task, &libraryTask);
    EXPECT_NE(without.locate, &libraryLocate);
}

TEST(NodeLibraryExtension, FunctionsTheCoreBuiltStayTheCores)
{
    // This name belongs to a function the core supplies itself, so the library's offer for it must
    // be passed over.
    const KR::ExtensionQueuingFn queuing[] = {{"queuePassThroughChild0", libraryQueue}};
    const KR::NodeLibraryExtension library{queuing, {}, {}, {}};
    KR::installNodeLibraryExtension(&library);
    ASSERT_EQ(KR::Manager::initLibrary(), 1u);
    EXPECT_NE(KR::Manager::getQueuingFn(queuingIDNodeLibraryExtension("queuePassThroughChild0")), &libraryQueue);
    KR::Manager::termLibrary();
    KR::installNodeLibraryExtension(nullptr);
}

TEST(NodeLibraryExtension, NodeTypesFunctionsStayTheNodeTypes)
{
    // Every node type's table, against a library that offers each of their
    // names too: the core's slot of each name holds the node type's function.
    const std::span<const KR::NamedQueuingFn> tables[] = {KR::blend2QueuingFns(),        KR::blend2x2QueuingFns(),
                                                          KR::blendNQueuingFns(),        KR::featherBlend2QueuingFns(),
                                                          KR::transitQueuingFns(),       KR::transitSyncEventsQueuingFns()};
    // Collects each name from the six tables, paired with the library's function. If an offer won
    // over a node type's own function, the comparison with entry.fn below would fail.
    std::vector<KR::ExtensionQueuingFn> offered;
    for (std::span<const KR::NamedQueuingFn> table : tables)
        for (const KR::NamedQueuingFn& entry : table)
            offered.push_back({entry.name, libraryQueue});
    const KR::NodeLibraryExtension library{offered, {}, {}, {}};
    KR::installNodeLibraryExtension(&library);
    ASSERT_EQ(KR::Manager::initLibrary(), 1u);
    size_t checked = 0;
    for (std::span<const KR::NamedQueuingFn> table : tables)
        for (const KR::NamedQueuingFn& entry : table)
        {
            const uint32_t id = queuingIDNodeLibraryExtension(entry.name);
            // A name without a slot ends the test here, before identifier 0 is used for a lookup.
            // A wrong function, by contrast, is reported by name and the loop goes on.
            ASSERT_NE(id, 0u) << entry.name;
            EXPECT_EQ(KR::Manager::getQueuingFn(id), entry.fn) << entry.name;
            ++checked;
        }
    // Keeps the test from passing on empty tables: at least seven entries must have been compared.
    EXPECT_GT(checked, 6u);
    KR::Manager::termLibrary();
    KR::installNodeLibraryExtension(nullptr);
}

} // namespace
