// Seeds: versions folders as conflicts leave them (numbered versions, their
// marks), and one with the things a folder should not hold.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

namespace {

// One entry: kind, name length, name, two-byte content length, content.
std::string Entry(char kind, const std::string& name, const std::string& content)
{
    std::string out;
    out += kind;
    out += static_cast<char>(name.size());
    out += name;
    out += static_cast<char>(content.size() & 0xFF);
    out += static_cast<char>(content.size() >> 8);
    out += content;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::vector<std::string> seeds = {
        Entry(0, "000001", "second device") + Entry(4, "000001", ""),
        Entry(0, "000001", "a") + Entry(0, "000002", "b") + Entry(4, "000002", ""),
        Entry(1, "000001", "") + Entry(0, "000002", "after a folder"),
        Entry(2, "000001", "") + Entry(3, "000002", "") + Entry(0, "notes", "not a version"),
        Entry(0, "999999", "the last number"),
    };
    return tavtest::WriteSeedFiles(argv[1], seeds, ".bin");
}
