// Seeds: storage data files as our own writer makes them, plain and keyed,
// empty and with JSON content.

#include "FuzzFolder.h"
#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const char* text = R"({"users":{"1":{"id":"","name":"","src":"unknown"}},"active":"1"})";
    bool ok = true;
    int index = 0;
    for (const char* key : {"", "fuzz-key"}) {
        for (const char* content : {"", text}) {
            const std::string path = out + "/seed" + std::to_string(index++) + ".dat";
            ok = ok && TavSvcsCommon::StorageDataSave(path.c_str(), content, std::strlen(content), TavStringT(key));
        }
    }
    return ok ? 0 : 1;
}
