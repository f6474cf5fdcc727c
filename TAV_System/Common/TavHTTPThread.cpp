/*
 * Carries each pooled request through intrusive lists held in one state block, g_state, and
 * guarded by one mutex. Each wake of the thread runs one pass: drop released requests, open
 * libcurl if something is queued, start the queue, perform transfers and collect the finished
 * ones. A request's stage is simply the list its node hangs on, which the tests at the end
 * compare. Initialise comes first, Start follows under the mutex, and Shutdown ends the thread
 * before it frees the pool.
 */
#include "TavHTTPThread.h"

#include "TavAssert.h"
#include "TavEvent.h"
#include "TavHTTPResponse.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavThread.h"
#include "internal/TavCurlLibrary.h"
#include "internal/TavHTTPInternal.h"

#include <atomic>

namespace {

using TavHTTPInternal::Curl;

// Built on first use, so it is ready however early Initialise runs.
TavMemoryId& ThreadMemoryId()
{
    static TavMemoryId s_id("TavHTTPThread");
    return s_id;
}

struct HTTPThreadState {
    TavHTTPRequest* requests = nullptr;
    TavHTTPResponse* responses = nullptr;
    TavLinkedList<TavHTTPRequest> freeList;
    TavLinkedList<TavHTTPRequest> queuedList;
    TavLinkedList<TavHTTPRequest> runningList;
    TavLinkedList<TavHTTPRequest> doneList;
    TavLinkedList<TavHTTPRequest> failedList;
    TavMutex mutex;
    TavEvent wake;
    TavThread* thread = nullptr;
    std::atomic<int32_t> stop{0};
    // HTTP thread only: the multi handle, made for the first transfer.
    CURLM* multi = nullptr;
    bool curlTried = false;
};

HTTPThreadState* g_state = nullptr;

// Call with the mutex held. The easy handle leaves the multi handle before it is cleaned up, the
// order libcurl requires. A request without a handle (queued, done or failed to start) is left
// alone.
void StopTransfer(TavHTTPRequest* request)
{
    if (!request->transferHandle)
        return;
    Curl().multiRemoveHandle(g_state->multi, request->transferHandle);
    Curl().easyCleanup(request->transferHandle);
    request->transferHandle = nullptr;
}

void DropReleased()
{
    TavScopedLock lock(g_state->mutex);
    // The done list is included, so an answer that nobody collected also returns to the pool.
    for (TavLinkedList<TavHTTPRequest>* list : {&g_state->queuedList, &g_state->runningList, &g_state->doneList}) {
        auto* node = list->GetHead();
        while (node) {
            // Read before FreeRequest, which moves the node to the free list; following node->next
            // afterwards would leave the list being walked.
            auto* next = node->next;
            TavHTTPRequest* request = node->item;
            if (request->releaseRequested) {
                StopTransfer(request);
                TavHTTPThread::FreeRequest(request);
            }
            node = next;
        }
    }
}

// libcurl (the library and its own libraries, its global set-up and the
// multi handle) is opened for the first transfer, not as the thread begins:
// a run that sends nothing never loads it, and one that does loads it after
// the start-up, whose page faults and library loads would otherwise queue
// behind this thread's (the loader's lock, the address space's lock).
void OpenCurlForFirstTransfer()
{
    if (g_state->curlTried)
        return;
    {
        // The lock ends before StartCurl, so clients can queue and poll while the library loads.
        TavScopedLock lock(g_state->mutex);
        if (g_state->queuedList.IsEmpty())
            return;
    }
    // One attempt per run of the thread: when it fails, multi stays null and nothing tries again.
    g_state->curlTried = true;
    g_state->multi = TavHTTPInternal::StartCurl() ? Curl().multiInit() : nullptr;
}

void StartQueued()
{
    TavScopedLock lock(g_state->mutex);
    while (auto* node = g_state->queuedList.GetHead()) {
        TavHTTPRequest* request = node->item;
        if (request->method != TavHTTPRequest::kMethodGet && request->method != TavHTTPRequest::kMethodPost)
            TAV_FATAL("HTTP request %d has no method", request->id);
        TavHTTPInternal::TransferSetup setup;
        setup.url = request->url.CStr();
        setup.headers = request->headerList;
        setup.setMethod = request->method == TavHTTPRequest::kMethodPost;
        setup.body = request->body;
        setup.bodySize = request->bodySize;
        setup.timeout = request->timeout;
        setup.maxBodySize = request->maxBodySize;
        setup.totalTimeout = request->totalTimeout;
        setup.caFile = request->caFile.CStr();
        setup.response = request->response;
        request->transferHandle = TavHTTPInternal::CreateTransfer(setup);
        // A request that cannot start keeps no handle and is marked finished at once, so Perform
        // finds nothing to match and Collect passes it on in the same pass.
        if (!request->transferHandle ||
            Curl().multiAddHandle(g_state->multi, request->transferHandle) != CURLM_OK) {
            if (request->transferHandle)
                Curl().easyCleanup(request->transferHandle);
            request->transferHandle = nullptr;
            request->response->transferResult = CURLE_FAILED_INIT;
            request->finished = 1;
        }
        // Failed starts go to the running list too, since Collect looks for finished requests only
        // there.
        g_state->queuedList.Remove(&request->node);
        g_state->runningList.Append(&request->node);
    }
}

void Perform()
{
    if (!g_state->multi)
        return; // libcurl is missing: every request was failed as it started
    // Only this flag leaves the locked block. The wait below can last up to 1999 ms and must not
    // hold up clients that need the mutex.
    bool running;
    {
        TavScopedLock lock(g_state->mutex);
        running = !g_state->runningList.IsEmpty();
    }
    if (running) {
        long timeout = -1;
        if (Curl().multiTimeout(g_state->multi, &timeout) == CURLM_OK) {
            // libcurl's proposal is used when it lies between 0 and 1999 ms: 250 waits at most 250
            // ms, while -1 (no timer set) or 5000 becomes 1000. Activity on a transfer's socket
            // ends the wait sooner.
            const int wait = (timeout >= 0 && timeout < 2000) ? static_cast<int>(timeout) : 1000;
            int descriptors = 0;
            if (Curl().multiWait(g_state->multi, nullptr, 0, wait, &descriptors) == CURLM_OK) {
                int stillRunning = 0;
                Curl().multiPerform(g_state->multi, &stillRunning);
            }
        }
    }
    int left = 0;
    // One pass can finish several transfers, so messages are read until none is left.
    while (CURLMsg* message = Curl().multiInfoRead(g_state->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        TavScopedLock lock(g_state->mutex);
        for (auto* node = g_state->runningList.GetHead(); node; node = node->next) {
            TavHTTPRequest* request = node->item;
            // Finished requests stay on the running list until Collect and are passed over. The
            // easy handle tells which request a message belongs to.
            if (request->finished || request->transferHandle != message->easy_handle)
                continue;
            // Copied out because the message does not survive multiRemoveHandle on the redirect
            // path, while the code may still be needed after it.
            const CURLcode code = message->data.result;
            if (code == CURLE_OK) {
                long status = -1;
                Curl().easyGetinfo(request->transferHandle, CURLINFO_RESPONSE_CODE, &status);
                request->response->statusCode = static_cast<int32_t>(status);
                if (request->followRedirects &&
                    TavHTTPInternal::PrepareRedirect(request->transferHandle, &request->method,
                                                     &request->redirectsLeft, request->response)) {
                    // Same handle, next leg: it runs again from the start.
                    Curl().multiRemoveHandle(g_state->multi, request->transferHandle);
                    // The request stays unfinished on the running list; its next leg makes
                    // progress at a later wake.
                    if (Curl().multiAddHandle(g_state->multi, request->transferHandle) == CURLM_OK)
                        break;
                }
            }
            request->response->transferResult = code;
            request->finished = 1;
            break;
        }
    }
}

void Collect()
{
    TavScopedLock lock(g_state->mutex);
    auto* node = g_state->runningList.GetHead();
    while (node) {
        auto* next = node->next;
        TavHTTPRequest* request = node->item;
        if (request->finished) {
            // The handle ends before the record moves on, so a done request holds none and can be
            // freed by a client without any work on the multi handle.
            StopTransfer(request);
            if (request->releaseWhenFinished) {
                TavHTTPThread::FreeRequest(request);
            } else {
                g_state->runningList.Remove(&request->node);
                g_state->doneList.Append(&request->node);
            }
        }
        node = next;
    }
}

// The order within a pass matters: released requests go before the queue is started, so they are
// never sent, and Collect comes last so that whatever finished or failed to start in this pass is
// delivered without another wake.
void ThreadFunction(void*)
{
    TavThread::ApplyWorkerPriority();
    g_state->curlTried = false;
    while (!g_state->stop.load()) {
        g_state->wake.Wait();
        // Shutdown signals the event merely to end the wait, so the flag is tested again before a
        // pass begins.
        if (g_state->stop.load())
            break;
        DropReleased();
        OpenCurlForFirstTransfer();
        StartQueued();
        Perform();
        Collect();
    }
    // The easy handles must leave before the multi handle is ended. The records stay on their
    // lists; Shutdown returns them to the pool once the thread is gone.
    TavScopedLock lock(g_state->mutex);
    for (auto* node = g_state->runningList.GetHead(); node; node = node->next)
        StopTransfer(node->item);
    if (g_state->multi)
        Curl().multiCleanup(g_state->multi);
    g_state->multi = nullptr;
}

} // namespace

void TavHTTPRequest::Initialise(int32_t inId)
{
    url.Reserve(16);
    id = inId;
    Reset();
}

// Leaves id, node and transferHandle alone: the id is fixed for the pool's life, FreeRequest
// handles the list, and a transfer must already have been stopped.
void TavHTTPRequest::Reset()
{
    url.Clear();
    method = kMethodNone;
    timeout = 30;
    maxBodySize = 0;
    totalTimeout = 0;
    caFile.Clear();
    followRedirects = 0;
    releaseWhenFinished = 0;
    releaseRequested = 0;
    finished = 0;
    redirectsLeft = 0;
    // The test also lets Initialise reset a new record before libcurl has been opened.
    if (headerList)
        Curl().slistFreeAll(headerList);
    headerList = nullptr;
    TavHTTPInternal::FreeBlock(body);
    body = nullptr;
    bodySize = 0;
    response = nullptr;
}

int32_t TavHTTPThread::Initialise()
{
    if (g_state)
        return 1;
    g_state = TAV_NEW(&ThreadMemoryId()) HTTPThreadState();
    g_state->requests = TAV_NEW_ARRAY(&ThreadMemoryId(), TavHTTPRequest, kPoolSize);
    g_state->responses = TAV_NEW_ARRAY(&ThreadMemoryId(), TavHTTPResponse, kPoolSize);
    for (int32_t i = 0; i < kPoolSize; ++i) {
        g_state->requests[i].Initialise(i);
        g_state->freeList.Append(&g_state->requests[i].node);
    }
    g_state->mutex.Initialise();
    return 1;
}

int32_t TavHTTPThread::Start()
{
    if (g_state->thread)
        return 1;
    // The event and the cleared stop flag must be ready before the thread exists, because its loop
    // reads both at once.
    g_state->wake.Initialise();
    g_state->stop.store(0);
    g_state->thread = TavThread::Create("TavHTTP Thread", &ThreadFunction, nullptr, -1);
    TavThread::Signal(g_state->thread);
    return 1;
}

void TavHTTPThread::Shutdown()
{
    if (!g_state)
        return;
    if (g_state->thread) {
        // Set before the signal; the other way round, the thread could wake, see 0 and go back to
        // waiting.
        g_state->stop.store(1);
        g_state->wake.Signal();
        // The mutex is not held here: the thread takes it for its own clean-up, and waiting for it
        // under the lock would never end.
        TavThread::Destroy(g_state->thread);
        g_state->thread = nullptr;
        g_state->wake.Destroy();
    }
    {
        TavScopedLock lock(g_state->mutex);
        for (int32_t i = 0; i < kPoolSize; ++i) {
            TavHTTPRequest& request = g_state->requests[i];
            if (request.node.list && request.node.list != &g_state->freeList)
                FreeRequest(&request);
        }
        // Emptied before the arrays that hold its nodes are deleted.
        g_state->freeList.Clear();
    }
    // The scoped lock had to end first, since it unlocks this mutex when its block closes.
    g_state->mutex.Destroy();
    TAV_DELETE_ARRAY(g_state->requests);
    TAV_DELETE_ARRAY(g_state->responses);
    TAV_DELETE(g_state);
    g_state = nullptr;
}

void TavHTTPThread::Lock()
{
    g_state->mutex.Lock();
}

void TavHTTPThread::Unlock()
{
    g_state->mutex.Unlock();
}

void TavHTTPThread::Wake()
{
    if (!g_state)
        return;
    // The thread is started by the first queued request, on any thread.
    TavScopedLock lock(g_state->mutex);
    // The event is initialised only by Start, so without a thread there is nothing to signal.
    if (g_state->thread)
        g_state->wake.Signal();
}

TavHTTPRequest* TavHTTPThread::GetRequest(int32_t id)
{
    // A record is returned whether or not it is in use; callers check that with IsRequestInUse
    // under the mutex.
    if (!g_state || id < 0 || id >= kPoolSize)
        return nullptr;
    return &g_state->requests[id];
}

TavHTTPRequest* TavHTTPThread::AllocateRequest()
{
    auto* node = g_state->freeList.GetHead();
    if (!node)
        return nullptr;
    TavHTTPRequest* request = node->item;
    g_state->freeList.Remove(node);
    // The response is paired by id, so request 5 always fills response 5. From here until
    // QueueRequest the record is on no list.
    request->response = &g_state->responses[request->id];
    return request;
}

void TavHTTPThread::FreeRequest(TavHTTPRequest* request)
{
    if (request->node.list)
        request->node.list->Remove(&request->node);
    if (request->response)
        request->response->Reset();
    request->Reset();
    // Appending at the tail delays the reuse of an id: with all 32 free, taking and freeing 0
    // makes 1 the next one handed out.
    g_state->freeList.Append(&request->node);
}

void TavHTTPThread::QueueRequest(TavHTTPRequest* request)
{
    g_state->queuedList.Append(&request->node);
}

// A record that is allocated but not yet queued already counts as in use. Like the tests below,
// this reads the list without locking, so the caller holds the mutex.
int32_t TavHTTPThread::IsRequestInUse(const TavHTTPRequest* request)
{
    return request->node.list != &g_state->freeList ? 1 : 0;
}

int32_t TavHTTPThread::IsQueued(const TavHTTPRequest* request)
{
    return request->node.list == &g_state->queuedList ? 1 : 0;
}

int32_t TavHTTPThread::IsRunning(const TavHTTPRequest* request)
{
    return request->node.list == &g_state->runningList ? 1 : 0;
}

int32_t TavHTTPThread::IsDone(const TavHTTPRequest* request)
{
    return request->node.list == &g_state->doneList ? 1 : 0;
}

int32_t TavHTTPThread::IsFailed(const TavHTTPRequest* request)
{
    return request->node.list == &g_state->failedList ? 1 : 0;
}

int32_t TavHTTPThread::HasWork()
{
    if (!g_state)
        return 0;
    // Takes the mutex itself, unlike the tests above.
    TavScopedLock lock(g_state->mutex);
    return (!g_state->queuedList.IsEmpty() || !g_state->runningList.IsEmpty()) ? 1 : 0;
}

int32_t TavHTTPThread::IsStarted()
{
    if (!g_state)
        return 0;
    TavScopedLock lock(g_state->mutex);
    return g_state->thread ? 1 : 0;
}
