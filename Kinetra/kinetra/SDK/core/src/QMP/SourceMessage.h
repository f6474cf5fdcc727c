#pragma once

namespace QMP {

// Prints "file(line) : " when a source file is given, then the formatted
// message when a format is given, and always a line break, to standard output.
void printSourceMessage(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace QMP
