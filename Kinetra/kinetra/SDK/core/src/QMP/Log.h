#pragma once

// The middleware log: a console output and a file output, filtered by
// priority ranges. Detail texts are printed only when `isEnabled` answers true
// for their priority; error texts use kErrorPriority, which is always enabled.
// In this system no ranges are added and the file output is never opened, so
// only error texts reach the console. Not locked: one thread uses it.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace QMP {

class LogOutput
{
public:
    virtual ~LogOutput() = default;
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void printWide(const wchar_t* format, ...);
    virtual void vprint(const char* format, va_list args) = 0;
    virtual void vprintWide(const wchar_t* format, va_list args) = 0;
    // A reserved operation taking a small number (a colour on consoles that
    // have one); does nothing here.
    virtual void setStyle(uint32_t) {}

    uint32_t m_textMode = 1; // 1 narrow, 2 wide
    uint32_t m_flags = 0; // bit 0: a line break after each message
    uint32_t m_indentLevel = 0;
    uint32_t m_indentWidth = 2;
};

// Standard output.
class LogConsoleOutput final : public LogOutput
{
public:
    void vprint(const char* format, va_list args) override;
    void vprintWide(const wchar_t* format, va_list args) override;
};

// A file in the documents directory, flushed after every message.
class LogFileOutput final : public LogOutput
{
public:
    static constexpr uint32_t kMaxPath = 258;

    ~LogFileOutput() override;
    // Creates or truncates "<documents>/<fileName>". False, and the previous
    // state kept, when the path does not fit or the file cannot be created.
    bool open(const char* fileName, uint32_t textMode);
    // Clears the open flag and the path; the file itself closes with the output.
    void close();
    bool isOpen() const { return m_open; }
    const char* getPath() const { return m_path; }

    void vprint(const char* format, va_list args) override;
    void vprintWide(const wchar_t* format, va_list args) override;

private:
    void writeBytes(const void* bytes, size_t count);

    bool m_open = false;
    char m_path[kMaxPath + 1] = {};
    FILE* m_file = nullptr;
};

class Log
{
public:
    static constexpr int32_t kErrorPriority = 0x0FFFFFFF;
    static constexpr uint32_t kMaxRanges = 128;
    static constexpr int32_t kDetailPriority = 130;

    // True when some range holds the priority, or for kErrorPriority.
    bool isEnabled(int32_t priority) const;
    // Adds [lowest, highest]; false when all ranges are taken.
    bool addPriorityRange(int32_t lowest, int32_t highest);
    void clearPriorityRanges() { m_rangeCount = 0; }

    // To the console output when enabled, then to the file output when enabled.
    void output(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The reserved operation with 7, then the text at kErrorPriority.
    void outputError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text when its priority is enabled.
    void outputDetail(int32_t priority, const char* format, ...) __attribute__((format(printf, 3, 4)));

    LogFileOutput m_fileOutput;
    LogConsoleOutput m_consoleOutput;
    bool m_fileEnabled = false;
    bool m_consoleEnabled = true;

private:
    void voutput(const char* format, va_list args);

    struct Range
    {
        int32_t lowest;
        int32_t highest;
    };
    uint32_t m_rangeCount = 0;
    Range m_ranges[kMaxRanges] = {};
};

// The process-wide log, built on first use.
Log& getLog();

// The folder the file output writes into: settable (tests point it at a
// temporary folder); by default "$HOME/Documents".
void setDocumentsDirectory(const char* path);
const char* getDocumentsDirectory();

} // namespace QMP
