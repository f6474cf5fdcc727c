/*
 * Checks the static file functions of CloudHelper, its folder monitoring, and the documents built
 * on them, against a local folder and a container that are siblings in one temporary directory.
 * Files are written straight to the paths CloudHelper returns, then the same names are looked up,
 * moved, deleted or listed through it. The container settings are process-wide, so the fixture
 * resets them before and after each of its tests. Monitoring needs a launched application, because
 * the display refresh is what carries a change to the delegate.
 */
#include "Application.h"
#include "ApplicationDelegate.h"
#include "CloudContainer.h"
#include "CloudDelegate.h"
#include "CloudDocument.h"
#include "CloudHelper.h"
#include "HeadlessDriver.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

class CloudHelperTest : public ::testing::Test {
protected:
    // The container root and the documents folder must differ, or a local copy and a cloud copy of
    // one name would be the same file.
    void SetUp() override
    {
        platform::shell::CloudContainer::Reset();
        platform::shell::CloudContainer::SetRoot(m_dir.Path() / "iCloud");
        std::filesystem::create_directories(m_dir.Path() / "docs");
        TavFile::SetDocumentsDirectory((m_dir.Path() / "docs").c_str());
    }
    void TearDown() override { platform::shell::CloudContainer::Reset(); }
    void Write(const std::string& path, const char* text) { std::ofstream(path) << text; }
    tavtest::TempDir m_dir;
};

// With only a cloud copy the cloud path comes back; once a local copy exists as well, the local
// path wins. An unknown name and a null name both give an empty string. The listing is a set, so
// save.dat appears once although both folders hold it.
TEST_F(CloudHelperTest, FileURLPrefersTheLocalCopy)
{
    ASSERT_TRUE(CloudHelper::SetupUbiquityDocumentsFolder());
    Write(CloudHelper::UbiquityDocumentsFileURL("save.dat"), "cloud");
    EXPECT_EQ(CloudHelper::FileURL("save.dat"), CloudHelper::UbiquityDocumentsFileURL("save.dat"));
    Write(CloudHelper::LocalFileURL("save.dat"), "local");
    EXPECT_EQ(CloudHelper::FileURL("save.dat"), (m_dir.Path() / "docs" / "save.dat").string());
    EXPECT_EQ(CloudHelper::FileURL("none.dat"), "");
    EXPECT_EQ(CloudHelper::FileURL(nullptr), "");
    EXPECT_EQ(CloudHelper::DocumentFolderFiles(), (std::set<std::string>{"save.dat"}));
}

TEST_F(CloudHelperTest, NamesCannotReachOutsideTheirFolder)
{
    ASSERT_TRUE(CloudHelper::SetupUbiquityDocumentsFolder());
    // This file really exists, so a name that escaped its folder would find or delete something
    // and be noticed below.
    const std::string outside = (m_dir.Path() / "outside.dat").string();
    Write(outside, "keep");
    Write(CloudHelper::LocalFileURL("save.dat"), "local");
    Write(CloudHelper::UbiquityDocumentsFileURL("cloud.dat"), "cloud");
    const std::string absolute = outside;
    // Covers the empty name, the dot names, steps to the parent with either slash, and an absolute
    // path. "./save.dat" and "sub/../save.dat" would resolve to the existing local file, yet they
    // are refused too: the name itself has to be plain, not just its target.
    const char* names[] = {"", ".", "..", "../outside.dat", "./save.dat", "sub/../save.dat", "..\\outside.dat",
                           absolute.c_str()};
    for (const char* name : names) {
        EXPECT_EQ(CloudHelper::LocalFileURL(name), "") << name;
        EXPECT_EQ(CloudHelper::UbiquityDocumentsFileURL(name), "") << name;
        EXPECT_EQ(CloudHelper::UbiquityDataFileURL(name), "") << name;
        EXPECT_EQ(CloudHelper::FileURL(name), "") << name;
        EXPECT_FALSE(CloudHelper::IsLocal(name)) << name;
        EXPECT_FALSE(CloudHelper::DeleteDocument(name)) << name;
        EXPECT_FALSE(CloudHelper::DeleteLocal(name)) << name;
        EXPECT_FALSE(CloudHelper::DeleteUbiquitousData(name)) << name;
        EXPECT_FALSE(CloudHelper::SetUbiquitous(true, name)) << name;
        EXPECT_FALSE(CloudHelper::EvictFile(name)) << name;
    }
    // Everything is where it was.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(CloudHelper::IsLocal("save.dat"));
    EXPECT_TRUE(CloudHelper::IsUbiquitousDocument("cloud.dat"));
    // One name comes from the local folder and one from the container, so the listing joins both.
    EXPECT_EQ(CloudHelper::DocumentFolderFiles(), (std::set<std::string>{"save.dat", "cloud.dat"}));
    // A plain name still works.
    EXPECT_TRUE(CloudHelper::DeleteDocument("save.dat"));
    EXPECT_FALSE(CloudHelper::IsLocal("save.dat"));
}

// Follows one file through its moves: a missing name fails, a local file goes to the container and
// leaves no local copy, and a second request succeeds without a move. DeleteDocument then removes
// the cloud copy, as no local one is left.
TEST_F(CloudHelperTest, SetUbiquitousMovesOnlyWhenNeeded)
{
    ASSERT_TRUE(CloudHelper::SetupUbiquityDocumentsFolder());
    EXPECT_FALSE(CloudHelper::SetUbiquitous(true, "missing"));
    Write(CloudHelper::LocalFileURL("a"), "x");
    EXPECT_TRUE(CloudHelper::SetUbiquitous(true, "a"));
    EXPECT_FALSE(CloudHelper::IsLocal("a"));
    EXPECT_TRUE(CloudHelper::IsUbiquitousDocument("a"));
    EXPECT_TRUE(CloudHelper::SetUbiquitous(true, "a")); // already there
    EXPECT_TRUE(CloudHelper::ForceDownload("a"));
    EXPECT_TRUE(CloudHelper::DeleteDocument("a"));
    EXPECT_FALSE(CloudHelper::IsUbiquitousDocument("a"));
    EXPECT_FALSE(CloudHelper::IsLocal("a"));
}

TEST_F(CloudHelperTest, ContainerNamesAndStateTexts)
{
    platform::shell::CloudContainer::SetDefaultContainer("ABCDE12345", "com.tav.tumbo");
    EXPECT_EQ(CloudHelper::TeamPrefix(), "ABCDE12345");
    // The prefix and a dot go in front of the name. Without an available container the result is
    // empty, as checked next.
    EXPECT_EQ(CloudHelper::Containerize("com.tav.shared"), "ABCDE12345.com.tav.shared");
    platform::shell::CloudContainer::SetAvailable(false);
    EXPECT_EQ(CloudHelper::Containerize("com.tav.shared"), "");
    EXPECT_FALSE(CloudHelper::SetupUbiquityDocumentsFolder());

    EXPECT_EQ(CloudHelper::DocumentState(0), "Document state is normal");
    // 3 is 1 + 2: each set bit adds its own text, here with a line end between them, and 0 has a
    // text of its own.
    EXPECT_EQ(CloudHelper::DocumentState(3), "Document is closed\nDocument is in conflict");
    EXPECT_EQ(CloudHelper::DocumentState(12), "Document is experiencing saving errorDocument editing is disbled");
}

// The least an application needs to launch: it accepts the launch and does nothing else.
class Quiet : public platform::shell::ApplicationDelegate {
public:
    bool DidFinishLaunching(platform::shell::Application&, const platform::shell::LaunchOptions&) override
    {
        return true;
    }
};

TEST_F(CloudHelperTest, MonitoringReportsANewFileOnTheNextDisplayRefresh)
{
    // Declared before the helper, so the driver and the application outlive it when the test ends.
    platform::shell::HeadlessDriver driver;
    Quiet appDelegate;
    platform::shell::Application app(driver, appDelegate);
    app.Launch();

    ASSERT_TRUE(CloudHelper::SetupUbiquityDocumentsFolder());
    std::vector<std::string> heard;
    int calls = 0;
    CloudHelper helper;
    helper.SetDelegate([&](const std::vector<std::string>& names) {
        heard = names;
        ++calls;
    });
    // Starting already calls the delegate once, with an empty list, before any refresh. That is
    // why the counts below begin at 1.
    helper.StartMonitoringUbiquitousDocumentsFolder();
    EXPECT_TRUE(helper.IsMonitoring());
    EXPECT_EQ(calls, 1); // gathering started
    EXPECT_TRUE(heard.empty());

    Write(CloudHelper::UbiquityDocumentsFileURL("n"), "1");
    app.DisplayRefresh();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(heard, std::vector<std::string>{"n"});
    // Nothing changed since the last refresh, so the delegate is not called again.
    app.DisplayRefresh();
    EXPECT_EQ(calls, 2);

    // The delegate may stop monitoring while it is told.
    helper.SetDelegate([&](const std::vector<std::string>& names) {
        heard = names;
        ++calls;
        // Ends the monitoring from inside the helper's own call, so the helper has to withstand
        // losing it halfway through a notification.
        helper.StopMonitoringUbiquitousDocumentsFolder();
    });
    Write(CloudHelper::UbiquityDocumentsFileURL("m"), "2");
    app.DisplayRefresh();
    EXPECT_EQ(calls, 3);
    // The delegate gets the full sorted list, not just the new name "m".
    EXPECT_EQ(heard, (std::vector<std::string>{"m", "n"}));
    EXPECT_FALSE(helper.IsMonitoring());
    // Written after the stop, so the next refresh must not report it.
    Write(CloudHelper::UbiquityDocumentsFileURL("o"), "3");
    app.DisplayRefresh();
    EXPECT_EQ(calls, 3);
}

TEST_F(CloudHelperTest, TimeScanListsOnlyItemsModifiedInTheLastThirtySeconds)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(CloudHelper::SetupUbiquityDocumentsFolder());
    const fs::path documents = CloudHelper::UbiquityDocumentsPath();
    const fs::path container = CloudHelper::UbiquityDataPath();
    Write((documents / "fresh.dat").string(), "1");
    Write((documents / "stale.dat").string(), "2");
    Write((container / "old.dat").string(), "3");
    // One reading of the clock serves all the times below, so the ages are exact relative to each
    // other: 5 and 10 seconds fall inside the window of 30, 40 seconds and two hours outside it.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(documents / "stale.dat", now - std::chrono::seconds(40));
    fs::last_write_time(container / "old.dat", now - std::chrono::hours(2));
    // Folder times are set after the files are written, because creating a file in a folder renews
    // the folder's own time.
    fs::last_write_time(container, now - std::chrono::hours(2));
    fs::last_write_time(documents / "fresh.dat", now - std::chrono::seconds(5));
    fs::last_write_time(documents, now - std::chrono::seconds(10));

    testing::internal::CaptureStdout();
    CloudHelper::NewlyModifiedInContainer();
    // Empties the C stream's buffer before the capture ends; text still buffered would be missing
    // from the result.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // The documents path is also the start of the path of fresh.dat. The " [" behind it makes sure
    // that the folder has its own line; the container check below relies on the same.
    EXPECT_NE(out.find(documents.string() + " ["), std::string::npos) << out;
    EXPECT_NE(out.find((documents / "fresh.dat").string() + " ["), std::string::npos) << out;
    EXPECT_EQ(out.find("stale.dat"), std::string::npos) << out;
    EXPECT_EQ(out.find("old.dat"), std::string::npos) << out;
    EXPECT_EQ(out.find(container.string() + " ["), std::string::npos) << out;
    // One line for the documents folder and one for fresh.dat, nothing more.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);

    testing::internal::CaptureStdout();
    // A folder that does not exist prints nothing.
    CloudHelper::TimeScan((container / "missing").string());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CloudDocumentTest, PreviewShowsAtMostTwentyBytes)
{
    CloudDocument document("unused");
    document.SetContent({'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(document.StringContentPreview(), "hello");
    // 25 bytes are cut to the first 20, while the 5 bytes of "hello" above come back whole.
    document.SetContent(std::vector<uint8_t>(25, 'a'));
    EXPECT_EQ(document.StringContentPreview(), std::string(20, 'a'));
    EXPECT_TRUE(document.LoadFromContents({'h', 'i'}));
    EXPECT_EQ(document.StringContentPreview(), "hi");
}

// The fixture does not reset these two; a single test uses them, and -1 means that no callback has
// come.
int32_t g_cloudHelperCount = -1;
int32_t g_cloudHelperFailed = -1;
void Callback(const TavCloudVersionData*, int32_t count, int32_t failed)
{
    g_cloudHelperCount = count;
    g_cloudHelperFailed = failed;
}

TEST_F(CloudHelperTest, EstablishingCreatesTheDefaultDocumentInTheContainer)
{
    CloudDelegate delegate;
    ASSERT_TRUE(delegate.EstablishDocument("shared.dat"));
    EXPECT_TRUE(CloudHelper::IsUbiquitousDocument("shared.dat"));
    std::ifstream in(CloudHelper::UbiquityDocumentsFileURL("shared.dat"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<Cloud default data string>");
    // 27 is the bare length of the text, so no terminator is written to the file.
    EXPECT_EQ(text.size(), 27u);

    delegate.SetDocumentData({'n', 'e', 'w'});
    // A fresh stream, as the first one has been read to its end. "new" alone shows that the 27
    // earlier bytes were replaced, not overwritten in part.
    std::ifstream again(CloudHelper::UbiquityDocumentsFileURL("shared.dat"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "new");

    // Without other versions a conflict collects the current one alone.
    delegate.SetCloudCallback(Callback);
    delegate.DocumentStateChanged(CloudDocument::kStateInConflict);
    EXPECT_EQ(g_cloudHelperCount, 1);
    EXPECT_EQ(g_cloudHelperFailed, 0);
}

} // namespace
