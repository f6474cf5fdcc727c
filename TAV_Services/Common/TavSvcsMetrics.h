#pragma once

// The metrics service: the game's analytics events. LogEvent turns a named
// event with string parameters into one JSON event with its time stamps,
// keeps it percent-encoded in a memory buffer and hands it to the listeners;
// the buffer is written into a ring of event files ("<data
// folder>/Metrics/qm-metrics-<i>.evt"), grouped by sessions, and the per-frame
// step sends one full file per request, gzip-compressed, to the metrics
// endpoint. At background and termination the current files go out on a
// thread of their own while the main thread waits up to the background
// time-out.
//
// A file holds, decoded, the start of an array of session objects
// ("sessionStartTime", "sessionEndTime" when known, "events"); the upload
// adds the closing. The number of files is kept beside them, so the ring
// keeps its size across starts.
//
// Main thread, except the synchronous upload thread, which runs while the
// main thread waits for it (and, after a time-out, while no other upload
// starts).

#include "TavString.h"

#include <cstdint>

class TavDictionary;

// Told of sessions and events; owned by whoever registers it.
class TavSvcsMetricsListener {
public:
    virtual ~TavSvcsMetricsListener() = default;
    virtual void OnSessionStart() {}
    virtual void OnSessionEnd() {}
    // `parameters` may be null.
    virtual void OnEvent(const char* /*name*/, const TavDictionary* /*parameters*/) {}
};

// One buffered event: the percent-encoded event JSON.
struct TavSvcsMetricsEvent {
    TavStringT text;
};

struct TavSvcsMetricsLimits {
    int32_t maxMemoryUsage = 17408;
    int32_t storageFileSize = 16384;
    int32_t numStorageFiles = 1024;
    int32_t initialStorageFileSize = 16384;
};

namespace TavSvcsMetrics {

constexpr int32_t kReplyCapacity = 1024;
constexpr float kRetrySeconds = 300.0f;

// Keeps the key (only for the request hash) and the product name, sets up
// the files under "<dataFolder>/Metrics" and scans them. 1.
int32_t Initialise(const char* key, const char* productName, const char* dataFolder);
// Frees everything without writing the buffer.
void Shutdown();
// The services restarted under another folder: server information cleared,
// the files rescanned; buffered events stay. 1.
int32_t Reset(const char* dataFolder);
bool IsInitialised();

// Registers the listeners (in array order) and starts a session. 1.
int32_t Start(TavSvcsMetricsListener* const* listeners, int32_t count);
// Ends the session and forgets every listener.
void Stop();
// 1 buffered, 0 dropped (the buffer was already over its limit). Every
// listener hears of the event either way. Parameters are the root's string
// members (null: none); other members are written as their JSON text.
int32_t LogEvent(const char* name, const TavDictionary* parameters);
// A new event record, owned by the caller (DestroyMetricsEvent).
TavSvcsMetricsEvent* CreateMetricsEvent(const char* name, const TavDictionary* parameters);
void DestroyMetricsEvent(TavSvcsMetricsEvent* event);
// Clamped (memory 17408..1049600, files 4..16384, file size 16384..1048576,
// initial size 256..file size). Before Initialise they apply at once; after,
// at the next Update.
void SetStorageLimits(int32_t maxMemoryUsage, int32_t storageFileSize, int32_t numStorageFiles,
                      int32_t initialStorageFileSize);
TavSvcsMetricsLimits GetLimits();
void LogConnectivity();

void OnEnterBackground();
void OnEnterForeground();
void OnTerminate();
void OnMemoryWarning();

void SetServerInfo(const char* url, const char* coreId, const char* bucket, const char* portalTimeStamp);
void ClearServerInfo();
// Per frame (a negative frame time takes the engine timer's): 4 the server
// asked for a new handshake, 2 no URL or core id, 1 host unreachable, else 3.
int32_t Update(float frameSeconds = -1.0f);
void SetHTTPTimeout(int32_t seconds);
void SetBackgroundTimeout(int32_t seconds);

// Writes the buffer into the files; the number of events written.
int32_t WriteEventsToFiles();
// Starts one asynchronous upload of the first selected file.
bool FlushFromFilesToServer();
// One blocking upload of the first non-empty file on the calling thread.
bool FlushFromFilesToServerSynchronous();
// Runs the synchronous upload on its thread and waits up to the background
// time-out.
void StartSyncFlush();
// The reply check: HTTP status, then the body (null or not fitted: invalid
// JSON). May set the restart request.
bool CheckFlushReply(int32_t statusCode, const char* body, int32_t size, bool fitted);
// The text of the encoded session separator written before an event.
void BuildSessionSeparator(bool fileEmpty, TavStringT& out);
// The upload's form head ("protocolVersion=3&..." through "&events="); false
// while the core id is empty.
bool BuildFlushQuery(TavStringT& out);

// State, for tests and the overlay.
int32_t GetFileCount();
int32_t GetSlotSize(int32_t slot);
bool IsSlotFull(int32_t slot);
int32_t GetFilesInUse();
int32_t GetCurrentSlot();
int32_t GetBufferedSize();
int32_t GetBufferedCount();
bool IsSessionActive();
float GetUploadCountdown();
bool IsUploading();
// The metrics URL and core id held ("" when none).
const char* GetServerURL();
const char* GetCoreId();
// The device clock the sessions and events use and the trusted clock (-1:
// no trusted time); null: the device's and the engine's.
// optional: a test seam; empty, the services' clock
void SetClock(int64_t (*clock)(), int64_t (*trusted)() = nullptr);
// Where reports go besides the error service (severity, message, detail).
// optional: tests watch the errors; the service reports them itself
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail));

} // namespace TavSvcsMetrics
