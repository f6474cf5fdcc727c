// Hostile bytes as a storage data file, read without and with a storage key:
// a read either fails with nothing handed out or gives the content after the
// marker, NUL-terminated.

#include "FuzzFolder.h"
#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzDocumentsFolder("fuzz_svcs_storage") + "/file.dat";
    if (!FuzzWriteFile(path, data, size))
        return 0;
    for (const char* key : {"", "fuzz-key"}) {
        void* content = nullptr;
        uint32_t contentSize = 0;
        const bool ok = TavSvcsCommon::StorageDataLoad(path.c_str(), &content, &contentSize, TavStringT(key));
        if (ok && (contentSize + 1 != size || static_cast<const char*>(content)[contentSize] != '\0'))
            std::abort();
        if (!ok && (content || contentSize))
            std::abort();
        TavSvcsCommon::StorageDataFree(content);
    }
    return 0;
}
