// Seeds: an "update" and a "callback" reply, a registry file and a progress
// file as the service and the stand-in write them, each behind its selector
// byte.

#include "TavSvcsDLCBundle.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

// Writes four seed files, seed0.bin to seed3.bin, into the folder named by the one argument. The
// registry and progress texts come from the bundle code's own writers, while the two replies are
// spelled out as JSON.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    TavSvcsDLCBundleList list;
    list.push_back(std::make_unique<TavSvcsDLCDataBundle>());
    list.back()->name = "bundle1";
    list.back()->activationTime = 1700000000;
    list.back()->serverNotified = true;
    TavSvcsDLCDataBundle bundle;
    bundle.name = "bundle1";
    // Two files with the names and folder the fuzz target gives its own bundle, so the progress
    // text speaks of files that exist there.
    bundle.files.resize(2);
    bundle.files[0].name = "revision";
    bundle.files[0].destinationFolder = "Media";
    bundle.files[1].name = "b.fsd";
    const std::string progress = TavSvcsDLCBundleFiles::ProgressAppendText(bundle, bundle.files[0], false) +
                                 TavSvcsDLCBundleFiles::ProgressAppendText(bundle, bundle.files[1], true);
    // The target takes the selector modulo 3, so byte 3 reaches the reply reader just as byte 0
    // does. The zero byte needs the count-and-character constructor, since a "\0" literal would
    // convert to an empty string.
    const std::string seeds[] = {
        std::string(1, '\0') + R"({"responseCode":0,"responseMessage":"OK","manifestLocation":{"active":{"name":"b1",)"
                               R"("url":"http://127.0.0.1/dlc/manifest/b1"},"pending":{"name":"b2","url":"x"}}})",
        std::string(1, '\3') + R"({"responseCode":0,"responseMessage":"OK"})",
        std::string(1, '\1') + TavSvcsDLCBundleFiles::WriteRegistry(list),
        std::string(1, '\2') + progress,
    };
    int index = 0;
    for (const std::string& seed : seeds)
        std::ofstream(argv[1] + std::string("/seed") + std::to_string(index++) + ".bin", std::ios::binary) << seed;
    return 0;
}
