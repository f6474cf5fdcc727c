// content_check <source root> <bundle folder>
// Lists on standard error every name the code and the bundle's own data ask
// for that the bundle does not hold, one a line; exit code 1 when there is
// any, 0 when every name resolves.
#include "ContentCheck.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: content_check <source root> <bundle folder>\n");
        return 2;
    }
    const std::vector<std::string> missing = contentcheck::CheckAll(argv[1], argv[2]);
    for (const std::string& line : missing)
        std::fprintf(stderr, "content_check: %s\n", line.c_str());
    if (!missing.empty()) {
        std::fprintf(stderr, "content_check: %zu names do not resolve in %s\n", missing.size(), argv[2]);
        return 1;
    }
    return 0;
}
