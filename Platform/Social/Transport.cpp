/*
 * Runs each HTTP request on a thread of its own through libcurl and hands the reply to its handler
 * on the main queue. Send stores a Job, starts Perform on it and queues Pump, which polls once per
 * turn until the job is finished, joins the thread and calls the handler. While a worker runs,
 * only it touches the reply, and it sets finished last. The job map and the counters have no lock,
 * so they belong to the main thread.
 */
#include "Transport.h"

#include "CurlLibrary.h"
#include "MainQueue.h"
#include "SocialSettings.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::social {

namespace {

// The worker holds a bare pointer to it, so it must stay on the heap and outlive the thread. The
// settings are a copy, so a later change of them does not reach a running request.
struct Job {
    HttpRequest request;
    ReplyHandler handler;
    Settings settings;
    HttpReply reply;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// A count below the one offered makes libcurl end the transfer. With a limit of 1000 and 900 bytes
// held, 100 more fit, while 200 make 1100 and return 0.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    Job* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    if (job->reply.body.size() + bytes > job->settings.maxReplyBytes) {
        job->reply.error = "the reply is too large";
        return 0;
    }
    job->reply.body.append(data, bytes);
    return bytes;
}

// A non-zero answer aborts the transfer; this is how Cancel and the destructor stop a running
// request.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Job*>(user)->cancelled ? 1 : 0;
}

void Perform(Job* job)
{
    const curl::Functions* lib = curl::Open();
    if (!lib) {
        job->reply.error = "no HTTP client";
        job->finished = true;
        return;
    }
    CURL* curl = lib->easyInit();
    if (!curl) {
        job->reply.error = "no HTTP client";
        job->finished = true;
        return;
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : job->request.headers)
        headers = lib->slistAppend(headers, line.c_str());
    lib->easySetopt(curl, CURLOPT_URL, job->request.url.c_str());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Send checks only the first address, so a redirect is not followed: a 302 comes back as the
    // reply's status.
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_TIMEOUT, static_cast<long>(job->settings.timeoutSeconds));
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(job->settings.timeoutSeconds));
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job->settings.caFile.empty())
        lib->easySetopt(curl, CURLOPT_CAINFO, job->settings.caFile.c_str());
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, job);
    // libcurl calls Progress only when this is 0; without it a cancelled request would run on to
    // its end or time-out.
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, job);
    if (headers)
        lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (job->request.method == "POST") {
        lib->easySetopt(curl, CURLOPT_POST, 1L);
        lib->easySetopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(job->request.body.size()));
        // libcurl keeps the pointer and does not copy the body, which the job holds until the
        // transfer ends.
        lib->easySetopt(curl, CURLOPT_POSTFIELDS, job->request.body.c_str());
    } else if (job->request.method != "GET") {
        lib->easySetopt(curl, CURLOPT_CUSTOMREQUEST, job->request.method.c_str());
    }
    const CURLcode result = lib->easyPerform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        job->reply.answered = true;
        job->reply.status = static_cast<int>(status);
    } else {
        // WriteBody may have set a more exact reason than libcurl's general write error.
        if (job->reply.error.empty())
            job->reply.error = lib->easyStrerror(result);
        job->reply.body.clear();
    }
    lib->slistFreeAll(headers);
    lib->easyCleanup(curl);
    job->finished = true;
}

class CurlTransport final : public Transport {
public:
    ~CurlTransport() override
    {
        for (auto& [id, job] : m_jobs) {
            job->cancelled = true;
            if (job->thread.joinable())
                job->thread.join();
        }
    }

    uint32_t Send(const HttpRequest& request, ReplyHandler handler) override
    {
        // Global set-up has to come before the first worker, as easyInit would otherwise do it
        // from that thread.
        static std::once_flag once;
        std::call_once(once, [] {
            if (const curl::Functions* lib = curl::Open())
                lib->globalInit(CURL_GLOBAL_DEFAULT);
        });
        // After 4294967295 the counter wraps to 0, which is skipped, so the next id is 1.
        const uint32_t id = ++m_nextId == 0 ? ++m_nextId : m_nextId;
        auto job = std::make_unique<Job>();
        job->request = request;
        job->handler = std::move(handler);
        job->settings = GetSettings();
        if (!IsURLAllowed(job->settings, request.url)) {
            job->reply.error = "the address is not one of the social hosts";
            job->finished = true;
        } else {
            job->thread = std::thread(Perform, job.get());
        }
        m_jobs.emplace(id, std::move(job));
        SchedulePump();
        return id;
    }

    void Cancel(uint32_t id) override
    {
        const auto it = m_jobs.find(id);
        if (it == m_jobs.end())
            return;
        it->second->cancelled = true;
        // The job itself stays in the map until Pump has joined its thread.
        it->second->handler = nullptr;
    }

    size_t InFlight() const override
    {
        size_t count = 0;
        for (const auto& [id, job] : m_jobs)
            count += job->handler ? 1 : 0;
        return count;
    }

private:
    // Starts a new chain of polls; an older chain ends at its next turn. A
    // chain dropped from the queue (cleared) is so replaced by the next Send.
    void SchedulePump()
    {
        // Two Sends in one turn queue chains 1 and 2; chain 1 finds m_chain at 2 and ends, leaving
        // one poll per turn.
        const uint32_t chain = ++m_chain;
        shell::MainQueue::Async([this, chain] { Pump(chain); });
    }

    void Pump(uint32_t chain)
    {
        if (chain != m_chain)
            return;
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            Job& job = *it->second;
            if (!job.finished) {
                ++it;
                continue;
            }
            if (job.thread.joinable())
                job.thread.join();
            // Taken out of the map before the handler runs, so the handler may call Send or Cancel
            // without disturbing this loop.
            std::unique_ptr<Job> done = std::move(it->second);
            it = m_jobs.erase(it);
            if (done->handler)
                done->handler(done->reply);
        }
        // Polled once per turn of the main queue while anything runs.
        if (!m_jobs.empty())
            shell::MainQueue::Async([this, chain] { Pump(chain); });
    }

    std::map<uint32_t, std::unique_ptr<Job>> m_jobs;
    uint32_t m_nextId = 0;
    uint32_t m_chain = 0;
};

Transport* g_transport = nullptr;

} // namespace

Transport& GetTransport()
{
    if (g_transport)
        return *g_transport;
    static CurlTransport curl;
    return curl;
}

void SetTransport(Transport* transport)
{
    g_transport = transport;
}

} // namespace platform::social
