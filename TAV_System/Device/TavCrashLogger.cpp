/*
 * Carries a crash of one run to the log service during later runs. Initialise turns the crash
 * reporter's pending report into text, stores it in the settings file and asks for a send; Update
 * then polls the upload, counts down to the next retry and posts the form. All of this state is in
 * g_logger, where a negative requestId means that no upload is running. The text leaves memory and
 * file only when a reply carries responseCode 0. Initialise has to come before the setters,
 * because each of them rewrites the whole file from g_logger.
 */
#include "TavCrashLogger.h"

#include "CrashReporter.h"
#include "DeviceFacts.h"
#include "Screen.h"
#include "TavAssert.h"
#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "TavTimer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace pd = platform::device;

namespace {

// A held report and a requested send are separate facts: reportHeld lasts until delivery, while
// sendRequested is cleared by each send and set again by RetryStep.
struct CrashLoggerRecord {
    std::string reportText;
    bool reportHeld = false;
    bool sendRequested = false;
    bool crashedLastRun = false;
    // Starts at zero, so the first RetryStep fires at once and sets the full interval.
    float countdown = 0.0f;
    int32_t attempts = 0;
    bool ready = false;
    std::string productName = "0";
    std::string productVersion = "0";
    int32_t buildRevision = 0;
    std::string coreId = "0";
    std::string clientId = "0";
    std::string url;
    int32_t requestId = -1; // the upload in flight
};

CrashLoggerRecord g_logger;
TavCrashLoggerSettings g_settings;
std::string g_logKey = "K";
std::string g_defaultURL = "https://core.tavgames.example/vok/log.php";

// Callers append a bare file name, so the folder has to end with a slash.
std::string DocumentsFolder()
{
    return TavDevice::GetDocumentsFolder();
}

// Goes through a C string, so the text ends at its first NUL.
std::string Encode(const std::string& text)
{
    TavStringT source(text.c_str());
    TavStringT encoded;
    TavStringT::URLEncode(source, encoded);
    return encoded.CStr();
}

// True when the file at `path` is the user's alone and holds exactly `bytes`:
// saving them again would change nothing but make the start wait for the disk.
bool FileHolds(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat status {};
    // The mode counts as well as the bytes: a file with equal content but mode 0644 gives false,
    // so SaveSettings writes it again as 0600. Comparing sizes first avoids reading a file that
    // cannot match.
    bool same = ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0777) == 0600 &&
                static_cast<size_t>(status.st_size) == bytes.size();
    if (same) {
        std::string content(bytes.size(), '\0');
        same = std::fread(content.data(), 1, content.size(), file) == content.size() && content == bytes;
    }
    std::fclose(file);
    return same;
}

bool ReadSetting(const TavJSONValue* root, std::string* out, const char* key)
{
    return TavJSON::GetStringByName(root, out, key) != 0;
}

// Collects the reply of the upload in flight.
void PollUpload()
{
    // Without this check a negative id would be passed to GetResponse on every frame with no
    // upload.
    if (g_logger.requestId < 0)
        return;
    TavHTTPResponse response;
    const int32_t result = TavHTTP::GetResponse(g_logger.requestId, response);
    if (result == TavHTTP::kResponsePending)
        return;
    // Cleared before the reply is handled, so the upload counts as finished whatever the reply
    // says and SendIfRequested may start another.
    g_logger.requestId = -1;
    // A failed request, a status other than 200 and an empty body all count as no reply, which
    // leaves the report held for the next retry.
    if (result == TavHTTP::kResponseDone && response.GetStatusCode() == 200 && response.GetSize() > 0)
        TavCrashLogger::OnUploadResponse(response.GetData(), static_cast<size_t>(response.GetSize()));
    else
        TavCrashLogger::OnUploadResponse(nullptr, 0);
}

void RetryStep()
{
    // Runs whether or not a report is held. With the interval at 20 s and frames of 0.05 s, a new
    // request comes about every 400 frames until five attempts have been counted.
    g_logger.countdown -= TavTimer::GetFrameTime();
    if (g_logger.countdown <= 0.0f) {
        g_logger.countdown = TavCrashLogger::kRetryInterval;
        if (g_logger.reportHeld && g_logger.attempts < TavCrashLogger::kMaxAttempts)
            g_logger.sendRequested = true;
    }
}

// A request made before the HTTP layer is up stays set and is served by a later Update, so
// Initialise may run first.
void SendIfRequested()
{
    // A retry waits for the upload in flight, so uploads never overlap.
    if (!g_logger.sendRequested || g_logger.requestId >= 0 || !TavHTTP::IsInitialised())
        return;
    TavCrashLogger::SendReport(g_logger.reportText);
    g_logger.sendRequested = false;
}

void ReadBuildRevision()
{
    const char* resources = TavFile::GetResourceDirectory();
    const std::string base = resources ? resources : "";
    // The first of the two files that opens decides, even when it holds no number; the revision
    // then keeps its earlier value.
    for (const char* folder : {"Media/", "media/"}) {
        std::FILE* file = std::fopen((base + folder + "revision").c_str(), "r");
        if (!file)
            continue;
        int revision = 0;
        if (std::fscanf(file, "%d", &revision) == 1)
            g_logger.buildRevision = revision;
        std::fclose(file);
        return;
    }
}

} // namespace

// Null texts become empty ones. The default address is taken only while no address is set, so call
// this before Initialise, which fills in the default itself; after that a new default has no
// effect on the current address.
void TavCrashLogger::SetSettings(const TavCrashLoggerSettings& settings)
{
    g_settings = settings;
    g_logKey = settings.logKey ? settings.logKey : "";
    g_defaultURL = settings.defaultURL ? settings.defaultURL : "";
    if (g_logger.url.empty())
        g_logger.url = g_defaultURL;
}

void TavCrashLogger::Initialise()
{
    g_logger.ready = true;
    if (g_logger.url.empty())
        g_logger.url = g_defaultURL;
    ReadBuildRevision();
    // The bundle's own texts: the device record is filled after this.
    const TavDeviceSettings& bundle = TavDevice::GetSettings();
    g_logger.productName = bundle.bundleName ? bundle.bundleName : "0";
    g_logger.productVersion = bundle.bundleVersion ? bundle.bundleVersion : "0";
    // Comes after the defaults so that saved values replace them, and before the pending report is
    // read so that a new crash replaces an older undelivered one.
    LoadSettings();
    if (pd::CrashReporter::HasPendingReport()) {
        std::string text;
        if (GetPendingCrashReport(&text)) {
            g_logger.reportText = text;
            // Saved before the purge below: a process that ends between the two steps still has
            // the reporter's own copy.
            SaveSettings();
            g_logger.sendRequested = true;
            g_logger.reportHeld = true;
            g_logger.crashedLastRun = true;
            pd::CrashReporter::PurgePendingReport();
        }
    }
    pd::CrashReporter::Enable();
    // A failed fatal check's message goes into the record of its abort.
    TavSetFatalHook(&pd::CrashReporter::NoteFatalMessage);
    // The countdown is zero here, so this sets the 20 s interval and also requests a send for a
    // report that only the settings file held.
    RetryStep();
    SendIfRequested();
}

int32_t TavCrashLogger::Update()
{
    // Polled before anything is sent, so an upload that ended in this frame makes room for a
    // waiting retry in the same frame.
    PollUpload();
    RetryStep();
    if (!g_logger.ready)
        return 0;
    SendIfRequested();
    return 0;
}

// Null becomes an empty address, which IsUploadURLAllowed refuses. The saved address is loaded at
// the next launch and then takes precedence over the default.
void TavCrashLogger::SetURL(const char* url)
{
    g_logger.url = url ? url : "";
    SaveSettings();
}

void TavCrashLogger::SetCoreId(const char* coreId)
{
    g_logger.coreId = coreId ? coreId : "";
    SaveSettings();
}

void TavCrashLogger::SetClientId(const char* clientId)
{
    g_logger.clientId = clientId ? clientId : "";
    SaveSettings();
}

bool TavCrashLogger::DidCrashLastRun()
{
    return g_logger.crashedLastRun;
}

std::string TavCrashLogger::GetSettingsPath()
{
    return DocumentsFolder() + "TavCrashLogger.sav";
}

void TavCrashLogger::LoadSettings()
{
    std::FILE* file = std::fopen(GetSettingsPath().c_str(), "rb");
    if (!file)
        return;
    std::string content;
    char chunk[4096];
    // Reading stops once more than 524288 bytes are held, so a huge file costs at most that plus
    // one chunk of 4096. The limit is twice the report size because escaping makes the JSON text
    // longer than the report.
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && content.size() <= 2 * kMaxReportSize)
        content.append(chunk, got);
    std::fclose(file);
    SavedSettings saved;
    if (!ParseSavedSettings(content, &saved))
        return;
    // A member the file lacks leaves the value from Initialise in place.
    if (saved.url)
        g_logger.url = *saved.url;
    if (saved.coreId)
        g_logger.coreId = *saved.coreId;
    if (saved.clientId)
        g_logger.clientId = *saved.clientId;
    // An undelivered report from an earlier launch is queued again, with a fresh count of
    // attempts, but crashedLastRun stays false because the crash is not new.
    if (saved.lastCrash) {
        g_logger.reportText = *saved.lastCrash;
        g_logger.reportHeld = true;
        g_logger.sendRequested = true;
    }
}

bool TavCrashLogger::ParseSavedSettings(std::string_view text, SavedSettings* out)
{
    // SaveSettings ends the text with a NUL, which the JSON parser must not see.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    TavJSON json;
    if (!json.Parse(text.data(), text.size()) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
        return false;
    const TavJSONValue* root = json.GetRoot();
    SavedSettings saved;
    std::string value;
    if (ReadSetting(root, &value, "URL"))
        saved.url = value;
    if (ReadSetting(root, &value, "CoreId"))
        saved.coreId = value;
    if (ReadSetting(root, &value, "ClientId"))
        saved.clientId = value;
    if (ReadSetting(root, &value, "LastCrash") && value.size() <= kMaxReportSize)
        saved.lastCrash = value;
    *out = saved;
    return true;
}

void TavCrashLogger::SaveSettings()
{
    const std::string path = GetSettingsPath();
    TavDictionary dictionary;
    dictionary.AddStringUtf8(nullptr, "URL", g_logger.url.c_str());
    dictionary.AddStringUtf8(nullptr, "CoreId", g_logger.coreId.c_str());
    dictionary.AddStringUtf8(nullptr, "ClientId", g_logger.clientId.c_str());
    // Leaving the member out is what marks the report as delivered: after OnUploadResponse clears
    // the text, the next launch finds nothing to send.
    if (!g_logger.reportText.empty())
        dictionary.AddStringUtf8(nullptr, "LastCrash", g_logger.reportText.c_str());
    TavStringT text;
    dictionary.WriteToString(&text, nullptr, 0);
    std::string bytes(text.CStr(), text.GetLength());
    bytes.push_back('\0');
    // The client id identifies the install: the user's only. Written beside
    // and renamed over, so a failed save keeps the old file; settings the
    // file already holds (every start sets the same client id) are not
    // written again.
    if (!FileHolds(path, bytes))
        TavFile::SaveNow(path.c_str(), bytes.data(), bytes.size(), 0600);
    TavFile::SetDoNotBackUp(path.c_str());
}

// On failure outText is left untouched.
bool TavCrashLogger::GetPendingCrashReport(std::string* outText)
{
    std::string data;
    if (!pd::CrashReporter::LoadPendingReport(&data))
        return false;
    pd::CrashReport report;
    if (!pd::CrashReporter::ParseReport(data, &report))
        return false;
    *outText = pd::CrashReporter::FormatReport(report);
    return true;
}

bool TavCrashLogger::IsUploadURLAllowed(const char* url)
{
    if (!url)
        return false;
    // The scheme is compared without regard to case.
    if (strncasecmp(url, "https://", 8) == 0)
        return true;
    if (strncasecmp(url, "http://", 7) != 0)
        return false;
    const char* host = url + 7;
    const size_t length = std::strcspn(host, ":/?#");
    const std::string name(host, length);
    return name == "127.0.0.1" || strcasecmp(name.c_str(), "localhost") == 0;
}

void TavCrashLogger::SendReport(const std::string& report)
{
    // A refusal is not counted as an attempt, so RetryStep goes on asking, and a usable address
    // set later is picked up at the next interval.
    if (!IsUploadURLAllowed(g_logger.url.c_str())) {
        std::fprintf(stderr, "TavCrashLogger: upload address refused (HTTPS required)\n");
        return;
    }
    std::string form;
    GetLineProtocol(&form, report);
    // The 15 s timeout is shorter than the 20 s retry interval, so an upload normally ends before
    // the next retry is due.
    TavHTTPRequestOptions options(nullptr, 0, kRequestTimeout, nullptr, 0, 0);
    g_logger.requestId =
        TavHTTP::PostAsync(g_logger.url.c_str(), form.data(), static_cast<int32_t>(form.size()), &options, 0);
    ++g_logger.attempts;
}

std::string TavCrashLogger::FormatUtcOffset(int32_t offsetSeconds)
{
    // Adding a half and taking the floor rounds ties upwards on both sides of zero. 19800 s is 22
    // quarters and gives "+5.50"; 450 s is half a quarter and gives "+0.25", while -450 s gives
    // "+0.00".
    const double quarters = std::floor(static_cast<double>(offsetSeconds) / 900.0 + 0.5);
    char text[16];
    std::snprintf(text, sizeof(text), "%+.2f", quarters * 0.25);
    return text;
}

void TavCrashLogger::GetLineProtocol(std::string* outForm, const std::string& report)
{
    const pd::DeviceFacts facts = pd::ReadDeviceFacts();
    unsigned width = 0, height = 0;
    // With no main screen the resolution is sent as "0x0".
    if (platform::shell::Screen* screen = platform::shell::Screen::Main()) {
        width = static_cast<unsigned>(screen->ModeSize().width);
        height = static_cast<unsigned>(screen->ModeSize().height);
    }
    char resolution[32];
    std::snprintf(resolution, sizeof(resolution), "%ux%u", width, height);
    char hash[41];
    // The signature covers the plain texts, joined in this order before any encoding; the service
    // has to join the same texts in the same way.
    const std::string signed_ = g_logger.coreId + g_logger.productName + g_logKey;
    TavSHA1::ComputeHex(hash, signed_.data(), signed_.size());
    char utc[32];
    std::snprintf(utc, sizeof(utc), "%ld", static_cast<long>(TavDevice::GetCurrentTime()));
    // Read now, not at Initialise: the crash logger starts before the
    // resource folder is known.
    ReadBuildRevision();
    char revision[16];
    std::snprintf(revision, sizeof(revision), "%d", g_logger.buildRevision);

    std::string form;
    form += "qmCoreId=" + Encode(g_logger.coreId);
    form += "&productName=" + Encode(g_logger.productName);
    form += "&productVersion=" + Encode(g_logger.productVersion);
    form += "&deviceType=" + Encode(facts.model);
    form += "&deviceOS=" + Encode(facts.systemName);
    form += "&deviceOSVersion=" + Encode(facts.systemVersion);
    form += "&deviceResolution=" + Encode(resolution);
    form += "&qmClientId=" + Encode(g_logger.clientId);
    form += "&securityHash=" + Encode(hash);
    form += "&clientUtc=" + Encode(utc);
    // A bare plus sign in a form body reads as a space, so the offset is encoded like the other
    // values.
    form += "&utcOffset=" + Encode(FormatUtcOffset(TavDevice::GetInfo().localTimeOffset));
    form += "&errorSeverity=FATAL";
    form += "&errorService=Core";
    form += "&errorCode=0";
    form += "&errorMessage=Crashed";
    form += "&buildRevision=" + Encode(revision);
    // The limit applies to the report before encoding, so the field itself can be longer.
    form += "&errorDebug=" + Encode(report.size() > kMaxReportSize ? report.substr(0, kMaxReportSize) : report);
    *outForm = form;
}

void TavCrashLogger::OnUploadResponse(const char* bytes, size_t size)
{
    if (bytes && size > 0) {
        TavJSON json;
        // A reply that cannot be parsed, has no responseCode or has one other than 0 changes
        // nothing, and the report stays held.
        int32_t code = -1;
        std::string message;
        if (json.Parse(bytes, size) && TavJSON::GetIntByName(json.GetRoot(), &code, "responseCode")) {
            TavJSON::GetStringByName(json.GetRoot(), &message, "responseMessage");
            if (code == 0) {
                g_logger.reportText.clear();
                g_logger.reportHeld = false;
                SaveSettings();
            }
        }
    }
    g_logger.ready = true;
}

bool TavCrashLogger::IsUploadInFlight()
{
    return g_logger.requestId >= 0;
}

int32_t TavCrashLogger::GetAttempts()
{
    return g_logger.attempts;
}

bool TavCrashLogger::IsReportHeld()
{
    return g_logger.reportHeld;
}

const std::string& TavCrashLogger::GetReportText()
{
    return g_logger.reportText;
}

const std::string& TavCrashLogger::GetURL()
{
    return g_logger.url;
}

// Gives up a running upload before its id is lost with the record. The settings file, the
// signature key and the default address are kept; the current address is empty until SetSettings
// or Initialise fills it.
void TavCrashLogger::Reset()
{
    if (g_logger.requestId >= 0 && TavHTTP::IsInitialised())
        TavHTTP::ReleaseRequest(g_logger.requestId);
    g_logger = CrashLoggerRecord();
    pd::CrashReporter::Disable();
}
