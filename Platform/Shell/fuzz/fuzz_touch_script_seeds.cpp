// Seeds: scripts with taps, drags, two fingers, keys and comments.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

// Writes four touch scripts as seed files under the path given as the single argument; any other
// argument count returns 2 before anything is written.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // The last script deliberately lacks a final newline; the third mixes a blank line, a CRLF
    // ending and a trailing comment.
    const std::vector<std::string> seeds = {
        "# a tap\n0 1 100 200 down\n3 1 100 200 up\n",
        "10 1 50 50 down\n11 1 60.5 50 move\n12 2 300 40 down\n13 2 280 40 move\n20 1 70 52 up\n21 2 260 40 up\n",
        "0 key S\n5 key P\t# photo\n\n9 key F3\r\n12 key escape\n",
        "0 1 0 0 down\n1000000000 1 100000 100000 up",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
