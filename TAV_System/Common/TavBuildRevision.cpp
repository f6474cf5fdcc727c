/*
 * Keeps one process-wide revision text, taken from the first line of a file; a pointer from
 * TavGetRevision must not be used after TavLoadRevision runs again.
 */
#include "TavDateTime.h"
#include "TavFile.h"

#include <cstdio>
#include <string>

namespace {
// Written once at start-up on the main thread.
std::string g_revision = "UNKNOWN";
} // namespace

const char* TavGetRevision() { return g_revision.c_str(); }

void TavLoadRevision(const char* folder)
{
    // Reset first, so a failed load never leaves an earlier revision behind.
    g_revision = "UNKNOWN";
    char path[512];
    std::snprintf(path, sizeof(path), "%s/%s", folder ? folder : "", "revision");
    TavFile file;
    if (!file.Load(path))
        return;
    const char* data = static_cast<const char*>(file.GetData());
    const int32_t size = file.GetSize();
    int32_t end = 0;
    while (end < size && data[end] != '\0' && data[end] != '\n' && data[end] != '\r')
        ++end;
    g_revision.assign(data, static_cast<size_t>(end));
}
