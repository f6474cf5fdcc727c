// The crash logger's saved settings file and the crash reporter's pending
// record from outside: each is refused or read into fields within their
// bounds, and a record read formats.

#include "CrashReporter.h"
#include "TavCrashLogger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "crash logger file invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TavCrashLogger::SavedSettings saved;
    if (TavCrashLogger::ParseSavedSettings(text, &saved) && saved.lastCrash)
        Check(saved.lastCrash->size() <= TavCrashLogger::kMaxReportSize, "a kept report is bounded");
    platform::device::CrashReport report;
    if (platform::device::CrashReporter::ParseReport(std::string(text), &report)) {
        Check(report.frames.size() <= platform::device::CrashReporter::kMaxFrames, "frames bounded");
        Check(!platform::device::CrashReporter::FormatReport(report).empty(), "a record formats");
    }
    return 0;
}
