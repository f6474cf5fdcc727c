// Hostile bytes as a file read two ways: a whole-file load (which recognises
// a compressed whole file by its signature and inflates it) and a streamed
// read of a zlib-stream file in pieces of a few sizes.

#include "FuzzFileSystem.h"

#include "TavCompressedFile.h"
#include "TavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavfuzz::WriteResource("fuzz.bin", data, size);

    // A whole load: a file with the signature inflates to exactly its
    // declared size or is refused; any other file comes back as it is.
    {
        TavFile file;
        const int32_t loaded = file.Load("fuzz.bin");
        const bool signed12 = size >= 12 && std::memcmp(data, kTavCompressedFileSignature, 12) == 0;
        if (loaded && !signed12 &&
            (static_cast<size_t>(file.GetSize()) != size ||
             (size && std::memcmp(file.GetData(), data, size) != 0)))
            std::abort();
    }

    // A streamed read: the first byte picks the piece size.
    {
        const int32_t pieces[] = {1, 7, 4096, 40000};
        const int32_t piece = pieces[size ? data[0] % 4 : 0];
        TavFile file;
        if (file.Open("fuzz.bin", TavFile::kModeRead | TavFile::kModeZlibStream) == 1) {
            std::vector<uint8_t> buffer(static_cast<size_t>(piece));
            for (int round = 0; round < 4096; ++round) {
                int32_t got = 0;
                if (file.Read(buffer.data(), piece, &got) != 1 || got <= 0)
                    break;
                if (got > piece)
                    std::abort();
            }
            file.Close();
        }
    }
    return 0;
}
