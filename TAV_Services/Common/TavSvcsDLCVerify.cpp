#include "TavSvcsDLCVerify.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct DigestPair {
    DigestPair()
    {
        md5 = EVP_MD_CTX_new();
        sha1 = EVP_MD_CTX_new();
        ok = md5 && sha1 && EVP_DigestInit_ex(md5, EVP_md5(), nullptr) == 1 &&
             EVP_DigestInit_ex(sha1, EVP_sha1(), nullptr) == 1;
    }
    ~DigestPair()
    {
        EVP_MD_CTX_free(md5);
        EVP_MD_CTX_free(sha1);
    }
    void Update(const void* data, size_t size)
    {
        if (!ok || size == 0)
            return;
        ok = EVP_DigestUpdate(md5, data, size) == 1 && EVP_DigestUpdate(sha1, data, size) == 1;
    }
    bool Finish(std::string& outMD5, std::string& outSHA1)
    {
        unsigned char a[EVP_MAX_MD_SIZE];
        unsigned char b[EVP_MAX_MD_SIZE];
        unsigned int aSize = 0;
        unsigned int bSize = 0;
        if (!ok || EVP_DigestFinal_ex(md5, a, &aSize) != 1 || EVP_DigestFinal_ex(sha1, b, &bSize) != 1)
            return false;
        outMD5 = TavSvcsDLCVerify::ToHex(a, aSize);
        outSHA1 = TavSvcsDLCVerify::ToHex(b, bSize);
        return true;
    }
    EVP_MD_CTX* md5;
    EVP_MD_CTX* sha1;
    bool ok;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace TavSvcsDLCVerify {

std::string ToHex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[i * 2] = kDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

bool FromHex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(hex[i * 2]);
        const int low = HexValue(hex[i * 2 + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    out.swap(bytes);
    return true;
}

bool VerifySignature(const std::string& publicKey, const void* data, size_t size, const std::string& signatureHex)
{
    std::string signature;
    if (publicKey.size() != 32 || signatureHex.size() != 128 || !FromHex(signatureHex, signature))
        return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.data()), 32);
    if (!key)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool verified = false;
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1) {
        static const unsigned char kNothing = 0;
        verified = EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(),
                                    size ? static_cast<const unsigned char*>(data) : &kNothing, size) == 1;
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return verified;
}

bool FileDigests(const char* platformPath, const std::string& key, std::string& outMD5, std::string& outSHA1)
{
    std::FILE* file = std::fopen(platformPath, "rb");
    if (!file)
        return false;
    DigestPair digests;
    // SHA-1 alone takes the key first; MD5 covers the bytes only.
    if (digests.ok && !key.empty())
        digests.ok = EVP_DigestUpdate(digests.sha1, key.data(), key.size()) == 1;
    std::vector<unsigned char> buffer(256 * 1024);
    bool readOk = true;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        digests.Update(buffer.data(), got);
        if (got < buffer.size()) {
            readOk = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return readOk && digests.Finish(outMD5, outSHA1);
}

void BufferDigests(const void* data, size_t size, const std::string& key, std::string& outMD5, std::string& outSHA1)
{
    DigestPair digests;
    if (digests.ok && !key.empty())
        digests.ok = EVP_DigestUpdate(digests.sha1, key.data(), key.size()) == 1;
    digests.Update(data, size);
    if (!digests.Finish(outMD5, outSHA1)) {
        outMD5.clear();
        outSHA1.clear();
    }
}

} // namespace TavSvcsDLCVerify
