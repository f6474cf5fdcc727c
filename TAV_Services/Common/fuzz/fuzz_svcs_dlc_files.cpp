// Hostile bytes as the content service's other inputs: the endpoint's
// "update" and "callback" replies, a registry file and a download progress
// file. The first byte picks the reader.

#include "TavSvcsDLCBundle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        TavSvcsDLCBundleFiles::TavSvcsDLCServerReply reply;
        if (TavSvcsDLCBundleFiles::ParseServerReply(text, length, reply) == TavSvcsDLCBundleFiles::kTavSvcsDLCReplyRead)
            for (int i = 0; i < 2; ++i)
                if (reply.has[i] && (reply.name[i].empty() || reply.url[i].empty()))
                    std::abort();
        break;
    }
    case 1: {
        std::vector<TavSvcsDLCBundleFiles::TavSvcsDLCRegistryEntry> entries;
        TavSvcsDLCBundleFiles::ParseRegistry(text, length, entries);
        break;
    }
    default: {
        TavSvcsDLCDataBundle bundle;
        bundle.files.resize(2);
        bundle.files[0].name = "revision";
        bundle.files[0].destinationFolder = "Media";
        bundle.files[1].name = "b.fsd";
        if (!TavSvcsDLCBundleFiles::ApplyProgress(text, length, bundle))
            for (const TavSvcsDLCDataBundleFile& file : bundle.files)
                if (file.done)
                    std::abort(); // a refused progress file marks nothing
        break;
    }
    }
    return 0;
}
