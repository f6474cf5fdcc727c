// Hostile bytes as the metrics upload's reply (first byte 0 mod 3), as an
// event file (1) or as the kept file count (2); files are scanned, written
// to and read back for an upload body.

#include "FuzzFolder.h"
#include "TavDictionary.h"
#include "TavSvcsCommon.h"
#include "TavSvcsMetrics.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_metrics");
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        TavSvcsMetrics::SetStorageLimits(17408, 16384, 4, 256);
        std::filesystem::create_directories(folder + "/Data/Metrics");
        started = true;
    }
    if (size < 1)
        return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const int32_t length = static_cast<int32_t>(size - 1);
    switch (data[0] % 3) {
    case 0:
        TavSvcsMetrics::CheckFlushReply(200, body, length, true);
        return 0;
    case 1:
        if (!FuzzWriteFile(folder + "/Data/Metrics/qm-metrics-1.evt", body, static_cast<size_t>(length)))
            return 0;
        break;
    default:
        if (!FuzzWriteFile(folder + "/Data/Metrics/qm-metrics.count", body, static_cast<size_t>(length)))
            return 0;
        break;
    }
    TavSvcsMetrics::Initialise("fuzz-key", "Tumbo", "DOCUMENTS:Data");
    TavDictionary parameters(nullptr, kTavDictionaryObject);
    parameters.AddString(parameters.GetRoot(), "v", TavStringT(std::string(300, 'x').c_str()));
    TavSvcsMetrics::LogEvent("e", &parameters);
    TavSvcsMetrics::WriteEventsToFiles();
    // No server: the upload reads the files and stops at the missing URL.
    TavSvcsMetrics::FlushFromFilesToServer();
    TavSvcsMetrics::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(folder + "/Data/Metrics", error);
    std::filesystem::create_directories(folder + "/Data/Metrics", error);
    return 0;
}
