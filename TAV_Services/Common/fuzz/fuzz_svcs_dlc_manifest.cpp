// Hostile bytes as a content manifest. The bytes are signed with a key made
// once here, so the reader gets past the signature to the JSON, the hash and
// the names; a manifest it accepts must name only plain paths. The same
// bytes under a broken signature must never be accepted.

#include "TavSvcsDLCBundle.h"
#include "TavSvcsDLCVerify.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

EVP_PKEY* Key()
{
    static EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    return key;
}

std::string Sign(const std::string& bytes)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof(signature);
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, Key());
    EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(context);
    return TavSvcsDLCVerify::ToHex(signature, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TavSvcsDLCManifestKeys keys = [] {
        TavSvcsDLCManifestKeys made;
        made.servicesKey = "fuzz-key";
        unsigned char raw[32];
        size_t length = sizeof(raw);
        EVP_PKEY_get_raw_public_key(Key(), raw, &length);
        made.contentPublicKey.assign(reinterpret_cast<const char*>(raw), length);
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string signature = Sign(text);
    TavSvcsDLCDataBundle bundle;
    if (TavSvcsDLCBundleFiles::ParseManifest(text.data(), text.size(), signature, keys, bundle, nullptr, nullptr)) {
        if (!TavSvcsDLCBundleFiles::IsPlainName(bundle.name))
            std::abort();
        for (const TavSvcsDLCDataBundleFile& file : bundle.files) {
            std::string path;
            if (!TavSvcsDLCBundleFiles::ResolveInside("/content/b", file.RelativePath(), path))
                std::abort();
        }
    }
    signature[0] = signature[0] == '0' ? '1' : '0';
    TavSvcsDLCDataBundle refused;
    if (TavSvcsDLCBundleFiles::ParseManifest(text.data(), text.size(), signature, keys, refused, nullptr, nullptr))
        std::abort();
    return 0;
}
