/*
 * Catches fatal signals, writes a small text record of the crash and lets a later run read, show
 * and delete it. Enable prepares all that the handler needs, such as paths, process name and an
 * alternate stack, since little may be done inside a signal handler. The handler writes one file
 * and renames it to pending.crash, which the pending report methods then look for. ParseReport and
 * the handler share one line format and must change together. The state is global, with no
 * locking.
 */
#include "CrashReporter.h"

#include "AppFolders.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform::device {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The earlier actions, by the same index as kSignals; the loops over both count to 5, so a new
// signal needs all of these changed.
struct sigaction g_previous[5];

std::filesystem::path g_folder;
bool g_enabled = false;
// Paths prepared before any crash: the handler may not allocate.
char g_pendingPath[1024];
// The record grows under this name and is renamed when complete, so a crash inside the handler
// can't leave a half-written pending file.
char g_writingPath[1024];
char g_processName[256];
char g_fatalMessage[256];
// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char g_alternateStack[64 * 1024];
stack_t g_previousStack{};
// True when Enable installed g_alternateStack, so Disable doesn't replace a stack that belongs to
// someone else.
bool g_ownStack = false;

std::filesystem::path Folder()
{
    return g_folder.empty() ? platform::shell::AppDataFolder() / "CrashReports" : g_folder;
}

// Uses nothing but strlen and write, so the handler can call it. Goes on after a partial write and
// gives up on an error, as there is nobody to report it to.
void WriteText(int fd, const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t put = ::write(fd, text, length);
        if (put <= 0)
            return;
        text += put;
        length -= static_cast<size_t>(put);
    }
}

// Formats by hand because printf functions are not async-signal-safe. Digits come out lowest first
// and are then turned round: -42 gives '2', '4' and then "-42". Negating as unsigned keeps the
// smallest long long from overflowing.
void WriteNumber(int fd, long long value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude && n < 22);
    char text[25];
    int i = 0;
    if (negative)
        text[i++] = '-';
    while (n > 0)
        text[i++] = digits[--n];
    text[i] = 0;
    WriteText(fd, text);
}

// Returns literals so that the handler can use it; the class's own SignalName builds a
// std::string, which may allocate.
const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGABRT: return "SIGABRT (aborted, a failed fatal check)";
    }
    return "unknown";
}

// Writes to stderr, then the record, then passes the signal on. If the file can't be opened, the
// signal is still passed on.
void Handler(int signal, siginfo_t* info, void* context)
{
    // The log says why the program ends, before anything else can fail.
    WriteText(2, "fatal: ");
    WriteText(2, g_processName);
    WriteText(2, " ends on signal ");
    WriteNumber(2, signal);
    WriteText(2, " ");
    WriteText(2, SignalName(signal));
    WriteText(2, "; crash record ");
    WriteText(2, g_pendingPath);
    WriteText(2, "\n");
    const int fd = ::open(g_writingPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        // ParseReport compares this first line as a whole. Each later piece starts with the
        // newline that ends the line before it.
        WriteText(fd, "TavCrashReport 1\nsignal ");
        WriteNumber(fd, signal);
        WriteText(fd, "\npid ");
        WriteNumber(fd, ::getpid());
        WriteText(fd, "\ntime ");
        WriteNumber(fd, static_cast<long long>(::time(nullptr)));
        WriteText(fd, "\nprocess ");
        WriteText(fd, g_processName);
        if (g_fatalMessage[0]) {
            WriteText(fd, "\nreason ");
            WriteText(fd, g_fatalMessage);
        }
        // Must come last: the parser takes every line after it as a frame.
        WriteText(fd, "\nframes\n");
        void* frames[64];
        // backtrace_symbols_fd writes straight to the file, where backtrace_symbols would call
        // malloc. The sync and close come before the rename, so the pending name stands for a
        // finished record.
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
        ::rename(g_writingPath, g_pendingPath);
    }
    // Then what would have happened without a reporter: the handler that
    // was there before (a sanitiser's report, say) with the fault's own
    // details, or death by the same signal.
    for (int i = 0; i < 5; ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previous[i];
        ::sigaction(signal, &previous, nullptr);
        // The flag says which of the two handler fields is valid, as they may share storage.
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction)
                previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
            previous.sa_handler(signal);
        }
        // The default action and the raise below also follow when the earlier handler returns. The
        // signal is blocked while this handler runs, so the raised one ends the process once it
        // returns.
        break;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

// Moves where reports are looked for at once, but the handler's paths are built in Enable, so call
// this before Enable or call Enable again.
void CrashReporter::SetReportFolder(const std::filesystem::path& folder)
{
    g_folder = folder;
}

std::filesystem::path CrashReporter::ReportFolder()
{
    return Folder();
}

// May be called again: it then refreshes the paths and the process name and leaves the handlers
// alone.
bool CrashReporter::Enable()
{
    std::error_code error;
    std::filesystem::create_directories(Folder(), error);
    // Asks for the folder itself because create_directories also returns false when it already
    // exists.
    if (!std::filesystem::is_directory(Folder(), error))
        return false;
    const std::string pending = (Folder() / "pending.crash").string();
    const std::string writing = (Folder() / "writing.crash").string();
    // One check covers both paths, as the two file names are equally long. With the terminator,
    // 1023 characters is the longest that fits.
    if (pending.size() >= sizeof(g_pendingPath))
        return false;
    std::snprintf(g_pendingPath, sizeof(g_pendingPath), "%s", pending.c_str());
    std::snprintf(g_writingPath, sizeof(g_writingPath), "%s", writing.c_str());
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (!comm || !std::getline(comm, name))
        name = "unknown";
    std::snprintf(g_processName, sizeof(g_processName), "%s", name.c_str());
    // The first backtrace loads its unwinder; do it now, not in a handler.
    void* warm[4];
    ::backtrace(warm, 4);
    // Installing twice would save Handler itself as the previous action, and Disable could no
    // longer restore the real one.
    if (g_enabled)
        return true;
    // Keep an alternate stack the thread already has (a sanitiser's, say).
    stack_t current{};
    // An alternate stack belongs to one thread, so this serves just the thread that calls Enable.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = g_alternateStack;
        stack.ss_size = sizeof(g_alternateStack);
        stack.ss_flags = 0;
        if (::sigaltstack(&stack, &g_previousStack) == 0)
            g_ownStack = true;
    }
    for (int i = 0; i < 5; ++i) {
        struct sigaction action {};
        action.sa_sigaction = &Handler;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND puts back the default action on entry, SA_ONSTACK makes the alternate stack
        // be used, and SA_SIGINFO passes the fault's details on to Handler.
        action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_SIGINFO;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
    g_enabled = true;
    return true;
}

// Call it before aborting; the handler adds the text as the reason. It is cut to 255 characters,
// and line breaks become spaces because the record gives the reason one line. Null or empty text
// means no reason line.
void CrashReporter::NoteFatalMessage(const char* message)
{
    std::snprintf(g_fatalMessage, sizeof(g_fatalMessage), "%s", message ? message : "");
    for (char* c = g_fatalMessage; *c; ++c)
        if (*c == '\n' || *c == '\r')
            *c = ' ';
}

void CrashReporter::Disable()
{
    if (!g_enabled)
        return;
    for (int i = 0; i < 5; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // sigaltstack acts on the calling thread, so this belongs on the thread that called Enable.
    if (g_ownStack) {
        ::sigaltstack(&g_previousStack, nullptr);
        g_ownStack = false;
    }
    g_enabled = false;
}

bool CrashReporter::IsEnabled()
{
    return g_enabled;
}

bool CrashReporter::HasPendingReport()
{
    std::error_code error;
    return std::filesystem::is_regular_file(Folder() / "pending.crash", error);
}

// Returns false, with outData untouched, if there is no file, it is larger than kMaxReportSize or
// it can't be opened. The file stays until PurgePendingReport.
bool CrashReporter::LoadPendingReport(std::string* outData)
{
    const std::filesystem::path path = Folder() / "pending.crash";
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxReportSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    outData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool CrashReporter::ParseReport(const std::string& data, CrashReport* outReport)
{
    std::istringstream in(data);
    std::string line;
    if (!std::getline(in, line) || line != "TavCrashReport 1")
        return false;
    CrashReport report;
    // One bit for each required key: 1 + 2 + 4 + 8 = 15 when signal, pid, time and process have
    // all been found. The reason is optional and has no bit.
    int seen = 0;
    while (std::getline(in, line)) {
        if (line == "frames") {
            // Frames beyond kMaxFrames are dropped and the report still counts as good.
            while (std::getline(in, line) && report.frames.size() < kMaxFrames)
                report.frames.push_back(line);
            break;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            return false;
        const std::string key = line.substr(0, space);
        // Cut at the first space, so a value may hold more of them: "process my app" gives "my
        // app". Keys not known below are skipped.
        const std::string value = line.substr(space + 1);
        char* end = nullptr;
        if (key == "signal") {
            report.signal = static_cast<int32_t>(std::strtol(value.c_str(), &end, 10));
            seen |= 1;
        } else if (key == "pid") {
            report.pid = std::strtoll(value.c_str(), &end, 10);
            seen |= 2;
        } else if (key == "time") {
            report.time = std::strtoll(value.c_str(), &end, 10);
            seen |= 4;
        } else if (key == "process") {
            report.process = value;
            seen |= 8;
        } else if (key == "reason") {
            report.reason = value;
        }
    }
    // outReport is written after this check, so a refused report leaves it unchanged.
    if (seen != 15)
        return false;
    *outReport = report;
    return true;
}

// False also when there was nothing to delete.
bool CrashReporter::PurgePendingReport()
{
    std::error_code error;
    return std::filesystem::remove(Folder() / "pending.crash", error);
}

std::string CrashReporter::SignalName(int32_t signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    // A number without a name here still gives a usable text: 15 becomes "SIG15".
    default: return "SIG" + std::to_string(signal);
    }
}

std::string CrashReporter::FormatReport(const CrashReport& report)
{
    // Stays "unknown" if gmtime_r can't represent the time, for instance when the year doesn't fit
    // an int.
    char date[64] = "unknown";
    const std::time_t time = static_cast<std::time_t>(report.time);
    std::tm utc{};
    if (::gmtime_r(&time, &utc))
        std::strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S +0000", &utc);
    std::string text;
    text += "Process:         " + report.process + " [" + std::to_string(report.pid) + "]\n";
    text += "Date/Time:       " + std::string(date) + "\n\n";
    text += "Exception Type:  " + SignalName(report.signal) + " (" + std::to_string(report.signal) + ")\n";
    if (!report.reason.empty())
        text += "Reason:          " + report.reason + "\n";
    text += "\n";
    text += "Thread 0 Crashed:\n";
    for (size_t i = 0; i < report.frames.size(); ++i)
        text += std::to_string(i) + "   " + report.frames[i] + "\n";
    return text;
}

} // namespace platform::device
