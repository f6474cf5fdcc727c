/*
 * Collects game events in memory, spools them to a ring of numbered files and posts those files,
 * gzipped, to a metrics server. LogEvent queues encoded events; WriteEventsToFiles appends them to
 * the current slot; a flush posts a file and deletes it only once CheckFlushReply accepts the
 * reply. Update drives the asynchronous path, one file per request, while entering the background
 * or terminating flushes on a worker thread with a bounded wait. Everything works on one shared
 * state, so Initialise must precede Start, and Stop must precede Shutdown if buffered events are
 * to reach the files.
 */
#include "TavSvcsMetrics.h"

#include "TavSvcsCommon.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavEvent.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavReachability.h"
#include "TavSHA1.h"
#include "TavThread.h"
#include "TavTimer.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Indexed by flushReason, which the code sets with literal numbers, so the order must not change.
// A reason of -1 means none and is sent as an empty value.
constexpr const char* kFlushReasons[] = {"auto", "manual", "appbackground", "appterminate"};

// The single state behind every function here. It outlives Shutdown, which is why Initialise sets
// the session, request and upload fields again instead of relying on these defaults.
struct MetricsState {
    bool initialised = false;
    TavSvcsMetricsLimits limits;
    // Limits received while running wait here until UpdateSysParams can apply them.
    TavSvcsMetricsLimits staged;
    bool limitsStaged = false;
    TavStringT key;
    TavStringT productName;
    TavStringT folder;
    // Event buffer.
    std::deque<TavSvcsMetricsEvent*> buffer;
    // Sum of the encoded text lengths in the buffer. Each push and pop must adjust it, because the
    // write trigger and the drop rule in LogEvent both read it.
    int32_t bufferedSize = 0;
    // Per slot.
    std::vector<int32_t> sizes;
    // A full slot takes no more appends; writing to it again starts its file over.
    std::vector<uint8_t> full;
    // Marks the files of the current upload batch. ChooseSlot passes over them, so a file does not
    // change or get overwritten while it waits to be sent.
    std::vector<uint8_t> selected;
    int32_t currentSlot = 0;
    // Number of slots that have a file. It also picks the size limit in FileLimit, so a wrong
    // count changes when files fill up.
    int32_t filesInUse = 0;
    // The slot whose file is in the pending asynchronous request, or -1. It is cleared together
    // with uploadId.
    int32_t uploadSlot = -1;
    // Sessions.
    bool active = false;
    int64_t startTime = 0;
    int64_t endTime = 0;
    // Makes the next separator open a new session object instead of adding a plain comma.
    bool newSession = false;
    // Set when entering the background ended a session, so that only then does returning to the
    // foreground start another.
    bool resume = false;
    // The current session has written a header (so the last object of the
    // current file is its own), and whether that header carried its end time.
    bool sessionWrote = false;
    bool endTimeInHeader = false;
    std::vector<TavSvcsMetricsListener*> listeners;
    // Upload.
    TavStringT url;
    TavStringT coreId;
    TavStringT bucket;
    TavStringT portalTimeStamp;
    // The reachability monitor still belongs to the previous URL; Update replaces it.
    bool urlChanged = false;
    int32_t monitor = TavReachability::kNoMonitor;
    int32_t reachability = 0;
    int32_t uploadId = -1;
    int32_t flushReason = -1;
    // Seconds left before a full file may start an automatic upload again after a failed one.
    float countdown = 0.0f;
    bool writeRequested = false;
    bool uploadRequested = false;
    // An upload is wanted as soon as the worker thread of the last synchronous flush is done.
    bool uploadAfterThread = false;
    // Files of the current batch remain, so the next upload keeps the existing selection instead
    // of making a new one.
    bool continueUpload = false;
    // Atomic because CheckFlushReply sets it from the worker thread as well, while Update reads
    // it. It stays set until ClearServerInfo or Initialise clears it.
    std::atomic<bool> restart{false};
    int32_t httpTimeout = 20;
    int32_t backgroundTimeout = 5;
    // Reply buffer of the asynchronous upload. It belongs to the state because that request
    // outlives the call that starts it; the extra byte leaves room for a terminator.
    char reply[TavSvcsMetrics::kReplyCapacity + 1] = {};
    TavThread* syncThread = nullptr;
    // The worker thread may still be running. It stays true after a timed-out wait, until a later
    // poll sees the thread done.
    bool syncInUse = false;
    TavHTTPTransferToken token;
    TavEvent started;
    bool eventReady = false;
    int64_t (*clock)() = nullptr;
    int64_t (*trusted)() = nullptr;
    void (*reportHook)(int32_t, const char*, const char*) = nullptr;
};

MetricsState& M()
{
    static MetricsState s_state;
    return s_state;
}

int64_t DeviceTime()
{
    return M().clock ? M().clock() : TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
}

void Report(const char* message, const char* detail)
{
    TavSvcsCommon::ReportError(0, "Metrics", 0, message, detail);
    if (M().reportHook)
        M().reportHook(0, message, detail);
}

// The ring size is the length of the slot vectors, not the limit, which can differ while a change
// is staged. The three vectors must keep the same length, as loops over N() index all of them.
int32_t N()
{
    return static_cast<int32_t>(M().sizes.size());
}

// Slot 3, for example, is stored as "qm-metrics-3.evt" in the metrics folder. Slot numbers are
// thus file identities, and moving a slot means renaming its file.
void SlotPath(int32_t slot, TavStringT& out)
{
    out.Printf("%s/%s%d%s", M().folder.CStr(), "qm-metrics-", slot, ".evt");
}

bool Resolve(const TavStringT& path, std::string& out)
{
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path.CStr()) || !resolved[0])
        return false;
    out = resolved;
    return true;
}

// Gives an empty string when the path does not resolve; opening or measuring that name then fails,
// and the callers treat the slot as having no file.
std::string SlotFile(int32_t slot)
{
    TavStringT path;
    SlotPath(slot, path);
    std::string resolved;
    Resolve(path, resolved);
    return resolved;
}

void CountPath(TavStringT& out)
{
    out.Printf("%s/qm-metrics.count", M().folder.CStr());
}

// The number of files is kept beside them, so a ring shrunk by the portal
// keeps its size at the next start instead of orphaning its upper files.
int32_t LoadFileCount(int32_t fallback)
{
    TavStringT path;
    CountPath(path);
    std::string resolved;
    if (!Resolve(path, resolved))
        return fallback;
    std::ifstream in(resolved);
    int64_t value = 0;
    // The same range as in Clamp. A missing, unreadable or out-of-range count falls back to the
    // caller's value.
    if (!(in >> value) || value < 4 || value > 16384)
        return fallback;
    return static_cast<int32_t>(value);
}

void SaveFileCount(int32_t count)
{
    TavStringT path;
    CountPath(path);
    std::string resolved;
    if (!Resolve(path, resolved))
        return;
    // Written beside the real file and then renamed over it, so an interruption during the write
    // leaves the old count in place. The inner scope closes the stream before the rename.
    const std::string temporary = resolved + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << count << "\n";
        if (!out)
            return;
    }
    std::error_code error;
    std::filesystem::rename(temporary, resolved, error);
}

void SetFolder(const char* dataFolder)
{
    M().folder.Printf("%s/Metrics", dataFolder ? dataFolder : "");
    TavSvcsCommon::CreatePrivateFolder(M().folder.CStr());
}

// Rebuilds the slot table from the files on disk. The vectors must already have their final
// length, since only slots below N() are looked at. The current slot becomes the highest-numbered
// one that has a file, or 0 when there is none.
void ScanFiles()
{
    MetricsState& m = M();
    m.filesInUse = 0;
    m.currentSlot = 0;
    for (int32_t i = 0; i < N(); ++i) {
        std::error_code error;
        const std::string file = SlotFile(i);
        const auto size = std::filesystem::file_size(file, error);
        m.selected[static_cast<size_t>(i)] = 0;
        if (error) {
            m.sizes[static_cast<size_t>(i)] = 0;
            m.full[static_cast<size_t>(i)] = 0;
            continue;
        }
        // Capped, because slot sizes are 32-bit.
        const int32_t bytes = static_cast<int32_t>(std::min<uintmax_t>(size, INT32_MAX));
        m.sizes[static_cast<size_t>(i)] = bytes;
        m.full[static_cast<size_t>(i)] = bytes > m.limits.storageFileSize ? 1 : 0;
        ++m.filesInUse;
        m.currentSlot = i;
    }
}

void Resize(int32_t count)
{
    MetricsState& m = M();
    m.sizes.assign(static_cast<size_t>(count), 0);
    m.full.assign(static_cast<size_t>(count), 0);
    m.selected.assign(static_cast<size_t>(count), 0);
}

TavSvcsMetricsLimits Clamp(int32_t memory, int32_t fileSize, int32_t files, int32_t initial)
{
    TavSvcsMetricsLimits limits;
    limits.maxMemoryUsage = std::clamp(memory, 17408, 1049600);
    limits.numStorageFiles = std::clamp(files, 4, 16384);
    limits.storageFileSize = std::clamp(fileSize, 16384, 1048576);
    // Uses the file size already clamped above, so the initial size cannot exceed it. With a file
    // size of 1000 and an initial size of 20000, the file size becomes 16384 and so does the
    // initial size.
    limits.initialStorageFileSize = std::clamp(initial, 256, limits.storageFileSize);
    return limits;
}

// Applies a smaller or larger ring: slots beyond a smaller count hand their
// files to free slots below it, or delete them when none is free, so no file
// stays where it would never be sent.
void ApplyFileCount(int32_t count)
{
    MetricsState& m = M();
    const int32_t old = N();
    if (count == old)
        return;
    if (count < old) {
        // Shrinking from 8 to 4 with files in slots 0 and 5: slot 5 is renamed to slot 1, the
        // first free one, and the file count is unchanged. If slots 0 to 3 were all taken, file 5
        // would be deleted and the count lowered.
        for (int32_t i = count; i < old; ++i) {
            if (m.sizes[static_cast<size_t>(i)] <= 0)
                continue;
            int32_t free = -1;
            for (int32_t j = 0; j < count && free < 0; ++j)
                if (m.sizes[static_cast<size_t>(j)] == 0 && !m.selected[static_cast<size_t>(j)])
                    free = j;
            std::error_code error;
            if (free >= 0) {
                std::filesystem::rename(SlotFile(i), SlotFile(free), error);
                if (!error) {
                    m.sizes[static_cast<size_t>(free)] = m.sizes[static_cast<size_t>(i)];
                    m.full[static_cast<size_t>(free)] = m.full[static_cast<size_t>(i)];
                    if (m.currentSlot == i)
                        m.currentSlot = free;
                    continue;
                }
            }
            // Also reached when the rename failed, so the file does not stay behind outside the
            // ring.
            std::filesystem::remove(SlotFile(i), error);
            --m.filesInUse;
        }
        // The current slot lay beyond the new end and its file was not moved.
        if (m.currentSlot >= count)
            m.currentSlot = count - 1;
    }
    m.sizes.resize(static_cast<size_t>(count), 0);
    m.full.resize(static_cast<size_t>(count), 0);
    m.selected.resize(static_cast<size_t>(count), 0);
    SaveFileCount(count);
}

// Applies staged limits. If the number of files changes while an upload is pending, the whole set
// waits, sizes included, because slot numbers held by the upload would point at other files after
// a move.
void UpdateSysParams()
{
    MetricsState& m = M();
    if (!m.limitsStaged)
        return;
    // The ring changes shape only between uploads.
    if (m.staged.numStorageFiles != N() && (m.uploadId >= 0 || m.uploadSlot >= 0 || m.syncInUse))
        return;
    m.limits.maxMemoryUsage = m.staged.maxMemoryUsage;
    m.limits.storageFileSize = m.staged.storageFileSize;
    m.limits.initialStorageFileSize = m.staged.initialStorageFileSize;
    if (m.staged.numStorageFiles != N()) {
        // Slots are about to be renumbered, so the old batch marks no longer name the right files.
        // A pending upload request then selects afresh.
        for (uint8_t& flag : m.selected)
            flag = 0;
        m.continueUpload = false;
        ApplyFileCount(m.staged.numStorageFiles);
    }
    m.limits.numStorageFiles = N();
    m.limitsStaged = false;
}

void FreeBuffer()
{
    MetricsState& m = M();
    for (TavSvcsMetricsEvent* event : m.buffer)
        delete event;
    m.buffer.clear();
    m.bufferedSize = 0;
}

// While no file exists the smaller initial limit applies, so the very first file fills up early.
// Once WriteOut has counted that file, later slots use the full storage size.
int32_t FileLimit()
{
    return M().filesInUse != 0 ? M().limits.storageFileSize : M().limits.initialStorageFileSize;
}

// The next slot to write from `from`: the slot itself when it is neither full
// nor selected, else the next one that is not selected; -1 when every slot
// is selected.
int32_t ChooseSlot(int32_t from, bool step)
{
    MetricsState& m = M();
    const int32_t count = N();
    int32_t slot = from;
    if (!step && !m.full[static_cast<size_t>(slot)] && !m.selected[static_cast<size_t>(slot)])
        return slot;
    // Starts after `from` and wraps, so its last try is `from` itself. In a ring of 4, starting at
    // 3, the order is 0, 1, 2, 3. The slot returned may be full; Prepare then empties it for
    // reuse.
    for (int32_t tried = 0; tried < count; ++tried) {
        slot = (slot + 1) % count;
        if (!m.selected[static_cast<size_t>(slot)])
            return slot;
    }
    return -1;
}

// How a slot is to be written: `reused` means its old file is replaced rather than appended to,
// and `wasEmpty` means it held no bytes before this write.
struct OpenSlot {
    int32_t slot = -1;
    bool reused = false;
    bool wasEmpty = false;
};

// Must run before the first separator for a slot is built, because resetting the size to 0 is what
// makes that separator open a new JSON array.
OpenSlot Prepare(int32_t slot)
{
    MetricsState& m = M();
    OpenSlot open;
    open.slot = slot;
    if (m.full[static_cast<size_t>(slot)]) {
        // The oldest unsent file gives way to the new events.
        open.reused = true;
        m.sizes[static_cast<size_t>(slot)] = 0;
        m.full[static_cast<size_t>(slot)] = 0;
    }
    open.wasEmpty = m.sizes[static_cast<size_t>(slot)] == 0;
    return open;
}

void WriteOut(const OpenSlot& open, const TavStringT& text)
{
    MetricsState& m = M();
    const std::string file = SlotFile(open.slot);
    // A reused slot is truncated, which drops its old events; any other slot is appended to.
    FILE* out = std::fopen(file.c_str(), open.reused ? "wb" : "ab");
    if (!out)
        return;
    const bool written = text.GetLength() == 0 || std::fwrite(text.CStr(), 1, text.GetLength(), out) == text.GetLength();
    const bool closed = std::fclose(out) == 0;
    // A reused slot was already counted through its old file, so only a file that is new on disk
    // raises the count.
    if (written && closed && (open.wasEmpty && !open.reused))
        ++m.filesInUse;
}

void StartSession()
{
    MetricsState& m = M();
    m.active = true;
    m.startTime = DeviceTime();
    // Zero means the session is still open, so headers written from now on leave the end time out.
    m.endTime = 0;
    m.newSession = true;
    m.sessionWrote = false;
    m.endTimeInHeader = false;
    m.countdown = 0.0f;
    m.writeRequested = m.uploadRequested = m.uploadAfterThread = m.continueUpload = false;
    m.uploadSlot = -1;
    for (TavSvcsMetricsListener* listener : m.listeners)
        listener->OnSessionStart();
    // Comes after the listeners have heard of the session, because logging this event calls them
    // too.
    TavSvcsMetrics::LogConnectivity();
}

void ReleaseUpload()
{
    MetricsState& m = M();
    if (m.uploadId >= 0)
        TavHTTP::ReleaseRequest(m.uploadId);
    // Forgotten at once: the HTTP layer reuses ids, and a later poll of this
    // one could take another module's reply.
    m.uploadId = -1;
    m.uploadSlot = -1;
}

// The order matters. The upload is dropped first, then the end time is set so that a header
// written now can carry it, and the buffer is written before the start time is cleared, because
// that header needs it. Listeners are told last.
void EndSession()
{
    MetricsState& m = M();
    ReleaseUpload();
    m.endTime = DeviceTime();
    TavSvcsMetrics::WriteEventsToFiles();
    m.writeRequested = m.uploadAfterThread = m.uploadRequested = m.continueUpload = false;
    m.startTime = 0;
    m.newSession = false;
    m.active = false;
    for (TavSvcsMetricsListener* listener : m.listeners)
        listener->OnSessionEnd();
}

void ClearSelection()
{
    for (uint8_t& flag : M().selected)
        flag = 0;
}

// Deletes a file the server has taken and frees its slot. Both upload paths end here: PollFlush
// for the asynchronous one, and the worker thread for the synchronous one.
void Accepted(int32_t slot)
{
    MetricsState& m = M();
    m.sizes[static_cast<size_t>(slot)] = 0;
    m.full[static_cast<size_t>(slot)] = 0;
    m.filesInUse = std::max(0, m.filesInUse - 1);
    std::error_code error;
    std::filesystem::remove(SlotFile(slot), error);
}

bool ReadFile(int32_t slot, std::string& out)
{
    std::ifstream in(SlotFile(slot), std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Gzips the body; a body that does not fit the file-sized buffer gets one of
// the deflate bound.
bool Compress(const std::string& body, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(M().limits.storageFileSize));
    bool failed = false;
    uint32_t length = TavSvcsCommon::GzipCompress(out.data(), static_cast<uint32_t>(out.size()), body.data(),
                                                  static_cast<uint32_t>(body.size()), &failed);
    if (failed) {
        // The zlib bound covers the worst-case growth of data that does not compress; the 32 extra
        // bytes leave room for the larger gzip header and trailer.
        out.resize(compressBound(static_cast<uLong>(body.size())) + 32);
        length = TavSvcsCommon::GzipCompress(out.data(), static_cast<uint32_t>(out.size()), body.data(),
                                             static_cast<uint32_t>(body.size()), &failed);
        if (failed)
            return false;
    }
    out.resize(length);
    return true;
}

void AsyncClosing(std::string& body)
{
    // The URL-encoded form of ]}], which ends the events array, the session object and the outer
    // array. Files are stored without this ending so that more events can be appended.
    body += "%5D%7D%5D";
}

// Like AsyncClosing, but adds the end time where it is still missing. With an end time of 1700 the
// text before encoding is ],"sessionEndTime":1700}].
void SyncClosing(int32_t slot, std::string& body)
{
    MetricsState& m = M();
    // Only the current session's own object, at the end of the current file,
    // takes its end time, and only when its header did not already carry it.
    TavStringT text;
    if (slot == m.currentSlot && m.sessionWrote && m.endTime > 0 && !m.endTimeInHeader) {
        char closing[64];
        std::snprintf(closing, sizeof closing, "],\"sessionEndTime\":%" PRId64 "}]", m.endTime);
        TavStringT raw(closing);
        TavStringT::URLEncode(raw, text);
    } else {
        TavStringT::URLEncode(TavStringT("]}]"), text);
    }
    body += text.CStr();
}

void SyncThreadMain(void*)
{
    TavThread::ApplyWorkerPriority();
    // Releases StartSyncFlush, which waits for this signal before it begins to count its timeout.
    M().started.Signal();
    TavSvcsMetrics::FlushFromFilesToServerSynchronous();
}

// Turns the state into write and upload requests, then carries them out. Writing comes before
// uploading, so events written in this frame can still join the batch selected below it.
void UpdateFlushTriggers(float frameSeconds)
{
    MetricsState& m = M();
    // The smaller limit decides: with a file limit of 16384 and a memory limit of 17408, a write
    // is due at 16384 buffered bytes.
    if (m.bufferedSize >= std::min(m.limits.maxMemoryUsage, FileLimit()))
        m.writeRequested = true;
    if (m.countdown > 0.0f) {
        m.countdown -= frameSeconds;
    } else {
        bool anySelected = false;
        int32_t fullCount = 0;
        for (int32_t i = 0; i < N(); ++i) {
            anySelected = anySelected || m.selected[static_cast<size_t>(i)];
            fullCount += m.full[static_cast<size_t>(i)];
        }
        // An automatic upload needs at least one full file and no batch under way, though the
        // batch then takes partly filled files as well.
        if (!anySelected && fullCount >= 1) {
            m.flushReason = 0;
            m.uploadRequested = true;
        }
    }
    // Set on return to the foreground. While the worker still runs nothing changes here, and the
    // next frame looks again.
    if (m.uploadAfterThread) {
        if (!m.syncInUse) {
            m.uploadRequested = true;
            m.uploadAfterThread = false;
        } else if (TavThread::PollDone(m.syncThread)) {
            m.syncInUse = false;
            m.uploadRequested = true;
            m.uploadAfterThread = false;
        }
    }
    if (m.writeRequested) {
        TavSvcsMetrics::WriteEventsToFiles();
        m.writeRequested = false;
    }
    if (m.uploadRequested) {
        // Anything not marked automatic goes out as reason 1, "manual".
        if (m.flushReason != 0)
            m.flushReason = 1;
        // A new batch takes every slot that has data. A continued batch keeps its marks, so files
        // written since it began wait for the next one.
        if (!m.continueUpload)
            for (int32_t i = 0; i < N(); ++i)
                if (m.sizes[static_cast<size_t>(i)] > 0)
                    m.selected[static_cast<size_t>(i)] = 1;
        TavSvcsMetrics::FlushFromFilesToServer();
        m.uploadRequested = false;
    }
}

// Takes the reply of the pending upload. After an accepted file it requests the next one of the
// batch: with slots 0, 1 and 2 selected, accepting 0 leaves 1 and 2, and the same Update goes on
// to post slot 1. When the last is accepted the batch ends.
void PollFlush()
{
    MetricsState& m = M();
    if (m.uploadId < 0)
        return;
    TavHTTPResponse response;
    const int32_t polled = TavHTTP::GetResponse(m.uploadId, response);
    if (polled == TavHTTP::kResponsePending)
        return;
    // The request is finished with any result other than pending, so its id must not be polled
    // again.
    m.uploadId = -1;
    const bool accepted = polled == TavHTTP::kResponseDone &&
                          TavSvcsMetrics::CheckFlushReply(response.GetStatusCode(), response.GetData(),
                                                          response.GetSize(), response.GetBodyFitted() != 0);
    if (accepted && m.uploadSlot >= 0 && m.uploadSlot < N()) {
        Accepted(m.uploadSlot);
        m.selected[static_cast<size_t>(m.uploadSlot)] = 0;
        m.uploadSlot = -1;
        bool more = false;
        for (uint8_t flag : m.selected)
            more = more || flag;
        m.continueUpload = more;
        if (more) {
            m.flushReason = 0;
            m.uploadRequested = true;
        }
        return;
    }
    // The file stays for a later upload.
    m.countdown = TavSvcsMetrics::kRetrySeconds;
    m.uploadSlot = -1;
    m.continueUpload = false;
    ClearSelection();
}

} // namespace

namespace TavSvcsMetrics {

int32_t Initialise(const char* key, const char* productName, const char* dataFolder)
{
    MetricsState& m = M();
    TAV_ASSERT(!m.initialised, "the metrics service is initialised twice");
    SetFolder(dataFolder);
    m.key.AssignCString(key ? key : "");
    m.productName.AssignCString(productName ? productName : "");
    // The folder must be set before this, since the count is stored in it. A stored count takes
    // precedence over the configured one, and the slots need that size before the scan.
    m.limits.numStorageFiles = LoadFileCount(m.limits.numStorageFiles);
    Resize(m.limits.numStorageFiles);
    std::memset(m.reply, 0, sizeof m.reply);
    ScanFiles();
    m.started.Initialise();
    m.eventReady = true;
    m.active = false;
    m.resume = false;
    m.startTime = m.endTime = 0;
    m.newSession = m.sessionWrote = m.endTimeInHeader = false;
    m.flushReason = -1;
    m.writeRequested = m.uploadRequested = m.uploadAfterThread = m.continueUpload = false;
    m.restart = false;
    m.uploadId = -1;
    m.uploadSlot = -1;
    m.countdown = 0.0f;
    m.initialised = true;
    return 1;
}

// Does nothing when the service is not initialised, so a second call is harmless. Files stay on
// disk for the next start, but events still in the buffer are discarded.
void Shutdown()
{
    MetricsState& m = M();
    if (!m.initialised)
        return;
    ClearServerInfo();
    if (m.syncThread) {
        // Cancelling the transfer comes first, so that destroying the thread need not wait for the
        // full HTTP timeout.
        m.token.Cancel();
        TavThread::Destroy(m.syncThread);
        m.syncThread = nullptr;
        m.syncInUse = false;
    }
    ReleaseUpload();
    if (m.eventReady)
        m.started.Destroy();
    m.eventReady = false;
    FreeBuffer();
    m.sizes.clear();
    m.full.clear();
    m.selected.clear();
    m.listeners.clear();
    m.active = false;
    m.limitsStaged = false;
    m.initialised = false;
}

// Moves the service to another data folder. Buffered events are kept and will be written there,
// while the slot table is rebuilt from that folder's files.
int32_t Reset(const char* dataFolder)
{
    MetricsState& m = M();
    ClearServerInfo();
    SetFolder(dataFolder);
    // A late reply would otherwise be applied to the same slot number in the new folder and delete
    // an unsent file.
    ReleaseUpload();
    m.filesInUse = 0;
    m.currentSlot = 0;
    m.bufferedSize = 0;
    for (TavSvcsMetricsEvent* event : m.buffer)
        m.bufferedSize += static_cast<int32_t>(event->text.GetLength());
    std::memset(m.reply, 0, sizeof m.reply);
    // With no stored count in the new folder, the present ring size is kept.
    Resize(LoadFileCount(N()));
    m.limits.numStorageFiles = N();
    ScanFiles();
    return 1;
}

bool IsInitialised()
{
    return M().initialised;
}

// Adds the listeners, skipping null entries, and opens a session. The listeners are not owned:
// they must stay alive until Stop or Shutdown drops them.
int32_t Start(TavSvcsMetricsListener* const* listeners, int32_t count)
{
    for (int32_t i = 0; listeners && i < count; ++i)
        if (listeners[i])
            M().listeners.push_back(listeners[i]);
    StartSession();
    return 1;
}

void Stop()
{
    // Must come before the list is cleared, or the listeners would not hear of the end of the
    // session.
    EndSession();
    M().listeners.clear();
}

// Builds {"event":name,"parameters":{...}} and stores it URL-encoded, so files and requests can
// take it unchanged. Every parameter value becomes a JSON string. The caller owns the result;
// LogEvent passes it on to the buffer.
TavSvcsMetricsEvent* CreateMetricsEvent(const char* name, const TavDictionary* parameters)
{
    TavStringT json;
    json.Reserve(1024);
    json.AppendCString("{\"event\":");
    TavJSON::AppendEscaped(&json, name ? name : "", name ? std::strlen(name) : 0);
    json.AppendCString(",\"parameters\":{");
    const TavDictionaryEntry* root = parameters ? parameters->GetRoot() : nullptr;
    for (const TavDictionaryEntry* entry = root ? TavDictionaryEntry::GetEntryByIndex(root, 0) : nullptr; entry;
         entry = TavDictionaryEntry::GetNext(entry)) {
        TavStringT value;
        if (entry->type == kTavDictionaryString && entry->stringValue) {
            value = *entry->stringValue;
        } else {
            // A non-string parameter goes as the text of its JSON value.
            TavStringT written;
            TavDictionaryEntry::Write(entry, &written, 0, 1);
            const char* text = written.CStr();
            const char* colon = entry->name.IsEmpty() ? nullptr : std::strchr(text, ':');
            value.AssignCString(colon ? colon + 1 : text);
        }
        TavJSON::AppendEscaped(&json, entry->name.CStr(), entry->name.GetLength());
        json.AppendByte(':');
        TavJSON::AppendEscaped(&json, value.CStr(), value.GetLength());
        // A comma after the last parameter is correct, because the time stamp always follows.
        json.AppendByte(',');
    }
    char stamp[96];
    const int64_t trusted = M().trusted ? M().trusted() : TavSvcsCommon::GetTime(TavSvcsCommon::kTimeServer);
    // -1 means no trusted time is known, and the "_tt" field is then left out.
    if (trusted != -1)
        std::snprintf(stamp, sizeof stamp, "\"timestamp\":\"%" PRId64 "\",\"_tt\":\"%" PRId64 "\"}}", DeviceTime(),
                      trusted);
    else
        std::snprintf(stamp, sizeof stamp, "\"timestamp\":\"%" PRId64 "\"}}", DeviceTime());
    json.AppendCString(stamp);
    auto* event = new TavSvcsMetricsEvent;
    TavStringT::URLEncode(json, event->text);
    return event;
}

void DestroyMetricsEvent(TavSvcsMetricsEvent* event)
{
    delete event;
}

// Returns 1 when the event was buffered and 0 when it was dropped. Listeners are told in both
// cases, with the original name and parameters.
int32_t LogEvent(const char* name, const TavDictionary* parameters)
{
    MetricsState& m = M();
    TavSvcsMetricsEvent* event = CreateMetricsEvent(name, parameters);
    const int32_t size = static_cast<int32_t>(event->text.GetLength());
    int32_t result = 1;
    // The limit may be passed once. With a limit of 17408 and 17000 bytes buffered, an event of
    // 600 is kept, making 17600, and a write is requested. Until that write happens, further
    // events are dropped.
    if (m.bufferedSize + size > m.limits.maxMemoryUsage) {
        m.writeRequested = true;
        if (m.bufferedSize > m.limits.maxMemoryUsage) {
            delete event;
            event = nullptr;
            result = 0;
        }
    }
    if (event) {
        m.buffer.push_back(event);
        m.bufferedSize += size;
    }
    for (TavSvcsMetricsListener* listener : m.listeners)
        listener->OnEvent(name, parameters);
    return result;
}

void SetStorageLimits(int32_t maxMemoryUsage, int32_t storageFileSize, int32_t numStorageFiles,
                      int32_t initialStorageFileSize)
{
    MetricsState& m = M();
    const TavSvcsMetricsLimits limits = Clamp(maxMemoryUsage, storageFileSize, numStorageFiles, initialStorageFileSize);
    // Before initialisation no slots exist yet, so the limits can be taken directly. Later they
    // are staged for Update.
    if (!m.initialised) {
        m.limits = limits;
        return;
    }
    m.staged = limits;
    m.limitsStaged = true;
}

TavSvcsMetricsLimits GetLimits()
{
    return M().limits;
}

void LogConnectivity()
{
    const int32_t status = TavReachability::GetInternetStatus();
    const char* type = status == 1 ? "none" : status == 2 ? "wifi" : status == 3 ? "wwan" : "unknown";
    TavDictionary parameters(nullptr, kTavDictionaryObject);
    parameters.AddString(parameters.GetRoot(), "type", TavStringT(type));
    LogEvent("connectivity", &parameters);
}

// Ends the session and tries to send one file before the app is suspended. This blocks the caller
// for up to the background timeout.
void OnEnterBackground()
{
    MetricsState& m = M();
    if (!m.active)
        return;
    EndSession();
    // Must be set before the flush starts, because the worker thread reads it while building the
    // query.
    m.flushReason = 2;
    StartSyncFlush();
    m.resume = true;
}

void OnEnterForeground()
{
    MetricsState& m = M();
    if (!m.resume)
        return;
    StartSession();
    // Set after StartSession, which clears this flag.
    m.uploadAfterThread = true;
    m.resume = false;
}

// The same as entering the background, but without marking the session for resumption.
void OnTerminate()
{
    MetricsState& m = M();
    if (!m.active)
        return;
    EndSession();
    m.flushReason = 3;
    StartSyncFlush();
}

void OnMemoryWarning()
{
    if (M().active)
        WriteEventsToFiles();
}

// Null arguments become empty strings, and an empty URL or core id prevents uploads. Only a
// changed URL leads to a new reachability monitor, at the next Update.
void SetServerInfo(const char* url, const char* coreId, const char* bucket, const char* portalTimeStamp)
{
    MetricsState& m = M();
    const char* safeURL = url ? url : "";
    if (!(m.url == safeURL))
        m.urlChanged = true;
    m.url.AssignCString(safeURL);
    m.coreId.AssignCString(coreId ? coreId : "");
    m.bucket.AssignCString(bucket ? bucket : "");
    m.portalTimeStamp.AssignCString(portalTimeStamp ? portalTimeStamp : "");
}

// Because the URL is emptied, setting the same one again later counts as a change and brings its
// monitor back. A pending restart is dropped as well.
void ClearServerInfo()
{
    MetricsState& m = M();
    m.url.Clear();
    m.coreId.Clear();
    m.bucket.Clear();
    m.restart = false;
    if (m.monitor != TavReachability::kNoMonitor)
        TavReachability::RemoveHost(m.monitor);
    m.monitor = TavReachability::kNoMonitor;
    m.reachability = 0;
}

// Returns 4 when the server asked for a restart, 2 when the service is not initialised or lacks a
// URL or core id, 1 when the host cannot be reached, and 3 when uploads can go ahead. Events are
// still written to files in the cases without a server.
int32_t Update(float frameSeconds)
{
    MetricsState& m = M();
    if (!m.initialised)
        return 2;
    if (frameSeconds < 0.0f)
        frameSeconds = TavTimer::GetFrameTime();
    if (m.urlChanged) {
        if (m.monitor != TavReachability::kNoMonitor)
            TavReachability::RemoveHost(m.monitor);
        m.monitor = m.url.IsEmpty() ? TavReachability::kNoMonitor : TavReachability::AddHost(m.url.CStr());
        m.urlChanged = false;
    }
    if (m.monitor != TavReachability::kNoMonitor)
        m.reachability = TavReachability::GetStatus(m.monitor);
    // Polling first can free the upload slot, which lets a staged ring change through. The
    // triggers run last, so they act on the follow-up upload the poll may have requested.
    PollFlush();
    UpdateSysParams();
    UpdateFlushTriggers(frameSeconds);
    if (m.restart)
        return 4;
    if (m.url.IsEmpty() || m.coreId.IsEmpty())
        return 2;
    if (m.reachability == TavReachability::kNotReachable)
        return 1;
    return 3;
}

void SetHTTPTimeout(int32_t seconds)
{
    M().httpTimeout = seconds;
}

// Limits how long StartSyncFlush blocks its caller. With zero or less it cancels the transfer
// without waiting.
void SetBackgroundTimeout(int32_t seconds)
{
    M().backgroundTimeout = seconds;
}

// Gives the text that goes before the next event and records that it was used, so it must be
// called exactly once per event written. Within a session it is an encoded comma. An empty file
// gets a new array and session header, even in mid-session, so each file is a complete array once
// closed: a session spread over two files has the same start time in both.
void BuildSessionSeparator(bool fileEmpty, TavStringT& out)
{
    MetricsState& m = M();
    if (!fileEmpty && !m.newSession) {
        out.AssignCString("%2C");
        return;
    }
    char header[160];
    if (fileEmpty) {
        if (m.endTime <= 0)
            std::snprintf(header, sizeof header, "[{\"sessionStartTime\":%" PRId64 ",\"events\":[", m.startTime);
        else
            std::snprintf(header, sizeof header,
                          "[{\"sessionStartTime\":%" PRId64 ",\"sessionEndTime\":%" PRId64 ",\"events\":[",
                          m.startTime, m.endTime);
    } else {
        // The previous session's object closes as it is; the new one carries
        // its own end time, when known, beside its start time.
        if (m.endTime <= 0)
            std::snprintf(header, sizeof header, "]},{\"sessionStartTime\":%" PRId64 ",\"events\":[", m.startTime);
        else
            std::snprintf(header, sizeof header,
                          "]},{\"sessionStartTime\":%" PRId64 ",\"sessionEndTime\":%" PRId64 ",\"events\":[",
                          m.startTime, m.endTime);
    }
    m.newSession = false;
    m.sessionWrote = true;
    // Tells SyncClosing not to add the end time a second time.
    m.endTimeInHeader = m.endTime > 0;
    TavStringT::URLEncode(TavStringT(header), out);
}

// Moves buffered events to files in order and returns how many were moved. Events are not split
// between files. When every slot is selected for upload, the remaining events stay in the buffer.
int32_t WriteEventsToFiles()
{
    MetricsState& m = M();
    if (m.buffer.empty() || N() == 0)
        return 0;
    int32_t slot = ChooseSlot(std::min(m.currentSlot, N() - 1), false);
    if (slot < 0)
        return 0;
    OpenSlot open = Prepare(slot);
    TavStringT text;
    text.Reserve(static_cast<uint32_t>(m.limits.storageFileSize));
    int32_t written = 0;
    while (!m.buffer.empty()) {
        TavSvcsMetricsEvent* event = m.buffer.front();
        TavStringT separator;
        // The size is raised after each event, so only the first event in an empty slot sees zero
        // and gets the opening header.
        BuildSessionSeparator(m.sizes[static_cast<size_t>(slot)] == 0, separator);
        text.AppendString(separator);
        text.AppendString(event->text);
        m.sizes[static_cast<size_t>(slot)] +=
            static_cast<int32_t>(separator.GetLength()) + static_cast<int32_t>(event->text.GetLength());
        m.bufferedSize -= static_cast<int32_t>(event->text.GetLength());
        m.buffer.pop_front();
        delete event;
        ++written;
        // Checked after adding, so a file can exceed the limit by part of one event. At 16000
        // bytes with a limit of 16384, an encoded comma of 3 and an event of 500 give 16503, and
        // the slot is full.
        m.full[static_cast<size_t>(slot)] = m.sizes[static_cast<size_t>(slot)] >= FileLimit() ? 1 : 0;
        if (m.full[static_cast<size_t>(slot)] && !m.buffer.empty()) {
            WriteOut(open, text);
            text.Clear();
            // Steps on from the full slot. The text was written out first, because Prepare may
            // empty the slot chosen next.
            const int32_t next = ChooseSlot(slot, true);
            if (next < 0) {
                m.currentSlot = slot;
                return written;
            }
            slot = next;
            open = Prepare(slot);
        }
    }
    WriteOut(open, text);
    m.currentSlot = slot;
    return written;
}

// Builds the form fields that go before the events. Fails only without a core id. Despite its name
// it also uses up the flush reason, so a second call sends an empty one.
bool BuildFlushQuery(TavStringT& out)
{
    MetricsState& m = M();
    if (m.coreId.IsEmpty())
        return false;
    auto encoded = [](const char* text) {
        TavStringT result;
        TavStringT::URLEncode(TavStringT(text), result);
        return result;
    };
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(m.coreId, m.productName, m.key, hash);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    char number[32];
    std::snprintf(number, sizeof number, "%" PRId64, DeviceTime());
    const int32_t reason = m.flushReason;
    m.flushReason = -1;
    TavStringT query;
    query.Reserve(512);
    query.AppendCString("protocolVersion=");
    query.AppendString(encoded("3"));
    query.AppendCString("&qmCoreId=");
    query.AppendString(encoded(m.coreId.CStr()));
    query.AppendCString("&bucket=");
    query.AppendString(encoded(m.bucket.CStr()));
    query.AppendCString("&productName=");
    query.AppendString(encoded(m.productName.CStr()));
    query.AppendCString("&productVersion=");
    query.AppendString(encoded(appVersion.CStr()));
    query.AppendCString("&securityHash=");
    query.AppendString(hash);
    query.AppendCString("&clientUtc=");
    query.AppendString(encoded(number));
    query.AppendCString("&utcOffset=");
    query.AppendString(encoded(offset.CStr()));
    query.AppendCString("&flushReason=");
    query.AppendCString(reason >= 0 && reason < 4 ? kFlushReasons[reason] : "");
    query.AppendCString("&networkType=");
    // Any state other than Wi-Fi is reported as "wwan".
    query.AppendCString(m.reachability == TavReachability::kReachableViaWiFi ? "wifi" : "wwan");
    TavStringT limits;
    limits.Printf("&maxNumFiles=%d&maxFileSize=%d&maxMemUsage=%d&initMaxFileSize=%d", N(), m.limits.storageFileSize,
                  m.limits.maxMemoryUsage, m.limits.initialStorageFileSize);
    query.AppendString(limits);
    query.AppendCString("&portalTimeStamp=");
    // Encoded: the time stamp comes from the portal's reply.
    query.AppendString(encoded(m.portalTimeStamp.CStr()));
    // Has to be the last field, because the file's encoded content is appended straight after it.
    query.AppendCString("&events=");
    out = query;
    return true;
}

// Posts the lowest-numbered selected file that can be read and returns true once the request is
// under way. It sends one file per call; PollFlush brings the batch forward. Nothing is sent while
// the worker thread runs or another upload is pending.
bool FlushFromFilesToServer()
{
    MetricsState& m = M();
    if (m.syncInUse) {
        if (!TavThread::PollDone(m.syncThread))
            return false;
        m.syncInUse = false;
    }
    TavStringT query;
    if (!BuildFlushQuery(query) || m.filesInUse <= 0 || m.uploadSlot >= 0 || m.url.IsEmpty())
        return false;
    for (int32_t i = 0; i < N(); ++i) {
        if (!m.selected[static_cast<size_t>(i)])
            continue;
        std::string file;
        if (!ReadFile(i, file))
            continue;
        std::string body(query.CStr(), query.GetLength());
        body += file;
        AsyncClosing(body);
        body += "&a=1";
        std::vector<uint8_t> compressed;
        if (!Compress(body, compressed))
            return false;
        const TavStringT header("Content-Encoding: gzip");
        TavHTTPRequestOptions options(&header, 1, m.httpTimeout, m.reply, kReplyCapacity, 0);
        m.uploadId = TavHTTP::PostAsync(m.url.CStr(), compressed.data(), static_cast<int32_t>(compressed.size()),
                                        &options, 0);
        if (m.uploadId < 0)
            return false;
        // Remembered so that PollFlush knows which file the reply is about.
        m.uploadSlot = i;
        return true;
    }
    return false;
}

// Runs on the worker thread and sends at most one file, the lowest-numbered one with data. The
// result says whether a request was made, not whether the server accepted it.
bool FlushFromFilesToServerSynchronous()
{
    MetricsState& m = M();
    if (m.continueUpload)
        return false;
    TavStringT query;
    if (!BuildFlushQuery(query) || m.filesInUse < 1 || m.url.IsEmpty())
        return false;
    bool sent = false;
    for (int32_t i = 0; i < N() && !sent; ++i) {
        if (i == m.uploadSlot || m.sizes[static_cast<size_t>(i)] < 1)
            continue;
        std::string file;
        if (!ReadFile(i, file))
            continue;
        std::string body(query.CStr(), query.GetLength());
        body += file;
        SyncClosing(i, body);
        body += "&a=1";
        std::vector<uint8_t> compressed;
        if (!Compress(body, compressed))
            break;
        const TavStringT header("Content-Encoding: gzip");
        // A local buffer is enough, since the call returns only when the transfer is over, and it
        // keeps this reply apart from the asynchronous one.
        char reply[kReplyCapacity + 1] = {};
        TavHTTPRequestOptions options(&header, 1, m.httpTimeout, reply, kReplyCapacity, 0);
        TavHTTPResponse response;
        const int32_t done = TavHTTP::SendRequest(m.url.CStr(), compressed.data(),
                                                  static_cast<int32_t>(compressed.size()), &options, response, &m.token);
        // Set whatever the outcome, so a failed transfer is not followed by another within the
        // limited background time.
        sent = true;
        if (done == 1 && CheckFlushReply(response.GetStatusCode(), response.GetData(), response.GetSize(),
                                         response.GetBodyFitted() != 0))
            Accepted(i);
    }
    ClearSelection();
    return sent;
}

// Runs the synchronous flush on a worker and waits for it in steps of 100 ms. A timeout of 5
// seconds gives up to 50 polls. If an earlier flush is still running, nothing new is started.
void StartSyncFlush()
{
    MetricsState& m = M();
    if (m.syncInUse) {
        if (!TavThread::PollDone(m.syncThread))
            return;
        m.syncInUse = false;
    }
    if (m.syncThread) {
        TavThread::Destroy(m.syncThread);
        m.syncThread = nullptr;
    }
    m.syncThread = TavThread::Create("TavSvcsMetrics:Sync", SyncThreadMain, nullptr, TavThread::kDefaultPriority);
    TavThread::Signal(m.syncThread);
    m.started.Wait();
    m.syncInUse = true;
    const int32_t limit = m.backgroundTimeout * 1000;
    for (int32_t waited = 0; waited < limit; waited += 100) {
        usleep(100000);
        if (TavThread::PollDone(m.syncThread)) {
            m.syncInUse = false;
            return;
        }
    }
    // Time is up. The transfer is cancelled but the thread is not joined here; syncInUse stays
    // true, so later calls poll for its end before they upload.
    m.token.Cancel();
}

// True means the file has been taken and may be deleted; false keeps it for another attempt. Codes
// 0 and 15 accept it. Code 21 also raises the restart flag, and "dataReceived" then decides:
// {"responseCode":21,"dataReceived":false} keeps the file.
bool CheckFlushReply(int32_t statusCode, const char* body, int32_t size, bool fitted)
{
    if (statusCode != 200)
        return false;
    TavJSON json;
    // A reply that was cut off to fit the buffer is not parsed.
    if (!fitted || !body || size <= 0 || !json.Parse(body, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONObject) {
        Report("Unexpected server response", "Invalid JSON");
        return false;
    }
    const TavJSONValue* root = json.GetRoot();
    static const char* const kCodePath[] = {"responseCode", nullptr};
    const TavJSONValue* codeValue = TavJSON::Find(root, kCodePath);
    int64_t code = -1;
    // A missing code, one of the wrong type and one that does not convert all become -1, which is
    // reported below. Other unlisted codes keep the file without a report.
    if (!codeValue || codeValue->type != kTavJSONNumber || !TavJSON::GetInt64(codeValue, &code, nullptr))
        code = -1;
    if (code == 0 || code == 15)
        return true;
    if (code == 21) {
        M().restart = true;
        bool received = false;
        if (!TavJSON::GetBoolByName(root, &received, "dataReceived")) {
            Report("Unexpected server response", "Missing JSON Object: \"dataReceived\"");
            return false;
        }
        return received;
    }
    if (code == -1) {
        Report("Unexpected server response", "Invalid/missing JSON node: \"responseCode\"");
        return false;
    }
    return false;
}

int32_t GetFileCount()
{
    return N();
}

// A slot number outside the ring gives 0, the same as an empty slot.
int32_t GetSlotSize(int32_t slot)
{
    return slot >= 0 && slot < N() ? M().sizes[static_cast<size_t>(slot)] : 0;
}

bool IsSlotFull(int32_t slot)
{
    return slot >= 0 && slot < N() && M().full[static_cast<size_t>(slot)];
}

int32_t GetFilesInUse()
{
    return M().filesInUse;
}

int32_t GetCurrentSlot()
{
    return M().currentSlot;
}

int32_t GetBufferedSize()
{
    return M().bufferedSize;
}

int32_t GetBufferedCount()
{
    return static_cast<int32_t>(M().buffer.size());
}

bool IsSessionActive()
{
    return M().active;
}

float GetUploadCountdown()
{
    return M().countdown;
}

bool IsUploading()
{
    return M().uploadId >= 0;
}

// Points into the state's own string, so it should not be kept across a change of the server
// information.
const char* GetServerURL()
{
    return M().url.CStr();
}

const char* GetCoreId()
{
    return M().coreId.CStr();
}

// Replaces the time sources. A null function restores the services' own clock, and a trusted clock
// that returns -1 leaves "_tt" out of events.
void SetClock(int64_t (*clock)(), int64_t (*trusted)())
{
    M().clock = clock;
    M().trusted = trusted;
}

// The hook is called in addition to the normal error report, after it, and with severity 0. Null
// removes it.
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail))
{
    M().reportHook = hook;
}

} // namespace TavSvcsMetrics
