// The content bundle's check before activation: 20 files, 50 MB in all,
// each read once for its MD5 and keyed SHA-1 and compared with the
// manifest, against OpenSSL's MD5 and SHA-1 over the same bytes read by a
// plain loop in the same run. Goal: at most 2 times the baseline.

#include "TavSvcsDLCBundle.h"
#include "TavSvcsDLCVerify.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The 52,428,800 bytes divide evenly by 20, giving 2,621,440 a file. Keep it so when changing
// either: a remainder would be counted in the throughput but never written.
constexpr int kFiles = 20;
constexpr size_t kBytes = 50u * 1024u * 1024u;
constexpr const char* kKey = "bench-services-key";

struct Fixture {
    Fixture()
    {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/dlcbench_XXXXXX";
        folder = ::mkdtemp(pattern);
        const size_t each = kBytes / kFiles;
        std::string bytes(each, '\0');
        for (int i = 0; i < kFiles; ++i) {
            // The file's index shifts the pattern so that no two files hold the same bytes: file 0
            // starts 0, 31, 62 and file 1 starts 7, 38, 69.
            for (size_t j = 0; j < each; ++j)
                bytes[j] = static_cast<char>((j * 31 + static_cast<size_t>(i) * 7) & 0xff);
            TavSvcsDLCDataBundleFile file;
            file.name = "file" + std::to_string(i) + ".bin";
            file.destinationFolder = "Media/Data";
            std::filesystem::create_directories(folder + "/Media/Data");
            // The temporary stream closes at the end of the statement, so the file is written out
            // before any timed read. It does not create folders, hence the call above.
            std::ofstream(folder + "/" + file.RelativePath(), std::ios::binary) << bytes;
            // The manifest's digests come from the buffer in memory, not from the file read back,
            // and with the key VerifyFiles is given later.
            TavSvcsDLCVerify::BufferDigests(bytes.data(), bytes.size(), kKey, file.checksum, file.signature);
            bundle.files.push_back(file);
        }
    }
    ~Fixture()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string folder;
    TavSvcsDLCDataBundle bundle;
};

Fixture& Files()
{
    // Built on the first call and shared by both benchmarks, so they read the same files. Both
    // call this before their loops, which keeps the writing out of the times.
    static Fixture fixture;
    return fixture;
}

void BM_VerifyBundle(benchmark::State& state)
{
    Fixture& fixture = Files();
    std::string bad;
    for (auto _ : state) {
        const bool ok = TavSvcsDLCBundleFiles::VerifyFiles(fixture.folder, fixture.bundle, kKey, bad);
        // A failed check marks the run as an error, so its time is not taken for that of a full
        // verification.
        if (!ok)
            state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_PlainLoopBaseline(benchmark::State& state)
{
    Fixture& fixture = Files();
    // Allocated once, outside the timed loop. A file takes ten full reads of 262,144 bytes, and an
    // eleventh that returns 0 ends the loop.
    std::vector<unsigned char> buffer(256 * 1024);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        for (const TavSvcsDLCDataBundleFile& file : fixture.bundle.files) {
            std::FILE* in = std::fopen((fixture.folder + "/" + file.RelativePath()).c_str(), "rb");
            EVP_MD_CTX* md5 = EVP_MD_CTX_new();
            EVP_MD_CTX* sha1 = EVP_MD_CTX_new();
            EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
            EVP_DigestInit_ex(sha1, EVP_sha1(), nullptr);
            // The key's 18 characters, without the terminating null, go in ahead of the file's
            // bytes; the order changes the digest.
            EVP_DigestUpdate(sha1, kKey, std::char_traits<char>::length(kKey));
            size_t got = 0;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
                EVP_DigestUpdate(md5, buffer.data(), got);
                EVP_DigestUpdate(sha1, buffer.data(), got);
            }
            std::fclose(in);
            EVP_DigestFinal_ex(md5, digest, &length);
            // Overwrites the MD5 in the same array: the baseline compares nothing, it only has to
            // do the hashing.
            EVP_DigestFinal_ex(sha1, digest, &length);
            EVP_MD_CTX_free(md5);
            EVP_MD_CTX_free(sha1);
            benchmark::DoNotOptimize(digest);
        }
    }
    // The same byte count an iteration as BM_VerifyBundle, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

BENCHMARK(BM_PlainLoopBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyBundle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
