/*
 * Exercises the static TavDevice interface: the model lookups, the orientation callbacks, the
 * device identifier, the session count and the machine properties. The state sits in TavDevice
 * itself and outlives a test, so Reset stands in for a fresh process while the files and keychain
 * items stay behind. The store tests run in a fixture that points the keychain, identifier and
 * documents folders into a temporary directory. They follow the launch order:
 * InitDeviceProperties, then an Initialise call that reads the stores, then a Save call that
 * writes them, with the stores read directly in between.
 */
#include "TavDevice.h"

#include "DeviceFacts.h"
#include "Keychain.h"
#include "TavFile.h"
#include "TavKeychain.h"

#include "AppFolders.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pd = platform::device;

namespace {

// The lookup takes the whole model string: iPhone6,1 is class 5 while iPhone6,3, which is not
// known, is class 0. The class ignores case, as IPHONE4,1 shows. iPhone is also the family for
// text that names no device, so x86_64 and the empty string give class 0 with family iPhone.
TEST(TavDeviceModel, ClassAndFamilyTable)
{
    const struct {
        const char* model;
        int32_t deviceClass;
        const char* family;
    } cases[] = {
        {"iPad2,5", 7, "iPad"},     {"iPad2,1", 7, "iPad"},     {"iPad3,4", 9, "iPad"},   {"iPad3,2", 8, "iPad"},
        {"iPad1,1", 6, "iPad"},     {"iPhone6,1", 5, "iPhone"}, {"iPhone6,3", 0, "iPhone"},
        {"iPhone5,2", 4, "iPhone"}, {"iPhone7,2", 0, "iPhone"}, {"IPHONE4,1", 3, "iPhone"},
        {"iPhone2,1", 1, "iPhone"}, {"iPod3,1", 1, "iPod"},     {"iPod4,1", 2, "iPod"},   {"iPod5,1", 3, "iPod"},
        {"x86_64", 0, "iPhone"},    {"", 0, "iPhone"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavDevice::GetDeviceClassForModel(c.model), c.deviceClass) << c.model;
        EXPECT_STREQ(TavDevice::GetFamilyForModel(c.model), c.family) << c.model;
    }
}

// Values 1 to 4 map to fixed indexes whatever the current one is, and 3 and 4 come out swapped
// against plain counting (3 gives 3, 4 gives 2). Values 0 and 5 keep the current index: {5, 3}
// gives 3 and {0, 1} gives 1. Value 7 falls back to 0 although the current index is 2, and so does
// 6 with a current index of 9.
TEST(TavDeviceOrientation, EngineIndexes)
{
    const struct {
        int32_t value;
        int32_t current;
        int32_t index;
    } cases[] = {{1, 2, 0}, {2, 0, 1}, {3, 0, 3}, {4, 0, 2}, {5, 3, 3}, {7, 2, 0}, {0, 1, 1}, {6, 9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TavDevice::ToEngineOrientation(c.value, c.current), c.index) << c.value << "/" << c.current;
}

// Slot 0 counts RotateA, slot 1 RotateB and slot 2 RotatedA. The callbacks are plain function
// pointers with no user data, so their results have to go through globals.
int g_deviceCalls[4];
int32_t g_lastIndex = -1;
float g_lastDuration = 0.0f;
void RotateA(int32_t index, float duration)
{
    ++g_deviceCalls[0];
    g_lastIndex = index;
    g_lastDuration = duration;
}
void RotateB(int32_t, float) { ++g_deviceCalls[1]; }
void RotatedA(int32_t index)
{
    ++g_deviceCalls[2];
    g_lastIndex = index;
}

TEST(TavDeviceOrientation, CallbacksAndPendingOrientation)
{
    // The first Add is expected to answer 1, which needs an empty callback list, and the counters
    // are globals that would keep their values if the test were repeated in one process.
    TavDevice::Reset();
    std::fill(std::begin(g_deviceCalls), std::end(g_deviceCalls), 0);
    EXPECT_EQ(TavDevice::AddDeviceRotateToCallback(&RotateA), 1);
    EXPECT_EQ(TavDevice::AddDeviceRotateToCallback(&RotateB), 2);
    // Add answers the new length of the list and does not look for duplicates, so RotateA now
    // holds two of three nodes.
    EXPECT_EQ(TavDevice::AddDeviceRotateToCallback(&RotateA), 3);
    TavDevice::AddDeviceRotatedFromCallback(&RotatedA);
    // Announces the rotation: the rotate-to callbacks run at once, once for each node, while the
    // orientation itself is only pending until OnOrientationChanged.
    TavDevice::SetInterfaceOrientation(3, 0.25f);
    EXPECT_EQ(g_deviceCalls[0], 2);
    EXPECT_EQ(g_deviceCalls[1], 1);
    EXPECT_EQ(g_lastIndex, 3);
    EXPECT_FLOAT_EQ(g_lastDuration, 0.25f);
    // Commits the pending orientation: it becomes the current one, pending goes back to -1 and the
    // rotated-from callbacks run.
    TavDevice::OnOrientationChanged();
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 3);
    EXPECT_EQ(TavDevice::GetPendingOrientation(), -1);
    EXPECT_EQ(g_deviceCalls[2], 1);
    // Nothing pending: the orientation stays.
    TavDevice::OnOrientationChanged();
    EXPECT_EQ(TavDevice::GetCurrentOrientation(), 3);

    // A function registered twice goes with both nodes.
    TavDevice::RemoveDeviceRotateToCallback(&RotateA);
    // With both RotateA nodes gone, its count stays at 2 and only RotateB moves, from 1 to 2.
    TavDevice::SetInterfaceOrientation(1, 0.0f);
    EXPECT_EQ(g_deviceCalls[0], 2);
    EXPECT_EQ(g_deviceCalls[1], 2);
    TavDevice::RemoveDeviceRotatedFromCallback(&RotatedA);
    // RotateB is still registered and orientation 1 was never committed, so the shared state is
    // reset for whatever runs next.
    TavDevice::Reset();
}

// Gives each test its own empty stores. GoogleTest builds a new fixture object for each test, and
// TearDown runs before m_temp is destroyed, so the global folder settings are cleared before the
// directory they point to goes away.
class TavDeviceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavDevice::Reset();
        platform::shell::SetAppFolderRoot(m_temp.Path());
        pd::SetKeychainFolder(m_temp.Path() / "keychain");
        pd::SetIdentifierFolder(m_temp.Path() / "ids");
        std::filesystem::create_directories(m_temp.Path() / "docs");
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavDeviceSettings settings;
        // The bundle name becomes the ending of the keychain items for sessions and install date,
        // hence qmnumberofsessionsTumbo further down.
        settings.bundleName = "Tumbo";
        // T.group and S.group are the test and shared groups of the identifier migration;
        // m_localGroup, the default group, is the third.
        settings.testConfigurationGroup = "T.group";
        settings.portalGroup = "S.group";
        TavDevice::SetSettings(settings);
        TavKeyChain::GetDefaultAccessGroup(m_localGroup);
    }
    void TearDown() override
    {
        pd::SetKeychainAccessGroups({});
        pd::SetKeychainFolder({});
        pd::SetIdentifierFolder({});
        pd::SetAdvertisingTrackingEnabled(false);
        platform::shell::SetAppFolderRoot({});
        TavDevice::SetSettings(TavDeviceSettings());
        TavDevice::Reset();
    }

    static std::string Read(const char* group, const char* identifier)
    {
        pd::KeychainItem item;
        if (pd::KeychainCopyMatching(group, identifier, &item) != pd::KeychainStatus::kSuccess)
            return "<none>";
        return item.valueData.empty() ? "<empty>" : item.valueData;
    }
    static void Write(const char* group, const char* identifier, const char* value)
    {
        pd::KeychainItem item;
        item.accessGroup = group;
        // One identifier fills all three attributes, so the item is found again by group and
        // identifier alone.
        item.service = item.generic = item.account = identifier;
        item.valueData = value;
        pd::KeychainAdd(item);
    }
    std::string ReadDocs(const char* name) const
    {
        std::ifstream in(m_temp.Path() / "docs" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    tavtest::TempDir m_temp;
    TavStringT m_localGroup;
};

// Covers where the identifier is taken from and where the save leaves it. A test or local value
// wins over the shared one, and a new UUID is made only when no group has one. A local value moves
// to the shared group: the local item goes once the shared one holds the same text, and stays if
// the shared group cannot be written or holds something else. An existing shared value is never
// overwritten; without a local value, the save fills an empty test group.
TEST_F(TavDeviceStoreTest, IdentifierMigration)
{
    const char* L = m_localGroup.CStr();
    const struct {
        const char* name;
        const char* local;
        const char* test;
        const char* shared;
        bool sharedWritable;
        // For the local, test and shared columns above, a null pointer means that the item does
        // not exist before the launch.
        const char* id;            // expected identifier ("new": a fresh UUID)
        const char* localAfter;
        const char* testAfter;
        const char* sharedAfter;   // "id": the identifier
    } cases[] = {
        {"test only", nullptr, "T-1", nullptr, true, "T-1", "<none>", "T-1", "T-1"},
        {"test and shared", nullptr, "T-1", "S-1", true, "T-1", "<none>", "T-1", "S-1"},
        {"local only", "L-1", nullptr, nullptr, true, "L-1", "<none>", "<none>", "L-1"},
        {"local, shared not writable", "L-1", nullptr, nullptr, false, "L-1", "L-1", "<none>", "<none>"},
        {"local equals shared", "L-1", nullptr, "L-1", true, "L-1", "<none>", "<none>", "L-1"},
        {"local differs from shared", "L-1", nullptr, "S-1", true, "L-1", "L-1", "<none>", "S-1"},
        {"shared only", nullptr, nullptr, "S-1", true, "S-1", "<none>", "S-1", "S-1"},
        {"nothing anywhere", nullptr, nullptr, nullptr, true, "new", "<none>", "id", "id"},
        {"nothing, shared not writable", nullptr, nullptr, nullptr, false, "new", "<none>", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        // Both the items and the group restriction of the previous row must go before seeding. An
        // empty group list lifts the restriction, so Write can reach all three groups.
        std::filesystem::remove_all(m_temp.Path() / "keychain");
        pd::SetKeychainAccessGroups({});
        if (c.local)
            Write(L, "qmdeviceid", c.local);
        if (c.test)
            Write("T.group", "qmdeviceid", c.test);
        if (c.shared)
            Write("S.group", "qmdeviceid_shared", c.shared);
        if (!c.sharedWritable)
            pd::SetKeychainAccessGroups({L, "T.group"});
        std::string id;
        // There is no Reset between rows, so each call has to work the identifier out again from
        // the stores and not from the previous row.
        TavDevice::InitialiseDeviceId(&id);
        if (std::string(c.id) == "new")
            EXPECT_EQ(id.size(), 36u) << c.name;
        else
            EXPECT_EQ(id, c.id) << c.name;
        // Nothing is written until the save (the first frame's).
        auto before = [](const char* text) { return std::string(text ? text : "<none>"); };
        EXPECT_EQ(Read(L, "qmdeviceid"), before(c.local)) << c.name;
        EXPECT_EQ(Read("T.group", "qmdeviceid"), before(c.test)) << c.name;
        EXPECT_EQ(Read("S.group", "qmdeviceid_shared"), before(c.shared)) << c.name;
        // The group restriction must still be in force here, as it decides whether the shared item
        // can be written. It is lifted only afterwards, so that Read can look into S.group.
        TavDevice::SaveDeviceId();
        pd::SetKeychainAccessGroups({});
        // A fresh UUID cannot stand in the table, so the text "id" is replaced by the identifier
        // this row produced.
        auto expected = [&](const char* text) { return std::string(text) == "id" ? id : std::string(text); };
        EXPECT_EQ(Read(L, "qmdeviceid"), expected(c.localAfter)) << c.name;
        EXPECT_EQ(Read("T.group", "qmdeviceid"), expected(c.testAfter)) << c.name;
        EXPECT_EQ(Read("S.group", "qmdeviceid_shared"), expected(c.sharedAfter)) << c.name;
    }
}

// Follows the count through three launches, with the file and the keychain item each keeping a
// count of its own. The install date is set by the first launch and must come back unchanged in
// the second.
TEST_F(TavDeviceStoreTest, SessionCountsAcrossLaunches)
{
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    TavDevice::SaveSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 1);
    EXPECT_EQ(TavDevice::GetInfo().keychainSessionCount, 1);
    EXPECT_EQ(ReadDocs("sessionTracker.dat"), "1");
    const int64_t installed = TavDevice::GetInfo().installDate.GetTime();
    EXPECT_GT(installed, 0);

    TavDevice::Reset(); // the next launch
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    TavDevice::SaveSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 2);
    EXPECT_EQ(TavDevice::GetInfo().keychainSessionCount, 2);
    EXPECT_EQ(ReadDocs("sessionTracker.dat"), "2");
    EXPECT_EQ(TavDevice::GetInfo().installDate.GetTime(), installed);
    EXPECT_EQ(Read(m_localGroup.CStr(), "qmnumberofsessionsTumbo"), "2");

    // Counts written by earlier versions.
    std::ofstream(m_temp.Path() / "docs" / "sessionTracker.dat") << "41";
    pd::KeychainItem item;
    // The stored item is fetched first and only its value changed, so the update keeps the
    // attributes it is found by.
    pd::KeychainCopyMatching(m_localGroup.CStr(), "qmnumberofsessionsTumbo", &item);
    // The parser skips the leading space, accepts the plus sign and stops at the x, which gives
    // 41; this launch makes it 42.
    item.valueData = " +41x";
    pd::KeychainUpdate(item);
    TavDevice::Reset();
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    TavDevice::SaveSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 42);
    EXPECT_EQ(TavDevice::GetInfo().keychainSessionCount, 42);
    EXPECT_EQ(ReadDocs("sessionTracker.dat"), "42");

    // A count past its range, or none, starts again from this launch: the
    // count never overflows.
    for (const char* stored : {"2147483647", "99999999999999999999", "-5", "many"}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tracker reads it. 2147483647 is the largest int32_t, where adding one would
        // overflow; the second value does not fit at all, -5 is negative and "many" has no digits.
        // Each gives 1.
        std::ofstream(m_temp.Path() / "docs" / "sessionTracker.dat", std::ios::trunc) << stored;
        TavDevice::Reset();
        TavDevice::InitDeviceProperties();
        TavDevice::InitialiseSessionTracker();
        EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 1) << stored;
    }
}

// The start counts the launch in memory; the synced writes wait for the
// save after the first frame, so a launch that ends before it (a crash) is
// not counted by the next one.
TEST_F(TavDeviceStoreTest, TheLaunchIsCountedAtOnceAndWrittenByTheSave)
{
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 1);
    EXPECT_EQ(TavDevice::GetInfo().keychainSessionCount, 1);
    EXPECT_GT(TavDevice::GetInfo().installDate.GetTime(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "docs" / "sessionTracker.dat"));
    for (const char* item : {"qmnumberofsessionsTumbo", "qmappinstalledTumbo"}) {
        const std::string value = Read(m_localGroup.CStr(), item);
        // Before the save an item may be absent or present without a value; both mean that nothing
        // has been recorded yet.
        EXPECT_TRUE(value == "<none>" || value == "<empty>") << item << ": " << value;
    }

    TavDevice::Reset(); // the first launch ended before its save
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 1);
    EXPECT_EQ(TavDevice::GetInfo().keychainSessionCount, 1);
    TavDevice::SaveSessionTracker();
    EXPECT_EQ(ReadDocs("sessionTracker.dat"), "1");
    EXPECT_EQ(Read(m_localGroup.CStr(), "qmnumberofsessionsTumbo"), "1");
    // The install date is stored as hexadecimal text, and it is the date of the second launch,
    // since the first one never saved its own.
    EXPECT_EQ(Read(m_localGroup.CStr(), "qmappinstalledTumbo"), TavDevice::GetInfo().installDate.GetHexString());
    // A second save has nothing new to write.
    std::filesystem::remove(m_temp.Path() / "docs" / "sessionTracker.dat");
    // The file was removed to make a write visible: if the save did not remember that it is done,
    // the file would be back.
    TavDevice::SaveSessionTracker();
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() / "docs" / "sessionTracker.dat"));
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 1);
}

// The count is replaced whole, never rewritten in place: a new file readable
// by the user only, renamed over the old one.
TEST_F(TavDeviceStoreTest, SessionTrackerIsReplacedWholeAndPrivate)
{
    const std::filesystem::path path = m_temp.Path() / "docs" / "sessionTracker.dat";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "41";
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    // The inode taken here tells a replaced file from a rewritten one. Writing in place would keep
    // both the inode and mode 0644; the old and new file exist side by side until the rename, so
    // their inodes must differ.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TavDevice::InitDeviceProperties();
    TavDevice::InitialiseSessionTracker();
    TavDevice::SaveSessionTracker();
    EXPECT_EQ(TavDevice::GetInfo().fileSessionCount, 42);
    EXPECT_EQ(ReadDocs("sessionTracker.dat"), "42");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, before.st_ino);
    // The search text ends in a dot, so it matches leftover temporary names that extend the file's
    // name but not sessionTracker.dat itself.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("sessionTracker.dat."), std::string::npos) << entry.path();
}

TEST_F(TavDeviceStoreTest, AdvertisingIdentifierOnlyWithTracking)
{
    pd::SetAdvertisingTrackingEnabled(false);
    // The counter is compared with its value at the start, not with 0, as earlier tests in the
    // process may have raised it. It shows that without tracking the identifier is not even asked
    // for, which an empty string alone would not prove.
    const int32_t reads = pd::AdvertisingIdentifierReads();
    TavDevice::InitDeviceProperties();
    EXPECT_TRUE(TavDevice::GetInfo().advertisingId.empty());
    EXPECT_EQ(pd::AdvertisingIdentifierReads(), reads);
    EXPECT_EQ(TavDevice::GetInfo().vendorId.size(), 36u);
    EXPECT_FALSE(TavDevice::IsAdvertisingTrackingEnabled());

    pd::SetAdvertisingTrackingEnabled(true);
    TavDevice::InitDeviceProperties();
    EXPECT_EQ(TavDevice::GetInfo().advertisingId.size(), 36u);
    EXPECT_TRUE(TavDevice::IsAdvertisingTrackingEnabled());

    // Without the service: tracking counts as allowed, both identifiers empty.
    pd::SetAdvertisingSupportPresent(false);
    TavDevice::InitDeviceProperties();
    EXPECT_TRUE(TavDevice::GetInfo().advertisingId.empty());
    EXPECT_TRUE(TavDevice::GetInfo().vendorId.empty());
    EXPECT_TRUE(TavDevice::IsAdvertisingTrackingEnabled());
    // TearDown switches tracking off but does not restore the service, so this has to be done here
    // or later tests would run without it.
    pd::SetAdvertisingSupportPresent(true);
}

TEST_F(TavDeviceStoreTest, PropertiesFromTheMachine)
{
    TavDevice::InitDeviceProperties();
    const TavDeviceInfo& info = TavDevice::GetInfo();
    EXPECT_EQ(info.systemName, "Linux");
    EXPECT_FALSE(info.model.empty());
    EXPECT_EQ(info.bundleName, "Tumbo");
    // The model depends on the machine running the test, so the expected class is looked up and
    // not written as a number.
    EXPECT_EQ(info.deviceClass, TavDevice::GetDeviceClassForModel(info.model.c_str()));
    EXPECT_GT(TavDevice::GetOSVersion(), 0.0f);
    EXPECT_GE(TavDevice::GetSecondsSinceBoot(), 0);
}

// A renderer that draws on the processor makes the device one of the lowest
// class; a hardware one leaves the model's class.
TEST_F(TavDeviceStoreTest, ASoftwareRendererIsTheLowestClass)
{
    TavDevice::InitDeviceProperties();
    const int32_t modelClass = TavDevice::GetDeviceClassForModel(TavDevice::GetInfo().model.c_str());
    TavDevice::NoteRenderer("llvmpipe (LLVM 15.0.6, 256 bits)", true);
    EXPECT_EQ(TavDevice::GetInfo().deviceClass, 1);
    EXPECT_EQ(TavDevice::GetInfo().renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
    // The model's class must survive the software renderer: the second call brings it back without
    // another InitDeviceProperties.
    TavDevice::NoteRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false);
    EXPECT_EQ(TavDevice::GetInfo().deviceClass, modelClass);
    // A null name is accepted and kept as an empty string.
    TavDevice::NoteRenderer(nullptr, false);
    EXPECT_EQ(TavDevice::GetInfo().renderer, "");
}

} // namespace
