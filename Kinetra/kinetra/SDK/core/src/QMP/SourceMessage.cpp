/*
 * Passes the variadic arguments to vprintf between an optional location prefix and the line break,
 * then flushes so the line is out before returning.
 */
#include "QMP/SourceMessage.h"

#include <cstdarg>
#include <cstdio>

namespace QMP {

void printSourceMessage(const char* sourceFile, int line, const char* format, ...)
{
    if (sourceFile)
        std::printf("%s(%i) : ", sourceFile, line);
    if (format)
    {
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace QMP
