#include "TavEvent.h"
#include "SyncCounter.h"
#include "TavFileTestFixture.h"
#include "TavMemory.h"
#include "TavThread.h"
#include "internal/TavFileSystemInternal.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TavFileSystemTest = TavFileSystemFixture;

TEST_F(TavFileSystemTest, LoadPrefersTheRegisteredAlternative)
{
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    WriteDisk("res/Media/x.tga", "TGA");
    TavFile file;
    ASSERT_EQ(file.Load("Media/x.tga"), 1);
    EXPECT_EQ(file.GetCandidate(), 1);
    WriteDisk("res/Media/x.pvr", "PVR!");
    file.FreeData();
    ASSERT_EQ(file.Load("Media/x.tga"), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetData()), file.GetSize()), "PVR!");
    EXPECT_EQ(file.GetCandidate(), 0);
}

TEST_F(TavFileSystemTest, PathOnlyRequests)
{
    WriteDisk("docs/a.txt", "12345");
    EXPECT_EQ(TavFile::Exists("DOCUMENTS:a.txt"), 1);
    EXPECT_EQ(TavFile::Exists("DOCUMENTS:b.txt"), 0);
    EXPECT_EQ(TavFile::GetFileSize("DOCUMENTS:a.txt"), 5);
    EXPECT_EQ(TavFile::GetFileSize("DOCUMENTS:b.txt"), 0);
    EXPECT_EQ(TavFile::Delete("DOCUMENTS:b.txt"), 0);
    EXPECT_EQ(TavFile::Delete("DOCUMENTS:a.txt"), 1);
    EXPECT_EQ(TavFile::Exists("DOCUMENTS:a.txt"), 0);
    // A prefixed path that tries to leave its folder finds nothing.
    WriteDisk("outside.txt", "x");
    EXPECT_EQ(TavFile::Exists("DOCUMENTS:../outside.txt"), 0);
    EXPECT_EQ(TavFile::Delete("DOCUMENTS:../outside.txt"), 0);
    EXPECT_EQ(TavFile::Save("DOCUMENTS:../outside.txt", "y", 1), 0);
    EXPECT_EQ(ReadDisk("outside.txt"), "x");
}

// A link inside the documents, cache or resource folder cannot take a
// request outside it; a link that stays inside is followed.
TEST_F(TavFileSystemTest, LinksCannotLeaveTheirFolder)
{
    WriteDisk("outside/secret.txt", "secret");
    WriteDisk("docs/inner/real.txt", "inner");
    std::filesystem::create_directories(Disk("res/Media"));
    std::filesystem::create_directory_symlink(Disk("outside"), Disk("docs/out"));
    std::filesystem::create_symlink(Disk("outside/secret.txt"), Disk("docs/link.txt"));
    std::filesystem::create_symlink(Disk("outside/absent.txt"), Disk("docs/dangling.txt"));
    std::filesystem::create_symlink(Disk("outside/secret.txt"), Disk("cache/link.txt"));
    std::filesystem::create_symlink(Disk("outside/secret.txt"), Disk("res/Media/link.txt"));
    std::filesystem::create_symlink(Disk("docs/inner/real.txt"), Disk("docs/alias.txt"));

    for (const char* path : {"DOCUMENTS:link.txt", "DOCUMENTS:out/secret.txt", "CACHE:link.txt", "Media/link.txt",
                             "../outside/secret.txt", "Media/../../outside/secret.txt"}) {
        EXPECT_EQ(LoadText(path), "<failed>") << path;
        EXPECT_EQ(TavFile::Exists(path), 0) << path;
        EXPECT_EQ(TavFile::GetFileSize(path), 0) << path;
        EXPECT_EQ(TavFile::Delete(path), 0) << path;
        TavFile append;
        EXPECT_EQ(append.Open(path, TavFile::kModeWrite | TavFile::kModeAppend), 0) << path;
        append.Discard();
    }
    EXPECT_EQ(TavFile::Save("DOCUMENTS:out/new.txt", "x", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Disk("outside/new.txt")));
    TavFile dangling;
    EXPECT_EQ(dangling.Open("DOCUMENTS:dangling.txt", TavFile::kModeWrite | TavFile::kModeAppend), 0);
    dangling.Discard();
    EXPECT_FALSE(std::filesystem::exists(Disk("outside/absent.txt")));
    EXPECT_EQ(ReadDisk("outside/secret.txt"), "secret");

    EXPECT_EQ(LoadText("DOCUMENTS:alias.txt"), "inner");
    EXPECT_EQ(TavFile::Save("DOCUMENTS:inner/more.txt", "more", 4), 1);
    EXPECT_EQ(ReadDisk("docs/inner/more.txt"), "more");
}

TEST_F(TavFileSystemTest, SaveAndLoad)
{
    EXPECT_EQ(TavFile::Save("DOCUMENTS:empty.sav", "", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(Disk("docs/empty.sav")));
    EXPECT_EQ(std::filesystem::file_size(Disk("docs/empty.sav")), 0u);
    TavFile empty;
    EXPECT_EQ(empty.Load("DOCUMENTS:empty.sav"), 0); // read, but empty

    EXPECT_EQ(TavFile::Save("CACHE:c.sav", "cached", 6), 1);
    EXPECT_EQ(ReadDisk("cache/c.sav"), "cached");
    EXPECT_EQ(LoadText("CACHE:c.sav"), "cached");
    EXPECT_EQ(TavFile::Save("DOCUMENTS:missing/folder/x.sav", "x", 1), 0);
}

// A record saved again unchanged waits for no disk: the file already holds
// the bytes this caller saved last. Changed bytes, or a file replaced or
// removed meanwhile, are written (and synced) again.
TEST_F(TavFileSystemTest, ASaveIfChangedWritesOnlyWhatTheFileDoesNotHoldAlready)
{
    std::string last;
    int before = tavtest::SyncCount();
    ASSERT_EQ(TavFile::SaveIfChanged("DOCUMENTS:r.dat", "record", 6, last), 1);
    EXPECT_EQ(tavtest::SyncCount() - before, 2);
    EXPECT_EQ(last, "record");
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        const char* bytes;
        int syncs;
    } cases[] = {
        {"unchanged", [] {}, "record", 0},
        {"changed", [] {}, "record 2", 2},
        {"replaced by other bytes", [this] { WriteDisk("docs/r.dat", "other!!!"); }, "record 2", 2},
        {"removed", [this] { std::filesystem::remove(Disk("docs/r.dat")); }, "record 2", 2},
        {"unchanged again", [] {}, "record 2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.meanwhile();
        before = tavtest::SyncCount();
        ASSERT_EQ(TavFile::SaveIfChanged("DOCUMENTS:r.dat", c.bytes, static_cast<int32_t>(std::strlen(c.bytes)), last), 1);
        EXPECT_EQ(tavtest::SyncCount() - before, c.syncs);
        EXPECT_EQ(ReadDisk("docs/r.dat"), c.bytes);
    }
    // Another caller's record of the same file knows nothing of these bytes:
    // its first save writes.
    std::string other;
    before = tavtest::SyncCount();
    ASSERT_EQ(TavFile::SaveIfChanged("DOCUMENTS:r.dat", "record 2", 8, other), 1);
    EXPECT_EQ(tavtest::SyncCount() - before, 2);
    // A save that fails forgets what was saved.
    EXPECT_EQ(TavFile::SaveIfChanged("DOCUMENTS:missing/r.dat", "record 2", 8, other), 0);
    EXPECT_TRUE(other.empty());
}

// A cache file is replaced whole like any other, without waiting for the
// disk: a save syncs the file and its folder, a cache save neither.
TEST_F(TavFileSystemTest, AnUnsyncedSaveReplacesTheFileWholeAndSyncsNothing)
{
    int before = tavtest::SyncCount();
    ASSERT_EQ(TavFile::Save("CACHE:p.program", "old bytes", 9), 1);
    EXPECT_EQ(tavtest::SyncCount() - before, 2);
    before = tavtest::SyncCount();
    ASSERT_EQ(TavFile::SaveUnsynced("CACHE:p.program", "new", 3), 1);
    EXPECT_EQ(tavtest::SyncCount() - before, 0);
    EXPECT_EQ(ReadDisk("cache/p.program"), "new");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Disk("cache")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"p.program"});
    // A folder that is not there: refused, nothing left behind.
    EXPECT_EQ(TavFile::SaveUnsynced("CACHE:missing/p.program", "x", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Disk("cache/missing")));
    // An ordinary save afterwards syncs again.
    before = tavtest::SyncCount();
    ASSERT_EQ(TavFile::Save("CACHE:p.program", "again", 5), 1);
    EXPECT_EQ(tavtest::SyncCount() - before, 2);
}

// A load with a bound reads what fits and refuses, unread, what does not;
// an empty file reads as empty, not as missing.
TEST_F(TavFileSystemTest, ABoundedLoadRefusesALargerFileAndTellsEmptyFromMissing)
{
    WriteDisk("res/text.glsl", "0123456789");
    WriteDisk("res/empty.glsl", "");
    const struct {
        const char* path;
        int32_t limit;
        int32_t loaded;
        int32_t error;
        int32_t size;
    } cases[] = {
        {"text.glsl", 10, 1, 0, 10}, {"text.glsl", 9, 0, 2, 0},   {"text.glsl", 0, 1, 0, 10},
        {"empty.glsl", 4, 0, 0, 0},  {"missing.glsl", 4, 0, 2, 0},
    };
    for (const auto& c : cases) {
        TavFile file;
        EXPECT_EQ(file.Load(c.path, c.limit), c.loaded) << c.path << " " << c.limit;
        EXPECT_EQ(file.GetError(), c.error) << c.path << " " << c.limit;
        EXPECT_EQ(file.GetSize(), c.size) << c.path << " " << c.limit;
    }
}

TEST_F(TavFileSystemTest, ReadPastTheEndAndSeek)
{
    WriteDisk("res/data.bin", "0123456789");
    TavFile file;
    ASSERT_EQ(file.Open("data.bin", TavFile::kModeRead), 1);
    EXPECT_EQ(file.GetSize(), 10);
    ASSERT_EQ(file.Seek(6, 0), 1);
    char buffer[10] = {};
    int32_t got = -1;
    EXPECT_EQ(file.Read(buffer, 10, &got), 0);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, 1, &got), 0); // at the end: nothing more
    EXPECT_EQ(file.GetError(), 0);
    ASSERT_EQ(file.Seek(-3, 2), 1);
    EXPECT_EQ(file.Tell(), 7);
    EXPECT_EQ(file.Read(buffer, 3), 1);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Close(), 1);
}

TEST_F(TavFileSystemTest, ErrorsAreStickyUntilCleared)
{
    WriteDisk("res/ok.bin", "ok");
    TavFile file;
    EXPECT_EQ(file.Open("missing.bin", TavFile::kModeRead), 0);
    EXPECT_EQ(file.GetError(), 2);
    EXPECT_EQ(file.Open("ok.bin", TavFile::kModeRead), 0);
    EXPECT_EQ(file.Load("ok.bin"), 0);
    file.ClearError();
    EXPECT_EQ(file.Open("ok.bin", TavFile::kModeRead), 1);
    char buffer[2];
    EXPECT_EQ(file.Read(buffer, 2), 1);
    EXPECT_EQ(file.Close(), 1);
}

TEST_F(TavFileSystemTest, LoadsFromSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kFiles = 16;
    for (int i = 0; i < kFiles; ++i)
        WriteDisk("res/f" + std::to_string(i) + ".txt", std::string(static_cast<size_t>(i + 1) * 100, char('a' + i)));
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 10; ++round) {
                for (int i = 0; i < kFiles; ++i) {
                    const std::string path = "f" + std::to_string(i) + ".txt";
                    TavFile file;
                    const std::string expected(static_cast<size_t>(i + 1) * 100, char('a' + i));
                    if (!file.Load(path.c_str()) ||
                        std::string(static_cast<const char*>(file.GetData()), file.GetSize()) != expected)
                        ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(TavFileSystemTest, AsynchronousSavesBeyondThePoolComplete)
{
    // 60 saves post 180 requests: more than the 128 records, so posting waits
    // for records to come free and completes them itself.
    constexpr int kSaves = 60;
    std::vector<TavFile> files(kSaves);
    std::vector<TavFileRequestResult> results(kSaves);
    std::vector<std::string> contents;
    for (int i = 0; i < kSaves; ++i)
        contents.push_back("save number " + std::to_string(i));
    TavEvent lastClosed;
    lastClosed.Initialise();
    for (int i = 0; i < kSaves; ++i) {
        const std::string path = "DOCUMENTS:s" + std::to_string(i) + ".sav";
        files[i].SaveAsync(path.c_str(), contents[i].data(), static_cast<int32_t>(contents[i].size()), &results[i],
                           i == kSaves - 1 ? &lastClosed : nullptr);
    }
    lastClosed.Wait();
    // The per-frame step completes one finished request per frame.
    bool pending = true;
    for (int frame = 0; frame < 1000 && pending; ++frame) {
        TavFile::Update();
        pending = false;
        for (int i = 0; i < kSaves; ++i)
            pending = pending || files[i].HasPendingRequests();
    }
    ASSERT_FALSE(pending);
    for (int i = 0; i < kSaves; ++i) {
        EXPECT_EQ(results[i].status, 1) << i;
        EXPECT_EQ(results[i].value, static_cast<int32_t>(contents[i].size())) << i;
        EXPECT_EQ(ReadDisk("docs/s" + std::to_string(i) + ".sav"), contents[i]) << i;
    }
    lastClosed.Destroy();
    // The pool recovered: synchronous requests still work.
    EXPECT_EQ(TavFile::Save("DOCUMENTS:after.sav", "ok", 2), 1);
}

TEST_F(TavFileSystemTest, InterruptedSaveKeepsTheOldContent)
{
    ASSERT_EQ(TavFile::Save("DOCUMENTS:profile.json", "old", 3), 1);
    TavFile file;
    ASSERT_EQ(file.Open("DOCUMENTS:profile.json", TavFile::kModeWrite), 1);
    ASSERT_EQ(file.Write("new content", 11), 1);
    file.Flush();
    // Written but not committed: a crash now leaves the old file, and the new
    // bytes sit in a temporary file in the same folder.
    EXPECT_EQ(LoadText("DOCUMENTS:profile.json"), "old");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Disk("docs"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(LoadText("DOCUMENTS:profile.json"), "new content");
    entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Disk("docs"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(TavFileSystemTest, LeftoversOfKilledSavesGoWithTheNextSave)
{
    // What saves killed before their Close leave behind, and bystanders.
    WriteDisk("docs/profile.json.saving-Ab12Cd", "killed 1");
    WriteDisk("docs/profile.json.saving-Zz99Yy", "killed 2");
    WriteDisk("docs/other.json.saving-Ab12Cd", "another file's");
    WriteDisk("docs/profile.json.saving-notours", "not our naming");
    WriteDisk("docs/profile.json.bak", "user's");
    // A save of the same name still open in this process keeps its file.
    TavFile open;
    ASSERT_EQ(open.Open("DOCUMENTS:profile.json", TavFile::kModeWrite), 1);
    ASSERT_EQ(open.Write("second", 6), 1);
    ASSERT_EQ(TavFile::Save("DOCUMENTS:profile.json", "saved", 5), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Disk("docs")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "other.json.saving-Ab12Cd");
    EXPECT_EQ(names[1], "profile.json");
    EXPECT_EQ(names[2], "profile.json.bak");
    // The open save's own temporary name is random, so it may sort either
    // side of the foreign one.
    const std::string openSave = names[3] == "profile.json.saving-notours" ? names[4] : names[3];
    EXPECT_TRUE(names[3] == "profile.json.saving-notours" || names[4] == "profile.json.saving-notours");
    EXPECT_EQ(openSave.rfind("profile.json.saving-", 0), 0u);
    EXPECT_NE(openSave, "profile.json.saving-notours");
    EXPECT_EQ(open.Close(), 1);
    EXPECT_EQ(LoadText("DOCUMENTS:profile.json"), "second");
}

TEST_F(TavFileSystemTest, DiscardedSaveKeepsThePreviousFile)
{
    ASSERT_EQ(TavFile::Save("DOCUMENTS:profile.json", "old", 3), 1);
    TavFile file;
    ASSERT_EQ(file.Open("DOCUMENTS:profile.json", TavFile::kModeWrite), 1);
    ASSERT_EQ(file.Write("new content", 11), 1);
    EXPECT_EQ(file.Discard(), 1);
    EXPECT_EQ(file.GetError(), 0);
    EXPECT_EQ(LoadText("DOCUMENTS:profile.json"), "old");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Disk("docs"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(TavFileSystemTest, AppendAndUpdateWriteInPlace)
{
    ASSERT_EQ(TavFile::Save("DOCUMENTS:log.txt", "ab", 2), 1);
    TavFile file;
    ASSERT_EQ(file.Open("DOCUMENTS:log.txt", TavFile::kModeWrite | TavFile::kModeAppend), 1);
    ASSERT_EQ(file.Write("cd", 2), 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(ReadDisk("docs/log.txt"), "abcd");
    ASSERT_EQ(file.Open("DOCUMENTS:log.txt", TavFile::kModeWrite | TavFile::kModeUpdate), 1);
    ASSERT_EQ(file.Write("X", 1), 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(ReadDisk("docs/log.txt"), "Xbcd");
}

// The number of threads of this process whose system name is `name`.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

// Has the file-system thread serve a request (a save it is posted) and
// waits for it.
void ServeOneAsynchronousRequest()
{
    TavEvent served;
    served.Initialise();
    TavFileRequestResult saved;
    TavFile file;
    file.SaveAsync("DOCUMENTS:served.sav", "1", 1, &saved, &served);
    served.Wait();
    TavFileSystemInternal::WaitForFileRequests(&file);
    served.Destroy();
    EXPECT_EQ(saved.status, 1);
}

TEST_F(TavFileSystemTest, RequestsRunOnTheNamedFileSystemThread)
{
    // The thread names itself before it serves anything, so once it has
    // served a request the name is there (an asynchronous one: a synchronous
    // request that finds the thread at rest runs on its caller's thread). The
    // system keeps the first 15 characters of "File-System thread".
    // (A thread of an earlier file system may still be leaving the task list,
    // so the count is a lower bound.)
    ServeOneAsynchronousRequest();
    EXPECT_GE(CountThreadsNamed("File-System thr"), 1);
    EXPECT_EQ(TavFile::Exists("nothing.bin"), 0);
    EXPECT_EQ(TavFile::IsFileSystemThread(), 0);
    // A second start changes nothing.
    EXPECT_EQ(TavFile::InitialiseFileSystem(), 1);
    EXPECT_EQ(TavFile::Exists("nothing.bin"), 0);

    // Loaded blocks are engine-heap blocks under the file layer's memory id.
    WriteDisk("res/block.bin", "0123456789abcdef!");
    TavFile file;
    ASSERT_EQ(file.Load("block.bin"), 1);
    const TavMemoryBlockHeader* header = TavMemory::GetHeader(file.GetData());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->marker, TavMemory::kMarkerAllocated);
    EXPECT_EQ(header->size, 17);
    EXPECT_TRUE(TavMemory::CheckGuards(file.GetData()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file.GetData()) % 16, 0u);
    EXPECT_STREQ(TavFileSystemInternal::GetMemoryId()->GetName(), "TAV File");
    file.FreeData();

    // Stopping ends the thread after the requests already posted; a new start
    // makes a fresh one.
    TavFileRequestResult result;
    TavFile saver;
    saver.SaveAsync("DOCUMENTS:last.sav", "last", 4, &result);
    TavFile::ShutdownFileSystem();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadDisk("docs/last.sav"), "last");
    EXPECT_TRUE(saver.m_requests.IsEmpty());
    EXPECT_EQ(TavFile::InitialiseFileSystem(), 1);
    EXPECT_EQ(LoadText("DOCUMENTS:last.sav"), "last");
    ServeOneAsynchronousRequest();
    EXPECT_GE(CountThreadsNamed("File-System thr"), 1);
}

// The system call a thread of this process is in ("257 ..." for openat),
// empty when it cannot be read.
std::string SystemCallOf(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string text;
    std::getline(in, text);
    return text;
}

TEST_F(TavFileSystemTest, ASynchronousRequestFindingTheThreadAtRestRunsOnItsCaller)
{
    // A load of a named pipe stays in its open until a writer comes: the
    // thread found in that open is the one executing the load. With nothing
    // queued, it is the caller's own, not the file-system thread.
    ASSERT_EQ(mkfifo(Disk("res/pipe.bin").c_str(), 0600), 0);
    std::atomic<pid_t> reader{0};
    std::atomic<bool> loaded{false};
    std::thread caller([&] {
        reader = static_cast<pid_t>(syscall(SYS_gettid));
        TavFile file;
        file.Load("pipe.bin");
        loaded = true;
    });
    bool opening = false;
    const std::string openat = std::to_string(SYS_openat) + " ";
    for (int i = 0; i < 5000 && !opening; ++i) {
        const pid_t id = reader.load();
        opening = id != 0 && SystemCallOf(id).rfind(openat, 0) == 0;
        if (!opening)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(opening) << "the caller is in: " << SystemCallOf(reader.load());
    // The writer's open lets the reader's finish; the load then ends (a pipe
    // has no length to read whole, so it fails).
    const int writer = open(Disk("res/pipe.bin").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    close(writer);
    caller.join();
    EXPECT_TRUE(loaded.load());
    // The file system serves the next requests as before.
    WriteDisk("res/after.txt", "after");
    EXPECT_EQ(LoadText("after.txt"), "after");
}

TEST_F(TavFileSystemTest, ASynchronousRequestQueuesBehindTheRequestsPostedBeforeIt)
{
    // An asynchronous save posted first is written before a load of the same
    // file that follows it runs, wherever each runs.
    for (int round = 0; round < 20; ++round) {
        const std::string text = "round " + std::to_string(round);
        TavFileRequestResult result;
        TavFile saver;
        saver.SaveAsync("DOCUMENTS:order.sav", text.data(), static_cast<int32_t>(text.size()), &result);
        EXPECT_EQ(LoadText("DOCUMENTS:order.sav"), text) << round;
        TavFileSystemInternal::WaitForFileRequests(&saver);
        EXPECT_EQ(result.status, 1) << round;
    }
}

TEST_F(TavFileSystemTest, DirectoryOperations)
{
    EXPECT_EQ(TavFile::CreateDirectory("DOCUMENTS:a/b/c"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Disk("docs/a/b/c")));
    ASSERT_EQ(TavFile::Save("DOCUMENTS:a/x.txt", "x", 1), 1);
    EXPECT_EQ(TavFile::Copy("DOCUMENTS:a/y.txt", "DOCUMENTS:a/x.txt", 0), 1);
    EXPECT_EQ(TavFile::Copy("DOCUMENTS:a/y.txt", "DOCUMENTS:a/x.txt", 0), 0); // exists, no replace
    EXPECT_EQ(TavFile::Move("DOCUMENTS:a/z.txt", "DOCUMENTS:a/y.txt", 1), 1);
    EXPECT_EQ(ReadDisk("docs/a/z.txt"), "x");
    EXPECT_EQ(TavFile::DeleteDirectory("DOCUMENTS:a/x.txt"), 0); // not a directory
    EXPECT_EQ(TavFile::DeleteDirectory("DOCUMENTS:a/b"), 1);
    EXPECT_FALSE(std::filesystem::exists(Disk("docs/a/b")));
    EXPECT_EQ(TavFile::CreateDirectory("DOCUMENTS:../evil"), 0);
}

} // namespace
