#pragma once

// A crash reporter and its report formatter, standing in for the device's
// crash-report library.
//
// Enable installs handlers for the fatal signals (segmentation and bus
// faults, illegal instructions, arithmetic faults, aborts). A crashing
// process writes one report file ("pending.crash", mode 0600) into the
// report folder with async-signal-safe calls only, then dies of the same
// signal. The next run finds it pending, loads, parses and formats it, and
// purges it once the text is kept elsewhere.
//
// Report file (text): "TavCrashReport 1", then "signal <n>", "pid <n>",
// "time <seconds since 1970>", "process <name>", "reason <text>" when a
// failed fatal check noted its message, "frames", and one line per stack
// frame. The handler also writes one line to the standard error naming the
// signal and the report.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::device {

struct CrashReport {
    int32_t signal = 0;
    int64_t pid = 0;
    int64_t time = 0;
    std::string process;
    std::string reason; // a failed fatal check's message, or empty
    std::vector<std::string> frames;
};

class CrashReporter {
public:
    static constexpr size_t kMaxReportSize = 256 * 1024;
    static constexpr size_t kMaxFrames = 128;

    // Empty returns to <data folder>/CrashReports. Set before Enable.
    static void SetReportFolder(const std::filesystem::path& folder);
    static std::filesystem::path ReportFolder();

    // Installs the signal handlers; false when the folder cannot be made.
    static bool Enable();
    // Puts back the handlers that Enable replaced.
    static void Disable();
    // A failed fatal check's message, written into the report of the abort
    // that follows (one line, at most 255 bytes kept).
    static void NoteFatalMessage(const char* message);
    static bool IsEnabled();
    static bool HasPendingReport();
    // The pending report's bytes; false when none (or larger than
    // kMaxReportSize).
    static bool LoadPendingReport(std::string* outData);
    // False for data that is not a report.
    static bool ParseReport(const std::string& data, CrashReport* outReport);
    static bool PurgePendingReport();

    // The usual multi-line crash text of a report.
    static std::string FormatReport(const CrashReport& report);
    // "SIGSEGV" and so on; "SIG<n>" for others.
    static std::string SignalName(int32_t signal);
};

} // namespace platform::device
