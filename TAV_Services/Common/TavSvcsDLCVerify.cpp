/*
 * Computes MD5 and keyed SHA-1 digests and checks Ed25519 signatures through the function table
 * that platform::crypto::Open returns. FileDigests and BufferDigests both drive a DigestPair in a
 * fixed order: the key into SHA-1, then the content into both hashes, then Finish for the hex
 * text. VerifySignature stands apart and turns its hex signature into bytes with FromHex. Failure
 * at any step ends in false or, from BufferDigests, in empty strings.
 */
#include "TavSvcsDLCVerify.h"

#include "CryptoLibrary.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// libcrypto opens with the first check: without it every digest and
// signature fails, so no content is taken unchecked.
struct DigestPair {
    DigestPair() : crypto(platform::crypto::Open())
    {
        if (!crypto)
            return;
        md5 = crypto->mdCtxNew();
        sha1 = crypto->mdCtxNew();
        // ok turns true only when both contexts exist and both hashes have started. Any earlier
        // exit leaves it false, and then the updates do nothing and Finish returns false.
        ok = md5 && sha1 && crypto->digestInit(md5, crypto->md5(), nullptr) == 1 &&
             crypto->digestInit(sha1, crypto->sha1(), nullptr) == 1;
    }
    ~DigestPair()
    {
        if (!crypto)
            return;
        // Either pointer may still be null if mdCtxNew failed; libcrypto's context free accepts
        // null.
        crypto->mdCtxFree(md5);
        crypto->mdCtxFree(sha1);
    }
    void Update(const void* data, size_t size)
    {
        if (!ok || size == 0)
            return;
        // One failed update clears ok for good, so a digest that lacks some of the bytes can't
        // come out of Finish.
        ok = crypto->digestUpdate(md5, data, size) == 1 && crypto->digestUpdate(sha1, data, size) == 1;
    }
    // The key goes first into SHA-1 alone.
    void UpdateSha1(const std::string& key)
    {
        if (ok && !key.empty())
            ok = crypto->digestUpdate(sha1, key.data(), key.size()) == 1;
    }
    bool Finish(std::string& outMD5, std::string& outSHA1)
    {
        // Sized for the largest digest libcrypto makes. MD5 fills 16 bytes (32 hex digits) and
        // SHA-1 20 (40 digits).
        unsigned char a[EVP_MAX_MD_SIZE];
        unsigned char b[EVP_MAX_MD_SIZE];
        unsigned int aSize = 0;
        unsigned int bSize = 0;
        if (!ok || crypto->digestFinal(md5, a, &aSize) != 1 || crypto->digestFinal(sha1, b, &bSize) != 1)
            return false;
        outMD5 = TavSvcsDLCVerify::ToHex(a, aSize);
        outSHA1 = TavSvcsDLCVerify::ToHex(b, bSize);
        return true;
    }
    const platform::crypto::Functions* crypto;
    EVP_MD_CTX* md5 = nullptr;
    EVP_MD_CTX* sha1 = nullptr;
    bool ok = false;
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
        // High half first: byte 0xA7 gives 10 and 7, so "a7".
        out[i * 2] = kDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

// The result is built aside and swapped in at the end, so a bad digit leaves out unchanged. "7f"
// becomes 7 * 16 + 15 = 127; empty text succeeds with no bytes.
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
    const platform::crypto::Functions* crypto = platform::crypto::Open();
    if (!crypto)
        return false;
    EVP_PKEY* key = crypto->pkeyNewRawPublicKey(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.data()), 32);
    if (!key)
        return false;
    EVP_MD_CTX* context = crypto->mdCtxNew();
    bool verified = false;
    // The digest type stays null because Ed25519 does its own hashing and takes the whole message
    // in one call.
    if (context && crypto->digestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1) {
        // Gives libcrypto a valid address when the message is empty and data may be null.
        static const unsigned char kNothing = 0;
        verified = crypto->digestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                        signature.size(),
                                        size ? static_cast<const unsigned char*>(data) : &kNothing, size) == 1;
    }
    crypto->mdCtxFree(context);
    crypto->pkeyFree(key);
    return verified;
}

bool FileDigests(const char* platformPath, const std::string& key, std::string& outMD5, std::string& outSHA1)
{
    std::FILE* file = std::fopen(platformPath, "rb");
    if (!file)
        return false;
    DigestPair digests;
    // SHA-1 alone takes the key first; MD5 covers the bytes only.
    digests.UpdateSha1(key);
    std::vector<unsigned char> buffer(256 * 1024);
    bool readOk = true;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        digests.Update(buffer.data(), got);
        // A short read means end of file or an error, and ferror tells them apart. A file of
        // exactly 262144 bytes needs a second read, which returns 0.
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
    digests.UpdateSha1(key);
    digests.Update(data, size);
    // There is no return value, so empty strings are how a caller sees failure.
    if (!digests.Finish(outMD5, outSHA1)) {
        outMD5.clear();
        outSHA1.clear();
    }
}

} // namespace TavSvcsDLCVerify
