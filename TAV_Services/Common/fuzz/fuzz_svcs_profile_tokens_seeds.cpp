// Seeds: tokens files as the profile service writes them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

// Writes two tokens files, both starting with a newline: an empty list, and one whose entries hold
// an escaped quote and slash, an id above 32 bits and empty strings.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace std::string_view_literals;
    return tavtest::WriteSeedFiles(
        argv[1],
        {"\n{\"profiles\":[]}"sv,
         "\n{\"profiles\":[{\"id\":17,\"username\":\"Tum\\\"bo\",\"revision\":{\"version\":3,\"timestamp\":100,"
         "\"device\":\"desk\\/top\"}},{\"id\":1234567890123,\"username\":\"\",\"revision\":{\"version\":1,"
         "\"timestamp\":0,\"device\":\"\"}}]}"sv},
        ".tokens");
}
