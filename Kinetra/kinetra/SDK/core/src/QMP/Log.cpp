/*
 * Formats printf-style messages and passes them to a console output and a file output, each of
 * which adds its own indent and optional line break. Priority is tested in outputDetail alone;
 * output and outputError go straight to voutput, which hands each enabled output its own copy of
 * the arguments. Wide messages are formatted wide, then narrowed to bytes before they are written.
 * The file output drops text until open has succeeded, and builds its path from the documents
 * directory held at that moment.
 */
#include "QMP/Log.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace QMP {

namespace {

std::string& documentsDirectory()
{
    // HOME is read once, on the first call, and a later change to it has no effect. Without HOME
    // the folder is "./Documents".
    static std::string directory = [] {
        const char* home = std::getenv("HOME");
        return std::string(home ? home : ".") + "/Documents";
    }();
    return directory;
}

// Formats a wide text after the indent into `out` (1023 wide characters at
// most) and narrows it by keeping each character's low byte.
void formatWide(const LogOutput& output, const wchar_t* format, va_list args, char* narrow, size_t narrowSize)
{
    wchar_t wide[1024];
    int indent = static_cast<int>(output.m_indentLevel * output.m_indentWidth);
    // Padding an empty text to the indent writes the spaces and returns their number: level 2 at
    // width 2 gives 4. A negative result means the indent did not fit, and the message then starts
    // at the front.
    int used = std::swprintf(wide, 1024, L"%*ls", indent, L"");
    if (used < 0)
        used = 0;
    std::vswprintf(wide + used, 1024 - used, format, args);
    if (output.m_flags & 1u)
    {
        // Room for 1023 characters, the two of the break and the terminator. The copy back keeps
        // 1023 at most, so a text of 1022 characters keeps only the '\r'.
        wchar_t withBreak[1024 + 3];
        std::swprintf(withBreak, sizeof(withBreak) / sizeof(wchar_t), L"%ls\r\n", wide);
        std::wcsncpy(wide, withBreak, 1023);
        wide[1023] = L'\0';
    }
    size_t i = 0;
    for (; wide[i] != L'\0' && i + 1 < narrowSize; ++i)
        narrow[i] = static_cast<char>(wide[i] & 0xFF);
    narrow[i] = '\0';
}

} // namespace

void setDocumentsDirectory(const char* path)
{
    documentsDirectory() = path ? path : "";
}

// The pointer leads into the shared string, so it holds only until the next setDocumentsDirectory.
const char* getDocumentsDirectory()
{
    return documentsDirectory().c_str();
}

void LogOutput::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

void LogOutput::printWide(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintWide(format, args);
    va_end(args);
}

void LogConsoleOutput::vprint(const char* format, va_list args)
{
    if (!format)
        return;
    std::printf("%*s", static_cast<int>(m_indentLevel * m_indentWidth), "");
    std::vprintf(format, args);
    if (m_flags & 1u)
        std::printf("\n");
    std::fflush(stdout);
}

void LogConsoleOutput::vprintWide(const wchar_t* format, va_list args)
{
    if (!format || m_textMode != 1)
        return;
    char narrow[1024];
    formatWide(*this, format, args, narrow, sizeof(narrow));
    // The text is already formatted; passing it through "%s" keeps a percent sign in it from being
    // read as a conversion.
    std::printf("%s", narrow);
    std::fflush(stdout);
}

LogFileOutput::~LogFileOutput()
{
    if (m_file)
        std::fclose(m_file);
}

// The new file is opened before the old one is closed, so any failure leaves the previous file in
// use.
bool LogFileOutput::open(const char* fileName, uint32_t textMode)
{
    char path[kMaxPath + 1];
    const int length = std::snprintf(path, sizeof(path), "%s/%s", getDocumentsDirectory(), fileName);
    // snprintf returns the length it needed, not what it wrote, so this catches a cut path. 258
    // characters still fit; 259 do not.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    if (m_file)
        std::fclose(m_file);
    m_file = file;
    std::memcpy(m_path, path, static_cast<size_t>(length) + 1);
    m_textMode = textMode;
    m_open = true;
    return true;
}

// The handle stays open here; clearing m_open is what makes both print methods drop their text.
// The next successful open or the destructor closes it.
void LogFileOutput::close()
{
    m_open = false;
    m_path[0] = '\0';
}

void LogFileOutput::writeBytes(const void* bytes, size_t count)
{
    if (!m_file)
        return;
    std::fwrite(bytes, 1, count, m_file);
    std::fflush(m_file);
}

void LogFileOutput::vprint(const char* format, va_list args)
{
    if (!format || !m_open)
        return;
    char buffer[1024];
    const int indent = static_cast<int>(m_indentLevel * m_indentWidth);
    int used = std::snprintf(buffer, sizeof(buffer), "%*s", indent, "");
    if (used < 0)
        used = 0;
    // snprintf reports the wanted length even when it cuts the text: an indent of 2000 returns
    // 2000. Without this limit the remaining size below would wrap around and the write would
    // start past the buffer.
    if (used > 1023)
        used = 1023;
    std::vsnprintf(buffer + used, sizeof(buffer) - static_cast<size_t>(used), format, args);
    size_t length = std::strlen(buffer);
    // The break replaces the terminator, which is fine because the length is passed on explicitly.
    // A text that fills all 1023 characters gets no break.
    if ((m_flags & 1u) && length < sizeof(buffer) - 1)
        buffer[length++] = '\n';
    writeBytes(buffer, length);
}

void LogFileOutput::vprintWide(const wchar_t* format, va_list args)
{
    if (!format || !m_open)
        return;
    char narrow[1024];
    formatWide(*this, format, args, narrow, sizeof(narrow));
    if (m_textMode == 2)
    {
        // Wide text is written as 4-byte characters.
        for (size_t i = 0; narrow[i] != '\0'; ++i)
        {
            // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 is written as
            // 0x000000E9, not sign-extended to 0xFFFFFFE9.
            const uint32_t character = static_cast<unsigned char>(narrow[i]);
            writeBytes(&character, sizeof(character));
        }
        return;
    }
    writeBytes(narrow, std::strlen(narrow));
}

bool Log::isEnabled(int32_t priority) const
{
    if (priority == kErrorPriority)
        return true;
    // Both bounds are inclusive and ranges may overlap; the first that holds the priority decides.
    for (uint32_t i = 0; i < m_rangeCount; ++i)
        if (m_ranges[i].lowest <= priority && priority <= m_ranges[i].highest)
            return true;
    return false;
}

bool Log::addPriorityRange(int32_t lowest, int32_t highest)
{
    if (m_rangeCount >= kMaxRanges)
        return false;
    m_ranges[m_rangeCount++] = {lowest, highest};
    return true;
}

// Printing uses up a va_list, so each output gets a fresh copy; sharing one would give the second
// output undefined arguments.
void Log::voutput(const char* format, va_list args)
{
    if (m_consoleEnabled)
    {
        va_list copy;
        va_copy(copy, args);
        m_consoleOutput.vprint(format, copy);
        va_end(copy);
    }
    if (m_fileEnabled)
    {
        va_list copy;
        va_copy(copy, args);
        m_fileOutput.vprint(format, copy);
        va_end(copy);
    }
}

void Log::output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    voutput(format, args);
    va_end(args);
}

void Log::outputError(const char* format, ...)
{
    m_consoleOutput.setStyle(7);
    m_fileOutput.setStyle(7);
    va_list args;
    va_start(args, format);
    voutput(format, args);
    va_end(args);
}

void Log::outputDetail(int32_t priority, const char* format, ...)
{
    // Tested before any formatting, so a disabled detail message costs only the range search.
    if (!isEnabled(priority))
        return;
    va_list args;
    va_start(args, format);
    voutput(format, args);
    va_end(args);
}

Log& getLog()
{
    static Log log;
    return log;
}

} // namespace QMP
